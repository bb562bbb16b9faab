#include "GameLua.h"

#include "AtomicFile.h"
#include "Box2DCompat.h"
#include "DynamicHandler.h"
#include "GameKeys.h"
#include "InstalledGamesReply.h"
#include "Particles.h"

#include <audio/common/AudioOutput.h>
#include <framework/App.h>
#include <game/Resources.h>
#include <gr/Context.h>
#include <io/AppDataOutputStream.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/shortened.h>
#include <lang/System.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>
#include <pf/DeviceID.h>

#include <exception>

namespace
{

// Prints the text of an exception caught where none may leave, as the loaders print theirs.
void printException( const lang::String& text )
{
	lang::Exception(lang::Format("{0}", text)).showExceptionDialog();
}

} // namespace

lang::String GameLua::currentExceptionText()
{
	try
	{
		throw;
	}
	catch (const lang::Throwable& e)
	{
		return e.getMessage().format();
	}
	catch (const std::exception& e)
	{
		return e.what();
	}
	catch (...)
	{
		return "";
	}
}

GameLua::RenderObjectData::RenderObjectData() :
	rollingSound(),
	table(),
	velocityOverride(0.f, 0.f),
	name(),
	spriteName(),
	body(nullptr),
	sprite(nullptr),
	texture(nullptr),
	radius(-1.f),
	drawX(0.f),
	drawY(0.f),
	drawAngle(0.f),
	zOrder(0.f),
	velocityOverridePending(false),
	wasAwake(false),
	collide(false),
	isBird(false),
	isRound(false),
	birdPass(false),
	isBackdrop(false),
	destroyTimerActive(false),
	destroyTimer(0.f),
	customScale(false),
	scaleX(1.f),
	scaleY(1.f)
{
	for (int i = 0; i < 2; ++i)
		pose[i].x = pose[i].y = pose[i].angle = 0.f;
}

GameLua::GameLua( framework::App* app, game::Resources* resources, lua::LuaState* state, gr::Context* context ) :
	lua::LuaObject(state),
	m_context(context),
	m_app(app),
	m_resources(resources),
	m_particles(nullptr),
	m_keyPressed(state),
	m_keyReleased(state),
	m_keyHold(state),
	m_cursor(state),
	m_multitouchSweep(state),
	m_multitouchZoom(state),
	m_captureRequested(false),
	m_captureFileName(""),
	m_bgColor(0xFFFFFFFFu),
	m_poseIndex(0),
	m_skyColor{0.f, 0.f, 0.f},
	m_groundColor{0.f, 0.f, 0.f},
	m_vertices(),
	m_installedAppsReply(),
	m_installedAppsThread(),
	m_installedAppsTtl(0),
	m_world(),
	m_levelTime(0.f),
	m_rollingVolumes(),
	m_objects(),
	m_birdObjects(),
	m_joints(),
	m_plainJoints(),
	m_objectsTable(state),
	m_worldTable(),
	m_deadBlocksTable(),
	m_blockTable(),
	m_clippedText(state),
	m_physicsSimulationScale(1.f),
	m_physicsEnabled(false),
	m_loadingLevel(false),
	m_editing(false),
	m_compiled(false),
	m_compileFailed(false),
	m_topLeftX(0.f),
	m_topLeftY(0.f),
	m_stepAccumulator(0.f),
	m_worldScale(1.f),
	m_minWorldScale(1.f),
	m_menuParticlesDrawn(false),
	m_trajectoryOffset(0),
	m_levelLimitLeft(0),
	m_levelLimitRight(0),
	m_notificationCallback(""),
	m_webViewInterface(app, state),
	m_latestVersionPending(false),
	m_updateAvailablePending(false),
	m_updateAvailable(false),
	m_latestVersion(""),
	m_latestVersionExtra(""),
	m_playStartMs(0),
	m_pauseStartMs(0),
	m_pausedMs(0),
	m_backgroundLayers(),
	m_foregroundLayers(),
	m_maskedImage(new MaskedImage(context)),
	m_appState(nullptr)
{
	// What the save folder is for this run, decided once: a second copy of
	// the game on the same save folder stops here, before it has read or
	// written anything, and so does one that finds something in its way.
	// The run's files are read and written below the folder's descriptor
	// that the lock holds, and nowhere where it holds none. The holder of
	// the lock clears what saves of killed copies left behind.
	m_saveFolderLock.reset(new SaveFolderLock(io::AppDataOutputStream::m_rootPath));
	removeAtomicTemporaryFiles(m_saveFolderLock->folder());

	// The keys of the persistent files. The legacy key mixes the device
	// identifier into the static key; on this platform the identifier is a
	// fixed placeholder, so only its first bytes are mixed.
	m_legacyKey = makeLegacyKey(getUniqueID(), getStaticKey());
	m_persistentKey = getVariableKey();

	registerApplicationNatives();
	registerHostNatives();
	registerFrameNatives();
	registerPhysicsNatives();
	registerFileNatives();
	registerSceneNatives();
	registerDisplayNatives();
	registerParticleNatives();
	registerPlatformNatives();
	registerInstalledAppsNatives();
	registerDynamicAssetNatives();

	{
		lang::Ptr<pf::DeviceID> deviceID = new pf::DeviceID;
		setString("uniqueDeviceId", deviceID->getDeviceIDHash());
	}

	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));

	setTable("keyPressed", m_keyPressed);
	setTable("keyReleased", m_keyReleased);
	setTable("keyHold", m_keyHold);
	setTable("cursor", m_cursor);
	setTable("multitouchSweep", m_multitouchSweep);
	setTable("multitouchZoom", m_multitouchZoom);
	m_multitouchZoom.setNumber("zoomCoolingTime", -1.f);
	setTable("clippedText", m_clippedText);
	setTable("objects", m_objectsTable);

	m_world.reset(Box2DCompat::createWorld(b2Vec2(0.f, 20.0f)));
	m_world->SetContactListener(this);
	m_world->SetContactFilter(this);

	m_captureRequested = false;
	m_captureFileName = "";

	setTable("nuked", lua::LuaTable(m_state));

	setTable("highscores", loadPersistentFile("highscores.lua"));
	setTable("settings", loadPersistentFile("settings.lua"));

	setBoolean("PZIDEnabled", false);

	m_particles = new Particles(state, this, m_resources);
	m_particles->setSoftLimit(40.f, 0.5f);
	m_particles->setHardLimit(125.f);

	m_videoPlayer = new pf::VideoPlayer;
	m_appSettings = new pf::AppSettings;
	m_localNotifications = new pf::LocalNotifications;
	m_localNotifications->addListener(this);

	m_trailSprites[0].clear();
	m_trailSprites[0].add("TRAIL_WHITE_1");
	m_trailSprites[0].add("TRAIL_WHITE_2");
	m_trailSprites[0].add("TRAIL_WHITE_3");
	m_trailSprites[0].add("BIRD_SPECIAL");
}

