// Huffman16 decoding of arbitrary bytes: both forms must decode or throw
// io::DataCorruptedException, never read or write out of bounds.
#include <lang/Huffman16.h>
#include <io/DataCorruptedException.h>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > (1 << 20) )
		return 0;
	lang::Huffman16 coder;
	try
	{
		lang::Array<unsigned short> out;
		coder.decompress( data, int(size), &out );
	}
	catch ( io::DataCorruptedException& )
	{
	}
	try
	{
		std::vector<unsigned short> buf( 257 );
		coder.decompress( data, int(size), buf.data(), int(buf.size()) );
	}
	catch ( io::DataCorruptedException& )
	{
	}
	return 0;
}
