/*
 * Builds the Lua state, the resources and the script host of a game and drives them frame by
 * frame. Input callbacks between frames leave their results in key flags, script tables or tween
 * fields. Each update then runs the gesture machine, the zoom tween and the key tables, in that
 * order, before the scripts run and the frame is presented. Wheel tweens and pinches share one
 * zoom value. The free functions at the end do easing and coordinate conversion and use none of
 * this state.
 */
#include "GameApp.h"

#include "GameLua.h"
#include "OrientationObserver.h"

#include <framework/OSInterface.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <gr/Shader.h>
#include <io/PathName.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>

#include <cmath>

// Follows the context's orientation: set in the constructor and again on each change.
int					gCurrentOrientation = 0;
OrientationObserver*	gOrientationObserver = nullptr;

// These must hold their values before the app is constructed. The constructor passes them on and
// then empties them, except for the shader folder.
lang::String GameApp::s_datapath;
lang::String GameApp::s_imagePath;
lang::String GameApp::s_fontPath;
lang::String GameApp::s_audioPath;
lang::String GameApp::s_localizationPath;
lang::String GameApp::s_levelPath;
lang::String GameApp::s_scriptPath;
lang::String GameApp::s_commonScriptPath;
lang::String GameApp::s_shaderPath;
lang::String GameApp::s_deviceModel;

namespace
{

/** The zoom bounds of the tween. */
const float ZOOM_MIN = 0.01f;
const float ZOOM_MAX = 100.f;
/** Length of a tween that a wheel step starts. */
const float WHEEL_TWEEN_DURATION = 0.5f;
/** Above this zoom a wheel step during a tween refines it. */
const float REFINE_ZOOM = 0.6f;
/** Length of the sweep speed window. */
const float SWEEP_WINDOW = 0.5f;
/** A finger moves this far (pixels) before a gesture is decided. */
const float GESTURE_THRESHOLD = 5.f;
const float VOLUME_STEP = 0.1f;

/** The 2D effects of the programmable back ends, loaded before the first frame. */
const char* const SHADERS[] =
{
	"2d-sprite-alpha-masked",
	"2d-sprite",
	"2d-sprite-alpha",
	"2d-vertexcolor-alpha",
	"2d-vertexcolor",
};

float clampZoom( float zoom )
{
	if (zoom < ZOOM_MIN)
		return ZOOM_MIN;
	if (zoom > ZOOM_MAX)
		return ZOOM_MAX;
	return zoom;
}

float length( float x, float y )
{
	return std::sqrt(x * x + y * y);
}

bool between( float v, float low, float high )
{
	return v >= low && v <= high;
}

} // namespace

