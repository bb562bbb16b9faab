// Carrying the older save folder over: starts that run at once copy it
// whole, one at a time, and a start cut short anywhere is made good by the
// next one; the older folder itself is only ever read. A folder that is a
// link is copied as the folder it leads to; an older "folder" that is none
// is nothing to carry, named in one line. What is neither a file, a folder
// nor a link, and what cannot be read for a lasting reason, is left out and
// named (a few names a line, then how many more, each escaped for the
// line); only a shortage that passes ends the start, any other failure is
// told once and the game starts without the old saves; a start that waits
// for the older folder's lock says so once; no line is longer than its
// bound. A start asked to stop while it waits or copies stops, leaving
// nothing of the copy and no save folder, so the next one carries over.
// An old folder that cannot be looked at is not taken for nothing there; a
// read-only old folder is carried whole, the copy the player's to write; a
// save folder that cannot be made is no folder to advise moving aside; a
// copy short of file descriptors leaves nothing of itself, however few it
// got.
#include "platform/FakeFileManager.h"
#include "support/process/ChildCall.h"
#include "support/process/OrdinaryUser.h"

#include <framework/shell/SaveFolder.h>
#include <lang/Exception.h>
#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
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
			results[i] = SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Dunor", "Pelzor" ).path.c_str();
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
			SaveFolder::prepare(files, [] (const lang::String&) {}, "/data", IDENTIFIER, "Pub", "Prod").path.c_str() );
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
	EXPECT_EQ( save, SaveFolder::prepare(files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod").path.c_str() );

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
	// disk (a step that writes fails), a lock that fails for a shortage, a
	// leftover of an earlier start that cannot be removed for one.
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
		{"lock failing", [] (FakeFileManager& f) {f.failAt( 1, EMFILE );}, "that folder could not be locked (Too many open files)"},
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

TEST(SaveFolder, AnOlderFolderThatRefusesToBeReadLeavesTheSaveFolderEmptyUntilThePlayerMovesItAside)
{
	const std::string save = std::string("/data/") + IDENTIFIER;
	FakeFileManager files;
	addOlderFolder( files );
	files.makeUnreadable( "/data/Pub/Prod", "Permission denied" );
	LogLines logged;
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( (std::vector<std::string>{"Could not carry the old saves over from /data/Pub/Prod (left as it was) to " +
		save + ": copying /data/Pub/Prod: Permission denied. The game starts without them; to carry them over, mend "
		"that, move " + save + " aside and start the game again."}), logged.lines() );
	EXPECT_TRUE( files.isFolder(save) );
	std::vector<std::string> made = OLDER;
	made.push_back( save );
	std::sort( made.begin(), made.end() );
	EXPECT_EQ( made, files.paths() );

	// Later starts keep that save folder and say nothing more...
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( made, files.paths() );
	EXPECT_EQ( 1u, logged.lines().size() );
	// ...until the player mends it and moves it aside, as the message says
	// (keeping what was saved since): then the next start carries the old
	// saves over.
	files.makeUnreadable( "/data/Pub/Prod", "" );
	files.addFile( save + "/since.lua", "saved since" );
	files.rename( save.c_str(), (save + ".aside").c_str() );
	SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
	EXPECT_EQ( 1u, logged.lines().size() );
	EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
	EXPECT_EQ( "saved since", files.fileData(save + ".aside/since.lua") );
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

/** line with the 16 hexadecimal digits of a copy's name in the folder of copies as "<hex>". */
std::string withoutCopyName( const std::string& line )
{
	const std::string folder = ".copying/";
	std::string result = line;
	for (size_t at = result.find(folder); at != std::string::npos; at = result.find(folder, at + 1))
	{
		const size_t name = at + folder.size();
		if (result.size() >= name + 16 &&
			result.find_first_not_of("0123456789abcdef", name) >= name + 16)
			result.replace( name, 16, "<hex>" );
	}
	return result;
}

TEST(SaveFolder, OnlyAShortageEndsTheStartAndEveryOtherCauseLetsTheGameStart)
{
	// Each cause met while the older folder is looked at, locked and copied,
	// with its outcome: carried over (what cannot be read for good left out
	// and named), nothing to carry (the "folder" is none: one line), not
	// carried (a failure that a later start meets again: one line, a new
	// empty save folder), or the start ends (a shortage, which passes:
	// nothing made, nothing lost, the next start carries everything). Later
	// starts say nothing more.
	const std::string save = std::string("/data/") + IDENTIFIER;
	const std::string copies = save + ".copying";
	const std::string old = "/data/Pub/Prod";
	const std::string from = "Left out of the old saves carried over from " + old + ", as they could not be read (";
	const std::string none = "No old saves carried over from " + old + ": it is ";
	const auto startsWithout = [&]( const std::string& reason )
	{
		return "Could not carry the old saves over from " + old + " (left as it was) to " + save + ": " + reason +
			". The game starts without them; to carry them over, mend that, move " + save +
			" aside and start the game again.";
	};
	enum Outcome {CARRIED, NOTHING_TO_CARRY, NOT_CARRIED, ENDS};
	const auto unreadable = []( const std::string& path, int err )
	{
		return [path, err]( FakeFileManager& f ) {f.makeUnreadable( path, std::strerror(err) );};
	};
	const auto failing = []( int step, int err )
	{
		return [step, err]( FakeFileManager& f ) {f.failAt( step, err );};
	};
	// The system cannot look at the old folder's path itself.
	const auto unseen = [old]( int err )
	{
		return [old, err]( FakeFileManager& f ) {f.failLookAt( old, err );};
	};
	const std::string notLookedAt = "that folder could not be looked at (";
	// Steps: the lock (1), the folder of copies (2), the copy's five items
	// in the order of their paths (3 to 7), the rename into place (8).
	const struct
	{
		const char*								name;
		std::function<void(FakeFileManager&)>	cause;
		Outcome									outcome;
		/** The lines logged; for ENDS the reason that the error gives. */
		std::vector<std::string>				told;
		/** What is left out of the carried saves, below the old folder. */
		std::string								leftOut = std::string();
	} CASES[] = {
		{"a folder", [] (FakeFileManager&) {}, CARRIED, {}},
		{"a link to a folder", [] (FakeFileManager& f) {f.rename( "/data/Pub/Prod", "/data/Real" );
			f.addLink( "/data/Pub/Prod", "../Real" );}, CARRIED, {}},
		{"a file", [] (FakeFileManager& f) {f.addFile( "/data/Pub/Prod", "x" );}, NOTHING_TO_CARRY,
			{none + "a file, not a folder."}},
		{"a named pipe", [] (FakeFileManager& f) {f.addSpecial( "/data/Pub/Prod" );}, NOTHING_TO_CARRY,
			{none + "a named pipe, a socket or a device, not a folder."}},
		{"a link to a file", [] (FakeFileManager& f) {f.addLink( "/data/Pub/Prod", "/data/other/kept" );},
			NOTHING_TO_CARRY, {none + "a link to /data/other/kept, which leads to a file, not a folder."}},
		{"a link to a named pipe", [] (FakeFileManager& f) {f.addSpecial( "/data/pipe" );
			f.addLink( "/data/Pub/Prod", "../pipe" );}, NOTHING_TO_CARRY,
			{none + "a link to ../pipe, which leads to a named pipe, a socket or a device, not a folder."}},
		{"a dangling link", [] (FakeFileManager& f) {f.addLink( "/data/Pub/Prod", "/media/usb/Prod" );},
			NOTHING_TO_CARRY, {none + "a link to /media/usb/Prod, which leads nowhere."}},
		{"a link in a circle", [] (FakeFileManager& f) {f.addLink( "/data/Pub/Prod", "Prod" );},
			NOTHING_TO_CARRY, {none + "a link to Prod, which leads nowhere."}},
		{"nothing there", [] (FakeFileManager&) {}, NOTHING_TO_CARRY, {}},
		{"ENOTDIR looking at it (a file on the way)", unseen( ENOTDIR ), NOTHING_TO_CARRY, {}},
		{"EACCES looking at it", unseen( EACCES ), NOT_CARRIED, {startsWithout( notLookedAt + "Permission denied)" )}},
		{"ELOOP looking at it", unseen( ELOOP ), NOT_CARRIED,
			{startsWithout( notLookedAt + "Too many levels of symbolic links)" )}},
		{"ENAMETOOLONG looking at it", unseen( ENAMETOOLONG ), NOT_CARRIED,
			{startsWithout( notLookedAt + "File name too long)" )}},
		{"EIO looking at it", unseen( EIO ), NOT_CARRIED, {startsWithout( notLookedAt + "Input/output error)" )}},
		{"ENOMEM looking at it", unseen( ENOMEM ), ENDS, {notLookedAt + "Cannot allocate memory)"}},
		{"EMFILE looking at it", unseen( EMFILE ), ENDS, {notLookedAt + "Too many open files)"}},
		{"ENFILE looking at it", unseen( ENFILE ), ENDS, {notLookedAt + "Too many open files in system)"}},
		{"ENOMEM looking at the save folder", [save] (FakeFileManager& f) {f.failLookAt( save, ENOMEM );}, ENDS,
			{"the save folder could not be looked at (Cannot allocate memory)"}},
		{"ENOLCK", failing( 1, ENOLCK ), CARRIED, {}},
		{"EOPNOTSUPP", failing( 1, EOPNOTSUPP ), CARRIED, {}},
		{"EIO on one entry", unreadable( old + "/more/x", EIO ), CARRIED, {from + "Input/output error): more/x"}, "more/x"},
		{"ELOOP on one entry", unreadable( old + "/more", ELOOP ), CARRIED,
			{from + "Too many levels of symbolic links): more"}, "more"},
		{"ENAMETOOLONG on one entry", unreadable( old + "/settings.lua", ENAMETOOLONG ), CARRIED,
			{from + "File name too long): settings.lua"}, "settings.lua"},
		{"EIO on the lock", failing( 1, EIO ), NOT_CARRIED,
			{startsWithout( "that folder could not be locked (Input/output error)" )}},
		{"EIO on the old folder", unreadable( old, EIO ), NOT_CARRIED,
			{startsWithout( "copying " + old + ": Input/output error" )}},
		{"EACCES making the folder of copies", failing( 2, EACCES ), NOT_CARRIED,
			{startsWithout( "the folder " + copies + " could not be made (Permission denied)" )}},
		{"EIO writing the copy", failing( 4, EIO ), NOT_CARRIED,
			{startsWithout( "copying " + old + "/highscores.lua: Input/output error" )}},
		{"EXDEV renaming the copy", failing( 8, EXDEV ), NOT_CARRIED,
			{startsWithout( "the copy " + copies + "/<hex> could not be renamed to it (Invalid cross-device link)" )}},
		{"a leftover that does not go at first", [&] (FakeFileManager& f) {f.addFile( copies + "/0123/kept", "" );
			f.failAt( 2, EACCES );}, CARRIED, {}},
		{"EMFILE", unreadable( old + "/more", EMFILE ), ENDS, {"copying " + old + "/more: Too many open files"}},
		{"ENFILE", unreadable( old + "/more/x", ENFILE ), ENDS,
			{"copying " + old + "/more/x: Too many open files in system"}},
		{"ENOMEM", unreadable( old + "/settings.lua", ENOMEM ), ENDS,
			{"copying " + old + "/settings.lua: Cannot allocate memory"}},
		{"EAGAIN (a lease)", unreadable( old + "/settings.lua", EAGAIN ), ENDS,
			{"copying " + old + "/settings.lua: Resource temporarily unavailable"}},
		{"EMFILE on the lock", failing( 1, EMFILE ), ENDS, {"that folder could not be locked (Too many open files)"}},
		{"ENOSPC", failing( 5, ENOSPC ), ENDS, {"copying " + old + "/more: No space left on device"}},
		{"EDQUOT making the folder of copies", failing( 2, EDQUOT ), ENDS,
			{"the folder " + copies + " could not be made (Disk quota exceeded)"}},
		{"ENOSPC renaming the copy", failing( 8, ENOSPC ), ENDS,
			{"the copy " + copies + "/<hex> could not be renamed to it (No space left on device)"}},
		{"ENOSPC removing a leftover", [&] (FakeFileManager& f) {f.addFile( copies + "/0123/kept", "" );
			f.failAt( 2, ENOSPC );}, ENDS,
			{"what an earlier start left in " + copies + " could not be removed: " + copies +
				"/0123/kept: No space left on device"}},
		{"bad_alloc while copying", [] (FakeFileManager& f) {f.outOfMemoryAt( 5 );}, ENDS, {"Cannot allocate memory"}},
		{"bad_alloc while renaming", [] (FakeFileManager& f) {f.outOfMemoryAt( 8 );}, ENDS, {"Cannot allocate memory"}},
		{"bad_alloc while locking", [] (FakeFileManager& f) {f.outOfMemoryAt( 1 );}, ENDS, {"Cannot allocate memory"}},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		FakeFileManager files;
		// The old saves in the old folder, or (for what is no folder) beside it.
		if (c.outcome != NOTHING_TO_CARRY)
			addOlderFolder( files );
		else
			files.addFile( "/data/other/kept", "kept" );
		c.cause( files );
		const std::map<std::string, std::string> before = [&]
		{
			std::map<std::string, std::string> data;
			for (const std::string& p : files.paths())
				if (p.compare(0, 5, "/data") == 0 && p.compare(0, save.size(), save) != 0)
					data[p] = files.fileData( p );
			return data;
		}();
		LogLines logged;
		std::string error;
		try
		{
			EXPECT_EQ( save, SaveFolder::prepare(files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod").path.c_str() );
		}
		catch (const lang::Exception& e)
		{
			error = withoutCopyName( e.getMessage().format().c_str() );
		}
		std::vector<std::string> lines;
		for (const std::string& line : logged.lines())
			lines.push_back( withoutCopyName(line) );
		EXPECT_TRUE( files.lockedFolders().empty() );
		EXPECT_FALSE( files.exists(copies.c_str()) ) << "nothing of the copy stays";
		// Only read.
		for (const auto& item : before)
			EXPECT_EQ( item.second, files.fileData(item.first) ) << item.first;
		if (c.outcome == ENDS)
		{
			ASSERT_EQ( 1u, c.told.size() );
			EXPECT_EQ( "Could not carry the old saves over from " + old + " to " + save + ": " + c.told[0] +
				". Nothing is lost: the old folder stays as it was, and a start after that is mended carries it over.",
				error );
			EXPECT_EQ( std::vector<std::string>(), lines );
			EXPECT_FALSE( files.exists(save.c_str()) );
			// Once the shortage passed, the next start carries everything over and says nothing.
			files.failAt( 0 );
			files.outOfMemoryAt( 0 );
			files.failLookAt( old, 0 );
			files.failLookAt( save, 0 );
			for (const char* entry : {"/more", "/more/x", "/settings.lua"})
				files.makeUnreadable( old + entry, "" );
			SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
			EXPECT_EQ( 0u, logged.lines().size() );
			EXPECT_EQ( carriedOver(), files.paths() );
			continue;
		}
		EXPECT_EQ( "", error );
		EXPECT_EQ( c.told, lines );
		EXPECT_TRUE( files.isFolder(save) );
		if (!files.isFolder(save))
			continue;
		if (c.outcome == CARRIED)
		{
			const std::pair<std::string, std::string> carried[] = {{"settings.lua", "old settings"},
				{"highscores.lua", "old scores"}, {"more/x", "x"}};
			for (const auto& file : carried)
			{
				const bool out = !c.leftOut.empty() && (file.first + "/").compare(0, c.leftOut.size() + 1, c.leftOut + "/") == 0;
				EXPECT_EQ( out ? "" : file.second, files.fileData(save + "/" + file.first) ) << file.first;
			}
		}
		else
		{
			for (const std::string& p : files.paths())
				EXPECT_NE( 0u, p.find(save + "/") ) << "the new save folder is empty: " << p;
		}
		// Later starts leave it all as it is, and say nothing more.
		const std::vector<std::string> after = files.paths();
		files.failAt( 0 );
		SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
		EXPECT_EQ( after, files.paths() );
		EXPECT_EQ( c.told.size(), logged.lines().size() );
	}
}

TEST(SaveFolder, ASaveFolderThatIsALinkLeadingNowhereIsLeftForTheGameToName)
{
	// A drive not mounted, or a link in a loop: whatever else is there (the
	// old folder, a leftover of a copy), nothing is copied or made through
	// the link, and nothing is said here: the game's lock of its save folder
	// names the link and where it leads, as the start decided.
	const std::string save = std::string("/data/") + IDENTIFIER;
	const struct
	{
		const char*	name;
		std::string	target;
		int			linkError;
	} LINKS[] = {
		{"a link to a drive not mounted", "/media/usb/saves", ENOENT},
		{"a link to itself", IDENTIFIER, ELOOP},
		{"a link in a loop of two", "loop", ELOOP},
	};
	for (const auto& link : LINKS)
		for (bool leftover : {false, true})
		{
			SCOPED_TRACE( std::string(link.name) + (leftover ? ", with a leftover of a copy" : ", with the old folder") );
			FakeFileManager files;
			addOlderFolder( files );
			files.addLink( save, link.target );
			files.addLink( "/data/loop", IDENTIFIER );
			if (leftover)
				files.addFolder( save + ".copying/0123" );
			const std::vector<std::string> before = files.paths();
			LogLines logged;
			const SaveFolder::Prepared prepared = SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub",
				"Prod" );
			EXPECT_EQ( save, prepared.path.c_str() );
			EXPECT_EQ( platform::FileManager::IN_THE_WAY, prepared.state.kind );
			EXPECT_EQ( link.linkError, prepared.state.found.linkError );
			EXPECT_EQ( before, files.paths() );
			EXPECT_EQ( std::vector<std::string>(), logged.lines() );
			EXPECT_EQ( platform::FileManager::LINK, files.lookAt(save.c_str()).kind );
		}
}

/** The operations of files that name path (one of their paths is it), the name of a copy as "<hex>". */
std::vector<std::string> operationsOn( const FakeFileManager& files, const std::string& path )
{
	std::vector<std::string> on;
	for (const std::string& operation : files.operations())
	{
		const std::string shown = withoutCopyName( operation );
		std::istringstream words( shown );
		std::string word;
		while (words >> word)
			if (word == path)
			{
				on.push_back( shown );
				break;
			}
	}
	return on;
}

TEST(SaveFolder, TheStartLooksAtTheSaveFolderOnceAndHandsOnTheFolderItDecidedOn)
{
	// What the save folder is, the start decides once, before anything is
	// carried or made, and nothing looks at its path again: the carry, the
	// making and the game go by that answer; where another start made it,
	// or something took its place, while this one copied, the rename into
	// place and the making say so. A folder there is handed on open: the
	// one looked at, carried over or made. Where the save folder could not
	// be made, the start says so once and its decision stands, whatever
	// the player mends afterwards.
	typedef platform::FileManager FM;
	const std::string save = std::string("/data/") + IDENTIFIER;
	const std::string old = "/data/Pub/Prod";
	const std::string opened = "openFolder " + save;
	const std::string looked = "lookAt " + save;
	const std::string renamed = "rename " + save + ".copying/<hex> " + save;
	const std::string made = "createFolder " + save;
	const std::string cannotSave = "Could not carry the old saves over from " + old + " (left as it was) to " + save +
		": the folder " + save + ".copying could not be made (Permission denied). The game starts without them and "
		"cannot save, as that folder could not be made; a start after that is mended carries them over.";
	const struct
	{
		const char*								name;
		bool									oldSaves;
		std::function<void(FakeFileManager&)>	make;
		std::vector<std::string>				operations;
		FM::SaveFolderKind						kind;
		/** Whether this start made it. */
		bool									madeIt;
		std::vector<std::string>				told;
		/** The save folder's settings afterwards. */
		std::string								settings;
	} CASES[] = {
		{"there", true, [save] (FakeFileManager& f) {f.addFile( save + "/settings.lua", "mine" );}, {opened}, FM::THERE,
			false, {}, "mine"},
		{"carried over", true, [] (FakeFileManager&) {}, {opened, looked, renamed}, FM::THERE, true, {},
			"old settings"},
		{"made, without old saves", false, [] (FakeFileManager&) {}, {opened, looked, made, opened}, FM::THERE, true, {},
			""},
		{"made by another start while this one copied", true, [&] (FakeFileManager& f)
			{f.before( "lockFolder " + old, [&f, save] {f.addFile( save + "/settings.lua", "theirs" );} );},
			{opened, looked, renamed, made, opened}, FM::THERE, false, {}, "theirs"},
		{"a file in its place while this one copied", true, [&] (FakeFileManager& f)
			{f.before( "lockFolder " + old, [&f, save] {f.addFile( save, "x" );} );},
			{opened, looked, renamed, made, opened, looked}, FM::IN_THE_WAY, false, {}, ""},
		// The data folder may not be written (the folder of copies, then the save folder).
		{"not to be made", true, [&] (FakeFileManager& f) {f.failAt( 2, EACCES );
			f.before( made, [&f] {f.failAt( 1, EACCES );} );}, {opened, looked, made}, FM::OUT_OF_REACH, false,
			{cannotSave}, ""},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		FakeFileManager files;
		files.addFolder( "/data" );
		if (c.oldSaves)
			addOlderFolder( files );
		c.make( files );
		LogLines logged;
		SaveFolder::Prepared prepared = SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
		EXPECT_EQ( c.operations, operationsOn(files, save) );
		EXPECT_EQ( c.told, logged.lines() );
		EXPECT_EQ( c.kind, prepared.state.kind );
		EXPECT_EQ( c.madeIt, prepared.state.made );
		EXPECT_EQ( c.kind == FM::THERE ? save : "", prepared.state.folder ? files.pathOf(*prepared.state.folder) : "" );
		EXPECT_EQ( c.settings, files.fileData(save + "/settings.lua") );
		EXPECT_FALSE( files.exists((save + ".copying").c_str()) );
		EXPECT_TRUE( files.lockedFolders().empty() );
		if (c.oldSaves)
		{
			EXPECT_EQ( "old settings", files.fileData(old + "/settings.lua") );
		}
		// Mended now: the decision stands (nothing made for this run); the
		// next start carries the old saves over.
		files.failAt( 0 );
		EXPECT_EQ( c.kind == FM::OUT_OF_REACH || c.kind == FM::IN_THE_WAY, !files.isFolder(save) );
		if (c.kind == FM::OUT_OF_REACH)
		{
			SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
			EXPECT_EQ( "old settings", files.fileData(save + "/settings.lua") );
			EXPECT_EQ( "x", files.fileData(save + "/more/x") );
		}
	}
}

TEST(SaveFolder, AShortageWhileTheSaveFolderIsLookedAtNamesTheOldFolderOnlyWhereItIsThere)
{
	// No memory left as the save folder is looked at: where old saves are
	// there to be carried over, the start ends naming them; where there is
	// no old folder (or none to carry, or none that the system shows), the
	// start says nothing of one and hands the shortage to the game, whose
	// lock names the save folder. Nothing is made; once the shortage passed,
	// the next start carries over or makes the save folder.
	typedef platform::FileManager FM;
	const std::string save = std::string("/data/") + IDENTIFIER;
	const std::string old = "/data/Pub/Prod";
	const std::string ends = "Could not carry the old saves over from " + old + " to " + save + ": the save folder "
		"could not be looked at (Cannot allocate memory). Nothing is lost: the old folder stays as it was, and a start "
		"after that is mended carries it over.";
	const struct
	{
		const char*								name;
		std::function<void(FakeFileManager&)>	make;
		/** The start's error; "" where it hands the shortage on. */
		std::string								error;
		/** Whether the old saves are carried over once the shortage passed. */
		bool									carried;
	} CASES[] = {
		{"old saves there", [] (FakeFileManager& f) {addOlderFolder( f );}, ends, true},
		{"old saves through a link", [] (FakeFileManager& f) {addOlderFolder( f ); f.rename( "/data/Pub/Prod",
			"/data/Real" ); f.addLink( "/data/Pub/Prod", "../Real" );}, ends, true},
		{"no old folder", [] (FakeFileManager&) {}, "", false},
		{"no publisher's folder either", [] (FakeFileManager& f) {f.remove( "/data/Pub" );}, "", false},
		{"an old \"folder\" that is a file", [old] (FakeFileManager& f) {f.addFile( old, "x" );}, "", false},
		{"an old folder that may not be looked at", [old] (FakeFileManager& f) {addOlderFolder( f );
			f.failLookAt( old, EACCES );}, "", true},
		{"an old folder not looked at for the shortage", [old] (FakeFileManager& f) {addOlderFolder( f );
			f.failLookAt( old, ENOMEM );}, "", true},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		FakeFileManager files;
		files.addFolder( "/data/Pub" );
		c.make( files );
		files.failLookAt( save, ENOMEM );
		const std::vector<std::string> before = files.paths();
		LogLines logged;
		std::string error;
		FM::SaveFolderKind kind = FM::THERE;
		int reason = 0;
		try
		{
			const SaveFolder::Prepared prepared = SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub",
				"Prod" );
			kind = prepared.state.kind;
			reason = prepared.state.error;
		}
		catch (const lang::Exception& e)
		{
			error = e.getMessage().format().c_str();
		}
		EXPECT_EQ( c.error, error );
		if (c.error.empty())
		{
			EXPECT_EQ( FM::SHORTAGE, kind );
			EXPECT_EQ( ENOMEM, reason );
		}
		EXPECT_EQ( std::vector<std::string>(), logged.lines() );
		EXPECT_EQ( before, files.paths() );
		// Once it passed.
		files.failLookAt( save, 0 );
		files.failLookAt( old, 0 );
		const SaveFolder::Prepared next = SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
		EXPECT_EQ( FM::THERE, next.state.kind );
		EXPECT_EQ( c.carried ? "old settings" : "", files.fileData(save + "/settings.lua") );
	}
}

TEST(SaveFolder, ALeftoverBesideASaveFolderOfSavesGoesQuietlyWhateverTheOldFolderDoes)
{
	// A start cut short after its copy was in place left the folder of
	// copies; the save folder holds the player's saves since. However the
	// old folder answers (refusing its lock here, or gone), nothing is
	// advised, nothing else is touched.
	const std::string save = std::string("/data/") + IDENTIFIER;
	for (bool oldFolder : {true, false})
	{
		SCOPED_TRACE( oldFolder ? "an old folder that refuses its lock" : "no old folder" );
		FakeFileManager files;
		if (oldFolder)
			addOlderFolder( files );
		files.addFile( save + "/settings.lua", "my settings" );
		files.addFolder( save + ".copying" );
		files.failAt( oldFolder ? 1 : 0, EACCES );
		LogLines logged;
		for (int start = 0; start < 2; ++start)
			SaveFolder::prepare( files, logged.log(), "/data", IDENTIFIER, "Pub", "Prod" );
		EXPECT_EQ( std::vector<std::string>(), logged.lines() );
		EXPECT_EQ( "my settings", files.fileData(save + "/settings.lua") );
		EXPECT_FALSE( files.exists((save + ".copying").c_str()) );
		for (const std::string& p : files.paths())
			EXPECT_TRUE( p.compare(0, save.size(), save) != 0 || p == save || p == save + "/settings.lua" ) << p;
	}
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
			[&] {return ++asked >= n;} ).path.c_str();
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

TEST(SaveFolder, NoLineIsLongerThanItsBoundHoweverLongTheNamesAndReasonsAre)
{
	// Every kind of line, logged or thrown, with the longest names (a data
	// folder, an old folder and a link of hundreds of bytes, bytes that
	// become escapes four times as long, entries deep below) and reasons of
	// hundreds of bytes. The bound is reached: the line that tells why the
	// game starts without the old saves names three folders and a reason.
	EXPECT_EQ( 663, SaveFolder::LINE_BYTES ) << "the bound that README.md states";
	const std::string data = "/" + std::string( 150, 'h' ) + std::string( 100, '\xff' );
	const std::string old = data + "/Pub/Prod";
	const std::string save = data + "/" + IDENTIFIER;
	const std::string longName = std::string( 200, 'n' ) + "\x1b";
	const std::string words = std::string( 300, 'w' );
	std::vector<std::string> lines;
	const auto prepared = [&]( FakeFileManager& files )
	{
		LogLines logged;
		try
		{
			SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );
		}
		catch (const lang::Exception& e)
		{
			lines.push_back( e.getMessage().format().c_str() );
		}
		for (const std::string& line : logged.lines())
			lines.push_back( line );
	};
	for (const std::string& folder : {data, "/" + std::string( 400, 'h' )})
	{
		// Not carried: the old folder refuses to be read. Named in plain
		// letters, whole letters fill every part that a line gives a name.
		FakeFileManager files;
		files.addFile( folder + "/Pub/Prod/settings.lua", "s" );
		files.makeUnreadable( folder + "/Pub/Prod", "Permission denied" );
		LogLines logged;
		SaveFolder::prepare( files, logged.log(), folder.c_str(), IDENTIFIER, "Pub", "Prod" );
		ASSERT_EQ( 1u, logged.lines().size() );
		lines.push_back( logged.lines()[0] );
	}
	EXPECT_EQ( static_cast<size_t>(SaveFolder::LINE_BYTES), lines.back().size() ) << lines.back();
	{
		// The start ends: a leftover deep below the folder of copies does not go for a full disk.
		FakeFileManager files;
		files.addFile( old + "/settings.lua", "s" );
		files.addFile( save + ".copying/" + longName + "/" + longName + "/kept", "" );
		files.failAt( 2, ENOSPC );
		prepared( files );
	}
	{
		// Left out: entries of long names, deep, for a reason of many words, and special ones.
		FakeFileManager files;
		files.addFile( old + "/settings.lua", "s" );
		for (int i = 0; i < 7; ++i)
		{
			const std::string entry = old + "/" + longName + "/" + longName + std::to_string( i );
			files.addFile( entry, "" );
			files.makeUnreadable( entry, words );
			files.addSpecial( entry + "-pipe" );
		}
		// Waiting for another's lock, too.
		std::unique_ptr<platform::FileManager::Lock> held = files.lockFolder( old.c_str() );
		LogLines logged;
		std::thread start( [&] {SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Pub", "Prod" );} );
		EXPECT_TRUE( logged.waitFor(1) );
		held.reset();
		start.join();
		for (const std::string& line : logged.lines())
			lines.push_back( line );
	}
	for (const std::string& target : {"/media/" + longName + longName, data + "/" + longName})
	{
		// Nothing to carry: a link that leads nowhere, or to a file.
		FakeFileManager files;
		files.addFile( data + "/" + longName, "f" );
		files.addLink( old, target );
		prepared( files );
	}
	EXPECT_EQ( 8u, lines.size() );
	for (const std::string& line : lines)
	{
		EXPECT_LE( line.size(), static_cast<size_t>(SaveFolder::LINE_BYTES) ) << line;
		EXPECT_EQ( std::string::npos, line.find('\x1b') ) << line;
		EXPECT_EQ( std::string::npos, line.find('\xff') ) << line;
	}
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
			"move " + saveShown + " aside and start the game again.",
	}), logged.lines() );
	EXPECT_EQ( "Could not carry the old saves over from " + oldShown + " to " + saveShown + ": copying " + oldShown +
		"/settings.lua: failed on demand. Nothing is lost: the old folder stays as it was, and a start after that is "
		"mended carries it over.", error );
}

/** The mode bits (07777) of path, not following a link; -1 when it cannot be looked at. */
int modeOf( const fs::path& path )
{
	struct stat st;
	return ::lstat( path.c_str(), &st ) == 0 ? int(st.st_mode & 07777) : -1;
}

/** Gives path and everything below it to uid and gid (links themselves). */
bool giveTree( const fs::path& path, uid_t uid, gid_t gid )
{
	bool given = ::lchown( path.c_str(), uid, gid ) == 0;
	if (fs::is_directory(fs::symlink_status(path)))
		for (const fs::directory_entry& e : fs::recursive_directory_iterator(path))
			given = ::lchown( e.path().c_str(), uid, gid ) == 0 && given;
	return given;
}

/** The lines that a preparation with the real file manager logs, each with a line feed, then "returned" or the error. */
std::string preparedWithLines( const fs::path& data )
{
	platform::PosixFileManager files;
	LogLines logged;
	std::string told;
	try
	{
		SaveFolder::prepare( files, logged.log(), data.c_str(), IDENTIFIER, "Dunor", "Pelzor" );
		told = "returned";
	}
	catch (const lang::Exception& e)
	{
		told = std::string( "error: " ) + e.getMessage().format().c_str();
	}
	std::string lines;
	for (const std::string& line : logged.lines())
		lines += line + "\n";
	return lines + told;
}

TEST(SaveFolder, AReadOnlyOldFolderIsCarriedWholeAndTheCopyIsThePlayersToWrite)
{
	// Saves from a read-only disc or backup: the old folder and the folders
	// in it of mode 0555, the files 0444, the player's own. Carried whole at
	// the first start, by root and by a user whom modes bind alike: the
	// carried folders are the player's to read, write and search, the files
	// to read and write, the other bits as they were; nothing stays in the
	// folder of copies, and the old folder stays as it was. A save goes
	// into the carried folder afterwards.
	const mode_t mask = ::umask( 0 );
	::umask( mask );
	const testprocess::OrdinaryUser user;
	for (bool asUser : {false, true})
	{
		SCOPED_TRACE( asUser ? "as a user whom modes bind" : "as root (or the test's user)" );
		if (asUser && (!user.found || ::geteuid() != 0))
			continue;
		const TempFolder temp;
		ASSERT_FALSE( temp.path().empty() );
		const fs::path& data = temp.path();
		const fs::path old = data / "Dunor" / "Pelzor";
		fs::create_directories( old / "replays" / "deep" );
		std::ofstream( old / "settings.lua" ) << "old settings";
		std::ofstream( old / "replays" / "1.dat" ) << "replay 1";
		std::ofstream( old / "replays" / "deep" / "2.dat" ) << "replay 2";
		ASSERT_EQ( 0, ::chmod(data.c_str(), 0755) );
		if (asUser)
		{
			ASSERT_TRUE( giveTree(data, user.uid, user.gid) );
		}
		for (const fs::path& file : {old / "settings.lua", old / "replays" / "1.dat", old / "replays" / "deep" / "2.dat"})
			ASSERT_EQ( 0, ::chmod(file.c_str(), 0444) );
		for (const fs::path& folder : {old / "replays" / "deep", old / "replays", old})
			ASSERT_EQ( 0, ::chmod(folder.c_str(), 0555) );
		const std::map<std::string, std::string> before = filesBelow( old );

		const fs::path save = data / IDENTIFIER;
		const auto start = [&]
		{
			std::string told = preparedWithLines( data );
			// A save after it, as the game writes one: a new file beside the carried ones.
			std::ofstream( save / "replays" / "deep" / "3.dat" ) << "replay 3";
			told += std::ofstream( save / "replays" / "deep" / "3.dat", std::ios::app ) ? "; saved" : "; not saved";
			return told;
		};
		EXPECT_EQ( "returned; saved", asUser ? user.run(start) : start() );
		std::map<std::string, std::string> carried = before;
		carried["replays/deep/3.dat"] = "replay 3";
		EXPECT_EQ( carried, filesBelow(save) );
		for (const fs::path& folder : {save, save / "replays", save / "replays" / "deep"})
			EXPECT_EQ( 0755, modeOf(folder) ) << folder;
		for (const fs::path& file : {save / "settings.lua", save / "replays" / "1.dat", save / "replays" / "deep" / "2.dat"})
			EXPECT_EQ( int(0644 & ~mask), modeOf(file) ) << file;
		EXPECT_EQ( (std::vector<std::string>{"Dunor", IDENTIFIER}), namesIn(data) ) << "nothing of the copy stays";
		EXPECT_EQ( before, filesBelow(old) );
		EXPECT_EQ( 0555, modeOf(old) );
		EXPECT_EQ( 0444, modeOf(old / "settings.lua") );
		for (const fs::path& folder : {old / "replays" / "deep", old / "replays", old})
			::chmod( folder.c_str(), 0755 );
	}
}

TEST(SaveFolder, ASaveFolderThatCannotBeMadeIsNoFolderToMoveAside)
{
	// A data folder that the player may not write (mode 0555, a user whom
	// modes bind): the save folder cannot be made. Without old saves nothing
	// is said here (the game's first save says why it cannot save); with old
	// saves, the line that tells why they are not carried over advises no
	// move of a folder that is not there, and a later start tries again.
	// Beside them, a data folder that the player may write: the old saves
	// are carried over, or the save folder is made empty.
	const testprocess::OrdinaryUser user;
	if (!user.found || ::geteuid() != 0)
		GTEST_SKIP() << "no user whom modes bind to run the case as";
	const struct
	{
		const char*	name;
		bool		oldSaves;
		int			dataMode;
		/** What a start says; <copies> for the folder of copies. */
		std::string	told;
		/** What the data folder holds after it. */
		std::vector<std::string>	names;
	} CASES[] = {
		{"no old saves, a data folder the player may not write", false, 0555, "returned", {}},
		{"old saves, a data folder the player may not write", true, 0555,
			"Could not carry the old saves over from <data>/Dunor/Pelzor (left as it was) to <data>/" +
			std::string( IDENTIFIER ) + ": the folder <data>/" + IDENTIFIER + ".copying could not be made (Permission "
			"denied). The game starts without them and cannot save, as that folder could not be made; a start after "
			"that is mended carries them over.\nreturned", {"Dunor"}},
		{"no old saves, a data folder the player may write", false, 0777, "returned", {IDENTIFIER}},
		{"old saves, a data folder the player may write", true, 0777, "returned", {"Dunor", IDENTIFIER}},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		const TempFolder temp;
		ASSERT_FALSE( temp.path().empty() );
		const fs::path data = temp.path() / "data";
		fs::create_directories( data );
		if (c.oldSaves)
		{
			fs::create_directories( data / "Dunor" / "Pelzor" );
			std::ofstream( data / "Dunor" / "Pelzor" / "settings.lua" ) << "old settings";
		}
		ASSERT_EQ( 0, ::chmod(temp.path().c_str(), 0755) );
		ASSERT_EQ( 0, ::chmod(data.c_str(), mode_t(c.dataMode)) );
		std::string expected = c.told;
		for (size_t at; (at = expected.find("<data>")) != std::string::npos;)
			expected.replace( at, 6, data.string() );
		// Each start alike: where the save folder is not made, each tries again.
		for (int start = 0; start < 2; ++start)
			EXPECT_EQ( expected, user.run([&] {return preparedWithLines( data );}) ) << "start " << start;
		EXPECT_EQ( c.names, namesIn(data) );
		if (c.oldSaves && c.dataMode != 0555)
		{
			EXPECT_EQ( "old settings", filesBelow(data / IDENTIFIER)["settings.lua"] );
		}
	}
}

TEST(SaveFolder, ACopyShortOfFileDescriptorsLeavesNothingOfItWhateverTheLimit)
{
	// The first start under limits of open files from one above what it
	// holds to enough for the whole copy: at each, it either carries the old
	// saves over or ends, saying so; either way nothing of the copy stays
	// (neither the folder of copies nor a copy in it, however few
	// descriptors the copy got before it failed), and the next start
	// without the limit carries everything over.
	const TempFolder temp;
	ASSERT_FALSE( temp.path().empty() );
	const fs::path& data = temp.path();
	const fs::path old = data / "Dunor" / "Pelzor";
	fs::path at = old;
	for (int i = 0; i < 6; ++i)
	{
		at /= "n" + std::to_string( i );
		fs::create_directories( at );
		std::ofstream( at / "save.dat" ) << "save " << i;
	}
	std::ofstream( old / "settings.lua" ) << "old settings";
	const std::map<std::string, std::string> before = filesBelow( old );
	const fs::path save = data / IDENTIFIER;
	bool carried = false;
	for (int extra = 1; extra <= 20 && !carried; ++extra)
	{
		SCOPED_TRACE( std::to_string(extra) + " descriptors more than it holds" );
		const std::string result = testprocess::inChild( [&]
		{
			// The file manager's calls once before (a sanitizer that checks
			// them needs descriptors of its own the first time).
			{
				platform::PosixFileManager files;
				files.exists( data.c_str() );
				files.lockFolder( data.c_str() );
			}
			// Every descriptor up to the highest open one taken, and extra more free.
			int highest = 0;
			for (int fd = 0; fd < 1024; ++fd)
				if (::fcntl(fd, F_GETFD) >= 0)
					highest = fd;
			while (::open("/dev/null", O_RDONLY | O_CLOEXEC) < highest)
				continue;
			const rlim_t limit = rlim_t( highest + 1 + extra );
			const struct rlimit few = {limit, limit};
			if (::setrlimit(RLIMIT_NOFILE, &few) != 0)
				return std::string( "<no limit>" );
			return preparedWithLines( data );
		} );
		ASSERT_NE( "<no limit>", result );
		EXPECT_FALSE( fs::exists(fs::symlink_status(data / (std::string(IDENTIFIER) + ".copying"))) ) << result;
		if (result == "returned")
		{
			carried = true;
			EXPECT_EQ( before, filesBelow(save) );
		}
		else
		{
			EXPECT_EQ( 0u, result.find("error: Could not carry the old saves over from " + old.string()) ) << result;
			EXPECT_NE( std::string::npos, result.find("Too many open files") ) << result;
			EXPECT_FALSE( fs::exists(fs::symlink_status(save)) ) << result;
		}
		EXPECT_EQ( before, filesBelow(old) );
	}
	EXPECT_TRUE( carried ) << "no limit let the copy through";
}

} // namespace
