// Property-set parsing and typed look-ups of arbitrary text.
#include <io/PropertyParser.h>
#include <io/IOException.h>
#include <cstdint>
#include <string>

// Parses the text once, then walks the keys found, looking each up as an integer, a float4, a
// boolean and a string.
extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > (1 << 16) )
		return 0;
	std::string text( reinterpret_cast<const char*>(data), size );
	try
	{
		io::PropertyParser p( lang::String( text.c_str(), int(text.size()) ), "fuzz" );
		for ( io::PropertyParser::ConstIterator it = p.begin() ; it != p.end() ; ++it )
		{
			std::string key = it.key();
			// Each conversion has its own catch, so a value that fails as an integer still goes on
			// to the others.
			try { p.getInt( key.c_str() ); } catch ( io::IOException& ) {}
			try { p.getFloat4( key.c_str() ); } catch ( io::IOException& ) {}
			try { p.getBoolean( key.c_str() ); } catch ( io::IOException& ) {}
			p.getString( key.c_str() );
		}
	}
	catch ( io::IOException& )
	{
	}
	return 0;
}
