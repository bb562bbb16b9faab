/*
 * Tests the App base class: its key table, configuration record, singleton, touch list, data paths
 * and the hooks through which a game creates its App. Constructing an App registers it in a word
 * of GlobalStorage and destroying it clears that word, so a test holds one App at a time. Most
 * tests put a TestApp on the stack after a FakeOSInterface, which makes the App go first. Tests
 * that create one with new end it through App::deleteApp, which also empties the root paths of the
 * two data streams.
 */
#include "support/framework/FakeOSInterface.h"
#include "support/framework/TestHooks.h"

#include <framework/App.h>
#include <framework/OSInterface.h>
#include <framework/TouchEvent.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <lang/GlobalStorage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using framework::App;
using framework::TouchEvent;
using frameworktest::FakeOSInterface;

namespace
{

// The smallest App: counts its destruction and what reaches touchCancel.
class TestApp : public App
{
public:
	// Registers itself as the current App through the base constructor. The counter behind
	// destroyed, if given, must outlive the App, as the destructor writes to it.
	explicit TestApp( framework::OSInterface* os, int* destroyed = nullptr ) : App(os), m_destroyed(destroyed) {}
	~TestApp() override
	{
		if (m_destroyed)
			++*m_destroyed;
	}

	void update( float, gr::Context*, int ) override {}

	void touchCancel() override
	{
		// Counts, then hands on to the base, which empties the touch list; without that call the
		// tests of activate and touchCancel would still find touches.
		++touchCancels;
		App::touchCancel();
	}

	int touchCancels = 0;

private:
	int* m_destroyed;
};

// Copies the touches into a vector, so that a whole list can be compared with an expected one and
// printed on failure.
std::vector<TouchEvent> touchList( const App& app )
{
	return std::vector<TouchEvent>(app.touches().begin(), app.touches().end());
}

// Every test leaves no App behind.
class AppTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		// An App on the stack of the test body is already destroyed here and has cleared the
		// singleton, so this deletes only one that was made with new and is still registered. It
		// also keeps root paths from leaking into the next test.
		App::deleteApp();
	}
};

} // namespace

// Checks a few fixed codes first, then every name against a list built in code order. Codes are
// positions in that list, so a key inserted in the middle shifts all later ones and fails here.
TEST_F(AppTest, KeyNamesMatchTheirCodes)
{
	EXPECT_STREQ(App::toString(App::KEY_NONE), "NONE");
	EXPECT_STREQ(App::toString(App::KeyType(0)), "NONE");
	EXPECT_STREQ(App::toString(App::KeyType(27)), "PAGEDOWN");
	EXPECT_STREQ(App::toString(App::KeyType(57)), "LBUTTON");
	EXPECT_STREQ(App::toString(App::KeyType(60)), "0");
	EXPECT_STREQ(App::toString(App::KeyType(90)), "KEY_ZOOM");
	EXPECT_EQ(int(App::KEY_LBUTTON), 57);
	EXPECT_EQ(int(App::KEY_ZOOM), 90);
	EXPECT_EQ(int(App::KEY_COUNT), 91);

	// The whole table, built from its ranges.
	std::vector<std::string> names = {"NONE"};
	// Letters take the codes 1 to 26, after NONE at 0.
	for (char c = 'A'; c <= 'Z'; ++c)
		names.push_back(std::string(1, c));
	// These 14 names take 27 to 40, which puts F1 at 41.
	for (const char* n : {"PAGEDOWN", "PAGEUP", "HOME", "END", "INSERT", "DELETE", "RETURN", "SHIFT", "CONTROL", "TAB",
			"SPACE", "BACKSPACE", "PAUSE", "ESCAPE"})
		names.push_back(n);
	for (int i = 1; i <= 12; ++i)
		names.push_back("F" + std::to_string(i));
	// F12 ends at 52, so LEFT is 53 and LBUTTON, the fifth name, is 57.
	for (const char* n : {"LEFT", "RIGHT", "UP", "DOWN", "LBUTTON", "MBUTTON", "RBUTTON"})
		names.push_back(n);
	// The digits take 60 to 69, starting with 0 rather than 1.
	for (int i = 0; i <= 9; ++i)
		names.push_back(std::to_string(i));
	// The last 21 names take 70 to 90; VOLUME_UP, the thirteenth, is 82.
	for (const char* n : {"MULTIPLY", "ADD", "SUBTRACT", "DIVIDE", "LEFTSOFT", "RIGHTSOFT", "MIDDLE", "ASTERISK", "HASH",
			"CLEAR", "EDIT", "SEND", "VOLUME_UP", "VOLUME_DOWN", "KEY_GAMING_A", "KEY_GAMING_B", "KEY_BACK", "KEY_MENU",
			"KEY_ALT", "DASH", "KEY_ZOOM"})
		names.push_back(n);
	// Fatal, because the loop below indexes names with each code up to 90.
	ASSERT_EQ(names.size(), 91u);
	for (int code = 0; code < 91; ++code)
		EXPECT_EQ(App::toString(App::KeyType(code)), names[code]) << "code " << code;
	EXPECT_EQ(int(App::KEY_F1), 41);
	EXPECT_EQ(int(App::KEY_0), 60);
	EXPECT_EQ(int(App::KEY_VOLUME_UP), 82);
}

