/*
 * Reads texts per locale from a data file that holds a list of locale codes, a shared list of ids
 * and one run of strings for each locale. loadLocaleCodes must run first: a single locale is
 * looked up in that list, throws when absent, and its position there picks the strings to read.
 * Loaded groups stay in a table until released. Whether the container header is found decides
 * between the chunked layout and the flat one.
 */
#include <game/TextGroupSet.h>

#include <game/ContainerReader.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

namespace game
{

namespace
{

const int TEXT = ContainerReader::tag( 'T', 'E', 'X', 'T' );
const int LDAT = ContainerReader::tag( 'L', 'D', 'A', 'T' );
const int LIDS = ContainerReader::tag( 'L', 'I', 'D', 'S' );
const int TXGP = ContainerReader::tag( 'T', 'X', 'G', 'P' );

// A signed 16-bit count (0 or less: none), then that many strings.
void readStrings( io::DataInputStream& in, lang::Array<lang::String>& out )
{
	out.clear();
	const int count = in.readShort();
	for (int i = 0; i < count; ++i)
		out.add( in.readUTF() );
}

[[noreturn]] void throwUnknownLocale( const char* action, const lang::String& locale )
{
	lang::throwError( lang::Exception(lang::Format(lang::String("Trying to ") + action +
		" TextGroup for language not present in data file. Language: \"{0}\"", locale)) );
}

} // namespace

TextGroupSet::TextGroupSet( const lang::String& fileName ) :
	m_fileName(fileName)
{
}

TextGroupSet::~TextGroupSet()
{
}

void TextGroupSet::loadLocaleCodes()
{
	ContainerReader reader( m_fileName );
	io::DataInputStream& in = reader.data();
	lang::Array<lang::String> codes;
	bool found = false;
	if (reader.readHeader())
	{
		while (reader.nextChunk(TEXT, 1, 1, nullptr))
		{
			int subTag = 0;
			unsigned length = 0;
			while (reader.nextSubChunk(&subTag, &length))
			{
				if (subTag == LDAT)
				{
					readStrings( in, codes );
					found = true;
				}
				else
				{
					// Unwanted content has to be skipped by its length so that the next sub-chunk
					// header is read from the right place.
					reader.skip( length );
				}
			}
		}
	}
	else
	{
		in.readByte();
		in.readInt();
		// This layout stores the count as one signed byte, unlike the 16-bit count in readStrings.
		const int count = static_cast<signed char>( in.readChar() );
		for (int i = 0; i < count; ++i)
			codes.add( in.readUTF() );
		found = true;
	}
	// Without a locale list in the file, the codes from an earlier load stay.
	if (found)
		m_locales = codes;
}

TextGroup* TextGroupSet::loadTextGroup( const lang::String& locale )
{
	if (locale == "ALL")
	{
		// Each locale opens and reads the file anew. The result is the first locale's group,
		// though all of them are now loaded.
		for (int i = 0; i < m_locales.size(); ++i)
			loadTextGroup( lang::String(m_locales[i]) );
		if (m_locales.size() == 0)
			return nullptr;
		return m_groups.get( m_locales[0] );
	}

	const int k = m_locales.indexOf( locale );
	if (k < 0)
		throwUnknownLocale( "load", locale );

	ContainerReader reader( m_fileName );
	if (reader.readHeader())
		return loadContainerGroup( reader, locale, k );
	return loadOlderGroup( reader, locale, k );
}

TextGroup* TextGroupSet::loadContainerGroup( ContainerReader& reader, const lang::String& locale, int k )
{
	io::DataInputStream& in = reader.data();
	lang::Array<lang::String> ids;
	bool haveIds = false;
	// Counted across all TEXT chunks, not per chunk, so k = 2 means the third TXGP in the file.
	int groupIndex = 0;
	while (reader.nextChunk(TEXT, 1, 1, nullptr))
	{
		int subTag = 0;
		unsigned length = 0;
		while (reader.nextSubChunk(&subTag, &length))
		{
			if (subTag == LIDS)
			{
				readStrings( in, ids );
				haveIds = true;
			}
			else if (subTag == TXGP)
			{
				// A group holds bare strings without ids, so the id list must come first to pair
				// them by position.
				if (!haveIds)
					lang::throwError( io::IOException(lang::Format("Missing LIDS chunk before TXGP chunk in file {0}",
						lang::printable(m_fileName))) );
				if (groupIndex++ == k)
				{
					lang::Ptr<TextGroup> group = new TextGroup;
					for (int i = 0; i < ids.size(); ++i)
						group->m_texts.put( ids[i], in.readUTF() );
					m_groups.put( locale, group );
					return group;
				}
				reader.skip( length );
			}
			else
			{
				reader.skip( length );
			}
		}
	}
	return nullptr;
}

TextGroup* TextGroupSet::loadOlderGroup( ContainerReader& reader, const lang::String& locale, int k )
{
	io::DataInputStream& in = reader.data();
	in.readByte();
	// Jumps over the locale list, whose byte length is stored in front of it.
	reader.skip( unsigned(in.readInt()) );
	lang::Array<lang::String> ids;
	readStrings( in, ids );
	// One 4-byte distance is stored per locale. For k = 2 this passes 8 bytes and reads the third;
	// that distance counts from just behind the entry itself.
	reader.skip( 4ull * unsigned(k) );
	reader.skip( unsigned(in.readInt()) );

	lang::Ptr<TextGroup> group = new TextGroup;
	for (int i = 0; i < ids.size(); ++i)
		group->m_texts.put( ids[i], in.readUTF() );
	m_groups.put( locale, group );
	return group;
}

void TextGroupSet::releaseTextGroup( const lang::String& locale )
{
	if (locale == "ALL")
	{
		m_groups.clear();
		return;
	}
	if (m_locales.indexOf(locale) < 0)
		throwUnknownLocale( "release", locale );
	m_groups.remove( locale );
}

TextGroup* TextGroupSet::getTextGroup( const lang::String& locale ) const
{
	// Two separate errors: a locale the file does not list, and one that is listed but not loaded.
	if (m_locales.indexOf(locale) < 0)
		throwUnknownLocale( "get", locale );
	if (!m_groups.containsKey(locale))
		lang::throwError( lang::Exception(lang::Format(
			"Trying to get TextGroup for language which is not loaded. Language: \"{0}\"", locale)) );
	return m_groups.get( locale );
}

} // game
