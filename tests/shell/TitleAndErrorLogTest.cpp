// The windows bear the program's display name, and every error alert (and a
// launch that fails without one) is written to the platform's log as well,
// before the alert waits for its click.
#include "ShellFixture.h"

#include <lang/Exception.h>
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
	// A script's error quotes the script's text as it came, and names its
	// file as the host named it (escaped already); any other error's text is
	// the line's as it is, which the log writes escaping only what is raw.
	const std::string where = "[string \"/games\\x1B[7m\\\\x/gamelogic.lua\"]:1: ";
	const std::string raw = where + "near '\x1b[31mRAW\x07\xff\xe2\x80\xae'";
	const std::string escaped = where + "near '\\x1B[31mRAW\\x07\\xFF\\u{202E}'";
	const struct Case
	{
		const char*	name;
		bool		script;
		bool		atLaunch;
		const char*	title;
		std::string	line;
	} cases[] = {
		{"a script's error in a frame", true, false, "Error!: ", escaped},
		{"a script's error at the launch", true, true, "Error while initializing: ", escaped},
		{"another error in a frame", false, false, "Error!: ", raw},
		{"another error at the launch", false, true, "Error while initializing: ", raw},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE( c.name );
		TearDown();
		SetUp();
		const bool script = c.script;
		const std::string message = raw;
		const auto fail = [script, message]
		{
			if (script)
				lang::throwError( lua::LuaException(lang::Format("{0}", message.c_str())) );
			lang::throwError( lang::Exception(lang::Format("{0}", message.c_str())) );
		};
		if (c.atLaunch)
		{
			frameworktest::TestHooks::init = [fail]( framework::OSInterface*, gr::Context* ) -> App*
			{
				fail();
				return nullptr;
			};
			launch();
		}
		else
		{
			launchActive();
			app->onUpdate = [fail]( float, gr::Context*, int ) {fail();};
			ASSERT_TRUE( tickOnThread() );
			platform.runPosted();
		}
		EXPECT_EQ( Texts{c.title + c.line}, logLines() );
		EXPECT_EQ( 1, platform.status() );
		platform.fireWillTerminate();
	}
}

} // namespace