TEST_F(AppTest, CodesOutsideTheTableAreHarmless)
{
	FakeOSInterface os;
	TestApp app(&os);
	// Both neighbours of the valid range 0 to 90, then far values up to the limits of int, where a
	// check on one side only or a narrowed index would let a code through.
	for (int code : {-1, 91, 92, 1000, -100000, 0x7fffffff, int(0x80000000u)})
	{
		SCOPED_TRACE(code);
		// The answer is an empty string, not null, so callers can print it unchecked.
		EXPECT_STREQ(App::toString(App::KeyType(code)), "");
		app.setKeyDown(App::KeyType(code), true);
		EXPECT_FALSE(app.isKeyDown(App::KeyType(code)));
	}
	// Nothing inside the table changed.
	for (int code = 0; code < 91; ++code)
		EXPECT_FALSE(app.isKeyDown(App::KeyType(code)));
}

// KEY_NONE is stored like any other key, and the codes 0 and 90 cover both ends of the table.
// Releasing A must leave those two alone.
TEST_F(AppTest, KeyTableHoldsEachFlag)
{
	FakeOSInterface os;
	TestApp app(&os);
	app.setKeyDown(App::KEY_NONE, true);
	app.setKeyDown(App::KEY_ZOOM, true);
	app.setKeyDown(App::KEY_A, true);
	app.setKeyDown(App::KEY_A, false);
	for (int code = 0; code < 91; ++code)
		EXPECT_EQ(app.isKeyDown(App::KeyType(code)), code == 0 || code == 90) << code;
}

TEST_F(AppTest, ConfigurationDefaults)
{
	const App::Configuration c;
	// Booleans, numbers and lengths all widen to long long, so one table can hold them; the two
	// pointers are reduced to whether they are set.
	struct Field { const char* name; long long value; long long expected; };
	const Field fields[] =
	{
		{"width", c.width, 0},
		{"height", c.height, 0},
		{"bits", c.bits, 16},
		{"fullscreen", c.fullscreen, 1},
		{"showCursor", c.showCursor, 1},
		{"depthbuffer", c.depthbuffer, 0},
		{"stencilbuffer", c.stencilbuffer, 0},
		{"captureMouse", c.captureMouse, 0},
		{"iconResourceID", c.iconResourceID, 0},
		{"usedShaders", c.usedShaders != nullptr, 0},
		{"usedParticles", c.usedParticles != nullptr, 0},
		{"idleTime", c.idleTime, 1},
		{"debugMemoryAllocs", c.debugMemoryAllocs, 0},
		{"orientation", c.orientation, 0},
		{"autoOrientations.size", c.autoOrientations.size(), 0},
		{"framerate", c.framerate, 60},
		{"renderer.size", c.renderer.size(), 0},
		{"singleton", c.singleton, 0},
		{"name.length", c.name.length(), 0},
		{"dbusInterface.length", c.dbusInterface.length(), 0},
		{"publisher.length", c.publisher.length(), 0},
		{"product.length", c.product.length(), 0},
	};
	// Change this count together with the rows above.
	EXPECT_EQ(sizeof(fields) / sizeof(fields[0]), 22u);
	for (const Field& f : fields)
		EXPECT_EQ(f.value, f.expected) << f.name;
}

