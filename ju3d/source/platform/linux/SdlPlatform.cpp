#include <platform/linux/SdlPlatform.h>

#include "SdlApplication.h"
#include "SdlWindow.h"

#include <platform/DisplayLink.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <malloc.h>
#include <pwd.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Memory that the program frees at the top of the heap stays with it up to
// this much instead of going back to the kernel. The OpenGL driver allocates
// and frees its per-frame buffers (vertex uploads, binned scenes: tens to a
// few hundred MiB a frame on a software rasteriser) every frame; returned to
// the kernel, they come back as fresh pages that fault on first touch, every
// frame. The value bounds what an idle program keeps; it costs nothing until
// that memory has been used once.
const int KEEP_FREED_BYTES = 256 << 20;

void keepFreedMemory()
{
	static std::once_flag once;
	std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, KEEP_FREED_BYTES); });
}

/** An absolute folder without its trailing slashes; "" for the root, so that a name appended with "/" stays absolute. */
lang::String withoutTrailingSlashes(const char* folder)
{
	lang::String result(folder);
	while (result.length() > 0 && result[result.length() - 1] == '/')
		result.resize(result.length() - 1);
	return result;
}

} // namespace

SdlPlatform::SdlPlatform(const Options& options) :
	m_options(options),
	m_app((keepFreedMemory(), new SdlApplication(options.systemFullScreen)))
{
}

SdlPlatform::~SdlPlatform()
{
}

int SdlPlatform::run(ApplicationDelegate& delegate)
{
	return m_app->run(delegate);
}

void SdlPlatform::post(std::function<void()> task)
{
	m_app->post(std::move(task));
}

void SdlPlatform::terminate(int status)
{
	m_app->terminate(status);
}

bool SdlPlatform::terminationAsked() const
{
	return SdlApplication::terminationSignalled() || m_app->windowSystemGone();
}

void SdlPlatform::takeTerminationSignals()
{
	SdlApplication::takeTerminationSignals();
}

bool SdlPlatform::terminationSignalled()
{
	return SdlApplication::terminationSignalled();
}

bool SdlPlatform::isMainThread() const
{
	return m_app->isMainThread();
}

Rect SdlPlatform::screenFrame() const
{
	return m_app->screenFrame();
}

std::unique_ptr<Window> SdlPlatform::createWindow(const Rect& content, Window::Style style,
	const lang::String& title, const PixelFormat& pixelFormat)
{
	return m_app->createWindow(content, style, title, pixelFormat);
}

std::unique_ptr<DisplayLink> SdlPlatform::createDisplayLink(std::function<void()> callback)
{
	return m_app->createDisplayLink(std::move(callback));
}

bool SdlPlatform::captureMouse(bool capture)
{
	return m_app->captureMouse(capture);
}

void SdlPlatform::log(const lang::String& message)
{
	SdlApplication::log(message.c_str());
}

lang::String SdlPlatform::resourceFolder() const
{
	return m_options.resourceFolder;
}

lang::String SdlPlatform::bundleIdentifier() const
{
	return m_options.bundleIdentifier;
}

lang::String SdlPlatform::bundleDisplayName() const
{
	return m_options.displayName;
}

lang::String SdlPlatform::applicationSupportFolder() const
{
	return userDataFolder();
}

FileManager& SdlPlatform::fileManager()
{
	return m_files;
}

unsigned SdlPlatform::windowID(const Window& window)
{
	const SdlWindow* w = dynamic_cast<const SdlWindow*>(&window);
	return w ? w->id() : 0;
}

lang::String SdlPlatform::userDataFolder()
{
	return userDataFolder(::getenv("XDG_DATA_HOME"), ::getenv("HOME"));
}

lang::String SdlPlatform::userDataFolder(const char* dataHome, const char* home)
{
	if (dataHome && dataHome[0] == '/')
	{
		// The root itself is passed over: the next source answers.
		const lang::String folder = withoutTrailingSlashes(dataHome);
		if (folder.length() > 0)
			return folder;
	}
	if (home && home[0] == '/')
		return withoutTrailingSlashes(home) + "/.local/share";
	long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
	if (size < 1024)
		size = 1024;
	std::vector<char> buffer(static_cast<size_t>(size));
	struct passwd entry;
	struct passwd* found = nullptr;
	for (;;)
	{
		const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
		if (error == ERANGE && buffer.size() < (1u << 20))
		{
			buffer.resize(buffer.size() * 2);
			continue;
		}
		if (error != 0)
			found = nullptr;
		break;
	}
	if (!found || !found->pw_dir || found->pw_dir[0] != '/')
		return lang::String();
	return withoutTrailingSlashes(found->pw_dir) + "/.local/share";
}

lang::String SdlPlatform::executableFolder()
{
	std::vector<char> buffer(256);
	for (;;)
	{
		const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
		if (n < 0)
			return lang::String();
		if (static_cast<size_t>(n) < buffer.size())
		{
			buffer.resize(static_cast<size_t>(n));
			break;
		}
		if (buffer.size() >= (1u << 20))
			return lang::String();
		buffer.resize(buffer.size() * 2);
	}
	// A program file replaced or removed while it runs reads "<path> (deleted)":
	// its folder is still the part before the last slash.
	const std::string path(buffer.begin(), buffer.end());
	const size_t slash = path.rfind('/');
	if (path.empty() || path[0] != '/' || slash == std::string::npos)
		return lang::String();
	return lang::String(slash == 0 ? "/" : path.substr(0, slash).c_str());
}

} // platform
