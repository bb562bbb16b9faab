// Shared body of the archive fuzz targets: opens arbitrary bytes as an
// archive of the given format and reads every entry to its end.
#ifndef FUZZ_ARCHIVE_ENTRIES_H
#define FUZZ_ARCHIVE_ENTRIES_H

#include <io/ZipFileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <cstddef>
#include <cstdint>

inline int readArchiveEntries( const uint8_t* data, size_t size, io::ZipFileInputStream::FileFormat format )
{
	if ( size > (1 << 20) )
		return 0;
	io::ByteArrayInputStream in( data, int(size) );
	try
	{
		io::ZipFileInputStream archive( in, format );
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

#endif
