#ifndef TESTS_SUPPORT_PROCESS_PROGRAMCOPY_H
#define TESTS_SUPPORT_PROCESS_PROGRAMCOPY_H

// A program in a folder of its own, where a test puts the programs that it
// starts from its own folder (stand-ins for them: shell scripts, or copies),
// and the processes of those programs, which are not the test's children.
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace testprocess
{

/*
 * Stand-ins (ProgramCopy::script) for a program that its starter waits for,
 * which never end by themselves: one that hangs, one that first reads a
 * packet from its descriptor 3 (a request on its channel), one that ignores
 * SIGTERM too. Each writes its own process id (it execs the program that
 * waits) to its own path plus ".pid" once it waits (ProgramCopy::waiting).
 */
const char STAND_IN_HANGS[] = "echo $$ > \"$0.pid\"; exec sleep 600";
const char STAND_IN_READS_THEN_SLEEPS[] =
	"dd bs=65536 count=1 status=none <&3 >/dev/null; echo $$ > \"$0.pid\"; exec sleep 600";
const char STAND_IN_IGNORES_TERM[] = "trap '' TERM; echo $$ > \"$0.pid\"; exec sleep 600";

/**
 * A program's file in a folder of its own, made from a pattern (mkdtemp's,
 * ending in XXXXXX): a hard link to it, or a copy where no link can be made
 * (another file system). The folder goes with the object.
 */
class ProgramCopy
{
public:
	ProgramCopy( const std::filesystem::path& program, const std::string& folderPattern )
	{
		std::string pattern = folderPattern;
		if (!::mkdtemp(&pattern[0]))
			return;
		m_folder = pattern;
		m_program = m_folder / program.filename();
		std::error_code error;
		std::filesystem::create_hard_link( program, m_program, error );
		if (error)
			std::filesystem::copy_file( program, m_program, error );
		if (error)
			m_program.clear();
	}
	~ProgramCopy()
	{
		std::error_code ignored;
		if (!m_folder.empty())
			std::filesystem::remove_all( m_folder, ignored );
	}

	/** The program in its folder; empty where it could not be put there. */
	const std::filesystem::path& program() const	{return m_program;}

	/** The file name beside the program. */
	std::filesystem::path beside( const std::string& name ) const	{return m_folder / name;}

	/** Puts a shell script of the lines beside the program as name, replacing what was there (and its ".pid"). */
	void script( const std::string& name, const std::string& lines ) const
	{
		remove( name );
		remove( name + ".pid" );
		std::ofstream( beside(name) ) << "#!/bin/sh\n" << lines << "\n";
		std::filesystem::permissions( beside(name), std::filesystem::perms::owner_all );
	}

	/** Puts a copy of file beside the program as name, replacing what was there. */
	void copy( const std::filesystem::path& file, const std::string& name ) const
	{
		remove( name );
		std::filesystem::copy_file( file, beside(name) );
	}

	/**
	 * The process id that the stand-in name wrote once it waits (see
	 * STAND_IN_HANGS); 0 where stopped() turned true first, or it did not
	 * come by until.
	 */
	pid_t waiting( const std::string& name, const std::function<bool()>& stopped,
		std::chrono::steady_clock::time_point until ) const
	{
		pid_t pid = 0;
		while (!(std::ifstream( beside(name + ".pid") ) >> pid) && !stopped() &&
				std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(10) );
		return pid;
	}

	/** Removes name beside the program, where it is. */
	void remove( const std::string& name ) const
	{
		std::error_code ignored;
		std::filesystem::remove( beside(name), ignored );
	}

private:
	std::filesystem::path	m_folder;
	std::filesystem::path	m_program;

	ProgramCopy( const ProgramCopy& ) = delete;
	ProgramCopy& operator=( const ProgramCopy& ) = delete;
};

/**
 * A process that is not the test's child (a program that a child started),
 * named by a descriptor (pidfd): nothing reaches a process that took its id
 * after it ended. One still running when the object goes is killed.
 */
class ProcessHandle
{
public:
	explicit ProcessHandle( pid_t pid ) : m_fd( pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1 ) {}
	~ProcessHandle()
	{
		if (m_fd >= 0 && !ended())
			signal( SIGKILL );
		if (m_fd >= 0)
			::close( m_fd );
	}

	/** Whether the process was there to be named (false also without pidfds). */
	bool valid() const	{return m_fd >= 0;}

	/** Whether it ended (also where it was not reaped yet). */
	bool ended() const
	{
		pollfd gone = {m_fd, POLLIN, 0};
		return ::poll( &gone, 1, 0 ) == 1;
	}

	void signal( int number )	{::syscall( SYS_pidfd_send_signal, m_fd, number, nullptr, 0 );}

private:
	int	m_fd;

	ProcessHandle( const ProcessHandle& ) = delete;
	ProcessHandle& operator=( const ProcessHandle& ) = delete;
};

} // testprocess

#endif
