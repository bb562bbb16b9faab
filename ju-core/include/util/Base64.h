#ifndef UTIL_BASE64_H
#define UTIL_BASE64_H

namespace util
{

/**
 * Base64 (RFC 4648 alphabet, '=' padding, no line breaks).
 * Results are malloc'ed blocks that the caller releases with free().
 */
class Base64
{
public:
	/** Zero-terminated Base64 text of size bytes; null when size is 0. */
	static char*			encode( const char* data, int size );
	static char*			encode( const char* text );

	/**
	 * Decoded bytes followed by a zero byte, or null when the text is not
	 * valid Base64. Reads at most size characters (stops earlier at a zero byte).
	 * @param decodedSize Receives the number of decoded bytes (may be null).
	 */
	static unsigned char*	decode( const char* text, int size, int* decodedSize = 0 );
	static unsigned char*	decode( const char* text );
};


} // util

#endif // UTIL_BASE64_H