GameLua::~GameLua()
{
	try
	{
		if (m_localNotifications)
			m_localNotifications->removeListener(this);
	}
	catch (...)
	{
		printException(currentExceptionText());
	}

	// Scripts that never ran have no play time to count.
	if (!m_compileFailed)
	{
		try
		{
			call("calculatePlaytime");
		}
		catch (...)
		{
			printException(currentExceptionText());
		}
	}

	try
	{
		saveLuaFile("settings.lua", "settings", true);
	}
	catch (...)
	{
		printException(currentExceptionText());
	}

	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		delete it.value();
		it.value() = nullptr;
	}
	m_objects.clear();
	m_birdObjects.clear();

	// Destroys every body and joint with it.
	m_world.reset();

	delete m_particles;
	m_particles = nullptr;
}

void GameLua::compile( const lang::String& path )
{
	try
	{
		const lang::Array<unsigned char> plain = readDataFile(path);
		io::ByteArrayInputStream text(plain.size() > 0 ? &plain[0] : nullptr, plain.size());
		// The chunk name, the path as it is, goes into the script errors as it is;
		// the lines that print them escape it with the rest.
		m_state->compile(&text, text.available(), path, this);
		call("updateValues");
		m_compiled = true;
	}
	catch (const lang::Exception& e)
	{
		// Without its main script the game cannot start: the caller's launch
		// fails with the file and the reason, not later on a script function
		// that the file would have defined.
		m_compileFailed = true;
		lang::throwError(lang::Exception(lang::Format("Unable to load the main script {0}: {1}", lang::shownPath(path),
			lang::shownReason(e.getMessage().format()))));
	}
}

void GameLua::createAssets()
{
	loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
	m_blockTable = getTable("blockTable");
	call("createStartUpAssets");
	limitVoices();
}

void GameLua::limitVoices()
{
	// createStartUpAssets is expected to make the audio output through res;
	// without one there are no voices to limit.
	audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
	if (!output)
		return;
	output->setClipCountLimit(1, 4);
	output->setClipCountLimit(2, 6);
	output->setClipCountLimit(3, 3);
	output->setClipCountLimit(4, 3);
	output->setClipCountLimit(5, 3);
}

void GameLua::activate( bool active )
{
	if (!m_compiled)
		return;
	if (m_appSettings->isBoolean("notifications") && !m_appSettings->getBoolean("notifications"))
		m_localNotifications->removeAllNotifications();
	call(active ? "gameResumed" : "gamePaused");
}

void GameLua::resetTimer()
{
	m_playStartMs = lang::System::currentTimeMillis();
	m_pauseStartMs = 0;
	m_pausedMs = 0;
}

void GameLua::startTimerPause()
{
	if (m_pauseStartMs == 0)
		m_pauseStartMs = lang::System::currentTimeMillis();
}

void GameLua::stopTimerPause()
{
	if (m_pauseStartMs > 0)
	{
		m_pausedMs += lang::System::currentTimeMillis() - m_pauseStartMs;
		m_pauseStartMs = 0;
	}
}

int64_t GameLua::playTimeMs() const
{
	return lang::System::currentTimeMillis() - m_playStartMs - m_pausedMs;
}

void GameLua::notify( const lang::String& name, const lua::LuaTable& table )
{
	call("notifyEventManager", name, table);
}

void GameLua::requestExit()
{
	m_app->quit(0);
}

void GameLua::registerHostNatives()
{
	registerMethod("resetTimer", this, &GameLua::resetTimer);
	registerMethod("requestExit", this, &GameLua::requestExit);
}
