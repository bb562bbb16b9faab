/*
 * Exercises the platform's run loop: a case makes an SdlPlatform and a counting Delegate, hands a
 * body to sdltest::runWith, which runs it from didFinishLaunching, and checks the returned status
 * against what the body left behind. Bodies and posted tasks write to locals by reference, so
 * these are read after run has returned and after the threads that a case started are joined. A
 * body either terminates the run itself or sets off what should (a quit event, a signal, a closed
 * window); when that fails, the watchdog's status 99 shows up in the status check. Log text and
 * data folder rules are checked by direct calls, without a loop.
 */
#include "platform_linux/SdlTestUtil.h"

#include <platform/BundleSettings.h>
#include <platform/DisplayLink.h>
#include <platform/Window.h>
#include <platform/WindowListener.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

using sdltest::Delegate;

TEST(SdlRunLoop, ScreenIsXvfbsAndZerosBeforeTheWindowSystemRuns)
{
	platform::SdlPlatform p(sdltest::options());
	// The window system starts in run, so until then the answer is a default Rect.
	EXPECT_EQ(platform::Rect(), p.screenFrame());
	Delegate d;
	platform::Rect screen;
	const int status = sdltest::runWith(p, d, [&]
	{
		screen = p.screenFrame();
		EXPECT_TRUE(p.isMainThread());
		// A status of 3 must come back from run unchanged; it differs from both an ordinary end
		// (0) and the watchdog's 99.
		p.terminate(3);
	});
	EXPECT_EQ(3, status);
	// This is the size of the virtual server's screen: the case holds only on a display of 1280 by
	// 1024.
	EXPECT_EQ(platform::Rect(0, 0, 1280, 1024), screen);
	EXPECT_EQ(1, d.launched);
	EXPECT_EQ(1, d.terminated);
	EXPECT_EQ(0, d.active);
}

TEST(SdlRunLoop, WithoutADisplayRunFailsWithSdlsReason)
{
	// EXPECT_EXIT runs the block in a child process, so unsetting DISPLAY does not reach the other
	// cases. The child ends with 50 when a delegate callback ran, which keeps that apart from
	// run's own failure status 1.
	EXPECT_EXIT(
		{
			::unsetenv("DISPLAY");
			platform::SdlPlatform p(sdltest::options());
			Delegate d;
			const int status = p.run(d);
			std::exit(d.launched == 0 && d.terminated == 0 ? status : 50);
		},
		testing::ExitedWithCode(1), "x11 not available");
}

TEST(SdlRunLoop, TheLogWritesALineEscapingOnceWhatIsRawInIt)
{
	platform::SdlPlatform p(sdltest::options());
	const struct
	{
		const char*	what;
		std::string	message, written;
	} cases[] = {
		{"plain", "Error!: script error at line 3", "Error!: script error at line 3\n"},
		// A report of several lines keeps them.
		{"lines", "Error while initializing: a renderer! Reason:\nnone\n\nanother", "Error while initializing: a renderer! Reason:\nnone\n\nanother\n"},
		{"escaped already", "Could not read /saves\\x1B[7m\\\\x/settings.lua", "Could not read /saves\\x1B[7m\\\\x/settings.lua\n"},
		{"raw", "Error!: near '\x1b[31mRAW\x07\xff\xe2\x80\xae\r'", "Error!: near '\\x1B[31mRAW\\x07\\xFF\\u{202E}\\r'\n"},
	};
	for (const auto& c : cases)
	{
		testing::internal::CaptureStderr();
		p.log(c.message.c_str());
		EXPECT_EQ(c.written, testing::internal::GetCapturedStderr()) << c.what;
	}
}

TEST(SdlRunLoop, PostsFromThreeThreadsKeepEachThreadsOrderAndRunOnMain)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	const int perThread = 2000;
	// The thread and index of each task in the order they ran. There is no lock, because the tasks
	// are expected to run one at a time on the main thread, which allOnMain checks.
	std::vector<std::pair<int, int>> ran;
	bool allOnMain = true;
	std::vector<std::thread> threads;
	std::atomic<int> finished(0);
	const int status = sdltest::runWith(p, d, [&]
	{
		for (int t = 0; t < 3; ++t)
			threads.emplace_back([&, t]
			{
				for (int i = 0; i < perThread; ++i)
					p.post([&, t, i]
					{
						allOnMain = allOnMain && p.isMainThread();
						ran.emplace_back(t, i);
					});
				// Each thread counts itself after its last post, so whoever makes the count 3
				// knows that all 6000 tasks are queued ahead of the terminate. An earlier
				// terminate would lose tasks, as none run after termination began.
				if (++finished == 3)
					p.post([&] {p.terminate(0);});
			});
	});
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(0, status);
	EXPECT_TRUE(allOnMain);
	ASSERT_EQ(size_t(3 * perThread), ran.size());
	// The index expected next from each thread. Entry (1, 0) passes while next[1] is 0 and makes
	// it 1; how the threads interleave is left open.
	int next[3] = {0, 0, 0};
	for (const std::pair<int, int>& r : ran)
		ASSERT_EQ(next[r.first]++, r.second) << "thread " << r.first;
}

