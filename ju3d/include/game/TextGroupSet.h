#ifndef GAME_TEXTGROUPSET_H
#define GAME_TEXTGROUPSET_H

#include <game/TextGroup.h>
#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace game
{

class ContainerReader;

/**
 * One localisation file: the locale codes it offers and, loaded on demand,
 * one TextGroup per locale.
 *
 * Container form: a "TEXT" chunk (version 1) whose sub-chunks run to the end
 * of the data: "LDAT" (the locale codes), "LIDS" (the text ids) and one
 * "TXGP" per locale (one text per id, in id order; the k-th TXGP belongs to
 * the k-th locale). Older form (no magic): an ignored byte, the locale block
 * length, the locale block (8-bit count and codes), the ids (16-bit count
 * and ids), one 32-bit offset per locale (from the end of the offset field
 * to the locale's texts) and the text blocks.
 */
class TextGroupSet : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::Ptr<TextGroup>, lang::Hash<lang::String> >	GroupTable;

	/** Remembers the file name; reads nothing. */
	explicit TextGroupSet( const lang::String& fileName );
	~TextGroupSet() override;

	/**
	 * Reads the locale codes of the file; they replace the set's list.
	 * @exception io::IOException "Malformed JU3D file: {0}" and stream errors.
	 */
	void							loadLocaleCodes();

	/**
	 * Loads the texts of a locale (replacing a loaded group of it) and returns
	 * them, or null when the file has no texts for it. "ALL" loads every
	 * locale and returns the first locale's group.
	 * @exception lang::Exception for a locale not among the codes.
	 * @exception io::IOException "Missing LIDS chunk before TXGP chunk in file {0}",
	 * "Malformed JU3D file: {0}" and stream errors.
	 */
	TextGroup*						loadTextGroup( const lang::String& locale );

	/**
	 * Drops the texts of a locale; "ALL" drops every group.
	 * @exception lang::Exception for a locale not among the codes.
	 */
	void							releaseTextGroup( const lang::String& locale );

	/**
	 * The loaded texts of a locale.
	 * @exception lang::Exception for a locale not among the codes, or one not loaded.
	 */
	TextGroup*						getTextGroup( const lang::String& locale ) const;

	/** The locale codes, in the file's order. */
	const lang::Array<lang::String>&	getLocales() const			{return m_locales;}

	/** The file name given at construction. */
	const lang::String&				getFileName() const				{return m_fileName;}

private:
	lang::Array<lang::String>		m_locales;
	GroupTable						m_groups;
	lang::String					m_fileName;

	TextGroup*						loadContainerGroup( ContainerReader& reader, const lang::String& locale, int k );
	TextGroup*						loadOlderGroup( ContainerReader& reader, const lang::String& locale, int k );

	TextGroupSet( const TextGroupSet& );
	TextGroupSet& operator=( const TextGroupSet& );
};

} // game

#endif