// A tween time of -1 means that no tween runs; 0 is one that has just started.
GameApp::GameApp( gr::Context* context, framework::OSInterface* os ) :
	framework::App(os),
	m_touchState(MULTITOUCH_IDLE),
	m_previousTouchState(MULTITOUCH_IDLE),
	m_context(context),
	m_fullscreenSeen(true),
	m_zoom(1.f),
	m_zoomMax(ZOOM_MAX),
	m_zoomTweenStart(1.f),
	m_zoomTweenTarget(1.f),
	m_zoomTweenTime(-1.f),
	m_zoomTweenDuration(-1.f),
	m_sweepMoveX(0),
	m_sweepTimeX(0.f),
	m_sweepMoveY(0),
	m_sweepTimeY(0.f),
	m_sweepSpeed(0.f),
	m_pinchStartDistance(-1.f),
	m_pinchStartZoom(1.f),
	m_zoomAtWheel(1.f),
	m_audioActive(false)
{
	for (int i = 0; i < 2; ++i)
	{
		m_lastTouch[i].x = -1;
		m_lastTouch[i].y = -1;
	}
	for (int k = 0; k < KEY_COUNT; ++k)
		m_keyPressedFlags[k] = m_keyReleasedFlags[k] = false;

	// 2.
	m_luaState = new lua::LuaState;
	m_luaResources = new game::LuaResources(m_luaState, context);

	// 3 to 6.
	gCurrentOrientation = context->orientation();
	setDataPath(s_datapath);
	// A GLES2 context takes its shaders from the GLES2 subfolder, any other platform from GL2.
	context->setShaderPath(path(s_shaderPath + (context->platform() == gr::Context::PLATFORM_GLES2 ? "/GLES2" : "/GL2")));
	m_luaResources->setPath(path(""));

	// 7.
	m_gameLua = new GameLua(this, m_luaResources->getResources(), m_luaState, context);
	m_gameLua->setAppState(this);
	m_gameLua->resetTimer();

	// 8. Plain folder names, not full paths.
	m_gameLua->setString("imagePath", s_imagePath);
	m_gameLua->setString("fontPath", s_fontPath);
	m_gameLua->setString("audioPath", s_audioPath);
	m_gameLua->setString("localizationPath", s_localizationPath);
	m_gameLua->setString("levelPath", s_levelPath);
	m_gameLua->setString("scriptPath", s_scriptPath);
	m_gameLua->setString("commonScriptPath", s_commonScriptPath);
	m_gameLua->setString("deviceModel", s_deviceModel);
	m_gameLua->setBoolean("isLiteVersion", false);
	m_gameLua->setBoolean("isHDVersion", false);
	m_gameLua->setBoolean("isBetaVersion", false);

	// 9, 10. A main script that does not load fails the launch here, naming the file.
	m_gameLua->loadLuaFile(s_scriptPath + "/starLimits.lua", "starTable");
	// Comes after the path and version values, which are thus in place for the main script.
	m_gameLua->compile(path(s_commonScriptPath + "/gamelogic.lua"));

	// 11. All but the shader folder.
	s_datapath = "";
	s_imagePath = "";
	s_fontPath = "";
	s_audioPath = "";
	s_localizationPath = "";
	s_levelPath = "";
	s_scriptPath = "";
	s_commonScriptPath = "";
	s_deviceModel = "";

	// 12. The context keeps the shaders it made; they load now, before the first frame.
	const gr::Context::PlatformType platform = context->platform();
	if (platform == gr::Context::PLATFORM_GLES2 || platform == gr::Context::PLATFORM_GL2)
	{
		for (size_t i = 0; i < sizeof(SHADERS) / sizeof(SHADERS[0]); ++i)
		{
			const lang::Ptr<gr::Shader> shader =
				context->createShader(io::PathName(context->shaderPath(), SHADERS[i]).toString(), 0);
		}
	}

	// 13.
	for (int k = 0; k < KEY_COUNT; ++k)
	{
		// Gives every key an entry, so that scripts find false rather than nil before the first
		// update.
		const char* name = toString(static_cast<KeyType>(k));
		m_gameLua->keyPressedTable().setBoolean(name, false);
		m_gameLua->keyReleasedTable().setBoolean(name, false);
		m_gameLua->keyHoldTable().setBoolean(name, false);
	}

	// 14.
	const bool hasSettings = m_gameLua->isTable("settings");
	lua::LuaTable settings = hasSettings ? m_gameLua->getTable("settings") : lua::LuaTable();
	// Full volume when there is no settings table or no number in it.
	const float volume = hasSettings && settings.isNumber("volume") ? settings.getNumber("volume") : 1.f;
	m_luaResources->getResources()->setMasterVolume(volume);
	// The flag is written into the settings table itself, where activateAudio reads it later.
	if (os && os->isSilentProfile() && hasSettings)
		settings.setBoolean("audioEnabled", false);

	// 16.
	m_gameLua->createAssets();
}

GameApp::~GameApp()
{
	s_datapath = "";
	// The host first: its destructor calls the scripts' calculatePlaytime,
	// which may still use res and the cache.
	m_gameLua = nullptr;
	// The resources were made with the Lua state, so they go before it.
	m_luaResources = nullptr;
	m_luaState = nullptr;
}

GameLua* GameApp::getGameLua() const
{
	return m_gameLua;
}

void GameApp::update( float dt, gr::Context*, int )
{
	// 1. Three or more fingers start no gesture.
	if (touches().size() >= 3)
		App::touchCancel();

	// 2 to 5.
	updateMultitouchState(dt);
	// Runs after the gestures: while a tween is active, its value replaces the one a pinch has
	// just set.
	updateZoomTween(dt);
	publishKeys();
	// Reads the pressed table that publishKeys has just filled, so it must follow it.
	handleVolumeKeys();

	// 6, 7.
	{
		// The block ends the scene before present is called.
		gr::Context::RenderScene scene(m_context);
		m_context->clear(m_gameLua->getBGColor(), true, true, true);
		m_gameLua->update(dt);
	}
	m_context->present();

	// 8. The OpenGL back ends write no file.
	if (m_gameLua->captureRequested())
	{
		// Cleared first, so that one request leads to one attempt, even if the capture throws.
		m_gameLua->clearCaptureRequest();
		m_context->capture(m_gameLua->captureFileName());
	}

	// 9, 10.
	m_context->m_statistics.reset();
	// A wheel step between frames sets this to true; the scripts have now had one update to see
	// it.
	m_gameLua->cursorTable().setBoolean("wheelTriggered", false);
}