TEST(SdlRunLoop, RepeatedTerminatesRunWillTerminateOnceWithTheFirstStatus)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	int tasksAfter = 0;
	std::vector<std::thread> threads;
	// A task posted from willTerminate must be dropped just like the one posted after
	// terminate(5).
	d.onTerminate = [&] {p.post([&] {++tasksAfter;});};
	const int status = sdltest::runWith(p, d, [&]
	{
		p.terminate(5);
		p.post([&] {++tasksAfter;});
		// The threads start after terminate(5) returned, so their statuses 10 to 13 come later in
		// any schedule and 5 has to win.
		for (int i = 0; i < 4; ++i)
			threads.emplace_back([&, i] {p.terminate(10 + i);});
		p.terminate(6);
	});
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(5, status);
	EXPECT_EQ(1, d.terminated);
	EXPECT_EQ(0, tasksAfter) << "no task runs after termination began";
	EXPECT_EQ(1, p.run(d)) << "the run loop runs once";
}

TEST(SdlRunLoop, QuitEventTerminatesWithZero)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	const int status = sdltest::runWith(p, d, [&]
	{
		SDL_Event e;
		// The zeroed fields keep stray stack values out of the event; SDL copies it into its
		// queue, so a local is enough.
		SDL_zero(e);
		e.type = SDL_QUIT;
		SDL_PushEvent(&e);
	});
	EXPECT_EQ(0, status);
	EXPECT_EQ(1, d.terminated);
}

TEST(SdlRunLoop, InterruptAndTerminateSignalsTerminateWithZero)
{
	// A terminal that went (SIGHUP) too: the run ends in order, not killed.
	for (int signal : {SIGINT, SIGTERM, SIGHUP})
	{
		// A platform's loop runs once, so each signal needs a platform of its own.
		platform::SdlPlatform p(sdltest::options());
		Delegate d;
		// raise sends the signal to the calling thread, here the main one, and returns only after
		// the handler ran.
		const int status = sdltest::runWith(p, d, [&] {std::raise(signal);});
		EXPECT_EQ(0, status) << signal;
		EXPECT_EQ(1, d.terminated);
	}
}

namespace
{

/** Whether thread tid of this process waits in the system call nr (/proc/self/task/<tid>/syscall). */
bool waitsIn(pid_t tid, long nr)
{
	// The file starts with the number of the system call the thread is blocked in, or with the
	// word "running". The extraction must be tested before the number: a failed parse stores 0,
	// which is SYS_read on x86-64.
	std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
	long current = -1;
	return (syscall >> current) && current == nr;
}

} // namespace

