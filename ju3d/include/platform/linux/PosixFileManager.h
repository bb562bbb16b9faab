#ifndef PLATFORM_LINUX_POSIXFILEMANAGER_H
#define PLATFORM_LINUX_POSIXFILEMANAGER_H

#include <platform/FileManager.h>

namespace platform
{

/**
 * FileManager on POSIX file systems. Copies keep the files' permission bits
 * and their holes (where the file system tells them), and copy symbolic
 * links as links (the one copied, when a link, is followed); FIFOs, sockets
 * and devices are left out, unopened. An entry is opened without waiting
 * and without following a link, and copied as what it turned out to be.
 * Entries that cannot be read for a reason that is no shortage
 * (FileManager::isShortage), and folders more than 64 levels below the
 * copied one, are left out with the reason (strerror). Copies and removals
 * go through the folders' descriptors, so depth beyond the longest path
 * name does not stop them. A failed copy's report names the entry and the
 * system's reason. A folder is never copied into itself. New folders get
 * mode 0755 less the process's umask. A folder's lock is the exclusive
 * flock of the open folder (it needs the folder to be readable); with a
 * stop, the wait for it tries again every 50 ms.
 */
class PosixFileManager : public FileManager
{
public:
	bool exists(const lang::String& path) override;
	PathInfo lookAt(const lang::String& path) override;
	std::unique_ptr<OpenFolder> openFolder(const lang::String& path) override;
	bool copy(const lang::String& from, const lang::String& to, CopyReport* report = nullptr,
		const Stop& stop = nullptr) override;
	bool createFolder(const lang::String& path, bool intermediates) override;
	bool rename(const lang::String& from, const lang::String& to) override;
	bool remove(const lang::String& path, lang::String* failure = nullptr) override;
	std::unique_ptr<Lock> lockFolder(const lang::String& path, const std::function<void()>& waiting = nullptr,
		const Stop& stop = nullptr) override;
};

} // platform

#endif
