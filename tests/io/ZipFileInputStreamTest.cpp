#include <io/ZipFileInputStream.h>
#include <io/ZipEntryInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/throwError.h>
#include <functional>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using io::ZipFileInputStream;
using io::ZipEntryInputStream;
using lang::String;

namespace
{

struct Entry
{
	std::string name;
	std::string data;
	int method;	// 0 stored, Z_DEFLATED
};

std::string tempDir()
{
	char pattern[] = "/tmp/ju-zip-XXXXXX";
	const char* dir = mkdtemp( pattern );
	return dir ? dir : "/tmp";
}

std::string readFile( const std::string& path )
{
	std::ifstream in( path, std::ios::binary );
	return std::string( (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>() );
}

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
		if ( !e.data.empty() )
			EXPECT_EQ( ZIP_OK, zipWriteInFileInZip( zf, e.data.data(), unsigned(e.data.size()) ) );
		EXPECT_EQ( ZIP_OK, zipCloseFileInZip( zf ) );
	}
	EXPECT_EQ( ZIP_OK, zipClose( zf, 0 ) );
	std::string bytes = readFile( path );
	unlink( path.c_str() );
	rmdir( dir.c_str() );
	return bytes;
}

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

std::string pattern( size_t n )
{
	std::string s( n, '\0' );
	for ( size_t i = 0 ; i < n ; ++i )
		s[i] = char('a' + (i * 7 + i / 13) % 26);
	return s;
}

std::string readAll( ZipEntryInputStream* entry )
{
	lang::Ptr<ZipEntryInputStream> hold( entry );
	std::string out;
	char buf[4096];
	int n;
	while ( (n = entry->read( buf, sizeof(buf) )) > 0 )
		out.append( buf, size_t(n) );
	return out;
}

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

// a stream whose reads fail after a number of bytes
class FailingStream : public io::ByteArrayInputStream
{
public:
	FailingStream( const std::string& bytes, int failAfter ) :
		io::ByteArrayInputStream( bytes.data(), int(bytes.size()) ), m_left( failAfter ) {}

	int read( void* buffer, int size ) override
	{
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
	EXPECT_EQ( 5, zip.getEntryIndex( "A.TXT" ) );
	EXPECT_EQ( -1, zip.getEntryIndex( "a.tx" ) );

	EXPECT_EQ( "alpha", readAll( zip.getEntryStream( "a.txt" ) ) );
	EXPECT_EQ( "bravo", readAll( zip.getEntryStream( 2 ) ) );
	EXPECT_EQ( "upper", readAll( zip.getEntryStream( "A.TXT" ) ) );
	EXPECT_EQ( "", readAll( zip.getEntryStream( "empty" ) ) );
	EXPECT_EQ( "", readAll( zip.getEntryStream( "dir/" ) ) );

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
	lang::Ptr<ZipEntryInputStream> s;
	{
		ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
		s = zip.getEntryStream( 0 );
	}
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
	EXPECT_EQ( "Entry index out of bounds! (index: -1, size: 1)", messageOf( [&] { zip.getEntryName( -1 ); } ) );
	EXPECT_EQ( "Entry index out of bounds! (index: 1, size: 1)", messageOf( [&] { zip.getEntryName( 1 ); } ) );
	EXPECT_EQ( "Entry index out of bounds! (index: 1, size: 1)", messageOf( [&] { zip.getEntryStream( 1 ); } ) );
}

TEST( ZipFileInputStream, NotAnArchive )
{
	std::string junk( 300, 'j' );
	io::ByteArrayInputStream in( junk.data(), int(junk.size()) );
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
	for ( size_t cut : {bytes.size() - 1, bytes.size() - 30, bytes.size() / 2, size_t(10)} )
	{
		std::string part = bytes.substr( 0, cut );
		io::ByteArrayInputStream in( part.data(), int(part.size()) );
		EXPECT_THROW( ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP ), lang::Exception ) << cut;
	}
}

TEST( ZipFileInputStream, LongNamesAreListedWhole )
{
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
	size_t at = bytes.find( "stored" );
	ASSERT_NE( std::string::npos, at );
	bytes[at] = 'S';
	io::ByteArrayInputStream in( bytes.data(), int(bytes.size()) );
	ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_ZIP );
	EXPECT_EQ( "CRC error in entry \"a.txt\"", messageOf( [&] { zip.getEntryStream( 0 ); } ) );
	EXPECT_THROW( zip.getEntryStream( 0 ), io::IOException );
}

TEST( ZipFileInputStream, BrokenCompressedDataIsAnError )
{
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

// Makes a 7z archive with the 7zz command (default method) from files in a fresh folder.
std::string make7z( const std::vector<Entry>& files, const std::vector<std::string>& dirs )
{
	std::string dir = tempDir();
	for ( const std::string& d : dirs )
		EXPECT_EQ( 0, system( ("mkdir -p '" + dir + "/" + d + "'").c_str() ) );
	for ( const Entry& e : files )
	{
		std::ofstream out( dir + "/" + e.name, std::ios::binary );
		out << e.data;
	}
	std::string cmd = "cd '" + dir + "' && 7zz a -bd -y -bso0 -bsp0 archive.7z";
	for ( const Entry& e : files )
		cmd += " '" + e.name + "'";
	for ( const std::string& d : dirs )
		cmd += " '" + d + "'";
	cmd += " > /dev/null";
	std::string bytes;
	if ( system( cmd.c_str() ) == 0 )
		bytes = readFile( dir + "/archive.7z" );
	system( ("rm -rf '" + dir + "'").c_str() );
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
	for ( int i = 0 ; i < zip.getEntryCount() ; ++i )
		names.insert( zip.getEntryName(i).c_str() );
	EXPECT_EQ( (std::set<std::string>{"a.txt", "big.bin", "dir/b.txt"}), names );

	EXPECT_EQ( "bravo", readAll( zip.getEntryStream( "dir/b.txt" ) ) );
	EXPECT_EQ( "alpha", readAll( zip.getEntryStream( "a.txt" ) ) );
	EXPECT_EQ( big, readAll( zip.getEntryStream( "big.bin" ) ) );
	EXPECT_EQ( big, readAll( zip.getEntryStream( "big.bin" ) ) );
	EXPECT_EQ( "Entry \"dir\" not found!", messageOf( [&] { zip.getEntryStream( "dir" ); } ) );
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
	for ( size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(40), size_t(20)} )
	{
		std::string part = bytes.substr( 0, cut );
		io::ByteArrayInputStream tin( part.data(), int(part.size()) );
		EXPECT_THROW( ZipFileInputStream zip( tin, ZipFileInputStream::FORMAT_7Z ), lang::Exception ) << cut;
	}

	// damaged packed data: opening works, extraction reports the error
	std::string damaged = bytes;
	for ( size_t i = 40 ; i < 140 ; ++i )
		damaged[i] = char(damaged[i] ^ 0x33);
	io::ByteArrayInputStream din( damaged.data(), int(damaged.size()) );
	ZipFileInputStream zip( din, ZipFileInputStream::FORMAT_7Z );
	EXPECT_THROW( zip.getEntryStream( 0 ), io::IOException );
}

TEST( ZipFileInputStream, SevenZipStreamFailureIsAReadError )
{
	std::string bytes = make7z( {{"a.txt", "alpha", 0}}, {} );
	ASSERT_FALSE( bytes.empty() ) << "7zz failed";
	FailingStream in( bytes, 16 );
	EXPECT_EQ( "Error opening 7zip file. Error 8",
		messageOf( [&] { ZipFileInputStream zip( in, ZipFileInputStream::FORMAT_7Z ); } ) );
}
