/*
 * Checks how ZipFileInputStream lists and extracts ZIP and 7z archives held in memory, and with
 * which message damaged, encrypted or unsupported entries fail. Archive bytes come from minizip's
 * writer (makeZip), from a byte-by-byte writer for unusual headers (writeRawZip) or from the
 * external 7zz program (make7z, add7z), and several tests then damage them at known offsets. The
 * bytes are wrapped in a memory stream, or in a subclass that counts accesses or fails on purpose,
 * and opened. readAll collects an entry's content, while messageOf turns an exception into text to
 * compare. The source stream is read again during extraction, so it has to outlive the archive
 * object.
 */
#include <io/ZipFileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>
#include "support/process/ChildProcess.h"
#include <functional>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>
#if defined(__SANITIZE_ADDRESS__)
// the sanitizer runtime's allocation hooks (declared here: gcc ships no header for them)
extern "C" int __sanitizer_install_malloc_and_free_hooks( void (*)(const volatile void*, size_t),
	void (*)(const volatile void*) );
// Defined only in AddressSanitizer builds. Elsewhere the name counts as 0 in #if, so
// DeclaredSizeAllocatesNothing still checks its messages but measures no allocations.
#define JU_TEST_MALLOC_HOOKS 1
#endif
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using io::ZipFileInputStream;
using io::ZipEntryInputStream;
using lang::String;

namespace
{

// Input for both makeZip and the 7z helpers. The latter ignore method and take the compression
// from their options text.
struct Entry
{
	std::string name;
	std::string data;
	int method;	// 0 stored, Z_DEFLATED
};

std::string tempDir()
{
	// A writable array, because mkdtemp replaces the X characters in place.
	char pattern[] = "/tmp/ju-zip-XXXXXX";
	const char* dir = mkdtemp( pattern );
	return dir ? dir : "/tmp";
}

std::string readFile( const std::string& path )
{
	std::ifstream in( path, std::ios::binary );
	return std::string( (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>() );
}

// minizip writes to a path here, so the archive goes through a temporary file that is read back
// and deleted. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
// value.
std::string makeZip( const std::vector<Entry>& entries )
{
	std::string dir = tempDir();
	std::string path = dir + "/test.zip";
	zipFile zf = zipOpen( path.c_str(), APPEND_STATUS_CREATE );
	EXPECT_NE( nullptr, zf );
	for ( const Entry& e : entries )
	{
		zip_fileinfo info = {};
		EXPECT_EQ( ZIP_OK, zipOpenNewFileInZip( zf, e.name.c_str(), &info, 0, 0, 0, 0, 0, e.method,
			e.method ? Z_DEFAULT_COMPRESSION : 0 ) );
		// Without a write the entry is still recorded, with size zero; "dir/" and "empty" are made
		// this way.
		if ( !e.data.empty() )
		{
			EXPECT_EQ( ZIP_OK, zipWriteInFileInZip( zf, e.data.data(), unsigned(e.data.size()) ) );
		}
		EXPECT_EQ( ZIP_OK, zipCloseFileInZip( zf ) );
	}
	// zipClose writes the central directory, so the file is a complete archive only after this
	// call.
	EXPECT_EQ( ZIP_OK, zipClose( zf, 0 ) );
	std::string bytes = readFile( path );
	unlink( path.c_str() );
	rmdir( dir.c_str() );
	return bytes;
}

// Data that hardly compresses, yet is the same on every run because the seed is fixed. The byte is
// taken from bit 23 upwards, as the low bits of such a generator repeat after short periods. The
// first x is 3554416254; shifted by 23 it is 423, and the cast keeps the low eight bits, 0xA7.
std::string noise( size_t n )
{
	std::string s( n, '\0' );
	unsigned x = 12345;
	for ( size_t i = 0 ; i < n ; ++i )
	{
		x = x * 1103515245u + 12345u;
		s[i] = char(x >> 23);
	}
	return s;
}

// Lower-case text that compresses well. Index 0 gives 'a', 1 gives 'h', and 13 gives (91 + 1) % 26
// = 14, 'o'. The i / 13 term stretches the repeat from 26 to 169 bytes, so misplaced data is more
// likely to show.
std::string pattern( size_t n )
{
	std::string s( n, '\0' );
	for ( size_t i = 0 ; i < n ; ++i )
		s[i] = char('a' + (i * 7 + i / 13) % 26);
	return s;
}

std::string readAll( ZipEntryInputStream* entry )
{
	// Takes hold of the raw pointer at once, so a caller can pass the result of getEntryStream
	// directly and the stream is released on every way out.
	lang::Ptr<ZipEntryInputStream> hold( entry );
	std::string out;
	char buf[4096];
	int n;
	while ( (n = entry->read( buf, sizeof(buf) )) > 0 )
		out.append( buf, size_t(n) );
	return out;
}

// Gives the message of the lang::Exception that f throws, or a marker no real message equals.
// Exceptions of other types pass through and fail the test.
std::string messageOf( const std::function<void()>& f )
{
	try
	{
		f();
	}
	catch ( lang::Exception& e )
	{
		return e.getMessage().format().c_str();
	}
	return "<no exception>";
}

// a stream that counts its reads and seeks
class CountingStream : public io::ByteArrayInputStream
{
public:
	explicit CountingStream( const std::string& bytes ) :
		io::ByteArrayInputStream( bytes.data(), int(bytes.size()) ) {}

	int read( void* buffer, int size ) override
	{
		++reads;
		return io::ByteArrayInputStream::read( buffer, size );
	}

	bool seek( int offset, SeekMode mode ) override
	{
		// Seeks go into the same counter, so an unchanged count means that neither a read nor a
		// seek reached the source.
		++reads;
		return io::ByteArrayInputStream::seek( offset, mode );
	}

	int reads = 0;
};

// a stream whose reads fail after a number of bytes
class FailingStream : public io::ByteArrayInputStream
{
public:
	FailingStream( const std::string& bytes, int failAfter ) :
		io::ByteArrayInputStream( bytes.data(), int(bytes.size()) ), m_left( failAfter ) {}

	int read( void* buffer, int size ) override
	{
		// The budget is charged with the requested size, not the bytes delivered, and a request
		// above the rest throws before anything is read. With 10 left, two 4-byte reads pass and
		// the third throws, as 4 > 2. Seeks cost nothing.
		if ( size > m_left )
			lang::throwError( io::IOException( lang::Format("Disk gone in {0}", "test") ) );
		m_left -= size;
		return io::ByteArrayInputStream::read( buffer, size );
	}

private:
	int m_left;
};

} // namespace

TEST( ZipFileInputStream, ZipListingAndEntries )
{
	const std::string big = pattern( 10000 );
	std::string bytes = makeZip( {{"a.txt", "alpha", Z_DEFLATED}, {"dir/", "", 0}, {"dir/b.txt", "bravo", 0},
		{"big.bin", big, Z_DEFLATED}, {"empty", "", Z_DEFLATED}, {"A.TXT", "upper", 0}} );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );

