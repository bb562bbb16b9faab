// The alert box's program as the box's presenter meets it, whatever that
// program is: a stand-in for it (a shell script) beside a link to this test
// program, which shows an alert there in a process of its own (this test,
// run again with JU_ALERT_STAND_IN_SHOWS set). Only an exit status that
// names one of the box's buttons, or its close button, answers the box; any
// other (the loader's 127 where a library is missing, the shell's 126, a
// status past the buttons, a crash) leaves the alert on standard error, as
// a box not shown does. And a termination signal ends a box that never
// answers (it hangs, reads its request and sleeps, or ignores SIGTERM too):
// the program then ends by the signal, and the box's process with it; also
// where another thread than the one that shows the box takes the signal,
// and where the system does not let the killed box go.
#include "support/process/ChildProcess.h"
#include "support/process/ProgramCopy.h"
#include "support/process/SystemCallFilter.h"

#include <pf/common/AlertBoxImpl.h>
#include <pf/linux/AlertBoxMessage.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using pf::AlertBoxImpl;
using pf::AlertBoxMessage;
using testprocess::ChildProcess;
using testprocess::ProcessHandle;
using testprocess::ProgramCopy;
using testprocess::readAll;

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/** The variable that makes this test show the alert (in the run that a case starts). */
const char SHOWS[] = "JU_ALERT_STAND_IN_SHOWS";
/** Its value where the thread that shows the alert blocks SIGTERM, and another thread takes it. */
const char SHOWS_BLOCKING_TERM[] = "blocking SIGTERM";
/** The box's program, beside the program that shows the alert. */
const char BOX[] = "ju-alert-box";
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

/**
 * Shows the alert with one button, "Ok" (Return's and Escape's), and ends
 * with 10 plus the pressed index; with SHOWS_BLOCKING_TERM from a thread
 * that blocks SIGTERM, beside one that takes it.
 */
[[noreturn]] void showTheAlert()
{
	if (std::string( std::getenv(SHOWS) ) == SHOWS_BLOCKING_TERM)
	{
		// Made first: it keeps the signals that the program started with.
		std::thread( [] {for (;;) ::pause();} ).detach();
		sigset_t term;
		sigemptyset( &term );
		sigaddset( &term, SIGTERM );
		::pthread_sigmask( SIG_BLOCK, &term, nullptr );
	}
	AlertBoxImpl::Request request;
	request.title = "Error!";
	request.text = "Something broke";
	request.buttons.add( "Ok" );
	request.defaultButton = 0;
	request.escapeButton = 0;
	std::exit( 10 + AlertBoxImpl::presentWithSystem(request) );
}

/** This test program, linked into a folder of its own beside it (see ProgramCopy). */
ProgramCopy linkedThisProgram()
{
	char self[PATH_MAX];
	const ssize_t size = ::readlink( "/proc/self/exe", self, sizeof(self) );
	const fs::path program( std::string(self, size > 0 && size_t(size) < sizeof(self) ? size_t(size) : 0) );
	return ProgramCopy( program, (program.parent_path() / "alert-stand-in-XXXXXX").string() );
}

/**
 * A run of the linked program (beside) that shows the alert, with a
 * stand-in of the lines as its box's program and inChild as its step before
 * the program (see ChildProcess); its standard output dropped, its standard
 * error read apart.
 */
class ShowingRun
{
public:
	ShowingRun( const ProgramCopy& beside, const std::string& box, const std::function<bool()>& inChild = nullptr,
		const char* shows = "1" )
	{
		beside.script( BOX, box );
		int errors[2];
		if (::pipe2(errors, O_CLOEXEC) != 0)
			return;
		ChildProcess::Start start;
		start.program = beside.program().string();
		start.arguments = {std::string( "--gtest_filter=" ) + SHOWING_TEST};
		start.variables = {std::string( SHOWS ) + "=" + shows};
		start.output = ChildProcess::DISCARDED;
		start.errors = errors[1];
		start.inChild = inChild;
		process.reset( new ChildProcess(start) );
		::close( errors[1] );
		m_errors = errors[0];
	}
	~ShowingRun()
	{
		if (m_errors >= 0)
			::close( m_errors );
	}

	/** The run (null where its standard error's pipe could not be made). */
	std::unique_ptr<ChildProcess>	process;

	/**
	 * What it wrote to standard error, once it ended (killed where it still
	 * runs) and so did every process that it left holding that.
	 */
	std::string written()
	{
		if (process)
			process->end( SIGKILL, std::chrono::seconds(0) );
		return m_errors >= 0 ? readAll( m_errors ) : std::string();
	}

private:
	int	m_errors = -1;
};

