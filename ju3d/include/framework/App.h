#ifndef FRAMEWORK_APP_H
#define FRAMEWORK_APP_H

#include <framework/TouchEvent.h>
#include <gr/Context.h>
#include <io/PathName.h>
#include <lang/Array.h>
#include <lang/String.h>

namespace framework
{

class OSInterface;

/**
 * The application the platform shell hosts. The game derives from it; the
 * shell creates it through framework::init, dispatches input and frames to
 * it and deletes it with deleteApp().
 *
 * At most one App exists; its constructor registers it in the application
 * word of lang::GlobalStorage::sm_instance, its destructor clears that word.
 * Everything here is free of any windowing system: the App reaches the
 * platform only through its OSInterface.
 */
class App
{
public:
	/**
	 * Key codes, 0 to 90. The names that toString() gives are the keys of
	 * the game's script tables. The left mouse button travels as LBUTTON.
	 */
	enum KeyType : int
	{
		KEY_NONE,
		KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
		KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
		KEY_PAGEDOWN,
		KEY_PAGEUP,
		KEY_HOME,
		KEY_END,
		KEY_INSERT,
		KEY_DELETE,
		KEY_RETURN,
		KEY_SHIFT,
		KEY_CONTROL,
		KEY_TAB,
		KEY_SPACE,
		KEY_BACKSPACE,
		KEY_PAUSE,
		KEY_ESCAPE,
		KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
		KEY_LEFT,
		KEY_RIGHT,
		KEY_UP,
		KEY_DOWN,
		KEY_LBUTTON,
		KEY_MBUTTON,
		KEY_RBUTTON,
		KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
		KEY_MULTIPLY,
		KEY_ADD,
		KEY_SUBTRACT,
		KEY_DIVIDE,
		KEY_LEFTSOFT,
		KEY_RIGHTSOFT,
		KEY_MIDDLE,
		KEY_ASTERISK,
		KEY_HASH,
		KEY_CLEAR,
		KEY_EDIT,
		KEY_SEND,
		KEY_VOLUME_UP,
		KEY_VOLUME_DOWN,
		KEY_GAMING_A,
		KEY_GAMING_B,
		KEY_BACK,
		KEY_MENU,
		KEY_ALT,
		KEY_DASH,
		KEY_ZOOM,
		/** Number of key codes. */
		KEY_COUNT
	};

	/**
	 * Start-up settings, filled by the shell and the game's framework::configure
	 * before the App exists. The record owns its strings and arrays: copies
	 * are deep, and assigning a default-constructed record resets it.
	 */
	class Configuration
	{
	public:
		lang::String								name;
		/** Window content width (written by the shell). */
		int											width;
		/** Window content height (written by the shell). */
		int											height;
		int											bits;
		/** Start in full screen. */
		bool										fullscreen;
		bool										showCursor;
		bool										depthbuffer;
		bool										stencilbuffer;
		/** Passed to OSInterface::captureMouse at start-up. */
		bool										captureMouse;
		int											iconResourceID;
		/** Not owned. */
		const char**								usedShaders;
		/** Not owned. */
		const char**								usedParticles;
		int											idleTime;
		bool										debugMemoryAllocs;
		/** Initial orientation of the context (a gr::Context::OrientationType). */
		int											orientation;
		lang::Array<gr::Context::OrientationType>	autoOrientations;
		lang::String								dbusInterface;
		int											framerate;
		/** Names the older save folder. */
		lang::String								publisher;
		/** Names the older save folder. */
		lang::String								product;
		/** Back ends tried in order; empty means the platform's default list. */
		lang::Array<gr::Context::PlatformType>		renderer;
		bool										singleton;

		/** The defaults: 16 bits, full screen, cursor shown, idle time 1, 60 frames per second, the rest 0, false or empty. */
		Configuration();
	};

	/** Stores os (not owned) and registers this App as the singleton. */
	explicit App( OSInterface* os );

	/** Clears the singleton word. */
	virtual ~App();

	/**
	 * One frame of dt seconds. The shell passes caller 3 from the frame loop
	 * and caller 1, with dt 0, for the redraw after a resize.
	 */
	virtual void	update( float dt, gr::Context* context, int caller ) = 0;

	virtual void	keyDown( KeyType key );
	virtual void	keyUp( KeyType key );
	virtual void	orientationChanged();
	virtual void	resolutionChanged();
	/** Screen pixels after the orientation transform. */
	virtual void	mouseMove( int x, int y );
	virtual void	motion( double x, double y );
	/** Returns true. */
	virtual bool	setControlsPresent( bool present );
	/** step is +1 or -1. */
	virtual void	mouseWheel( int step );
	/** Appends the touch (duplicates are kept). */
	virtual void	touchBegan( const TouchEvent& touch );
	/** Overwrites the first listed touch with the same identifier; nothing when none matches. */
	virtual void	touchMoved( const TouchEvent& touch );
	/** Removes the first listed touch with the same identifier; nothing when none matches. */
	virtual void	touchEnded( const TouchEvent& touch );
	/** Empties the touch list. */
	virtual void	touchCancel();
	/** Whatever the argument: releases every key, then calls touchCancel(). */
	virtual void	activate( bool active );
	virtual void	loadFromUrl( const lang::String& url );
	/** Returns true. */
	virtual bool	activateAudio( bool active );
	virtual void	softQuit();

	/** Replaces the data path (the game's folder below the default data path). */
	void							setDataPath( const lang::String& path );

	/**
	 * The full path of a data file: the OS interface's default data path,
	 * the data path and name joined with single slashes and normalised by
	 * io::PathName. Without an OS interface the default data path is empty.
	 * @exception io::IOException for too long a path.
	 */
	lang::String					path( const lang::String& name ) const;

	/** Sets one flag of the key table; codes outside 0..90 do nothing. */
	void							setKeyDown( KeyType key, bool down );

	/** One flag of the key table; false for codes outside 0..90. */
	bool							isKeyDown( KeyType key ) const;

	/** Asks the shell to quit. The exit code is kept but not used by the shell. */
	void							quit( int exitCode );

	bool							quitRequested() const	{return m_quit;}
	int								exitCode() const		{return m_exitCode;}

	/** The active touches, in the order they began. */
	const lang::Array<TouchEvent>&	touches() const			{return m_touches;}

	OSInterface*					getOSInterface() const	{return m_os;}

	/** The App, or null. */
	static App*						get();

	/** True while an App exists. */
	static bool						initialized();

	/**
	 * Deletes the App (when there is one) through its virtual destructor,
	 * clears the singleton word and resets the root paths of the
	 * application-data input and output streams to "".
	 */
	static void						deleteApp();

	/** The name of a key code; "" for codes outside 0..90. */
	static const char*				toString( KeyType key );

private:
	OSInterface*			m_os;
	io::PathName			m_dataPath;
	bool					m_keys[KEY_COUNT];
	bool					m_quit;
	int						m_exitCode;
	lang::Array<TouchEvent>	m_touches;

	App( const App& );
	App& operator=( const App& );
};

/**
 * Game hook, called once by the shell after it wrote the window size,
 * windowed mode and orientation 0 into config, before any rendering
 * context exists.
 */
void	configure( App::Configuration& config, OSInterface& os );

/**
 * Game hook, called once the rendering context exists: returns the new App,
 * which its constructor has registered as the singleton.
 */
App*	init( OSInterface* os, gr::Context* context );

} // framework

#endif