	ASSERT_EQ( 6, zip.getEntryCount() );
	EXPECT_EQ( String("a.txt"), zip.getEntryName(0) );
	EXPECT_EQ( String("dir/"), zip.getEntryName(1) );
	EXPECT_EQ( String("dir/b.txt"), zip.getEntryName(2) );
	EXPECT_EQ( 0, zip.getEntryIndex( "a.txt" ) );
	// Lookup is exact: "A.TXT" and "a.txt" are separate entries, and the prefix "a.tx" matches
	// neither.
	EXPECT_EQ( 5, zip.getEntryIndex( "A.TXT" ) );
	EXPECT_EQ( -1, zip.getEntryIndex( "a.tx" ) );

	EXPECT_EQ( "alpha", readAll( zip.getEntryStream( "a.txt" ) ) );
	EXPECT_EQ( "bravo", readAll( zip.getEntryStream( 2 ) ) );
	EXPECT_EQ( "upper", readAll( zip.getEntryStream( "A.TXT" ) ) );
	EXPECT_EQ( "", readAll( zip.getEntryStream( "empty" ) ) );
	EXPECT_EQ( "", readAll( zip.getEntryStream( "dir/" ) ) );

	// The content is larger than the 4096-byte chunk, so the loop also checks that each read
	// continues where the last one ended and that the total equals what available() promised.
	lang::Ptr<ZipEntryInputStream> s = zip.getEntryStream( "big.bin" );
	EXPECT_EQ( 10000, s->available() );
	EXPECT_EQ( String(""), s->toString() );
	EXPECT_EQ( String("big.bin"), s->name() );
	std::string got;
	char chunk[4096];
	for ( int n ; (n = s->read( chunk, sizeof(chunk) )) > 0 ; )
		got.append( chunk, size_t(n) );
	EXPECT_EQ( big, got );
}

TEST( ZipFileInputStream, EntryStreamsOutliveTheArchive )
{
	std::string bytes = makeZip( {{"x", "payload", Z_DEFLATED}} );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	// Declared outside the block so that it survives zip. The entry stream must not depend on the
	// archive object for its content.
	lang::Ptr<ZipEntryInputStream> s;
	{
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		s = zip.getEntryStream( 0 );
	}
	// Zeroed, because read stores only the 7 bytes of content and EXPECT_STREQ needs a terminator
	// behind them.
	char buf[16] = {0};
	EXPECT_EQ( 7, s->read( buf, 16 ) );
	EXPECT_STREQ( "payload", buf );
}

TEST( ZipFileInputStream, Messages )
{
	std::string bytes = makeZip( {{"a.txt", "alpha", 0}} );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	EXPECT_EQ( "Entry \"nope\" not found!", messageOf( [&] { zip.getEntryStream( "nope" ); } ) );
	// With one entry only index 0 is valid, so -1 and 1 are the nearest values outside on either
	// side. Names and streams share the same bounds message.
	EXPECT_EQ( "Entry index out of bounds! (index: -1, size: 1)", messageOf( [&] { zip.getEntryName( -1 ); } ) );
	EXPECT_EQ( "Entry index out of bounds! (index: 1, size: 1)", messageOf( [&] { zip.getEntryName( 1 ); } ) );
	EXPECT_EQ( "Entry index out of bounds! (index: 1, size: 1)", messageOf( [&] { zip.getEntryStream( 1 ); } ) );
}

TEST( ZipFileInputStream, NotAnArchive )
{
	std::string junk( 300, 'j' );
	io::ByteArrayInputStream in( junk.data(), int(junk.size()) );
	// A failed open has the same wording for both formats; only the number differs, as the 7z test
	// below shows.
	EXPECT_EQ( "Error opening 7zip file. Error 1",
		messageOf( [&] { ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP ); } ) );
	// minizip reads short at once: the short read itself is the error
	io::ByteArrayInputStream empty;
	EXPECT_EQ( "Error",
		messageOf( [&] { ZipFileInputStream zip( empty, ZipFileInputStream::FORMAT_ZIP ); } ) );
}

TEST( ZipFileInputStream, TruncatedZipFails )
{
	std::string bytes = makeZip( {{"a.txt", pattern(3000), Z_DEFLATED}, {"b.txt", "bee", 0}} );
	// A ZIP is opened from its tail, where the 22-byte end record stands. Losing 1 byte cuts that
	// record, losing 30 removes it and reaches into the central directory, and the other two cuts
	// lose the directory altogether. The constructor itself must throw; the failure may not wait
	// for extraction.
	for ( size_t cut : {bytes.size() - 1, bytes.size() - 30, bytes.size() / 2, size_t(10)} )
	{
		std::string part = bytes.substr( 0, cut );
		io::ByteArrayInputStream in( part.data(), int(part.size()) );
		EXPECT_THROW( ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP ), lang::Exception ) << cut;
	}
}

TEST( ZipFileInputStream, LongNamesAreListedWhole )
{
	// 300 + 4 = 304 characters, more than a 256-byte name buffer could hold. The lookup by name at
	// the end fails too if the stored name was shortened.
	std::string longName( 300, 'n' );
	longName += ".txt";
	std::string bytes = makeZip( {{longName, "long", 0}, {"short", "s", 0}} );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	ASSERT_EQ( 2, zip.getEntryCount() );
	EXPECT_EQ( String(longName.c_str()), zip.getEntryName(0) );
	EXPECT_EQ( "long", readAll( zip.getEntryStream( String(longName.c_str()) ) ) );
}

TEST( ZipFileInputStream, CrcMismatchIsAnError )
{
	std::string bytes = makeZip( {{"a.txt", "the stored content", 0}} );
	// A stored entry keeps its text as it is, so the word can be found in the archive. Changing
	// one letter leaves the sizes intact, and only the CRC can tell.
	size_t at = bytes.find( "stored" );
	ASSERT_NE( std::string::npos, at );
	bytes[at] = 'S';
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	// The error comes from getEntryStream, not from a later read: the content is checked before a
	// stream is handed out. The second request must fail again.
	EXPECT_EQ( "CRC error in entry \"a.txt\"", messageOf( [&] { zip.getEntryStream( 0 ); } ) );
	EXPECT_THROW( zip.getEntryStream( 0 ), io::IOException );
}

