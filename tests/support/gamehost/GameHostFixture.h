#ifndef TESTS_SUPPORT_GAMEHOST_GAMEHOSTFIXTURE_H
#define TESTS_SUPPORT_GAMEHOST_GAMEHOSTFIXTURE_H

#include "Cipher.h"
#include "DynamicHandler.h"
#include "GameAppState.h"
#include "GameKeys.h"
#include "GameLua.h"
#include "HostLog.h"
#include "InstalledGamesReply.h"

#include "gr/FakeContext.h"
#include "support/framework/FakeApp.h"
#include "support/framework/FakeOSInterface.h"

#include <game/LuaResources.h>
#include <game/Resources.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lua/LuaState.h>
#include <platform/SaveFolderDecision.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

/**
 * The tests' view of the host's members (a friend of GameLua): add what a
 * test needs to read here.
 */
struct GameLuaInspector
{
	// Scene drawing, display and particles.
	/** Adds a record (the host then owns it and its body). */
	static void		addObject( GameLua& host, const char* name, GameLua::RenderObjectData* record )
	{
		host.m_objects.put(name, record);
	}
	static const lang::Array<GameLua::ThemeLayerData>&	backgroundLayers( const GameLua& host )	{return host.m_backgroundLayers;}
	static const lang::Array<GameLua::ThemeLayerData>&	foregroundLayers( const GameLua& host )	{return host.m_foregroundLayers;}
	static const float*		skyColor( const GameLua& host )								{return host.m_skyColor;}
	static const float*		groundColor( const GameLua& host )							{return host.m_groundColor;}
	static float			groundLine( const GameLua& host )							{return host.groundLine();}
	static void				setLevelTime( GameLua& host, float t )						{host.m_levelTime = t;}
	static void				setWorldScale( GameLua& host, float z )						{host.m_worldScale = z;}
	static void				setPhysicsSimulationScale( GameLua& host, float s )			{host.m_physicsSimulationScale = s;}
	static float			topLeftX( const GameLua& host )								{return host.m_topLeftX;}
	static float			topLeftY( const GameLua& host )								{return host.m_topLeftY;}
	static const lang::Array<math::float2>&	trajectoryPoints( const GameLua& host, int i )	{return host.m_trajectoryPoints[i];}
	static const lang::Array<math::float2>&	trajectoryPuffs( const GameLua& host, int i )	{return host.m_trajectoryPuffs[i];}
	static int				trajectoryOffset( const GameLua& host )						{return host.m_trajectoryOffset;}
	static int				levelLimitLeft( const GameLua& host )						{return host.m_levelLimitLeft;}
	static int				levelLimitRight( const GameLua& host )						{return host.m_levelLimitRight;}
	static MaskedImage*		maskedImage( const GameLua& host )							{return host.m_maskedImage;}
	static Particles*		particles( const GameLua& host )							{return host.m_particles;}
	static bool				menuParticlesDrawn( const GameLua& host )					{return host.m_menuParticlesDrawn;}

	static const lang::Array<lang::String>&	trailSprites( const GameLua& host, int i )	{return host.m_trailSprites[i];}
	static b2World*							world( const GameLua& host )				{return host.m_world.get();}
	static bool								compiled( const GameLua& host )				{return host.m_compiled;}
	static const lua::LuaTable&				blockTable( const GameLua& host )			{return host.m_blockTable;}
	static const lang::Array<unsigned char>&	persistentKey( const GameLua& host )	{return host.m_persistentKey;}
	static const lang::Array<unsigned char>&	legacyKey( const GameLua& host )		{return host.m_legacyKey;}
	static int64_t							playStartMs( const GameLua& host )			{return host.m_playStartMs;}
	static int64_t							pauseStartMs( const GameLua& host )			{return host.m_pauseStartMs;}
	static int64_t							pausedMs( const GameLua& host )				{return host.m_pausedMs;}
	static lang::Array<unsigned char>		readAll( io::InputStream& in, int size )	{return GameLua::readAll(in, size);}

