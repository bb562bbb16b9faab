/*
 * Walks a file made of a magic number, a total length and tagged chunks. A caller tests the
 * header, asks for a chunk by tag and version range, and reads its body before asking again.
 * Nothing skips the rest of a body, so the caller must read exactly to its end for the next tag to
 * be found.
 */
#include <game/ContainerReader.h>

#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

#include <climits>

namespace game
{

namespace
{

// The stream a member initializer reads from lives until the initializer ends.
io::InputStream& lvalue( io::InputStream&& in )
{
	return in;
}

} // namespace

ContainerReader::ContainerReader( const lang::String& fileName ) :
	m_fileName(fileName),
	m_bytes(lvalue(io::FileInputStream(fileName))),
	m_in(&m_bytes)
{
}

bool ContainerReader::readHeader()
{
	const int magic = m_in.readInt();
	if (magic != MAGIC)
	{
		// The four bytes just read belong to the body of a file without a header.
		m_bytes.seek( 0, io::InputStream::SEEKMODE_SET );
		return false;
	}
	const unsigned total = unsigned( m_in.readInt() );
	// Compared as unsigned, a negative total becomes a huge one and is refused.
	if (total > unsigned(m_bytes.available()))
		throwMalformed();
	return true;
}

bool ContainerReader::nextChunk( int wanted, int minVersion, int maxVersion, int* version )
{
	while (more())
	{
		const int chunkTag = m_in.readInt();
		const unsigned length = unsigned( m_in.readInt() );
		if (chunkTag != wanted)
		{
			skip( length );
			continue;
		}
		const int v = m_in.readShort();
		if (v >= minVersion && v <= maxVersion)
		{
			if (version)
				*version = v;
			return true;
		}
		// The version's two bytes are part of the length and already read: 10 leaves 8. The test
		// keeps a length of 0 or 1 from wrapping.
		skip( length >= 2u ? length - 2ull : 0ull );
	}
	return false;
}

bool ContainerReader::nextSubChunk( int* subTag, unsigned* length )
{
	if (!more())
		return false;
	*subTag = m_in.readInt();
	*length = unsigned( m_in.readInt() );
	return true;
}

void ContainerReader::skip( unsigned long long count )
{
	while (count > 0 && more())
	{
		const int step = count > (unsigned long long)INT_MAX ? INT_MAX : int(count);
		const int skipped = m_bytes.skip( step );
		// Without progress the loop would not end.
		if (skipped <= 0)
			break;
		count -= (unsigned long long)skipped;
	}
}

lang::String ContainerReader::pathOf( const lang::String& name ) const
{
	const io::PathName container( m_fileName );
	return io::PathName( container.parent().toString(), name ).toString();
}

void ContainerReader::throwMalformed() const
{
	lang::throwError( io::IOException(lang::Format("Malformed JU3D file: {0}", lang::printable(m_fileName))) );
}

} // game
