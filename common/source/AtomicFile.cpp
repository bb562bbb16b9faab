#include "AtomicFile.h"

#include "SystemErrorText.h"

#include <io/FileNotFoundException.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/** How many names are tried before creating the temporary file counts as failed. */
const int NAME_ATTEMPTS = 16;

/** 64 bits that no other writer draws: the system's random bytes, else a mix of process, clock and counter. */
uint64_t uniqueBits()
{
	uint64_t bits = 0;
	if (::getrandom(&bits, sizeof(bits), GRND_NONBLOCK) == static_cast<ssize_t>(sizeof(bits)))
		return bits;
	static std::atomic<uint64_t> counter(0);
	const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
	bits = (static_cast<uint64_t>(::getpid()) << 40) ^ now ^ (++counter * 0x9E3779B97F4A7C15ull);
	return bits;
}

lang::String temporaryName( const lang::String& name )
{
	char suffix[32];
	::snprintf(suffix, sizeof(suffix), ".%016llx.tmp", static_cast<unsigned long long>(uniqueBits()));
	return name + suffix;
}

/** A failure of the system: the path (printable), the error number and its words, as {0}, {1} and {2} of pattern. */
lang::Format failure( const char* pattern, const lang::String& path, int err )
{
	return lang::Format(pattern, lang::printable(path), err, systemErrorText(err));
}

[[noreturn]] void fail( const char* pattern, const lang::String& path, int err )
{
	lang::throwError(io::IOException(failure(pattern, path, err)));
}

/**
 * Keeps SIGXFSZ from the writes of this thread while it exists: a write
 * beyond the process's file-size limit raises it, and its default ends the
 * process. Blocked, the write fails with EFBIG instead, and the signal that
 * it raised stays pending on this thread alone, where it is taken before
 * the thread's mask is put back. The disposition, which is the whole
 * process's and which the programs the process starts inherit, is never
 * touched; other threads, and a SIGXFSZ that was pending before, are left
 * as they are.
 */
class FileSizeSignalBlock
{
public:
	FileSizeSignalBlock() : m_blocked(false), m_pendingBefore(true), m_raised(false)
	{
		sigemptyset(&m_signal);
		sigaddset(&m_signal, SIGXFSZ);
		if (::pthread_sigmask(SIG_BLOCK, &m_signal, &m_previous) != 0)
			return;
		m_blocked = true;
		sigset_t pending;
		m_pendingBefore = ::sigpending(&pending) != 0 || sigismember(&pending, SIGXFSZ) == 1;
	}

	~FileSizeSignalBlock()
	{
		if (!m_blocked)
			return;
		if (m_raised && !m_pendingBefore)
		{
			const struct timespec now = {0, 0};
			while (::sigtimedwait(&m_signal, nullptr, &now) < 0 && errno == EINTR)
			{
			}
		}
		::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
	}

	/** A write failed with EFBIG: it may have raised the signal. */
	void	raised()	{m_raised = true;}

private:
	sigset_t	m_signal;
	sigset_t	m_previous;
	bool		m_blocked;
	bool		m_pendingBefore;
	bool		m_raised;

	FileSizeSignalBlock( const FileSizeSignalBlock& );
	FileSizeSignalBlock& operator=( const FileSizeSignalBlock& );
};

