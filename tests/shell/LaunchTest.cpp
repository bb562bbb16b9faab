#include "ShellFixture.h"

#include <hgr/DefaultResourceManager.h>
#include <lang/Exception.h>
#include <platform/SaveFolderDecision.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

typedef std::vector<std::string> Texts;

class LaunchTest : public ShellTest
{
};

TEST_F(LaunchTest, StepsRunInOrderAroundTheGameHooks)
{
	launch();
	EXPECT_EQ( (Texts{
		"screenFrame",
		"createWindow 128,102 1024x819 TITLED ",
		"window1.setListener",
		"window1.supportsSystemFullScreen",
		"window1.createGLView",
		"view1.makeCurrent",
		"view1.setSwapInterval 1",
		"createDisplayLink",
		"view1.setListener",
		"view1.setFullScreenCursor 0",
		"configure",
		"captureMouse 0",
		"renderer 7",
		"context.setNativeSize 1280,1024",
		"init",
		"window1.setMinContentSize 800x600",
		"window1.showAsKey",
		"window1.setAcceptsMouseMovedEvents 1",
	}), platform.calls().texts() );
	EXPECT_TRUE( platform.calls().violations().empty() );
	// Frames start at the first activation, not during the launch.
	EXPECT_FALSE( link()->isRunning() );
	EXPECT_TRUE( alerts().empty() );
	EXPECT_FALSE( platform.terminateRequested() );
}

TEST_F(LaunchTest, ScreenSizesTheWindowConfigurationAndContext)
{
	App::Configuration seen;
	frameworktest::TestHooks::configure = [&]( App::Configuration& config, framework::OSInterface& )
	{
		seen = config;
		// Not used for the context.
		config.width = 320;
		config.height = 200;
	};
	launch();
	EXPECT_EQ( 1024, seen.width );
	EXPECT_EQ( 819, seen.height );
	EXPECT_FALSE( seen.fullscreen );
	EXPECT_EQ( 0, seen.orientation );
	EXPECT_EQ( (std::vector<std::string>{"7 1024x819 0"}), tried );
	ASSERT_NE( nullptr, context );
	EXPECT_EQ( 1024, context->width() );
	EXPECT_EQ( 819, context->height() );
	EXPECT_EQ( 1280, context->nativeWidth() );
	EXPECT_EQ( 1024, context->nativeHeight() );
	EXPECT_EQ( platform::Size(800, 600), mainWindow()->minContentSize() );
	EXPECT_EQ( context, delegate->getContext() );
	EXPECT_EQ( context, delegate->mainView()->context() );
	EXPECT_EQ( app, App::get() );
	EXPECT_EQ( 320, delegate->getConfig().width );
}

TEST_F(LaunchTest, WithoutAScreenEverySizeIsZero)
{
	platform.setScreenFrame( platform::Rect() );
	App::Configuration seen;
	frameworktest::TestHooks::configure = [&]( App::Configuration& config, framework::OSInterface& ) {seen = config;};
	launch();
	EXPECT_TRUE( platform.calls().contains("createWindow 0,0 0x0 TITLED ") );
	EXPECT_EQ( 0, seen.width );
	EXPECT_EQ( 0, seen.height );
	EXPECT_EQ( (std::vector<std::string>{"7 0x0 0"}), tried );
	ASSERT_NE( nullptr, context );
	EXPECT_EQ( 0, context->nativeWidth() );
	EXPECT_EQ( 0, context->nativeHeight() );
}

TEST_F(LaunchTest, ConfigurationOrientationAndCaptureReachTheContextAndPlatform)
{
	frameworktest::TestHooks::configure = []( App::Configuration& config, framework::OSInterface& )
	{
		config.orientation = 3;
		config.captureMouse = true;
	};
	launch();
	EXPECT_EQ( (std::vector<std::string>{"7 1024x819 3"}), tried );
	EXPECT_TRUE( platform.calls().contains("captureMouse 1") );
	EXPECT_TRUE( platform.mouseCaptured() );
	EXPECT_TRUE( delegate->getOSInterface()->isMouseCaptured() );
}

