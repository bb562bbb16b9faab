// Carrying the older save folder over: starts that run at once copy it
// whole, one at a time, and a start cut short anywhere is made good by the
// next one; the older folder itself is only ever read. A folder that is a
// link is copied as the folder it leads to; what is neither a file, a
// folder nor a link, and what cannot be read, is left out and named (a few
// names a line, then how many more, each escaped for the line); a copy
// that fails, and a start that waits for the older folder's lock, say so
// once. A start asked to stop while it waits or copies stops, leaving
// nothing of the copy and no save folder, so the next one carries over.
#include "platform/FakeFileManager.h"

#include <framework/shell/SaveFolder.h>
#include <lang/Exception.h>
#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using platformtest::FakeFileManager;

const char* const IDENTIFIER = "org.example.test";

/** The lines a preparation logs, as it logs them (any thread). */
class LogLines
{
public:
	SaveFolder::Log log()
	{
		return [this]( const lang::String& line )
		{
			std::lock_guard<std::mutex> lock( m_mutex );
			m_lines.push_back( line.c_str() );
			m_added.notify_all();
		};
	}

	std::vector<std::string> lines() const
	{
		std::lock_guard<std::mutex> lock( m_mutex );
		return m_lines;
	}

	/** Waits until there are n lines (at most a minute); false when there are not. */
	bool waitFor( size_t n )
	{
		std::unique_lock<std::mutex> lock( m_mutex );
		return m_added.wait_for( lock, std::chrono::minutes(1), [&] {return m_lines.size() >= n;} );
	}

private:
	mutable std::mutex			m_mutex;
	std::condition_variable		m_added;
	std::vector<std::string>	m_lines;
};

/** A folder of its own below /tmp, removed with everything in it when the object goes. */
class TempFolder
{
public:
	TempFolder()
	{
		char pattern[] = "/tmp/ju-save-folder-XXXXXX";
		if (::mkdtemp(pattern))
			m_path = pattern;
	}
	~TempFolder()
	{
		std::error_code ignored;
		if (!m_path.empty())
			fs::remove_all( m_path, ignored );
	}
	const fs::path& path() const	{return m_path;}

private:
	fs::path	m_path;
};

/** Every file below folder with its bytes, by path relative to it. */
std::map<std::string, std::string> filesBelow( const fs::path& folder )
{
	std::map<std::string, std::string> files;
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
	{
		if (!e.is_regular_file())
			continue;
		std::ifstream in( e.path(), std::ios::binary );
		files[fs::relative(e.path(), folder).string()] =
			std::string( std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() );
	}
	return files;
}

/** The names in folder, sorted. */
std::vector<std::string> namesIn( const fs::path& folder )
{
	std::vector<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(folder))
		names.push_back( e.path().filename().string() );
	std::sort( names.begin(), names.end() );
	return names;
}

TEST(SaveFolder, StartsAtOnceCarryTheOlderFolderOverWhole)
{
	const TempFolder temp;
	ASSERT_FALSE( temp.path().empty() );
	const fs::path& data = temp.path();
	const fs::path old = data / "Dunor" / "Pelzor";
	// Enough files that one copy takes a while: the starts overlap.
	for (int folder = 0; folder < 10; ++folder)
	{
		fs::create_directories( old / std::to_string(folder) );
		for (int file = 0; file < 50; ++file)
			std::ofstream( old / std::to_string(folder) / (std::to_string(file) + ".lua") ) << folder << "/" << file;
	}
	const std::map<std::string, std::string> before = filesBelow( old );

	const int STARTS = 3;
	std::promise<void> go;
	const std::shared_future<void> started = go.get_future().share();
	std::vector<std::string> results( STARTS );
	LogLines logged;
	std::vector<std::thread> starts;
	for (int i = 0; i < STARTS; ++i)
		starts.emplace_back( [&, i]
		{
			platform::PosixFileManager files;
			started.wait();
			results[i] = SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Dunor", "Pelzor" ).c_str();
		} );
	go.set_value();
	for (std::thread& t : starts)
		t.join();

	const fs::path saveFolder = data / IDENTIFIER;
	for (const std::string& result : results)
		EXPECT_EQ( saveFolder.string(), result );
	EXPECT_EQ( before, filesBelow(saveFolder) );
	EXPECT_EQ( before, filesBelow(old) );
	// Nothing else beside them; the starts that waited said only that.
	EXPECT_EQ( (std::vector<std::string>{"Dunor", IDENTIFIER}), namesIn(data) );
	for (const std::string& line : logged.lines())
		EXPECT_EQ( 0u, line.find("Waiting to carry the old saves over from " + old.string()) ) << line;
}

