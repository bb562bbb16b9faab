/*
 * Converts bytes to padded Base64 text and back. Both directions build their result in a malloc'd,
 * zero-terminated buffer that the caller must release with free, and return 0 when they fail. The
 * overloads without a size measure the text with strlen and pass it on to the sized ones, which
 * also handle null.
 */
#include <util/Base64.h>
#include <stdlib.h>
#include <string.h>

namespace util
{

namespace
{

const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet( unsigned char c )
{
	if ( c >= 'A' && c <= 'Z' ) return c - 'A';
	if ( c >= 'a' && c <= 'z' ) return c - 'a' + 26;
	if ( c >= '0' && c <= '9' ) return c - '0' + 52;
	if ( c == '+' ) return 62;
	if ( c == '/' ) return 63;
	return -1;
}

} // namespace


char* Base64::encode( const char* data, int size )
{
	if ( !data || size <= 0 )
		return 0;
	// Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8,
	// and the terminator is added in malloc.
	const size_t length = (size_t(size) + 2) / 3 * 4;
	char* out = static_cast<char*>( malloc( length + 1 ) );
	if ( !out )
		return 0;
	// Read as unsigned, so that a byte above 127 is not sign-extended over its neighbours in v.
	const unsigned char* in = reinterpret_cast<const unsigned char*>( data );
	char* o = out;
	int i = 0;
	for ( ; i + 2 < size ; i += 3 )
	{
		unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i+1]) << 8) | in[i+2];
		*o++ = ALPHABET[(v >> 18) & 63];
		*o++ = ALPHABET[(v >> 12) & 63];
		*o++ = ALPHABET[(v >> 6) & 63];
		*o++ = ALPHABET[v & 63];
	}
	// One remaining byte gives two characters and "==", two give three and "=": "M" becomes
	// "TQ==".
	if ( i < size )
	{
		unsigned v = unsigned(in[i]) << 16;
		if ( i + 1 < size )
			v |= unsigned(in[i+1]) << 8;
		*o++ = ALPHABET[(v >> 18) & 63];
		*o++ = ALPHABET[(v >> 12) & 63];
		*o++ = i + 1 < size ? ALPHABET[(v >> 6) & 63] : '=';
		*o++ = '=';
	}
	*o = 0;
	return out;
}

char* Base64::encode( const char* text )
{
	return encode( text, text ? int(strlen(text)) : 0 );
}

unsigned char* Base64::decode( const char* text, int size, int* decodedSize )
{
	if ( decodedSize )
		*decodedSize = 0;
	if ( !text || size < 0 )
		return 0;
	// Whole groups need three bytes each; the extra 4 cover an unfinished group and the
	// terminator. Seven characters reserve 7 bytes and use 5 + 1.
	unsigned char* out = static_cast<unsigned char*>( malloc( size_t(size) / 4 * 3 + 4 ) );
	if ( !out )
		return 0;

	int n = 0;
	unsigned bits = 0;
	int bitCount = 0;
	int inGroup = 0;	// characters of the current group of four
	for ( int i = 0 ; i < size && text[i] ; ++i )
	{
		unsigned char c = (unsigned char)text[i];
		if ( c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' )
			continue;
		if ( c == '=' )
		{
			// a single character before the padding must be followed by a second '='
			if ( inGroup == 1 && !(i + 1 < size && text[i+1] == '=') )
			{
				free( out );
				return 0;
			}
			continue;
		}
		int v = sextet( c );
		if ( v < 0 )
		{
			free( out );
			return 0;
		}
		bits = (bits << 6) | unsigned(v);
		bitCount += 6;
		inGroup = (inGroup + 1) & 3;
		// A byte is written as soon as eight bits are waiting, and the rest stay for the next
		// character. "TWE" writes two bytes and drops its last 2 bits.
		if ( bitCount >= 8 )
		{
			bitCount -= 8;
			out[n++] = (unsigned char)((bits >> bitCount) & 0xFF);
		}
	}
	out[n] = 0;
	if ( decodedSize )
		*decodedSize = n;
	return out;
}

unsigned char* Base64::decode( const char* text )
{
	return decode( text, text ? int(strlen(text)) : 0 );
}


} // util
