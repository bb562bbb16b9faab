#ifndef TESTS_SUPPORT_FRAMEWORK_FAKEAPP_H
#define TESTS_SUPPORT_FRAMEWORK_FAKEAPP_H

#include <framework/App.h>

namespace frameworktest
{

/**
 * The smallest concrete framework::App, for tests of code that needs an
 * application (its data path, quit request, keys, touches) without the game
 * application: update only counts its calls. Like every App it registers
 * itself as the singleton, so one exists at a time.
 *
 *   FakeOSInterface os;
 *   FakeApp app(&os);
 *   app.setDataPath("data");
 */
class FakeApp : public framework::App
{
public:
	explicit FakeApp( framework::OSInterface* os ) : App(os), updates(0) {}

	void update( float, gr::Context*, int ) override	{++updates;}

	/** Calls of update. */
	int updates;
};

} // frameworktest

#endif