/** The fake folders with the older save folder of three files. */
void addOlderFolder( FakeFileManager& files )
{
	files.addFile( "/data/Pub/Prod/settings.lua", "old settings" );
	files.addFile( "/data/Pub/Prod/highscores.lua", "old scores" );
	files.addFile( "/data/Pub/Prod/more/x", "x" );
	files.addFile( "/data/other/kept", "kept" );
}

const std::vector<std::string> OLDER = {
	"/data", "/data/Pub", "/data/Pub/Prod", "/data/Pub/Prod/highscores.lua", "/data/Pub/Prod/more",
	"/data/Pub/Prod/more/x", "/data/Pub/Prod/settings.lua", "/data/other", "/data/other/kept",
};

TEST(SaveFolder, AStartCutShortAnywhereIsMadeGoodByTheNext)
{
	std::vector<std::string> carried = OLDER;
	for (const char* p : {"", "/highscores.lua", "/more", "/more/x", "/settings.lua"})
		carried.push_back( std::string("/data/") + IDENTIFIER + p );
	std::sort( carried.begin(), carried.end() );

	bool completed = false;
	for (int n = 1; !completed; ++n)
	{
		SCOPED_TRACE( "killed at step " + std::to_string(n) );
		FakeFileManager files;
		addOlderFolder( files );
		files.crashAt( n );
		try
		{
			SaveFolder::prepare( files, [] (const lang::String&) {}, "/data", IDENTIFIER, "Pub", "Prod" );
			completed = true;
		}
		catch (const FakeFileManager::Crash&)
		{
		}
		EXPECT_TRUE( files.lockedFolders().empty() );
		files.crashAt( 0 );
		// The older folder is untouched, and the next start carries it over.
		for (const std::string& p : OLDER)
			EXPECT_TRUE( files.exists(p.c_str()) ) << p;
		EXPECT_EQ( "/data/" + std::string(IDENTIFIER),
			SaveFolder::prepare(files, [] (const lang::String&) {}, "/data", IDENTIFIER, "Pub", "Prod").c_str() );
		EXPECT_EQ( carried, files.paths() );
		EXPECT_EQ( "old settings", files.fileData(std::string("/data/") + IDENTIFIER + "/settings.lua") );
		ASSERT_LT( n, 50 );
	}
}