void GameApp::updateZoomTween( float dt )
{
	if (!(m_zoomTweenTime > -1.f))
		return;
	m_zoomTweenTime += dt;
	// A tween without length (refined at its very end) ends at once.
	if (m_zoomTweenDuration > 0.f)
	{
		// Cubic ease-out: u runs from -1 to 0 and the factor from 0 to 1. Half way u is -0.5 and
		// the factor 0.875, so a tween from 1 to 2 already stands at 1.875.
		const float u = m_zoomTweenTime / m_zoomTweenDuration - 1.f;
		m_zoom = m_zoomTweenStart + (m_zoomTweenTarget - m_zoomTweenStart) * (u * u * u + 1.f);
	}
	if (m_zoomTweenTime > m_zoomTweenDuration || !(m_zoomTweenDuration > 0.f))
	{
		m_zoomTweenTime = -1.f;
		// The last step usually lands past the duration, where the factor exceeds 1; the exact
		// target replaces that value.
		m_zoom = m_zoomTweenTarget;
	}
	// Only frames with a tween clamp (a pinch may go beyond the bounds).
	m_zoom = clampZoom(m_zoom);
}

void GameApp::publishKeys()
{
	lua::LuaTable& pressed = m_gameLua->keyPressedTable();
	lua::LuaTable& released = m_gameLua->keyReleasedTable();
	lua::LuaTable& hold = m_gameLua->keyHoldTable();
	for (int k = 0; k < KEY_COUNT; ++k)
	{
		const KeyType key = static_cast<KeyType>(k);
		const char* name = toString(key);
		pressed.setBoolean(name, m_keyPressedFlags[k]);
		released.setBoolean(name, m_keyReleasedFlags[k]);
		hold.setBoolean(name, isKeyDown(key));
		// keyDown and keyUp collect flags between frames, and clearing them here lets the scripts
		// see each press for one frame. A key pressed and released between two frames shows in
		// both tables.
		m_keyPressedFlags[k] = false;
		m_keyReleasedFlags[k] = false;
	}
}

void GameApp::handleVolumeKeys()
{
	const lua::LuaTable& pressed = m_gameLua->keyPressedTable();
	// Two keys share one step, so pressing both in a frame still adds 0.1 once.
	if (pressed.getBoolean("VOLUME_UP") || pressed.getBoolean("ADD"))
		setVolume(m_luaResources->getMasterVolume() + VOLUME_STEP);
	if (pressed.getBoolean("VOLUME_DOWN") || pressed.getBoolean("SUBTRACT"))
		setVolume(m_luaResources->getMasterVolume() - VOLUME_STEP);
}

// Clamps to 0..1, so a step up from 0.95 ends at 1. The result also goes into the settings entry
// from which the constructor takes its volume.
void GameApp::setVolume( float volume )
{
	if (volume < 0.f)
		volume = 0.f;
	if (volume > 1.f)
		volume = 1.f;
	m_luaResources->getResources()->setMasterVolume(volume);
	if (m_gameLua->isTable("settings"))
		m_gameLua->getTable("settings").setNumber("volume", volume);
}

void GameApp::keyDown( KeyType key )
{
	// The key indexes the flag array, so values outside it are dropped.
	if (key >= 0 && key < KEY_COUNT)
		m_keyPressedFlags[key] = true;
}

void GameApp::keyUp( KeyType key )
{
	if (key >= 0 && key < KEY_COUNT)
		m_keyReleasedFlags[key] = true;
}

void GameApp::orientationChanged()
{
	// Updated before the observer is told, so that it finds the same value in the global.
	gCurrentOrientation = m_context->orientation();
	if (gOrientationObserver)
		gOrientationObserver->orientationChanged(gCurrentOrientation);
}

void GameApp::resolutionChanged()
{
	m_gameLua->call("resolutionChanged", static_cast<float>(m_context->width()), static_cast<float>(m_context->height()));
}

void GameApp::mouseMove( int x, int y )
{
	lua::LuaTable& cursor = m_gameLua->cursorTable();
	cursor.setNumber("x", static_cast<float>(x));
	cursor.setNumber("y", static_cast<float>(y));
}

