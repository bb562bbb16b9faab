/*
 * Implements the framework's free functions configure and init by forwarding to static, settable
 * functions, whose state carries over from test to test until reset clears it.
 */
#include "TestHooks.h"

namespace frameworktest
{

std::function<void(framework::App::Configuration&, framework::OSInterface&)>	TestHooks::configure;
std::function<framework::App*(framework::OSInterface*, gr::Context*)>			TestHooks::init;
int	TestHooks::configureCalls = 0;
int	TestHooks::initCalls = 0;

void TestHooks::reset()
{
	configure = nullptr;
	init = nullptr;
	configureCalls = 0;
	initCalls = 0;
}

} // frameworktest

namespace framework
{

void configure( App::Configuration& config, OSInterface& os )
{
	++frameworktest::TestHooks::configureCalls;
	// Calling an empty std::function throws std::bad_function_call; with none set, config stays as
	// passed.
	if (frameworktest::TestHooks::configure)
		frameworktest::TestHooks::configure(config, os);
}

App* init( OSInterface* os, gr::Context* context )
{
	// Counted before forwarding, so a call whose function throws still counts.
	++frameworktest::TestHooks::initCalls;
	return frameworktest::TestHooks::init ? frameworktest::TestHooks::init(os, context) : nullptr;
}

} // framework