TEST(SaveFolder, WhatIsNeitherAFileAFolderNorALinkIsLeftOutAndNamedOnce)
{
	FakeFileManager files;
	addOlderFolder( files );
	files.addSpecial( "/data/Pub/Prod/pipe" );
	files.addSpecial( "/data/Pub/Prod/more/socket" );
	LogLines logged;
	const std::string save = std::string("/data/") + IDENTIFIER;
	EXPECT_EQ( save, SaveFolder::prepare(files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod").c_str() );

	EXPECT_EQ( (std::vector<std::string>{"Left out of the old saves carried over from /data/Pub/Prod, as neither "
		"files, folders nor links: more/socket, pipe"}), logged.lines() );
	EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
	EXPECT_EQ( "old scores", files.fileData(save + "/highscores.lua") );
	EXPECT_EQ( "x", files.fileData(save + "/more/x") );
	EXPECT_FALSE( files.exists((save + "/pipe").c_str()) );
	EXPECT_FALSE( files.exists((save + "/more/socket").c_str()) );
	EXPECT_TRUE( files.exists("/data/Pub/Prod/pipe") );
	EXPECT_TRUE( files.exists("/data/Pub/Prod/more/socket") );

	// Once: the next start finds the save folder.
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( 1u, logged.lines().size() );
}

TEST(SaveFolder, AFailedCopyEndsTheStartWithoutLosingAnythingAndTheNextCarriesOver)
{
	// A shortage (no file descriptor left while reading an entry), a full
	// disk (a step that writes fails), a lock that fails for another reason
	// than a refusal, a leftover of an earlier start that cannot be removed.
	const std::string save = std::string("/data/") + IDENTIFIER;
	const std::string copies = save + ".copying";
	const struct
	{
		const char*	name;
		std::function<void(FakeFileManager&)>	fail;
		std::string	reason;
	} CASES[] = {
		{"no descriptor left", [] (FakeFileManager& f) {f.makeUnreadable( "/data/Pub/Prod/more", "Too many open files" );},
			"copying /data/Pub/Prod/more: Too many open files"},
		// The lock, the copy's folder, the copy's folder and first file: its second file fails.
		{"full disk", [] (FakeFileManager& f) {f.failAt( 4 );}, "copying /data/Pub/Prod/highscores.lua: failed on demand"},
		{"lock failing", [] (FakeFileManager& f) {f.failAt( 1 );}, "that folder could not be locked (Input/output error)"},
		{"leftover kept", [&] (FakeFileManager& f) {f.addFile( copies + "/0123/kept", "" ); f.failAt( 2 );},
			"what an earlier start left in " + copies + " could not be removed: " + copies + "/0123/kept: failed on demand"},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		FakeFileManager files;
		addOlderFolder( files );
		c.fail( files );
		const std::vector<std::string> before = files.paths();
		LogLines logged;
		try
		{
			SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
			ADD_FAILURE() << "no error";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ( "Could not carry the old saves over from /data/Pub/Prod to " + save + ": " + c.reason +
				". Nothing is lost: the old folder stays as it was, and a start after that is mended carries it over.",
				e.getMessage().format().c_str() );
		}
		EXPECT_TRUE( logged.lines().empty() );
		// Nothing made, nothing left out: the next start carries everything over, and says nothing.
		files.failAt( 0 );
		files.makeUnreadable( "/data/Pub/Prod/more", "" );
		EXPECT_FALSE( files.exists(save.c_str()) );
		EXPECT_TRUE( files.lockedFolders().empty() );
		for (const std::string& p : OLDER)
			EXPECT_TRUE( files.exists(p.c_str()) ) << p;
		SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
		EXPECT_TRUE( logged.lines().empty() );
		EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
		EXPECT_EQ( "old scores", files.fileData(save + "/highscores.lua") );
		EXPECT_EQ( "x", files.fileData(save + "/more/x") );
		EXPECT_FALSE( files.exists(copies.c_str()) );
	}
}

TEST(SaveFolder, AnOlderFolderThatRefusesToBeReadLeavesTheSaveFolderEmptyUntilThePlayerRemovesIt)
{
	const std::string save = std::string("/data/") + IDENTIFIER;
	FakeFileManager files;
	addOlderFolder( files );
	files.makeUnreadable( "/data/Pub/Prod", "Permission denied" );
	LogLines logged;
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( (std::vector<std::string>{"Could not carry the old saves over from /data/Pub/Prod (left as it was) to " +
		save + ": copying /data/Pub/Prod: Permission denied. The game starts without them; to carry them over, mend "
		"that, remove " + save + " and start the game again."}), logged.lines() );
	EXPECT_TRUE( files.isFolder(save) );
	std::vector<std::string> made = OLDER;
	made.push_back( save );
	std::sort( made.begin(), made.end() );
	EXPECT_EQ( made, files.paths() );

	// Later starts keep that save folder and say nothing more...
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( made, files.paths() );
	EXPECT_EQ( 1u, logged.lines().size() );
	// ...until the player mends it and removes it, as the message says: then the next start carries the old saves over.
	files.makeUnreadable( "/data/Pub/Prod", "" );
	files.remove( save.c_str() );
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( 1u, logged.lines().size() );
	EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
	EXPECT_EQ( "x", files.fileData(save + "/more/x") );
	EXPECT_EQ( "old settings", files.fileData("/data/Pub/Prod/settings.lua") );
}

/**
 * The older folder "Pub/Prod" with a settings file, in the fake folders below
 * "/data" and in real ones below a temporary folder: a case for each.
 */
struct OlderFolderOnBothKinds
{
	struct Case
	{
		const char*				name;
		platform::FileManager&	files;
		std::string				data;
	};

	TempFolder					temp;
	platform::PosixFileManager	posix;
	FakeFileManager				fake;

	OlderFolderOnBothKinds()
	{
		if (temp.path().empty())
			return;
		fs::create_directories( temp.path() / "Pub" / "Prod" );
		std::ofstream( temp.path() / "Pub" / "Prod" / "settings.lua" ) << "old settings";
		addOlderFolder( fake );
	}

	std::vector<Case> cases()
	{
		return {{"fake folders", fake, "/data"}, {"POSIX folders", posix, temp.path().string()}};
	}
};

TEST(SaveFolder, AStartThatWaitsForTheOlderFoldersLockSaysOnceWhatItWaitsFor)
{
	OlderFolderOnBothKinds both;
	ASSERT_FALSE( both.temp.path().empty() );
	for (const OlderFolderOnBothKinds::Case& c : both.cases())
	{
		SCOPED_TRACE( c.name );
		const std::string old = c.data + "/Pub/Prod";
		const std::string save = c.data + "/" + IDENTIFIER;
		// Another holder of the lock (on POSIX another open of the folder, as another process has).
		std::unique_ptr<platform::FileManager::Lock> held = c.files.lockFolder( old.c_str() );
		ASSERT_TRUE( held );
		LogLines logged;
		std::thread start( [&] {SaveFolder::prepare( c.files, logged.log(), c.data.c_str(), IDENTIFIER, "Pub", "Prod" );} );
		// Said before it waits; it waits until the lock is let go.
		const bool told = logged.waitFor( 1 );
		EXPECT_TRUE( told );
		EXPECT_FALSE( c.files.exists(save.c_str()) );
		held.reset();
		start.join();
		EXPECT_EQ( (std::vector<std::string>{"Waiting to carry the old saves over from " + old +
			": another process holds that folder's lock"}), logged.lines() );
		EXPECT_TRUE( c.files.exists((save + "/settings.lua").c_str()) );
		// A start that finds the lock free says nothing.
		c.files.remove( save.c_str() );
		LogLines again;
		SaveFolder::prepare( c.files, again.log(), c.data.c_str(), IDENTIFIER, "Pub", "Prod" );
		EXPECT_EQ( std::vector<std::string>(), again.lines() );
		EXPECT_TRUE( c.files.exists((save + "/settings.lua").c_str()) );
	}
}

TEST(SaveFolder, AnOlderFolderThatIsALinkIsCopiedAsTheFolderItLeadsTo)
{
	const TempFolder temp;
	ASSERT_FALSE( temp.path().empty() );
	const fs::path real = temp.path() / "elsewhere" / "Real";
	fs::create_directories( real / "sub" );
	std::ofstream( real / "settings.lua" ) << "old settings";
	std::ofstream( real / "sub" / "x" ) << "x";
	fs::create_symlink( "settings.lua", real / "link" );
	const std::map<std::string, std::string> before = filesBelow( real );
	const struct
	{
		const char*	name;
		fs::path	target;
	} CASES[] = {
		{"relative", "../../elsewhere/Real"},
		{"absolute", real},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		const fs::path data = temp.path() / "data";
		fs::create_directories( data / "Pub" );
		fs::create_directory_symlink( c.target, data / "Pub" / "Prod" );
		platform::PosixFileManager files;
		LogLines logged;
		SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );

		const fs::path save = data / IDENTIFIER;
		EXPECT_TRUE( fs::is_directory(fs::symlink_status(save)) ) << "a folder, not a link";
		EXPECT_EQ( before, filesBelow(save) );
		EXPECT_EQ( "settings.lua", fs::read_symlink(save / "link").string() ) << "links inside stay links";
		EXPECT_EQ( c.target, fs::read_symlink(data / "Pub" / "Prod") );
		EXPECT_EQ( before, filesBelow(real) );
		EXPECT_EQ( (std::vector<std::string>{"Pub", IDENTIFIER}), namesIn(data) );
		EXPECT_EQ( std::vector<std::string>(), logged.lines() );
		fs::remove_all( data );
	}
}

/** The fake folders' paths with the older folder's, carried over to the save folder in /data. */
std::vector<std::string> carriedOver()
{
	std::vector<std::string> carried = OLDER;
	for (const char* p : {"", "/highscores.lua", "/more", "/more/x", "/settings.lua"})
		carried.push_back( std::string("/data/") + IDENTIFIER + p );
	std::sort( carried.begin(), carried.end() );
	return carried;
}

TEST(SaveFolder, AStartAskedToStopWhileItCopiesLeavesNoSaveFolderAndTheNextCarriesOver)
{
	bool completed = false;
	for (int n = 1; !completed; ++n)
	{
		SCOPED_TRACE( "stopped at the question " + std::to_string(n) );
		FakeFileManager files;
		addOlderFolder( files );
		LogLines logged;
		int asked = 0;
		const std::string result = SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod",
			[&] {return ++asked >= n;} ).c_str();
		EXPECT_EQ( "/data/" + std::string(IDENTIFIER), result );
		EXPECT_TRUE( files.lockedFolders().empty() );
		completed = asked < n;
		if (completed)
		{
			EXPECT_EQ( carriedOver(), files.paths() );
			break;
		}
		// Nothing of the copy, no save folder, nothing said.
		EXPECT_EQ( OLDER, files.paths() );
		EXPECT_EQ( std::vector<std::string>(), logged.lines() );
		// The next start carries the old saves over.
		SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod", [] {return false;} );
		EXPECT_EQ( carriedOver(), files.paths() );
		EXPECT_EQ( std::vector<std::string>(), logged.lines() );
		ASSERT_LT( n, 50 );
	}
}

