/*
 * Replaces every occurrence of the stored keys in a text, one key after another, with a fixed
 * string or a text looked up in a group. A later key also searches what earlier ones inserted.
 */
#include <game/TextFormatter.h>

#include <game/TextGroup.h>

namespace game
{

TextFormatter::TextFormatter()
{
}

TextFormatter::~TextFormatter()
{
}

void TextFormatter::addPair( const lang::String& key, const lang::String& replacement, bool isTextId )
{
	m_pairs.put( key, lang::Tuple<lang::String, bool>(replacement, isTextId) );
}

void TextFormatter::removePair( const lang::String& key )
{
	m_pairs.remove( key );
}

lang::String TextFormatter::format( const lang::String& text, const TextGroup* group ) const
{
	lang::String result( text );
	for (PairTable::Iterator it = m_pairs.begin(); it; ++it)
	{
		const lang::String& key = it.key();
		if (key.length() == 0)
			continue;
		const lang::Tuple<lang::String, bool>& pair = it.value();
		for (int p = result.indexOf(key, 0); p >= 0; )
		{
			// Copied: the next lookup in the group may move its texts.
			const lang::String replacement( pair.second && group ? group->get(pair.first) : pair.first );
			lang::String next;
			next.reserve( result.length() - key.length() + replacement.length() );
			next.append( result, 0, unsigned(p) );
			next.append( replacement );
			next.append( result, p + key.length() );
			result = next;
			// Resuming after the inserted text keeps a replacement that contains its own key from
			// looping forever. Replacing "%N" by "Bob" in "Hi %N!" resumes at 3 + 3 = 6.
			p = result.indexOf( key, p + replacement.length() );
		}
	}
	return result;
}

} // game
