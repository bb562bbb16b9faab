#ifndef TESTS_SUPPORT_FRAMEWORK_FAKEAPP_H
#define TESTS_SUPPORT_FRAMEWORK_FAKEAPP_H

#include <framework/App.h>
#include <framework/TouchEvent.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace frameworktest
{

/**
 * The concrete framework::App of the tests, for code that needs an
 * application (its data path, quit request, keys, touches) without the game
 * application. It records every call it gets, in order, with the calling
 * thread, and runs a settable function after each (for instance to throw, to
 * quit or to call the OS interface from inside a frame). The base behaviour
 * (touch list, key table cleared by activate) is kept. Like every App it
 * registers itself as the singleton, so one exists at a time.
 *
 *   FakeOSInterface os;
 *   FakeApp app(&os);
 *   app.setDataPath("data");
 *
 * Texts: "update(caller)" (the time steps in dts()), "keyDown(A)",
 * "keyUp(LBUTTON)", "orientationChanged", "resolutionChanged",
 * "mouseMove(x, y)", "mouseWheel(step)", "touchBegan(id, x, y)",
 * "touchMoved(id, x, y)", "touchEnded(id, x, y)", "activate(true)",
 * "activateAudio(false)", "~App".
 *
 * Overlap: a call that begins on one thread while a call runs on another
 * is counted (overlaps()); nested calls of one thread are not.
 *
 * Thread-safe. Header-only (tests/support/framework).
 */
class FakeApp : public framework::App
{
public:
	struct Call
	{
		std::string		text;
		std::thread::id	thread;
	};

	/** Runs after each recorded call, on the calling thread, outside the recorder's lock. */
	std::function<void(const std::string&)>				onCall;
	/** Runs inside update, after it was recorded (before onCall). */
	std::function<void(float, gr::Context*, int)>		onUpdate;
	/** Runs first in the destructor. */
	std::function<void()>								onDestroy;

	/** Calls of update. */
	int													updates = 0;

	explicit FakeApp( framework::OSInterface* os ) : App(os) {}

	~FakeApp() override
	{
		if (onDestroy)
			onDestroy();
		record( "~App" );
	}

	void update( float dt, gr::Context* context, int caller ) override
	{
		Scope scope( *this );
		{
			std::lock_guard<std::mutex> lock( m_mutex );
			m_dts.push_back( dt );
			++updates;
		}
		append( "update(" + std::to_string(caller) + ")" );
		if (onUpdate)
			onUpdate( dt, context, caller );
		after( "update(" + std::to_string(caller) + ")" );
	}

	void keyDown( KeyType key ) override				{Scope s( *this ); note( std::string("keyDown(") + toString(key) + ")" );}
	void keyUp( KeyType key ) override					{Scope s( *this ); note( std::string("keyUp(") + toString(key) + ")" );}
	void orientationChanged() override					{Scope s( *this ); note( "orientationChanged" );}
	void resolutionChanged() override					{Scope s( *this ); note( "resolutionChanged" );}
	void mouseMove( int x, int y ) override				{Scope s( *this ); note( "mouseMove(" + pair(x, y) + ")" );}
	void mouseWheel( int step ) override				{Scope s( *this ); note( "mouseWheel(" + std::to_string(step) + ")" );}

	void touchBegan( const framework::TouchEvent& t ) override
	{
		Scope s( *this );
		App::touchBegan( t );
		note( "touchBegan(" + touch(t) + ")" );
	}

	void touchMoved( const framework::TouchEvent& t ) override
	{
		Scope s( *this );
		App::touchMoved( t );
		note( "touchMoved(" + touch(t) + ")" );
	}

	void touchEnded( const framework::TouchEvent& t ) override
	{
		Scope s( *this );
		App::touchEnded( t );
		note( "touchEnded(" + touch(t) + ")" );
	}

	void activate( bool active ) override
	{
		Scope s( *this );
		App::activate( active );
		note( std::string("activate(") + (active ? "true" : "false") + ")" );
	}

	bool activateAudio( bool active ) override
	{
		Scope s( *this );
		note( std::string("activateAudio(") + (active ? "true" : "false") + ")" );
		return true;
	}

	// The test's side.

	std::vector<Call> calls() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_calls;
	}

	std::vector<std::string> texts() const
	{
		return texts( std::string() );
	}

	/** The texts that start with prefix, in order. */
	std::vector<std::string> texts( const std::string& prefix ) const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		std::vector<std::string> out;
		for (const Call& c : m_calls)
			if (c.text.compare( 0, prefix.size(), prefix ) == 0)
				out.push_back( c.text );
		return out;
	}

	int count( const std::string& prefix ) const
	{
		return int(texts( prefix ).size());
	}

	/** The time steps of the update calls, in order. */
	std::vector<float> dts() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_dts;
	}

	/** Calls that began while a call of another thread ran. */
	int overlaps() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_overlaps;
	}

	void clear()
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		m_calls.clear();
		m_dts.clear();
	}

private:
	mutable std::mutex	m_mutex;
	std::vector<Call>	m_calls;
	std::vector<float>	m_dts;
	std::thread::id		m_runner;
	int					m_depth = 0;
	int					m_overlaps = 0;

	/** Marks a call running on this thread for the overlap count. */
	class Scope
	{
	public:
		explicit Scope( FakeApp& app ) : m_app(app)
		{
			std::lock_guard<std::mutex> lock( m_app.m_mutex );
			if (m_app.m_depth > 0 && m_app.m_runner != std::this_thread::get_id())
				++m_app.m_overlaps;
			if (m_app.m_depth++ == 0)
				m_app.m_runner = std::this_thread::get_id();
		}
		~Scope()
		{
			std::lock_guard<std::mutex> lock( m_app.m_mutex );
			if (--m_app.m_depth == 0)
				m_app.m_runner = std::thread::id();
		}
	private:
		FakeApp& m_app;
	};

	static std::string pair( int x, int y )
	{
		return std::to_string(x) + ", " + std::to_string(y);
	}

	static std::string touch( const framework::TouchEvent& t )
	{
		return std::to_string(t.id) + ", " + pair( t.x, t.y );
	}

	void append( const std::string& text )
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		m_calls.push_back( Call{text, std::this_thread::get_id()} );
	}

	void after( const std::string& text )
	{
		if (onCall)
			onCall( text );
	}

	void note( const std::string& text )
	{
		append( text );
		after( text );
	}

	void record( const std::string& text )
	{
		note( text );
	}
};

} // frameworktest

#endif
