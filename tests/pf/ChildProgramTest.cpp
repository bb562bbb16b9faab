// Programs that the game starts (the alert box's, the browser's opener)
// start as from a shell: with the channel they are given as descriptor 3,
// standard input, output and error where the game's point while those are
// the files the game was started with, at /dev/null where a file of the
// game's own has taken one's number since, and no other descriptor of the
// game's.
#include "support/process/ChildCall.h"
#include "support/process/OpenDescriptors.h"

#include <pf/linux/ChildProgram.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

using pf::ChildProgram;
using testprocess::descriptors;

namespace
{

namespace fs = std::filesystem;

/** What descriptor fd of this process is. */
std::string ours( int fd )
{
	std::error_code error;
	return fs::read_symlink( "/proc/self/fd/" + std::to_string(fd), error ).string();
}

/**
 * Whether process pid waits in its sleep: the program has started (its
 * loader, which holds the libraries' files while it loads them, is done).
 * False when it has not within a minute.
 */
bool sleeps( pid_t pid )
{
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (std::chrono::steady_clock::now() < until)
	{
		std::ifstream call( "/proc/" + std::to_string(pid) + "/syscall" );
		long number = -1;
		if (call >> number && (number == SYS_clock_nanosleep || number == SYS_nanosleep))
			return true;
		std::this_thread::sleep_for( std::chrono::milliseconds(5) );
	}
	return false;
}

/**
 * A program that waits (sleep) started with the channel, and the
 * descriptors that it holds once it sleeps, as "n -> what" lines; then it
 * is ended.
 */
std::string startedHolding( int channel )
{
	char name[] = "sleep", seconds[] = "60";
	char* argv[] = {name, seconds, nullptr};
	const pid_t pid = ChildProgram::start( name, argv, channel );
	if (pid < 0)
		return "not started: " + std::to_string(errno);
	std::string held = sleeps( pid ) ? "" : "not asleep\n";
	for (const auto& d : descriptors(pid))
		held += std::to_string(d.first) + " -> " + d.second + "\n";
	::kill( pid, SIGKILL );
	int status;
	::waitpid( pid, &status, 0 );
	return held;
}

} // namespace

TEST(ChildProgram, TheProgramHoldsItsChannelAndTheStandardDescriptorsOnly)
{
	// Not closed on exec: a program forked and run would hold them.
	int kept[2], pair[2];
	ASSERT_EQ( 0, ::pipe(kept) );
	ASSERT_EQ( 0, ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) );
	const std::string standard = "0 -> " + ours(0) + "\n1 -> " + ours(1) + "\n2 -> " + ours(2) + "\n";
	EXPECT_EQ( standard + "3 -> " + ours(pair[1]) + "\n", startedHolding(pair[1]) );
	EXPECT_EQ( standard, startedHolding(-1) );
	for (int fd : {kept[0], kept[1], pair[0], pair[1]})
		::close( fd );
}

TEST(ChildProgram, StandardDescriptorsThatAreNoLongerTheStartedOnesPointNowhere)
{
	// Each case in a process of its own, whose standard descriptors it changes.
	const struct
	{
		const char*	what;
		int			closed;
		int			replaced;
		bool		channel;
	} cases[] =
	{
		{"output a socket of the process's", -1, 1, false},
		{"input closed, output a socket of the process's", 0, 1, false},
		{"error closed and the channel in its place", 2, -1, true},
		{"input closed and the channel in its place, output a socket", 0, 1, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		std::string expected;
		for (int fd = 0; fd < 3; ++fd)
			expected += std::to_string(fd) + " -> " + (fd == c.closed || fd == c.replaced ? "/dev/null" : ours(fd)) +
				"\n";
		if (c.channel)
			expected += "3 -> the channel\n";
		const std::string held = testprocess::inChild( [&c]
		{
			int own[2], pair[2] = {-1, -1};
			if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, own) != 0)
				return std::string( "no socket" );
			if (c.closed >= 0)
				::close( c.closed );
			if (c.replaced >= 0 && ::dup2(own[0], c.replaced) != c.replaced)
				return std::string( "no dup2" );
			// The channel takes the lowest free number: the closed one.
			if (c.channel && ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
				return std::string( "no pair" );
			if (c.channel && pair[0] != c.closed)
				return "the channel is " + std::to_string(pair[0]);
			std::string held = startedHolding( pair[0] );
			const std::string channel = "3 -> " + ours(pair[0]) + "\n";
			const size_t at = c.channel ? held.find(channel) : std::string::npos;
			if (at != std::string::npos)
				held.replace( at, channel.size(), "3 -> the channel\n" );
			return held;
		}, 60 );
		EXPECT_EQ( expected, held );
	}
}

TEST(ChildProgram, AProgramThatCannotBeStartedFailsWithTheReason)
{
	char name[] = "no-such-program-to-start", path[] = "/no/such/folder/program";
	char* byName[] = {name, nullptr};
	char* byPath[] = {path, nullptr};
	errno = 0;
	EXPECT_EQ( -1, ChildProgram::start(name, byName) );
	EXPECT_EQ( ENOENT, errno );
	errno = 0;
	EXPECT_EQ( -1, ChildProgram::start(path, byPath) );
	EXPECT_EQ( ENOENT, errno );
}