// Changes every kind of member in the copy, in place where possible, because storage shared with
// the original would show up there and not after a plain replacement.
TEST_F(AppTest, ConfigurationCopiesAreDeepAndResettable)
{
	static const char* shaders[] = {"a.fx", nullptr};
	App::Configuration original;
	original.name = "game";
	original.publisher = "Publisher with a long name beyond the inline buffer";
	original.product = "p";
	original.autoOrientations.add(gr::Context::ORIENTATION_90);
	original.renderer.add(gr::Context::PLATFORM_GL2);
	original.usedShaders = shaders;
	original.width = 800;

	App::Configuration copy = original;
	copy.name = "changed";
	// Appends to the existing text: if both records shared one buffer, the original's publisher
	// would grow as well.
	copy.publisher.append(" and more");
	copy.product = "q";
	copy.autoOrientations.add(gr::Context::ORIENTATION_270);
	// Overwrites the element that was copied from the original. An array shared between the two
	// would now read ORIENTATION_180 in both.
	copy.autoOrientations[0] = gr::Context::ORIENTATION_180;
	copy.renderer.add(gr::Context::PLATFORM_GL1);
	copy.width = 1;

	EXPECT_EQ(original.name, "game");
	EXPECT_EQ(original.publisher, "Publisher with a long name beyond the inline buffer");
	EXPECT_EQ(original.product, "p");
	ASSERT_EQ(original.autoOrientations.size(), 1);
	EXPECT_EQ(original.autoOrientations[0], gr::Context::ORIENTATION_90);
	ASSERT_EQ(original.renderer.size(), 1);
	EXPECT_EQ(original.renderer[0], gr::Context::PLATFORM_GL2);
	EXPECT_EQ(original.width, 800);
	// Pointers to the caller's lists are shared, not owned.
	EXPECT_EQ(copy.usedShaders, shaders);

	// Assignment copies too, and a default record resets one.
	App::Configuration assigned;
	assigned = original;
	EXPECT_EQ(assigned.publisher, original.publisher);
	EXPECT_EQ(assigned.renderer.size(), 1);
	// The target holds texts, arrays and a pointer at this point. The arrays must come out empty,
	// not keep or merge their old elements.
	assigned = App::Configuration();
	EXPECT_EQ(assigned.publisher, "");
	EXPECT_EQ(assigned.renderer.size(), 0);
	EXPECT_EQ(assigned.autoOrientations.size(), 0);
	EXPECT_EQ(assigned.usedShaders, nullptr);
	EXPECT_EQ(assigned.bits, 16);
	EXPECT_TRUE(assigned.fullscreen);
}

TEST_F(AppTest, SingletonLivesInTheApplicationWord)
{
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_FALSE(App::initialized());
	FakeOSInterface os;
	{
		TestApp app(&os);
		// The word holds a pointer to the App part of the object, hence the cast to App* before
		// the one to void*; with another base layout the address of the derived object could
		// differ.
		EXPECT_EQ(lang::GlobalStorage::sm_instance.m_app, static_cast<void*>(static_cast<App*>(&app)));
		EXPECT_EQ(App::get(), &app);
		EXPECT_TRUE(App::initialized());
		EXPECT_EQ(app.getOSInterface(), &os);
		// The other words are left alone.
		EXPECT_NE(lang::GlobalStorage::sm_instance.m_hgrGlobals, static_cast<void*>(&app));
	}
	// The App left its scope above, and its destructor took it out of the word.
	EXPECT_EQ(lang::GlobalStorage::sm_instance.m_app, nullptr);
	EXPECT_FALSE(App::initialized());
}

// With no App to delete, the call still has to clear the paths.
TEST_F(AppTest, DeleteAppWithoutAnAppResetsTheRootPaths)
{
	io::AppDataInputStream::setRootPath("/tmp/in");
	io::AppDataOutputStream::setRootPath("/tmp/out");
	App::deleteApp();
	EXPECT_EQ(io::AppDataInputStream::m_rootPath, "");
	EXPECT_EQ(io::AppDataOutputStream::m_rootPath, "");
	EXPECT_EQ(App::get(), nullptr);
}

