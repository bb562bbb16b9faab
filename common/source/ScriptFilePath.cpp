#include "ScriptFilePath.h"

#include "AtomicFile.h"
#include "SystemErrorText.h"

#include <framework/App.h>
#include <io/AppDataOutputStream.h>
#include <io/FileNotFoundException.h>
#include <io/IOException.h>
#include <io/pathInFolder.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

/** The links followed on one path before the system gives up on it (its own limit, ELOOP). */
const int MAX_LINKS = 40;

/** How often a resolution that a concurrent rename disturbed is tried again. */
const int RESOLVE_ATTEMPTS = 8;

/** openBySystem: the system offers no resolution below a folder (no openat2, or a filter refusing it). */
const int SYSTEM_CANNOT = -2;

/** walkByComponents: the last name changed while it was opened; the walk is made again. */
const int AGAIN = -3;

const char* const LINK_LEADS_OUT = "a link in its path leads out of its folder";

bool isSeparator( char c )
{
	return c == '/' || c == '\\';
}

[[noreturn]] void refuse( const lang::String& name, const char* reason )
{
	lang::throwError(io::IOException(lang::Format("Refused file name \"{0}\": {1}", lang::printable(name), reason)));
}

/** The name without its leading separators, up to its first zero byte, followed by suffix; never empty. */
lang::String relativeName( const lang::String& name, const char* suffix )
{
	const char* text = name.c_str();
	while (isSeparator(*text))
		++text;
	if (*text == 0)
		refuse(name, "it names no file");
	lang::String relative(text);
	relative.append(suffix);
	return relative;
}

bool leadsOutBelow( int folderFd, const char* relative, bool byComponents );

/**
 * Refuses path unless it lies below folder, by its names and as the system
 * resolves it now below folderFd, the folder's descriptor (none: -1, where
 * nothing can be opened below it): folder is the folder joined with "" (so
 * it ends in "/"; empty for the working directory), path the joined name.
 */
void checkPath( const lang::String& folder, int folderFd, const lang::String& path, const lang::String& name )
{
	const size_t prefix = std::strlen(folder.c_str());
	const char* full = path.c_str();
	if (std::strncmp(full, folder.c_str(), prefix) != 0 || isSeparator(full[prefix]))
		refuse(name, "it leads out of its folder");

	// The depth below the folder, segment by segment, by the names alone;
	// symbolic links on the way are followed afterwards (leadsOutOfFolder).
	int depth = 0;
	for (const char* p = full + prefix; *p;)
	{
		const char* end = p;
		while (*end && !isSeparator(*end))
			++end;
		const size_t length = static_cast<size_t>(end - p);
		if (length == 2 && p[0] == '.' && p[1] == '.')
		{
			if (--depth < 0)
				refuse(name, "it leads out of its folder");
		}
		else if (length > 0 && !(length == 1 && p[0] == '.'))
		{
			++depth;
		}
		p = *end ? end + 1 : end;
	}
	if (depth == 0)
		refuse(name, "it names no file");
	if (folderFd >= 0 && leadsOutBelow(folderFd, full + prefix, false))
		refuse(name, LINK_LEADS_OUT);
}

/**
 * The folder's path for the system: "." for the working directory, and
 * without the "/" that ends the joined folder, which a folder of the
 * longest path the system takes would not fit beside.
 */
