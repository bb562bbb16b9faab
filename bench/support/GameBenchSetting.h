#ifndef BENCH_SUPPORT_GAMEBENCHSETTING_H
#define BENCH_SUPPORT_GAMEBENCHSETTING_H

// What a benchmark runs the game's program in: a virtual X server of the
// benchmark's own (Xvfb, 1920x1080, no window manager), the frame counter's
// file and a private data folder. For the benchmark programs that define
// JU_FRAME_COUNTER (the counter module preloaded into the game).
#include "support/GameProcess.h"
#include "support/process/XServer.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace benchsupport
{

/** The X server, frame counter and data folder (removed when the object goes) of a benchmark's game runs. */
class GameBenchSetting
{
public:
	GameBenchSetting() : m_server( "1920x1080x24" )
	{
		char pattern[] = "/tmp/ju-bench-data-XXXXXX";
		if (::mkdtemp(pattern))
			m_dataHome = pattern;
	}
	~GameBenchSetting()
	{
		std::error_code ignored;
		if (!m_dataHome.empty())
			std::filesystem::remove_all( m_dataHome, ignored );
	}

	/** Whether the server, the counter's file and the data folder are all there. */
	bool ready() const	{return !m_server.display().empty() && m_count.made() && !m_dataHome.empty();}
	/** What a benchmark says when the setting is not ready. */
	static const char* unready()	{return "no virtual X server (Xvfb), counter file or data folder";}

	const std::string&				display() const		{return m_server.display();}
	FrameCountFile&					count()				{return m_count;}
	/** The user's data folder of the game's runs (their XDG_DATA_HOME). */
	const std::filesystem::path&	dataHome() const	{return m_dataHome;}

	/** The game's environment: the server's display, the data folder, no sound device, the counter preloaded. */
	std::vector<std::string> variables() const
	{
		return {"DISPLAY=" + m_server.display(), "XDG_DATA_HOME=" + m_dataHome.string(), "ALSOFT_DRIVERS=null",
			std::string("LD_PRELOAD=") + JU_FRAME_COUNTER, "JU_FRAME_COUNTER_FILE=" + m_count.path()};
	}

private:
	testprocess::XServer	m_server;
	FrameCountFile			m_count;
	std::filesystem::path	m_dataHome;

	GameBenchSetting( const GameBenchSetting& ) = delete;
	GameBenchSetting& operator=( const GameBenchSetting& ) = delete;
};

} // benchsupport

#endif
