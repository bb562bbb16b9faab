#ifndef GAMEAPP_H
#define GAMEAPP_H

#include "GameAppState.h"

#include <framework/App.h>
#include <lang/Ptr.h>
#include <lang/String.h>
#include <math/float2.h>
#include <math/float3.h>
#include <math/float3x4.h>

class GameLua;
class OrientationObserver;
namespace game
{
class LuaResources;
}
namespace gr
{
class Context;
}
namespace lua
{
class LuaState;
}

/** The context's current orientation (a gr::Context::OrientationType). */
extern int					gCurrentOrientation;
/** Told of every orientation change when set; nothing in this program sets it. */
extern OrientationObserver*	gOrientationObserver;

/**
 * The game's application: owns the Lua state, the scripts' resource library
 * res and the script host, and drives the host once per frame. It turns the
 * shell's input into the scripts' tables (keyPressed, keyReleased, keyHold,
 * cursor, touches through the host, multitouchSweep, multitouchZoom), runs
 * the world-zoom tween of the mouse wheel and the trackpad gestures (sweeps
 * along an axis and pinch zoom, in full screen only), the volume keys, the
 * clear, present and requested screen capture of every frame.
 *
 * Made by framework::init after framework::configure set the statics below;
 * deleted by framework::App::deleteApp. Every call comes under the shell's
 * update lock, so none overlaps another.
 */
class GameApp : public framework::App, public GameAppState
{
public:
	/** The states of the trackpad gesture machine. */
	enum MultiTouchState
	{
		MULTITOUCH_IDLE			= 0,
		MULTITOUCH_DECIDING		= 1,
		MULTITOUCH_SWEEP_X		= 2,
		MULTITOUCH_SWEEP_Y		= 3,
		MULTITOUCH_PINCH		= 4,
		MULTITOUCH_WAIT			= 5
	};

	// Set by framework::configure, read by the constructor, which clears all
	// but the shader folder once it has used them.
	static lang::String	s_datapath;
	static lang::String	s_imagePath;
	static lang::String	s_fontPath;
	static lang::String	s_audioPath;
	static lang::String	s_localizationPath;
	static lang::String	s_levelPath;
	static lang::String	s_scriptPath;
	static lang::String	s_commonScriptPath;
	static lang::String	s_shaderPath;
	static lang::String	s_deviceModel;

	/**
	 * Creates the Lua state, res and the host, publishes the folder names,
	 * reads the star limits, runs the main script, preloads the 2D shaders
	 * on a programmable back end, sets the master volume from the settings
	 * and makes the start-up assets. context and os are not owned.
	 * @exception lang::Exception for a main script that does not load
	 *            (naming the file and the reason), from the scripts'
	 *            start-up assets, a shader that cannot be loaded, and the like.
	 */
	GameApp( gr::Context* context, framework::OSInterface* os );

	/** Releases the host (which saves the settings), then res, then the Lua state. */
	~GameApp() override;

	/** One frame: gestures, zoom tween, key tables, volume keys, then the host's frame between clear and present. */
	void			update( float dt, gr::Context* context, int caller ) override;

	void			keyDown( KeyType key ) override;
	void			keyUp( KeyType key ) override;
	void			orientationChanged() override;
	/** Calls the scripts' resolutionChanged(width, height). */
	void			resolutionChanged() override;
	/** cursor.x and cursor.y. */
	void			mouseMove( int x, int y ) override;
	/** A zoom step (unless CONTROL is held or the scripts use gesture controls); cursor.wheel. */
	void			mouseWheel( int step ) override;
	/** Releases every key and touch, then tells the host. */
	void			activate( bool active ) override;
	/** Starts or stops the scripts' audio output and input. */
	bool			activateAudio( bool active ) override;

	/** The host (nothing in the program calls it). */
	GameLua*		getGameLua() const;

	// GameAppState
	float			zoom() const override							{return m_zoom;}
	float			zoomAtWheel() const override					{return m_zoomAtWheel;}
	void			setZoom( float zoom ) override					{m_zoom = zoom; m_zoomAtWheel = zoom;}
	bool			audioActive() const override					{return m_audioActive;}

	/** The gesture state, for the tests. */
	MultiTouchState	multiTouchState() const							{return static_cast<MultiTouchState>(m_touchState);}

private:
	/** A touch position in integer pixels. */
	struct TouchPoint
	{
		int	x;
		int	y;
	};

	int						m_touchState;
	int						m_previousTouchState;
	gr::Context*			m_context;
	bool					m_fullscreenSeen;
	float					m_zoom;
	/** Upper bound of the wheel's tween refinement: the zoom bound. */
	float					m_zoomMax;
	float					m_zoomTweenStart;
	float					m_zoomTweenTarget;
	/** Seconds into the tween; -1 when none runs. */
	float					m_zoomTweenTime;
	float					m_zoomTweenDuration;
	TouchPoint				m_lastTouch[2];
	int						m_sweepMoveX;
	float					m_sweepTimeX;
	int						m_sweepMoveY;
	float					m_sweepTimeY;
	float					m_sweepSpeed;
	math::float2			m_touchStart[2];
	/** Distance of the touches when the pinch began; -1 when none. */
	float					m_pinchStartDistance;
	float					m_pinchStartZoom;
	/** The zoom before the last wheel step. */
	float					m_zoomAtWheel;
	bool					m_audioActive;
	// Released in reverse: the host (whose destructor may still use res),
	// then res, then the Lua state that both use.
	lang::Ptr<lua::LuaState>		m_luaState;
	lang::Ptr<game::LuaResources>	m_luaResources;
	lang::Ptr<GameLua>				m_gameLua;
	bool					m_keyPressedFlags[KEY_COUNT];
	bool					m_keyReleasedFlags[KEY_COUNT];

	/** The gesture machine, in full screen only. */
	void			updateMultitouchState( float dt );
	/** Goes to state; entering idle from a sweep, pinch or wait also ends the pinch. */
	void			changeMultitouchState( int state );
	/** The running zoom tween: eased, ended, clamped. */
	void			updateZoomTween( float dt );
	/** keyPressed, keyReleased and keyHold from the flags; clears the flags. */
	void			publishKeys();
	/** The volume keys of this frame. */
	void			handleVolumeKeys();
	/** Master volume and settings.volume, limited to 0..1. */
	void			setVolume( float volume );
	/** Whether the game table's selectedBird is a table (a bird is being aimed). */
	bool			birdSelected() const;
	/** The speed of the sweep window of the current axis; the window is zeroed. */
	float			finishSweep();

	GameApp( const GameApp& );
	GameApp& operator=( const GameApp& );
};

/** Cubic ease-out: change × ((t/duration − 1)³ + 1) + start. */
float				tweenEaseCubicOut( float t, float start, float change, float duration );

/** Cubic ease-in-out over duration. */
float				tweenEaseCubicInOut( float t, float start, float change, float duration );

/**
 * The affine transform that maps the frame of (a, b) onto the frame of
 * (c, d): M(c, d) × M(a, b)⁻¹, where M(p, q) has the translation p and the
 * rows (qx − px, −(qy − py), 0), (qy − py, qx − px, 0), (qz − pz, qz − pz, 1).
 */
math::float3x4		spaceConversionMatrix( const math::float3& a, const math::float3& b, const math::float3& c,
						const math::float3& d );

#endif
