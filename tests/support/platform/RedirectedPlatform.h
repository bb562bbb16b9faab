#ifndef PLATFORMTEST_REDIRECTEDPLATFORM_H
#define PLATFORMTEST_REDIRECTEDPLATFORM_H

#include <platform/Platform.h>

#include <lang/String.h>

#include <functional>
#include <memory>
#include <utility>

namespace platformtest
{

/**
 * A real platform with the user's data folder (the parent of the save
 * folders) moved to a folder of the test; everything else goes to the
 * platform it wraps. Header-only, for the tests that run the real platform.
 */
class RedirectedPlatform : public platform::Platform
{
public:
	RedirectedPlatform( platform::Platform& p, const lang::String& support ) : m_p(p), m_support(support) {}

	int run( platform::ApplicationDelegate& d ) override					{return m_p.run( d );}
	void post( std::function<void()> task ) override						{m_p.post( std::move(task) );}
	void terminate( int status ) override									{m_p.terminate( status );}
	bool terminationAsked() const override									{return m_p.terminationAsked();}
	bool isMainThread() const override										{return m_p.isMainThread();}
	platform::Rect screenFrame() const override								{return m_p.screenFrame();}
	std::unique_ptr<platform::Window> createWindow( const platform::Rect& r, platform::Window::Style s,
		const lang::String& t, const platform::PixelFormat& f ) override	{return m_p.createWindow( r, s, t, f );}
	std::unique_ptr<platform::DisplayLink> createDisplayLink( std::function<void()> c ) override
																			{return m_p.createDisplayLink( std::move(c) );}
	bool captureMouse( bool capture ) override								{return m_p.captureMouse( capture );}
	void log( const lang::String& m ) override								{m_p.log( m );}
	lang::String resourceFolder() const override							{return m_p.resourceFolder();}
	lang::String bundleIdentifier() const override							{return m_p.bundleIdentifier();}
	lang::String bundleDisplayName() const override							{return m_p.bundleDisplayName();}
	lang::String applicationSupportFolder() const override					{return m_support;}
	platform::FileManager& fileManager() override							{return m_p.fileManager();}

private:
	platform::Platform&	m_p;
	lang::String		m_support;
};

} // platformtest

#endif
