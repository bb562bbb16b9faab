#ifndef TESTS_SHELL_SHELLFIXTURE_H
#define TESTS_SHELL_SHELLFIXTURE_H

// The shell on the platform fakes: a FakePlatform driven by hand, renderers
// that make testgr::FakeContext, a clock the test sets, the test hooks making
// a FakeApp, a recording alert presenter and a debug-log sink.

#include "framework/FakeApp.h"
#include "framework/TestHooks.h"
#include "gr/FakeContext.h"
#include "platform/FakeDisplayLink.h"
#include "platform/FakeGLView.h"
#include "platform/FakePlatform.h"
#include "platform/FakeWindow.h"

#include <framework/shell/AppDelegate.h>
#include <framework/shell/OpenGLView.h>
#include <framework/shell/ShellOSInterface.h>
#include <gr/GraphicsException.h>
#include <hgr/Globals.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/common/AlertBoxImpl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace shelltest
{

/** An alert the shell showed. */
struct Alert
{
	std::string					title;
	std::string					text;
	std::vector<std::string>	buttons;
	bool						onMainThread;
	/** Another thread could take the update lock while it showed. */
	bool						updateLockFree;
	/** No thread held the main view's context lock. */
	bool						contextLockFree;
};

/** Whether another thread can take lock now (the caller may hold it recursively). */
inline bool freeForOthers( OpenGLView::Lock& lock )
{
	bool taken = false;
	std::thread t( [&]
	{
		taken = lock.try_lock();
		if (taken)
			lock.unlock();
	} );
	t.join();
	return taken;
}

class ShellTest : public ::testing::Test
{
protected:
	platformtest::FakePlatform			platform;
	std::atomic<int64_t>				now{1000000000};
	AppDelegate::RendererTable			renderers;
	/** The renderers tried, "kind WxH orientation". */
	std::vector<std::string>			tried;
	/** The last context the renderers made (null after it was destroyed). */
	testgr::FakeContext*				context = nullptr;
	/** Made by the init hook. */
	frameworktest::FakeApp*		app = nullptr;
	std::unique_ptr<AppDelegate>		delegate;

	void SetUp() override
	{
		{
			std::lock_guard<std::mutex> lock( m_mutex );
			m_alerts.clear();
			m_debugLines.clear();
		}
		app = nullptr;
		context = nullptr;
		tried.clear();
		frameworktest::TestHooks::reset();
		frameworktest::TestHooks::init = [this]( framework::OSInterface* os, gr::Context* )
		{
			platform.record( "init", false );
			app = new frameworktest::FakeApp( os );
			return app;
		};
		frameworktest::TestHooks::configure = [this]( framework::App::Configuration&, framework::OSInterface& )
		{
			platform.record( "configure", false );
		};
		renderers[gr::Context::PLATFORM_GL2] = maker( gr::Context::PLATFORM_GL2 );
		renderers[gr::Context::PLATFORM_GL1] = maker( gr::Context::PLATFORM_GL1 );
		pf::AlertBoxImpl::setPresenter( [this]( const pf::AlertBoxImpl::Request& r )
		{
			Alert a;
			a.title = r.title.c_str();
			a.text = r.text.c_str();
			for (int i = 0; i < r.buttons.size(); ++i)
				a.buttons.push_back( r.buttons[i].c_str() );
			a.onMainThread = platform.isMainThread();
			a.updateLockFree = true;
			a.contextLockFree = true;
			if (delegate && delegate->mainView())
			{
				a.updateLockFree = freeForOthers( *delegate->mainView()->updateLock() );
				a.contextLockFree = mainView()->owner() == std::thread::id();
			}
			std::lock_guard<std::mutex> lock( m_mutex );
			m_alerts.push_back( a );
			return 0;
		} );
		lang::Debug::setSink( &ShellTest::sink, this );
	}

	void TearDown() override
	{
		// Hooks a test left may capture its locals.
		if (app && framework::App::get() == app)
		{
			app->onCall = nullptr;
			app->onUpdate = nullptr;
			app->onDestroy = nullptr;
		}
		if (context && delegate && delegate->getContext() == context)
		{
			context->m_onLog = nullptr;
			context->m_onDestroy = [this]( testgr::FakeContext& ) {context = nullptr;};
		}
		delegate.reset();
		framework::App::deleteApp();
		hgr::Globals::cleanup();
		pf::AlertBoxImpl::setPresenter( pf::AlertBoxImpl::Presenter() );
		lang::Debug::setSink( nullptr, nullptr );
		frameworktest::TestHooks::reset();
		io::AppDataInputStream::setRootPath( "" );
		io::AppDataOutputStream::setRootPath( "" );
	}

	/** A renderer making a FakeContext of that kind; it records itself and its destruction in the platform's calls. */
	AppDelegate::RendererFactory maker( gr::Context::PlatformType kind )
	{
		return [this, kind]( int w, int h, gr::Context::OrientationType o, void (*present)() ) -> gr::Context*
		{
			EXPECT_NE( nullptr, present );
			tried.push_back( std::to_string(int(kind)) + " " + std::to_string(w) + "x" + std::to_string(h)
				+ " " + std::to_string(int(o)) );
			platform.record( "renderer " + std::to_string(int(kind)), false );
			testgr::FakeContext* c = new testgr::FakeContext( w, h, kind );
			c->m_onDestroy = [this]( testgr::FakeContext& destroyed )
			{
				platform.record( "context destroyed", false );
				if (context == &destroyed)
					context = nullptr;
			};
			c->m_onLog = [this]( const testgr::Call& call )
			{
				if (call.name == "reset" || call.name == "setNativeSize" || call.name == "setOrientation")
				{
					std::string text = "context." + call.name;
					for (size_t i = 0; i < call.args.size(); ++i)
						text += (i ? "," : " ") + std::to_string(int(call.args[i]));
					platform.record( text, false );
				}
			};
			context = c;
			return c;
		};
	}

	/** A renderer that throws a GraphicsException with that message. */
	static AppDelegate::RendererFactory failing( const std::string& message )
	{
		return [message]( int, int, gr::Context::OrientationType, void (*)() ) -> gr::Context*
		{
			lang::throwError( gr::GraphicsException(lang::Format("{0}", message.c_str())) );
			return nullptr;
		};
	}

	void makeDelegate()
	{
		delegate.reset( new AppDelegate(platform, renderers, [this] {return now.load();}) );
		platform.setDelegate( delegate.get() );
	}

	/** Makes the delegate and runs the launch. */
	void launch()
	{
		makeDelegate();
		platform.fireDidFinishLaunching();
	}

	/** Launch and first activation: the frame loop runs. */
	void launchActive()
	{
		launch();
		platform.fireDidBecomeActive();
	}

	platformtest::FakeWindow* mainWindow() const		{return platform.window( 0 );}
	platformtest::FakeGLView* mainView() const		{return mainWindow() ? mainWindow()->view() : nullptr;}
	platformtest::FakeDisplayLink* link( int i = 0 ) const	{return platform.displayLink( i );}

	/** One frame of the main view's link on the calling thread; false when the link did not run. */
	bool tick( int i = 0 )
	{
		platformtest::FakeDisplayLink* l = link( i );
		return l && l->tick();
	}

	/** One frame on a thread of its own, as the display link runs it. */
	bool tickOnThread( int i = 0 )
	{
		bool ran = false;
		std::thread t( [&] {ran = tick( i );} );
		t.join();
		return ran;
	}

	/** The debug log's lines so far, without the exceptions' own "Created Throwable" lines. */
	std::vector<std::string> debugLines() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		std::vector<std::string> out;
		for (const std::string& line : m_debugLines)
			if (line.compare( 0, 17, "Created Throwable" ) != 0)
				out.push_back( line );
		return out;
	}

	std::vector<Alert> alerts() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_alerts;
	}

	/** The platform's calls after the first one that starts with from (all when from is ""). */
	std::vector<std::string> callsAfter( const std::string& from ) const
	{
		std::vector<std::string> all = const_cast<platformtest::FakePlatform&>(platform).calls().texts();
		std::vector<std::string> out;
		bool seen = from.empty();
		for (const std::string& c : all)
		{
			if (seen)
				out.push_back( c );
			else if (c.compare( 0, from.size(), from ) == 0)
				seen = true;
		}
		return out;
	}

private:
	mutable std::mutex			m_mutex;
	std::vector<Alert>			m_alerts;
	std::vector<std::string>	m_debugLines;

	static void sink( const char* text, void* user )
	{
		ShellTest* self = static_cast<ShellTest*>(user);
		std::lock_guard<std::mutex> lock( self->m_mutex );
		self->m_debugLines.push_back( text );
	}
};

} // shelltest

#endif
