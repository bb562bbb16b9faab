// The one way the tests and benchmarks start a program: a program starts as
// from a terminal whatever the test's process inherited, and how it ended
// (or why it did not run) is told.
#include "support/process/ChildProcess.h"
#include "support/process/ChildCall.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using testprocess::ChildProcess;
using testprocess::readAll;
namespace fs = std::filesystem;

/**
 * The test's thread as a runner started in the background leaves it (SIGINT
 * and SIGHUP ignored) with SIGTERM and SIGUSR1 blocked too; as it was again
 * when the object goes.
 */
class BackgroundRunnersSignals
{
public:
	BackgroundRunnersSignals()
	{
		struct sigaction ignore = {};
		ignore.sa_handler = SIG_IGN;
		::sigaction( SIGINT, &ignore, &m_int );
		::sigaction( SIGHUP, &ignore, &m_hup );
		sigset_t blocked;
		sigemptyset( &blocked );
		sigaddset( &blocked, SIGTERM );
		sigaddset( &blocked, SIGUSR1 );
		::pthread_sigmask( SIG_BLOCK, &blocked, &m_mask );
	}
	~BackgroundRunnersSignals()
	{
		::pthread_sigmask( SIG_SETMASK, &m_mask, nullptr );
		::sigaction( SIGINT, &m_int, nullptr );
		::sigaction( SIGHUP, &m_hup, nullptr );
	}

private:
	struct sigaction	m_int = {}, m_hup = {};
	sigset_t			m_mask;
};

/** A mask of /proc/<pid>/status ("SigIgn", "SigBlk"), 0 when it cannot be read. */
unsigned long long signalMask( pid_t pid, const std::string& name )
{
	std::ifstream status( "/proc/" + std::to_string(pid) + "/status" );
	std::string line;
	while (std::getline(status, line))
		if (line.compare(0, name.size() + 1, name + ":") == 0)
		{
			unsigned long long mask = 0;
			std::istringstream( line.substr(name.size() + 1) ) >> std::hex >> mask;
			return mask;
		}
	return 0;
}

bool inMask( unsigned long long mask, int signal )	{return (mask >> (signal - 1)) & 1u;}

/** Waits until process pid runs program and sleeps in it (its start-up is over); false when it does not. */
bool sleepsIn( pid_t pid, const std::string& program )
{
	const fs::path proc = fs::path("/proc") / std::to_string( pid );
	const auto until = std::chrono::steady_clock::now() + std::chrono::seconds( 60 );
	while (std::chrono::steady_clock::now() < until)
	{
		std::error_code error;
		const std::string exe = fs::read_symlink( proc / "exe", error ).filename().string();
		std::ifstream status( proc / "status" );
		std::string line;
		while (std::getline(status, line) && line.compare(0, 6, "State:") != 0)
		{
		}
		if (!error && exe == program && line.find("S (sleeping)") != std::string::npos)
			return true;
		std::this_thread::sleep_for( std::chrono::milliseconds(10) );
	}
	return false;
}

