// The alert box's program as the box's presenter meets it, whatever that
// program is: a stand-in for it (a shell script) beside a link to this test
// program, which shows an alert there in a process of its own (this test,
// run again with JU_ALERT_STAND_IN_SHOWS set). Only an exit status that
// names one of the box's buttons, or its close button, answers the box; any
// other (the loader's 127 where a library is missing, the shell's 126, a
// status past the buttons, a crash) leaves the alert on standard error, as
// a box not shown does. And a termination signal ends a box that never
// answers (it hangs, reads its request and sleeps, or ignores SIGTERM too):
// the program then ends by the signal, and the box's process with it.
#include "support/process/ChildProcess.h"
#include "support/process/SystemCallFilter.h"

#include <pf/common/AlertBoxImpl.h>
#include <pf/linux/AlertBoxMessage.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using pf::AlertBoxImpl;
using pf::AlertBoxMessage;
using testprocess::ChildProcess;

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/** The variable that makes this test show the alert (in the run that a case starts). */
const char SHOWS[] = "JU_ALERT_STAND_IN_SHOWS";
/** The test that shows it there. */
const char SHOWING_TEST[] = "AlertBoxProgramStandIn.OnlyAStatusNamingAButtonOrTheCloseButtonAnswers";
/** The alert, as standard error has it where the box did not answer. */
const char ALERT[] = "Error!\nSomething broke\n";

/**
 * How long a run may take to start, show its alert and end (a program
 * under the sanitizers, on busy cores); and how long it may take to end
 * after a termination signal: the box's program gets half a second to heed
 * SIGTERM, and the rest is the sanitizers' exit. A program that waits for a
 * box that never answers never ends.
 */
const std::chrono::seconds RUN_LIMIT( 60 );
const std::chrono::seconds ENDS_WITHIN( 15 );

/** Shows the alert with one button, "Ok" (Return's and Escape's), and ends with 10 plus the pressed index. */
[[noreturn]] void showTheAlert()
{
	AlertBoxImpl::Request request;
	request.title = "Error!";
	request.text = "Something broke";
	request.buttons.add( "Ok" );
	request.defaultButton = 0;
	request.escapeButton = 0;
	std::exit( 10 + AlertBoxImpl::presentWithSystem(request) );
}

/**
 * A folder of its own beside this test program, holding a link to it (a
 * copy where no link can be made) and the stand-in for the box's program
 * given to use(); gone with the object.
 */
class BesideALink
{
public:
	BesideALink()
	{
		char self[PATH_MAX];
		const ssize_t size = ::readlink( "/proc/self/exe", self, sizeof(self) );
		if (size <= 0 || size_t(size) >= sizeof(self))
			return;
		const fs::path program( std::string(self, size_t(size)) );
		std::string pattern = (program.parent_path() / "alert-stand-in-XXXXXX").string();
		if (!::mkdtemp(&pattern[0]))
			return;
		m_folder = pattern;
		m_program = m_folder / program.filename();
		std::error_code error;
		fs::create_hard_link( program, m_program, error );
		if (error)
			fs::copy_file( program, m_program, error );
		if (error)
			m_program.clear();
	}
	~BesideALink()
	{
		std::error_code ignored;
		if (!m_folder.empty())
			fs::remove_all( m_folder, ignored );
	}

	/** The linked program; empty where the folder could not be made. */
	const fs::path& program() const	{return m_program;}

	/** A file in the folder. */
	fs::path in( const std::string& name ) const	{return m_folder / name;}

	/** The box's program from now on: a shell script of the lines. */
	void use( const std::string& lines )
	{
		const fs::path box = m_folder / "ju-alert-box";
		std::ofstream( box, std::ios::trunc ) << "#!/bin/sh\n" << lines << "\n";
		fs::permissions( box, fs::perms::owner_all );
	}

private:
	fs::path	m_folder;
	fs::path	m_program;
};

/** The linked program showing the alert, its standard output dropped and its errors to the pipe's end. */
ChildProcess::Start showing( const BesideALink& beside, int errors, const std::function<bool()>& inChild = nullptr )
{
	ChildProcess::Start start;
	start.program = beside.program().string();
	start.arguments = {std::string( "--gtest_filter=" ) + SHOWING_TEST};
	start.variables = {std::string( SHOWS ) + "=1"};
	start.output = ChildProcess::DISCARDED;
	start.errors = errors;
	start.inChild = inChild;
	return start;
}

/** All that can be read from descriptor fd until its writers are gone. */
std::string readAll( int fd )
{
	std::string text;
	char buffer[256];
	ssize_t n;
	while ((n = ::read(fd, buffer, sizeof(buffer))) > 0)
		text.append( buffer, size_t(n) );
	return text;
}

} // namespace