/** The temporary file in the folder open as folderFd, removed again unless it was renamed. */
class Temporary
{
public:
	Temporary( int folderFd, const lang::String& name, const lang::String& path ) : m_folderFd(folderFd), m_fd(-1)
	{
		int err = 0;
		for (int attempt = 0; attempt < NAME_ATTEMPTS && m_fd < 0; ++attempt)
		{
			m_name = temporaryName(name);
			m_fd = ::openat(m_folderFd, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
			err = errno;
			if (m_fd < 0 && err != EEXIST && err != EINTR)
				break;
		}
		if (m_fd < 0)
		{
			m_name = "";
			lang::throwError(io::FileNotFoundException(
				failure("Failed to open a temporary file for {0} with errno {1} ({2})", path, err)));
		}
	}

	~Temporary()
	{
		if (m_fd >= 0)
			::close(m_fd);
		if (m_name.length() > 0)
			::unlinkat(m_folderFd, m_name.c_str(), 0);
	}

	void write( const lang::String& path, const void* data, int size )
	{
		const char* bytes = static_cast<const char*>(data);
		int done = 0;
		{
			FileSizeSignalBlock block;
			while (done < size)
			{
				const ssize_t written = ::write(m_fd, bytes + done, static_cast<size_t>(size - done));
				if (written < 0 && errno == EINTR)
					continue;
				if (written <= 0)
				{
					const int err = written < 0 ? errno : EIO;
					if (err == EFBIG)
						block.raised();
					lang::throwError(io::IOException(lang::Format("Failed to write {3} bytes to {0} with errno {1} ({2})",
						lang::printable(path), err, systemErrorText(err), size)));
				}
				done += static_cast<int>(written);
			}
		}
		if (::fsync(m_fd) != 0)
			fail("Failed to flush {0} with errno {1} ({2})", path, errno);
		const int fd = m_fd;
		m_fd = -1;
		if (::close(fd) != 0)
			fail("Failed to close {0} with errno {1} ({2})", path, errno);
	}

	void renameTo( const lang::String& name, const lang::String& path )
	{
		if (::renameat(m_folderFd, m_name.c_str(), m_folderFd, name.c_str()) != 0)
			fail("Failed to replace {0} with errno {1} ({2})", path, errno);
		m_name = "";
	}

private:
	int				m_folderFd;
	lang::String	m_name;
	int				m_fd;

	Temporary( const Temporary& );
	Temporary& operator=( const Temporary& );
};

/**
 * Makes a rename in the folder open as folderFd last. The file is already
 * replaced: a folder that cannot be opened for reading or flushed is
 * logged, and a file system that cannot flush folders is left as it is.
 */
void flushFolder( int folderFd, const lang::String& path )
{
	const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	int err = errno;
	if (fd >= 0)
	{
		err = ::fsync(fd) == 0 ? 0 : errno;
		::close(fd);
	}
	if (err != 0 && err != EINVAL)
	{
		const lang::String message = failure("Failed to flush the folder of {0} with errno {1} ({2})", path, err).format();
		lang::Debug::printf("%s\n", message.c_str());
	}
}

} // namespace

lang::String folderOf( const lang::String& path )
{
	const int slash = path.lastIndexOf('/');
	if (slash < 0)
		return ".";
	if (slash == 0)
		return "/";
	return path.substring(0, slash);
}

void writeFileAtomically( const lang::String& path, const void* data, int size )
{
	const int slash = path.lastIndexOf('/');
	const lang::String name = slash < 0 ? path : path.substring(slash + 1);
	const int folderFd = ::open(folderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (folderFd < 0)
		lang::throwError(io::FileNotFoundException(
			failure("Failed to open a temporary file for {0} with errno {1} ({2})", path, errno)));
	try
	{
		writeFileAtomically(folderFd, name, path, data, size);
	}
	catch (...)
	{
		::close(folderFd);
		throw;
	}
	::close(folderFd);
}

void writeFileAtomically( int folderFd, const lang::String& name, const lang::String& path, const void* data, int size )
{
	{
		Temporary temporary(folderFd, name, path);
		temporary.write(path, data, size);
		temporary.renameTo(name, path);
	}
	flushFolder(folderFd, path);
}

bool isAtomicTemporaryName( const char* name )
{
	// "<name>." then 16 digits then ".tmp": 22 characters after the name.
	static const char SUFFIX[] = ".tmp";
	const size_t length = std::strlen(name);
	if (length < 1 + 1 + 16 + 4)
		return false;
	const char* digits = name + length - 4 - 16;
	if (std::strcmp(digits + 16, SUFFIX) != 0 || digits[-1] != '.')
		return false;
	for (int i = 0; i < 16; ++i)
		if (!((digits[i] >= '0' && digits[i] <= '9') || (digits[i] >= 'a' && digits[i] <= 'f')))
			return false;
	return true;
}

int removeAtomicTemporaryFiles( int folderFd )
{
	// The listing's own descriptor, from the start of the folder.
	const int fd = folderFd < 0 ? -1 : ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	DIR* dir = ::fdopendir(fd);
	if (!dir)
	{
		::close(fd);
		return 0;
	}
	int removed = 0;
	while (const dirent* entry = ::readdir(dir))
	{
		struct stat info;
		if (isAtomicTemporaryName(entry->d_name) &&
			::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
			::unlinkat(fd, entry->d_name, 0) == 0)
			++removed;
	}
	::closedir(dir);
	return removed;
}
