#include <platform/linux/PosixFileManager.h>

#include <lang/printable.h>
#include <lang/shortened.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

/** The piece of a file that a copy reads and writes at once; stop is asked between pieces. */
const size_t PIECE = 1 << 20;

/** How often a wait for a folder's lock asks its stop. */
const std::chrono::milliseconds LOCK_POLL(50);

bool isFolder(const std::string& path)
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/** How many bytes of a line a path that a failure names takes at most (a tree may be thousands of bytes deep). */
const int SHOWN_PATH = 160;

/** path as it goes into a line of output: escaped, and shortened when long. */
lang::String shown(const std::string& path)
{
	return lang::shortened(lang::printable(lang::String(path.c_str(), int(path.size()))), SHOWN_PATH);
}

/**
 * The process's file mode creation mask, as the system keeps it
 * (/proc/self/status); where that cannot be read, set to one that keeps
 * others out and set back (another thread's file made meanwhile is then
 * only kept closer).
 */
mode_t currentUmask()
{
	if (FILE* status = std::fopen("/proc/self/status", "re"))
	{
		char line[256];
		unsigned mask = 0;
		bool found = false;
		while (!found && std::fgets(line, sizeof(line), status))
			found = std::sscanf(line, "Umask: %o", &mask) == 1;
		std::fclose(status);
		if (found)
			return mode_t(mask) & 0777;
	}
	const mode_t mask = ::umask(S_IRWXG | S_IRWXO);
	::umask(mask);
	return mask;
}

/**
 * The mode of a copy of an entry of mode mode, one rule for folders and
 * files: its bits, less the set-user-id and set-group-id bits and less what
 * the umask takes from a new file, with the owner's (owner) added. A copy
 * is the owner's to write and to remove, however the original was kept
 * (saves from a read-only disc or backup): a folder gets read, write and
 * search, a file read and write. It is no more open to others than a new
 * file of the owner's, and never set-id.
 */
mode_t carriedMode(mode_t mode, mode_t umask, mode_t owner)
{
	return (mode & 07777 & ~mode_t(S_ISUID | S_ISGID) & ~umask) | owner;
}

/** Closes its descriptor when it goes. */
class Descriptor
{
public:
	explicit Descriptor(int fd = -1) : m_fd(fd) {}
	~Descriptor() {reset();}
	int get() const {return m_fd;}
	bool valid() const {return m_fd >= 0;}
	/** The descriptor, no longer closed by this object. */
	int release()
	{
		const int fd = m_fd;
		m_fd = -1;
		return fd;
	}
	void reset(int fd = -1)
	{
		if (m_fd >= 0)
			::close(m_fd);
		m_fd = fd;
	}

private:
	int m_fd;

	Descriptor(const Descriptor&) = delete;
	Descriptor& operator=(const Descriptor&) = delete;
};

/** Writes size bytes of data at offset; false with errno on failure. */
bool writeAllAt(int fd, const char* data, size_t size, off_t offset)
{
	while (size > 0)
	{
		const ssize_t n = ::pwrite(fd, data, size, offset);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			return false;
		}
		data += n;
		size -= size_t(n);
		offset += n;
	}
	return true;
}

/**
 * A tree's copy with what it tells (FileManager::CopyReport): the entries
 * left out, the first failure, a stop. It walks both trees through
 * descriptors of their folders (the *at calls), so a tree deeper than the
 * longest path name copies as any other, and opens nothing by a path that
 * could change under it: an entry opened is checked again through its
 * descriptor. What below the copied folder cannot be read for a reason
 * that is no shortage (FileManager::isShortage: a refusal, a disk error, a
 * name too long), or lies too deep, is left out and reported; a shortage
 * while reading it, any failure to read the copied entry itself, and any
 * failure to write fail the copy.
 */
class TreeCopy
{
public:
	/** How many folders deep below the copied one a copy goes: each level holds two descriptors open. */
	static const int MAX_DEPTH = 64;

	TreeCopy(FileManager::CopyReport* report, const FileManager::Stop& stop) :
		m_report(report), m_stop(stop), m_umask(currentUmask()) {}

