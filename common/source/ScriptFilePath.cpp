#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cerrno>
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

enum Resolution
{
	STAYS_INSIDE,
	LEADS_OUT,
	/** The system cannot tell (no openat2, or a filter refusing it). */
	UNKNOWN
};

bool isSeparator( char c )
{
	return c == '/' || c == '\\';
}

[[noreturn]] void refuse( const lang::String& name, const char* reason )
{
	lang::throwError(io::IOException(lang::Format("Refused file name \"{0}\": {1}", name, reason)));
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

/**
 * path, checked to lie below folder: folder is the folder joined with ""
 * (so it ends in "/"; empty for the working directory), path the joined name.
 */
lang::String checkedPath( const lang::String& folder, const lang::String& path, const lang::String& name )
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
	if (leadsOutOfFolder(folder, full + prefix))
		refuse(name, "a link in its path leads out of its folder");
	return path;
}

/** The folder's path for the system: "." for the working directory. */
std::string folderForSystem( const lang::String& folder )
{
	return folder.length() > 0 ? std::string(folder.c_str()) : std::string(".");
}

/** The system's own resolution below the folder: openat2 with RESOLVE_BENEATH. */
Resolution resolveBySystem( const lang::String& folder, const char* relative )
{
	const int folderFd = ::open(folderForSystem(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	if (folderFd < 0)
		return UNKNOWN;
	struct open_how how;
	std::memset(&how, 0, sizeof(how));
	how.flags = O_PATH | O_CLOEXEC;
	how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
	Resolution result = UNKNOWN;
	for (int attempt = 0; attempt < RESOLVE_ATTEMPTS; ++attempt)
	{
		const long fd = ::syscall(SYS_openat2, folderFd, relative, &how, sizeof(how));
		const int err = errno;
		if (fd >= 0)
		{
			::close(static_cast<int>(fd));
			result = STAYS_INSIDE;
			break;
		}
		if (err == EAGAIN || err == EINTR)
			continue;
		if (err == EXDEV)
			result = LEADS_OUT;
		else if (err == ENOSYS || err == EPERM || err == EINVAL || err == E2BIG)
			result = UNKNOWN;
		else
			// A missing name, a file in the middle, no access, a loop: the
			// resolution stops inside, and the file operation fails there.
			result = STAYS_INSIDE;
		break;
	}
	::close(folderFd);
	return result;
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

/** The target of the link at path; false when it cannot be read. */
bool readLink( const std::string& path, off_t size, std::string& target )
{
	target.assign(static_cast<size_t>(size > 0 ? size : 255) + 1, '\0');
	const ssize_t n = ::readlink(path.c_str(), &target[0], target.size());
	if (n < 0 || static_cast<size_t>(n) >= target.size())
		return false;
	target.resize(static_cast<size_t>(n));
	return true;
}

/** The same resolution name by name, with lstat and readlink. */
Resolution resolveByComponents( const lang::String& folder, const char* relative )
{
	// The place reached so far: names of folders below the folder, none a link.
	std::vector<std::string> at;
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
			if (at.empty())
				return LEADS_OUT;
			at.pop_back();
			continue;
		}
		std::string path = folderForSystem(folder);
		for (const std::string& n : at)
			path += "/" + n;
		path += "/" + name;
		struct stat info;
		if (::lstat(path.c_str(), &info) != 0)
			return STAYS_INSIDE;
		if (!S_ISLNK(info.st_mode))
		{
			if (!S_ISDIR(info.st_mode))
				return STAYS_INSIDE;
			at.push_back(name);
			continue;
		}
		std::string target;
		if (++links > MAX_LINKS || !readLink(path, info.st_size, target) || target.empty())
			return STAYS_INSIDE;
		if (target[0] == '/')
			return LEADS_OUT;
		const std::deque<std::string> names = namesOf(target);
		ahead.insert(ahead.begin(), names.begin(), names.end());
	}
	return STAYS_INSIDE;
}

} // namespace

bool leadsOutOfFolder( const lang::String& folder, const lang::String& relative, bool byComponents )
{
	Resolution result = byComponents ? UNKNOWN : resolveBySystem(folder, relative.c_str());
	if (result == UNKNOWN)
		result = resolveByComponents(folder, relative.c_str());
	return result == LEADS_OUT;
}

lang::String dataFilePath( const framework::App& app, const lang::String& name, const char* suffix )
{
	return checkedPath(app.path(""), app.path(relativeName(name, suffix)), name);
}

lang::String saveFilePath( const lang::String& name )
{
	const lang::String& root = io::AppDataOutputStream::m_rootPath;
	return checkedPath(io::PathName(root, lang::String()).toString(), io::PathName(root, relativeName(name, "")).toString(),
		name);
}
