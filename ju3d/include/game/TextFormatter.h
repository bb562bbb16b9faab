#ifndef GAME_TEXTFORMATTER_H
#define GAME_TEXTFORMATTER_H

#include <lang/Hashtable.h>
#include <lang/Object.h>
#include <lang/String.h>
#include <lang/Tuple.h>

namespace game
{

class TextGroup;

/**
 * Replaces placeholder keys in texts: each key maps to a replacement text,
 * or to a text id that is looked up in the group given to format().
 */
class TextFormatter : public lang::Object
{
public:
	typedef lang::Hashtable<lang::String, lang::Tuple<lang::String, bool>, lang::Hash<lang::String> >	PairTable;

	/** No pairs. */
	TextFormatter();
	~TextFormatter() override;

	/** Sets or replaces the pair of the key; with isTextId the replacement is a text id. */
	void				addPair( const lang::String& key, const lang::String& replacement, bool isTextId );

	void				removePair( const lang::String& key );

	/**
	 * The text with every occurrence of each key replaced, pair by pair in
	 * the pair table's iteration order, left to right; the search for the
	 * next occurrence resumes behind the inserted replacement. A text id
	 * replacement is looked up with the group's get (inserted as it is when
	 * group is null). An empty key matches nothing.
	 */
	lang::String		format( const lang::String& text, const TextGroup* group ) const;

private:
	PairTable			m_pairs;

	TextFormatter( const TextFormatter& );
	TextFormatter& operator=( const TextFormatter& );
};

} // game

#endif