TEST(SaveFolder, AStartAskedToStopWhileItWaitsForTheOlderFoldersLockStopsWaiting)
{
	OlderFolderOnBothKinds both;
	ASSERT_FALSE( both.temp.path().empty() );
	for (const OlderFolderOnBothKinds::Case& c : both.cases())
	{
		SCOPED_TRACE( c.name );
		const std::string old = c.data + "/Pub/Prod";
		const std::string save = c.data + "/" + IDENTIFIER;
		// Held by another, for good.
		std::unique_ptr<platform::FileManager::Lock> held = c.files.lockFolder( old.c_str() );
		ASSERT_TRUE( held );
		LogLines logged;
		std::atomic<bool> stop( false );
		std::promise<void> done;
		std::future<void> prepared = done.get_future();
		std::thread start( [&]
		{
			SaveFolder::prepare( c.files, logged.log(), c.data.c_str(), IDENTIFIER, "Pub", "Prod",
				[&] {return stop.load();} );
			done.set_value();
		} );
		EXPECT_TRUE( logged.waitFor(1) );
		stop = true;
		const bool stopped = prepared.wait_for( std::chrono::seconds(5) ) == std::future_status::ready;
		EXPECT_TRUE( stopped ) << "still waiting while the lock is held";
		if (!stopped)
			held.reset();
		start.join();
		EXPECT_EQ( (std::vector<std::string>{"Waiting to carry the old saves over from " + old +
			": another process holds that folder's lock"}), logged.lines() );
		EXPECT_FALSE( c.files.exists(save.c_str()) );
		EXPECT_FALSE( c.files.exists(SaveFolder::copiesFolder(save.c_str())) );
		// Once the lock is free, the next start carries the old saves over.
		held.reset();
		SaveFolder::prepare( c.files, logged.log(), c.data.c_str(), IDENTIFIER, "Pub", "Prod", [] {return false;} );
		EXPECT_TRUE( c.files.exists((save + "/settings.lua").c_str()) );
		EXPECT_EQ( 1u, logged.lines().size() );
	}
}

