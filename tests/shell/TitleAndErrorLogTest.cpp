// The windows bear the program's display name, and every error alert (and a
// launch that fails without one) is written to the platform's log as well,
// before the alert waits for its click.
#include "ShellFixture.h"

#include <lang/Exception.h>
#include <lang/shortened.h>
#include <lua/LuaException.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

typedef std::vector<std::string> Texts;

class TitleAndErrorLogTest : public ShellTest
{
protected:
	/** The log lines of this case that were written when each alert showed. */
	std::vector<Texts> loggedAtAlert;
	/** The platform's log lines before this case. */
	size_t logged = 0;

	void SetUp() override
	{
		ShellTest::SetUp();
		loggedAtAlert.clear();
		logged = platform.logLines().size();
		pf::AlertBoxImpl::setPresenter( [this]( const pf::AlertBoxImpl::Request& )
		{
			loggedAtAlert.push_back( logLines() );
			return 0;
		} );
	}

	/**
	 * Raises an error with message (a script's when script) at the launch or
	 * in a frame, and lets the application take it; false where the frame
	 * did not run.
	 */
	bool raise( bool script, bool atLaunch, const std::string& message )
	{
		const auto fail = [script, message]
		{
			if (script)
				lang::throwError( lua::LuaException(lang::Format("{0}", message.c_str())) );
			lang::throwError( lang::Exception(lang::Format("{0}", message.c_str())) );
		};
		if (atLaunch)
		{
			frameworktest::TestHooks::init = [fail]( framework::OSInterface*, gr::Context* ) -> App*
			{
				fail();
				return nullptr;
			};
			launch();
			return true;
		}
		launchActive();
		app->onUpdate = [fail]( float, gr::Context*, int ) {fail();};
		if (!tickOnThread())
			return false;
		platform.runPosted();
		return true;
	}

	/** The platform's log lines of this case. */
	Texts logLines() const
	{
		const Texts all = platform.logLines();
		return Texts( all.begin() + std::min(logged, all.size()), all.end() );
	}
};

