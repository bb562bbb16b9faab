// An HTTP reply on arbitrary bytes (fed from memory): the response-head parser
// on everything up to the blank line, then, for a chunked reply, the chunk
// decoder on the rest, read in pieces of varying size.
#include <net/HttpFileInputStream.h>
#include <net/ChunkedInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > 200000 )
		return 0;
	const char* text = reinterpret_cast<const char*>( data );
	int headSize = int(size);
	for ( size_t i = 0 ; i + 4 <= size ; ++i )
	{
		if ( !memcmp( text + i, "\r\n\r\n", 4 ) )
		{
			headSize = int(i + 4);
			break;
		}
	}
	if ( headSize > net::HttpFileInputStream::MAX_HEAD_SIZE )
		return 0;
	int status = 0;
	int length = 0;
	bool chunked = false;
	try
	{
		net::HttpFileInputStream::parseHead( text, headSize, &status, &length, &chunked );
	}
	catch ( io::IOException& )
	{
		return 0;
	}
	if ( !chunked )
		return 0;

	io::ByteArrayInputStream raw( text + headSize, int(size) - headSize );
	net::ChunkedInputStream body( raw, "fuzz", net::HttpFileInputStream::MAX_DECLARED_LENGTH );
	char buffer[4096];
	int piece = 1 + (size > 0 ? data[size - 1] : 0) * 16;
	try
	{
		for ( int round = 0 ; ; ++round )
		{
			const int n = body.read( buffer, piece );
			if ( n < 0 || n > piece )
				__builtin_trap();
			if ( n == 0 )
				break;
			piece = 1 + (piece * 7 + round) % int(sizeof(buffer));
		}
	}
	catch ( io::IOException& )
	{
	}
	return 0;
}