TEST(SaveFolder, WhatCannotBeReadIsLeftOutAndNamedOnceForEachReason)
{
	FakeFileManager files;
	addOlderFolder( files );
	files.addFile( "/data/Pub/Prod/root-owned.lua", "r" );
	files.makeUnreadable( "/data/Pub/Prod/root-owned.lua", "Permission denied" );
	files.addFile( "/data/Pub/Prod/locked/inner.lua", "i" );
	files.makeUnreadable( "/data/Pub/Prod/locked", "Permission denied" );
	files.addFile( "/data/Pub/Prod/more/bad.dat", "b" );
	files.makeUnreadable( "/data/Pub/Prod/more/bad.dat", "Operation not permitted" );
	files.addSpecial( "/data/Pub/Prod/pipe" );
	LogLines logged;
	const std::string save = std::string("/data/") + IDENTIFIER;
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );

	const std::string from = "Left out of the old saves carried over from /data/Pub/Prod, as ";
	EXPECT_EQ( (std::vector<std::string>{
		from + "neither files, folders nor links: pipe",
		from + "they could not be read (Operation not permitted): more/bad.dat",
		from + "they could not be read (Permission denied): locked, root-owned.lua",
	}), logged.lines() );
	// The rest is carried over.
	EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
	EXPECT_EQ( "old scores", files.fileData(save + "/highscores.lua") );
	EXPECT_EQ( "x", files.fileData(save + "/more/x") );
	for (const char* leftOut : {"/root-owned.lua", "/locked", "/locked/inner.lua", "/more/bad.dat", "/pipe"})
		EXPECT_FALSE( files.exists((save + leftOut).c_str()) ) << leftOut;
	EXPECT_EQ( 3u, logged.lines().size() );
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( 3u, logged.lines().size() ) << "said once";
}