TEST( ZipFileInputStream, BrokenCompressedDataIsAnError )
{
	// The 3000 bytes of noise hardly shrink, which keeps the compressed data longer than the range
	// damaged below. It starts at 30 + 5 = 35, so bytes 60 to 199 all lie inside it. Only the
	// exception type is checked, as the damage may show in inflate or in the CRC.
	std::string data = pattern( 2000 ) + noise( 3000 );
	std::string bytes = makeZip( {{"a.bin", data, Z_DEFLATED}} );
	// scramble the middle of the compressed data (behind the 30-byte local header and the name)
	for ( size_t i = 60 ; i < 200 && i < bytes.size() ; ++i )
		bytes[i] = char(bytes[i] ^ 0x5A);
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	EXPECT_THROW( zip.getEntryStream( 0 ), io::IOException );
}

TEST( ZipFileInputStream, EntryBeyondIntRangeIsRefused )
{
	std::string bytes = makeZip( {{"huge", "tiny", 0}} );
	// uncompressed size in the central directory record: 3 GB
	size_t cd = bytes.find( std::string("PK\x01\x02", 4) );
	ASSERT_NE( std::string::npos, cd );
	// The field at offset 24 is little-endian, so these bytes read 0xC0000000 = 3221225472, above
	// the int limit of 2147483647. Opening still succeeds; the refusal comes on extraction.
	bytes[cd + 24] = 0; bytes[cd + 25] = 0; bytes[cd + 26] = 0; bytes[cd + 27] = char(0xC0);
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	EXPECT_EQ( "Entry \"huge\" is larger than 2147483647 bytes", messageOf( [&] { zip.getEntryStream( 0 ); } ) );
}

TEST( ZipFileInputStream, StreamFailureComesBackAsItsException )
{
	std::string bytes = makeZip( {{"a.txt", pattern(2000), Z_DEFLATED}} );
	// fails while minizip reads the directory
	{
		FailingStream in( bytes, 10 );
		EXPECT_EQ( "Disk gone in test", messageOf( [&] { ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP ); } ) );
	}
	// fails while the entry is extracted: find how much opening reads first
	for ( int budget = 0 ; budget < int(bytes.size()) * 4 ; budget += 97 )
	{
		// Small budgets run out while the archive is opened, larger ones may run out during
		// extraction. A run that throws nothing is accepted, but an IOException must carry the
		// stream's own text and not a general archive error.
		FailingStream in( bytes, budget );
		try
		{
			ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
			readAll( zip.getEntryStream( 0 ) );
		}
		catch ( io::IOException& e )
		{
			EXPECT_EQ( String("Disk gone in test"), e.getMessage().format() );
		}
	}
}

namespace
{

// ZIP numbers are little-endian: 0x1234 is appended as 34 12. Bits above the lower 16 are dropped.
// The wider writers build on this one, low half first.
void put16( std::string& out, unsigned v )
{
	out += char(v & 0xFF);
	out += char((v >> 8) & 0xFF);
}

void put32( std::string& out, unsigned long v )
{
	put16( out, unsigned(v & 0xFFFF) );
	put16( out, unsigned((v >> 16) & 0xFFFF) );
}

// Goes through two 32-bit halves because unsigned long may have only 32 bits. 0x100000000 becomes
// four zero bytes followed by 01 00 00 00.
void put64( std::string& out, unsigned long long v )
{
	put32( out, (unsigned long)(v & 0xFFFFFFFF) );
	put32( out, (unsigned long)(v >> 32) );
}

std::string rawDeflate( const std::string& data )
{
	z_stream z = {};
	// Negative window bits select raw deflate without zlib's header and checksum, the form a ZIP
	// entry holds.
	EXPECT_EQ( Z_OK, deflateInit2( &z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY ) );
	// deflateBound needs the initialised stream. With that much room a single call with Z_FINISH
	// reaches Z_STREAM_END, so no loop is needed; the string is cut to the real length afterwards.
	std::string out( deflateBound( &z, uLong(data.size()) ), '\0' );
	z.next_in = (Bytef*)data.data();
	z.avail_in = uInt(data.size());
	z.next_out = (Bytef*)&out[0];
	z.avail_out = uInt(out.size());
	EXPECT_EQ( Z_STREAM_END, deflate( &z, Z_FINISH ) );
	out.resize( z.total_out );
	deflateEnd( &z );
	return out;
}

// One entry of a ZIP written byte by byte, for the forms minizip's writer
// does not make: any method number and flags, sizes deferred to a ZIP64 field.
struct RawEntry
{
	std::string name;
	std::string data;
	// 0 stored, 8 deflated (compressed here); any other number stores data as it is
	unsigned method;
	// Written as given into both headers. Bit 0 marks an encrypted entry, bit 3 (value 8) says
	// that the sizes follow the data.
	unsigned flag;
	// the central header's size fields hold 0xFFFFFFFF, the values stand in its ZIP64 field
	bool zip64Uncompressed;
	bool zip64Compressed;
	// size written instead of the real one (-1: the real one)
	long long declaredSize;
	// other extra fields around the central header's ZIP64 field, as Info-ZIP writes them
	bool otherFields;
	// compressed size written instead of the real one (-1: the real one)
	long long declaredCompressed;
};

// A plain entry with true sizes and no ZIP64 fields; tests change single members afterwards to get
// the form they need.
RawEntry raw( const std::string& name, const std::string& data, unsigned method = 0 )
{
	return RawEntry{name, data, method, 0, false, false, -1, false, -1};
}

// zip64End: a ZIP64 end record (and its locator) in front of the classic one,
// which then holds 0xFFFF and 0xFFFFFFFF.
std::string writeRawZip( const std::vector<RawEntry>& entries, bool zip64End )
{
	// Local headers and data go to out while the matching central records gather in central, which
	// is appended once the last entry's position is known.
	std::string out;
	std::string central;
	for ( const RawEntry& e : entries )
	{
		// Only method 8 is really compressed. For other numbers the data goes in unchanged, so
		// both sizes are equal unless the entry declares others.
		const std::string packed = e.method == 8 ? rawDeflate( e.data ) : e.data;
		// Taken over the real uncompressed data even when a false size is declared, so a wrong
		// size does not bring a wrong CRC with it.
		const unsigned long crc = crc32( 0, (const Bytef*)e.data.data(), uInt(e.data.size()) );
		const unsigned long long size = e.declaredSize >= 0 ? (unsigned long long)e.declaredSize : e.data.size();
		const unsigned long long packedSize = e.declaredCompressed >= 0 ? (unsigned long long)e.declaredCompressed : packed.size();
		const bool zip64 = e.zip64Uncompressed || e.zip64Compressed;
		// Read before the local header is appended, since the central record must point at the
		// header's first byte.
		const unsigned long offset = (unsigned long)out.size();

		// local header: both sizes in a ZIP64 field whenever the entry has one
		put32( out, 0x04034b50 );
		// The version needed to extract: 45 stands for ZIP64, 20 for ordinary deflate.
		put16( out, zip64 ? 45 : 20 );
		put16( out, e.flag );
		put16( out, e.method );
		put32( out, 0 );
		put32( out, crc );
		put32( out, zip64 ? 0xFFFFFFFF : (unsigned long)packedSize );
		put32( out, zip64 ? 0xFFFFFFFF : (unsigned long)size );
		put16( out, unsigned(e.name.size()) );
		// The extra field takes 20 bytes: a 2-byte id, a 2-byte length and two 8-byte sizes.
		put16( out, zip64 ? 20 : 0 );
		out += e.name;
		if ( zip64 )
		{
			put16( out, 1 );
			put16( out, 16 );
			put64( out, size );
			put64( out, packedSize );
		}
		out += packed;

		std::string extra;
		if ( e.otherFields )
		{
			// Placed before the ZIP64 field, so a reader has to step over 4 + 5 = 9 bytes to reach
			// it and cannot assume that it comes first.
			put16( extra, 0x5455 );
			put16( extra, 5 );
			extra += std::string( "\x03\x94\x3f\x20\x6b", 5 );
		}
		if ( zip64 )
		{
			put16( extra, 1 );
			// The central field holds only the deferred sizes, so its length is 8 or 16. With only
			// the compressed size deferred, the first value is that one and not the uncompressed
			// size.
			put16( extra, (e.zip64Uncompressed ? 8 : 0) + (e.zip64Compressed ? 8 : 0) );
			if ( e.zip64Uncompressed )
				put64( extra, size );
			if ( e.zip64Compressed )
				put64( extra, packedSize );
		}
		if ( e.otherFields )
		{
			put16( extra, 0x7875 );
			put16( extra, 11 );
			// The length is passed because the text contains zero bytes, where a plain C string
			// would end.
			extra += std::string( "\x01\x04\0\0\0\0\x04\0\0\0\0", 11 );
		}
		put32( central, 0x02014b50 );
		put16( central, 0x031E );
		put16( central, zip64 ? 45 : 20 );
		put16( central, e.flag );
		put16( central, e.method );
		put32( central, 0 );
		put32( central, crc );
		put32( central, e.zip64Compressed ? 0xFFFFFFFF : (unsigned long)packedSize );
		put32( central, e.zip64Uncompressed ? 0xFFFFFFFF : (unsigned long)size );
		put16( central, unsigned(e.name.size()) );
		// The length stands before the field's bytes, which is why extra is built first.
		put16( central, unsigned(extra.size()) );
		// Comment length, disk number and both attribute fields stay zero. Up to and including the
		// offset the fixed part is 46 bytes, a number later tests use to find the extra field
		// behind the name.
		put16( central, 0 );
		put16( central, 0 );
		put16( central, 0 );
		put32( central, 0 );
		put32( central, offset );
		central += e.name;
		central += extra;
	}
	// Taken before central is appended: the end records need the position where the directory
	// starts.
	const unsigned long centralOffset = (unsigned long)out.size();
	out += central;
	if ( zip64End )
	{
		const unsigned long long end64 = out.size();
		put32( out, 0x06064b50 );
		// The record's size without its signature and this field itself: 2 + 2 + 4 + 4 + 4 * 8 =
		// 44.
		put64( out, 44 );
		put16( out, 45 );
		put16( out, 45 );
		put32( out, 0 );
		put32( out, 0 );
		// The count is written twice, once for this disk and once for the whole archive; with a
		// single disk they are equal.
		put64( out, entries.size() );
		put64( out, entries.size() );
		put64( out, central.size() );
		put64( out, centralOffset );
		put32( out, 0x07064b50 );
		put32( out, 0 );
		// The locator points at the ZIP64 end record. Readers find the locator from the classic
		// end record, so it has to stand directly in front of that one.
		put64( out, end64 );
		put32( out, 1 );
	}
	put32( out, 0x06054b50 );
	put16( out, 0 );
	put16( out, 0 );
	// The largest value tells the reader to look in the ZIP64 end record. Without that record more
	// than 65535 entries could not be counted, as put16 drops the higher bits.
	put16( out, zip64End ? 0xFFFF : unsigned(entries.size()) );
	put16( out, zip64End ? 0xFFFF : unsigned(entries.size()) );
	put32( out, zip64End ? 0xFFFFFFFF : (unsigned long)central.size() );
	put32( out, zip64End ? 0xFFFFFFFF : centralOffset );
	put16( out, 0 );
	return out;
}

} // namespace

