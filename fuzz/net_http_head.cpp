// The HTTP response-head parser on arbitrary bytes (fed from memory).
#include <net/HttpFileInputStream.h>
#include <io/IOException.h>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > 70000 )
		return 0;
	int status = 0;
	int length = 0;
	try
	{
		net::HttpFileInputStream::parseHead( reinterpret_cast<const char*>(data), int(size), &status, &length );
	}
	catch ( io::IOException& )
	{
	}
	return 0;
}