TEST(ChildProcess, StartsTheProgramAsFromATerminalWhateverTheTestsProcessInherited)
{
	BackgroundRunnersSignals background;
	// Open without close-on-exec, as a test runner hands them on; one handed on.
	const int stray = ::open( "/dev/null", O_RDONLY );
	const int handed = ::open( "/dev/null", O_RDONLY | O_CLOEXEC );
	ASSERT_GE( stray, 3 );
	ASSERT_GE( handed, 3 );
	ChildProcess::Start start;
	start.program = "sleep";
	start.arguments = {"60"};
	start.output = ChildProcess::DISCARDED;
	start.handedOn = {handed};
	std::map<int, std::string> open;
	unsigned long long ignored = 0, blocked = 0;
	{
		ChildProcess sleeper( start );
		ASSERT_TRUE( sleeper.started() );
		ASSERT_EQ( "", sleeper.failure() );
		ASSERT_TRUE( sleepsIn(sleeper.pid(), "sleep") );
		open = testprocess::descriptors( sleeper.pid() );
		ignored = signalMask( sleeper.pid(), "SigIgn" );
		blocked = signalMask( sleeper.pid(), "SigBlk" );
	}
	// The test's own process keeps what it had.
	struct sigaction own = {};
	::sigaction( SIGINT, nullptr, &own );
	sigset_t ownMask;
	::pthread_sigmask( SIG_SETMASK, nullptr, &ownMask );
	const bool handedStillCloseOnExec = ::fcntl( handed, F_GETFD ) == FD_CLOEXEC;
	::close( stray );
	::close( handed );

	struct Row
	{
		const char*	what;
		bool		expected;
		bool		seen;
	} rows[] = {
		{"standard input, output and error are open", true, open.count(0) && open.count(1) && open.count(2)},
		{"standard output is where the caller sent it", true, open[1] == "/dev/null"},
		{"a descriptor above 2 that the test holds is closed", false, open.count(stray) > 0},
		{"a descriptor handed on is kept under its number", true, open.count(handed) > 0},
		{"no other descriptor", true, open.size() == 4},
		{"an ignored SIGINT is at its default action", false, inMask(ignored, SIGINT)},
		{"an ignored SIGHUP is at its default action", false, inMask(ignored, SIGHUP)},
		{"no signal is ignored", true, ignored == 0},
		{"a blocked SIGTERM is unblocked", false, inMask(blocked, SIGTERM)},
		{"a blocked SIGUSR1 is unblocked", false, inMask(blocked, SIGUSR1)},
		{"no signal is blocked", true, blocked == 0},
		{"the test still ignores SIGINT", true, own.sa_handler == SIG_IGN},
		{"the test still blocks SIGTERM", true, sigismember(&ownMask, SIGTERM) == 1},
		{"the handed descriptor stays close-on-exec in the test", true, handedStillCloseOnExec},
	};
	for (const Row& row : rows)
		EXPECT_EQ( row.expected, row.seen ) << row.what;
}

TEST(ChildProcess, TellsHowTheProgramEndedOrWhyItDidNotRun)
{
	BackgroundRunnersSignals background;
	struct Row
	{
		const char*				what;
		std::string				program;
		std::vector<std::string>	arguments;
		std::function<bool()>	inChild;
		std::string				ending;
		std::string				failure;
	} rows[] = {
		{"ends well", "sh", {"-c", "exit 0"}, nullptr, "exit status 0", ""},
		{"ends with a status", "/bin/sh", {"-c", "exit 7"}, nullptr, "exit status 7", ""},
		{"ends by its own TERM, blocked in the test", "sh", {"-c", "kill -TERM $$; sleep 60"}, nullptr,
			"killed by signal 15", ""},
		{"ends by its own INT, ignored in the test", "sh", {"-c", "kill -INT $$; sleep 60"}, nullptr,
			"killed by signal 2", ""},
		{"a program that is not there", "/nonexistent/program", {}, nullptr, "exit status 127",
			"running /nonexistent/program: No such file or directory"},
		{"a name that PATH does not find", "ju-no-such-program", {}, nullptr, "exit status 127",
			"running ju-no-such-program: No such file or directory"},
		{"a step before the program that fails", "sh", {"-c", "exit 0"}, [] {errno = EACCES; return false;},
			"exit status " + std::to_string(ChildProcess::NOT_PREPARED),
			"the child's step before the program: Permission denied"},
		{"a step before the program that holds", "sh", {"-c", "exit 3"}, [] {return true;}, "exit status 3", ""},
		{"a working folder that is not there", "sh", {"-c", "exit 0"}, nullptr,
			"exit status " + std::to_string(ChildProcess::NOT_PREPARED),
			"changing the child's working folder to /nonexistent/folder: No such file or directory"},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE( row.what );
		ChildProcess::Start start;
		start.program = row.program;
		start.arguments = row.arguments;
		start.inChild = row.inChild;
		if (row.failure.find("working folder") != std::string::npos)
			start.folder = "/nonexistent/folder";
		ChildProcess child( start );
		ASSERT_TRUE( child.started() );
		EXPECT_EQ( row.failure, child.failure() );
		EXPECT_TRUE( child.endsBy(std::chrono::steady_clock::now() + std::chrono::seconds(60)) );
		EXPECT_EQ( row.ending, child.ending() );
	}

	// Ended by the caller: the signal, or SIGKILL after the grace when it does not end by it.
	ChildProcess::Start sleeper;
	sleeper.program = "sleep";
	sleeper.arguments = {"60"};
	ChildProcess termed( sleeper );
	termed.end( SIGTERM, std::chrono::seconds(60) );
	EXPECT_EQ( "killed by signal 15", termed.ending() );
	ChildProcess::Start deaf;
	deaf.program = "sh";
	deaf.arguments = {"-c", "trap '' TERM; exec sleep 60"};
	ChildProcess killed( deaf );
	ASSERT_TRUE( sleepsIn(killed.pid(), "sleep") );
	killed.end( SIGTERM, std::chrono::milliseconds(300) );
	EXPECT_EQ( "killed by signal 9", killed.ending() );
}