	/** Copies from to to; from itself is followed when it is a link. */
	bool run(const std::string& from, const std::string& to)
	{
		struct stat st;
		if (::stat(from.c_str(), &st) != 0)
			return unreadableSource(from, errno);
		if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
			return skip(from);
		Descriptor in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
		if (!in.valid() || ::fstat(in.get(), &st) != 0)
			return unreadableSource(from, errno);
		if (stopAsked())
			return false;
		if (S_ISREG(st.st_mode))
		{
			// The one file asked for: what cannot be read of it fails the copy.
			const Piece result = copyFile(in.get(), st, AT_FDCWD, to, from);
			return result == COPIED || (result == UNREADABLE && unreadableSource(from, m_readError));
		}
		if (S_ISDIR(st.st_mode))
			return copyFolder(in, st, AT_FDCWD, to, from, 0);
		return skip(from);
	}

	bool stopped() const {return m_stopped;}

private:
	/** How a file's copy went. */
	enum Piece {COPIED, UNREADABLE, FAILED};

	FileManager::CopyReport* m_report;
	const FileManager::Stop& m_stop;
	/** The file mode creation mask as the copy began. */
	const mode_t m_umask;
	bool m_stopped = false;
	/** Why the last file that could not be read could not (copyFile's UNREADABLE). */
	int m_readError = 0;
	/** A piece of a file on its way; made with the first file. */
	std::vector<char> m_buffer;

	/** Whether the copy is to stop; once it is, it stays so. */
	bool stopAsked()
	{
		if (!m_stopped && m_stop && m_stop())
			m_stopped = true;
		return m_stopped;
	}

	/** Notes err as the reason why copying path failed; false. */
	bool failed(const std::string& path, int err)
	{
		if (m_report && m_report->failure.empty())
		{
			m_report->failure = "copying " + shown(path) + ": " + std::strerror(err);
			m_report->error = err;
		}
		return false;
	}

	/** Notes that the copied entry itself, path, could not be read for err; false. */
	bool unreadableSource(const std::string& path, int err)
	{
		return failed(path, err);
	}

	/**
	 * An entry below the copied one, path, could not be read for err: the
	 * copy fails for a shortage, which passes; any other reason leaves the
	 * entry out (true), as a later copy would meet it again.
	 */
	bool unreadable(const std::string& path, int err)
	{
		return FileManager::isShortage(err) ? failed(path, err) : leftOut(path, std::strerror(err));
	}

	/** Notes path as left out since it could not be read, for reason; true (the copy goes on). */
	bool leftOut(const std::string& path, const lang::String& reason)
	{
		if (m_report)
			m_report->unreadable.push_back(FileManager::LeftOut{lang::String(path.c_str(), int(path.size())), reason});
		return true;
	}

	/** Notes path as left out since it is neither a file, a folder nor a link; true. */
	bool skip(const std::string& path)
	{
		if (m_report)
			m_report->skipped.push_back(lang::String(path.c_str(), int(path.size())));
		return true;
	}