TEST(AlertBoxProgramStandIn, OnlyAStatusNamingAButtonOrTheCloseButtonAnswers)
{
	if (std::getenv(SHOWS))
		showTheAlert();
	const int A = AlertBoxMessage::ANSWERED;
	const struct
	{
		const char*	what;
		std::string	box;
		bool		onStandardError;
		int			pressed;
	} cases[] =
	{
		{"the loader's status: a library is missing", "exit 127", true, -1},
		{"the shell's status: not executable", "exit 126", true, -1},
		{"the only button's answer plus one", "exit " + std::to_string(A + 1), true, -1},
		{"a crash", "ulimit -c 0; kill -SEGV $$", true, -1},
		// Kept as they were.
		{"the only button", "exit " + std::to_string(A), false, 0},
		{"the close button", "exit " + std::to_string(A - 1), false, -1},
		{"not shown", "exit " + std::to_string(AlertBoxMessage::NOT_SHOWN), true, -1},
		{"none", "exit 0", true, -1},
		{"the highest status", "exit 255", true, -1},
	};
	BesideALink beside;
	ASSERT_FALSE( beside.program().empty() );
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		beside.use( c.box );
		int errors[2];
		ASSERT_EQ( 0, ::pipe2(errors, O_CLOEXEC) );
		ChildProcess run( showing(beside, errors[1]) );
		::close( errors[1] );
		const bool ended = run.endsBy( Clock::now() + RUN_LIMIT );
		if (!ended)
			run.end( SIGKILL, std::chrono::seconds(0) );
		const std::string written = readAll( errors[0] );
		::close( errors[0] );
		ASSERT_TRUE( ended ) << written;
		EXPECT_EQ( "exit status " + std::to_string(10 + c.pressed), run.ending() ) << written;
		EXPECT_EQ( c.onStandardError ? ALERT : "", written );
	}
}

TEST(AlertBoxProgramStandIn, ATerminationSignalEndsABoxThatNeverAnswers)
{
	// Each box writes its process id (its own: the script execs the
	// program that waits) to a file once it waits.
	const struct
	{
		const char*				what;
		const char*				box;
		std::function<bool()>	inChild;
	} cases[] =
	{
		{"a box that hangs", "echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that reads its request, then sleeps",
			"dd bs=65536 count=1 status=none <&3 >/dev/null; echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that ignores SIGTERM", "trap '' TERM; echo $$ > \"$0.pid\"; exec sleep 600", nullptr},
		{"a box that hangs, on a system without pidfds", "echo $$ > \"$0.pid\"; exec sleep 600",
			[] {return testprocess::failSystemCall( SYS_pidfd_open, ENOSYS );}},
		// Kept as it was: a box that reads its request and heeds its channel, as the real one does.
		{"a box that ends once anything more arrives on its channel",
			"dd bs=65536 count=1 status=none <&3 >/dev/null; echo $$ > \"$0.pid\"; exec dd bs=1 count=1 status=none <&3",
			nullptr},
	};
	BesideALink beside;
	ASSERT_FALSE( beside.program().empty() );
	const fs::path pidFile = beside.in( "ju-alert-box.pid" );
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		std::error_code ignored;
		fs::remove( pidFile, ignored );
		beside.use( c.box );
		int errors[2];
		ASSERT_EQ( 0, ::pipe2(errors, O_CLOEXEC) );
		ChildProcess run( showing(beside, errors[1], c.inChild) );
		::close( errors[1] );
		pid_t box = 0;
		const Clock::time_point until = Clock::now() + RUN_LIMIT;
		while (!(std::ifstream( pidFile ) >> box) && !run.exited() && Clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(10) );
		ASSERT_GT( box, 0 ) << "the box did not start: " << run.ending();
		// The box is the run's child, not reaped while the run waits for it: its id is its own.
		const int boxProcess = int( ::syscall(SYS_pidfd_open, box, 0) );
		ASSERT_GE( boxProcess, 0 );
		run.signal( SIGTERM );
		const bool ended = run.endsBy( Clock::now() + ENDS_WITHIN );
		pollfd gone = {boxProcess, POLLIN, 0};
		const bool boxGone = ::poll( &gone, 1, 0 ) == 1;
		if (!boxGone)
			::syscall( SYS_pidfd_send_signal, boxProcess, SIGKILL, nullptr, 0 );
		::close( boxProcess );
		run.end( SIGKILL, std::chrono::seconds(0) );
		const std::string written = readAll( errors[0] );
		::close( errors[0] );
		EXPECT_TRUE( ended ) << "the signal did not end it";
		EXPECT_EQ( "killed by signal " + std::to_string(SIGTERM), run.ending() ) << written;
		EXPECT_TRUE( boxGone ) << "the box outlived the program";
		EXPECT_EQ( "", written );
	}
}
