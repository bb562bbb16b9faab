// The game's program: the platform shell runs it, calling the game's hooks
// (framework::configure, framework::init) at launch.
#include <framework/shell/applicationMain.h>

int main( int argc, char** argv )
{
	return framework::applicationMain(argc, argv);
}
