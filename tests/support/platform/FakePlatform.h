#ifndef PLATFORMTEST_FAKEPLATFORM_H
#define PLATFORMTEST_FAKEPLATFORM_H

#include "platform/CallLog.h"
#include "platform/FakeFileManager.h"

#include <platform/Platform.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform
{
class ApplicationDelegate;
}

namespace platformtest
{

class FakeDisplayLink;
class FakeGLView;
class FakeWindow;

/**
 * A platform for tests of code written against platform::Platform: it records
 * every call with its thread (calls()), answers from scripted values, and fires
 * the application's callbacks and the views' input when the test says so.
 *
 * Two ways to drive it:
 * - by hand, without run: setDelegate, then fire... calls and runPosted();
 * - with run: didFinishLaunching, then the posted tasks in order (waiting for
 *   them) until terminate, then willTerminate; as the real run loop.
 *
 * The main thread is the thread that made the platform (setMainThread changes
 * it); calls of main-thread operations from other threads are recorded as such
 * (CallLog::violations).
 *
 * Texts recorded: "createWindow X,Y WxH TITLED|BORDERLESS title", "screenFrame",
 * "createDisplayLink", "captureMouse 1|0", "post", "terminate S", "log TEXT",
 * and those of FakeWindow, FakeGLView and FakeDisplayLink ("window1.showAsKey",
 * "view1.flush", "link1.start"; windows and links numbered from 1 in order of
 * creation, viewN being the view of windowN).
 */
class FakePlatform : public platform::Platform
{
public:
	FakePlatform();
	~FakePlatform() override;

	int run(platform::ApplicationDelegate& delegate) override;
	void post(std::function<void()> task) override;
	void terminate(int status) override;
	/** The scripted answer (false by default); not recorded. */
	bool terminationAsked() const override;
	bool isMainThread() const override;
	platform::Rect screenFrame() const override;
	std::unique_ptr<platform::Window> createWindow(const platform::Rect& content, platform::Window::Style style,
		const lang::String& title, const platform::PixelFormat& pixelFormat) override;
	std::unique_ptr<platform::DisplayLink> createDisplayLink(std::function<void()> callback) override;
	bool captureMouse(bool capture) override;
	void log(const lang::String& message) override;
	lang::String resourceFolder() const override;
	lang::String bundleIdentifier() const override;
	lang::String bundleDisplayName() const override;
	lang::String applicationSupportFolder() const override;
	platform::FileManager& fileManager() override;

	// Scripted answers.

	/** Default (0, 0, 1280, 1024); Rect() for no screen. */
	void setScreenFrame(const platform::Rect& frame);
	/** What captureMouse answers (true by default); a refusal keeps the state. */
	void setCaptureMouseResult(bool result);
	/** The pixel format of new windows is refused: logs "No OpenGL pixel format", views without context. */
	void setPixelFormatRefused(bool refused);
	/**
	 * createWindow throws lang::Exception with this text (after recording the
	 * call) while it is not empty; "" by default.
	 */
	void setCreateWindowFailure(const std::string& message);
	/** Whether new windows offer the system full screen (true by default). */
	void setSystemFullScreen(bool offered);
	/** Defaults "/resources", "org.example.test", "" (no display name), "/home/user/.local/share". */
	void setResourceFolder(const lang::String& folder);
	void setBundleIdentifier(const lang::String& identifier);
	void setBundleDisplayName(const lang::String& name);
	void setApplicationSupportFolder(const lang::String& folder);
	void setMainThread(std::thread::id thread);
	/** What terminationAsked answers: the system asked the application to end. */
	void setTerminationAsked(bool asked);

	// The test's side.

	CallLog& calls() {return m_calls;}
	FakeFileManager& files() {return m_files;}
	/** The lines given to log. */
	std::vector<std::string> logLines() const;
	bool mouseCaptured() const;

	/** The delegate that callbacks go to without run (run sets it too). */
	void setDelegate(platform::ApplicationDelegate* delegate);
	platform::ApplicationDelegate* delegate() const {return m_delegate;}
	void fireDidFinishLaunching();
	void fireDidBecomeActive();
	void fireWillResignActive();
	/** Asks the delegate; terminates with 0 when it answers true. Returns the answer. */
	bool fireLastWindowClosed();
	void fireWillTerminate();

	/** Runs the queued tasks, and those they post, on the calling thread; returns how many ran. */
	int runPosted();
	/** Tasks waiting. */
	int postedCount() const;
	bool terminateRequested() const;
	/** The status of the first terminate. */
	int status() const;

	/** The windows and links alive now, in order of creation. */
	std::vector<FakeWindow*> windows() const;
	FakeWindow* window(int index) const;
	std::vector<FakeDisplayLink*> displayLinks() const;
	FakeDisplayLink* displayLink(int index) const;

	// For the fake windows, views and links.

	void record(const std::string& what, bool mainOnly);
	/** The scripted screen frame, without recording a call. */
	platform::Rect scriptedScreenFrame() const;
	void removeWindow(FakeWindow* window);
	void removeDisplayLink(FakeDisplayLink* link);

private:
	mutable CallLog m_calls;
	FakeFileManager m_files;
	std::thread::id m_mainThread;
	platform::ApplicationDelegate* m_delegate;

	mutable std::mutex m_mutex;
	std::condition_variable m_wake;
	std::deque<std::function<void()>> m_tasks;
	bool m_terminateRequested;
	int m_status;
	std::atomic<bool> m_terminationAsked;
	std::vector<std::string> m_logLines;

	platform::Rect m_screenFrame;
	bool m_captureResult;
	bool m_mouseCaptured;
	bool m_pixelFormatRefused;
	bool m_systemFullScreen;
	std::string m_createWindowFailure;
	lang::String m_resourceFolder;
	lang::String m_bundleIdentifier;
	lang::String m_bundleDisplayName;
	lang::String m_applicationSupportFolder;

	std::vector<FakeWindow*> m_windows;
	std::vector<FakeDisplayLink*> m_links;
	int m_windowCount;
	int m_linkCount;

	bool popTask(std::function<void()>& task);
};

} // platformtest

#endif
