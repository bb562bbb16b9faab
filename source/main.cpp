// The game's program: the platform shell runs it, calling the game's hooks
// (framework::configure, framework::init) at launch.
#include <framework/shell/applicationMain.h>

namespace
{

/**
 * The program's first code: the dynamic loader runs an executable's
 * pre-initialisation functions once it has loaded the libraries, before
 * any library's constructor and the program's own static objects (a
 * sanitizer's run time, where one is linked in, starts in the one before).
 * A termination signal that comes while they start then ends the game as
 * one that comes later does, not at once by the system's default action.
 */
void takeSignalsFirst( int, char**, char** )
{
	framework::takeTerminationSignals();
}

__attribute__((used, section(".preinit_array"))) void (*takeSignalsFirstEntry)( int, char**, char** ) =
	&takeSignalsFirst;

} // namespace

int main( int argc, char** argv )
{
	return framework::applicationMain(argc, argv);
}
