#ifndef TESTS_SUPPORT_GAMEHOST_GAMEAPPRUN_H
#define TESTS_SUPPORT_GAMEHOST_GAMEAPPRUN_H

#include "GameApp.h"
#include "GameLua.h"

#include "support/framework/FakeOSInterface.h"

#include <framework/App.h>
#include <io/AppDataInputStream.h>
#include <io/AppDataOutputStream.h>
#include <lang/Throwable.h>
#include <lua/LuaState.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace gamehosttest
{

/**
 * The game application made as the program makes it (the game's hooks
 * framework::configure, then framework::init) on a rendering context, over
 * the data folder of a bundle folder, with a fresh temporary save folder as
 * the root of both application-data streams, and driven frame by frame with
 * a fixed time step. The C library's random generator, which the scripts'
 * random numbers come from, is seeded with a fixed value first, so two runs
 * with the same frames and keys show the same game. Links the game's hooks
 * (ju-game-hooks). One at a time: the application is a process-wide singleton.
 *
 *   GameAppRun run(context, JU_GAME_BUNDLE);
 *   run.frames(3);
 *   run.press(framework::App::KEY_SPACE);
 *   run.lua("highscores.level1 = 100");
 */
class GameAppRun
{
public:
	/** Thirty frames a second, the physics step. */
	static constexpr float DT = 1.f / 30.f;

	GameAppRun( gr::Context* context, const std::string& bundleFolder ) :
		m_context(context)
	{
		char pattern[] = "/tmp/gameapp-run-XXXXXX";
		if (!mkdtemp(pattern))
		{
			ADD_FAILURE() << "no temporary folder";
			return;
		}
		m_saveFolder = pattern;
		io::AppDataInputStream::setRootPath(m_saveFolder.c_str());
		io::AppDataOutputStream::setRootPath(m_saveFolder.c_str());
		m_os.setDefaultDataPath(bundleFolder);
		framework::App::Configuration config;
		framework::configure(config, m_os);
		srand(1);
		m_app = static_cast<GameApp*>(framework::init(&m_os, m_context));
	}

	/** Deletes the application (which saves its settings) and the save folder. */
	~GameAppRun()
	{
		if (m_app)
			framework::App::deleteApp();
		io::AppDataInputStream::setRootPath("");
		io::AppDataOutputStream::setRootPath("");
		std::error_code ignored;
		if (!m_saveFolder.empty())
			std::filesystem::remove_all(m_saveFolder, ignored);
	}

	GameApp*	app() const			{return m_app;}

	/** count frames of dt seconds each. */
	void frames( int count, float dt = DT )
	{
		for (int i = 0; i < count; ++i)
			m_app->update(dt, m_context, 3);
	}

	/** Runs a Lua chunk in the game table; a script error fails the test with its text. */
	void lua( const std::string& chunk )
	{
		GameLua* host = m_app->getGameLua();
		try
		{
			host->luaState()->compile(chunk.c_str(), int(chunk.size()), "test.lua", host);
		}
		catch (const lang::Throwable& e)
		{
			ADD_FAILURE() << e.getMessage().format().c_str() << "\n" << chunk;
		}
	}

	/** Presses the key for one frame: down, a frame, up. */
	void press( framework::App::KeyType key )
	{
		m_app->keyDown(key);
		frames(1);
		m_app->keyUp(key);
	}

private:
	gr::Context*					m_context;
	frameworktest::FakeOSInterface	m_os;
	std::string						m_saveFolder;
	GameApp*						m_app = nullptr;

	GameAppRun( const GameAppRun& );
	GameAppRun& operator=( const GameAppRun& );
};

} // gamehosttest

#endif