	// Physics objects, joints and contacts.
	typedef GameLua::RenderObjectData	Record;
	typedef GameLua::jointData			Joint;
	static const lang::Hashtable<lang::String, Record*>&	objects( const GameLua& host )	{return host.m_objects;}
	/** The record of that name, or null. */
	static Record*							object( const GameLua& host, const char* name )	{return host.findObject(name);}
	static const lang::Array<Record*>&		birdObjects( const GameLua& host )			{return host.m_birdObjects;}
	static const lang::Array<Joint>&		joints( const GameLua& host )				{return host.m_joints;}
	static const lang::Array<Joint>&		plainJoints( const GameLua& host )			{return host.m_plainJoints;}
	static const lang::Array<math::float2>&	vertices( const GameLua& host )				{return host.m_vertices;}
	static void								setLoadingLevel( GameLua& host, bool loading )	{host.m_loadingLevel = loading;}
	/**
	 * Binds the host's handles of objects.world, deadBlocks and blockTable
	 * to what the game table holds now, as level loading and the start-up
	 * assets do (an absent table leaves its handle unbound).
	 */
	static void bindLevelTables( GameLua& host )
	{
		host.m_worldTable = host.m_objectsTable.isTable("world") ? host.m_objectsTable.getTable("world") : lua::LuaTable();
		host.m_deadBlocksTable = host.isTable("deadBlocks") ? host.getTable("deadBlocks") : lua::LuaTable();
		host.m_blockTable = host.isTable("blockTable") ? host.getTable("blockTable") : lua::LuaTable();
	}
	/** One physics step as the frame makes it (1/30 s, 10 and 10 iterations). */
	static void								step( GameLua& host )						{host.stepWorld(1.f / 30.f, 10, 10);}

	// Frame update, level loading and the application natives.
	static int								poseIndex( const GameLua& host )			{return host.m_poseIndex;}
	static float							stepAccumulator( const GameLua& host )		{return host.m_stepAccumulator;}
	static float							levelTime( const GameLua& host )			{return host.m_levelTime;}
	static bool								loadingLevel( const GameLua& host )			{return host.m_loadingLevel;}
	static bool								editing( const GameLua& host )				{return host.m_editing;}
	static float							physicsSimulationScale( const GameLua& host )	{return host.m_physicsSimulationScale;}
	static float							worldScale( const GameLua& host )			{return host.m_worldScale;}
	static float							minWorldScale( const GameLua& host )		{return host.m_minWorldScale;}
	static game::Resources*					resources( const GameLua& host )			{return host.m_resources;}
	static const lua::LuaTable&				worldTable( const GameLua& host )			{return host.m_worldTable;}
	static const lua::LuaTable&				deadBlocksTable( const GameLua& host )		{return host.m_deadBlocksTable;}
	static lang::Array<math::float2>&		trajectoryPoints( GameLua& host, int i )	{return host.m_trajectoryPoints[i];}
	static lang::Array<math::float2>&		trajectoryPuffs( GameLua& host, int i )		{return host.m_trajectoryPuffs[i];}
	static void								setLevelLimits( GameLua& host, int left, int right )
	{
		host.m_levelLimitLeft = left;
		host.m_levelLimitRight = right;
	}
	/** Sets the version results that nothing in the program sets (the frame delivers them). */
	static void								setLatestVersion( GameLua& host, const char* version, const char* extra )
	{
		host.m_latestVersion = version;
		host.m_latestVersionExtra = extra;
		host.m_latestVersionPending = true;
	}
	static void								setUpdateAvailable( GameLua& host, bool available )
	{
		host.m_updateAvailable = available;
		host.m_updateAvailablePending = true;
	}
	/** The latest installed-games reply record, null when none is pending. */
	static std::shared_ptr<InstalledGamesReply>	installedAppsReply( const GameLua& host )	{return host.m_installedAppsReply;}
	static int								installedAppsTtl( const GameLua& host )		{return host.m_installedAppsTtl;}
	static const lang::String&				notificationCallback( const GameLua& host )	{return host.m_notificationCallback;}
	static void								setPlayStart( GameLua& host, int64_t ms )		{host.m_playStartMs = ms;}
	static DynamicHandler*					dynamicHandler( const GameLua& host )		{return host.m_dynamicHandler;}
	/** The platform's callbacks, as the facades deliver them. */
	static void								videoPlayEnded( GameLua& host )				{static_cast<pf::VideoPlayerObserver&>(host).videoPlayEnded();}
	static void								notificationReceived( GameLua& host, const lang::String& id )
	{
		static_cast<pf::LocalNotificationsListener&>(host).notificationReceived(id);
	}
};

