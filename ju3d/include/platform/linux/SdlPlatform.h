#ifndef PLATFORM_LINUX_SDLPLATFORM_H
#define PLATFORM_LINUX_SDLPLATFORM_H

#include <platform/Platform.h>
#include <platform/linux/PosixFileManager.h>

#include <memory>

namespace platform
{

class SdlApplication;

/**
 * The platform on Linux: SDL2 on its X11 video driver (forced; OpenGL goes
 * through GLX), POSIX files, the user's data under $XDG_DATA_HOME or
 * ~/.local/share.
 *
 * SDL's window, event, cursor and mouse-mode calls are made on the main thread
 * only. Other threads wake the run loop through an eventfd of its own (a task
 * posted, an end asked for), not through SDL's event queue, and touch SDL only,
 * holding a view's context lock, for the OpenGL calls of that view (making it
 * current, swapping).
 *
 * Full screen: windows offer the system's full-screen mode, realised as SDL's
 * desktop full screen. Options::systemFullScreen false makes windows refuse it,
 * so that callers take their own path (a borderless window covering the screen).
 */
class SdlPlatform : public Platform
{
public:
	struct Options
	{
		/** The absolute resource folder: a program's own folder (executableFolder). */
		lang::String resourceFolder;
		/** The bundle identifier (see platform::BundleSettings). */
		lang::String bundleIdentifier;
		/** The program's display name (see platform::BundleSettings). */
		lang::String displayName;
		/** Windows offer the system full screen (false only to test the other path). */
		bool systemFullScreen = true;
	};

	explicit SdlPlatform(const Options& options);
	/** Closes what callers left open and shuts the window system down. */
	~SdlPlatform() override;

	int run(ApplicationDelegate& delegate) override;
	void post(std::function<void()> task) override;
	void terminate(int status) override;
	/**
	 * A termination signal (SIGTERM, SIGINT, SIGHUP) came, or the window
	 * system went (the connection to its server broke; on the main thread
	 * also a break that only the connection's descriptor shows yet). Cheap
	 * enough to ask per file of a copy: no request to the server while its
	 * connection is there.
	 */
	bool terminationAsked() const override;
	bool isMainThread() const override;
	Rect screenFrame() const override;
	std::unique_ptr<Window> createWindow(const Rect& content, Window::Style style,
		const lang::String& title, const PixelFormat& pixelFormat) override;
	std::unique_ptr<DisplayLink> createDisplayLink(std::function<void()> callback) override;
	bool captureMouse(bool capture) override;
	void log(const lang::String& message) override;
	lang::String resourceFolder() const override;
	lang::String bundleIdentifier() const override;
	lang::String bundleDisplayName() const override;
	lang::String applicationSupportFolder() const override;
	FileManager& fileManager() override;

	/**
	 * Makes the termination signals, SIGTERM, SIGINT and SIGHUP, the
	 * platform's for the rest of the process, where the process leaves them
	 * to the system: a program's first step, on its main thread before any
	 * other thread starts. System calls only, so that it may run before any
	 * constructor (from a program's pre-initialisation function); a second
	 * call keeps what the first took, and the signals since. From then on a
	 * termination signal ends the application that runs or will run, at any
	 * moment of its start and its end, and leaves the status that it ends
	 * with; before, and without this call, the signals are the platform's
	 * while its run loop runs. The handler restarts the calls it interrupts.
	 */
	static void takeTerminationSignals();

	/**
	 * Any thread: a termination signal came since the signals were taken
	 * (terminationAsked without a platform).
	 */
	static bool terminationSignalled();

	/**
	 * The SDL window id of a window that this platform made (0 for any other):
	 * lets tests address events they inject to it.
	 */
	static unsigned windowID(const Window& window);

	/**
	 * The user's folder for application data, as the desktop's convention
	 * has it: userDataFolder(getenv("XDG_DATA_HOME"), getenv("HOME")).
	 */
	static lang::String userDataFolder();

	/**
	 * The user's folder for application data from these values (null: not
	 * set): dataHome when it is absolute; else home plus "/.local/share"
	 * when home is absolute; else the home folder of the user's entry in
	 * the password database plus "/.local/share". Trailing slashes are
	 * dropped; a dataHome of "/" alone is passed over. "" when no source
	 * names an absolute folder.
	 */
	static lang::String userDataFolder(const char* dataHome, const char* home);

	/**
	 * The folder of the running program's file (/proc/self/exe, symbolic
	 * links resolved), without a trailing slash but for "/": where a program finds its
	 * resources, as a bundle's sit beside its program, so that the program's
	 * folder can be copied or moved anywhere. "" when the system does not tell.
	 */
	static lang::String executableFolder();

private:
	Options m_options;
	PosixFileManager m_files;
	std::unique_ptr<SdlApplication> m_app;

	SdlPlatform(const SdlPlatform&) = delete;
	SdlPlatform& operator=(const SdlPlatform&) = delete;
};

} // platform

#endif