TEST(SdlRunLoop, TerminationSignalsRestartABlockingReadOfAnotherThread)
{
	// The signals end the run, and nothing else: a read of another thread
	// (of a pipe, a socket or a sound device) in the middle of which the
	// handler ran goes on, as without the signal; it does not fail with
	// EINTR, which that thread would have to take for an error. Only the
	// calls that the system restarts do so (SA_RESTART): poll, epoll_wait
	// and nanosleep fail with EINTR under any handler.
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
	{
		SCOPED_TRACE(strsignal(signal));
		int fds[2];
		ASSERT_EQ(0, ::pipe(fds));
		// The kernel's thread id, which names the directory under /proc; 0 until the reader has
		// started. pthread_kill takes the pthread handle instead.
		std::atomic<pid_t> readerId(0);
		// read cannot return -2, so this value means that the reader never got past it.
		ssize_t got = -2;
		int error = 0;
		std::thread reader([&]
		{
			readerId = ::gettid();
			char byte;
			got = ::read(fds[0], &byte, 1);
			// errno belongs to the reader's thread and has to be saved there for the message
			// below.
			error = errno;
		});
		platform::SdlPlatform p(sdltest::options());
		Delegate d;
		bool signalled = false;
		const int status = sdltest::runWith(p, d, [&]
		{
			// The signal proves something only if it arrives while the reader is blocked in read,
			// so the body waits for that. Its 10 seconds stay below the watchdog's 20.
			const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
			while (!(readerId.load() != 0 && waitsIn(readerId.load(), SYS_read)) &&
				std::chrono::steady_clock::now() < until)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			// Aimed at the reader, so that the handler interrupts its read and not a call of the
			// main thread.
			signalled = ::pthread_kill(reader.native_handle(), signal) == 0;
		});
		// A restarted read is still waiting and now gets this byte, so got is 1; an interrupted
		// one has already returned -1. The reader is joined before the pipe is closed.
		ASSERT_EQ(1, ::write(fds[1], "x", 1));
		reader.join();
		::close(fds[0]);
		::close(fds[1]);
		EXPECT_TRUE(signalled);
		EXPECT_EQ(0, status);
		EXPECT_EQ(1, d.terminated);
		EXPECT_EQ(1, got) << std::strerror(error);
	}
}

namespace
{

/** The process's open eventfd descriptors. */
std::set<int> eventFds()
{
	std::set<int> fds;
	for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc/self/fd"))
	{
		// A descriptor may be closed between the listing and the reading of its link, so an error
		// skips the entry instead of throwing.
		std::error_code error;
		const std::filesystem::path target = std::filesystem::read_symlink(e.path(), error);
		if (!error && target.string() == "anon_inode:[eventfd]")
			fds.insert(std::stoi(e.path().filename().string()));
	}
	return fds;
}

} // namespace

TEST(SdlRunLoop, TheDescriptorThatSigtermWakesOutlivesTheApplication)
{
	// SIGTERM's handler may run on another thread while the application
	// goes: what it writes to must not be closed under it, and its number
	// taken by a file opened next.
	const std::set<int> before = eventFds();
	std::vector<int> made;
	{
		platform::SdlPlatform p(sdltest::options());
		// Taken before the run, so that only what the constructor opened counts, not what the
		// window system opens later.
		for (int fd : eventFds())
			if (!before.count(fd))
				made.push_back(fd);
		Delegate d;
		EXPECT_EQ(0, sdltest::runWith(p, d, [&] {p.terminate(0);}));
	}
	ASSERT_FALSE(made.empty());
	const std::set<int> after = eventFds();
	for (int fd : made)
		EXPECT_EQ(1u, after.count(fd)) << "descriptor " << fd << " was closed with the application";
}

TEST(SdlRunLoop, ClosingTheLastVisibleWindowAsksTheDelegate)
{
	struct Closed : platform::WindowListener
	{
		int closed = 0;
		void windowClosed(platform::Window&) override {++closed;}
	};
	// With true the delegate lets the run end with 0; with false the loop goes on until the posted
	// terminate(42).
	for (bool quit : {true, false})
	{
		platform::SdlPlatform p(sdltest::options());
		Delegate d;
		d.terminateAfterLastWindow = quit;
		Closed listener;
		std::unique_ptr<platform::Window> a, b;
		bool visibleAfterClose = true;
		const int status = sdltest::runWith(p, d, [&]
		{
			a = p.createWindow(platform::Rect(0, 0, 200, 200), platform::Window::TITLED, "a", platform::PixelFormat());
			b = p.createWindow(platform::Rect(0, 0, 200, 200), platform::Window::TITLED, "b", platform::PixelFormat());
			a->setListener(&listener);
			b->setListener(&listener);
			a->showAsKey();
			b->showAsKey();
			sdltest::pushWindowEvent(platform::SdlPlatform::windowID(*a), SDL_WINDOWEVENT_CLOSE);
			// The task relies on the close event pushed before it being handled first, so it sees
			// a hidden and b still visible.
			p.post([&]
			{
				EXPECT_EQ(0, d.lastWindowClosed) << "another window is visible";
				visibleAfterClose = a->isVisible();
				sdltest::pushWindowEvent(platform::SdlPlatform::windowID(*b), SDL_WINDOWEVENT_CLOSE);
				p.post([&] {p.terminate(42);});
			});
		});
		EXPECT_EQ(quit ? 0 : 42, status);
		EXPECT_FALSE(visibleAfterClose);
		EXPECT_EQ(2, listener.closed);
		// Asked for b only: when a closed, b was still visible.
		EXPECT_EQ(1, d.lastWindowClosed);
		b.reset();
		a.reset();
	}
}