void GameApp::mouseWheel( int step )
{
	// The type is tested first, so a flag the scripts never set counts as false.
	const bool gestures = m_gameLua->isBoolean("g_usingGestureControls") &&
		m_gameLua->getBoolean("g_usingGestureControls");
	// With Control held or gesture controls on, the wheel leaves the zoom alone but is still
	// reported to the scripts below.
	if (!isKeyDown(KEY_CONTROL) && !gestures)
	{
		m_zoomAtWheel = m_zoom;
		// Steps are 0.1 below zoom 1 and 0.2 from there up; Shift cuts them to a twentieth, 0.2
		// becoming 0.01.
		float increment = m_zoom < 1.f ? 0.1f : 0.2f;
		if (isKeyDown(KEY_SHIFT))
			increment *= 0.05f;
		// Without a tween, at a zoom of 0.6 or less, or from m_zoomMax up, the step starts a new
		// tween from the current zoom instead.
		if (m_zoomTweenTime > -1.f && m_zoom > REFINE_ZOOM && m_zoomMax > m_zoom)
		{
			// The running tween goes on towards a target moved by half a step.
			m_zoomTweenTarget = clampZoom(m_zoomTweenTarget + increment * 0.5f * static_cast<float>(step));
			m_zoomTweenStart = m_zoom;
			// The time already run is taken from 1, not from the old duration: refined at 0.2, the
			// tween gets another 0.8. This must be computed before the time is reset.
			m_zoomTweenDuration = 1.f - m_zoomTweenTime;
			m_zoomTweenTime = 0.f;
		}
		else
		{
			// At zoom 1, one step up gives a target of 1.2.
			m_zoomTweenTarget = clampZoom(m_zoom + increment * static_cast<float>(step));
			m_zoomTweenStart = m_zoom;
			m_zoomTweenTime = 0.f;
			m_zoomTweenDuration = WHEEL_TWEEN_DURATION;
		}
	}
	lua::LuaTable& cursor = m_gameLua->cursorTable();
	cursor.setNumber("wheel", static_cast<float>(step));
	cursor.setBoolean("wheelTriggered", true);
}

void GameApp::activate( bool active )
{
	framework::App::activate(active);
	m_gameLua->activate(active);
}

bool GameApp::activateAudio( bool active )
{
	m_audioActive = active;
	bool enabled = true;
	// Audio counts as enabled unless a settings table says otherwise, also while there is no
	// script host.
	if (m_gameLua && m_gameLua->isTable("settings"))
	{
		const lua::LuaTable settings = m_gameLua->getTable("settings");
		if (settings.isBoolean("audioEnabled"))
			enabled = settings.getBoolean("audioEnabled");
	}
	game::Resources* resources = m_luaResources->getResources();
	if (active)
	{
		bool result = true;
		// Disabled or absent output is no failure, so the result stays true. The input starts
		// whatever the setting, and its outcome is not reported.
		if (enabled && resources->getAudioOutput())
			result = resources->startAudioOutput();
		if (resources->getAudioInput())
			resources->startAudioInput();
		return result;
	}
	resources->stopAudioInput();
	resources->stopAudioOutput();
	return true;
}

// The gesture machine -----------------------------------------------------

bool GameApp::birdSelected() const
{
	// While this table exists no two-finger gesture begins, and one under way is broken off into
	// the wait state.
	return m_gameLua->isTable("selectedBird");
}

void GameApp::changeMultitouchState( int state )
{
	const int old = m_touchState;
	m_previousTouchState = old;
	m_touchState = state;
	// Compares by enumeration order, so reordering the states changes which of them reset the
	// distance.
	if (state == MULTITOUCH_IDLE && old >= MULTITOUCH_SWEEP_X && old <= MULTITOUCH_WAIT)
		m_pinchStartDistance = -1.f;
}

float GameApp::finishSweep()
{
	int& move = m_touchState == MULTITOUCH_SWEEP_X ? m_sweepMoveX : m_sweepMoveY;
	float& time = m_touchState == MULTITOUCH_SWEEP_X ? m_sweepTimeX : m_sweepTimeY;
	// 120 pixels in 0.4 seconds give 300. The time is 0 when the window restarted in the last
	// frame, and the speed is then 0.
	const float speed = time != 0.f ? static_cast<float>(move) / time : 0.f;
	move = 0;
	time = 0.f;
	m_sweepSpeed = speed;
	return speed;
}