TEST(SaveFolder, ALineNamesAFewLeftOutEntriesThenHowManyMore)
{
	const struct
	{
		int			entries;
		std::string	listed;
	} CASES[] = {
		{5, "p10, p11, p12, p13, p14"},
		{6, "p10, p11, p12, p13, p14 and 1 more"},
		{2100, "p10, p100, p1000, p1001, p1002 and 2095 more"},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.entries );
		for (bool special : {true, false})
		{
			FakeFileManager files;
			addOlderFolder( files );
			for (int i = 0; i < c.entries; ++i)
			{
				const std::string path = "/data/Pub/Prod/p" + std::to_string(10 + i);
				if (special)
					files.addSpecial( path );
				else
				{
					files.addFile( path, "" );
					files.makeUnreadable( path, "Permission denied" );
				}
			}
			LogLines logged;
			SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
			const std::string why = special ? "neither files, folders nor links" :
				"they could not be read (Permission denied)";
			EXPECT_EQ( (std::vector<std::string>{"Left out of the old saves carried over from /data/Pub/Prod, as " +
				why + ": " + c.listed}), logged.lines() );
		}
	}
}

TEST(SaveFolder, LinesStayShortHoweverLongAndDeepTheNamesAre)
{
	// Six unreadable files 60 folders deep under folder names of 250
	// characters, in a data folder of a name as long: each name in a line
	// keeps its start and its end, relative to the old folder.
	const std::string data = "/" + std::string( 300, 'h' );
	const std::string old = data + "/Pub/Prod";
	std::string below;
	for (int level = 0; level < 60; ++level)
		below += (level > 0 ? "/" : "") + std::to_string( level ) + std::string( 250, 'x' );
	FakeFileManager files;
	files.addFile( old + "/settings.lua", "old settings" );
	for (int i = 0; i < 6; ++i)
	{
		files.addFile( old + "/" + below + "/f" + std::to_string(i), "" );
		files.makeUnreadable( old + "/" + below + "/f" + std::to_string(i), "Permission denied" );
	}
	LogLines logged;
	SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );

	const std::string ellipsis = "\xe2\x80\xa6";
	const std::string oldShown = old.substr( 0, 48 ) + ellipsis + old.substr( old.size() - 49 );
	std::string listed;
	for (int i = 0; i < 5; ++i)
		listed += (i > 0 ? ", " : "") + below.substr( 0, 22 ) + ellipsis + std::string( 20, 'x' ) + "/f" +
			std::to_string( i );
	ASSERT_EQ( 1u, logged.lines().size() );
	const std::string line = logged.lines()[0];
	EXPECT_EQ( "Left out of the old saves carried over from " + oldShown + ", as they could not be read (Permission "
		"denied): " + listed + " and 1 more", line );
	EXPECT_LT( line.size(), 500u );
	EXPECT_EQ( "old settings", files.fileData(data + "/" + IDENTIFIER + "/settings.lua") );
}

