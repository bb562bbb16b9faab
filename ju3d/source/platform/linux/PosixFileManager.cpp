#include <platform/linux/PosixFileManager.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

bool copyFile(const std::string& from, const std::string& to, mode_t mode)
{
	const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
	if (in < 0)
		return false;
	const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
	if (out < 0)
	{
		::close(in);
		return false;
	}
	bool ok = true;
	char buffer[64 * 1024];
	for (;;)
	{
		const ssize_t n = ::read(in, buffer, sizeof(buffer));
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			ok = false;
			break;
		}
		if (n == 0)
			break;
		if (!writeAll(out, buffer, size_t(n)))
		{
			ok = false;
			break;
		}
	}
	::close(in);
	if (::close(out) != 0)
		ok = false;
	return ok;
}

bool copyTree(const std::string& from, const std::string& to)
{
	struct stat st;
	if (::lstat(from.c_str(), &st) != 0)
		return false;
	if (S_ISREG(st.st_mode))
		return copyFile(from, to, st.st_mode);
	if (S_ISLNK(st.st_mode))
	{
		std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
		const ssize_t n = ::readlink(from.c_str(), &target[0], target.size());
		if (n < 0 || size_t(n) >= target.size())
			return false;
		target.resize(size_t(n));
		return ::symlink(target.c_str(), to.c_str()) == 0;
	}
	if (!S_ISDIR(st.st_mode))
		return false;
	// Owner access while filling it; the folder's own bits at the end.
	if (::mkdir(to.c_str(), 0700) != 0)
		return false;
	DIR* dir = ::opendir(from.c_str());
	if (!dir)
		return false;
	bool ok = true;
	while (ok)
	{
		errno = 0;
		const dirent* entry = ::readdir(dir);
		if (!entry)
		{
			ok = errno == 0;
			break;
		}
		const std::string name = entry->d_name;
		if (name == "." || name == "..")
			continue;
		ok = copyTree(from + "/" + name, to + "/" + name);
	}
	::closedir(dir);
	if (ok)
		ok = ::chmod(to.c_str(), st.st_mode & 07777) == 0;
	return ok;
}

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

bool PosixFileManager::copy(const lang::String& from, const lang::String& to)
{
	struct stat st;
	if (from.empty() || to.empty() || ::lstat(to.c_str(), &st) == 0)
		return false;
	const std::string source = canonical(from.c_str());
	const std::string target = canonical(to.c_str());
	if (target == source || target.compare(0, source.size() + 1, source + "/") == 0)
		return false;
	if (copyTree(from.c_str(), to.c_str()))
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

std::unique_ptr<FileManager::Lock> PosixFileManager::lockFolder(const lang::String& path)
{
	if (path.empty())
		return nullptr;
	const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	int result;
	do
		result = ::flock(fd, LOCK_EX);
	while (result != 0 && errno == EINTR);
	if (result != 0)
	{
		::close(fd);
		return nullptr;
	}
	return std::unique_ptr<Lock>(new FolderLock(fd));
}

} // platform
