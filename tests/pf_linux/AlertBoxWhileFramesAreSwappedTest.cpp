// The Linux alert box, shown while another thread of the program draws and
// swaps OpenGL frames the whole time (as the game's frame thread does): the
// box's process is a program of its own, which nothing of the program's
// threads and their locks reaches, so every box shows and its pressed
// button comes back.
// GoogleTest before Xlib, whose macros (None) its names would meet.
#include <gtest/gtest.h>

#include "gl/GLTestWindow.h"
#include "support/process/ChildCall.h"
#include "support/process/ChildProcess.h"
#include "support/process/XWindows.h"

#include <pf/common/AlertBoxImpl.h>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

const int BOXES = 30;
/**
 * How long the boxes may take to show, all together. A box's program starts
 * within a second or three under the sanitizers while the drawing thread
 * takes a core, but on a machine starved of processor time (other work on
 * every core) one has taken more than 20 s, and the 30 boxes 234 s. A box
 * may take what is left of this to show; one that has not shown by then is
 * ended by the test, and named as such.
 */
const std::chrono::seconds BOXES_WAIT( 480 );
/**
 * How long frames may take to move on once a box shows: the drawing thread
 * may wait that long for a core on a loaded machine; a box that stops it
 * stops it for good.
 */
const std::chrono::seconds FRAMES_WAIT( 10 );
/**
 * How long the whole run may take, a box that never shows included (the
 * ctest entry's own limit is longer, tests/CMakeLists.txt).
 */
const int TIME_LIMIT_SECONDS = 540;

/** How the test answered a box. */
struct Answer
{
	/** Frames were swapped while the box showed. */
	bool	drawnThrough = false;
	/** The box had not shown by the time given: the test ended it. */
	bool	endedUnshown = false;
	/** Then: how the windows bearing its title stood (testprocess::windowStatesTitled). */
	std::string	unshownStates;
};

/**
 * Answers the box titled title with Return once the frame counter has moved
 * since the box showed (or FRAMES_WAIT after it showed), again while it
 * shows, until closed is set; a box that has not shown by until is ended.
 */
Answer answerWithReturn( const std::string& display, const std::string& title, const std::atomic<long>& frames,
	const std::atomic<bool>& closed, Clock::time_point until )
{
	Answer answer;
	while (!testprocess::windowTitled(display, title, true))
	{
		if (closed.load())
			return answer;
		if (Clock::now() > until)
		{
			answer.endedUnshown = true;
			answer.unshownStates = testprocess::windowStatesTitled( display, title );
			// A box that never shows, so that the next one can.
			testprocess::killChildren();
			return answer;
		}
		std::this_thread::sleep_for( std::chrono::milliseconds(20) );
	}
	const long shownAt = frames.load();
	const Clock::time_point framesUntil = Clock::now() + FRAMES_WAIT;
	while (frames.load() == shownAt && !closed.load() && Clock::now() < framesUntil)
		std::this_thread::sleep_for( std::chrono::milliseconds(5) );
	answer.drawnThrough = frames.load() != shownAt;
	while (!closed.load())
	{
		testprocess::pressKeysIn( display, title, {"Return"} );
		std::this_thread::sleep_for( std::chrono::milliseconds(200) );
	}
	return answer;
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
		const Clock::time_point until = Clock::now() + BOXES_WAIT;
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
			Answer answer;
			std::thread answerer( [&] {answer = answerWithReturn( display, title, frames, closed, until );} );
			const int pressed = pf::AlertBoxImpl::presentWithSystem( request );
			closed = true;
			answerer.join();
			if (answer.endedUnshown)
			{
				// The boxes' time is up: the rest would be ended unshown as well.
				failures << "; box " << i << " had not shown when the boxes' " << BOXES_WAIT.count() << " s were up ("
					<< answer.unshownStates << "): the test ended it";
				break;
			}
			if (pressed == request.defaultButton)
				++answered;
			else
				failures << "; box " << i << " answered " << pressed;
			if (answer.drawnThrough)
				++drawnThrough;
		}
		stop = true;
		drawer.join();
		return std::to_string(answered) + " of " + std::to_string(BOXES) + " answered, frames swapped while " +
			std::to_string(drawnThrough) + " showed" + failures.str();
	}, TIME_LIMIT_SECONDS );
	EXPECT_EQ( "30 of 30 answered, frames swapped while 30 showed", result );
}
