// The game's processor time per frame through its real window and view: the
// game's program on a virtual X server of the benchmark's own (Xvfb,
// 1920x1080, no window manager: the game's window takes the focus and its
// frames run), drawn by Mesa's software renderer, with its window sized to
// the case's size once the title shows. Processor time is the process's,
// all threads (the renderer's included), over the frames of a few seconds
// of the title, counted by bench/support/FrameCounter.c preloaded into the
// program.
//
// BM_TitleFrame measures the title; BM_LevelOneFrame level 1 with its first
// bird waiting in the sling (started with SPACE, through the X server's
// XTEST extension, once the window has its size; measured after the level's
// name went).
//
// Arguments: width, height and the back end: 2 (OpenGL 2, the game's
// first choice) or 1 (the fixed-function one, as Mesa reports OpenGL 1.4).
// Time: processor ms per frame. Counters: "fps" (frames shown per second),
// "frames" (measured) and "first frame ms" (from the program's start to the
// first frame shown in its window). JU_BENCH_SECONDS sets the measured
// seconds (default 5); JU_BENCH_PROGRAM runs another build's program.
#include <benchmark/benchmark.h>

#include "support/GameBenchSetting.h"
#include "support/process/XWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using benchsupport::FrameCountFile;
using benchsupport::GameBenchSetting;
using benchsupport::GameProcess;
using benchsupport::monotonicNanos;
using benchsupport::waitFor;

/**
 * Sizes the largest shown top-level window of the display (the game's) to
 * width x height at the top left. The game's hidden start-up window may go
 * while the windows are looked at: the display is the one of the test
 * support, on which a request about a window that went fails.
 */
bool sizeTheGamesWindow( const std::string& displayName, int width, int height )
{
	Display* display = testprocess::openDisplay( displayName );
	if (!display)
		return false;
	::Window root = 0, parent = 0, *children = nullptr, game = 0;
	unsigned count = 0;
	long largest = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
	{
		for (unsigned i = 0; i < count; ++i)
		{
			XWindowAttributes a;
			if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
				long(a.width) * a.height > largest)
			{
				largest = long(a.width) * a.height;
				game = children[i];
			}
		}
		XFree( children );
	}
	if (game)
	{
		XMoveResizeWindow( display, game, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height) );
		XSync( display, False );
	}
	XCloseDisplay( display );
	return game != 0;
}

/** A press and release of SPACE on the display, through XTEST; false without it. */
bool pressSpace( const std::string& displayName )
{
	Display* display = testprocess::openDisplay( displayName );
	if (!display)
		return false;
	int event = 0, error = 0, major = 0, minor = 0;
	const bool pressed = XTestQueryExtension(display, &event, &error, &major, &minor);
	if (pressed)
	{
		const KeyCode space = XKeysymToKeycode( display, XK_space );
		XTestFakeKeyEvent( display, space, True, CurrentTime );
		XTestFakeKeyEvent( display, space, False, CurrentTime );
		XSync( display, False );
	}
	XCloseDisplay( display );
	return pressed;
}

/** The frames of the title, or of level 1 (levelOne), measured as the file's comment says. */
void measureFrames( benchmark::State& state, bool levelOne )
{
	const int width = int(state.range(0));
	const int height = int(state.range(1));
	const bool gl1 = state.range(2) == 1;
	const char* secondsText = std::getenv( "JU_BENCH_SECONDS" );
	const double seconds = secondsText && std::atof(secondsText) > 0. ? std::atof(secondsText) : 5.;

	GameBenchSetting setting;
	if (!setting.ready())
	{
		state.SkipWithError( GameBenchSetting::unready() );
		return;
	}
	FrameCountFile& count = setting.count();
	std::vector<std::string> variables = setting.variables();
	if (gl1)
		variables.push_back( "MESA_GL_VERSION_OVERRIDE=1.4" );

	for (auto _ : state)
	{
		const unsigned long long started = monotonicNanos();
		GameProcess game( benchsupport::gameProgram(JU_GAME_PROGRAM), variables );
		const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
		// The title shows; then it runs at the case's size for a second before the measure.
		if (!waitFor([&] {return count.read().frames >= 30 || !game.runs();}, limit) || !game.runs())
		{
			state.SkipWithError( "the game showed no title" );
			break;
		}
		const double firstFrameMs = double(count.read().firstMonotonicNanos - started) / 1e6;
		if (!sizeTheGamesWindow(setting.display(), width, height))
		{
			state.SkipWithError( "the game's window was not found" );
			break;
		}
		std::this_thread::sleep_for( std::chrono::seconds(1) );
		if (levelOne)
		{
			if (!pressSpace(setting.display()))
			{
				state.SkipWithError( "no XTEST to start level 1" );
				break;
			}
			// The level's name shows for 1.2 s, then the bird waits.
			std::this_thread::sleep_for( std::chrono::seconds(3) );
		}
		const FrameCount from = count.read();
		std::this_thread::sleep_for( std::chrono::duration<double>(seconds) );
		const FrameCount to = count.read();
		const double frames = double(to.frames - from.frames);
		if (frames < 1. || !game.runs())
		{
			state.SkipWithError( "the game's frames stopped" );
			break;
		}
		const double cpuPerFrame = double(to.cpuNanos - from.cpuNanos) / 1e9 / frames;
		state.SetIterationTime( cpuPerFrame );
		state.counters["fps"] = frames / (double(to.monotonicNanos - from.monotonicNanos) / 1e9);
		state.counters["frames"] = frames;
		state.counters["first frame ms"] = firstFrameMs;
	}
}

void BM_TitleFrame( benchmark::State& state )
{
	measureFrames( state, false );
}

void BM_LevelOneFrame( benchmark::State& state )
{
	measureFrames( state, true );
}

BENCHMARK(BM_TitleFrame)
	->ArgNames( {"width", "height", "gl"} )
	->Args( {1024, 819, 2} )
	->Args( {1920, 1080, 2} )
	->Args( {1024, 819, 1} )
	->Args( {1920, 1080, 1} )
	->Iterations( 1 )
	->UseManualTime()
	->Unit( benchmark::kMillisecond );

BENCHMARK(BM_LevelOneFrame)
	->ArgNames( {"width", "height", "gl"} )
	->Args( {1024, 819, 2} )
	->Args( {1024, 819, 1} )
	->Iterations( 1 )
	->UseManualTime()
	->Unit( benchmark::kMillisecond );

} // namespace
