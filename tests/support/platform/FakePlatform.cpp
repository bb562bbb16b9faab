/*
 * Runs an application without a window system: it keeps a task queue, answers from values the test
 * has set and logs calls with their thread. Tasks enter through post and leave through run, which
 * waits for more until terminate, or through runPosted, which drains the queue and returns.
 * m_mutex guards the queue, the termination state, the scripted values and the lists of windows
 * and links. It is not recursive and isMainThread locks it, so record and log must be called while
 * it is free.
 */
#include "platform/FakePlatform.h"

#include "platform/FakeDisplayLink.h"
#include "platform/FakeWindow.h"

#include <platform/ApplicationDelegate.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <algorithm>
#include <sstream>

namespace platformtest
{

FakePlatform::FakePlatform() :
	m_mainThread(std::this_thread::get_id()),
	m_delegate(nullptr),
	m_terminateRequested(false),
	m_status(0),
	m_terminationAsked(false),
	m_screenFrame(0, 0, 1280, 1024),
	m_captureResult(true),
	m_mouseCaptured(false),
	m_pixelFormatRefused(false),
	m_systemFullScreen(true),
	m_resourceFolder("/resources"),
	m_bundleIdentifier("org.example.test"),
	m_applicationSupportFolder("/home/user/.local/share"),
	m_windowCount(0),
	m_linkCount(0)
{
}

FakePlatform::~FakePlatform()
{
}

void FakePlatform::record(const std::string& what, bool mainOnly)
{
	m_calls.add(what, isMainThread(), mainOnly);
}

// Blocks in popTask between tasks, so terminate has to come from a task, from didFinishLaunching
// or from another thread. Tasks still queued by then are dropped: with A, B and C posted and A
// calling terminate, B and C never run.
int FakePlatform::run(platform::ApplicationDelegate& delegate)
{
	record("run", true);
	m_delegate = &delegate;
	delegate.didFinishLaunching();
	std::function<void()> task;
	while (popTask(task))
	{
		task();
		// Frees what the finished task captured before popTask waits, which could otherwise keep
		// those objects alive for long.
		task = nullptr;
	}
	delegate.willTerminate();
	// Declared before the lock, so the tasks are destroyed after the mutex is released. Destroying
	// a task can destroy a window it captured, and ~FakeWindow calls back into the platform, which
	// locks m_mutex again.
	std::deque<std::function<void()>> dropped;
	std::lock_guard<std::mutex> lock(m_mutex);
	dropped.swap(m_tasks);
	return m_status;
}

bool FakePlatform::popTask(std::function<void()>& task)
{
	std::unique_lock<std::mutex> lock(m_mutex);
	// The condition covers spurious wakeups as well as a post or terminate that came before the
	// wait began.
	m_wake.wait(lock, [this] {return m_terminateRequested || !m_tasks.empty();});
	// Tested before the queue, so termination wins over tasks that are still waiting.
	if (m_terminateRequested)
		return false;
	task = std::move(m_tasks.front());
	m_tasks.pop_front();
	return true;
}

void FakePlatform::post(std::function<void()> task)
{
	record("post", false);
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		m_tasks.push_back(std::move(task));
	}
	m_wake.notify_all();
}

// The first call settles the status: terminate(3) followed by terminate(0) leaves 3, though both
// are recorded.
void FakePlatform::terminate(int status)
{
	record("terminate " + std::to_string(status), false);
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		if (m_terminateRequested)
			return;
		m_terminateRequested = true;
		m_status = status;
	}
	m_wake.notify_all();
}

bool FakePlatform::terminationAsked() const
{
	return m_terminationAsked.load();
}

void FakePlatform::setTerminationAsked(bool asked)
{
	m_terminationAsked = asked;
}

bool FakePlatform::isMainThread() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return std::this_thread::get_id() == m_mainThread;
}

platform::Rect FakePlatform::screenFrame() const
{
	// Adds to the log directly because record is not const, while m_calls is mutable.
	m_calls.add("screenFrame", isMainThread(), true);
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_screenFrame;
}

platform::Rect FakePlatform::scriptedScreenFrame() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_screenFrame;
}

// The caller owns the window; m_windows keeps a plain pointer, which ~FakeWindow takes out through
// removeWindow.
std::unique_ptr<platform::Window> FakePlatform::createWindow(const platform::Rect& content,
	platform::Window::Style style, const lang::String& title, const platform::PixelFormat& pixelFormat)
{
	std::ostringstream s;
	s << "createWindow " << content.x << "," << content.y << " " << content.width << "x" << content.height
		<< (style == platform::Window::TITLED ? " TITLED " : " BORDERLESS ") << title.c_str();
	record(s.str(), true);
	bool refused;
	bool systemFullScreen;
	int number;
	std::string failure;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		failure = m_createWindowFailure;
	}
	// Thrown with the mutex free and before m_windowCount grows, so a failed attempt uses up no
	// number: after window1 and one failure, the next window is still window2.
	if (!failure.empty())
		lang::throwError(lang::Exception(lang::Format("{0}", failure.c_str())));
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		refused = m_pixelFormatRefused;
		systemFullScreen = m_systemFullScreen;
		number = ++m_windowCount;
	}
	// log locks m_mutex itself, so this works from the copy taken above, outside the locked block.
	if (refused)
		log("No OpenGL pixel format");
	FakeWindow* w = new FakeWindow(*this, number, content, style, title, !refused, systemFullScreen);
	std::lock_guard<std::mutex> lock(m_mutex);
	m_windows.push_back(w);
	return std::unique_ptr<platform::Window>(w);
}