namespace gamehosttest
{

/**
 * The application values of the frame without a GameApp: plain fields.
 *
 *   FakeAppState state;
 *   host->setAppState(&state);
 *   state.m_zoom = 2.f;
 */
class FakeAppState : public GameAppState
{
public:
	float	m_zoom = 1.f;
	float	m_zoomAtWheel = 1.f;
	bool	m_audioActive = false;

	float	zoom() const override				{return m_zoom;}
	float	zoomAtWheel() const override		{return m_zoomAtWheel;}
	void	setZoom( float zoom ) override		{m_zoom = zoom; m_zoomAtWheel = zoom;}
	bool	audioActive() const override		{return m_audioActive;}
};

/** A byte array from text. */
inline lang::Array<unsigned char> bytes( const std::string& text )
{
	lang::Array<unsigned char> a;
	for (char c : text)
		a.add(static_cast<unsigned char>(c));
	return a;
}

/** Text from a byte array. */
inline std::string text( const lang::Array<unsigned char>& a )
{
	std::string s;
	for (int i = 0; i < a.size(); ++i)
		s += static_cast<char>(a[i]);
	return s;
}

/** text encrypted with key (which must work). */
inline std::string encrypted( const std::string& plain, const lang::Array<unsigned char>& key )
{
	lang::Array<unsigned char> out;
	EXPECT_TRUE(encrypt(key, bytes(plain), out));
	return text(out);
}

/** The plain text of cipher under key, or "<no decrypt>". */
inline std::string decrypted( const std::string& cipher, const lang::Array<unsigned char>& key )
{
	lang::Array<unsigned char> out;
	if (!decrypt(key, bytes(cipher), out))
		return "<no decrypt>";
	return text(out);
}

/** The legacy key of the persistent files on this platform. */
inline lang::Array<unsigned char> legacyKey()
{
	return GameLua::makeLegacyKey(getUniqueID(), getStaticKey());
}

/**
 * Collects the texts of a log with a sink (lang::Debug, HostLog) while it
 * exists; the log writes where it did before once the object goes.
 *
 *   HostLogCapture log;
 *   ...
 *   EXPECT_EQ(log.text(), "Unable to load lua file scripts/x.lua: ...\n");
 */
template <class Log>
class LogCapture
{
public:
	LogCapture()			{Log::setSink(&LogCapture::sink, this);}
	~LogCapture()			{Log::setSink(nullptr, nullptr);}
	const std::string& text() const	{return m_text;}

private:
	std::string	m_text;

	static void sink( const char* text, void* user )	{static_cast<LogCapture*>(user)->m_text += text;}

	LogCapture( const LogCapture& ) = delete;
	LogCapture& operator=( const LogCapture& ) = delete;
};

/** The engine's debug log, which otherwise writes nothing. */
typedef LogCapture<lang::Debug>	DebugLog;
/** The script host's log, which otherwise writes to standard error. */
typedef LogCapture<HostLog>		HostLogCapture;

/**
 * Limits the size of files this process writes while it exists (writes
 * beyond it fail, as on a full disk; the signal that would end the process
 * is ignored).
 */
class FileSizeLimit
{
public:
	explicit FileSizeLimit( rlim_t bytes )
	{
		getrlimit(RLIMIT_FSIZE, &m_old);
		m_oldHandler = signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = m_old;
		limit.rlim_cur = bytes;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &m_old);
		signal(SIGXFSZ, m_oldHandler);
	}

private:
	struct rlimit	m_old;
	sighandler_t	m_oldHandler;
};