TEST_F(AppTest, DeleteAppDeletesTheAppOnceThroughItsDestructor)
{
	FakeOSInterface os;
	int destroyed = 0;
	// Owned by the singleton from here on; the pointer dangles after deleteApp and is not used
	// again.
	App* app = new TestApp(&os, &destroyed);
	EXPECT_EQ(App::get(), app);
	io::AppDataInputStream::setRootPath("/tmp/in");
	io::AppDataOutputStream::setRootPath("/tmp/out");
	App::deleteApp();
	EXPECT_EQ(destroyed, 1);
	EXPECT_EQ(App::get(), nullptr);
	EXPECT_EQ(io::AppDataInputStream::m_rootPath, "");
	EXPECT_EQ(io::AppDataOutputStream::m_rootPath, "");
	// The first call left the singleton null, so the second finds nothing to delete and the count
	// stays at 1.
	App::deleteApp();
	EXPECT_EQ(destroyed, 1);
}

TEST_F(AppTest, QuitKeepsItsFlagAndExitCode)
{
	FakeOSInterface os;
	TestApp app(&os);
	EXPECT_FALSE(app.quitRequested());
	EXPECT_EQ(app.exitCode(), 0);
	app.quit(3);
	EXPECT_TRUE(app.quitRequested());
	EXPECT_EQ(app.exitCode(), 3);
	// An exit code of 0 is still a request to quit and does not withdraw the earlier one.
	app.quit(0);
	EXPECT_TRUE(app.quitRequested());
}

// TestApp overrides only update and touchCancel, so these calls reach the base versions. They
// answer true or do nothing: no touch, quit request or call to the OS interface may result, and
// softQuit does not set the quit flag.
TEST_F(AppTest, BaseBehaviours)
{
	FakeOSInterface os;
	TestApp app(&os);
	App& base = app;
	EXPECT_TRUE(base.setControlsPresent(false));
	EXPECT_TRUE(base.activateAudio(false));
	EXPECT_TRUE(base.activateAudio(true));
	base.keyDown(App::KEY_A);
	base.keyUp(App::KEY_A);
	base.orientationChanged();
	base.resolutionChanged();
	base.mouseMove(1, 2);
	base.motion(1.0, 2.0);
	base.mouseWheel(1);
	base.loadFromUrl("http://x/");
	base.softQuit();
	// keyDown and keyUp are notices: the key table belongs to the shell.
	EXPECT_FALSE(app.isKeyDown(App::KEY_A));
	EXPECT_TRUE(app.touches().empty());
	EXPECT_FALSE(app.quitRequested());
	EXPECT_TRUE(os.calls().empty());
}

// Follows one list through all touch calls. The identifier 7 appears twice on purpose, to show
// that a move or an end affects the first match alone.
TEST_F(AppTest, TouchesMoveAndEndByIdentifier)
{
	FakeOSInterface os;
	TestApp app(&os);
	app.touchBegan(TouchEvent(7, 1, 2));
	app.touchBegan(TouchEvent(8, 3, 4));
	app.touchBegan(TouchEvent(7, 5, 6));
	// Duplicates are kept.
	EXPECT_EQ(touchList(app), (std::vector<TouchEvent>{{7, 1, 2}, {8, 3, 4}, {7, 5, 6}}));

	// Moving overwrites the first with that identifier only.
	app.touchMoved(TouchEvent(7, 10, 20));
	EXPECT_EQ(touchList(app), (std::vector<TouchEvent>{{7, 10, 20}, {8, 3, 4}, {7, 5, 6}}));

	// Unknown identifiers change nothing.
	app.touchMoved(TouchEvent(9, 0, 0));
	app.touchEnded(TouchEvent(9, 0, 0));
	EXPECT_EQ(touchList(app), (std::vector<TouchEvent>{{7, 10, 20}, {8, 3, 4}, {7, 5, 6}}));

	// Ending removes the first with that identifier and keeps the order.
	app.touchEnded(TouchEvent(7, 0, 0));
	EXPECT_EQ(touchList(app), (std::vector<TouchEvent>{{8, 3, 4}, {7, 5, 6}}));
	app.touchEnded(TouchEvent(7, 0, 0));
	EXPECT_EQ(touchList(app), (std::vector<TouchEvent>{{8, 3, 4}}));

	app.touchCancel();
	EXPECT_TRUE(app.touches().empty());
	// An end that arrives after the cancel finds no match and is ignored.
	app.touchEnded(TouchEvent(8, 0, 0));
	EXPECT_TRUE(app.touches().empty());
}

