#include <game/TextGroup.h>

#include <game/TextFormatter.h>

namespace game
{

TextGroup::TextGroup()
{
}

TextGroup::~TextGroup()
{
}

const lang::String& TextGroup::get( const lang::String& id ) const
{
	if (!m_texts.containsKey(id))
	{
		// The id may be a text of this group: adding can move the texts.
		const lang::String key( id );
		m_texts.put( key, key );
		return m_texts.get( key );
	}
	return m_texts.get( id );
}

lang::String TextGroup::getFormatted( const lang::String& id, const TextFormatter& formatter ) const
{
	// A copy: formatting may add ids to this group, which can move its texts.
	lang::String text;
	if (m_texts.containsKey(id))
		text = m_texts.get( id );
	return formatter.format( text, this );
}

void TextGroup::getIDs( lang::Array<lang::String>& out ) const
{
	out.resize( m_texts.size(), lang::String() );
	int i = 0;
	for (TextTable::Iterator it = m_texts.begin(); it; ++it)
		out[i++] = it.key();
}

} // game
