/*
 * Collects a container in memory and fills in lengths once they are known. The begin methods put a
 * zero length field in the body and push its offset on m_open; the end methods pop the latest
 * offset and patch that field, so chunks nest and close innermost first. finish refuses while an
 * offset remains, then writes the 8-byte head and the body.
 */
#include <content/ContainerWriter.h>

#include <io/OutputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace content
{

namespace
{

// Most significant byte first: 0x4A553344 becomes 4A 55 33 44, the characters "JU3D".
void putBigEndian( unsigned char* p, unsigned v )
{
	p[0] = static_cast<unsigned char>( v >> 24 );
	p[1] = static_cast<unsigned char>( v >> 16 );
	p[2] = static_cast<unsigned char>( v >> 8 );
	p[3] = static_cast<unsigned char>( v );
}

} // namespace

int ContainerWriter::tag( const char* c )
{
	if (!c || strlen(c) != 4)
		lang::throwError( lang::Exception(lang::Format("A chunk tag has four characters: \"{0}\"", c ? c : "")) );
	// Going through unsigned char keeps a character above 127 from being sign-extended over the
	// other bytes; "SPRT" gives 0x53505254.
	return int( (unsigned(static_cast<unsigned char>(c[0])) << 24) | (unsigned(static_cast<unsigned char>(c[1])) << 16) |
		(unsigned(static_cast<unsigned char>(c[2])) << 8) | unsigned(static_cast<unsigned char>(c[3])) );
}

// m_data writes into m_body, so m_body has to stay declared before it in the class.
ContainerWriter::ContainerWriter( io::OutputStream* out ) :
	m_out(out),
	m_body(256),
	m_data(&m_body),
	m_magic(MAGIC),
	m_totalLength(0),
	m_fixedTotalLength(false)
{
}

ContainerWriter::~ContainerWriter()
{
}

void ContainerWriter::beginChunk( int chunkTag, int version )
{
	m_data.writeInt( chunkTag );
	// Taken after the tag is written, so the offset is that of the length field itself.
	m_open.push_back( m_body.size() );
	m_data.writeInt( 0 );
	// The version follows the length field and is counted in it: a 10-byte body gives length 12.
	m_data.writeShort( version );
}

void ContainerWriter::endChunk()
{
	closeLength();
}

void ContainerWriter::beginSubChunk( int chunkTag )
{
	m_data.writeInt( chunkTag );
	m_open.push_back( m_body.size() );
	m_data.writeInt( 0 );
}

void ContainerWriter::endSubChunk()
{
	closeLength();
}

void ContainerWriter::closeLength()
{
	if (m_open.empty())
		lang::throwError( lang::Exception(lang::Format("No chunk is open")) );
	const int at = m_open.back();
	m_open.pop_back();
	// The 4 bytes of the length field are not counted: with the field at offset 4 and 20 bytes
	// collected, the length is 20 - 4 - 4 = 12.
	putBigEndian( m_body.array().begin() + at, unsigned(m_body.size() - at - 4) );
}

void ContainerWriter::writeChunkHeader( int chunkTag, unsigned length, int version )
{
	// Nothing is pushed on m_open, so this header needs no endChunk and finish does not wait for
	// it.
	m_data.writeInt( chunkTag );
	m_data.writeInt( int(length) );
	m_data.writeShort( version );
}

void ContainerWriter::writeSubChunkHeader( int chunkTag, unsigned length )
{
	m_data.writeInt( chunkTag );
	m_data.writeInt( int(length) );
}

void ContainerWriter::writeRaw( const void* bytes, int count )
{
	if (count > 0)
		m_data.write( bytes, count );
}

void ContainerWriter::finish()
{
	if (!m_open.empty())
		lang::throwError( lang::Exception(lang::Format("{0} chunk(s) still open", int(m_open.size()))) );
	unsigned char head[8];
	putBigEndian( head, unsigned(m_magic) );
	// The real total leaves out the 8 head bytes, magic and length field.
	putBigEndian( head + 4, m_fixedTotalLength ? m_totalLength : unsigned(m_body.size()) );
	m_out->write( head, 8 );
	if (m_body.size() > 0)
		m_out->write( m_body.array().begin(), m_body.size() );
}

void ContainerWriter::writeString( io::DataOutputStream& out, const std::string& text )
{
	// Checked before the length is written, so a refused string leaves out unchanged. The limit
	// counts UTF-8 bytes, not characters: "ä" takes 2.
	if (text.size() > 32767)
		lang::throwError( lang::Exception(lang::Format("A string of {0} bytes does not fit a resource file (at most 32767): \"{1}...\"",
			int(text.size()), text.substr(0, 32).c_str())) );
	out.writeShort( int(text.size()) );
	if (!text.empty())
		out.write( text.data(), int(text.size()) );
}

void ContainerWriter::writeShort( io::DataOutputStream& out, int value, const char* what )
{
	if (value < -32768 || value > 32767)
		lang::throwError( lang::Exception(lang::Format("{0} {1} does not fit 16 bits", what, value)) );
	out.writeShort( value );
}

} // content