/**
 * The script host on a fake application and context with the real resource
 * cache and res library, a temporary
 * folder as the application's default data path (data files below
 * <root>/bundle/data) and another as the application-data root (the save
 * folder, <root>/save). The host is not made by SetUp: tests write their
 * files first, then call makeHost().
 */
class GameHostFixture : public ::testing::Test
{
protected:
	std::string								m_root;
	frameworktest::FakeOSInterface			m_os;
	lang::Ptr<testgr::FakeContext>			m_context;
	lang::Ptr<lua::LuaState>				m_state;
	/** The scripts' res library with the resource cache the host is given. */
	lang::Ptr<game::LuaResources>			m_res;
	std::unique_ptr<frameworktest::FakeApp>	m_app;
	/** The host's resource cache (m_res's), once makeResources() pointed it at the data folder. */
	game::Resources*						m_resources = nullptr;
	lang::Ptr<GameLua>						m_host;

	void SetUp() override
	{
		char pattern[] = "/tmp/gamehost-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_root = pattern;
		std::filesystem::create_directories(dataPath("scripts"));
		std::filesystem::create_directories(dataPath("scripts_common"));
		std::filesystem::create_directories(savePath(""));
		setSaveRoot(savePath(""));
		m_os.setDefaultDataPath(m_root + "/bundle");
		m_context = new testgr::FakeContext(640, 480);
		m_state = new lua::LuaState;
		m_res = new game::LuaResources(m_state, m_context);
		m_app.reset(new frameworktest::FakeApp(&m_os));
		m_app->setDataPath("data");
	}

	void TearDown() override
	{
		destroyHostExpectingNoException();
		m_resources = nullptr;
		m_res = nullptr;
		m_app.reset();
		m_state = nullptr;
		m_context = nullptr;
		setSaveRoot("");
		// What a test left for a host to take and no host took.
		platform::SaveFolderDecision::drop();
		std::error_code ignored;
		std::filesystem::remove_all(m_root, ignored);
	}

	/**
	 * Makes the host (after the files it reads at construction exist), with
	 * a calculatePlaytime that does nothing in its game table: the host calls
	 * it when it goes, and the game's scripts define it. A test's scripts may
	 * define their own, or remove it to see the host go without one.
	 */
	GameLua* makeHost()
	{
		m_host = new GameLua(m_app.get(), m_res->getResources(), m_state, m_context);
		m_host->resetTimer();
		run("function calculatePlaytime() end");
		return m_host;
	}