/**
 * A process that the test traces (ptrace), and so holds: its parent cannot
 * reap it once it ended until the tracer lets it go, and a signal other than
 * SIGKILL stops it instead of reaching it. Killed and let go when the object
 * goes.
 */
class Traced
{
public:
	explicit Traced( pid_t pid ) :
		m_pid( pid > 0 && ::ptrace(PTRACE_SEIZE, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_EXITKILL)) == 0 ? pid : 0 )
	{
	}
	~Traced()
	{
		if (m_pid <= 0)
			return;
		// Its id stays its own until the tracer has waited for it.
		::kill( m_pid, SIGKILL );
		int status = 0;
		while (::waitpid(m_pid, &status, __WALL) == m_pid && !WIFEXITED(status) && !WIFSIGNALED(status))
		{
		}
	}

	bool held() const	{return m_pid > 0;}

private:
	pid_t	m_pid;

	Traced( const Traced& ) = delete;
	Traced& operator=( const Traced& ) = delete;
};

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
	const ProgramCopy beside = linkedThisProgram();
	ASSERT_FALSE( beside.program().empty() );
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		ShowingRun showing( beside, c.box );
		ASSERT_TRUE( showing.process );
		ChildProcess& run = *showing.process;
		const bool ended = run.endsBy( Clock::now() + RUN_LIMIT );
		const std::string written = showing.written();
		ASSERT_TRUE( ended ) << written;
		EXPECT_EQ( "exit status " + std::to_string(10 + c.pressed), run.ending() ) << written;
		EXPECT_EQ( c.onStandardError ? ALERT : "", written );
	}
}

TEST(AlertBoxProgramStandIn, ATerminationSignalEndsABoxThatNeverAnswers)
{
	const std::function<bool()> withoutPidfds = [] {return testprocess::failSystemCall( SYS_pidfd_open, ENOSYS );};
	const struct
	{
		const char*				what;
		const char*				box;
		std::function<bool()>	inChild;
		/** SHOWS's value: how the run shows the alert. */
		const char*				shows;
		/** The test traces the box: the run cannot reap it once killed (nor does SIGTERM reach it). */
		bool					traced;
	} cases[] =
	{
		{"a box that hangs", testprocess::STAND_IN_HANGS, nullptr, "1", false},
		{"a box that reads its request, then sleeps", testprocess::STAND_IN_READS_THEN_SLEEPS, nullptr, "1", false},
		{"a box that ignores SIGTERM", testprocess::STAND_IN_IGNORES_TERM, nullptr, "1", false},
		{"a box that hangs, on a system without pidfds", testprocess::STAND_IN_HANGS, withoutPidfds, "1", false},
		{"a box that hangs, shown by a thread that blocks SIGTERM while another takes it",
			testprocess::STAND_IN_HANGS, nullptr, SHOWS_BLOCKING_TERM, false},
		{"a box that the system holds once killed (a tracer's)", testprocess::STAND_IN_HANGS, nullptr, "1", true},
		{"a box that the system holds once killed, on a system without pidfds", testprocess::STAND_IN_HANGS,
			withoutPidfds, "1", true},
		// Kept as it was: a box that reads its request and heeds its channel, as the real one does.
		{"a box that ends once anything more arrives on its channel",
			"dd bs=65536 count=1 status=none <&3 >/dev/null; echo $$ > \"$0.pid\"; exec dd bs=1 count=1 status=none <&3",
			nullptr, "1", false},
	};
	const ProgramCopy beside = linkedThisProgram();
	ASSERT_FALSE( beside.program().empty() );
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		ShowingRun showing( beside, c.box, c.inChild, c.shows );
		ASSERT_TRUE( showing.process );
		ChildProcess& run = *showing.process;
		const pid_t box = beside.waiting( BOX, [&run] {return run.exited();}, Clock::now() + RUN_LIMIT );
		ASSERT_GT( box, 0 ) << "the box did not start: " << run.ending();
		// The box is the run's child, not reaped while the run waits for it: its id is its own.
		ProcessHandle boxProcess( box );
		ASSERT_TRUE( boxProcess.valid() );
		const Traced traced( c.traced ? box : 0 );
		ASSERT_EQ( c.traced, traced.held() ) << "the box could not be traced: " << std::strerror( errno );
		run.signal( SIGTERM );
		const bool ended = run.endsBy( Clock::now() + ENDS_WITHIN );
		const bool boxGone = boxProcess.ended();
		if (!boxGone)
			boxProcess.signal( SIGKILL );
		const std::string written = showing.written();
		EXPECT_TRUE( ended ) << "the signal did not end it";
		EXPECT_EQ( "killed by signal " + std::to_string(SIGTERM), run.ending() ) << written;
		EXPECT_TRUE( boxGone ) << "the box outlived the program";
		EXPECT_EQ( "", written );
	}
}