	/**
	 * Copies the open file in (its status st), the entry path, to the new
	 * file name in the folder outFolder. UNREADABLE (m_readError saying
	 * why) leaves nothing at name; FAILED (the reason noted, or a stop) may
	 * leave the file begun. Holes stay holes where the file system tells
	 * them (SEEK_DATA, SEEK_HOLE); only a file with fewer blocks than its
	 * size can have one, so any other file is read to its end as it is,
	 * without those look-ups (a first start copies thousands of small files).
	 */
	Piece copyFile(int in, const struct stat& st, int outFolder, const std::string& name, const std::string& path)
	{
		// Made with its mode: the system takes the umask's bits from it once
		// more, which the mode has not, but for a umask that takes the
		// owner's own, whose bits are given back once it is written.
		const mode_t mode = carriedMode(st.st_mode, m_umask, S_IRUSR | S_IWUSR);
		Descriptor out(::openat(outFolder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
		if (!out.valid())
			return writeFailed(path, errno);
		m_buffer.resize(PIECE);
		// The data from at on, one run between holes at a time; a file system
		// that does not tell holes, or a file without any, has the rest of the
		// file read as one run.
		const bool mayHaveHoles = off_t(st.st_blocks) * 512 < st.st_size;
		off_t at = 0;
		bool tellsHoles = mayHaveHoles;
		for (;;)
		{
			off_t begin = at, end = -1;
			if (tellsHoles)
			{
				begin = ::lseek(in, at, SEEK_DATA);
				if (begin < 0 && errno == ENXIO)
					break;
				if (begin < 0 && (errno == EINVAL || errno == EOPNOTSUPP))
				{
					tellsHoles = false;
					begin = at;
				}
				else if (begin < 0 || (end = ::lseek(in, begin, SEEK_HOLE)) < 0)
					return unreadableFile(outFolder, name, errno);
			}
			// The run [begin, end), or to the end of the file when end < 0.
			off_t pos = begin;
			bool ended = false;
			while (end < 0 || pos < end)
			{
				if (stopAsked())
					return FAILED;
				const size_t want = end < 0 ? PIECE : size_t(std::min<off_t>(off_t(PIECE), end - pos));
				const ssize_t n = ::pread(in, m_buffer.data(), want, pos);
				if (n < 0 && errno == EINTR)
					continue;
				if (n < 0)
					return unreadableFile(outFolder, name, errno);
				if (n == 0)
				{
					ended = true;
					break;
				}
				if (!writeAllAt(out.get(), m_buffer.data(), size_t(n), pos))
					return writeFailed(path, errno);
				pos += n;
			}
			at = pos;
			if (ended || !tellsHoles)
				break;
		}
		// The size, with the hole at the end; a file read to its end has it already.
		if (mayHaveHoles)
		{
			struct stat now;
			const off_t size = std::max(::fstat(in, &now) == 0 ? now.st_size : st.st_size, at);
			if (::ftruncate(out.get(), size) != 0)
				return writeFailed(path, errno);
		}
		if ((m_umask & mode & S_IRWXU) != 0 && ::fchmod(out.get(), mode) != 0)
			return writeFailed(path, errno);
		if (::close(out.release()) != 0)
			return writeFailed(path, errno);
		return COPIED;
	}

	/** Notes err as the reason why copying path failed; FAILED. */
	Piece writeFailed(const std::string& path, int err)
	{
		failed(path, err);
		return FAILED;
	}

	/** Removes the file begun at name in outFolder, as its source could not be read for err; UNREADABLE. */
	Piece unreadableFile(int outFolder, const std::string& name, int err)
	{
		::unlinkat(outFolder, name.c_str(), 0);
		m_readError = err;
		return UNREADABLE;
	}

	/** Copies the link name in inFolder, the entry path, as a link of the same text to name in outFolder. */
	bool copyLink(int inFolder, int outFolder, const std::string& name, const std::string& path)
	{
		std::string target(256, '\0');
		for (;;)
		{
			const ssize_t n = ::readlinkat(inFolder, name.c_str(), &target[0], target.size());
			if (n < 0)
				return errno == ENOENT || unreadable(path, errno);
			if (size_t(n) < target.size())
			{
				target.resize(size_t(n));
				break;
			}
			if (target.size() > PATH_MAX)
				return leftOut(path, std::strerror(ENAMETOOLONG));
			target.resize(target.size() * 2);
		}
		return ::symlinkat(target.c_str(), outFolder, name.c_str()) == 0 || failed(path, errno);
	}

	/** Why a folder is left out for its depth. */
	static lang::String tooDeep()
	{
		return lang::String("more than ") + lang::String(std::to_string(MAX_DEPTH).c_str()) + " folders deep";
	}

	/**
	 * Copies the entry name of the folder inFolder, the entry path, depth
	 * levels below the copied folder, to name in outFolder. Only what it
	 * opened counts: an entry swapped for another kind after it was looked
	 * at is copied, or left out, as that kind.
	 */
	bool copyEntry(int inFolder, int outFolder, const std::string& name, const std::string& path, int depth)
	{
		// An entry that went meanwhile is not there to copy.
		struct stat st;
		if (::fstatat(inFolder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
			return errno == ENOENT || unreadable(path, errno);
		if (S_ISLNK(st.st_mode))
			return copyLink(inFolder, outFolder, name, path);
		// Never opened: a named pipe would wait for a writer, a device may act.
		if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
			return skip(path);
		if (S_ISDIR(st.st_mode) && depth > MAX_DEPTH)
			return leftOut(path, tooDeep());
		// Without waiting (for a writer, a lease) and without following a link it became.
		Descriptor in(::openat(inFolder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
		if (!in.valid() && errno == ELOOP)
			return copyLink(inFolder, outFolder, name, path);
		if (!in.valid())
			return errno == ENOENT || unreadable(path, errno);
		if (::fstat(in.get(), &st) != 0)
			return unreadable(path, errno);
		if (S_ISREG(st.st_mode))
		{
			const Piece result = copyFile(in.get(), st, outFolder, name, path);
			return result == COPIED || (result == UNREADABLE && unreadable(path, m_readError));
		}
		if (!S_ISDIR(st.st_mode))
			return skip(path);
		if (depth > MAX_DEPTH)
			return leftOut(path, tooDeep());
		return copyFolder(in, st, outFolder, name, path, depth);
	}

	/**
	 * Copies the open folder in (its status st), the entry path, depth levels
	 * below the copied folder (0: the copied one), to the new folder name in
	 * outFolder, with everything in it. What cannot be read of the copied
	 * folder itself fails the copy; of a folder below it, as unreadable says.
	 */
	bool copyFolder(Descriptor& in, const struct stat& st, int outFolder, const std::string& name,
		const std::string& path, int depth)
	{
		const auto unreadableFolder = [&](int err)
		{
			return depth == 0 ? unreadableSource(path, err) : unreadable(path, err);
		};
		std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(in.get()), &::closedir);
		if (!dir)
			return unreadableFolder(errno);
		in.release();
		// Owner access while filling it; its carried mode at the end.
		if (::mkdirat(outFolder, name.c_str(), 0700) != 0)
			return failed(path, errno);
		Descriptor out(::openat(outFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
		if (!out.valid())
			return failed(path, errno);
		for (;;)
		{
			errno = 0;
			const dirent* entry = ::readdir(dir.get());
			if (!entry)
			{
				if (errno != 0 && !unreadableFolder(errno))
					return false;
				break;
			}
			const std::string entryName = entry->d_name;
			if (entryName == "." || entryName == "..")
				continue;
			if (stopAsked() || !copyEntry(::dirfd(dir.get()), out.get(), entryName, path + "/" + entryName, depth + 1))
				return false;
		}
		return ::fchmod(out.get(), carriedMode(st.st_mode, m_umask, S_IRWXU)) == 0 || failed(path, errno);
	}
};

/**
 * Removes path with everything in it, at any depth, with two descriptors
 * open at a time (none for an empty folder): into a folder that is not empty, back through ".." (which
 * must be the folder it came from) once it is, never following a link.
 * False when anything stays (or path did not exist: errno ENOENT); then
 * failure, when given and something stays, names the first entry that
 * stayed and why, and errno is the number of that reason.
 */
bool removeTree(const std::string& path, lang::String* failure = nullptr)
{
	int firstError = 0;
	const auto stays = [failure, &firstError](const std::string& entry, int err)
	{
		if (failure && failure->empty())
			*failure = shown(entry) + ": " + std::strerror(err);
		if (firstError == 0)
			firstError = err;
		errno = firstError;
		return false;
	};
	struct stat st;
	if (::lstat(path.c_str(), &st) != 0)
		return errno == ENOENT ? false : stays(path, errno);
	if (!S_ISDIR(st.st_mode))
		return ::unlink(path.c_str()) == 0 || stays(path, errno);
	// An empty folder goes without a descriptor: a copy that failed for want
	// of descriptors leaves one, and its removal must not want more.
	if (::rmdir(path.c_str()) == 0)
		return true;
	/** A folder entered: its name in the one above, its identity, and the names in it that could not be removed. */
	struct Level
	{
		std::string				name;
		dev_t					device;
		ino_t					inode;
		std::set<std::string>	kept;
	};
	std::vector<Level> levels;
	levels.push_back(Level{std::string(), st.st_dev, st.st_ino, {}});
	/** Notes the entry name ("": the folder itself) of the folder entered as staying, for err. */
	const auto keep = [&](const std::string& name, int err)
	{
		std::string entry = path;
		for (size_t i = 1; i < levels.size(); ++i)
			entry += "/" + levels[i].name;
		if (!name.empty())
			entry += "/" + name;
		stays(entry, err);
		levels.back().kept.insert(name);
	};
	Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
	if (!folder.valid())
		return stays(path, errno);
	for (;;)
	{
		Level& here = levels.back();
		// Everything in it that goes at once; the first folder that is not empty to go into.
		std::string into;
		for (bool removed = true; removed && into.empty();)
		{
			removed = false;
			std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(::dup(folder.get())), &::closedir);
			if (!dir)
			{
				keep(std::string(), errno);
				break;
			}
			::rewinddir(dir.get());
			for (;;)
			{
				errno = 0;
				const dirent* entry = ::readdir(dir.get());
				if (!entry)
				{
					if (errno != 0)
						keep(std::string(), errno);
					break;
				}
				const std::string name = entry->d_name;
				if (name == "." || name == ".." || here.kept.count(name))
					continue;
				struct stat s;
				if (::fstatat(folder.get(), name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0)
				{
					if (errno != ENOENT)
						keep(name, errno);
					continue;
				}
				const int flags = S_ISDIR(s.st_mode) ? AT_REMOVEDIR : 0;
				if (::unlinkat(folder.get(), name.c_str(), flags) == 0 || errno == ENOENT)
					removed = true;
				else if (flags != 0 && (errno == ENOTEMPTY || errno == EEXIST))
				{
					into = name;
					break;
				}
				else
					keep(name, errno);
			}
		}
		if (!into.empty())
		{
			Descriptor sub(::openat(folder.get(), into.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
			struct stat s;
			if (!sub.valid() || ::fstat(sub.get(), &s) != 0)
			{
				keep(into, errno);
				continue;
			}
			folder.reset(sub.release());
			levels.push_back(Level{into, s.st_dev, s.st_ino, {}});
			continue;
		}
		if (levels.size() == 1)
			break;
		// Emptied as far as it goes: back up, where it goes too unless something in it stayed.
		const Level done = levels.back();
		levels.pop_back();
		folder.reset(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
		struct stat s;
		if (!folder.valid() || ::fstat(folder.get(), &s) != 0)
			return stays(path, errno);
		if (s.st_dev != levels.back().device || s.st_ino != levels.back().inode)
			return stays(path, ESTALE);
		if (!done.kept.empty())
			levels.back().kept.insert(done.name);
	}
	folder.reset();
	if (!levels.back().kept.empty())
	{
		errno = firstError;
		return false;
	}
	return ::rmdir(path.c_str()) == 0 || stays(path, errno);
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

/** A folder open for reading (openFolder); closed when it goes. */
class OpenedFolder : public FileManager::OpenFolder
{
public:
	explicit OpenedFolder(int fd) : m_fd(fd) {}
	~OpenedFolder() override {::close(m_fd);}
	int descriptor() const override {return m_fd;}

private:
	int m_fd;

	OpenedFolder(const OpenedFolder&) = delete;
	OpenedFolder& operator=(const OpenedFolder&) = delete;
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

namespace
{

/** The kind of entry of the mode st_mode. */
FileManager::Kind kindOfMode(mode_t mode)
{
	return S_ISDIR(mode) ? FileManager::FOLDER : S_ISREG(mode) ? FileManager::FILE :
		S_ISLNK(mode) ? FileManager::LINK : FileManager::SPECIAL;
}

} // namespace

FileManager::PathInfo PosixFileManager::lookAt(const lang::String& path)
{
	PathInfo info;
	struct stat st;
	if (path.empty() || ::lstat(path.c_str(), &st) != 0)
	{
		info.error = path.empty() ? ENOENT : errno;
		return info;
	}
	info.kind = kindOfMode(st.st_mode);
	if (info.kind != LINK)
		return info;
	std::string text(256, '\0');
	for (;;)
	{
		const ssize_t n = ::readlink(path.c_str(), &text[0], text.size());
		if (n < 0)
		{
			text.clear();
			break;
		}
		if (size_t(n) < text.size())
		{
			text.resize(size_t(n));
			break;
		}
		if (text.size() > PATH_MAX)
			break;
		text.resize(text.size() * 2);
	}
	info.linkText = lang::String(text.c_str(), int(text.size()));
	if (::stat(path.c_str(), &st) == 0)
		info.leadsTo = kindOfMode(st.st_mode);
	else
		info.linkError = errno;
	return info;
}

std::unique_ptr<FileManager::OpenFolder> PosixFileManager::openFolder(const lang::String& path)
{
	if (path.empty())
	{
		errno = ENOENT;
		return nullptr;
	}
	// O_DIRECTORY: what is no folder (a named pipe, a device) is not opened.
	const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return nullptr;
	try
	{
		return std::unique_ptr<OpenFolder>(new OpenedFolder(fd));
	}
	catch (const std::bad_alloc&)
	{
		::close(fd);
		throw;
	}
}

bool PosixFileManager::copy(const lang::String& from, const lang::String& to, CopyReport* report, const Stop& stop)
{
	struct stat st;
	if (from.empty() || to.empty())
		return false;
	if (::lstat(to.c_str(), &st) == 0)
	{
		if (report)
		{
			report->failure = lang::printable(to) + " exists already";
			report->error = EEXIST;
		}
		return false;
	}
	const std::string source = canonical(from.c_str());
	const std::string target = canonical(to.c_str());
	if (target == source || target.compare(0, source.size() + 1, source + "/") == 0)
	{
		if (report)
		{
			report->failure = lang::printable(to) + " is inside " + lang::printable(from);
			report->error = EINVAL;
		}
		return false;
	}
	TreeCopy tree(report, stop);
	if (tree.run(std::string(from.c_str(), size_t(from.length())), std::string(to.c_str(), size_t(to.length()))))
		return true;
	removeTree(to.c_str());
	if (report && tree.stopped())
	{
		report->stopped = true;
		report->failure = lang::String();
		report->error = 0;
	}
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
	if (isFolder(p))
		return true;
	errno = EEXIST;
	return false;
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
	{
		errno = EEXIST;
		return false;
	}
	return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileManager::remove(const lang::String& path, lang::String* failure)
{
	if (path.empty())
	{
		errno = ENOENT;
		return false;
	}
	return removeTree(path.c_str(), failure);
}

std::unique_ptr<FileManager::Lock> PosixFileManager::lockFolder(const lang::String& path,
	const std::function<void()>& waiting, const Stop& stop)
{
	if (path.empty())
	{
		errno = ENOENT;
		return nullptr;
	}
	Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (!folder.valid())
		return nullptr;
	// At once when free; told, then waited for, when another lock holds it.
	int result;
	do
		result = ::flock(folder.get(), LOCK_EX | LOCK_NB);
	while (result != 0 && errno == EINTR);
	if (result != 0 && errno == EWOULDBLOCK)
	{
		if (waiting)
			waiting();
		if (!stop)
		{
			do
				result = ::flock(folder.get(), LOCK_EX);
			while (result != 0 && errno == EINTR);
		}
		else
		{
			// Tried again and again, so that stop is asked while it waits
			// (a signal need not interrupt a waiting flock).
			for (;;)
			{
				if (stop())
					return nullptr;
				result = ::flock(folder.get(), LOCK_EX | LOCK_NB);
				if (result == 0 || (errno != EWOULDBLOCK && errno != EINTR))
					break;
				std::this_thread::sleep_for(LOCK_POLL);
			}
		}
	}
	if (result != 0)
	{
		// What the caller reads, past the close.
		const int err = errno;
		folder.reset();
		errno = err;
		return nullptr;
	}
	return std::unique_ptr<Lock>(new FolderLock(folder.release()));
}

} // platform