std::unique_ptr<platform::DisplayLink> FakePlatform::createDisplayLink(std::function<void()> callback)
{
	record("createDisplayLink", true);
	int number;
	{
		std::lock_guard<std::mutex> lock(m_mutex);
		number = ++m_linkCount;
	}
	// The caller owns the link and m_links only points at it, so removeDisplayLink must be called
	// before the link is gone.
	FakeDisplayLink* link = new FakeDisplayLink(*this, number, std::move(callback));
	std::lock_guard<std::mutex> lock(m_mutex);
	m_links.push_back(link);
	return std::unique_ptr<platform::DisplayLink>(link);
}

// A scripted refusal applies to releasing too: with the mouse captured, captureMouse(false) then
// answers false and mouseCaptured stays true.
bool FakePlatform::captureMouse(bool capture)
{
	record(std::string("captureMouse ") + (capture ? "1" : "0"), true);
	std::lock_guard<std::mutex> lock(m_mutex);
	if (!m_captureResult)
		return false;
	m_mouseCaptured = capture;
	return true;
}

void FakePlatform::log(const lang::String& message)
{
	record(std::string("log ") + message.c_str(), false);
	std::lock_guard<std::mutex> lock(m_mutex);
	m_logLines.push_back(message.c_str());
}

lang::String FakePlatform::resourceFolder() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_resourceFolder;
}

lang::String FakePlatform::bundleIdentifier() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_bundleIdentifier;
}

lang::String FakePlatform::bundleDisplayName() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_bundleDisplayName;
}

lang::String FakePlatform::applicationSupportFolder() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_applicationSupportFolder;
}

platform::FileManager& FakePlatform::fileManager()
{
	return m_files;
}

void FakePlatform::setScreenFrame(const platform::Rect& frame)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_screenFrame = frame;
}

void FakePlatform::setCaptureMouseResult(bool result)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_captureResult = result;
}

void FakePlatform::setPixelFormatRefused(bool refused)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_pixelFormatRefused = refused;
}

void FakePlatform::setCreateWindowFailure(const std::string& message)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_createWindowFailure = message;
}

void FakePlatform::setSystemFullScreen(bool offered)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_systemFullScreen = offered;
}

void FakePlatform::setResourceFolder(const lang::String& folder)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_resourceFolder = folder;
}

void FakePlatform::setBundleIdentifier(const lang::String& identifier)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_bundleIdentifier = identifier;
}

void FakePlatform::setBundleDisplayName(const lang::String& name)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_bundleDisplayName = name;
}

void FakePlatform::setApplicationSupportFolder(const lang::String& folder)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_applicationSupportFolder = folder;
}

void FakePlatform::setMainThread(std::thread::id thread)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_mainThread = thread;
}

// Hands out a copy, so the caller can walk the lines while other threads go on logging.
std::vector<std::string> FakePlatform::logLines() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_logLines;
}

bool FakePlatform::mouseCaptured() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_mouseCaptured;
}

void FakePlatform::setDelegate(platform::ApplicationDelegate* delegate)
{
	m_delegate = delegate;
}

void FakePlatform::fireDidFinishLaunching()
{
	if (m_delegate)
		m_delegate->didFinishLaunching();
}

void FakePlatform::fireDidBecomeActive()
{
	if (m_delegate)
		m_delegate->didBecomeActive();
}

void FakePlatform::fireWillResignActive()
{
	if (m_delegate)
		m_delegate->willResignActive();
}

// Goes through terminate, so the request is recorded and cannot replace the status of an earlier
// one. Without a delegate the answer is false.
bool FakePlatform::fireLastWindowClosed()
{
	if (!m_delegate || !m_delegate->shouldTerminateAfterLastWindowClosed())
		return false;
	terminate(0);
	return true;
}

void FakePlatform::fireWillTerminate()
{
	if (m_delegate)
		m_delegate->willTerminate();
}

// Unlike run, this takes no notice of terminate: queued tasks still run after it.
int FakePlatform::runPosted()
{
	int ran = 0;
	for (;;)
	{
		std::function<void()> task;
		{
			std::lock_guard<std::mutex> lock(m_mutex);
			if (m_tasks.empty())
				return ran;
			task = std::move(m_tasks.front());
			m_tasks.pop_front();
		}
		// Called with the mutex free, because a task may post more. If A posts B, both run in this
		// call and the result is 2; a task that reposts itself every time would keep the loop
		// going for ever.
		task();
		++ran;
	}
}

int FakePlatform::postedCount() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return int(m_tasks.size());
}

bool FakePlatform::terminateRequested() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_terminateRequested;
}

int FakePlatform::status() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_status;
}

std::vector<FakeWindow*> FakePlatform::windows() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_windows;
}

// The index counts the windows alive now and is not the window's number: once window1 is
// destroyed, window(0) is window2. An index out of range gives null.
FakeWindow* FakePlatform::window(int index) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return index >= 0 && index < int(m_windows.size()) ? m_windows[size_t(index)] : nullptr;
}

std::vector<FakeDisplayLink*> FakePlatform::displayLinks() const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return m_links;
}

FakeDisplayLink* FakePlatform::displayLink(int index) const
{
	std::lock_guard<std::mutex> lock(m_mutex);
	return index >= 0 && index < int(m_links.size()) ? m_links[size_t(index)] : nullptr;
}

// Compares pointers without following them, and does nothing for a window that is not in the list.
void FakePlatform::removeWindow(FakeWindow* window)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
}

void FakePlatform::removeDisplayLink(FakeDisplayLink* link)
{
	std::lock_guard<std::mutex> lock(m_mutex);
	m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

} // platformtest