TEST(ChildProcess, GivesTheProgramItsVariablesFolderInputAndOutput)
{
	int in[2], out[2];
	ASSERT_EQ( 0, ::pipe2(in, O_CLOEXEC) );
	ASSERT_EQ( 0, ::pipe2(out, O_CLOEXEC) );
	ASSERT_EQ( 6, ::write(in[1], "input\n", 6) );
	::close( in[1] );
	ChildProcess::Start start;
	start.program = "sh";
	start.arguments = {"-c", "read line; printf '%s %s %s %s' \"$line\" \"$JU_CHILD_A\" \"$HOME\" \"$(pwd)\"; printf ' err' >&2"};
	start.folder = "/usr";
	start.variables = {"JU_CHILD_A=set over", "HOME=/home of the child"};
	start.input = in[0];
	start.output = out[1];
	{
		ChildProcess child( start );
		::close( in[0] );
		::close( out[1] );
		ASSERT_EQ( "", child.failure() );
		std::string text;
		char buffer[256];
		ssize_t n;
		while ((n = ::read(out[0], buffer, sizeof(buffer))) > 0)
			text.append( buffer, size_t(n) );
		::close( out[0] );
		EXPECT_EQ( "input set over /home of the child /usr err", text );
		EXPECT_EQ( 0, child.wait() );
	}

	// Standard error apart from the output, or dropped; the output the test's own or dropped.
	struct Row
	{
		const char*	what;
		bool		outputToPipe;
		int			errors;
		std::string	read;
	} rows[] = {
		{"errors to a pipe of their own, output dropped", false, -1, "err"},
		{"errors dropped, output to the pipe", true, ChildProcess::DISCARDED, "out"},
		{"errors as the output", true, ChildProcess::AS_OUTPUT, "outerr"},
	};
	for (const Row& row : rows)
	{
		SCOPED_TRACE( row.what );
		int pipeFds[2];
		ASSERT_EQ( 0, ::pipe2(pipeFds, O_CLOEXEC) );
		ChildProcess::Start both;
		both.program = "sh";
		both.arguments = {"-c", "printf out; printf err >&2"};
		both.output = row.outputToPipe ? pipeFds[1] : ChildProcess::DISCARDED;
		both.errors = row.errors == -1 ? pipeFds[1] : row.errors;
		ChildProcess child( both );
		::close( pipeFds[1] );
		std::string text;
		char buffer[256];
		ssize_t n;
		while ((n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0)
			text.append( buffer, size_t(n) );
		::close( pipeFds[0] );
		EXPECT_EQ( row.read, text );
		EXPECT_EQ( 0, child.wait() );
	}
}

TEST(ChildProcess, GivesTheProgramTheStandardDescriptorsNamedWhateverTheirNumbers)
{
	// The test's own standard output and error (here two pipes) handed on
	// under numbers that the program's standard descriptors have too, each
	// copied before another one takes its number. Runs in a child process,
	// whose standard descriptors it may change.
	enum Source {OWN_OUTPUT = 1, OWN_ERRORS = 2, AS_OUTPUT = ChildProcess::AS_OUTPUT};
	const struct
	{
		const char*	what;
		int			output;
		int			errors;
		const char*	seen;
	} cases[] =
	{
		{"output and errors swapped", OWN_ERRORS, OWN_OUTPUT, "own output: err, own errors: out"},
		{"output to the own errors, errors as the output", OWN_ERRORS, AS_OUTPUT, "own output: , own errors: outerr"},
		// Kept as they were.
		{"each where it is", OWN_OUTPUT, OWN_ERRORS, "own output: out, own errors: err"},
		{"both to the own output", OWN_OUTPUT, OWN_OUTPUT, "own output: outerr, own errors: "},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		EXPECT_EQ( c.seen, testprocess::inChild([&c]
		{
			int output[2], errors[2];
			if (::pipe(output) != 0 || ::pipe(errors) != 0 || ::dup2(output[1], 1) != 1 || ::dup2(errors[1], 2) != 2)
				return std::string( "<no pipes>" );
			::close( output[1] );
			::close( errors[1] );
			ChildProcess::Start start;
			start.program = "sh";
			start.arguments = {"-c", "printf out; printf err >&2"};
			start.output = c.output;
			start.errors = c.errors;
			{
				ChildProcess child( start );
				child.wait();
			}
			::close( 1 );
			::close( 2 );
			const std::string ownOutput = readAll( output[0] );
			return "own output: " + ownOutput + ", own errors: " + readAll( errors[0] );
		}, 60) );
	}
}

TEST(ChildProcess, AChildThatAnotherWaiterReapedEndsAndItsIdIsNoLongerItsOwn)
{
	// Another waiter of the test's process reaps the child, and a process
	// that the test starts next takes the child's id (made so in a process
	// id namespace of the case's own, where the next id can be set). The
	// object then tells an ending of the child, and neither signals nor
	// reaps the process that has the id now.
	enum Call {WAIT, EXITED, NONE};
	const struct
	{
		const char*	what;
		bool		reapedElsewhere;
		Call		call;
		const char*	seen;
	} cases[] =
	{
		{"reaped elsewhere, then waited for", true, WAIT, "reaped by another waiter; the id's process lives"},
		{"reaped elsewhere, then looked at", true, EXITED, "reaped by another waiter; the id's process lives"},
		{"reaped elsewhere, then the object goes", true, NONE, "running; the id's process lives"},
		// Kept as they were.
		{"killed, then waited for", false, WAIT, "killed by signal 9; the child is gone"},
		{"killed, then looked at", false, EXITED, "killed by signal 9; the child is gone"},
		{"still running as the object goes", false, NONE, "running; the child is gone"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( c.what );
		const std::string seen = testprocess::inChild([&c]
		{
			// The next child is the first process of a namespace of its own.
			const int flags = CLONE_NEWPID | (::geteuid() == 0 ? 0 : CLONE_NEWUSER);
			if (::unshare(flags) != 0)
				return std::string( "<no process id namespace: " ) + std::strerror( errno ) + ">";
			return testprocess::inChild([&c]
			{
				ChildProcess::Start sleeper;
				sleeper.program = "sleep";
				sleeper.arguments = {"60"};
				std::unique_ptr<ChildProcess> child( new ChildProcess(sleeper) );
				const pid_t id = child->pid();
				// The test's own view of the process that has the id: the child, or the one that took it.
				int holder = int( ::syscall(SYS_pidfd_open, id, 0) );
				if (holder < 0)
					return std::string( "<no pidfd>" );
				std::unique_ptr<ChildProcess> taker;
				if (c.reapedElsewhere || c.call != NONE)
					::kill( id, SIGKILL );
				if (c.reapedElsewhere)
				{
					::waitpid( id, nullptr, 0 );
					std::ofstream last( "/proc/sys/kernel/ns_last_pid" );
					last << id - 1;
					last.close();
					if (!last)
						return std::string( "<no setting of the next id>" );
					taker.reset( new ChildProcess(sleeper) );
					if (taker->pid() != id)
						return "<the next process is " + std::to_string( taker->pid() ) + ", not " +
							std::to_string( id ) + ">";
					::close( holder );
					holder = int( ::syscall(SYS_pidfd_open, id, 0) );
				}
				if (c.call == WAIT)
					child->wait();
				else if (c.call == EXITED)
					child->endsBy( std::chrono::steady_clock::now() + std::chrono::seconds(10) );
				const std::string ending = child->ending();
				child.reset();
				pollfd ended = {holder, POLLIN, 0};
				const bool gone = ::poll( &ended, 1, 0 ) == 1;
				return ending + (taker ? (gone ? "; the id's process ended" : "; the id's process lives") :
					(gone ? "; the child is gone" : "; the child lives"));
			}, 30);
		}, 40);
		if (seen.compare(0, 4, "<no ") == 0)
			GTEST_SKIP() << seen;
		EXPECT_EQ( c.seen, seen );
	}
}

} // namespace
