#include <platform/linux/PosixFileManager.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

bool isFolder(const std::string& path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool writeAll(int fd, const char* data, size_t size)
{
	while (size > 0)
	{
		const ssize_t n = ::write(fd, data, size);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		data += n;
		size -= size_t(n);
	}
	return true;
}

/** A tree's copy with what it tells (FileManager::CopyReport): the entries left out, and the first failure. */
class TreeCopy
{
public:
	explicit TreeCopy(FileManager::CopyReport* report) : m_report(report) {}

	/** Copies from to to; from itself is followed when it is a link. */
	bool run(const std::string& from, const std::string& to) {return copy(from, to, true);}

private:
	FileManager::CopyReport* m_report;

	/** Notes err as the reason why copying path failed; false. */
	bool failed(const std::string& path, int err)
	{
		if (m_report && m_report->failure.empty())
			m_report->failure = ("copying " + path + ": " + std::strerror(err)).c_str();
		return false;
	}

	bool copyFile(const std::string& from, const std::string& to, mode_t mode, bool follow)
	{
		const int in = ::open(from.c_str(), O_RDONLY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
		if (in < 0)
			return failed(from, errno);
		const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
		if (out < 0)
		{
			const int err = errno;
			::close(in);
			return failed(from, err);
		}
		int err = 0;
		char buffer[64 * 1024];
		for (;;)
		{
			const ssize_t n = ::read(in, buffer, sizeof(buffer));
			if (n < 0)
			{
				if (errno == EINTR)
					continue;
				err = errno;
				break;
			}
			if (n == 0)
				break;
			if (!writeAll(out, buffer, size_t(n)))
			{
				err = errno;
				break;
			}
		}
		::close(in);
		if (::close(out) != 0 && err == 0)
			err = errno;
		return err == 0 || failed(from, err);
	}

	bool copy(const std::string& from, const std::string& to, bool follow)
	{
		struct stat st;
		if ((follow ? ::stat(from.c_str(), &st) : ::lstat(from.c_str(), &st)) != 0)
			return failed(from, errno);
		if (S_ISREG(st.st_mode))
			return copyFile(from, to, st.st_mode, follow);
		if (S_ISLNK(st.st_mode))
		{
			std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
			const ssize_t n = ::readlink(from.c_str(), &target[0], target.size());
			if (n < 0)
				return failed(from, errno);
			if (size_t(n) >= target.size())
				return failed(from, ENAMETOOLONG);
			target.resize(size_t(n));
			return ::symlink(target.c_str(), to.c_str()) == 0 || failed(from, errno);
		}
		if (!S_ISDIR(st.st_mode))
		{
			// A FIFO, a socket or a device: nothing to read as a file's bytes.
			if (m_report)
				m_report->skipped.push_back(from.c_str());
			return true;
		}
		// Owner access while filling it; the folder's own bits at the end.
		if (::mkdir(to.c_str(), 0700) != 0)
			return failed(from, errno);
		DIR* dir = ::opendir(from.c_str());
		if (!dir)
			return failed(from, errno);
		bool ok = true;
		while (ok)
		{
			errno = 0;
			const dirent* entry = ::readdir(dir);
			if (!entry)
			{
				ok = errno == 0 || failed(from, errno);
				break;
			}
			const std::string name = entry->d_name;
			if (name == "." || name == "..")
				continue;
			ok = copy(from + "/" + name, to + "/" + name, false);
		}
		::closedir(dir);
		if (ok && ::chmod(to.c_str(), st.st_mode & 07777) != 0)
			ok = failed(from, errno);
		return ok;
	}
};

bool removeTree(const std::string& path)
{
	struct stat st;
	if (::lstat(path.c_str(), &st) != 0)
		return false;
	if (!S_ISDIR(st.st_mode))
		return ::unlink(path.c_str()) == 0;
	DIR* dir = ::opendir(path.c_str());
	if (!dir)
		return false;
	bool ok = true;
	for (;;)
	{
		errno = 0;
		const dirent* entry = ::readdir(dir);
		if (!entry)
		{
			ok = ok && errno == 0;
			break;
		}
		const std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		if (!removeTree(path + "/" + name))
			ok = false;
	}
	::closedir(dir);
	return ::rmdir(path.c_str()) == 0 && ok;
}

/** The flock of an open folder; closing the folder unlocks it. */
class FolderLock : public FileManager::Lock
{
public:
	explicit FolderLock(int fd) : m_fd(fd) {}
	~FolderLock() override {::close(m_fd);}

private:
	int m_fd;

	FolderLock(const FolderLock&) = delete;
	FolderLock& operator=(const FolderLock&) = delete;
};

/** The canonical form of path when it exists; otherwise that of its folder plus its last name. */
std::string canonical(const std::string& path)
{
	if (char* real = ::realpath(path.c_str(), nullptr))
	{
		std::string result = real;
		std::free(real);
		return result;
	}
	const size_t slash = path.find_last_of('/');
	if (slash == std::string::npos)
		return canonical(".") + "/" + path;
	const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
	char* real = ::realpath(folder.c_str(), nullptr);
	if (!real)
		return path;
	std::string result = real;
	std::free(real);
	if (result != "/")
		result += "/";
	return result + path.substr(slash + 1);
}

} // namespace

bool PosixFileManager::exists(const lang::String& path)
{
	struct stat st;
	return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool PosixFileManager::copy(const lang::String& from, const lang::String& to, CopyReport* report)
{
	struct stat st;
	if (from.empty() || to.empty())
		return false;
	if (::lstat(to.c_str(), &st) == 0)
	{
		if (report)
			report->failure = to + " exists already";
		return false;
	}
	const std::string source = canonical(from.c_str());
	const std::string target = canonical(to.c_str());
	if (target == source || target.compare(0, source.size() + 1, source + "/") == 0)
	{
		if (report)
			report->failure = to + " is inside " + from;
		return false;
	}
	if (TreeCopy(report).run(from.c_str(), to.c_str()))
		return true;
	removeTree(to.c_str());
	return false;
}

bool PosixFileManager::createFolder(const lang::String& path, bool intermediates)
{
	if (path.empty())
		return false;
	if (!intermediates)
		return ::mkdir(path.c_str(), 0755) == 0;
	const std::string p = path.c_str();
	for (size_t i = 1; i <= p.size(); ++i)
	{
		if (i < p.size() && p[i] != '/')
			continue;
		const std::string prefix = p.substr(0, i);
		if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
			return false;
	}
	return isFolder(p);
}

bool PosixFileManager::rename(const lang::String& from, const lang::String& to)
{
	if (from.empty() || to.empty())
		return false;
	if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
		return true;
	if (errno != EINVAL && errno != ENOSYS)
		return false;
	// A file system without the no-replace flag.
	struct stat st;
	if (::lstat(to.c_str(), &st) == 0)
		return false;
	return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileManager::remove(const lang::String& path)
{
	return !path.empty() && removeTree(path.c_str());
}

std::unique_ptr<FileManager::Lock> PosixFileManager::lockFolder(const lang::String& path,
	const std::function<void()>& waiting)
{
	if (path.empty())
		return nullptr;
	const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	// At once when free; told, then waited for, when another lock holds it.
	int result;
	do
		result = ::flock(fd, LOCK_EX | LOCK_NB);
	while (result != 0 && errno == EINTR);
	if (result != 0 && errno == EWOULDBLOCK)
	{
		if (waiting)
		{
			try
			{
				waiting();
			}
			catch (...)
			{
				::close(fd);
				throw;
			}
		}
		do
			result = ::flock(fd, LOCK_EX);
		while (result != 0 && errno == EINTR);
	}
	if (result != 0)
	{
		::close(fd);
		return nullptr;
	}
	return std::unique_ptr<Lock>(new FolderLock(fd));
}

} // platform