TEST( ZipFileInputStream, MethodsOtherThanStoredAndDeflateAreRefused )
{
	// bytes that look like the start of a bzip2 and an LZMA stream: with the
	// sizes equal, they would pass for stored data
	const std::string bzip2 = "BZh91AY&SY" + noise( 60 );
	const std::string lzma = std::string( "\x09\x14\x05\x00\x5d\x00\x00\x80\x00", 9 ) + noise( 40 );
	struct Case { unsigned method; std::string data; } cases[] = {{12, bzip2}, {14, lzma}, {9, noise(30)}, {1, noise(30)},
		{93, noise(30)}, {95, noise(30)}, {65535, noise(30)}};
	for ( const Case& c : cases )
	{
		// The refused entry stands between two readable ones, which are read after the failures: a
		// refusal must not disturb the archive's position or state.
		std::string bytes = writeRawZip( {raw( "before.txt", "first" ), raw( "x.bin", c.data, c.method ),
			raw( "after.txt", pattern(500), 8 )}, false );
		io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		EXPECT_EQ( "Failed to extract entry \"x.bin\": unsupported compression method " + std::to_string( c.method ),
			messageOf( [&] { zip.getEntryStream( "x.bin" ); } ) );
		EXPECT_THROW( zip.getEntryStream( 1 ), io::IOException );
		EXPECT_EQ( "first", readAll( zip.getEntryStream( "before.txt" ) ) );
		EXPECT_EQ( pattern(500), readAll( zip.getEntryStream( "after.txt" ) ) );
	}
}

