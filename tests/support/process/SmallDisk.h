#ifndef TESTS_SUPPORT_PROCESS_SMALLDISK_H
#define TESTS_SUPPORT_PROCESS_SMALLDISK_H

// A small file system that fills up, for what a full disk does: a tmpfs of a
// given size mounted over a folder in a mount namespace of its own, so the
// system's mounts never see it and it goes with the last process in it.
// Mounting needs CAP_SYS_ADMIN (root, as in CI); where it is not permitted
// the tests that need it skip.
#include "support/process/ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace testprocess
{

/**
 * Moves the calling process into a mount namespace of its own, with every
 * mount private (nothing it mounts reaches the system's), and mounts a
 * tmpfs with the options (e.g. "size=8m") over the existing folder. System
 * calls only, so a child may call it between fork and exec. 0, or the errno
 * of the step that failed (EPERM where mounting is not permitted).
 */
inline int mountSmallDisk( const char* folder, const char* options )
{
	if (::unshare(CLONE_NEWNS) != 0)
		return errno;
	if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return errno;
	if (::mount("none", folder, "tmpfs", 0, options) != 0)
		return errno;
	return 0;
}

/**
 * A small disk kept for the object's life by a child process that holds its
 * mount namespace (a program that waits for the end of its input, which the
 * object holds): the test reaches the disk's files through path(), and a
 * program the test starts works on it when its child calls enter() before
 * exec. The folder must exist; outside the namespace it stays as it is.
 */
class SmallDisk
{
public:
	SmallDisk( const std::string& folder, const std::string& options ) : m_folder(folder)
	{
		int hold[2];
		if (::pipe2(hold, O_CLOEXEC) != 0)
		{
			m_error = "no pipe";
			return;
		}
		ChildProcess::Start start;
		start.program = "cat";
		start.input = hold[0];
		start.output = ChildProcess::DISCARDED;
		start.inChild = [&folder, &options]
		{
			errno = mountSmallDisk( folder.c_str(), options.c_str() );
			return errno == 0;
		};
		m_holder.reset( new ChildProcess(start) );
		::close( hold[0] );
		m_hold = hold[1];
		if (!m_holder->started())
			m_error = "no child process: " + m_holder->failure();
		else if (m_holder->stepFailed())
			m_error = std::string("mounting a tmpfs in a mount namespace of its own is not permitted here: ") +
				std::strerror(m_holder->failureError());
		else if (!m_holder->failure().empty())
			m_error = "the child holding the mount ended: " + m_holder->failure();
		else
		{
			m_mounted = true;
			m_root = "/proc/" + std::to_string(m_holder->pid()) + "/root";
			m_namespace = "/proc/" + std::to_string(m_holder->pid()) + "/ns/mnt";
		}
	}

	~SmallDisk()
	{
		// The holder ends at the end of its input.
		if (m_hold >= 0)
			::close( m_hold );
		if (m_holder)
			m_holder->wait();
	}

	/** The disk is mounted; otherwise error() says why not. */
	bool mounted() const				{return m_mounted;}
	const std::string& error() const	{return m_error;}

	/** The folder over which the disk is mounted, as its namespace names it. */
	const std::string& folder() const	{return m_folder;}

	/** The path that reaches path of the disk's namespace from outside it. */
	std::string path( const std::string& path ) const	{return m_root + path;}

	/**
	 * Moves the calling process into the disk's namespace (its root and
	 * working directory become the namespace's root). System calls only,
	 * for a child between fork and exec. True when it did.
	 */
	bool enter() const
	{
		const int fd = ::open( m_namespace.c_str(), O_RDONLY | O_CLOEXEC );
		if (fd < 0)
			return false;
		const bool entered = ::setns(fd, CLONE_NEWNS) == 0;
		::close( fd );
		return entered;
	}

private:
	std::string						m_folder;
	std::unique_ptr<ChildProcess>	m_holder;
	int								m_hold = -1;
	bool							m_mounted = false;
	std::string						m_error;
	std::string						m_root;
	std::string						m_namespace;

	SmallDisk( const SmallDisk& ) = delete;
	SmallDisk& operator=( const SmallDisk& ) = delete;
};

} // testprocess

#endif
