/*
 * Checks the decoder for HTTP chunked bodies on bytes held in memory, without a connection. Two
 * helpers do most of the work: decode() reads a whole body in pieces of a chosen size, and
 * failure() turns the exception of a bad body into its message. The tests cover correct bodies,
 * the exact place where reading stops, broken framing, the limits on lines, trailers and total
 * size, and the state after an error.
 */
#include <net/ChunkedInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/IOException.h>
#include <gtest/gtest.h>
#include <string>

using net::ChunkedInputStream;
using lang::String;

namespace
{

// Decodes body (the bytes behind a head) in reads of the given size.
std::string decode( const std::string& body, int readSize, int maxBodySize = 64 * 1024 * 1024 )
{
	io::ByteArrayInputStream raw( body.data(), int(body.size()) );
	ChunkedInputStream in( raw, "example.test", maxBodySize );
	std::string out;
	std::string buf( size_t(readSize), '\0' );
	// A read of 0 is the end of the body; errors leave the loop as exceptions, and the text
	// collected so far is lost.
	for ( int n ; (n = in.read( &buf[0], readSize )) > 0 ; )
		out.append( buf.data(), size_t(n) );
	return out;
}

std::string failure( const std::string& body, int maxBodySize = 64 * 1024 * 1024 )
{
	try
	{
		// Pieces of 7 bytes make longer chunks span several reads; only the message matters, not
		// the decoded text.
		decode( body, 7, maxBodySize );
	}
	catch ( io::IOException& e )
	{
		return e.getMessage().format().c_str();
	}
	return "<no exception>";
}

} // namespace

TEST( ChunkedInputStream, DecodesInAnyReadSize )
{
	// E is 14: three characters, two line ends and "chunks." make up the chunk, so line ends
	// inside a chunk are data. The extension a=b and the trailer must not appear in the output.
	const std::string body = "4\r\nWiki\r\n6;a=b\r\npedia \r\nE\r\nin \r\n\r\nchunks.\r\n0\r\nTrailer: x\r\n\r\n";
	for ( int size : {1, 2, 5, 64, 4096} )
		EXPECT_EQ( "Wikipedia in \r\n\r\nchunks.", decode( body, size ) ) << size;
	// hex digits of either case, leading zeros
	EXPECT_EQ( std::string( 0xAb, 'q' ), decode( "00aB\r\n" + std::string( 0xAb, 'q' ) + "\r\n0\r\n\r\n", 100 ) );
}

TEST( ChunkedInputStream, StopsAtTheLastChunk )
{
	const std::string body = "3\r\nabc\r\n0\r\n\r\nNEXT";
	io::ByteArrayInputStream raw( body.data(), int(body.size()) );
	ChunkedInputStream in( raw, "h", 1000 );
	char buf[16];
	EXPECT_EQ( 3, in.read( buf, 16 ) );
	// The end is lasting: further reads give 0 and do not go on into the bytes that follow.
	EXPECT_EQ( 0, in.read( buf, 16 ) );
	EXPECT_EQ( 0, in.read( buf, 16 ) );
	EXPECT_EQ( -1, in.available() );
	EXPECT_FALSE( in.seek( 0, io::InputStream::SEEKMODE_SET ) );
	EXPECT_EQ( String(""), in.toString() );
	// nothing behind the blank line was taken
	EXPECT_EQ( 4, raw.available() );
}

TEST( ChunkedInputStream, MalformedBodies )
{
	const std::string closed = "Connection closed inside a chunked body from example.test";
	const std::string size = "Malformed chunk size in the HTTP response from example.test";
	const std::string end = "Malformed chunk end in the HTTP response from example.test";
	// A body counts as complete only once its zero-size chunk was read, so a close after a whole
	// chunk is still an error.
	struct Case { std::string body; std::string message; } cases[] = {
		{"", closed},
		{"5\r\nabc", closed},
		{"5\r\nabcde", closed},
		{"5\r\nabcde\r", closed},
		{"5\r\nabcde\r\n", closed},
		{"5", closed},
		{"\r\nabc\r\n0\r\n\r\n", size},
		{"x\r\n", size},
		{"-5\r\nabcde\r\n0\r\n\r\n", size},
		{"0x5\r\nabcde\r\n0\r\n\r\n", size},
		{" 5\r\nabcde\r\n0\r\n\r\n", size},
		{"5 5\r\nabcde\r\n0\r\n\r\n", size},
		{"5\r\nabcdeX\r\n0\r\n\r\n", end},
		{"5\r\nabcde\rX0\r\n\r\n", end},
		{std::string( 5000, '0' ) + "\r\n", "Line in the chunked body from example.test is longer than 4096 bytes"},
		// the body is complete at its last chunk: a close inside the trailers is no error
		{"3\r\nabc\r\n0\r\nX-Partial: tra", "<no exception>"},
		{"3\r\nabc\r\n0\r\n", "<no exception>"},
	};
	// Only the start of the body is printed, which keeps the line of 5000 zeros out of a failure
	// message.
	for ( const Case& c : cases )
		EXPECT_EQ( c.message, failure( c.body ) ) << c.body.substr( 0, 40 );

	std::string trailers = "1\r\nx\r\n0\r\n";
	// Each line is far below the 4096-byte line limit, but together they exceed 100000 bytes, so
	// it is the limit on the sum that must act.
	for ( int i = 0 ; i < 2000 ; ++i )
		trailers += "X-Trailer: 0123456789012345678901234567890123456789\r\n";
	EXPECT_EQ( "Trailers of the chunked body from example.test are longer than 65536 bytes", failure( trailers ) );
}

TEST( ChunkedInputStream, SizeLimit )
{
	const std::string large = "Chunked body from example.test is larger than 1000 bytes";
	// Hex 3e8 is 1000, exactly the limit, and passes; 3e9 is 1001. The refusal needs only the size
	// line, as no data follows it here. Below, 1f4 and 1f5 are 500 and 501, together one too many.
	EXPECT_EQ( std::string( 1000, 'a' ), decode( "3e8\r\n" + std::string( 1000, 'a' ) + "\r\n0\r\n\r\n", 300, 1000 ) );
	EXPECT_EQ( large, failure( "3e9\r\n", 1000 ) );
	// the sum of the chunks counts
	EXPECT_EQ( large, failure( "1f4\r\n" + std::string( 500, 'a' ) + "\r\n1f5\r\n", 1000 ) );
	// sizes with more digits than any int holds
	EXPECT_EQ( large, failure( "ffffffffffffffffffffffffffffffff\r\n", 1000 ) );
	// The default limit of 64 MiB: hex 4000001 is one byte more.
	EXPECT_EQ( "Chunked body from example.test is larger than 67108864 bytes", failure( "4000001\r\n" ) );
}

TEST( ChunkedInputStream, FailureRepeats )
{
	// The bytes after the bad size zz look like a proper last chunk. The second failing read must
	// throw again and not take them for a normal end.
	const std::string body = "3\r\nabc\r\nzz\r\n0\r\n\r\n";
	io::ByteArrayInputStream raw( body.data(), int(body.size()) );
	ChunkedInputStream in( raw, "h", 1000 );
	char buf[3];
	EXPECT_EQ( 3, in.read( buf, 3 ) );
	EXPECT_THROW( in.read( buf, 3 ), io::IOException );
	EXPECT_THROW( in.read( buf, 3 ), io::IOException );
}
