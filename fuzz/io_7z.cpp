// Opening a 7z archive of arbitrary bytes and reading every entry.
#include <io/ZipFileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	if ( size > (1 << 20) )
		return 0;
	io::ByteArrayInputStream in( data, int(size) );
	try
	{
		io::ZipFileInputStream archive( in, io::ZipFileInputStream::FORMAT_7Z );
		for ( int i = 0 ; i < archive.getEntryCount() && i < 64 ; ++i )
		{
			try
			{
				lang::Ptr<io::ZipEntryInputStream> entry = archive.getEntryStream( i );
				char buf[512];
				while ( entry->read( buf, sizeof(buf) ) > 0 )
				{
				}
			}
			catch ( lang::Exception& )
			{
			}
		}
	}
	catch ( lang::Exception& )
	{
	}
	return 0;
}
