// The fault actions of the driver's calls on the X server's connection
// (SdlDriverGuard): a fault of the guarded thread once the server closed the
// connection ends the process as a loss does; every other fault stays the
// crash it is, also after a nested guard and when another thread faults
// while the guarded thread's connection is gone. Each case runs in a child
// process with a time limit: a fault whose handler returns without passing
// it on faults again for ever.
#include "support/process/ChildCall.h"

#include <platform/linux/SdlDriverGuard.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

namespace
{

using platform::SdlDriverGuard;

/** How long a case's child may take: it ends at its first fault. */
const int TIME_LIMIT = 10;

/** A real fault: a write to a page that may not be touched. */
void fault()
{
	void* page = ::mmap( nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
	if (page != MAP_FAILED)
		*static_cast<volatile char*>( page ) = 1;
}

/**
 * A connection's descriptor: one end of a socket pair, whose other end
 * (the server) is closed when the server went.
 */
int connection( bool serverGone )
{
	int pair[2];
	if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
		return -1;
	if (serverGone)
		::close( pair[1] );
	return pair[0];
}

/**
 * How body ends in a child whose fault actions are the system's own (a
 * fault ends it by the signal, not by a sanitizer's report): "returned"
 * when body returned, else as testprocess::inChild tells.
 */
std::string childEnd( const std::function<void()>& body )
{
	return testprocess::inChild( [&]
	{
		::signal( SIGSEGV, SIG_DFL );
		::signal( SIGBUS, SIG_DFL );
		body();
		return std::string( "returned" );
	}, TIME_LIMIT );
}

const std::string CRASHED = "<killed by signal " + std::to_string( SIGSEGV ) + ">";
/** The status of a loss (SdlX11Connection::LOST_STATUS, 0): no text, as body did not return. */
const std::string LOST = "";

TEST(SdlDriverGuard, AFaultOfTheGuardedThreadEndsTheProcessAsALossOnlyOnceTheServerWent)
{
	for (bool serverGone : {true, false})
	{
		SCOPED_TRACE( serverGone ? "server gone" : "server there" );
		EXPECT_EQ( serverGone ? LOST : CRASHED, childEnd([serverGone]
		{
			SdlDriverGuard guard( connection(serverGone) );
			fault();
		}) );
	}
}

TEST(SdlDriverGuard, AFaultAfterANestedGuardIsTheCrashItIs)
{
	EXPECT_EQ( CRASHED, childEnd([]
	{
		const int fd = connection( false );
		{
			SdlDriverGuard outer( fd );
			SdlDriverGuard inner( fd );
		}
		fault();
	}) );
	// The outer guard still guards after the inner one went.
	EXPECT_EQ( LOST, childEnd([]
	{
		SdlDriverGuard outer( connection(true) );
		{
			SdlDriverGuard inner( connection(true) );
		}
		fault();
	}) );
}

TEST(SdlDriverGuard, AFaultOfAnotherThreadDuringAGuardedCallIsTheCrashItIs)
{
	EXPECT_EQ( CRASHED, childEnd([]
	{
		SdlDriverGuard guard( connection(true) );
		std::thread( &fault ).join();
	}) );
}

} // namespace