	/**
	 * The message of another host made now beside the one there (which
	 * holds the save folder), or "<started>" when it starts.
	 */
	std::string secondHost()
	{
		try
		{
			lang::Ptr<GameLua> second = new GameLua(m_app.get(), m_res->getResources(), m_state, m_context);
			return "<started>";
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
	}

	/** Makes the host as the file natives need it: scriptPath "scripts". */
	GameLua* makeFileHost()
	{
		makeHost();
		m_host->setString("scriptPath", "scripts");
		return m_host;
	}

	/** The resource cache the host draws through. */
	game::Resources* resources()	{return m_res->getResources();}

	/** The host's resource cache, its files read from the data folder. */
	game::Resources* makeResources()
	{
		m_resources = m_res->getResources();
		m_resources->setPath(dataPath("").c_str());
		return m_resources;
	}

	/** Destroys the host, which saves the settings. */
	void destroyHost()				{m_host = nullptr;}

	/**
	 * Destroys the host as the test ends: what it prints on standard output
	 * as it goes is passed on, and an exception among it that the host
	 * caught (a script function that it calls failed or is missing) fails
	 * the test. A test that expects one destroys the host itself.
	 */
	void destroyHostExpectingNoException()
	{
		if (!m_host)
			return;
		// Standard output goes to a file meanwhile (also when a test's capture
		// of it is still open, which gets it back afterwards).
		std::fflush(stdout);
		FILE* file = std::tmpfile();
		const int saved = file ? ::dup(1) : -1;
		if (saved < 0 || ::dup2(::fileno(file), 1) < 0)
		{
			if (saved >= 0)
				::close(saved);
			if (file)
				std::fclose(file);
			destroyHost();
			return;
		}
		destroyHost();
		std::fflush(stdout);
		::dup2(saved, 1);
		::close(saved);
		std::string printed;
		std::rewind(file);
		char block[4096];
		for (size_t n; (n = std::fread(block, 1, sizeof(block), file)) > 0;)
			printed.append(block, n);
		std::fclose(file);
		std::fputs(printed.c_str(), stdout);
		std::fflush(stdout);
		EXPECT_EQ(printed.find("EXCEPTION:"), std::string::npos) << "printed as the host went:\n" << printed;
	}

	/** Points both application-data streams at folder. */
	static void setSaveRoot( const std::string& folder )
	{
		io::AppDataInputStream::setRootPath(folder.c_str());
		io::AppDataOutputStream::setRootPath(folder.c_str());
	}

	/** The full path of a file of the data folder. */
	std::string dataPath( const std::string& name ) const	{return m_root + "/bundle/data/" + name;}
	/** The full path of a file of the save folder. */
	std::string savePath( const std::string& name ) const	{return m_root + "/save/" + name;}

	static void writeFile( const std::string& path, const std::string& content )
	{
		std::filesystem::create_directories(std::filesystem::path(path).parent_path());
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out << content;
		ASSERT_TRUE(out.good()) << path;
	}

	/** The file's bytes, or "<missing>". */
	static std::string readFile( const std::string& path )
	{
		std::ifstream in(path, std::ios::binary);
		if (!in)
			return "<missing>";
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

	/** Writes plain text to the data folder, encrypted with the static key. */
	void writeDataFile( const std::string& name, const std::string& plain )
	{
		writeFile(dataPath(name), encrypted(plain, getStaticKey()));
	}

	/** Writes plain text to the save folder, encrypted with key. */
	void writeSaveFile( const std::string& name, const std::string& plain, const lang::Array<unsigned char>& key )
	{
		writeFile(savePath(name), encrypted(plain, key));
	}

	/** The save folder's file decrypted with the variable key. */
	std::string readSaveFile( const std::string& name ) const
	{
		return decrypted(readFile(savePath(name)), getVariableKey());
	}

	/** Runs a chunk with the game table as its environment. */
	void run( const std::string& chunk )
	{
		m_state->compile(chunk.c_str(), static_cast<int>(chunk.size()), "test.lua", m_host);
	}

	/** Runs chunk and returns what it printed on standard output. */
	std::string runPrinting( const std::string& chunk )
	{
		testing::internal::CaptureStdout();
		try
		{
			run(chunk);
		}
		catch (...)
		{
			testing::internal::GetCapturedStdout();
			throw;
		}
		return testing::internal::GetCapturedStdout();
	}

	/** The names of the folder's files that end in ".tmp" (what a replaced file leaves behind). */
	static std::vector<std::string> temporaryFiles( const std::string& folder )
	{
		std::vector<std::string> found;
		for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder))
		{
			const std::string name = e.path().filename().string();
			if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
				found.push_back(name);
		}
		return found;
	}

	/** The text of a Lua expression evaluated in the game table, by tostring. */
	std::string eval( const std::string& expression )
	{
		run("__result = _G.tostring(" + expression + ")");
		const lang::String value = m_host->getString("__result");
		m_host->remove("__result");
		return std::string(value.c_str(), static_cast<size_t>(value.length()));
	}
};

} // gamehosttest

#endif
