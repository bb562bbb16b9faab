// tools/screenshot on the test X server: a window of a known colour comes
// back as a PNG of its size and colour; the whole screen as one of the
// screen's size; bad arguments fail without leaving a file.
#include <img/Image.h>
#include <io/FileFormat.h>
#include <lang/Ptr.h>

#include "support/process/ChildProcess.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Runs the tool with arguments (no shell), its messages dropped; its exit status, or -1.
int screenshot( const std::vector<std::string>& arguments )
{
	return testprocess::exitStatusOf( JU_SCREENSHOT, arguments );
}

class Screenshot : public ::testing::Test
{
protected:
	Display*	m_display = nullptr;
	std::string	m_folder;

	void SetUp() override
	{
		m_display = XOpenDisplay( nullptr );
		if (!m_display)
			GTEST_SKIP() << "no X display";
		char pattern[] = "/tmp/screenshot-XXXXXX";
		ASSERT_NE( mkdtemp(pattern), nullptr );
		m_folder = pattern;
	}

	void TearDown() override
	{
		if (m_display)
			XCloseDisplay( m_display );
		std::error_code ignored;
		if (!m_folder.empty())
			std::filesystem::remove_all( m_folder, ignored );
	}

	// The pixel value of a colour in the default visual (true colour).
	unsigned long pixelOf( unsigned r, unsigned g, unsigned b )
	{
		XColor colour = {};
		colour.red = static_cast<unsigned short>( r * 257 );
		colour.green = static_cast<unsigned short>( g * 257 );
		colour.blue = static_cast<unsigned short>( b * 257 );
		EXPECT_TRUE( XAllocColor(m_display, DefaultColormap(m_display, DefaultScreen(m_display)), &colour) );
		return colour.pixel;
	}
};

TEST_F(Screenshot, WindowAndScreen)
{
	const int screen = DefaultScreen( m_display );
	const Window window = XCreateSimpleWindow( m_display, DefaultRootWindow(m_display), 40, 30, 48, 36, 0, 0,
		pixelOf(0x20, 0x80, 0xC0) );
	XSelectInput( m_display, window, ExposureMask );
	XMapRaised( m_display, window );
	XEvent event;
	do
		XNextEvent( m_display, &event );
	while (event.type != Expose);
	XSync( m_display, False );

	const std::string windowFile = m_folder + "/window.png";
	char id[32];
	std::snprintf( id, sizeof(id), "0x%lx", static_cast<unsigned long>(window) );
	ASSERT_EQ( screenshot({windowFile, id}), 0 );
	lang::Ptr<img::Image> picture = new img::Image( windowFile.c_str(), io::FILEFORMAT_UNKNOWN );
	EXPECT_EQ( picture->width(), 48 );
	EXPECT_EQ( picture->height(), 36 );
	EXPECT_EQ( picture->pixels()[10 * 48 + 20] & 0xFFFFFFu, 0x2080C0u );
	EXPECT_EQ( picture->pixels()[35 * 48 + 47] & 0xFFFFFFu, 0x2080C0u );

	const std::string screenFile = m_folder + "/screen.png";
	ASSERT_EQ( screenshot({screenFile}), 0 );
	lang::Ptr<img::Image> whole = new img::Image( screenFile.c_str(), io::FILEFORMAT_UNKNOWN );
	EXPECT_EQ( whole->width(), DisplayWidth(m_display, screen) );
	EXPECT_EQ( whole->height(), DisplayHeight(m_display, screen) );
	XDestroyWindow( m_display, window );
}

TEST_F(Screenshot, BadArguments)
{
	EXPECT_EQ( screenshot({}), 2 );
	EXPECT_EQ( screenshot({m_folder + "/a.png", "0x12", "extra"}), 2 );
	EXPECT_EQ( screenshot({m_folder + "/a.png", "0xZZ"}), 1 );
	EXPECT_EQ( screenshot({m_folder + "/a.png", "0"}), 1 );
	EXPECT_EQ( screenshot({m_folder + "/missing/folder/a.png"}), 1 );
	EXPECT_FALSE( std::filesystem::exists(m_folder + "/a.png") );
}

} // namespace