TEST_F(TitleAndErrorLogTest, WindowsBearTheProgramsDisplayName)
{
	const struct Case
	{
		const char*	name;
		bool		systemFullScreen;
		const char*	window;
	} cases[] = {
		{"main window", true, "createWindow 128,102 1024x819 TITLED Pelzor \xC3\x9C"},
		{"separate full-screen window", false, "createWindow 0,0 1280x1024 BORDERLESS Pelzor \xC3\x9C"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		platform.setBundleDisplayName( "Pelzor \xC3\x9C" );
		platform.setSystemFullScreen( c.systemFullScreen );
		launchActive();
		if (!c.systemFullScreen)
			delegate->goFullScreen( true );
		EXPECT_TRUE( platform.calls().contains(c.window) ) << ::testing::PrintToString( platform.calls().texts() );
		delegate.reset();
		gr::GL_State::reset();
	}
}

TEST_F(TitleAndErrorLogTest, LaunchFailuresAreLoggedBeforeTheAlert)
{
	const struct Case
	{
		const char*	name;
		std::function<void()>	arrange;
		const char*	line;
		bool		alert;
	} cases[] = {
		{"missing data file", []
			{
				frameworktest::TestHooks::init = []( framework::OSInterface*, gr::Context* ) -> App*
				{
					lang::throwError( lang::Exception(lang::Format("Failed to open {0} with errno {1}",
						"/moved/Pelzor/data/shaders/GL2/2d-sprite-alpha-masked.fx", 2)) );
					return nullptr;
				};
			},
			"Error while initializing: Failed to open /moved/Pelzor/data/shaders/GL2/2d-sprite-alpha-masked.fx with errno 2",
			true},
		// The report's closing blank lines do not reach the log.
		{"no renderer", [this]
			{
				renderers[gr::Context::PLATFORM_GL2] = failing( "no GL2" );
				renderers[gr::Context::PLATFORM_GL1] = failing( "no GL1" );
			},
			"Error while initializing: OpenGL 2.0 renderer not supported! Reason:\nno GL2\n\n"
			"OpenGL 1.4 renderer not supported! Reason:\nno GL1",
			true},
		{"not a lang::Exception", []
			{
				frameworktest::TestHooks::configure = []( App::Configuration&, framework::OSInterface& )
				{
					throw std::runtime_error( "not ours" );
				};
			},
			"Unknown exception while initializing!",
			false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		c.arrange();
		launch();
		EXPECT_EQ( Texts{c.line}, logLines() );
		if (c.alert)
			EXPECT_EQ( (std::vector<Texts>{Texts{c.line}}), loggedAtAlert );
		else
			EXPECT_TRUE( loggedAtAlert.empty() );
		EXPECT_EQ( 1, platform.status() );
		platform.fireWillTerminate();
	}
}

TEST_F(TitleAndErrorLogTest, FrameErrorsAndErrorDialogsAreLoggedBeforeTheAlert)
{
	launchActive();
	app->onUpdate = []( float, gr::Context*, int )
	{
		lang::throwError( lang::Exception(lang::Format("script error at {0}", "line 3")) );
	};
	ASSERT_TRUE( tickOnThread() );
	EXPECT_TRUE( logLines().empty() ) << "logged with the alert, on the main thread";
	platform.runPosted();
	const Texts frame = {"Error!: script error at line 3"};
	EXPECT_EQ( frame, logLines() );
	EXPECT_EQ( std::vector<Texts>{frame}, loggedAtAlert );

	delegate->showErrorDialog( "Title", "Text {0}" );
	const Texts both = {"Error!: script error at line 3", "Title: Text {0}"};
	EXPECT_EQ( both, logLines() );
	EXPECT_EQ( (std::vector<Texts>{frame, both}), loggedAtAlert );
}

TEST_F(TitleAndErrorLogTest, AScriptErrorsLineEscapesWhatIsRawInItOnce)
{
	// A script's error holds its file's name and the script's text as Lua
	// gives them; another error names a file escaped as it was made (a
	// backslash as "\\") and may quote a text raw. What is raw is escaped as
	// the line is written, a backslash as it is, and what was escaped is not
	// again.
	const std::string text = ":1: near '\x1b[31mRAW\x07\xff\xe2\x80\xae'";
	const std::string escapedText = ":1: near '\\x1B[31mRAW\\x07\\xFF\\u{202E}'";
	const std::string raw = "[string \"/games\x1b[7m\\x/gamelogic.lua\"]" + text;
	const std::string rawLine = "[string \"/games\\x1B[7m\\x/gamelogic.lua\"]" + escapedText;
	const std::string named = "/games\\x1B[7m\\\\x/gamelogic.lua" + text;
	const std::string namedLine = "/games\\x1B[7m\\\\x/gamelogic.lua" + escapedText;
	const struct Case
	{
		const char*	name;
		bool		script;
		bool		atLaunch;
		const char*	title;
		std::string	message, line;
	} cases[] = {
		{"a script's error in a frame", true, false, "Error!: ", raw, rawLine},
		{"a script's error at the launch", true, true, "Error while initializing: ", raw, rawLine},
		{"another error in a frame", false, false, "Error!: ", named, namedLine},
		{"another error at the launch", false, true, "Error while initializing: ", named, namedLine},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		ASSERT_TRUE( raise(c.script, c.atLaunch, c.message) );
		EXPECT_EQ( Texts{c.title + c.line}, logLines() );
		EXPECT_EQ( 1, platform.status() );
		platform.fireWillTerminate();
	}
}

TEST_F(TitleAndErrorLogTest, AnErrorsLineGivesItsMessageWithinTheBoundOfALine)
{
	const std::string dots = "\xe2\x80\xa6";
	// A path named whole, as a path name's message names it.
	std::string folder = "/games";
	while (folder.size() < 3600)
		folder += "/" + std::string( 100, 'f' );
	const std::string tooLong = "Too long path name: \"" + folder + "\" and \"data\"";
	const std::string stack = "\nCall stack:\n" + folder + "(3)\n(end)\n";
	const std::string report = "OpenGL 2.0 renderer not supported! Reason:\nno GL2\n\nOpenGL 1.4 renderer not supported!";
	const struct Case
	{
		const char*	name;
		bool		script;
		bool		atLaunch;
		std::string	message;
		/** The line's start and end; the whole line where end is empty. */
		std::string	start, end;
	} cases[] = {
		{"a path at the launch", false, true, tooLong,
			"Error while initializing: Too long path name: \"/games/" + std::string(100, 'f') + "/", "\" and \"data\""},
		{"a path in a frame", false, false, tooLong, "Error!: Too long path name: \"/games/", "\" and \"data\""},
		// Its call stack on the same line.
		{"a script's error in a frame", true, false, "near 'x'" + stack, "Error!: near 'x'\\nCall stack:\\n/games/",
			"(3)\\n(end)"},
		// Kept whole: a line within the bound, of one line or of several.
		{"a short error at the launch", false, true, "Failed to open /games/x.fx with errno 2",
			"Error while initializing: Failed to open /games/x.fx with errno 2", ""},
		{"a report of several lines", false, true, report, "Error while initializing: " + report, ""},
		{"a message that fills the line", false, false, std::string(655, 'm'), "Error!: " + std::string(655, 'm'), ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		ASSERT_TRUE( raise(c.script, c.atLaunch, c.message) );
		const Texts lines = logLines();
		ASSERT_EQ( 1u, lines.size() );
		const std::string& line = lines[0];
		EXPECT_GE( size_t(lang::LINE_BYTES), line.size() ) << line;
		if (c.end.empty())
		{
			EXPECT_EQ( c.start, line );
		}
		else
		{
			EXPECT_EQ( size_t(lang::LINE_BYTES), line.size() ) << line;
			EXPECT_EQ( 0u, line.find(c.start) ) << line;
			EXPECT_EQ( line.size() - c.end.size(), line.rfind(c.end) ) << line;
			EXPECT_NE( std::string::npos, line.find(dots) ) << line;
		}
		EXPECT_EQ( 1u, loggedAtAlert.size() );
		// The engine's debug log (which the program attaches to nothing) bounds its line too.
		const std::string debugPrefix = c.atLaunch ? "Exception while initializing: " : "Exception from game: ";
		size_t debugged = 0;
		for (const std::string& d : debugLines())
		{
			if (d.compare(0, debugPrefix.size(), debugPrefix) != 0)
				continue;
			++debugged;
			EXPECT_GE( size_t(lang::LINE_BYTES) + 1, d.size() ) << d;
		}
		EXPECT_EQ( 1u, debugged );
		EXPECT_EQ( 1, platform.status() );
		platform.fireWillTerminate();
	}
}

} // namespace