TEST_F(AppTest, ActivateReleasesKeysAndCancelsTouchesEitherWay)
{
	FakeOSInterface os;
	TestApp app(&os);
	// Gaining and losing activity have the same effect, so the second round sets everything up
	// again.
	for (bool active : {true, false})
	{
		SCOPED_TRACE(active);
		// Presses the codes 0, 3, 6 and so on up to 90; the check after activate covers the whole
		// table.
		for (int code = 0; code < 91; code += 3)
			app.setKeyDown(App::KeyType(code), true);
		app.setKeyDown(App::KEY_ZOOM, true);
		app.touchBegan(TouchEvent(1, 0, 0));
		app.touchBegan(TouchEvent(2, 0, 0));
		const int cancelsBefore = app.touchCancels;

		// The count of the override must rise by exactly one, however many touches are down.
		app.activate(active);
		for (int code = 0; code < 91; ++code)
			EXPECT_FALSE(app.isKeyDown(App::KeyType(code))) << code;
		EXPECT_TRUE(app.touches().empty());
		// Through the virtual table.
		EXPECT_EQ(app.touchCancels, cancelsBefore + 1);
	}
}

// Parts are joined with one slash whether or not the root ends in one. An empty root or data path
// adds no separator, an empty name leaves the trailing slash, and a ".." step is resolved:
// data/sub/../y.lua becomes data/y.lua.
TEST_F(AppTest, PathJoinsDefaultDataPathDataPathAndName)
{
	FakeOSInterface os;
	TestApp app(&os);
	struct Case { const char* root; const char* dataPath; const char* name; const char* expected; };
	const Case cases[] =
	{
		{"/R", "data", "x.lua", "/R/data/x.lua"},
		{"/R/", "data", "x.lua", "/R/data/x.lua"},
		{"/R", "", "x.lua", "/R/x.lua"},
		{"/R", "data", "", "/R/data/"},
		{"/R", "data", "sub/../y.lua", "/R/data/y.lua"},
		{"/R", "data", "images/a.png", "/R/data/images/a.png"},
		{"", "data", "x.lua", "data/x.lua"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.root) + " | " + c.dataPath + " | " + c.name);
		// Each case sets both the root and the data path, so nothing carries over from the one
		// before.
		os.setDefaultDataPath(c.root);
		app.setDataPath(c.dataPath);
		EXPECT_EQ(std::string(app.path(c.name).c_str()), c.expected);
	}
	// Shows that the root came from the OS interface, without fixing how often it is asked.
	EXPECT_GT(os.count("getDefaultDataPath"), 0);
}

TEST_F(AppTest, PathWithoutDataPathOrOSInterface)
{
	// With a null interface there is no root to ask for, and paths start at the data path or,
	// before that is set, at the name.
	TestApp app(nullptr);
	EXPECT_EQ(std::string(app.path("x.lua").c_str()), "x.lua");
	app.setDataPath("data");
	EXPECT_EQ(std::string(app.path("x.lua").c_str()), "data/x.lua");
}

TEST_F(AppTest, TooLongPathsThrow)
{
	FakeOSInterface os;
	TestApp app(&os);
	os.setDefaultDataPath("/R");
	app.setDataPath("data");
	// The limit applies both to the joined path here and to the data path itself below, where the
	// setter throws.
	EXPECT_THROW(app.path(lang::String(std::string(300, 'a').c_str())), io::IOException);
	EXPECT_THROW(app.setDataPath(lang::String(std::string(300, 'b').c_str())), io::IOException);
}

TEST_F(AppTest, HooksAreTheGamesEntryPoints)
{
	// The hooks and their counters are static and shared by all tests, so they are cleared before
	// use and again at the end.
	frameworktest::TestHooks::reset();
	FakeOSInterface os;
	frameworktest::TestHooks::configure = [](App::Configuration& config, framework::OSInterface&)
	{
		config.showCursor = false;
	};
	frameworktest::TestHooks::init = [](framework::OSInterface* osi, gr::Context*) -> App*
	{
		// The new App registers itself, so App::get() returns the same object that init hands
		// back.
		return new TestApp(osi);
	};
	App::Configuration config;
	framework::configure(config, os);
	EXPECT_FALSE(config.showCursor);
	App* app = framework::init(&os, nullptr);
	EXPECT_EQ(App::get(), app);
	EXPECT_EQ(frameworktest::TestHooks::configureCalls, 1);
	EXPECT_EQ(frameworktest::TestHooks::initCalls, 1);
	// Deletes the App while os is still alive; TearDown would come only after os is gone.
	App::deleteApp();
	frameworktest::TestHooks::reset();
}
