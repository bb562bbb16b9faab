// The X server going while the application draws (a logout, a virtual server
// stopped with the program), with or without SIGTERM to the application: the
// run ends in order with status 0 and prints nothing, where the X library
// would print its message and end the process. Each case runs in a child
// process with a server of its own, which the frame thread stops.
//
// Whether the system asked the application to end (terminationAsked), which
// a first start's copy asks once or twice per file: no request to a server
// that is there, however often; a server that went is told all the same,
// while the application launches (the process ends, quietly) and after.
#include "platform_linux/SdlTestUtil.h"
#include "platform_linux/SdlTestWindowManager.h"
#include "support/process/XServer.h"

#include <platform/DisplayLink.h>
#include <platform/GLContextLock.h>
#include <platform/GLView.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>

using sdltest::Delegate;

namespace
{

/** Frames drawn before the server is stopped. */
const int FRAMES_BEFORE = 10;

/** An X server of the child's own, made its display ($DISPLAY); the process ends with 2 without Xvfb. */
struct OwnServer
{
	testprocess::XServer	server;

	OwnServer()
	{
		if (server.display().empty())
			std::exit(2);
		::setenv("DISPLAY", server.display().c_str(), 1);
	}
	/** Stops the server (SIGTERM), as a logout or the end of a virtual server does. */
	void stop()		{server.signal(SIGTERM);}
};

/**
 * Runs an application drawing into a window on a server of its own, stops
 * the server from a frame (and sends SIGTERM to the application when
 * signal) and ends the process: 0 when the run ended with status 0 and
 * willTerminate, the run's status plus 10 otherwise, 2 without Xvfb.
 */
void runUntilTheServerEnds(bool signal)
{
	OwnServer server;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> window;
	std::unique_ptr<platform::GLView> view;
	std::unique_ptr<platform::DisplayLink> link;
	std::atomic<int> frames(0);
	d.onTerminate = [&]
	{
		link.reset();
		view.reset();
		window.reset();
	};
	const int status = sdltest::runWith(p, d, [&]
	{
		window = p.createWindow(platform::Rect(0, 0, 320, 240), platform::Window::TITLED, "end",
			platform::PixelFormat());
		view = window->createGLView(nullptr);
		window->showAsKey();
		link = p.createDisplayLink([&]
		{
			platform::GLContextLock lock(*view);
			view->makeCurrent();
			glClearColor(0.f, 0.5f, 1.f, 1.f);
			glClear(GL_COLOR_BUFFER_BIT);
			view->flush();
			if (++frames == FRAMES_BEFORE)
			{
				server.stop();
				if (signal)
					std::raise(SIGTERM);
			}
		});
		link->start();
	});
	std::exit(status == 0 && d.terminated == 1 && frames >= FRAMES_BEFORE ? 0 : 10 + status);
}

} // namespace

TEST(SdlServerEnd, TheServerGoingEndsTheRunInOrderAndQuietly)
{
	EXPECT_EXIT(runUntilTheServerEnds(false), testing::ExitedWithCode(0), "^$");
}

TEST(SdlServerEnd, SigtermWithTheServerGoingEndsTheRunInOrderAndQuietly)
{
	EXPECT_EXIT(runUntilTheServerEnds(true), testing::ExitedWithCode(0), "^$");
}

TEST(SdlServerEnd, AskingForTerminationSendsTheServerNoRequestPerAsk)
{
	// As often as a first start's copy of 3,000 old files asks: at most one
	// request per 100 ms (none, as it is done now), where each ask made a
	// round trip.
	const int ASKS = 6000;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	unsigned long requests = 0;
	long long elapsedMs = 0;
	bool asked = true;
	const int status = sdltest::runWith(p, d, [&]
	{
		std::unique_ptr<platform::Window> window =
			p.createWindow(platform::Rect(0, 0, 320, 240), platform::Window::TITLED, "asks", platform::PixelFormat());
		const unsigned long before = sdltest::requestsSent(*window);
		const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
		asked = false;
		for (int i = 0; i < ASKS; ++i)
			asked = p.terminationAsked() || asked;
		elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		requests = sdltest::requestsSent(*window) - before;
		p.terminate(0);
	});
	EXPECT_EQ(0, status);
	EXPECT_FALSE(asked);
	EXPECT_LE(requests, static_cast<unsigned long>(1 + elapsedMs / 100)) << ASKS << " asks in " << elapsedMs << " ms";
}

namespace
{

/**
 * Stops the application's own server while it launches (launching) or once
 * it runs, and asks terminationAsked until it answers true (at most a
 * minute), then ends the process: 0 when the answer came and the run ended
 * with status 0 and willTerminate (while it launches the loss ends the
 * process at once, with status 0, inside the ask); 3 when no answer came,
 * the run's status plus 10 otherwise, 2 without Xvfb.
 */
void askUntilTheServerWent(bool launching)
{
	OwnServer server;
	platform::SdlPlatform p(sdltest::options());
	Delegate d;
	std::unique_ptr<platform::Window> window;
	bool told = false;
	const auto stopAndAsk = [&]
	{
		server.stop();
		const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
		while (!told && std::chrono::steady_clock::now() < until)
			told = p.terminationAsked();
		if (!told)
			std::exit(3);
	};
	d.onTerminate = [&] {window.reset();};
	const int status = sdltest::runWith(p, d, [&]
	{
		window = p.createWindow(platform::Rect(0, 0, 320, 240), platform::Window::TITLED, "gone",
			platform::PixelFormat());
		if (launching)
			stopAndAsk();
		else
			p.post(stopAndAsk);
	}, 90);
	std::exit(status == 0 && d.terminated == 1 && told ? 0 : 10 + status);
}

} // namespace

TEST(SdlServerEnd, TheServerGoingWhileTheApplicationLaunchesEndsItQuietlyAtTheAsk)
{
	EXPECT_EXIT(askUntilTheServerWent(true), testing::ExitedWithCode(0), "^$");
}

TEST(SdlServerEnd, TheServerGoingOnceTheApplicationRunsIsAskedAsTermination)
{
	EXPECT_EXIT(askUntilTheServerWent(false), testing::ExitedWithCode(0), "^$");
}