TEST_F(LaunchTest, GameHooksRunOnMainWithTheContextLockedAndTheDataPathSet)
{
	bool configureLocked = false, initLocked = false, initUpdateLocked = false;
	std::string dataPath;
	framework::OSInterface* configureOs = nullptr;
	frameworktest::TestHooks::configure = [&]( App::Configuration&, framework::OSInterface& os )
	{
		configureOs = &os;
		configureLocked = mainView()->isCurrentOnCaller();
	};
	frameworktest::TestHooks::init = [&]( framework::OSInterface* os, gr::Context* c )
	{
		EXPECT_EQ( configureOs, os );
		EXPECT_EQ( context, c );
		initLocked = mainView()->isCurrentOnCaller();
		initUpdateLocked = !shelltest::freeForOthers( *delegate->mainView()->updateLock() );
		dataPath = os->getDefaultDataPath().c_str();
		app = new frameworktest::FakeApp( os );
		return app;
	};
	platform.setResourceFolder( "/bundle/Resources" );
	launch();
	EXPECT_TRUE( configureLocked );
	EXPECT_TRUE( initLocked );
	EXPECT_TRUE( initUpdateLocked );
	EXPECT_EQ( "/bundle/Resources", dataPath );
	// Released at the end of the launch.
	EXPECT_EQ( std::thread::id(), mainView()->owner() );
	EXPECT_TRUE( shelltest::freeForOthers(*delegate->mainView()->updateLock()) );
	EXPECT_EQ( configureOs, delegate->getOSInterface() );
}

