#ifndef GAME_CONTAINERREADER_H
#define GAME_CONTAINERREADER_H

#include <io/ByteArrayInputStream.h>
#include <io/DataInputStream.h>
#include <lang/String.h>

namespace game
{

/**
 * Walks a resource container file: the whole file is read into memory
 * first, then read big-endian.
 *
 * Layout: the magic "JU3D", an unsigned 32-bit total length of the bytes
 * after it, then chunks until the data ends. A chunk is a 32-bit tag (first
 * character in the most significant byte), an unsigned 32-bit length of the
 * bytes after the length field, a signed 16-bit version and the body.
 * Sub-chunks (inside "TEXT") have the tag and the length but no version.
 *
 * Lengths are unsigned and computed in 64 bits; a skip never moves backwards
 * and stops at the end of the data.
 */
class ContainerReader
{
public:
	/** "JU3D". */
	static const int		MAGIC = 0x4A553344;

	/** A tag from its four characters. */
	static constexpr int	tag( char a, char b, char c, char d )
	{
		return int( (unsigned(static_cast<unsigned char>(a)) << 24) | (unsigned(static_cast<unsigned char>(b)) << 16) |
			(unsigned(static_cast<unsigned char>(c)) << 8) | unsigned(static_cast<unsigned char>(d)) );
	}

	/**
	 * Reads the whole file into memory.
	 * @exception io::IOException when the file cannot be opened or read.
	 */
	explicit ContainerReader( const lang::String& fileName );

	/**
	 * Reads the first 32-bit value. When it is the magic, reads the total
	 * length, checks it against the bytes after it and returns true;
	 * otherwise moves back to byte 0 and returns false.
	 * @exception io::IOException "Malformed JU3D file: {0}" for a total length
	 * larger than the data, or a read past the end.
	 */
	bool					readHeader();

	/**
	 * Moves to the body of the next chunk of the tag whose version lies in
	 * minVersion..maxVersion: chunks of other tags are skipped by their
	 * length, chunks of the tag with another version by their length minus
	 * the version field. Returns false when the data ends first.
	 * @exception io::IOException for a chunk header cut short.
	 */
	bool					nextChunk( int tag, int minVersion, int maxVersion, int* version );

	/**
	 * Reads the header of the next sub-chunk; false when the data has ended.
	 * @exception io::IOException for a header cut short.
	 */
	bool					nextSubChunk( int* tag, unsigned* length );

	/** Skips count bytes, at most to the end of the data. */
	void					skip( unsigned long long count );

	/** True while unread bytes remain. */
	bool					more() const						{return m_bytes.available() > 0;}

	/** The big-endian reader over the file's bytes. */
	io::DataInputStream&	data()								{return m_in;}

	/** The path the file was opened by. */
	const lang::String&		fileName() const					{return m_fileName;}

	/**
	 * The path of a file named in the container: the container's directory
	 * joined with the name (the name alone for a container without a directory).
	 */
	lang::String			pathOf( const lang::String& name ) const;

	/** "Malformed JU3D file: {0}" with the file name. */
	[[noreturn]] void		throwMalformed() const;

private:
	lang::String			m_fileName;
	io::ByteArrayInputStream	m_bytes;
	io::DataInputStream		m_in;

	ContainerReader( const ContainerReader& );
	ContainerReader& operator=( const ContainerReader& );
};

} // game

#endif
