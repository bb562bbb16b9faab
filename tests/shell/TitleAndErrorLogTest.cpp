// The windows bear the program's display name, and every error alert (and a
// launch that fails without one) is written to the platform's log as well,
// before the alert waits for its click.
#include "ShellFixture.h"

#include <lang/Exception.h>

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

} // namespace