TEST( ZipFileInputStream, EncryptedEntriesAreRefused )
{
	// a real encrypted entry from minizip's writer, beside a plain one
	std::string dir = tempDir();
	std::string path = dir + "/enc.zip";
	zipFile zf = zipOpen( path.c_str(), APPEND_STATUS_CREATE );
	ASSERT_NE( nullptr, zf );
	const std::string secret = pattern( 700 );
	zip_fileinfo info = {};
	// The variant with a password wants the CRC before the data is written, because it goes into
	// the encryption header.
	ASSERT_EQ( ZIP_OK, zipOpenNewFileInZip3( zf, "secret.txt", &info, 0, 0, 0, 0, 0, Z_DEFLATED, 6, 0, -MAX_WBITS,
		8, Z_DEFAULT_STRATEGY, "password", crc32( 0, (const Bytef*)secret.data(), uInt(secret.size()) ) ) );
	ASSERT_EQ( ZIP_OK, zipWriteInFileInZip( zf, secret.data(), unsigned(secret.size()) ) );
	ASSERT_EQ( ZIP_OK, zipCloseFileInZip( zf ) );
	ASSERT_EQ( ZIP_OK, zipOpenNewFileInZip( zf, "plain.txt", &info, 0, 0, 0, 0, 0, 0, 0 ) );
	ASSERT_EQ( ZIP_OK, zipWriteInFileInZip( zf, "open", 4 ) );
	ASSERT_EQ( ZIP_OK, zipCloseFileInZip( zf ) );
	ASSERT_EQ( ZIP_OK, zipClose( zf, 0 ) );
	std::string bytes = readFile( path );
	unlink( path.c_str() );
	rmdir( dir.c_str() );
	{
		io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		EXPECT_EQ( "Failed to extract entry \"secret.txt\": encrypted entries are not supported",
			messageOf( [&] { zip.getEntryStream( "secret.txt" ); } ) );
		EXPECT_EQ( "open", readAll( zip.getEntryStream( "plain.txt" ) ) );
	}

	// the flag decides, whatever the method: stored, deflated, or the method number of AES
	for ( unsigned method : {0u, 8u, 99u} )
	{
		RawEntry e = raw( "e.bin", noise( 64 ), method == 8 ? 0 : method );
		e.method = method;
		// The data is not really encrypted, so overlooking the flag would give content or another
		// error. For 99 it also fixes the order of checks: the message is about encryption, not
		// about an unsupported method.
		e.flag = 1;
		std::string archive = writeRawZip( {e}, false );
		io::ByteArrayInputStream in( archive.data(), int(archive.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		EXPECT_EQ( "Failed to extract entry \"e.bin\": encrypted entries are not supported",
			messageOf( [&] { zip.getEntryStream( 0 ); } ) ) << method;
	}
}

TEST( ZipFileInputStream, Zip64SizesAreRead )
{
	const std::string text = pattern( 9000 );
	const std::string random = noise( 5000 );
	struct Case { unsigned method; bool uncompressed; bool compressed; bool end64; bool otherFields; };
	// the first two are the form of Info-ZIP's -fz: only the uncompressed size deferred
	const Case cases[] = {{0, true, false, false, true}, {8, true, false, true, true}, {0, true, true, true, false},
		{8, true, true, false, true}, {8, false, true, false, false}, {0, false, true, true, true}, {8, true, false, false, false}};
	for ( const Case& c : cases )
	{
		// The empty entry defers its size as well, so its ZIP64 field holds a real 0. The last
		// entry keeps the classic form, which puts both forms into one archive.
		std::vector<RawEntry> entries = {raw( "a.txt", text, c.method ), raw( "empty", "", c.method ),
			raw( "noise.bin", random, c.method ), raw( "plain.txt", "not zip64", 8 )};
		for ( int i = 0 ; i < 3 ; ++i )
		{
			entries[i].zip64Uncompressed = c.uncompressed;
			entries[i].zip64Compressed = c.compressed;
			entries[i].otherFields = c.otherFields;
		}
		std::string bytes = writeRawZip( entries, c.end64 );
		io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		ASSERT_EQ( 4, zip.getEntryCount() );
		// in reverse order: each entry is found by its own position
		EXPECT_EQ( "not zip64", readAll( zip.getEntryStream( 3 ) ) );
		EXPECT_EQ( random, readAll( zip.getEntryStream( 2 ) ) ) << c.method << c.uncompressed << c.compressed;
		EXPECT_EQ( "", readAll( zip.getEntryStream( 1 ) ) );
		EXPECT_EQ( text, readAll( zip.getEntryStream( 0 ) ) ) << c.method << c.uncompressed << c.compressed;
		// The length reported before reading must be the value from the ZIP64 field, not the
		// 0xFFFFFFFF in the header.
		lang::Ptr<ZipEntryInputStream> s = zip.getEntryStream( "a.txt" );
		EXPECT_EQ( 9000, s->available() );
	}
}

TEST( ZipFileInputStream, Zip64EntriesAreChecked )
{
	const std::string text = pattern( 3000 );
	// Takes the entry by value, so the caller's copy stays as it was, defers its uncompressed size
	// and applies damage to the finished bytes. The archive is opened outside messageOf: the
	// damage must leave the listing readable, or the exception escapes and fails the test.
	auto extract = [&]( RawEntry e, const std::function<void(std::string&)>& damage ) {
		e.zip64Uncompressed = true;
		std::string bytes = writeRawZip( {e}, false );
		damage( bytes );
		io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		return messageOf( [&] { zip.getEntryStream( 0 ); } );
	};
	auto nothing = []( std::string& ) {};
	// 30 bytes of header, 5 of name and 20 of ZIP64 field put the data at 55; this flips one bit
	// at 155, the data's byte 100.
	auto flipData = []( std::string& b ) { b[30 + 5 + 20 + 100] ^= 0x01; };
	// the entry's data checked against its CRC, stored or deflated
	EXPECT_EQ( "CRC error in entry \"a.txt\"", extract( raw( "a.txt", text, 0 ), flipData ) );
	EXPECT_EQ( "CRC error in entry \"a.txt\"", extract( raw( "a.txt", text, 8 ), []( std::string& b ) {
		// the CRC in both headers
		b[14] ^= 0x10;
		// The CRC stands at offset 14 of the local header and 16 of the central record. Both get
		// the same change, so the headers agree with each other and only the data contradicts
		// them.
		size_t cd = b.find( std::string("PK\x01\x02", 4) );
		b[cd + 16] ^= 0x10;
	} ) );
	EXPECT_NE( "<no exception>", extract( raw( "a.txt", text, 8 ), []( std::string& b ) {
		// The data starts at 55, so these 30 bytes are all compressed data. Which error comes
		// first depends on the decoder, so any message will do.
		for ( size_t i = 60 ; i < 90 ; ++i )
			b[i] ^= 0x5A;
	} ) );

	// declared larger than its data
	RawEntry longer = raw( "a.txt", text, 8 );
	// One byte more than the 3000 present, the smallest excess that must be noticed.
	longer.declaredSize = 3001;
	EXPECT_EQ( "Failed to extract entry \"a.txt\": the data ends before the entry's size", extract( longer, nothing ) );
	RawEntry storedLonger = raw( "a.txt", text, 0 );
	storedLonger.declaredSize = 4000;
	EXPECT_EQ( "Failed to extract entry \"a.txt\": the data ends before the entry's size", extract( storedLonger, nothing ) );

	// beyond the int range, from the ZIP64 field
	RawEntry huge = raw( "a.txt", text, 8 );
	// The low 32 bits of this size are zero, so a reader that cut the value to 32 bits would take
	// the entry for an empty one.
	huge.declaredSize = 0x100000000ll;
	EXPECT_EQ( "Entry \"a.txt\" is larger than 2147483647 bytes", extract( huge, nothing ) );

	// a ZIP64 field too short for the sizes it must hold, or none at all
	EXPECT_EQ( "Failed to extract entry \"a.txt\": damaged ZIP64 extra field", extract( raw( "a.txt", text, 8 ), []( std::string& b ) {
		size_t cd = b.find( std::string("PK\x01\x02", 4) );
		// With another id there is no ZIP64 field left, while the header still says 0xFFFFFFFF and
		// so refers to one.
		b[cd + 46 + 5] = 0x09;	// the ZIP64 field's id
	} ) );
	EXPECT_EQ( "Failed to extract entry \"a.txt\": damaged ZIP64 extra field", extract( raw( "a.txt", text, 8 ), []( std::string& b ) {
		size_t cd = b.find( std::string("PK\x01\x02", 4) );
		// 4 bytes instead of 8 cannot hold the one size that is deferred.
		b[cd + 46 + 5 + 2] = 0x04;	// the field's length
	} ) );
}

TEST( ZipFileInputStream, MoreThan65535Entries )
{
	std::vector<RawEntry> entries;
	// Above 65535, the most the classic end record can count, so the true number stands only in
	// the ZIP64 end record.
	const int count = 70000;
	char name[16];
	for ( int i = 0 ; i < count ; ++i )
	{
		snprintf( name, sizeof(name), "f%05d", i );
		// Every thousandth entry is deflated, the others are stored. The content is the index
		// itself, so a wrong entry shows at once.
		entries.push_back( raw( name, std::to_string( i ), i % 1000 ? 0 : 8 ) );
	}
	std::string bytes = writeRawZip( entries, true );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	ASSERT_EQ( count, zip.getEntryCount() );
	EXPECT_EQ( String("f69999"), zip.getEntryName( count - 1 ) );
	// Samples 71 entries from the back, from 69999 down to 209; reading all 70000 would add time
	// but no new case.
	for ( int i = count - 1 ; i >= 0 ; i -= 997 )
		EXPECT_EQ( std::to_string( i ), readAll( zip.getEntryStream( i ) ) );
	EXPECT_EQ( "65535", readAll( zip.getEntryStream( "f65535" ) ) );
	EXPECT_EQ( "0", readAll( zip.getEntryStream( 0 ) ) );
}

#if JU_TEST_MALLOC_HOOKS
namespace
{

// A global because the hooks have no parameter for a context.
size_t s_largestAllocation = 0;

// Runs inside the allocator, so it only compares numbers and must not allocate.
void noteAllocation( const volatile void*, size_t size )
{
	if ( size > s_largestAllocation )
		s_largestAllocation = size;
}

// The hooks are installed as a pair, though frees are of no interest here.
void noteFree( const volatile void* )
{
}

} // namespace
#endif

TEST( ZipFileInputStream, DeclaredSizeAllocatesNothing )
{
	// about 2 GiB claimed by a few hundred bytes, stored and deflated, with and without ZIP64
	std::vector<RawEntry> entries;
	for ( unsigned method : {0u, 8u} )
	{
		for ( bool zip64 : {false, true} )
		{
			RawEntry e = raw( "claim" + std::to_string( method ) + (zip64 ? "z" : ""), pattern( 200 ), method );
			// 2147483632, just below INT_MAX: the range check lets it pass, so only care in the
			// extraction itself prevents an allocation of that size.
			e.declaredSize = 0x7FFFFFF0;
			e.zip64Uncompressed = zip64;
			entries.push_back( e );
			// the compressed size claimed beyond the archive as well
			e.name += "c";
			e.declaredCompressed = zip64 ? 0x4902A8000ll : 0x4902A8;
			e.zip64Compressed = zip64;
			// Bit 3 announces sizes behind the data, which gives a reader no ground to trust the
			// ones in the header.
			e.flag = 8;
			entries.push_back( e );
		}
	}
	std::string bytes = writeRawZip( entries, false );
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
#if JU_TEST_MALLOC_HOOKS
	// Reset once the archive is open, so that building the bytes and reading the directory do not
	// count.
	s_largestAllocation = 0;
	// The installer returns 0 on failure; the inner comparison is then true and differs from the
	// expected 0.
	ASSERT_EQ( 0, __sanitizer_install_malloc_and_free_hooks( noteAllocation, noteFree ) == 0 );
#endif
	for ( int i = 0 ; i < zip.getEntryCount() ; ++i )
	{
		const std::string name = zip.getEntryName(i).c_str();
		const std::string message = messageOf( [&] { zip.getEntryStream( i ); } );
		// read by minizip, a compressed size beyond the archive ends in a short read
		if ( name == "claim0c" || name == "claim8c" )
			EXPECT_EQ( "Failed to extract entry \"" + name + "\": read error", message );
		else
			EXPECT_EQ( "Failed to extract entry \"" + name + "\": the data ends before the entry's size", message );
	}
#if JU_TEST_MALLOC_HOOKS
	__sanitizer_install_malloc_and_free_hooks( 0, 0 );
	// at most what the archive's few kilobytes could inflate to
	EXPECT_GT( s_largestAllocation, size_t(0) );
	// Deflate expands at most about 1032 times, and 4096 leaves room for small buffers and
	// messages. The bound lies far below the 2 GiB claimed.
	EXPECT_LT( s_largestAllocation, bytes.size() * 1032 + 4096 );
#endif
}

namespace
{

// Runs 7zz in dir, adding names to archive.7z with options (words apart by spaces); true when it did.
bool run7z( const std::string& dir, const std::string& options, const std::vector<std::string>& names )
{
	testprocess::ChildProcess::Start start;
	start.program = "7zz";
	start.arguments = {"a", "-bd", "-y", "-bso0", "-bsp0"};
	// Splitting at white space allows several options in one text, as in "-psecret -mhe=off", but
	// no option may contain a space itself.
	std::istringstream words( options );
	for ( std::string word; words >> word; )
		start.arguments.push_back( word );
	start.arguments.push_back( "archive.7z" );
	start.arguments.insert( start.arguments.end(), names.begin(), names.end() );
	// 7zz runs inside the folder, so the relative names it is given become the entry names.
	start.folder = dir;
	start.output = testprocess::ChildProcess::DISCARDED;
	start.errors = testprocess::ChildProcess::INHERITED;
	testprocess::ChildProcess sevenZip( start );
	// failure() is asked first, so wait() is called only for a process that started. A missing 7zz
	// thus gives false and no crash.
	return sevenZip.failure().empty() && sevenZip.wait() == 0;
}

// Adds files (written to dir first) to dir/archive.7z with the 7zz command and options.
bool add7z( const std::string& dir, const std::vector<Entry>& files, const std::string& options )
{
	// A second call with the same dir extends the archive already there, which is how one archive
	// gets blocks in different methods. Subfolders are not created.
	std::vector<std::string> names;
	for ( const Entry& e : files )
	{
		// The stream lives for one turn of the loop, so each file is closed and complete before
		// 7zz reads it.
		std::ofstream out( dir + "/" + e.name, std::ios::binary );
		out << e.data;
		names.push_back( e.name );
	}
	return run7z( dir, options, names );
}

// Makes a 7z archive with the 7zz command (default method unless options say
// otherwise) from files in a fresh folder.
std::string make7z( const std::vector<Entry>& files, const std::vector<std::string>& dirs, const std::string& options = "" )
{
	std::string dir = tempDir();
	// The folders come first because file names may lead into them. They are also passed to 7zz,
	// so that they become entries of their own.
	for ( const std::string& d : dirs )
	{
		std::error_code error;
		std::filesystem::create_directories( dir + "/" + d, error );
		EXPECT_FALSE( error ) << d;
	}
	std::vector<std::string> names;
	for ( const Entry& e : files )
	{
		std::ofstream out( dir + "/" + e.name, std::ios::binary );
		out << e.data;
		names.push_back( e.name );
	}
	names.insert( names.end(), dirs.begin(), dirs.end() );
	// Stays empty when 7zz fails; the callers assert on that before they open anything.
	std::string bytes;
	if ( run7z( dir, options, names ) )
		bytes = readFile( dir + "/archive.7z" );
	std::error_code ignored;
	std::filesystem::remove_all( dir, ignored );
	return bytes;
}

} // namespace

TEST( ZipFileInputStream, SevenZipListingSkipsDirectories )
{
	const std::string big = pattern( 10000 );
	std::string bytes = make7z( {{"a.txt", "alpha", 0}, {"dir/b.txt", "bravo", 0}, {"big.bin", big, 0}}, {"dir", "dir/empty"} );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z );

	std::set<std::string> names;
	// Collected in a set, as the test does not rely on the order in which 7zz stores the files.
	for ( int i = 0 ; i < zip.getEntryCount() ; ++i )
		names.insert( zip.getEntryName(i).c_str() );
	EXPECT_EQ( (std::set<std::string>{"a.txt", "big.bin", "dir/b.txt"}), names );

	EXPECT_EQ( "bravo", readAll( zip.getEntryStream( "dir/b.txt" ) ) );
	EXPECT_EQ( "alpha", readAll( zip.getEntryStream( "a.txt" ) ) );
	EXPECT_EQ( big, readAll( zip.getEntryStream( "big.bin" ) ) );
	// The same entry again, after it has been read to its end: the second stream must start from
	// the beginning.
	EXPECT_EQ( big, readAll( zip.getEntryStream( "big.bin" ) ) );
	EXPECT_EQ( "Entry \"dir\" not found!", messageOf( [&] { zip.getEntryStream( "dir" ); } ) );
	// The size is 3 although the archive holds two folders as well, so indexes count files only.
	EXPECT_EQ( "Entry index out of bounds! (index: 3, size: 3)", messageOf( [&] { zip.getEntryName( 3 ); } ) );
}

TEST( ZipFileInputStream, SevenZipNotAnArchiveAndTruncated )
{
	std::string junk( 300, 'j' );
	io::ByteArrayInputStream in( junk.data(), int(junk.size()) );
	EXPECT_EQ( "Error opening 7zip file. Error 17",
		messageOf( [&] { ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z ); } ) );

	std::string bytes = make7z( {{"a.txt", noise(5000), 0}}, {} );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	// The 7z start header takes 32 bytes and the main header stands at the end. So 20 cuts the
	// first, 40 leaves it whole but without what it points to, and one missing byte already
	// damages the last.
	for ( size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(40), size_t(20)} )
	{
		std::string part = bytes.substr( 0, cut );
		io::ByteArrayInputStream tin( part.data(), int(part.size()) );
		EXPECT_THROW( ZipFileInputStream zip( tin, ZipFileInputStream::FORMAT_7Z ), lang::Exception ) << cut;
	}

	// damaged packed data: opening works, extraction reports the error, every time
	std::string damaged = bytes;
	// Packed data starts at 32, so bytes 40 to 139 hit only the 5000 bytes of noise and leave the
	// headers intact.
	for ( size_t i = 40 ; i < 140 ; ++i )
		damaged[i] = char(damaged[i] ^ 0x33);
	io::ByteArrayInputStream din( damaged.data(), int(damaged.size()) );
	ZipFileInputStream zip( din, ZipFileInputStream::FORMAT_7Z );
	EXPECT_THROW( zip.getEntryStream( 0 ), io::IOException );
	const std::string first = messageOf( [&] { zip.getEntryStream( 0 ); } );
	EXPECT_NE( "<no exception>", first );
	EXPECT_EQ( first, messageOf( [&] { zip.getEntryStream( 0 ); } ) );
}

