// Opening a 7z archive of arbitrary bytes and reading every entry.
#include "archive_entries.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* data, size_t size )
{
	return readArchiveEntries( data, size, io::ZipFileInputStream::FORMAT_7Z );
}
