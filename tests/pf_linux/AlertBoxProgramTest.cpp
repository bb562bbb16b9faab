// The alert box's own program (beside the test programs, as beside the
// game's): it shows a box only for a whole request on its channel, and ends
// (SIGKILL, with SDL's child of it that shows the box) as soon as anything
// more arrives there or the program that started it lets go of its end.
// GoogleTest before Xlib, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "support/process/XWindows.h"

#include <pf/linux/AlertBoxMessage.h>
#include <pf/linux/ChildProgram.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using pf::AlertBoxMessage;
using pf::ChildProgram;

namespace
{

using Clock = std::chrono::steady_clock;

/** How long the program may take to show its box, or to end (it starts under the sanitizers). */
const std::chrono::seconds WAIT( 30 );

/** The box's program beside this one. */
std::string boxProgram()
{
	char self[PATH_MAX];
	const ssize_t size = ::readlink( "/proc/self/exe", self, sizeof(self) );
	const std::string path( self, size > 0 ? size_t(size) : 0 );
	return path.substr( 0, path.rfind('/') + 1 ) + "ju-alert-box";
}

/**
 * The box's program run with a channel (a packet socket pair's end; none
 * where withoutChannel), the other end handed to what; its wait status, or
 * -1 where it did not end within WAIT (it is then killed).
 */
int boxRun( const std::function<void(int programsEnd)>& what, bool withoutChannel = false )
{
	int pair[2];
	if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
		return -2;
	std::string program = boxProgram();
	char* argv[] = {&program[0], nullptr};
	const pid_t box = ChildProgram::start( program.c_str(), argv, withoutChannel ? -1 : pair[1] );
	::close( pair[1] );
	if (box < 0)
	{
		::close( pair[0] );
		return -3;
	}
	what( pair[0] );
	::close( pair[0] );
	const Clock::time_point until = Clock::now() + WAIT;
	int status = 0;
	while (::waitpid(box, &status, WNOHANG) == 0)
	{
		if (Clock::now() > until)
		{
			::kill( box, SIGKILL );
			::waitpid( box, &status, 0 );
			return -1;
		}
		std::this_thread::sleep_for( std::chrono::milliseconds(10) );
	}
	return status;
}

std::string request( const std::string& title )
{
	AlertBoxMessage message;
	message.title = title;
	message.text = "Nobody answers";
	message.buttons = {"Ok"};
	message.returnButton = message.escapeButton = 0;
	return message.encode();
}

void send( int channel, const std::string& packet )
{
	ASSERT_EQ( ssize_t(packet.size()), ::send(channel, packet.data(), packet.size(), MSG_NOSIGNAL) );
}

/** Waits until the window bearing the title shows (true) or goes (false), at most WAIT. */
bool waitUntil( bool shown, const std::string& title )
{
	const char* display = std::getenv( "DISPLAY" );
	const Clock::time_point until = Clock::now() + WAIT;
	while (testprocess::windowTitled(display, title, shown) != shown)
	{
		if (Clock::now() > until)
			return false;
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	}
	return true;
}

} // namespace

TEST(AlertBoxProgram, WithoutAWholeRequestItShowsNothing)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const std::string whole = request( "never" );
	const struct
	{
		const char*					what;
		std::function<void(int)>	then;
		bool						withoutChannel;
	} cases[] =
	{
		{"the program's end goes at once", [] (int) {}, false},
		{"a termination signal's byte first", [] (int end) {send( end, std::string(1, '\0') );}, false},
		{"a request cut short", [&whole] (int end) {send( end, whole.substr(0, whole.size() - 1) );}, false},
		{"the program's end shut down", [] (int end) {::shutdown( end, SHUT_RDWR );}, false},
		{"no channel (descriptor 3 closed)", [] (int) {}, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		const int status = boxRun( c.then, c.withoutChannel );
		ASSERT_TRUE( WIFEXITED(status) ) << status;
		EXPECT_EQ( AlertBoxMessage::NOT_SHOWN, WEXITSTATUS(status) );
	}
	EXPECT_FALSE( testprocess::windowTitled(std::getenv("DISPLAY"), "never") );
}

TEST(AlertBoxProgram, TheShownBoxEndsOnAnythingMoreOrOnceTheProgramLetsGo)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	const struct
	{
		const char*	what;
		bool		byte;
	} cases[] = {{"a termination signal's byte", true}, {"the program's end goes", false}};
	int row = 0;
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		const std::string title = "Ended " + std::to_string(row++) + " of " + std::to_string(::getpid());
		bool shown = false;
		const int status = boxRun( [&] (int end)
		{
			send( end, request(title) );
			shown = waitUntil( true, title );
			if (c.byte)
				send( end, std::string(1, '\0') );
		} );
		ASSERT_TRUE( shown );
		ASSERT_TRUE( WIFSIGNALED(status) ) << status;
		EXPECT_EQ( SIGKILL, WTERMSIG(status) );
		// SDL's child of it, which shows the box, ends with it.
		EXPECT_TRUE( waitUntil(false, title) ) << "the box outlived its program";
	}
}
