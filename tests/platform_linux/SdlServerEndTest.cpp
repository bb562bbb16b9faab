// The X server going while the application draws (a logout, a virtual server
// stopped with the program), with or without SIGTERM to the application: the
// run ends in order with status 0 and prints nothing, where the X library
// would print its message and end the process. Each case runs in a child
// process with a server of its own, which the frame thread stops.
#include "platform_linux/SdlTestUtil.h"
#include "support/process/XServer.h"

#include <platform/DisplayLink.h>
#include <platform/GLContextLock.h>
#include <platform/GLView.h>
#include <platform/Window.h>

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>

using sdltest::Delegate;

namespace
{

/** Frames drawn before the server is stopped. */
const int FRAMES_BEFORE = 10;

/**
 * Runs an application drawing into a window on a server of its own, stops
 * the server from a frame (and sends SIGTERM to the application when
 * signal) and ends the process: 0 when the run ended with status 0 and
 * willTerminate, the run's status plus 10 otherwise, 2 without Xvfb.
 */
void runUntilTheServerEnds(bool signal)
{
	testprocess::XServer server;
	if (server.display().empty())
		std::exit(2);
	::setenv("DISPLAY", server.display().c_str(), 1);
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
				server.signal(SIGTERM);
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