void GameApp::updateMultitouchState( float dt )
{
	framework::OSInterface* os = getOSInterface();
	// Without an OS interface the app counts as not fullscreen, and no gesture runs.
	m_fullscreenSeen = os && os->isFullscreen();
	if (!m_fullscreenSeen)
	{
		m_touchState = MULTITOUCH_IDLE;
		return;
	}

	const lang::Array<framework::TouchEvent>& list = touches();
	const int n = list.size();
	// Absent fingers read as (0, 0); the states below use these points with exactly two touches.
	TouchPoint t[2] = {{0, 0}, {0, 0}};
	for (int i = 0; i < 2 && i < n; ++i)
	{
		t[i].x = list[i].x;
		t[i].y = list[i].y;
	}
	lua::LuaTable& sweep = m_gameLua->multitouchSweepTable();

	switch (m_touchState)
	{
	case MULTITOUCH_IDLE:
		if (n == 2 && !birdSelected())
		{
			for (int i = 0; i < 2; ++i)
				m_touchStart[i] = math::float2(static_cast<float>(t[i].x), static_cast<float>(t[i].y));
			m_pinchStartDistance = length(static_cast<float>(t[0].x - t[1].x), static_cast<float>(t[0].y - t[1].y));
			m_pinchStartZoom = m_zoom;
			changeMultitouchState(MULTITOUCH_DECIDING);
		}
		break;

	case MULTITOUCH_DECIDING:
	{
		if (n != 2 || birdSelected())
		{
			changeMultitouchState(MULTITOUCH_WAIT);
			break;
		}
		const math::float2 d0(static_cast<float>(t[0].x) - m_touchStart[0].x, static_cast<float>(t[0].y) - m_touchStart[0].y);
		const math::float2 d1(static_cast<float>(t[1].x) - m_touchStart[1].x, static_cast<float>(t[1].y) - m_touchStart[1].y);
		const float l0 = length(d0.x, d0.y);
		const float l1 = length(d1.x, d1.y);
		// Both fingers must have moved far enough, which also keeps the divisions below away from
		// zero.
		if (!(l0 > GESTURE_THRESHOLD && l1 > GESTURE_THRESHOLD))
			break;
		const math::float2 u0(d0.x / l0, d0.y / l0);
		const math::float2 u1(d1.x / l1, d1.y / l1);
		// The dot product of unit vectors is the cosine of the angle between the moves: (10, 0)
		// and (-8, 0) give -1, (10, 0) and (8, 0) give 1. A limit of 0.9 allows about 26 degrees.
		const float dot = u0.x * u1.x + u0.y * u1.y;
		// The distance is measured afresh here, so the pixels spent on deciding do not count and
		// the pinch starts at a ratio of 1.
		if (between(dot, -1.f, -0.9f))
		{
			// The fingers move apart or together.
			m_pinchStartDistance = length(static_cast<float>(t[0].x - t[1].x), static_cast<float>(t[0].y - t[1].y));
			m_gameLua->multitouchZoomTable().setNumber("zoomCoolingTime", -1.f);
			changeMultitouchState(MULTITOUCH_PINCH);
		}
		else if (between(dot, 0.9f, 1.f))
		{
			// Both the same way, along an axis or undecided.
			int axis = MULTITOUCH_DECIDING;
			// A diagonal such as (0.7, 0.7) fits neither axis. The state then stays undecided and
			// is tested again next frame from the same starting points.
			if (between(std::fabs(u0.x), 0.9f, 1.f))
				axis = MULTITOUCH_SWEEP_X;
			else if (between(std::fabs(u0.y), 0.9f, 1.f))
				axis = MULTITOUCH_SWEEP_Y;
			if (axis != MULTITOUCH_DECIDING)
			{
				// The first sweep offset is counted from here, not from where the fingers came
				// down.
				m_lastTouch[0] = t[0];
				m_lastTouch[1] = t[1];
				m_sweepMoveX = m_sweepMoveY = 0;
				m_sweepTimeX = m_sweepTimeY = 0.f;
				sweep.setString("sweepAxis", axis == MULTITOUCH_SWEEP_X ? "x" : "y");
				changeMultitouchState(axis);
			}
		}
		break;
	}

	case MULTITOUCH_SWEEP_X:
	case MULTITOUCH_SWEEP_Y:
		if (birdSelected())
		{
			sweep.setBoolean("isSweeping", false);
			changeMultitouchState(MULTITOUCH_WAIT);
		}
		else if (n == 2)
		{
			// The first finger alone steers the sweep; the offset is its movement since the
			// previous frame.
			const int ox = t[0].x - m_lastTouch[0].x;
			const int oy = t[0].y - m_lastTouch[0].y;
			sweep.setNumber("sweepOffsetX", static_cast<float>(ox));
			sweep.setNumber("sweepOffsetY", static_cast<float>(oy));
			sweep.setNumber("sweepCurrentX", static_cast<float>(t[0].x));
			sweep.setNumber("sweepCurrentY", static_cast<float>(t[0].y));
			sweep.setBoolean("isSweeping", true);
			m_lastTouch[0] = t[0];
			m_lastTouch[1] = t[1];
			const bool alongX = m_touchState == MULTITOUCH_SWEEP_X;
			int& move = alongX ? m_sweepMoveX : m_sweepMoveY;
			float& time = alongX ? m_sweepTimeX : m_sweepTimeY;
			const int offset = alongX ? ox : oy;
			time += dt;
			move += offset;
			// The speed window restarts every half second with the last offset.
			if (time >= SWEEP_WINDOW)
			{
				// Dropping the older movement makes the final speed reflect the end of a long
				// sweep rather than its average.
				time = 0.f;
				move = offset;
			}
			m_sweepSpeed = 0.f;
		}
		else
		{
			// finishSweep picks the axis by the current state, so it must run before the state
			// changes.
			sweep.setNumber("sweepSpeed", finishSweep());
			sweep.setBoolean("isSweeping", false);
			changeMultitouchState(n == 0 ? MULTITOUCH_IDLE : MULTITOUCH_WAIT);
		}
		break;

	case MULTITOUCH_PINCH:
		if (birdSelected())
		{
			changeMultitouchState(MULTITOUCH_WAIT);
		}
		else if (n == 2)
		{
			// Fingers that started on one point give no ratio: the zoom stays.
			if (m_pinchStartDistance != 0.f)
			{
				// A start distance of 100 at zoom 0.8 and fingers now 150 apart give 1.2. Working
				// from the start values keeps rounding errors from adding up over the frames.
				m_zoom = length(static_cast<float>(t[0].x - t[1].x), static_cast<float>(t[0].y - t[1].y)) /
					m_pinchStartDistance * m_pinchStartZoom;
			}
		}
		else
		{
			// Replaces the -1 that was set when the pinch began.
			m_gameLua->multitouchZoomTable().setNumber("zoomCoolingTime", 0.f);
			changeMultitouchState(n == 0 ? MULTITOUCH_IDLE : MULTITOUCH_WAIT);
		}
		break;

	case MULTITOUCH_WAIT:
	default:
		// Waiting until every finger is up keeps the rest of a broken-off gesture from starting
		// another.
		if (n == 0)
			changeMultitouchState(MULTITOUCH_IDLE);
		break;
	}
}