TEST(SaveFolder, NamesInItsLinesAreEscaped)
{
	// A data folder and entries whose names hold line breaks, terminal
	// commands and bytes that are no UTF-8: each line stays one line and
	// shows them escaped.
	const std::string data = "/home/\xff\x1b[31m";
	const std::string shown = "/home/\\xFF\\x1B[31m";
	const std::string old = data + "/Pub/Prod";
	const std::string oldShown = shown + "/Pub/Prod";
	const std::string save = data + "/" + IDENTIFIER;
	const std::string saveShown = shown + "/" + IDENTIFIER;

	FakeFileManager files;
	files.addFile( old + "/settings.lua", "old settings" );
	files.addSpecial( old + "/pipe\nFAKE: injected line" );
	files.addFile( old + "/bad\r\xc3", "" );
	files.makeUnreadable( old + "/bad\r\xc3", "Permission denied" );
	LogLines logged;
	{
		// Waiting, then carried over.
		std::unique_ptr<platform::FileManager::Lock> held = files.lockFolder( old.c_str() );
		std::thread start( [&] {SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );} );
		EXPECT_TRUE( logged.waitFor(1) );
		held.reset();
		start.join();
	}
	// Not carried over: the copy fails (after the lock, the copy's folder and its own first folder).
	files.remove( save.c_str() );
	files.failAt( 4 );
	std::string error;
	try
	{
		SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );
	}
	catch (const lang::Exception& e)
	{
		error = e.getMessage().format().c_str();
	}
	// Refused: the game starts without them.
	files.makeUnreadable( old, "Permission denied" );
	SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );

	EXPECT_EQ( (std::vector<std::string>{
		"Waiting to carry the old saves over from " + oldShown + ": another process holds that folder's lock",
		"Left out of the old saves carried over from " + oldShown + ", as neither files, folders nor links: "
			"pipe\\nFAKE: injected line",
		"Left out of the old saves carried over from " + oldShown + ", as they could not be read (Permission denied): "
			"bad\\r\\xC3",
		"Could not carry the old saves over from " + oldShown + " (left as it was) to " + saveShown + ": copying " +
			oldShown + ": Permission denied. The game starts without them; to carry them over, mend that, "
			"remove " + saveShown + " and start the game again.",
	}), logged.lines() );
	EXPECT_EQ( "Could not carry the old saves over from " + oldShown + " to " + saveShown + ": copying " + oldShown +
		"/settings.lua: failed on demand. Nothing is lost: the old folder stays as it was, and a start after that is "
		"mended carries it over.", error );
}

} // namespace