TEST( ZipFileInputStream, SevenZipUnsupportedMethodsAreNamed )
{
	// one solid block each: the second entry of a block that failed fails the same way
	const char* methods[] = {"-m0=Deflate", "-m0=BZip2", "-mf=ARM64", "-psecret -mhe=off"};
	for ( const char* method : methods )
	{
		std::string bytes = make7z( {{"a.txt", pattern(3000), 0}, {"b.txt", noise(2000), 0}}, {}, method );
		ASSERT_FALSE( bytes.empty() ) << "7zz failed with " << method;
		io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z );
		ASSERT_EQ( 2, zip.getEntryCount() );
		for ( int round = 0 ; round < 2 ; ++round )
		{
			// The order a, b, a over two rounds asks for both entries after earlier failures of
			// either one; the message must name the entry asked for now.
			for ( const char* name : {"a.txt", "b.txt", "a.txt"} )
				EXPECT_EQ( std::string("Failed to extract entry \"") + name + "\": unsupported compression method",
					messageOf( [&] { zip.getEntryStream( name ); } ) ) << method;
		}
	}
}

TEST( ZipFileInputStream, SevenZipFailedBlockDoesNotPoisonLaterReads )
{
	// two blocks: one in a method the decoder lacks, one in its own
	std::string dir = tempDir();
	const std::string good = pattern( 5000 );
	const std::string also = noise( 700 );
	const std::vector<Entry> deflated = {{"deflated.txt", pattern(4000), 0}};
	const std::vector<Entry> lzma = {{"good.txt", good, 0}, {"also.txt", also, 0}};
	// Two separate runs give two blocks, each with its own method; && skips the second run when
	// the first fails.
	bool made = add7z( dir, deflated, "-m0=Deflate" ) && add7z( dir, lzma, "-m0=LZMA" );
	std::string bytes = made ? readFile( dir + "/archive.7z" ) : std::string();
	std::error_code ignored;
	std::filesystem::remove_all( dir, ignored );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z );
	ASSERT_EQ( 3, zip.getEntryCount() );
	for ( int round = 0 ; round < 2 ; ++round )
	{
		EXPECT_EQ( "Failed to extract entry \"deflated.txt\": unsupported compression method",
			messageOf( [&] { zip.getEntryStream( "deflated.txt" ); } ) );
		// Good and failing entries alternate, so each successful read follows a failure in the
		// other block and must not be handed leftovers.
		EXPECT_EQ( good, readAll( zip.getEntryStream( "good.txt" ) ) );
		EXPECT_EQ( "Failed to extract entry \"deflated.txt\": unsupported compression method",
			messageOf( [&] { zip.getEntryStream( "deflated.txt" ); } ) );
		EXPECT_EQ( also, readAll( zip.getEntryStream( "also.txt" ) ) );
		EXPECT_EQ( good, readAll( zip.getEntryStream( "good.txt" ) ) );
	}

	// a block whose data is damaged: each read decodes it again and fails alike,
	// and the other block still reads
	const std::vector<Entry> two = {{"a.bin", noise(6000), 0}, {"b.bin", noise(6001), 0}};
	// -ms=off turns solid mode off, so each file gets a block of its own and damage to one leaves
	// the other readable.
	std::string bytes2 = make7z( two, {}, "-ms=off" );
	ASSERT_FALSE( bytes2.empty() ) << "7zz failed";
	// The range lies within the first block's packed data. Which file that is stays open, so the
	// test finds it out below.
	for ( size_t i = 60 ; i < 160 ; ++i )
		bytes2[i] = char(bytes2[i] ^ 0x33);
	CountingStream in2( bytes2 );
	ZipFileInputStream zip2( in2, ZipFileInputStream::FORMAT_7Z );
	auto extract2 = [&]( const char* name ) {
		// The Ptr releases the stream when extraction succeeds, which happens for the undamaged
		// entry.
		return messageOf( [&] { lang::Ptr<ZipEntryInputStream> s = zip2.getEntryStream( name ); } );
	};
	const std::string firstA = extract2( "a.bin" );
	const std::string firstB = extract2( "b.bin" );
	// exactly one of them lies in the damaged bytes
	const bool aFailed = firstA != "<no exception>";
	const bool bFailed = firstB != "<no exception>";
	EXPECT_TRUE( aFailed != bFailed ) << firstA << " / " << firstB;
	EXPECT_EQ( firstA, extract2( "a.bin" ) );
	EXPECT_EQ( firstB, extract2( "b.bin" ) );
	// asked again at once, the damaged block is not decoded again: a data error
	// is remembered, and for a CRC error the decoded block is still at hand
	const char* failed = aFailed ? "a.bin" : "b.bin";
	// The last request may have been for the other block. This call makes the failed one current
	// again, and only then is the count taken.
	const std::string message = extract2( failed );
	const int reads = in2.reads;
	EXPECT_EQ( message, extract2( failed ) );
	EXPECT_EQ( reads, in2.reads );
}

