/*
 * Drives a ShellOSInterface and checks what reaches the platform, the graphics context and the
 * app. Some cases build one over a delegate that has launched nothing; the others launch and take
 * the one the delegate holds. Calls made on a second thread are queued, and the test plays the
 * main thread's part with platform.runPosted(), so the state is checked before and after that
 * call.
 */
#include "ShellFixture.h"

#include <string>
#include <thread>
#include <vector>

using framework::App;
using framework::ShellOSInterface;
using shelltest::ShellTest;

namespace
{

typedef std::vector<std::string> Texts;

class ShellOSInterfaceTest : public ShellTest
{
};

TEST_F(ShellOSInterfaceTest, SetResolutionWithoutContextOrAppDoesNothing)
{
	makeDelegate();
	ShellOSInterface os( delegate.get() );
	os.setResolution( 640, 480 );
	os.setOrientation( gr::Context::ORIENTATION_90 );
	EXPECT_TRUE( platform.calls().texts().empty() );
}

TEST_F(ShellOSInterfaceTest, SetResolutionResetsTheContextThenTellsTheApp)
{
	launch();
	std::vector<std::string> order;
	// Both hooks append to one list, which makes the order between the two objects comparable.
	// They are set after launch(), so the launch's own calls stay out of it.
	context->m_onLog = [&]( const testgr::Call& c ) {order.push_back( c.name );};
	app->onCall = [&]( const std::string& t ) {order.push_back( t );};
	delegate->getOSInterface()->setResolution( 640, 480 );
	EXPECT_EQ( (Texts{"reset", "resolutionChanged"}), order );
	EXPECT_EQ( 640, context->width() );
	EXPECT_EQ( 480, context->height() );
}

TEST_F(ShellOSInterfaceTest, SetOrientationBeforeAnyContextIsIgnored)
{
	// This hook runs within launch(), before there is a context to turn. The request must neither
	// fail the launch nor be applied to the context made later.
	frameworktest::TestHooks::configure = []( App::Configuration&, framework::OSInterface& os )
	{
		os.setOrientation( gr::Context::ORIENTATION_180 );
	};
	launch();
	EXPECT_TRUE( alerts().empty() );
	EXPECT_EQ( gr::Context::ORIENTATION_0, context->orientation() );
}

TEST_F(ShellOSInterfaceTest, SetOrientationChangesOnlyADifferentOne)
{
	launch();
	ShellOSInterface& os = *delegate->getOSInterface();
	context->clearLog();
	// The context already has this orientation, so neither it nor the app may hear of the call.
	os.setOrientation( gr::Context::ORIENTATION_0 );
	EXPECT_EQ( 0, context->count("setOrientation") );
	EXPECT_EQ( 0, app->count("orientationChanged") );
	os.setOrientation( gr::Context::ORIENTATION_270 );
	EXPECT_EQ( 1, context->count("setOrientation") );
	EXPECT_EQ( gr::Context::ORIENTATION_270, context->orientation() );
	EXPECT_EQ( (Texts{"orientationChanged"}), app->texts() );
}

TEST_F(ShellOSInterfaceTest, CaptureRefusedKeepsTheState)
{
	launch();
	ShellOSInterface& os = *delegate->getOSInterface();
	platform.setCaptureMouseResult( false );
	EXPECT_FALSE( os.captureMouse(true) );
	EXPECT_FALSE( os.isMouseCaptured() );
	platform.setCaptureMouseResult( true );
	EXPECT_TRUE( os.captureMouse(true) );
	EXPECT_TRUE( os.isMouseCaptured() );
	// A refused release returns false and leaves the mouse captured: the return value tells
	// whether the request succeeded, not whether the mouse is held.
	platform.setCaptureMouseResult( false );
	EXPECT_FALSE( os.captureMouse(false) );
	EXPECT_TRUE( os.isMouseCaptured() );
}

TEST_F(ShellOSInterfaceTest, CaptureFromAnotherThreadIsPostedToMain)
{
	launch();
	ShellOSInterface& os = *delegate->getOSInterface();
	platform.calls().clear();
	bool answer = false;
	// Off the main thread, true means that the request was posted, as the platform's answer is not
	// known yet. The join makes answer readable here without a lock.
	std::thread( [&] {answer = os.captureMouse( true );} ).join();
	EXPECT_TRUE( answer );
	EXPECT_FALSE( os.isMouseCaptured() );
	EXPECT_TRUE( platform.calls().violations().empty() );
	platform.runPosted();
	EXPECT_TRUE( os.isMouseCaptured() );
	EXPECT_TRUE( platform.mouseCaptured() );
	EXPECT_TRUE( platform.calls().violations().empty() );
	// Refused there: the state stays.
	platform.setCaptureMouseResult( false );
	std::thread( [&] {os.captureMouse( false );} ).join();
	platform.runPosted();
	EXPECT_TRUE( os.isMouseCaptured() );
}

TEST_F(ShellOSInterfaceTest, SetFullscreenReturnsBeforeTheSwitch)
{
	launchActive();
	ShellOSInterface& os = *delegate->getOSInterface();
	platform.calls().clear();
	std::thread( [&] {os.setFullscreen( true );} ).join();
	EXPECT_FALSE( os.isFullscreen() );
	EXPECT_FALSE( platform.calls().contains("window1.toggleFullScreen") );
	// Exactly one task waits: the window is toggled and isFullscreen() changes when the main
	// thread runs it.
	EXPECT_EQ( 1, platform.postedCount() );
	platform.runPosted();
	EXPECT_TRUE( os.isFullscreen() );
	EXPECT_TRUE( platform.calls().contains("window1.toggleFullScreen") );
	EXPECT_TRUE( platform.calls().violations().empty() );
}

TEST_F(ShellOSInterfaceTest, FixedAnswersAndTheDefaultDataPath)
{
	makeDelegate();
	ShellOSInterface os( delegate.get() );
	EXPECT_STREQ( "", os.getDefaultDataPath().c_str() );
	os.setDefaultDataPath( "/R" );
	EXPECT_STREQ( "/R", os.getDefaultDataPath().c_str() );
	// Null clears the path set above and reads back as an empty string.
	os.setDefaultDataPath( nullptr );
	EXPECT_STREQ( "", os.getDefaultDataPath().c_str() );
	EXPECT_FALSE( os.isSilentProfile() );
	EXPECT_FALSE( os.setMousePosition(1, 2) );
	os.loadShaders( "x", true );
	os.allowSleep( false );
	os.setCursor( "arrow" );
	EXPECT_FALSE( os.isMouseCaptured() );
	EXPECT_FALSE( os.isFullscreen() );
	EXPECT_FALSE( os.userDisabledUpdate() );
	EXPECT_TRUE( platform.calls().texts().empty() );
}

TEST_F(ShellOSInterfaceTest, PathOfTheAppUsesTheResourceFolder)
{
	platform.setResourceFolder( "/opt/game/data/" );
	launch();
	app->setDataPath( "data" );
	// The relative data path goes below the resource folder: "/opt/game/data/" + "data" + "/" +
	// "x.lua".
	EXPECT_STREQ( "/opt/game/data/data/x.lua", app->path("x.lua").c_str() );
}

} // namespace