TEST_F(LaunchTest, TheDataIsReadFromTheResourcesFolderOnlyOrTheLaunchSaysWhy)
{
	// The data's paths are path names, which read a backslash as a slash and
	// fold away a name that ends in "." or holds "..": from such a folder they
	// would lead into another.
	const std::string backslash = "The game's folder /games/a\\\\b holds a backslash, which the paths of its data read "
		"as a slash: they would lead into /games/a/b, another folder. Move the game's folder to a path without a "
		"backslash.";
	const auto dotted = []( const std::string& folder, const std::string& named )
	{
		return "The game's folder " + folder + " holds a name that ends in \".\" or holds \"..\", which the paths of "
			"its data leave out: they would lead into " + named + ", another folder. Move the game's folder to a path "
			"without such a name.";
	};
	std::string long3600 = "/games";
	while (long3600.size() < 3600)
		long3600 += "/" + std::string( 100, 'f' );
	const struct Case
	{
		const char*	name;
		std::string	folder;
		/** The launch's error; none where the game starts with the folder as its data path. */
		std::string	error;
	} cases[] = {
		{"a backslash", "/games/a\\b", backslash},
		{"a name that ends in a dot", "/games/v1./Pelzor", dotted( "/games/v1./Pelzor", "/games/Pelzor" )},
		{"a name that holds two dots", "/games/a/x..y/Pelzor", dotted( "/games/a/x..y/Pelzor", "/games//Pelzor" )},
		{"its own name ends in a dot", "/games/v1.", dotted( "/games/v1.", "/games" )},
		// Kept: other names, however unusual, and a folder too long for a path name (the data's paths name it).
		{"spaces, quotes, a colon, a dot, UTF-8", "/games/My \"Games\" 'x' c:d .e f.g \xC3\xA9 \xE2\x82\xAC", ""},
		{"control characters", "/games/odd\x1B[7m\n", ""},
		{"the root", "/", ""},
		{"none (the system did not tell)", "", ""},
		{"a folder of 3,600 bytes", long3600, ""},
		{"a folder of 3,600 bytes and a backslash", long3600 + "/a\\b", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		std::string dataPath = "<none>";
		frameworktest::TestHooks::init = [&dataPath]( framework::OSInterface* os, gr::Context* ) -> App*
		{
			dataPath = os->getDefaultDataPath().c_str();
			return new frameworktest::FakeApp( os );
		};
		platform.setResourceFolder( c.folder.c_str() );
		const size_t linesBefore = platform.logLines().size();
		launch();
		const Texts all = platform.logLines();
		const Texts logged( all.begin() + std::min(linesBefore, all.size()), all.end() );
		if (c.error.empty())
		{
			EXPECT_EQ( c.folder, dataPath );
			EXPECT_TRUE( alerts().empty() );
			EXPECT_TRUE( logged.empty() ) << logged.front();
			continue;
		}
		// One line naming the folder as it is and what to do, and the status of a launch that failed.
		EXPECT_EQ( "<none>", dataPath ) << "the game started";
		EXPECT_EQ( Texts{"Error while initializing: " + c.error}, logged );
		ASSERT_EQ( 1u, alerts().size() );
		EXPECT_EQ( "Error while initializing", alerts()[0].title );
		EXPECT_TRUE( platform.calls().contains("terminate 1") );
	}
}

TEST_F(LaunchTest, SceneLibraryManagerIsInstalledOnTheContextBeforeTheNativeSize)
{
	bool managerAtNativeSize = false;
	renderers[gr::Context::PLATFORM_GL2] = [this, &managerAtNativeSize]( int w, int h, gr::Context::OrientationType, void (*)() ) -> gr::Context*
	{
		testgr::FakeContext* c = new testgr::FakeContext( w, h );
		c->m_onLog = [&managerAtNativeSize, c]( const testgr::Call& call )
		{
			if (call.name != "setNativeSize")
				return;
			hgr::Globals* g = hgr::Globals::get();
			hgr::DefaultResourceManager* m = g ? dynamic_cast<hgr::DefaultResourceManager*>(g->m_resourceManager.ptr()) : nullptr;
			managerAtNativeSize = m && m->context() == c;
		};
		context = c;
		return c;
	};
	EXPECT_EQ( nullptr, hgr::Globals::get() );
	launch();
	EXPECT_TRUE( managerAtNativeSize );
}

// The report blocks of the renderers that could not be made.
struct RendererCase
{
	const char*									name;
	std::vector<gr::Context::PlatformType>		list;
	/** Kinds whose renderer fails, with their reasons. */
	std::vector<std::pair<int, std::string>>	failures;
	/** The kind made, or -1 for a failed launch. */
	int											made;
	/** The alert's text, when the launch fails. */
	std::string									report;
};

TEST_F(LaunchTest, RendererListIsTriedInOrderAndEachFailureAddsABlock)
{
	const std::string gl2 = "OpenGL 2.0 renderer not supported! Reason:\nOpenGL 2.0 is not supported\n\n";
	const std::vector<RendererCase> cases = {
		{"empty list: OpenGL 2.0 first", {}, {}, 7, ""},
		{"empty list: fixed function after OpenGL 2.0", {}, {{7, "OpenGL 2.0 is not supported"}}, 6, ""},
		{"{7} without OpenGL 2.0", {gr::Context::PLATFORM_GL2}, {{7, "OpenGL 2.0 is not supported"}}, -1, gl2},
		{"both fail", {}, {{7, "OpenGL 2.0 is not supported"}, {6, "OpenGL 1.3 is not supported"}}, -1,
			gl2 + "OpenGL 1.4 renderer not supported! Reason:\nOpenGL 1.3 is not supported\n\n"},
		{"an unknown kind goes on", {gr::Context::PLATFORM_SW, gr::Context::PLATFORM_GL1}, {}, 6, ""},
		{"kinds without a renderer only", {gr::Context::PLATFORM_SW, gr::Context::PLATFORM_DX}, {}, -1,
			"Software Renderer renderer not supported! Reason:\nNot supported\n\n"
			"DirectX renderer not supported! Reason:\nNot supported\n\n"},
		{"a reason with a placeholder stays as it is", {gr::Context::PLATFORM_GL2}, {{7, "bad {1} {0}"}}, -1,
			"OpenGL 2.0 renderer not supported! Reason:\nbad {1} {0}\n\n"},
	};
	for (const RendererCase& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		platform.calls().clear();
		for (const auto& f : c.failures)
			renderers[f.first] = failing( f.second );
		frameworktest::TestHooks::configure = [&c]( App::Configuration& config, framework::OSInterface& )
		{
			for (gr::Context::PlatformType p : c.list)
				config.renderer.add( p );
		};
		launch();
		if (c.made >= 0)
		{
			ASSERT_NE( nullptr, context );
			EXPECT_EQ( c.made, int(context->platform()) );
			EXPECT_TRUE( alerts().empty() );
		}
		else
		{
			const std::vector<shelltest::Alert> a = alerts();
			ASSERT_EQ( 1u, a.size() );
			EXPECT_EQ( "Error while initializing", a[0].title );
			EXPECT_EQ( c.report, a[0].text );
			EXPECT_EQ( std::vector<std::string>{"Ok"}, a[0].buttons );
			EXPECT_TRUE( platform.calls().contains("terminate 1") );
			EXPECT_EQ( 0, frameworktest::TestHooks::initCalls );
		}
		delegate.reset();
	}
}

TEST_F(LaunchTest, EmptyRendererListBecomesTheDefaultInTheConfigurationItself)
{
	launch();
	const lang::Array<gr::Context::PlatformType>& list = delegate->getConfig().renderer;
	ASSERT_EQ( 2, list.size() );
	EXPECT_EQ( gr::Context::PLATFORM_GL2, list[0] );
	EXPECT_EQ( gr::Context::PLATFORM_GL1, list[1] );
}

TEST_F(LaunchTest, NoWorkingRendererThrowsAGraphicsExceptionWithTheReportAsArgument)
{
	renderers[gr::Context::PLATFORM_GL2] = failing( "no {0}" );
	renderers[gr::Context::PLATFORM_GL1] = failing( "none" );
	launch();
	const std::vector<std::string> lines = debugLines();
	ASSERT_EQ( 1u, lines.size() );
	EXPECT_EQ( "Exception while initializing: OpenGL 2.0 renderer not supported! Reason:\nno {0}\n\n"
		"OpenGL 1.4 renderer not supported! Reason:\nnone\n\n\n", lines[0] );
}

TEST_F(LaunchTest, ErrorAlertIsShownOnMainHoldingNoLockAndTerminates)
{
	frameworktest::TestHooks::init = []( framework::OSInterface*, gr::Context* ) -> App*
	{
		lang::throwError( lang::Exception(lang::Format("init failed: {0}", "disk")) );
		return nullptr;
	};
	launch();
	const std::vector<shelltest::Alert> a = alerts();
	ASSERT_EQ( 1u, a.size() );
	EXPECT_EQ( "Error while initializing", a[0].title );
	EXPECT_EQ( "init failed: disk", a[0].text );
	EXPECT_TRUE( a[0].onMainThread );
	EXPECT_TRUE( a[0].updateLockFree );
	EXPECT_TRUE( a[0].contextLockFree );
	EXPECT_EQ( (std::vector<std::string>{"Exception while initializing: init failed: disk\n"}), debugLines() );
	EXPECT_TRUE( platform.terminateRequested() );
	EXPECT_EQ( 1, platform.status() );

	// The termination tears down what was made: the context, the window.
	platform.calls().clear();
	platform.fireWillTerminate();
	const Texts calls = platform.calls().texts();
	EXPECT_NE( calls.end(), std::find(calls.begin(), calls.end(), "context destroyed") );
	EXPECT_TRUE( platform.windows().empty() );
	EXPECT_TRUE( platform.displayLinks().empty() );
	EXPECT_EQ( nullptr, hgr::Globals::get() );
	// No activation starts frames after a failed launch.
	platform.fireDidBecomeActive();
	EXPECT_TRUE( alerts().size() == 1u );
}

TEST_F(LaunchTest, ConfigureThrowingEndsTheLaunchBeforeAnyContext)
{
	frameworktest::TestHooks::configure = []( App::Configuration&, framework::OSInterface& )
	{
		lang::throwError( lang::Exception(lang::Format("bad configuration")) );
	};
	launch();
	ASSERT_EQ( 1u, alerts().size() );
	EXPECT_EQ( "bad configuration", alerts()[0].text );
	EXPECT_TRUE( tried.empty() );
	EXPECT_EQ( 0, frameworktest::TestHooks::initCalls );
	EXPECT_EQ( 1, platform.status() );
	platform.fireWillTerminate();
	EXPECT_TRUE( platform.windows().empty() );
	EXPECT_TRUE( platform.displayLinks().empty() );
	EXPECT_EQ( nullptr, hgr::Globals::get() );
	EXPECT_EQ( nullptr, App::get() );
}

TEST_F(LaunchTest, LaunchFailingAtTheWindowShutsDownWithoutAnOSInterface)
{
	platform.setCreateWindowFailure( "Creating a window failed: no visual" );
	launch();
	ASSERT_EQ( 1u, alerts().size() );
	EXPECT_EQ( "Creating a window failed: no visual", alerts()[0].text );
	EXPECT_EQ( nullptr, delegate->getOSInterface() );
	platform.fireDidBecomeActive();
	platform.fireWillResignActive();
	platform.fireWillTerminate();
	EXPECT_EQ( 1u, alerts().size() );
	EXPECT_EQ( 0, frameworktest::TestHooks::configureCalls );
}

TEST_F(LaunchTest, TeardownDeletesTheAppThenCleansTheSceneLibraryThenReleasesTheContext)
{
	launchActive();
	std::vector<std::string> order;
	bool appSawLibrary = false, appSawLock = false, contextSawLibrary = true, contextSawLock = false;
	app->onDestroy = [&]
	{
		order.push_back( "deleteApp" );
		appSawLibrary = hgr::Globals::get() != nullptr;
		appSawLock = mainView()->isCurrentOnCaller() && !shelltest::freeForOthers( *delegate->mainView()->updateLock() );
		EXPECT_TRUE( platform.displayLinks().empty() );
	};
	context->m_onDestroy = [&]( testgr::FakeContext& )
	{
		order.push_back( "context" );
		contextSawLibrary = hgr::Globals::get() != nullptr;
		contextSawLock = mainView()->isCurrentOnCaller();
	};
	io::AppDataOutputStream::setRootPath( "/x" );
	platform.calls().clear();
	platform.fireWillTerminate();
	EXPECT_EQ( (Texts{"deleteApp", "context"}), order );
	EXPECT_TRUE( appSawLibrary );
	EXPECT_TRUE( appSawLock );
	EXPECT_FALSE( contextSawLibrary );
	EXPECT_TRUE( contextSawLock );
	EXPECT_EQ( nullptr, App::get() );
	EXPECT_EQ( nullptr, delegate->getContext() );
	EXPECT_EQ( nullptr, delegate->getOSInterface() );
	EXPECT_EQ( 0, delegate->getConfig().width );
	// Frames stop first; the link goes before the view, the view before the window.
	const Texts calls = platform.calls().texts();
	const auto at = [&]( const std::string& t ) {return std::find( calls.begin(), calls.end(), t ) - calls.begin();};
	EXPECT_LT( at("link1.stop"), at("link1.destroy") );
	EXPECT_LT( at("link1.destroy"), at("view1.destroy") );
	EXPECT_LT( at("view1.destroy"), at("window1.destroy") );
	EXPECT_TRUE( platform.windows().empty() );
	// Once only.
	platform.fireWillTerminate();
	delegate.reset();
}

// --- the save folder ----------------------------------------------------------

struct SaveCase
{
	const char*		name;
	std::string		publisher;
	std::string		product;
	bool			oldFolder;
	bool			newFolder;
	/** The counted file-manager step that fails (0: none). */
	int				failAt;
	/** Expected: the save folder holds the old file. */
	bool			copied;
	/**
	 * Expected: the reason why the old saves are not carried over ("":
	 * they are): in the one log line when the game starts without them,
	 * else in the launch's error.
	 */
	std::string		reason;
	/** The old folder itself refuses to be read: the game starts without its saves. */
	bool			refused = false;
	/** The error number of the failing step (0: as on a full disk; a lock's: a disk error). */
	int				failWith = 0;
	/** Expected: the step fails for a reason that a later launch meets again: the game starts without them. */
	bool			lasting = false;
};

TEST_F(LaunchTest, SaveFolderMatrix)
{
	const std::string support = "/home/user/.local/share";
	const std::string save = support + "/org.example.test";
	const std::string old = support + "/Pub/Prod";
	const std::vector<SaveCase> cases = {
		{"old folder copied", "Pub", "Prod", true, false, 0, true, ""},
		{"both present: untouched", "Pub", "Prod", true, true, 0, false, ""},
		{"no old folder: created", "Pub", "Prod", false, false, 0, false, ""},
		{"empty publisher: created", "", "Prod", true, false, 0, false, ""},
		{"empty product: created", "Pub", "", true, false, 0, false, ""},
		// Steps: the old folder's lock, the folder the copy is made in, the
		// copy's five items (sorted by path), the rename into place, the
		// removal of that folder. A failure ends the launch, and nothing is
		// made: the next launch carries the old saves over.
		{"lock failing", "Pub", "Prod", true, false, 1, false, "that folder could not be locked (Too many open files)",
			false, EMFILE},
		{"copy's folder failing", "Pub", "Prod", true, false, 2, false,
			"the folder " + save + ".copying could not be made"},
		{"copy failing at the first file", "Pub", "Prod", true, false, 4, false,
			"copying " + old + "/highscores.lua: failed on demand"},
		{"copy failing at the third file", "Pub", "Prod", true, false, 6, false,
			"copying " + old + "/more/x: failed on demand"},
		{"rename failing", "Pub", "Prod", true, false, 8, false, "the copy " + save + ".copying/"},
		// A failure that a later launch meets again (the old folder's own
		// refusal, a disk error) starts the game without its saves, on a new,
		// empty folder.
		{"old folder refused: created empty", "Pub", "Prod", true, false, 0, false,
			"copying " + old + ": Permission denied", true},
		{"lock failing for a disk error: created empty", "Pub", "Prod", true, false, 1, false,
			"that folder could not be locked (Input/output error)", false, 0, true},
		{"copy failing for a disk error: created empty", "Pub", "Prod", true, false, 4, false,
			"copying " + old + "/highscores.lua: Input/output error", false, EIO, true},
	};
	for (const SaveCase& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		platformtest::FakeFileManager& files = platform.files();
		for (const std::string& p : files.paths())
			files.remove( p.c_str() );
		if (c.oldFolder)
		{
			files.addFile( old + "/settings.lua", "old settings" );
			files.addFile( old + "/highscores.lua", "old scores" );
			files.addFile( old + "/more/x", "x" );
		}
		if (c.newFolder)
			files.addFile( save + "/settings.lua", "new settings" );
		if (c.refused)
			files.makeUnreadable( old, "Permission denied" );
		frameworktest::TestHooks::configure = [&c]( App::Configuration& config, framework::OSInterface& )
		{
			config.publisher = c.publisher.c_str();
			config.product = c.product.c_str();
		};
		if (c.failAt)
			files.failAt( c.failAt, c.failWith );
		const auto linesSince = [this]( size_t n )
		{
			const std::vector<std::string> lines = platform.logLines();
			return std::vector<std::string>( lines.begin() + std::min(n, lines.size()), lines.end() );
		};
		const size_t linesBefore = platform.logLines().size();
		launch();
		const std::vector<std::string> logged = linesSince( linesBefore );
		if (!c.reason.empty() && !c.refused && !c.lasting)
		{
			// The launch ends, saying why; nothing is made, and nothing of the copy is left.
			const std::vector<shelltest::Alert> a = alerts();
			ASSERT_EQ( 1u, a.size() );
			EXPECT_EQ( "Error while initializing", a[0].title );
			EXPECT_EQ( 0u, a[0].text.find("Could not carry the old saves over from " + old + " to " + save + ": " +
				c.reason) ) << a[0].text;
			const std::string after = ". Nothing is lost: the old folder stays as it was, and a start after that is "
				"mended carries it over.";
			EXPECT_EQ( a[0].text.size() - after.size(), a[0].text.rfind(after) ) << a[0].text;
			EXPECT_EQ( Texts{"Error while initializing: " + a[0].text}, logged );
			EXPECT_TRUE( platform.calls().contains("terminate 1") );
			EXPECT_FALSE( files.exists(save.c_str()) );
			EXPECT_FALSE( files.exists((save + ".copying").c_str()) );
			EXPECT_TRUE( files.lockedFolders().empty() );
			EXPECT_EQ( "old settings", files.fileData(old + "/settings.lua") );
			delegate.reset();
			// The next launch carries them over.
			launch();
			EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
			EXPECT_EQ( "x", files.fileData(save + "/more/x") );
			delegate.reset();
			continue;
		}
		EXPECT_TRUE( alerts().empty() );
		// Told once why the old saves are not there, naming the old folder.
		if (c.reason.empty())
			EXPECT_EQ( Texts(), logged );
		else
		{
			ASSERT_EQ( 1u, logged.size() );
			const std::string told = "Could not carry the old saves over from " + old + " (left as it was) to " + save +
				": " + c.reason;
			EXPECT_EQ( 0u, logged[0].find(told) ) << logged[0];
			const std::string after = ". The game starts without them; to carry them over, mend that, move " + save +
				" aside and start the game again.";
			EXPECT_EQ( logged[0].size() - after.size(), logged[0].rfind(after) ) << logged[0];
		}
		EXPECT_TRUE( files.isFolder(save) );
		EXPECT_EQ( c.copied ? "old settings" : (c.newFolder ? "new settings" : ""), files.fileData(save + "/settings.lua") );
		if (!c.copied && !c.newFolder)
		{
			for (const std::string& p : files.paths())
				EXPECT_NE( 0u, p.find(save + "/") ) << p << " is inside the new save folder";
		}
		// Nothing half-copied is left beside it, and nothing stays locked.
		for (const std::string& p : files.paths())
			EXPECT_EQ( std::string::npos, p.find(".copying") ) << p;
		EXPECT_TRUE( files.lockedFolders().empty() );
		if (c.oldFolder)
		{
			EXPECT_EQ( "old settings", files.fileData(old + "/settings.lua") );
		}
		EXPECT_STREQ( save.c_str(), io::AppDataInputStream::m_rootPath.c_str() );
		delegate.reset();

		// A later launch leaves both alone, and says nothing.
		const std::vector<std::string> before = files.paths();
		const size_t linesLater = platform.logLines().size();
		launch();
		EXPECT_EQ( before, files.paths() );
		EXPECT_EQ( Texts(), linesSince(linesLater) );
		delegate.reset();
	}
}

TEST_F(LaunchTest, ALaunchThatFailsOnceTheSystemAskedToEndEndsQuietly)
{
	// A logout or a termination signal during the launch leaves the shell
	// without its window system, and the launch fails for that reason: no
	// alert (it would wait for an answer), nothing in the log, no error
	// status; the platform's run loop ends as the request ends it.
	const std::function<App*( framework::OSInterface*, gr::Context* )> failures[] =
	{
		[]( framework::OSInterface*, gr::Context* ) -> App*
		{
			lang::throwError( lang::Exception(lang::Format("Creating a window failed: the window system is gone")) );
			return nullptr;
		},
		[]( framework::OSInterface*, gr::Context* ) -> App* {throw 1;},
	};
	for (const auto& failure : failures)
	{
		TearDown();
		SetUp();
		platform.calls().clear();
		platform.setTerminationAsked( true );
		frameworktest::TestHooks::init = failure;
		launch();
		EXPECT_TRUE( alerts().empty() );
		EXPECT_TRUE( platform.logLines().empty() );
		EXPECT_FALSE( platform.terminateRequested() );
		EXPECT_TRUE( delegate->hasFailed() );
		platform.fireDidBecomeActive();
		EXPECT_FALSE( platform.calls().contains("link1.start") );
		platform.fireWillTerminate();
		EXPECT_TRUE( platform.windows().empty() );
		delegate.reset();
	}
}

TEST_F(LaunchTest, OnceTheSystemAskedToEndTheLaunchStartsNoGame)
{
	// Asked while the game configures: no graphics context is made and the
	// game does not start (it would load its scripts and assets only to be
	// torn down); nothing is shown or logged.
	frameworktest::TestHooks::configure = [this]( App::Configuration&, framework::OSInterface& )
	{
		platform.setTerminationAsked( true );
	};
	launch();
	EXPECT_TRUE( tried.empty() );
	EXPECT_EQ( nullptr, context );
	EXPECT_EQ( 0, frameworktest::TestHooks::initCalls );
	EXPECT_TRUE( alerts().empty() );
	EXPECT_TRUE( platform.logLines().empty() );
	EXPECT_FALSE( platform.terminateRequested() );
	platform.fireWillTerminate();
	EXPECT_TRUE( platform.windows().empty() );
}

TEST_F(LaunchTest, TheLaunchLooksForAnEndRequestBetweenItsSteps)
{
	// Asked during a step: the launch goes no further than that step (the
	// window, its view, the game's configuration, a renderer's attempt, the
	// context) and ends quietly. Once the game has started, the launch ends
	// as it would: the request then ends the running game.
	struct Case
	{
		const char*	askedAt;	// the call during which the system asks (a part of its text)
		const char*	lastCall;	// the end of the launch's last call (without the window's or view's number)
		bool		stops;
		int			secondRendererTried;
	};
	const Case cases[] =
	{
		{"createWindow", "createWindow 128,102 1024x819 TITLED ", true, 0},
		{".setFullScreenCursor", ".setFullScreenCursor 0", true, 0},
		{"configure", "configure", true, 0},
		{"captureMouse", "captureMouse 0", true, 0},
		// The first renderer fails meanwhile: the second is not tried.
		{"renderer 7", "renderer 7", true, 0},
		{"context.setNativeSize", "context.setNativeSize 1280,1024", true, 1},
		{"init", ".setAcceptsMouseMovedEvents 1", false, 1},
		{"", ".setAcceptsMouseMovedEvents 1", false, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( std::string("asked at \"") + c.askedAt + "\"" );
		TearDown();
		SetUp();
		platform.calls().clear();
		renderers[gr::Context::PLATFORM_GL2] = [this]( int w, int h, gr::Context::OrientationType o, void (*present)() )
		{
			platform.record( "renderer 7", false );
			return failing( "no OpenGL 2" )( w, h, o, present );
		};
		const std::string askedAt = c.askedAt;
		platform.calls().setOnAdd( [this, askedAt]( const std::string& what )
		{
			if (!askedAt.empty() && what.find(askedAt) != std::string::npos)
				platform.setTerminationAsked( true );
		} );
		launch();
		platform.calls().setOnAdd( nullptr );
		const Texts calls = platform.calls().texts();
		ASSERT_FALSE( calls.empty() );
		const std::string last = calls.back(), end = c.lastCall;
		EXPECT_TRUE( last.size() >= end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0 ) << last;
		EXPECT_EQ( c.stops, delegate->hasFailed() );
		EXPECT_EQ( c.stops ? 0 : 1, frameworktest::TestHooks::initCalls );
		EXPECT_EQ( c.secondRendererTried, std::count(calls.begin(), calls.end(), "renderer 6") );
		EXPECT_TRUE( alerts().empty() );
		EXPECT_TRUE( platform.logLines().empty() );
		EXPECT_FALSE( platform.terminateRequested() );
		platform.fireWillTerminate();
		EXPECT_TRUE( platform.windows().empty() );
		delegate.reset();
		platform.setTerminationAsked( false );
	}
}

TEST_F(LaunchTest, OnceTheSystemAskedToEndTheOldSavesAreLeftForTheNextLaunch)
{
	// Asked before the old saves are carried over: the copy stops, leaving no
	// save folder (an empty one would keep the next launch from carrying
	// them over), and the launch ends quietly. The next launch carries them.
	const std::string support = "/home/user/.local/share";
	const std::string save = support + "/org.example.test";
	const std::string old = support + "/Pub/Prod";
	platformtest::FakeFileManager& files = platform.files();
	files.addFile( old + "/settings.lua", "old settings" );
	const std::vector<std::string> before = files.paths();
	frameworktest::TestHooks::configure = [this]( App::Configuration& config, framework::OSInterface& )
	{
		config.publisher = "Pub";
		config.product = "Prod";
		platform.setTerminationAsked( true );
	};
	launch();
	EXPECT_EQ( 0, frameworktest::TestHooks::initCalls );
	EXPECT_TRUE( alerts().empty() );
	EXPECT_TRUE( platform.logLines().empty() );
	EXPECT_FALSE( platform.terminateRequested() );
	EXPECT_EQ( before, files.paths() );
	EXPECT_TRUE( files.lockedFolders().empty() );
	platform.fireWillTerminate();
	delegate.reset();

	TearDown();
	SetUp();
	platform.setTerminationAsked( false );
	frameworktest::TestHooks::configure = []( App::Configuration& config, framework::OSInterface& )
	{
		config.publisher = "Pub";
		config.product = "Prod";
	};
	launch();
	EXPECT_TRUE( alerts().empty() );
	EXPECT_EQ( "old settings", platform.files().fileData(save + "/settings.lua") );
}

TEST_F(LaunchTest, TheGameIsHandedTheSaveFolderAsTheLaunchDecidedIt)
{
	// The game takes what the save folder is from the launch, as the launch
	// decided it, for the root path it set (a folder there held open as the
	// launch looked at it); a decision that the game did not take goes as
	// the game's hook returns.
	typedef platform::FileManager FM;
	const std::string save = "/home/user/.local/share/org.example.test";
	const struct
	{
		const char*												name;
		std::function<void(platformtest::FakeFileManager&)>	make;
		FM::SaveFolderKind										kind;
		int														error;
	} CASES[] = {
		{"there", [save] (platformtest::FakeFileManager& f) {f.addFolder( save );}, FM::THERE, 0},
		{"made", [] (platformtest::FakeFileManager&) {}, FM::THERE, 0},
		{"not to be made", [save] (platformtest::FakeFileManager& f)
			{f.before( "createFolder " + save, [&f] {f.failAt( 1, EACCES );} );}, FM::OUT_OF_REACH, EACCES},
		{"a file in its place", [save] (platformtest::FakeFileManager& f) {f.addFile( save, "x" );}, FM::IN_THE_WAY, 0},
	};
	for (const auto& c : CASES)
		for (bool taking : {true, false})
		{
			SCOPED_TRACE( std::string(c.name) + (taking ? "" : ", not taken") );
			TearDown();
			SetUp();
			platformtest::FakeFileManager& files = platform.files();
			for (const std::string& p : files.paths())
				files.remove( p.c_str() );
			c.make( files );
			bool taken = false;
			FM::SaveFolderState state;
			frameworktest::TestHooks::init = [&]( framework::OSInterface*, gr::Context* ) -> App*
			{
				if (taking)
					taken = platform::SaveFolderDecision::take( io::AppDataOutputStream::m_rootPath, state );
				return nullptr;
			};
			launch();
			EXPECT_EQ( taking, taken );
			if (taking)
			{
				EXPECT_EQ( c.kind, state.kind );
				EXPECT_EQ( c.error, state.error );
				EXPECT_EQ( c.kind == FM::THERE ? save : "", state.folder ? files.pathOf(*state.folder) : "" );
			}
			FM::SaveFolderState left;
			EXPECT_FALSE( platform::SaveFolderDecision::take(save.c_str(), left) ) << "a decision was left behind";
			delegate.reset();
		}
}

TEST_F(LaunchTest, WithoutAnApplicationSupportFolderTheRootPathsStayEmpty)
{
	platform.setApplicationSupportFolder( "" );
	io::AppDataInputStream::setRootPath( "" );
	io::AppDataOutputStream::setRootPath( "" );
	const size_t before = platform.files().paths().size();
	launch();
	EXPECT_TRUE( alerts().empty() );
	EXPECT_STREQ( "", io::AppDataInputStream::m_rootPath.c_str() );
	EXPECT_STREQ( "", io::AppDataOutputStream::m_rootPath.c_str() );
	EXPECT_EQ( before, platform.files().paths().size() );
	EXPECT_TRUE( platform.files().operations().empty() );
}

} // namespace
