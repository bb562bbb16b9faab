// The Linux alert box, shown while another thread of the program draws and
// swaps OpenGL frames the whole time (as the game's frame thread does): the
// box's process is a program of its own, which nothing of the program's
// threads and their locks reaches, so every box shows and its pressed
// button comes back.
// GoogleTest before Xlib, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "gl/GLTestWindow.h"
#include "support/process/ChildCall.h"
#include "support/process/XWindows.h"

#include <pf/common/AlertBoxImpl.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

const int BOXES = 30;
/** How long a box may take to show (its program starts, under the sanitizers, on a loaded machine). */
const std::chrono::seconds BOX_WAIT( 20 );
/**
 * How long frames may take to move on once a box shows: the drawing thread
 * may wait that long for a core on a loaded machine; a box that stops it
 * stops it for good.
 */
const std::chrono::seconds FRAMES_WAIT( 10 );
/** How long the whole run may take, boxes that never show included. */
const int TIME_LIMIT_SECONDS = 240;

/** Ends every child process of this process (a box that never shows, so that the next one can). */
void endChildren()
{
	DIR* tasks = ::opendir( "/proc/self/task" );
	if (!tasks)
		return;
	while (const dirent* task = ::readdir(tasks))
	{
		std::ifstream children( std::string("/proc/self/task/") + task->d_name + "/children" );
		pid_t child;
		while (children >> child)
			::kill( child, SIGKILL );
	}
	::closedir( tasks );
}

/**
 * Answers the box titled title with Return once the frame counter has moved
 * since the box showed (or FRAMES_WAIT after it showed), again while it
 * shows, until closed is set; a box that has not shown within BOX_WAIT is
 * ended. Returns whether frames were swapped while the box showed.
 */
bool answerWithReturn( const std::string& display, const std::string& title, const std::atomic<long>& frames,
	const std::atomic<bool>& closed )
{
	const Clock::time_point until = Clock::now() + BOX_WAIT;
	while (!testprocess::windowTitled(display, title, true))
	{
		if (closed.load())
			return false;
		if (Clock::now() > until)
		{
			endChildren();
			return false;
		}
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	}
	const long shownAt = frames.load();
	const Clock::time_point framesUntil = Clock::now() + FRAMES_WAIT;
	while (frames.load() == shownAt && !closed.load() && Clock::now() < framesUntil)
		std::this_thread::sleep_for( std::chrono::milliseconds(5) );
	const bool drawnThrough = frames.load() != shownAt;
	while (!closed.load())
	{
		testprocess::pressKeysIn( display, title, {"Return"} );
		std::this_thread::sleep_for( std::chrono::milliseconds(200) );
	}
	return drawnThrough;
}

} // namespace

TEST(AlertBoxOnX, EveryBoxIsAnsweredWhileAnotherThreadSwapsFrames)
{
	const char* display = std::getenv( "DISPLAY" );
	if (!display)
		GTEST_SKIP() << "no X display";
	const std::string result = testprocess::inChild( [display]
	{
		std::string error;
		if (!gltest::openWindow(64, 64, &error))
			return "no window: " + error;
		SDL_Window* window = SDL_GL_GetCurrentWindow();
		SDL_GLContext context = SDL_GL_GetCurrentContext();
		SDL_GL_MakeCurrent( window, nullptr );
		std::atomic<bool> stop( false );
		std::atomic<long> frames( 0 );
		std::thread drawer( [&]
		{
			SDL_GL_MakeCurrent( window, context );
			while (!stop.load())
			{
				const float shade = float( frames.load() % 256 ) / 255.0f;
				glClearColor( shade, 0.5f, 1.0f - shade, 1.0f );
				glClear( GL_COLOR_BUFFER_BIT );
				SDL_GL_SwapWindow( window );
				++frames;
			}
			SDL_GL_MakeCurrent( window, nullptr );
		} );
		int answered = 0, drawnThrough = 0;
		std::ostringstream failures;
		for (int i = 0; i < BOXES; ++i)
		{
			const std::string title = "Alert " + std::to_string(i) + " of " + std::to_string(::getpid());
			pf::AlertBoxImpl::Request request;
			request.title = title.c_str();
			request.text = "While the frames go on";
			request.buttons.add( "Ok" );
			request.buttons.add( "Cancel" );
			// Return presses the default button: the first or the second.
			request.defaultButton = i % 2;
			std::atomic<bool> closed( false );
			bool framesWhileShown = false;
			std::thread answerer( [&] {framesWhileShown = answerWithReturn( display, title, frames, closed );} );
			const int pressed = pf::AlertBoxImpl::presentWithSystem( request );
			closed = true;
			answerer.join();
			if (pressed == request.defaultButton)
				++answered;
			else
				failures << "; box " << i << " answered " << pressed;
			if (framesWhileShown)
				++drawnThrough;
		}
		stop = true;
		drawer.join();
		return std::to_string(answered) + " of " + std::to_string(BOXES) + " answered, frames swapped while " +
			std::to_string(drawnThrough) + " showed" + failures.str();
	}, TIME_LIMIT_SECONDS );
	EXPECT_EQ( "30 of 30 answered, frames swapped while 30 showed", result );
}
