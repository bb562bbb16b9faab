// The descriptors that the libraries open (file and application-data
// streams, sockets) are closed on exec: a program that the game starts later,
// a browser, gets none of its data, save files or connections.
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <net/InetSocket.h>
#include <net/InetStream.h>
#include <gtest/gtest.h>
#include "support/net/LoopbackServer.h"
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <cstdio>
#include <set>
#include <string>

using nettest::LoopbackServer;

namespace
{

std::set<int> openDescriptors()
{
	std::set<int> fds;
	DIR* dir = ::opendir( "/proc/self/fd" );
	if ( !dir )
		return fds;
	const int own = ::dirfd( dir );
	while ( const dirent* entry = ::readdir( dir ) )
	{
		if ( entry->d_name[0] != '.' && atoi( entry->d_name ) != own )
			fds.insert( atoi( entry->d_name ) );
	}
	::closedir( dir );
	return fds;
}

std::string target( int fd )
{
	char path[64];
	char link[4096];
	snprintf( path, sizeof(path), "/proc/self/fd/%d", fd );
	const ssize_t n = ::readlink( path, link, sizeof(link) - 1 );
	return n > 0 ? std::string( link, size_t(n) ) : std::string("?");
}

} // namespace

TEST( Descriptors, TheLibrariesDescriptorsAreClosedOnExec )
{
	char folder[] = "/tmp/ju-fds-XXXXXX";
	ASSERT_TRUE( ::mkdtemp( folder ) );
	const std::string file = std::string(folder) + "/data.bin";
	{
		io::FileOutputStream out( file.c_str() );
		out.write( "data", 4 );
	}
	LoopbackServer server( "127.0.0.94", "HTTP/1.1 200 OK\r\n\r\n", true );
	REQUIRE_LOOPBACK_SERVER( server );
	io::AppDataInputStream::setRootPath( folder );
	io::AppDataOutputStream::setRootPath( folder );

	const std::set<int> before = openDescriptors();
	{
		io::FileInputStream in( file.c_str() );
		io::FileOutputStream out( (file + ".out").c_str() );
		io::AppDataInputStream appIn( "data.bin" );
		io::AppDataOutputStream appOut( "save.bin" );
		net::InetSocket unconnected;
		net::InetStream connected( "127.0.0.94", 80 );

		int opened = 0;
		for ( int fd : openDescriptors() )
		{
			if ( before.count( fd ) )
				continue;
			++opened;
			const int flags = ::fcntl( fd, F_GETFD );
			EXPECT_TRUE( flags >= 0 && (flags & FD_CLOEXEC) ) << "descriptor " << fd << ": " << target( fd );
		}
		// the four streams' and the two sockets' (and the server's side of the connection, once accepted)
		EXPECT_GE( opened, 6 );
	}
	server.release();
	io::AppDataInputStream::setRootPath( "" );
	io::AppDataOutputStream::setRootPath( "" );
	for ( const char* name : {"/data.bin", "/data.bin.out", "/save.bin"} )
		::unlink( (std::string(folder) + name).c_str() );
	::rmdir( folder );
}