TEST( ZipFileInputStream, SevenZipEntryCrcErrorKeepsTheBlock )
{
	// one solid block; the CRC of b.txt alone is wrong (headers left uncompressed to find it)
	const std::string a = pattern( 3000 );
	const std::string b = noise( 2000 );
	const std::vector<Entry> files = {{"a.txt", a, 0}, {"b.txt", b, 0}};
	std::string bytes = make7z( files, {}, "-mhc=off" );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	// The test computes the CRC that 7zz must have stored for b.txt and searches for its four
	// bytes, lowest first.
	const unsigned long crc = crc32( 0, (const Bytef*)b.data(), uInt(b.size()) );
	const std::string crcBytes = {char(crc & 0xFF), char((crc >> 8) & 0xFF), char((crc >> 16) & 0xFF), char(crc >> 24)};
	// Searched from the back because the header stands behind the packed data, where the same four
	// bytes could occur by chance.
	size_t at = bytes.rfind( crcBytes );
	ASSERT_NE( std::string::npos, at );
	bytes[at] ^= 0x01;
	// the header's own CRC in the start header, and the start header's CRC
	auto le32 = [&]( size_t p ) {
		// Going through unsigned char keeps bytes from 0x80 upwards from being sign-extended and
		// filling the higher bits.
		return (unsigned long)(unsigned char)bytes[p] | (unsigned long)(unsigned char)bytes[p + 1] << 8 |
			(unsigned long)(unsigned char)bytes[p + 2] << 16 | (unsigned long)(unsigned char)bytes[p + 3] << 24;
	};
	auto put = [&]( size_t p, unsigned long v ) {
		for ( int k = 0 ; k < 4 ; ++k )
			bytes[p + k] = char((v >> (8 * k)) & 0xFF);
	};
	// The start header holds the main header's offset at 12, counted from byte 32, and its size at
	// 20. The low four bytes of each are enough for an archive this small.
	const size_t header = 32 + le32( 12 );
	// The order matters: the header's CRC at 28 lies within the 20 bytes from 12 to 31 that the
	// CRC at 8 covers, so it has to be written first.
	put( 28, crc32( 0, (const Bytef*)bytes.data() + header, uInt(le32( 20 )) ) );
	put( 8, crc32( 0, (const Bytef*)bytes.data() + 12, 20 ) );
	CountingStream in( bytes );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z );
	EXPECT_EQ( "CRC error in entry \"b.txt\"", messageOf( [&] { lang::Ptr<ZipEntryInputStream> s = zip.getEntryStream( "b.txt" ); } ) );
	// Counted after the first failure, which has already decoded the whole block. Later requests
	// for either entry must be served from memory.
	const int reads = in.reads;
	EXPECT_EQ( a, readAll( zip.getEntryStream( "a.txt" ) ) );
	EXPECT_EQ( "CRC error in entry \"b.txt\"", messageOf( [&] { lang::Ptr<ZipEntryInputStream> s = zip.getEntryStream( "b.txt" ); } ) );
	EXPECT_EQ( a, readAll( zip.getEntryStream( "a.txt" ) ) );
	// all from the block decoded at first
	EXPECT_EQ( reads, in.reads );
}

TEST( ZipFileInputStream, SevenZipStreamFailureIsAReadError )
{
	std::string bytes = make7z( {{"a.txt", "alpha", 0}}, {} );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	// 16 bytes do not cover the 32-byte start header, so the failure comes while opening. Unlike
	// for a ZIP, the result is an error number and not the stream's own message.
	FailingStream in( bytes, 16 );
	EXPECT_EQ( "Error opening 7zip file. Error 8",
		messageOf( [&] { ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z ); } ) );
}