TEST(SdlRunLoop, BundleSettingsAndFoldersComeFromTheBuildTheProgramAndTheDesktopsDataFolder)
{
	EXPECT_STREQ("org.example.platform-test", platform::BundleSettings::identifier);
	EXPECT_STREQ("test_platform_linux", platform::BundleSettings::displayName) << "the target's name by default";
	// The folder this test program runs from.
	const std::string folder = platform::SdlPlatform::executableFolder().c_str();
	ASSERT_FALSE(folder.empty());
	EXPECT_EQ('/', folder[0]);
	EXPECT_NE('/', folder.back());
	EXPECT_EQ(0, ::access((folder + "/test_platform_linux").c_str(), X_OK)) << folder;

	platform::SdlPlatform::Options options = sdltest::options();
	options.displayName = "Platform Test";
	platform::SdlPlatform p(options);
	EXPECT_STREQ("/resources", p.resourceFolder().c_str());
	EXPECT_STREQ("org.example.platform-test", p.bundleIdentifier().c_str());
	EXPECT_STREQ("Platform Test", p.bundleDisplayName().c_str());
	// The data folder as the desktop names it (this case runs in a process of its own).
	const passwd* pw = ::getpwuid(::getuid());
	ASSERT_NE(nullptr, pw);
	std::string home = pw->pw_dir;
	// A home of "/" becomes empty, so the path expected is "/.local/share" without a doubled
	// slash.
	if (home == "/")
		home = "";
	::unsetenv("XDG_DATA_HOME");
	::unsetenv("HOME");
	// The same platform answers differently after each change: the environment is read at the
	// call, not at construction.
	EXPECT_EQ(home + "/.local/share", std::string(p.applicationSupportFolder().c_str()));
	::setenv("HOME", "/some/folder", 1);
	EXPECT_STREQ("/some/folder/.local/share", p.applicationSupportFolder().c_str());
	::setenv("XDG_DATA_HOME", "/some/data", 1);
	EXPECT_STREQ("/some/data", p.applicationSupportFolder().c_str());
}

TEST(SdlRunLoop, TheUserDataFolderFollowsXdgDataHomeThenHomeThenThePasswordDatabase)
{
	const passwd* pw = ::getpwuid(::getuid());
	ASSERT_NE(nullptr, pw);
	const std::string home = std::string(pw->pw_dir) == "/" ? "" : pw->pw_dir;
	const std::string database = home + "/.local/share";
	// A null pointer stands for an unset variable. An absolute data folder wins, less its trailing
	// slashes; "/" counts as none and falls back to the home folder. A home that is relative,
	// empty or unset falls back to the password database, while "/" is accepted and gives
	// "/.local/share".
	const struct
	{
		const char*	dataHome;
		const char*	home;
		std::string	folder;
	} CASES[] = {
		{"/x/data", "/h", "/x/data"},
		{"/x/data//", "/h", "/x/data"},
		{"/x/data", nullptr, "/x/data"},
		{"relative/data", "/h", "/h/.local/share"},
		{"", "/h/", "/h/.local/share"},
		{"/", "/h", "/h/.local/share"},
		{nullptr, "/h", "/h/.local/share"},
		{nullptr, "/", "/.local/share"},
		{nullptr, "relative", database},
		{nullptr, "", database},
		{"", nullptr, database},
		{nullptr, nullptr, database},
	};
	for (const auto& c : CASES)
		EXPECT_EQ(c.folder, platform::SdlPlatform::userDataFolder(c.dataHome, c.home).c_str())
			<< (c.dataHome ? c.dataHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

TEST(SdlRunLoop, ADisplayLinkAfterTheWindowSystemTicksAtSixtyHertzUnderXvfb)
{
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::atomic<int> ticks(0);
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::DisplayLink> link = p.createDisplayLink([&] {++ticks;});
		link->start();
		// The body holds the main thread for this half second, so the ticks counted must come
		// without the run loop's help.
		std::this_thread::sleep_for(std::chrono::milliseconds(500));
		link.reset();
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	// 60 Hz for 500 ms makes 30 ticks. The upper bound leaves two to spare; the lower one is wide,
	// for a busy machine.
	EXPECT_GE(ticks.load(), 10);
	EXPECT_LE(ticks.load(), 32);
}
