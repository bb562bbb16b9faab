#ifndef CONTENT_CONTAINERWRITER_H
#define CONTENT_CONTAINERWRITER_H

#include <io/ByteArrayOutputStream.h>
#include <io/DataOutputStream.h>

#include <string>
#include <vector>

namespace io {class OutputStream;}

namespace content
{

/**
 * Writes a resource container: the magic "JU3D", the unsigned 32-bit total
 * length of the bytes after it, then the chunks, all big-endian. A chunk is
 * the tag, the length of what follows the length field, a 16-bit version
 * and the body; a sub-chunk (inside "TEXT") has no version.
 *
 * Everything is collected in memory and written to the output stream by
 * finish(), with the total length and the chunk lengths filled in.
 *
 * Raw mode, for malformed files in tests: chunk headers with any length,
 * raw bytes anywhere, any magic and any total length.
 */
class ContainerWriter
{
public:
	/** "JU3D". */
	static const int		MAGIC = 0x4A553344;

	/** A tag from its four characters ("SPRT"). */
	static int				tag( const char* fourChars );

	/** Writes to out (borrowed) when finish() is called. */
	explicit ContainerWriter( io::OutputStream* out );
	~ContainerWriter();

	/** The body writer: what is written goes into the open chunk (or between chunks). */
	io::DataOutputStream&	data()								{return m_data;}

	/** Starts a chunk: tag, length (filled in by endChunk) and version. */
	void					beginChunk( int tag, int version );
	void					endChunk();

	/** Starts a sub-chunk: tag and length (filled in by endSubChunk), no version. */
	void					beginSubChunk( int tag );
	void					endSubChunk();

	/** Raw mode: a chunk header with the given length, left as it is. */
	void					writeChunkHeader( int tag, unsigned length, int version );

	/** Raw mode: a sub-chunk header with the given length, left as it is. */
	void					writeSubChunkHeader( int tag, unsigned length );

	/** Raw mode: bytes as they are. */
	void					writeRaw( const void* bytes, int count );

	/** Raw mode: another magic value. */
	void					setMagic( int magic )				{m_magic = magic;}

	/** Raw mode: this total length instead of the real one. */
	void					setTotalLength( unsigned length )	{m_totalLength = length; m_fixedTotalLength = true;}

	/** Bytes written after the total length field so far. */
	int						bodySize() const					{return m_body.size();}

	/**
	 * Writes magic, total length and the collected bytes to the output stream.
	 * @exception lang::Exception when a chunk or sub-chunk is still open.
	 */
	void					finish();

	/**
	 * Writes a string as the readers expect it: signed 16-bit byte length and
	 * the UTF-8 bytes.
	 * @exception lang::Exception for a string of more than 32767 bytes.
	 */
	static void				writeString( io::DataOutputStream& out, const std::string& text );

	/**
	 * Writes a signed 16-bit number.
	 * @exception lang::Exception when the value does not fit; what names it in the message.
	 */
	static void				writeShort( io::DataOutputStream& out, int value, const char* what );

private:
	io::OutputStream*		m_out;
	io::ByteArrayOutputStream	m_body;
	io::DataOutputStream	m_data;
	std::vector<int>		m_open;
	int						m_magic;
	unsigned				m_totalLength;
	bool					m_fixedTotalLength;

	void					closeLength();

	ContainerWriter( const ContainerWriter& );
	ContainerWriter& operator=( const ContainerWriter& );
};

} // content

#endif
