#ifndef TESTS_SUPPORT_FRAMEWORK_TESTHOOKS_H
#define TESTS_SUPPORT_FRAMEWORK_TESTHOOKS_H

#include <framework/App.h>

#include <functional>

namespace frameworktest
{

/**
 * The game hooks framework::configure and framework::init for test programs
 * that run the shell without the game (link the object library
 * ju-test-framework-hooks). Each hook counts its calls and runs the
 * function set here; init without a function returns null.
 */
struct TestHooks
{
	static std::function<void(framework::App::Configuration&, framework::OSInterface&)>	configure;
	static std::function<framework::App*(framework::OSInterface*, gr::Context*)>			init;
	static int	configureCalls;
	static int	initCalls;

	/** Clears both functions and counters. */
	static void reset();
};

} // frameworktest

#endif
