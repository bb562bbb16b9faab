// A loss of the X server's connection that a thread meets while SDL pumps the
// server's events (SdlX11Connection::pumpCall): the pump goes no further once
// the owner was told, so SDL does not go on with answers that never came. A
// loss met outside a pump, or by another thread during one, lets the call go
// on as before, and a pump without a loss runs whole. Each case runs in a
// child process (a broken connection keeps the X library's display lock for
// good) on the tests' display; the child breaks its own connection by
// shutting down its socket, and the server stays.
#include "support/process/ChildCall.h"

#include <platform/linux/SdlX11Connection.h>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <signal.h>
#include <sys/socket.h>

#include <string>
#include <thread>

namespace
{

/** A request that needs the server's answer, and whether its caller went on after it. */
struct Request
{
	Display*	display;
	bool		wentOn;
};

/** Asks for the modifier keys' map, as SDL does when a window gets the keyboard focus. */
void requestThenGoOn( void* request )
{
	Request* r = static_cast<Request*>( request );
	if (XModifierKeymap* map = XGetModifierMapping(r->display))
		XFreeModifiermap( map );
	r->wentOn = true;
}

void requestOnAnotherThread( void* request )
{
	std::thread( requestThenGoOn, request ).join();
}

enum class Loss { NONE, IN_THE_PUMP, OUTSIDE_A_PUMP, ON_ANOTHER_THREAD_DURING_THE_PUMP };

/** In the child: how the call ended, whether it went on after its request, how often the owner was told. */
std::string meet( Loss loss )
{
	// A write to a connection that was shut down raises it.
	::signal( SIGPIPE, SIG_IGN );
	if (SDL_Init(SDL_INIT_VIDEO) != 0)
		return std::string( "no video: " ) + SDL_GetError();
	SDL_Window* window = SDL_CreateWindow( nullptr, 0, 0, 1, 1, SDL_WINDOW_HIDDEN );
	SDL_SysWMinfo info;
	SDL_VERSION( &info.version );
	if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
		return "no X11 window";
	int told = 0;
	platform::SdlX11Connection connection( [&] {++told;} );
	if (!connection.watch(window))
		return "not watched";
	if (loss != Loss::NONE)
		::shutdown( connection.fd(), SHUT_RDWR );

	Request request = {info.info.x11.display, false};
	bool returned = true;
	switch (loss)
	{
	case Loss::NONE:
	case Loss::IN_THE_PUMP:
		returned = connection.pumpCall( &requestThenGoOn, &request );
		break;
	case Loss::OUTSIDE_A_PUMP:
		requestThenGoOn( &request );
		break;
	case Loss::ON_ANOTHER_THREAD_DURING_THE_PUMP:
		returned = connection.pumpCall( &requestOnAnotherThread, &request );
		break;
	}
	return std::string( returned ? "returned" : "left" ) + (request.wentOn ? ", went on" : ", stopped") +
		", told " + std::to_string( told );
}

} // namespace

TEST(SdlX11Connection, ALossMetInAPumpLeavesItAndEveryOtherCallGoesOn)
{
	const struct
	{
		Loss		loss;
		const char*	ended;
	} cases[] =
	{
		{Loss::IN_THE_PUMP,							"left, stopped, told 1"},
		// Kept as they were.
		{Loss::NONE,								"returned, went on, told 0"},
		{Loss::OUTSIDE_A_PUMP,						"returned, went on, told 1"},
		{Loss::ON_ANOTHER_THREAD_DURING_THE_PUMP,	"returned, went on, told 1"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE( static_cast<int>(c.loss) );
		EXPECT_EQ( c.ended, testprocess::inChild([&] {return meet( c.loss );}, 30) );
	}
}
