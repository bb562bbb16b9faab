#ifndef GAME_TEXTGROUP_H
#define GAME_TEXTGROUP_H

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace game
{

class TextFormatter;

/** The texts of one language, by text id. */
class TextGroup : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::String, lang::Hash<lang::String> >	TextTable;

	/** An empty group. */
	TextGroup();
	~TextGroup() override;

	/**
	 * The text of the id. An id the group does not hold is first added with
	 * itself as its text, so a missing text shows as its id (also on a const
	 * group). The reference stays valid only until the next call that adds
	 * an id: copy it before looking up another.
	 */
	const lang::String&		get( const lang::String& id ) const;

	/**
	 * The formatter applied to the id's text (the empty text when the group
	 * does not hold the id; this lookup adds nothing).
	 */
	lang::String			getFormatted( const lang::String& id, const TextFormatter& formatter ) const;

	/** Resizes out to the number of ids and fills it in the table's iteration order. */
	void					getIDs( lang::Array<lang::String>& out ) const;

private:
	friend class TextGroupSet;

	mutable TextTable		m_texts;

	TextGroup( const TextGroup& );
	TextGroup& operator=( const TextGroup& );
};

} // game

#endif
