// The shell writes every error alert to the platform's log before it shows
// it, and tells the alert box so: where the box cannot be shown (no display
// for it), the alert is not written to standard error a second time.
#include "ShellFixture.h"

#include <lang/Exception.h>

#include <vector>

using framework::App;
using shelltest::ShellTest;

namespace
{

class ErrorAlertLoggedOnceTest : public ShellTest
{
protected:
	/** Whether the caller logged each alert the presenter was given. */
	std::vector<bool> loggedByCaller;

	void SetUp() override
	{
		ShellTest::SetUp();
		pf::AlertBoxImpl::setPresenter( [this]( const pf::AlertBoxImpl::Request& r )
		{
			loggedByCaller.push_back( r.loggedByCaller );
			return 0;
		} );
	}
};

TEST_F(ErrorAlertLoggedOnceTest, LaunchErrorsFrameErrorsAndErrorDialogs)
{
	frameworktest::TestHooks::init = []( framework::OSInterface*, gr::Context* ) -> App*
	{
		lang::throwError( lang::Exception(lang::Format("Failed to open {0}", "a file")) );
		return nullptr;
	};
	launch();
	EXPECT_EQ( std::vector<bool>{true}, loggedByCaller );
	platform.fireWillTerminate();

	TearDown();
	SetUp();
	loggedByCaller.clear();
	launchActive();
	app->onUpdate = []( float, gr::Context*, int )
	{
		lang::throwError( lang::Exception(lang::Format("script error")) );
	};
	ASSERT_TRUE( tickOnThread() );
	platform.runPosted();
	delegate->showErrorDialog( "Title", "Text" );
	EXPECT_EQ( (std::vector<bool>{true, true}), loggedByCaller );
}

} // namespace
