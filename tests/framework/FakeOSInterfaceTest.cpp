/*
 * Tests the fake OS interface that the App tests rely on. Each call is recorded as a name with its
 * arguments as text, and its answer comes from plain settings on the fake rather than from earlier
 * calls. A test that needs a call to change an answer installs onCall, which receives the record.
 * Recording also works from several threads at once.
 */
#include "support/framework/FakeOSInterface.h"

#include <gtest/gtest.h>

#include <thread>

using frameworktest::FakeOSInterface;

TEST(FakeOSInterface, RecordsEveryCallInOrderWithItsArguments)
{
	FakeOSInterface os;
	// Calls go through the interface, as App makes them, so this also covers the virtual
	// overrides.
	framework::OSInterface& i = os;
	i.loadShaders("shaders/GL2", true);
	i.getDefaultDataPath();
	i.setResolution(640, 480);
	// Enumerators are recorded by number: ORIENTATION_270 appears as 3.
	i.setOrientation(gr::Context::ORIENTATION_270);
	i.allowSleep(false);
	i.isSilentProfile();
	i.startUpdate();
	i.stopUpdate();
	i.setFullscreen(true);
	i.isFullscreen();
	i.captureMouse(true);
	i.isMouseCaptured();
	i.setMousePosition(-3, 7);
	i.setCursor("arrow");
	const std::vector<std::string> expected =
	{
		"loadShaders(\"shaders/GL2\", true)",
		"getDefaultDataPath()",
		"setResolution(640, 480)",
		"setOrientation(3)",
		"allowSleep(false)",
		"isSilentProfile()",
		"startUpdate()",
		"stopUpdate()",
		"setFullscreen(true)",
		"isFullscreen()",
		"captureMouse(true)",
		"isMouseCaptured()",
		"setMousePosition(-3, 7)",
		"setCursor(\"arrow\")",
	};
	EXPECT_EQ(os.callTexts(), expected);
	EXPECT_EQ(os.count("setResolution"), 1);
	EXPECT_EQ(os.lastCall(), "setCursor(\"arrow\")");
	// Index 2 is setResolution(640, 480). Its arguments are stored as the texts "640" and "480",
	// which is why comparisons use strings.
	ASSERT_EQ(os.calls()[2].args.size(), 2u);
	EXPECT_EQ(os.calls()[2].args[1], "480");
	os.clearCalls();
	EXPECT_TRUE(os.calls().empty());
	EXPECT_EQ(os.lastCall(), "");
}

TEST(FakeOSInterface, AnswersFromItsSettings)
{
	FakeOSInterface os;
	EXPECT_EQ(os.getDefaultDataPath(), "");
	EXPECT_FALSE(os.isSilentProfile());
	EXPECT_FALSE(os.isFullscreen());
	// The default answer is true, yet isMouseCaptured stays false, since the two are separate
	// settings.
	EXPECT_TRUE(os.captureMouse(true));
	EXPECT_FALSE(os.isMouseCaptured());
	EXPECT_FALSE(os.setMousePosition(1, 1));

	os.setDefaultDataPath("/R");
	os.silentProfile = true;
	os.fullscreen = true;
	os.captureMouseAnswer = false;
	os.mouseCaptured = true;
	os.setMousePositionAnswer = true;
	EXPECT_EQ(os.getDefaultDataPath(), "/R");
	EXPECT_TRUE(os.isSilentProfile());
	EXPECT_TRUE(os.isFullscreen());
	EXPECT_FALSE(os.captureMouse(true));
	EXPECT_TRUE(os.isMouseCaptured());
	EXPECT_TRUE(os.setMousePosition(1, 1));
	// Calls change no answer by themselves.
	os.setFullscreen(false);
	EXPECT_TRUE(os.isFullscreen());
}

TEST(FakeOSInterface, OnCallAddsBehaviour)
{
	FakeOSInterface os;
	os.onCall = [&os](const FakeOSInterface::Call& call)
	{
		if (call.name == "setFullscreen")
			os.fullscreen = call.args[0] == "true";
	};
	os.setFullscreen(true);
	EXPECT_TRUE(os.isFullscreen());
	os.setFullscreen(false);
	EXPECT_FALSE(os.isFullscreen());
}

TEST(FakeOSInterface, CallsFromSeveralThreadsAreAllRecorded)
{
	FakeOSInterface os;
	// Each thread calls its own method, so a record lost to the other thread shows as a count
	// below 1000.
	std::thread a([&os]() {for (int i = 0; i < 1000; ++i) os.startUpdate();});
	std::thread b([&os]() {for (int i = 0; i < 1000; ++i) os.isFullscreen();});
	a.join();
	b.join();
	EXPECT_EQ(os.count("startUpdate"), 1000);
	EXPECT_EQ(os.count("isFullscreen"), 1000);
}