// Functions that nothing in the program calls -------------------------------

float tweenEaseCubicOut( float t, float start, float change, float duration )
{
	// Fast at first, then slowing; duration must not be 0. With start 0 and change 8, half the
	// duration gives 7.
	const float u = t / duration - 1.f;
	return change * (u * u * u + 1.f) + start;
}

float tweenEaseCubicInOut( float t, float start, float change, float duration )
{
	// Each half of the duration covers half the change. With start 0, change 8 and duration 2, t =
	// 0.5 gives 0.5 and t = 1.5 gives 7.5; the halves meet at 4.
	float u = t / (duration / 2.f);
	if (u < 1.f)
		return change / 2.f * u * u * u + start;
	u -= 2.f;
	return change / 2.f * (u * u * u + 2.f) + start;
}

namespace
{

/** The frame of (p, q): translation p, rotation and scale from q - p. */
math::float3x4 frameOf( const math::float3& p, const math::float3& q )
{
	// The matrix takes the origin to p and (1, 0, 0) to q. Its determinant is dx * dx + dy * dy,
	// so it can be inverted just when p and q differ in x or y.
	const float dx = q.x - p.x;
	const float dy = q.y - p.y;
	const float dz = q.z - p.z;
	return math::float3x4(
		dx, -dy, 0.f, p.x,
		dy, dx, 0.f, p.y,
		dz, dz, 1.f, p.z);
}

} // namespace

// Maps a to c and b to d: the inverse frame takes a to the origin and b to (1, 0, 0), and the
// frame of c and d takes these on. a and b must differ in x or y.
math::float3x4 spaceConversionMatrix( const math::float3& a, const math::float3& b, const math::float3& c,
	const math::float3& d )
{
	return frameOf(c, d) * frameOf(a, b).inverse();
}