std::string folderForSystem( const lang::String& folder )
{
	std::string path = folder.length() > 0 ? std::string(folder.c_str()) : std::string(".");
	if (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return path;
}

/** A descriptor of the folder itself (O_PATH), or -1 with errno. */
int openFolder( const lang::String& folder )
{
	return ::open(folderForSystem(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

/** Closes a descriptor when it goes. */
class Descriptor
{
public:
	explicit Descriptor( int fd ) : m_fd(fd)	{}
	~Descriptor()
	{
		if (m_fd >= 0)
		{
			const int err = errno;
			::close(m_fd);
			errno = err;
		}
	}
	int		get() const		{return m_fd;}
	/** The descriptor, no longer closed here. */
	int		release()
	{
		const int fd = m_fd;
		m_fd = -1;
		return fd;
	}

private:
	int		m_fd;

	Descriptor( const Descriptor& );
	Descriptor& operator=( const Descriptor& );
};

/**
 * The system's own resolution below the folder (openat2 with
 * RESOLVE_BENEATH); SYSTEM_CANNOT when the system offers none (no openat2,
 * or a filter refusing it).
 */
int openBySystem( int folderFd, const char* relative, int flags )
{
	struct open_how how;
	std::memset(&how, 0, sizeof(how));
	how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
	for (int attempt = 1;; ++attempt)
	{
		const long fd = ::syscall(SYS_openat2, folderFd, relative, &how, sizeof(how));
		if (fd >= 0)
			return static_cast<int>(fd);
		const int err = errno;
		// EAGAIN: a rename meanwhile may have moved a ".." of the way.
		if ((err == EAGAIN || err == EINTR) && attempt < RESOLVE_ATTEMPTS)
			continue;
		if (err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG)
			return SYSTEM_CANNOT;
		errno = err;
		return -1;
	}
}

/** The names of a path, in order ("a//b/." gives "a", "", "b", "."). */
std::deque<std::string> namesOf( const std::string& path )
{
	std::deque<std::string> names;
	size_t start = 0;
	for (;;)
	{
		const size_t slash = path.find('/', start);
		names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
		if (slash == std::string::npos)
			return names;
		start = slash + 1;
	}
}

/** True when names holds nothing but "" and ".". */
bool onlyHere( const std::deque<std::string>& names )
{
	for (const std::string& name : names)
		if (!name.empty() && name != ".")
			return false;
	return true;
}

/** The folders a resolution name by name went through, below its start; closed when it goes. */
class FolderStack
{
public:
	~FolderStack()
	{
		const int err = errno;
		for (int fd : m_fds)
			::close(fd);
		errno = err;
	}
	bool	empty() const				{return m_fds.empty();}
	/** The folder reached: the innermost, or start. */
	int		top( int start ) const		{return m_fds.empty() ? start : m_fds.back();}
	void	push( int fd )				{m_fds.push_back(fd);}
	void	pop()
	{
		::close(m_fds.back());
		m_fds.pop_back();
	}

private:
	std::vector<int>	m_fds;
};

/**
 * One resolution name by name (see openByComponents); AGAIN when the last
 * name became a link between looking at it and opening it.
 */
int walkByComponents( int folderFd, const char* relative, int flags )
{
	FolderStack folders;
	std::deque<std::string> ahead = namesOf(relative);
	int links = 0;
	while (!ahead.empty())
	{
		const std::string name = ahead.front();
		ahead.pop_front();
		if (name.empty() || name == ".")
			continue;
		if (name == "..")
		{
			if (folders.empty())
			{
				errno = EXDEV;
				return -1;
			}
			folders.pop();
			continue;
		}
		const int at = folders.top(folderFd);
		// The name itself, not what it may point to.
		Descriptor entry(::openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
		struct stat info;
		if (entry.get() < 0 || ::fstat(entry.get(), &info) != 0)
			return -1;
		if (S_ISLNK(info.st_mode))
		{
			char target[PATH_MAX + 1];
			const ssize_t length = ++links > MAX_LINKS ? -1 : ::readlinkat(entry.get(), "", target, PATH_MAX);
			if (length < 0)
			{
				if (links > MAX_LINKS)
					errno = ELOOP;
				return -1;
			}
			if (length == 0 || target[0] == '/')
			{
				errno = length == 0 ? ENOENT : EXDEV;
				return -1;
			}
			const std::deque<std::string> names = namesOf(std::string(target, static_cast<size_t>(length)));
			ahead.insert(ahead.begin(), names.begin(), names.end());
			continue;
		}
		if (onlyHere(ahead))
		{
			// The last name, no link when looked at: opened as it is now,
			// which a link put in its place meanwhile makes fail.
			const int fd = ::openat(at, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
			struct stat now;
			if (fd >= 0 && ::fstat(fd, &now) == 0 && S_ISLNK(now.st_mode))
			{
				::close(fd);
				return AGAIN;
			}
			if (fd < 0 && (errno == ELOOP || (errno == ENOTDIR && S_ISDIR(info.st_mode))))
				return AGAIN;
			return fd;
		}
		if (!S_ISDIR(info.st_mode))
		{
			errno = ENOTDIR;
			return -1;
		}
		folders.push(entry.release());
	}
	// The way ended in a folder ("a/.." or ".").
	return ::openat(folders.top(folderFd), ".", flags | O_CLOEXEC);
}

/**
 * The same resolution name by name, from folderFd: each name opened
 * without following it (O_PATH, O_NOFOLLOW) from the descriptor of the
 * folder before it, each link read through its own descriptor and its
 * target resolved in its place, ".." back to the folder before. No path is
 * looked up twice, so no rename meanwhile can lead it out.
 */
int openByComponents( int folderFd, const char* relative, int flags )
{
	for (int attempt = 0; attempt < RESOLVE_ATTEMPTS; ++attempt)
	{
		const int fd = walkByComponents(folderFd, relative, flags);
		if (fd != AGAIN)
			return fd;
	}
	errno = EAGAIN;
	return -1;
}

/**
 * Opens relative below the folder open as folderFd with flags (O_CLOEXEC
 * added), following links only while they stay below it. Returns the
 * descriptor, or -1 with errno: EXDEV when the way leads out, else the
 * system's error where the resolution or the open stopped.
 */
int openBelow( int folderFd, const char* relative, int flags, bool byComponents )
{
	if (!byComponents)
	{
		const int fd = openBySystem(folderFd, relative, flags);
		if (fd != SYSTEM_CANNOT)
			return fd;
	}
	return openByComponents(folderFd, relative, flags);
}

/** True when relative leads out of the folder open as folderFd (see leadsOutOfFolder). */
bool leadsOutBelow( int folderFd, const char* relative, bool byComponents )
{
	const Descriptor fd(openBelow(folderFd, relative, O_PATH, byComponents));
	return fd.get() < 0 && errno == EXDEV;
}

} // namespace

ScriptFilePath::ScriptFilePath( const lang::String& folder, const lang::String& path, const lang::String& name,
	int folderFd, int unreachable ) :
	m_folder(folder),
	m_path(path),
	m_name(name),
	m_folderFd(folderFd),
	m_unreachable(unreachable)
{
}

const char* ScriptFilePath::relative() const
{
	return m_path.c_str() + std::strlen(m_folder.c_str());
}

int ScriptFilePath::folder( int& opened ) const
{
	opened = m_folderFd == BY_PATH ? openFolder(m_folder) : -1;
	if (m_folderFd == BY_PATH)
		return opened;
	errno = m_unreachable;
	return m_folderFd;
}

int ScriptFilePath::openForReading() const
{
	int opened;
	const int folderFd = folder(opened);
	const Descriptor openedFd(opened);
	if (folderFd < 0)
		return -1;
	const int fd = openBelow(folderFd, relative(), O_RDONLY | O_NONBLOCK | O_NOCTTY, false);
	if (fd < 0)
	{
		if (errno == EXDEV)
			refuse(m_name, LINK_LEADS_OUT);
		return -1;
	}
	// Only the open must not wait for a writer.
	const int flags = ::fcntl(fd, F_GETFL);
	if (flags != -1)
		::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	return fd;
}

void ScriptFilePath::replace( const void* data, int size ) const
{
	// The folder that holds the file, found once; the file's name in it.
	const std::string relative(this->relative());
	const size_t slash = relative.rfind('/');
	const std::string holder = slash == std::string::npos ? std::string(".") : relative.substr(0, slash);
	const lang::String name = slash == std::string::npos ? relative.c_str() : relative.c_str() + slash + 1;
	int fd = -1;
	{
		int opened;
		const int folderFd = folder(opened);
		const Descriptor openedFd(opened);
		if (folderFd >= 0)
			fd = openBelow(folderFd, holder.c_str(), O_PATH | O_DIRECTORY, false);
	}
	const Descriptor holderFd(fd);
	if (holderFd.get() < 0)
	{
		const int err = errno;
		if (err == EXDEV)
			refuse(m_name, LINK_LEADS_OUT);
		lang::throwError(io::FileNotFoundException(lang::Format("Failed to open a temporary file for {0} with errno {1} ({2})",
			lang::printable(m_path), err, systemErrorText(err))));
	}
	writeFileAtomically(holderFd.get(), name, m_path, data, size);
}

bool leadsOutOfFolder( const lang::String& folder, const lang::String& relative, bool byComponents )
{
	const Descriptor folderFd(openFolder(folder));
	return folderFd.get() >= 0 && leadsOutBelow(folderFd.get(), relative.c_str(), byComponents);
}

ScriptFilePath dataFilePath( const framework::App& app, const lang::String& name, const char* suffix )
{
	const lang::String folder = app.path("");
	const lang::String path = app.path(relativeName(name, suffix));
	{
		const Descriptor folderFd(openFolder(folder));
		checkPath(folder, folderFd.get(), path, name);
	}
	return ScriptFilePath(folder, path, name, ScriptFilePath::BY_PATH, 0);
}

ScriptFilePath saveFilePath( const lang::String& name, int folderFd, int unreachable )
{
	const lang::String& root = io::AppDataOutputStream::m_rootPath;
	const lang::String folder = io::pathInFolder(root, lang::String());
	const lang::String path = io::pathInFolder(root, relativeName(name, ""));
	checkPath(folder, folderFd, path, name);
	return ScriptFilePath(folder, path, name, folderFd < 0 ? -1 : folderFd, unreachable);
}
