// The game's launch failing in-process: the real game hooks and the shell on
// the Linux platform (under xvfb-run), with a copy of the built data folder
// that lacks the main script and the save folders in a folder of the test.
// The missing main script reaches the player as one alert that names the
// file and the reason, nothing else is printed, no frame runs and everything
// is torn down (AddressSanitizer checks for leaks).
#include "support/platform/RedirectedPlatform.h"

#include <framework/App.h>
#include <framework/shell/AppDelegate.h>
#include <platform/DisplayLink.h>
#include <platform/FileManager.h>
#include <platform/Window.h>
#include <pf/common/AlertBoxImpl.h>
#include <platform/linux/SdlPlatform.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

struct Alert
{
	std::string					title;
	std::string					text;
	std::vector<std::string>	buttons;
};

/** Standard output (the file descriptor) goes to a file while this lives. */
class CapturedStdout
{
public:
	explicit CapturedStdout( const fs::path& file ) : m_file(file)
	{
		std::fflush( stdout );
		m_saved = ::dup( 1 );
		const int fd = ::open( file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600 );
		::dup2( fd, 1 );
		::close( fd );
	}
	~CapturedStdout()	{restore();}

	/** Ends the capture; the text written meanwhile. */
	std::string restore()
	{
		if (m_saved >= 0)
		{
			std::fflush( stdout );
			::dup2( m_saved, 1 );
			::close( m_saved );
			m_saved = -1;
		}
		std::ifstream in( m_file, std::ios::binary );
		return std::string( std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() );
	}

private:
	fs::path	m_file;
	int			m_saved = -1;
};

TEST(GameLaunch, DataWithoutTheMainScriptFailsWithOneAlertAndNoFrame)
{
	if (!std::getenv("DISPLAY"))
		GTEST_SKIP() << "no X display";
	char pattern[] = "/tmp/ju-gamelaunch-XXXXXX";
	ASSERT_NE( nullptr, ::mkdtemp(pattern) );
	const fs::path folder( pattern );
	const fs::path bundle = folder / "bundle";
	fs::create_directories( bundle );
	fs::copy( JU_GAME_DATA, bundle / "data", fs::copy_options::recursive );
	ASSERT_TRUE( fs::remove(bundle / "data/scripts_common/gamelogic.lua") );
	fs::create_directories( folder / "support" );

	std::vector<Alert> alerts;
	pf::AlertBoxImpl::setPresenter( [&alerts]( const pf::AlertBoxImpl::Request& r )
	{
		Alert a;
		a.title = r.title.c_str();
		a.text = r.text.c_str();
		for (int i = 0; i < r.buttons.size(); ++i)
			a.buttons.push_back( r.buttons[i].c_str() );
		alerts.push_back( a );
		return 0;
	} );
	int status;
	std::string output;
	{
		CapturedStdout capture( folder / "stdout.txt" );
		{
			platform::SdlPlatform::Options options;
			options.resourceFolder = bundle.c_str();
			options.bundleIdentifier = "org.example.game-launch-test";
			platform::SdlPlatform sdl( options );
			platformtest::RedirectedPlatform p( sdl, (folder / "support").c_str() );
			AppDelegate delegate( p );
			status = p.run( delegate );
		}
		output = capture.restore();
	}
	pf::AlertBoxImpl::setPresenter( pf::AlertBoxImpl::Presenter() );

	EXPECT_EQ( 1, status );
	// No script function that the missing file would have defined is called.
	EXPECT_EQ( std::string::npos, output.find("EXCEPTION:") ) << output;
	ASSERT_EQ( 1u, alerts.size() );
	EXPECT_EQ( "Error while initializing", alerts[0].title );
	const std::string script = (bundle / "data/scripts_common/gamelogic.lua").string();
	EXPECT_EQ( "Unable to load the main script " + script + ": Failed to open " + script + " with errno 2",
		alerts[0].text );
	lang::Array<lang::String> names;
	lang::Array<int> results;
	pf::AlertBoxImpl::getButtons( 0, &names, &results );
	ASSERT_EQ( size_t(names.size()), alerts[0].buttons.size() );
	for (int i = 0; i < names.size(); ++i)
		EXPECT_EQ( std::string(names[i].c_str()), alerts[0].buttons[size_t(i)] );
	// No App, so no frame; the delegate is gone.
	EXPECT_EQ( nullptr, framework::App::get() );
	EXPECT_EQ( nullptr, AppDelegate::shared() );

	std::error_code ignored;
	fs::remove_all( folder, ignored );
}

} // namespace
