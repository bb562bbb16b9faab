// The first start carries an older version's saves over (Dunor/Pelzor in
// the data folder) into a save folder it does not find, and plays on them:
// past a named pipe in that folder (left out, named once on standard
// error) and through a folder that is a link (the folder it leads to is
// copied). Only a shortage that passes ends the start (a disk too full for
// the copy, too few file descriptors for a read or a write of it, the
// system refusing memory or room to a call of it): with an error that
// names the old folder and the system's reason, once, making no save
// folder and losing nothing; the next start after the cause is mended
// carries the old saves over. The old folder stays as it was in every
// case, and no half copy is left.
//
// What the game may not read there (a file and a folder of mode 000, a
// tree deeper than the longest path) is left out and named, the rest
// carried over; names show escaped. A leftover of an earlier start that the
// game may not remove is named once, the saves carried over beside it. An
// old "folder" that is none (a file, a named pipe, a link to a file, a link
// leading nowhere) is named in one line, and the game starts. A save folder
// that is a link leading nowhere is named whatever else is there; a
// leftover beside a save folder of saves goes without a word. A
// termination signal while the start waits for another's lock of the old
// folder, or while it copies, ends the game at once and quietly, leaving
// no copy and no save folder; the next start carries the saves over, holes
// of a sparse file kept.
//
// A data folder whose name holds a backslash or "\..\" is the folder the
// system names: the game reads the saves in it and saves there, after a
// carry as well.
#include "gameplay/GameplayRun.h"
#include "support/process/ChildCall.h"
#include "support/process/DeepFolders.h"
#include "support/process/OrdinaryUser.h"
#include "support/process/SmallDisk.h"
#include "support/process/SystemCallFilter.h"
#include "support/process/XServer.h"

#include <lang/shortened.h>
#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gameplaytest;

const char* const OLD_SETTINGS = "birdsLaunched = 7\nvolume = 0.5\n";
const char* const OLD_HIGHSCORES = "level1 = 99999\n";
/** The old saves' files besides the settings and high scores. */
const int REPLAYS = 48;

/** Writes the old saves into folder (made): settings, high scores and more files, 50 in all. */
void writeOldSaves( const fs::path& folder )
{
	fs::create_directories( folder / "replays" );
	std::ofstream( folder / "settings.lua", std::ios::binary ) << encrypted( OLD_SETTINGS );
	std::ofstream( folder / "highscores.lua", std::ios::binary ) << encrypted( OLD_HIGHSCORES );
	for (int i = 0; i < REPLAYS; ++i)
		std::ofstream( folder / "replays" / (std::to_string(i) + ".dat"), std::ios::binary ) << "replay " << i;
}

/**
 * Everything below folder to a depth of 20, not following links: kind,
 * mode and bytes (a file over a MiB: its size) or target, by relative path.
 */
std::map<std::string, std::string> tree( const fs::path& folder )
{
	std::map<std::string, std::string> items;
	for (fs::recursive_directory_iterator it( folder, fs::directory_options::skip_permission_denied ), end; it != end;
		++it)
	{
		const fs::directory_entry& e = *it;
		const std::string name = e.path().lexically_relative( folder ).string();
		const fs::file_status status = e.symlink_status();
		const std::string mode = std::to_string( static_cast<int>(status.permissions() & fs::perms::all) ) + " ";
		if (fs::is_symlink(status))
			items[name] = "link to " + fs::read_symlink( e.path() ).string();
		else if (fs::is_directory(status))
			items[name] = mode + "folder";
		else if (fs::is_regular_file(status) && e.file_size() > (1u << 20))
			items[name] = mode + "file of " + std::to_string( e.file_size() ) + " bytes";
		else if (fs::is_regular_file(status))
			items[name] = mode + "file " + readFile( e.path() );
		else
			items[name] = "special";
		if (it.depth() >= 20)
			it.disable_recursion_pending();
	}
	return items;
}

/** Whether process pid is stopped (its state T, as /proc/<pid>/stat tells). */
bool isStopped( pid_t pid )
{
	std::string stat;
	std::getline( std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat );
	const size_t end = stat.rfind( ") " );
	return end != std::string::npos && stat.compare( end + 2, 1, "T" ) == 0;
}

/** The names in folder. */
std::set<std::string> namesIn( const fs::path& folder )
{
	std::set<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(folder))
		names.insert( e.path().filename().string() );
	return names;
}

/** The run ended by itself as ever: after the result, with status 0, without an error. */
void expectPlayed( const Ending& ending )
{
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << ending.output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	ASSERT_NE( NOT_PREPARED, WEXITSTATUS(ending.status) ) << "the game's process could not be prepared";
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Error") ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("EXCEPTION:") ) << ending.output;
}

/**
 * The save folder is a folder of its own holding the old saves of the
 * folder oldSaves; played on (playedOn), the settings count on from the old
 * ones, else the game may have saved them again since. The old high score
 * stands.
 */
void expectOldSavesIn( const fs::path& saveFolder, const fs::path& oldSaves, bool playedOn = false )
{
	ASSERT_TRUE( fs::is_directory(fs::symlink_status(saveFolder)) ) << saveFolder << " is no folder of its own";
	EXPECT_EQ( tree(oldSaves / "replays"), tree(saveFolder / "replays") );
	EXPECT_EQ( static_cast<size_t>(REPLAYS), tree(saveFolder / "replays").size() );
	const std::string settingsText = decrypted( readFile(saveFolder / "settings.lua") );
	const std::string highscoresText = decrypted( readFile(saveFolder / "highscores.lua") );
	SaveText settings( settingsText ), highscores( highscoresText );
	EXPECT_EQ( 0.5f, settings.table().getNumber("volume") ) << settingsText;
	if (playedOn)
		EXPECT_GT( settings.table().getNumber("birdsLaunched"), 7.f ) << settingsText;
	else
		EXPECT_GE( settings.table().getNumber("birdsLaunched"), 7.f ) << settingsText;
	EXPECT_EQ( 99999.f, highscores.table().getNumber("level1") ) << highscoresText;
}

/** The save folder holds the old saves of the folder oldSaves, played on. */
void expectCarriedOver( const fs::path& saveFolder, const fs::path& oldSaves )
{
	expectOldSavesIn( saveFolder, oldSaves, true );
}

/**
 * The start ended, as the old saves could not be carried over for reason:
 * with status 1 and the error, once, naming the old folder and the
 * reason, and nothing else on its output.
 */
void expectCarryFailed( const Ending& ending, const fs::path& old, const fs::path& save, const std::string& reason )
{
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << ending.output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	ASSERT_NE( NOT_PREPARED, WEXITSTATUS(ending.status) ) << "the game's process could not be prepared";
	EXPECT_EQ( 1, WEXITSTATUS(ending.status) ) << ending.output;
	EXPECT_EQ( "Error while initializing: Could not carry the old saves over from " + old.string() + " to " +
		save.string() + ": " + reason + ". Nothing is lost: the old folder stays as it was, and a start after that is "
		"mended carries it over.\n", ending.output );
}

/** How soon a signal ends the first start while it waits or copies (it takes well under a second: a busy machine). */
const std::chrono::seconds PROMPTLY( 3 );

/** How a signal that the test sent reached the game. */
struct Signalled
{
	/** The moment came (and the signal went) before the game ended, within the wait. */
	bool		sent = false;
	/** The game ended within PROMPTLY of the signal. */
	bool		ended = false;
	long long	afterMs = -1;
	/** The moment did not come because the game ended first (else: not within the wait). */
	bool		endedFirst = false;
	/** What the game's threads did when the wait was up without the moment (threadStates). */
	std::string	threads;
};

/**
 * Waits at most within until the moment came, then sends the game the
 * signal and waits at most PROMPTLY for it to end.
 */
Signalled signalAt( Child& game, const std::function<bool()>& moment, int signal,
	std::chrono::seconds within = std::chrono::minutes(1) )
{
	typedef std::chrono::steady_clock Clock;
	Signalled signalled;
	const Clock::time_point until = Clock::now() + within;
	while (!(signalled.sent = moment()) && !game.exited() && Clock::now() < until)
		std::this_thread::sleep_for( std::chrono::milliseconds(1) );
	if (!signalled.sent)
	{
		signalled.endedFirst = game.exited();
		if (!signalled.endedFirst)
			signalled.threads = threadStates( game.pid() );
		return signalled;
	}
	game.signal( signal );
	const Clock::time_point sent = Clock::now();
	signalled.ended = endsBy( game, sent + PROMPTLY );
	signalled.afterMs = std::chrono::duration_cast<std::chrono::milliseconds>( Clock::now() - sent ).count();
	return signalled;
}

/**
 * The run ended quietly as a termination signal during the start ends it:
 * status 0 and nothing on its output but expected.
 */
void expectEndedQuietly( const Ending& ending, const std::string& expected )
{
	ASSERT_FALSE( ending.timedOut ) << "the game did not end in time; its output:\n" << ending.output;
	ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
	ASSERT_NE( NOT_PREPARED, WEXITSTATUS(ending.status) ) << "the game's process could not be prepared";
	EXPECT_EQ( 0, WEXITSTATUS(ending.status) ) << ending.output;
	EXPECT_EQ( expected, ending.output );
}

/**
 * A run's set-up that ends the game with a termination signal once its
 * window shows (its launch went through), noting in signalled how; inChild
 * is the run's step before the program.
 */
RunSetUp endedOnceShown( Signalled& signalled, const std::function<bool()>& inChild = nullptr )
{
	RunSetUp setUp;
	setUp.inChild = inChild;
	setUp.started = [&signalled] (Child& game)
	{
		signalled = signalAt( game, &autoplayWindowShown, SIGTERM );
	};
	return setUp;
}

/** The runs of this file: the old saves in the private data folder, removed afterwards. */
class OldSaves : public GameplayOnDisplay
{
protected:
	void TearDown() override
	{
		// The private data folder this process's own again, as it was made,
		// after a run as a user of its own.
		if (::chown( privateDataHome().c_str(), ::geteuid(), ::getegid() ) != 0 ||
			::chmod( privateDataHome().c_str(), 0700 ) != 0)
			ADD_FAILURE() << "the private data folder could not be taken back";
		// At any depth, and past modes that keep others out.
		std::error_code ignored;
		for (const fs::path& folder : {privateDataHome() / "Dunor", privateDataHome() / "Dunor" / "Pelzor"})
			fs::permissions( folder, fs::perms::owner_all, ignored );
		platform::PosixFileManager().remove( (privateDataHome() / "Dunor").c_str() );
		// A save folder made a link by a test.
		if (fs::is_symlink(fs::symlink_status(m_saveFolder, ignored)))
			fs::remove( m_saveFolder, ignored );
		fs::remove_all( privateDataHome() / "small-disk", ignored );
		fs::remove_all( privateDataHome() / "named", ignored );
		GameplayOnDisplay::TearDown();
	}

	/**
	 * The first start on the old saves in Dunor/Pelzor, which prepare makes
	 * (it may find them made by an earlier start); the save folder is
	 * missing. setUp's other steps are the run's, and so are the variables.
	 */
	Ending firstStart( const std::function<void(const fs::path& dunor)>& prepare, RunSetUp setUp = RunSetUp(),
		const std::vector<std::string>& variables = {} )
	{
		setUp.saveFolder = [&] (const fs::path& folder)
		{
			fs::remove_all( folder );
			fs::create_directories( privateDataHome() / "Dunor" );
			prepare( privateDataHome() / "Dunor" );
			m_before = tree( privateDataHome() / "Dunor" );
		};
		return play( nullptr, variables, setUp );
	}

	/**
	 * The next start carries the old saves of the folder old over as they
	 * are, and leaves them as they were: it is ended once it has (the play
	 * on them is another test's), quietly. setUp's inChild is the run's.
	 */
	void nextStartCarriesOver( const fs::path& old, RunSetUp setUp = RunSetUp() )
	{
		// The wait is the run's own limit: on a machine that other work
		// kept busy, a start has made its save folder only one and a half
		// and three minutes after it began, and then played on as ever,
		// where it takes seconds on its own.
		Signalled signalled;
		setUp.started = [&] (Child& game)
		{
			signalled = signalAt( game, [&] {return fs::exists(m_saveFolder);}, SIGTERM, TIME_LIMIT );
		};
		const Ending next = firstStart( [] (const fs::path&) {}, setUp );
		ASSERT_TRUE( signalled.sent ) << (signalled.endedFirst ? "the game ended before it made the save folder" :
			"no save folder " + std::to_string(TIME_LIMIT.count()) + " s after the game started, its threads: " +
			signalled.threads) <<
			(next.timedOut ? "; it ran out of time" : "; it ended with status " + std::to_string(next.status)) <<
			"; output:\n" << next.output;
		expectEndedQuietly( next, "" );
		expectOldSavesIn( m_saveFolder, old );
		EXPECT_EQ( m_before, tree(privateDataHome() / "Dunor") );
	}

	/** The start made no save folder and left no copy, and the old folder is as it was. */
	void expectNothingMade()
	{
		EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder)) );
		EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder.string() + ".copying")) );
		EXPECT_EQ( m_before, tree(privateDataHome() / "Dunor") );
	}

	/** What Dunor held before the start. */
	std::map<std::string, std::string>	m_before;
};

TEST_F(OldSaves, SavesInADataFolderNamedWithABackslashAreReadAndSavedThere)
{
	const fs::path data = privateDataHome() / "named" / "back\\slash";
	const fs::path save = data / JU_GAME_AUTOPLAY_IDENTIFIER;
	writeOldSaves( save );
	const Ending ending = play( nullptr, {"XDG_DATA_HOME=" + data.string()} );
	expectPlayed( ending );
	expectOldSavesIn( save, save, true );
	EXPECT_EQ( (std::set<std::string>{"back\\slash"}), namesIn(privateDataHome() / "named") );
}

TEST_F(OldSaves, TheFirstStartInADataFolderNamedWithDotDotPlaysOnTheCarriedSavesThere)
{
	// x\..\y is a folder of its own, not y: the saves in y stay as they are.
	const fs::path named = privateDataHome() / "named";
	const fs::path data = named / "x\\..\\y";
	writeOldSaves( data / "Dunor" / "Pelzor" );
	writeOldSaves( named / "y" / JU_GAME_AUTOPLAY_IDENTIFIER );
	const std::map<std::string, std::string> other = tree( named / "y" );
	const Ending ending = play( nullptr, {"XDG_DATA_HOME=" + data.string()} );
	expectPlayed( ending );
	expectCarriedOver( data / JU_GAME_AUTOPLAY_IDENTIFIER, data / "Dunor" / "Pelzor" );
	EXPECT_EQ( other, tree(named / "y") );
}

TEST_F(OldSaves, ANamedPipeInTheOldFolderIsLeftOutAndNamedAndTheRestCarriedOver)
{
	const fs::path old = privateDataHome() / "Dunor" / "Pelzor";
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		ASSERT_EQ( 0, ::mkfifo((old / "pipe").c_str(), 0600) );
	} );
	expectPlayed( ending );
	expectCarriedOver( m_saveFolder, old );
	EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder / "pipe")) );
	EXPECT_EQ( 1u, occurrences(ending.output, "Left out of the old saves carried over from " + old.string() + ", as "
		"neither files, folders nor links: pipe\n") ) << ending.output;
	EXPECT_EQ( 1u, occurrences(ending.output, old.string() + ",") ) << ending.output;
	EXPECT_EQ( std::string::npos, ending.output.find("Could not carry") ) << ending.output;
	EXPECT_EQ( m_before, tree(privateDataHome() / "Dunor") );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(privateDataHome()) );
}

TEST_F(OldSaves, AnOldFolderThatIsARelativeLinkIsCarriedOverAsTheFolderItLeadsTo)
{
	const fs::path dunor = privateDataHome() / "Dunor";
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( dunor / "Real" );
		fs::create_directory_symlink( "Real", dunor / "Pelzor" );
	} );
	expectPlayed( ending );
	expectCarriedOver( m_saveFolder, dunor / "Real" );
	EXPECT_EQ( std::string::npos, ending.output.find(dunor.string()) ) << ending.output;
	EXPECT_EQ( m_before, tree(dunor) );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(privateDataHome()) );
}

TEST_F(OldSaves, ACopyThatDoesNotFitOnTheDiskEndsTheStartAndIsMadeOnceThePlayerMakesRoom)
{
	// An 8 MiB disk of the runs' own as their data folder, with 3 MB of old
	// saves and 3 MB of something else: the copy does not fit.
	const fs::path folder = privateDataHome() / "small-disk";
	fs::create_directories( folder );
	const testprocess::SmallDisk disk( folder.string(), "size=8m" );
	if (!disk.mounted())
		GTEST_SKIP() << disk.error();
	const fs::path seen = disk.path( folder.string() );
	const fs::path old = folder / "Dunor" / "Pelzor";
	const fs::path save = folder / JU_GAME_AUTOPLAY_IDENTIFIER;
	writeOldSaves( seen / "Dunor" / "Pelzor" );
	std::ofstream( seen / "Dunor" / "Pelzor" / "big.dat", std::ios::binary ) << std::string( 3 << 20, 'b' );
	std::ofstream( seen / "other.dat", std::ios::binary ) << std::string( 3 << 20, 'o' );
	const std::map<std::string, std::string> before = tree( seen / "Dunor" );
	const std::vector<std::string> variables = {"XDG_DATA_HOME=" + folder.string()};
	RunSetUp setUp;
	setUp.inChild = [&] {return disk.enter();};

	const Ending ending = play( nullptr, variables, setUp );
	expectCarryFailed( ending, old, save, "copying " + (old / "big.dat").string() + ": No space left on device" );
	EXPECT_EQ( before, tree(seen / "Dunor") );
	// No save folder, and nothing of the copy is left.
	EXPECT_EQ( (std::set<std::string>{"Dunor", "other.dat"}), namesIn(seen) );

	// What the player does: makes room, starts again.
	fs::remove( seen / "other.dat" );
	const Ending again = play( nullptr, variables, setUp );
	expectPlayed( again );
	EXPECT_EQ( std::string::npos, again.output.find(old.string()) ) << again.output;
	expectCarriedOver( seen / JU_GAME_AUTOPLAY_IDENTIFIER, seen / "Dunor" / "Pelzor" );
	EXPECT_EQ( before, tree(seen / "Dunor") );
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(seen) );
}

/** Bytes of the file at path that the disk holds (its blocks); -1 when it cannot tell. */
long long allocated( const fs::path& path )
{
	struct stat st;
	return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_blocks) * 512 : -1;
}

/** Makes the file at path of size bytes, holes but for a MiB of data at offset 0 and at 3 GiB. */
bool writeSparse( const fs::path& path, off_t size )
{
	const int fd = ::open( path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644 );
	if (fd < 0)
		return false;
	const std::string data( 1 << 20, 'd' );
	const bool made = ::pwrite(fd, data.data(), data.size(), 0) == static_cast<ssize_t>(data.size()) &&
		::pwrite(fd, data.data(), data.size(), off_t(3) << 30) == static_cast<ssize_t>(data.size()) &&
		::ftruncate(fd, size) == 0;
	return ::close(fd) == 0 && made;
}

TEST_F(OldSaves, ASignalWhileTheFirstStartWaitsForTheOldFoldersLockEndsItAtOnceAndTheNextCarriesOver)
{
	// Another process holds the old folder's lock for as long as it likes
	// (here: until the test lets go, after the check). The old saves hold a
	// sparse file of 4 GiB, which the next start carries over with its holes.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const off_t SPARSE_SIZE = off_t(4) << 30;
	const std::string waiting = "Waiting to carry the old saves over from " + old.string() +
		": another process holds that folder's lock\n";
	for (int signal : {SIGTERM, SIGINT, SIGHUP})
	{
		SCOPED_TRACE( ::strsignal(signal) );
		std::unique_ptr<FolderLockHeld> held;
		Signalled signalled;
		RunSetUp setUp;
		setUp.started = [&] (Child& game)
		{
			signalled = signalAt( game, [&] {return game.output().find(waiting) != std::string::npos;}, signal );
			held.reset();
		};
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			if (!fs::exists(old))
			{
				writeOldSaves( old );
				ASSERT_TRUE( writeSparse(old / "sparse.dat", SPARSE_SIZE) );
			}
			held.reset( new FolderLockHeld(old) );
			ASSERT_TRUE( held->held() );
		}, setUp );
		ASSERT_TRUE( signalled.sent ) << "it did not say that it waits; output:\n" << ending.output;
		EXPECT_TRUE( signalled.ended ) << "still running " << signalled.afterMs << " ms after the signal";
		expectEndedQuietly( ending, waiting );
		expectNothingMade();
		if (HasFatalFailure())
			return;
	}

	// The next start, the lock free, carries the old saves over.
	nextStartCarriesOver( old );
	if (HasFatalFailure())
		return;
	EXPECT_EQ( (std::set<std::string>{"Dunor", JU_GAME_AUTOPLAY_IDENTIFIER}), namesIn(privateDataHome()) );
	EXPECT_EQ( static_cast<uintmax_t>(SPARSE_SIZE), fs::file_size(m_saveFolder / "sparse.dat") );
	if (allocated(old / "sparse.dat") > (16 << 20))
		std::printf( "note: the file system of %s keeps no holes\n", old.c_str() );
	else
		EXPECT_LE( allocated(m_saveFolder / "sparse.dat"), 16 << 20 ) << "the copy's holes were written";
}

TEST_F(OldSaves, ASignalWhileTheFirstStartCopiesEndsItAtOnceLeavingNoCopy)
{
	// 4 GiB to copy: a file of 64 MiB of data under 64 names (links of one
	// file, which the copy copies each). The signal goes as the copy begins.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path copying = m_saveFolder.string() + ".copying";
	Signalled signalled;
	RunSetUp setUp;
	setUp.started = [&] (Child& game)
	{
		signalled = signalAt( game, [&] {return fs::exists(copying) || fs::exists(m_saveFolder);}, SIGTERM );
	};
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		fs::create_directories( old / "big" );
		std::ofstream( old / "big" / "0.dat", std::ios::binary ) << std::string( 64 << 20, 'b' );
		for (int i = 1; i < 64; ++i)
			fs::create_hard_link( old / "big" / "0.dat", old / "big" / (std::to_string(i) + ".dat") );
	}, setUp );
	ASSERT_TRUE( signalled.sent ) << "the copy did not begin; output:\n" << ending.output;
	EXPECT_TRUE( signalled.ended ) << "still running " << signalled.afterMs << " ms after the signal";
	expectEndedQuietly( ending, "" );
	expectNothingMade();
	EXPECT_EQ( (std::set<std::string>{"Dunor"}), namesIn(privateDataHome()) );
}

TEST_F(OldSaves, WhatTheGameMayNotReadInTheOldFolderIsLeftOutAndNamedAndTheRestCarriedOver)
{
	// Leftovers of a run as root that the game, without the right to pass
	// over modes, may not read (a file and a folder of mode 000); a tree of
	// 2,100 folders, deeper than the longest path; a named pipe whose name
	// holds a line break and a line of its own.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	RunSetUp setUp;
	setUp.inChild = [] {return testprocess::giveUpFileAccessOverride();};
	const std::string deepReason = "(more than 64 folders deep)";
	Signalled signalled;
	setUp.started = [&] (Child& game)
	{
		// Once it said all, it has carried over: no need to play.
		signalled = signalAt( game, [&]
		{
			const std::string output = game.output();
			const size_t told = output.find( deepReason );
			return told != std::string::npos && output.find( '\n', told ) != std::string::npos;
		}, SIGTERM );
	};
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		std::ofstream( old / "root-owned.lua" ) << "x";
		fs::create_directories( old / "locked" );
		std::ofstream( old / "locked" / "inner.lua" ) << "i";
		fs::create_directories( old / "deep" );
		ASSERT_TRUE( testprocess::makeDeepFolders((old / "deep").string(), 2100) );
		ASSERT_EQ( 0, ::mkfifo((old / "pipe\nFAKE: injected line").c_str(), 0600) );
		fs::permissions( old / "root-owned.lua", fs::perms::none );
		fs::permissions( old / "locked", fs::perms::none );
	}, setUp );
	fs::permissions( old / "locked", fs::perms::owner_all );
	if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
		GTEST_SKIP() << "the game's process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";
	ASSERT_TRUE( signalled.sent ) << "it did not name what it left out; output:\n" << ending.output;

	// Named below the old folder; a long name by its start and its end.
	std::string deepest = "deep";
	for (int i = 0; i < 64; ++i)
		deepest += "/d";
	const std::string from = "Left out of the old saves carried over from " + old.string() + ", as ";
	expectEndedQuietly( ending,
		from + "neither files, folders nor links: pipe\\nFAKE: injected line\n" +
		from + "they could not be read (Permission denied): locked, root-owned.lua\n" +
		from + "they could not be read " + deepReason + ": " + deepest.substr(0, 22) + "\xe2\x80\xa6" +
			deepest.substr(deepest.size() - 23) + "\n" );
	EXPECT_EQ( std::string::npos, ending.output.find("\nFAKE") ) << "a line of its own";

	expectOldSavesIn( m_saveFolder, old );
	EXPECT_EQ( (std::set<std::string>{"deep", "highscores.lua", "replays", "settings.lua"}), namesIn(m_saveFolder) );
	EXPECT_EQ( std::make_pair(63, 64), testprocess::deepFolders((m_saveFolder / "deep").string()) );
	// The old folder as it was.
	EXPECT_EQ( std::make_pair(2100, 2100), testprocess::deepFolders((old / "deep").string()) );
	EXPECT_EQ( fs::perms::none, fs::status(old / "root-owned.lua").permissions() & fs::perms::all );
	EXPECT_EQ( "i", readFile(old / "locked" / "inner.lua") );
}

/** Writes a save in each of ten folders in one another below folder: n0/save0.dat, n0/n1/save1.dat, ... */
void writeNestedSaves( const fs::path& folder )
{
	fs::path at = folder;
	for (int i = 0; i < 10; ++i)
	{
		at /= "n" + std::to_string( i );
		fs::create_directories( at );
		std::ofstream( at / ("save" + std::to_string(i) + ".dat"), std::ios::binary ) << "save " << i;
	}
}

/** How many of the ten saves of writeNestedSaves folder holds, whole. */
int nestedSaves( const fs::path& folder )
{
	int found = 0;
	fs::path at = folder;
	for (int i = 0; i < 10; ++i)
	{
		at /= "n" + std::to_string( i );
		found += readFile( at / ("save" + std::to_string(i) + ".dat") ) == "save " + std::to_string( i );
	}
	return found;
}

/**
 * A run's step before the program: it runs as user, to whom the private
 * data folder is handed, of mode dataMode there.
 */
std::function<bool()> asUserWithDataFolder( const testprocess::OrdinaryUser& user, mode_t dataMode )
{
	const std::string home = privateDataHome().string();
	return [user, home, dataMode]
	{
		return ::chown( home.c_str(), user.uid, user.gid ) == 0 && ::chmod( home.c_str(), dataMode ) == 0 &&
			user.become();
	};
}

/** Gives path and everything below it, not following links, to user. */
void giveTree( const fs::path& path, const testprocess::OrdinaryUser& user )
{
	ASSERT_EQ( 0, ::lchown(path.c_str(), user.uid, user.gid) );
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(path))
		ASSERT_EQ( 0, ::lchown(e.path().c_str(), user.uid, user.gid) ) << e.path();
}

TEST_F(OldSaves, AReadOnlyOldFolderIsCarriedWholeAndPlayedOnAsAUserOfItsOwn)
{
	// The player's old saves, restored from a read-only disc or backup: the
	// old folder and the folder in it of mode 0555, the files 0444. The
	// game, as a user of its own whom modes bind, carries them over whole
	// at its first start, plays on them and saves; the carried folders are
	// the player's to write (0755), the files too (0644); nothing stays in
	// the folder of copies, and the old folder stays as it was.
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	if (!user.found)
		GTEST_SKIP() << "no user of its own (the tests do not run as root)";
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	// A display that the user may use.
	const testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() );
	RunSetUp setUp;
	setUp.inChild = asUserWithDataFolder( user, 0755 );
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		giveTree( dunor, user );
		for (const fs::directory_entry& e : fs::recursive_directory_iterator(old))
			if (e.is_regular_file())
				fs::permissions( e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read );
		for (const fs::path& folder : {old / "replays", old})
			fs::permissions( folder, fs::perms::all & ~(fs::perms::owner_write | fs::perms::group_write |
				fs::perms::others_write) );
	}, setUp, {"DISPLAY=" + server.display()} );
	expectPlayed( ending );
	EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder.string() + ".copying")) ) << "nothing of the copy stays";
	EXPECT_EQ( m_before, tree(dunor) ) << "the old folder as it was";
	for (const fs::path& folder : {m_saveFolder, m_saveFolder / "replays"})
		EXPECT_EQ( fs::perms(0755), fs::status(folder).permissions() & fs::perms::all ) << folder;
	EXPECT_EQ( fs::perms(0644), fs::status(m_saveFolder / "replays" / "0.dat").permissions() & fs::perms::all );
	// The old modes as the carried ones, to compare the rest.
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(old))
		fs::permissions( e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644) );
	expectCarriedOver( m_saveFolder, old );
}

TEST_F(OldSaves, ADataFolderTheGameMayNotWritePlaysWithoutSavingAndSaysOnceWhy)
{
	// The data folder of mode 0555, the game running as a user of its own
	// whom modes bind: the save folder cannot be made. The game plays to
	// the result all the same and says once why it cannot save, with the
	// system's reason; where old saves are there, one line before says that
	// they are not carried over, advising no move of a folder that is not
	// there. Nothing is made; a start after the data folder is the player's
	// to write carries the old saves over. The start decides this once: where
	// the player makes the data folder writable the moment that line is out,
	// the game still makes nothing and saves nothing, and the next start
	// carries every old file over.
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	if (!user.found)
		GTEST_SKIP() << "no user of its own (the tests do not run as root)";
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const std::string save = m_saveFolder.string();
	const std::string cannotSave = "Could not save in " + save + ": that folder could not be made (Permission denied)\n";
	// A display that the user may use.
	const testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() );
	for (bool oldSaves : {false, true})
	{
		SCOPED_TRACE( oldSaves ? "with old saves" : "without old saves" );
		RunSetUp setUp;
		setUp.inChild = asUserWithDataFolder( user, 0555 );
		// With old saves: mended as soon as the start says it cannot carry them over.
		bool mended = false;
		if (oldSaves)
			setUp.started = [&] (Child& game)
			{
				const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + TIME_LIMIT;
				while (game.output().find("Could not carry the old saves over") == std::string::npos && !game.exited() &&
					std::chrono::steady_clock::now() < until)
					std::this_thread::sleep_for( std::chrono::milliseconds(1) );
				mended = ::chmod( privateDataHome().c_str(), 0755 ) == 0;
			};
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			if (oldSaves)
				writeOldSaves( old );
		}, setUp, {"DISPLAY=" + server.display()} );
		fs::permissions( privateDataHome(), fs::perms(0755) );
		EXPECT_EQ( oldSaves, mended );
		EXPECT_FALSE( user.runsAProcess() ) << "a process of the user outlived the run";
		expectPlayed( ending );
		EXPECT_EQ( std::string(oldSaves ? "Could not carry the old saves over from " + old.string() + " (left as it "
			"was) to " + save + ": the folder " + save + ".copying could not be made (Permission denied). The game "
			"starts without them and cannot save, as that folder could not be made; a start after that is mended "
			"carries them over.\n" : "") + cannotSave, ending.output );
		expectNothingMade();
		if (HasFatalFailure())
			return;
	}
	// The data folder the player's to write again: the old saves come over.
	nextStartCarriesOver( old );
}

TEST_F(OldSaves, TooFewFileDescriptorsForTheCopyEndTheStartAndLoseNoSave)
{
	// The game under limits of open files that let it start but leave too
	// few for the copy's folders in one another: each start ends, saying
	// why, and the next start without the limit carries every save over.
	// The copy opens an entry to read, then its copy to write, so the open
	// that a limit refuses is a read at one limit and a write at the next:
	// limits in pairs fail on both sides, whatever the game holds open
	// before (a read refused must end the start too, not leave the entry
	// out).
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const std::string failed = "Error while initializing: Could not carry the old saves over from " + old.string() +
		" to " + m_saveFolder.string() + ": copying " + old.string() + "/";
	for (rlim_t limit : {12, 13, 24, 25})
	{
		SCOPED_TRACE( "at most " + std::to_string(limit) + " open files" );
		RunSetUp setUp;
		setUp.inChild = [limit]
		{
			const struct rlimit few = {limit, limit};
			return ::setrlimit( RLIMIT_NOFILE, &few ) == 0;
		};
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			if (!fs::exists(old))
			{
				writeOldSaves( old );
				writeNestedSaves( old );
			}
		}, setUp );
		ASSERT_FALSE( ending.timedOut ) << ending.output;
		ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
		ASSERT_NE( NOT_PREPARED, WEXITSTATUS(ending.status) );
		EXPECT_EQ( 1, WEXITSTATUS(ending.status) ) << ending.output;
		EXPECT_EQ( 0u, ending.output.find(failed) ) << ending.output;
		EXPECT_EQ( 1u, occurrences(ending.output, "\n") ) << ending.output;
		EXPECT_NE( std::string::npos, ending.output.find(": Too many open files. Nothing is lost: the old folder stays "
			"as it was, and a start after that is mended carries it over.\n") ) << ending.output;
		expectNothingMade();
		if (HasFatalFailure())
			return;
	}

	// Without the limit: everything.
	nextStartCarriesOver( old );
	EXPECT_EQ( 10, nestedSaves(m_saveFolder) );
}

TEST_F(OldSaves, ALeftoverOfAnEarlierStartThatTheGameMayNotRemoveIsNamedAndTheSavesCarriedPastIt)
{
	// The folder of a copy cut short, left by a run as another user: a
	// folder in it of mode 000 with a file in it, which the game (without
	// the right to pass over modes) may neither enter nor remove. It is no
	// shortage that passes: the first start carries the old saves over
	// beside it and starts, naming it once; later starts say nothing.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path copying = m_saveFolder.string() + ".copying";
	const fs::path obstacle = copying / "0123456789abcdef" / "sub";
	Signalled signalled;
	const RunSetUp setUp = endedOnceShown( signalled, [] {return testprocess::giveUpFileAccessOverride();} );
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		fs::create_directories( obstacle );
		std::ofstream( obstacle / "settings.lua" ) << "x";
		fs::permissions( obstacle, fs::perms::none );
	}, setUp );
	const auto mended = [&]
	{
		std::error_code ignored;
		fs::permissions( obstacle, fs::perms::owner_all, ignored );
		fs::remove_all( copying, ignored );
	};
	if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
	{
		mended();
		GTEST_SKIP() << "the game's process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";
	}
	EXPECT_TRUE( signalled.sent ) << "the game did not start; output:\n" << ending.output;
	expectEndedQuietly( ending, "What an earlier start left in " + copying.string() + " stays there, as it could not "
		"be removed: " + obstacle.string() + ": Permission denied\n" );
	expectOldSavesIn( m_saveFolder, old );
	EXPECT_EQ( m_before, tree(dunor) );
	EXPECT_TRUE( fs::exists(fs::symlink_status(obstacle)) );

	// A later start, the leftover still there, says nothing.
	Signalled again;
	const Ending next = play( nullptr, {}, endedOnceShown(again, [] {return testprocess::giveUpFileAccessOverride();}) );
	EXPECT_TRUE( again.sent ) << next.output;
	expectEndedQuietly( next, "" );
	mended();
}

TEST_F(OldSaves, AnOldFolderThatIsNoFolderIsNothingToCarryAndTheGameStarts)
{
	// Dunor/Pelzor as a file, a named pipe, a link to a file, or a link that
	// leads nowhere (a drive not mounted): the first start names it in one
	// line (a link with where it leads) and starts on a new save folder;
	// later starts say nothing. It stays as it was.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const std::string none = "No old saves carried over from " + old.string() + ": it is ";
	const struct
	{
		const char*								name;
		std::function<void()>					make;
		std::string								told;
	} CASES[] = {
		{"a file", [&] {std::ofstream( old ) << "not a folder";}, none + "a file, not a folder.\n"},
		{"a named pipe", [&] {ASSERT_EQ( 0, ::mkfifo(old.c_str(), 0600) );},
			none + "a named pipe, a socket or a device, not a folder.\n"},
		{"a link to a file", [&] {std::ofstream( dunor / "saves.txt" ) << "x"; fs::create_symlink( "saves.txt", old );},
			none + "a link to saves.txt, which leads to a file, not a folder.\n"},
		{"a link that leads nowhere", [&] {fs::create_directory_symlink( "/nonexistent/usb/Pelzor", old );},
			none + "a link to /nonexistent/usb/Pelzor, which leads nowhere.\n"},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		platform::PosixFileManager().remove( dunor.c_str() );
		Signalled signalled;
		const Ending ending = firstStart( [&] (const fs::path&) {c.make();}, endedOnceShown(signalled) );
		ASSERT_TRUE( signalled.sent ) << "the game did not start; output:\n" << ending.output;
		expectEndedQuietly( ending, c.told );
		EXPECT_TRUE( fs::is_directory(fs::symlink_status(m_saveFolder)) );
		EXPECT_FALSE( fs::exists(fs::symlink_status(m_saveFolder.string() + ".copying")) );
		EXPECT_EQ( m_before, tree(dunor) );

		Signalled again;
		const Ending next = play( nullptr, {}, endedOnceShown(again) );
		ASSERT_TRUE( again.sent ) << next.output;
		expectEndedQuietly( next, "" );
		EXPECT_EQ( m_before, tree(dunor) );
		if (HasFatalFailure())
			return;
	}
}

TEST_F(OldSaves, ASaveFolderThatIsALinkLeadingNowhereIsNamedWhateverElseIsThere)
{
	// com.dunor.pelzor-autoplay leads to a drive not mounted, while the old
	// folder is there too (and a leftover of a copy): the start ends with the
	// line that names the link and where it leads, and nothing is copied or
	// made through it.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path copying = m_saveFolder.string() + ".copying";
	const fs::path target = privateDataHome() / "unmounted" / "saves";
	for (bool leftover : {false, true})
	{
		SCOPED_TRACE( leftover ? "and a leftover of a copy" : "the old folder" );
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			if (!fs::exists(old))
				writeOldSaves( old );
			fs::create_directory_symlink( target, m_saveFolder );
			if (leftover)
				fs::create_directories( copying / "0123456789abcdef" );
		} );
		ASSERT_FALSE( ending.timedOut ) << ending.output;
		ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
		EXPECT_EQ( 1, WEXITSTATUS(ending.status) ) << ending.output;
		EXPECT_EQ( "Error while initializing: The save folder " + m_saveFolder.string() + " is a link to " +
			target.string() + ", which leads nowhere. Remove the link, or make it lead to a folder, and start the "
			"game again.\n", ending.output );
		EXPECT_EQ( target, fs::read_symlink(m_saveFolder) );
		EXPECT_FALSE( fs::exists(fs::symlink_status(target.parent_path())) );
		EXPECT_EQ( leftover, fs::exists(copying / "0123456789abcdef") );
		EXPECT_EQ( m_before, tree(dunor) );
		fs::remove( m_saveFolder );
		fs::remove_all( copying );
	}
}

TEST_F(OldSaves, AShortageOfTheSystemWhileCarryingEndsTheStartSayingWhyAndLeavesNothing)
{
	// The system refuses a call of the copy for a shortage (as a filter of
	// the game's calls makes it): memory as a folder of the copy is
	// finished, room as the folder of copies is made or as the copy is
	// renamed into place. Each start ends with the system's reason, and
	// nothing of the copy stays; the next start carries everything over.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const std::string copies = m_saveFolder.string() + ".copying";
	const struct
	{
		const char*	name;
		long		call;
		int			err;
		/** The reason the line gives, up to the copy's name ("<hex>") where it names one. */
		std::string	reason;
	} CASES[] = {
		{"memory as a folder is finished", SYS_fchmod, ENOMEM,
			"copying " + (old / "replays").string() + ": Cannot allocate memory"},
		{"room for the folder of copies", SYS_mkdir, ENOSPC,
			"the folder " + copies + " could not be made (No space left on device)"},
		{"room to rename the copy", SYS_renameat2, EDQUOT,
			"the copy " + copies + "/<hex> could not be renamed to it (Disk quota exceeded)"},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		RunSetUp setUp;
		setUp.inChild = [&c] {return testprocess::failSystemCall( c.call, c.err );};
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			if (!fs::exists(old))
				writeOldSaves( old );
		}, setUp );
		if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
			GTEST_SKIP() << "no system call filter here";
		std::string output = ending.output;
		const size_t hex = output.find( copies + "/" );
		if (hex != std::string::npos && output.size() >= hex + copies.size() + 17)
			output.replace( hex + copies.size() + 1, 16, "<hex>" );
		Ending shown = ending;
		shown.output = output;
		expectCarryFailed( shown, old, m_saveFolder, c.reason );
		expectNothingMade();
		if (HasFatalFailure())
			return;
	}
	nextStartCarriesOver( old );
}

TEST_F(OldSaves, ALeftoverBesideASaveFolderOfSavesIsGoneWithoutAWordWhenTheOldFolderRefusesItsLock)
{
	// A start cut short after its copy was in place left the empty folder
	// of copies; the save folder holds the player's saves; the old folder
	// refuses its lock (mode 000 for a game without the right to pass over
	// modes). No line at all (none that would lead the player to remove the
	// save folder): the game plays on the saves, the leftover goes.
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path copying = m_saveFolder.string() + ".copying";
	Signalled signalled;
	const Ending ending = firstStart( [&] (const fs::path&)
	{
		writeOldSaves( old );
		fs::permissions( old, fs::perms::none );
		writeOldSaves( m_saveFolder );
		fs::create_directories( copying );
	}, endedOnceShown(signalled, [] {return testprocess::giveUpFileAccessOverride();}) );
	fs::permissions( old, fs::perms::owner_all );
	if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
		GTEST_SKIP() << "the game's process cannot give up CAP_DAC_OVERRIDE: mode bits do not hold for it";
	EXPECT_TRUE( signalled.sent ) << "the game did not start; output:\n" << ending.output;
	expectEndedQuietly( ending, "" );
	expectOldSavesIn( m_saveFolder, old );
	EXPECT_FALSE( fs::exists(fs::symlink_status(copying)) );
}

/** What a game says once when it cannot save in the save folder at folder, which its start could not make for reason. */
std::string cannotSaveLine( const fs::path& folder, const std::string& reason )
{
	return "Could not save in " + folder.string() + ": that folder could not be made (" + reason + ")\n";
}

/**
 * What a start says when it could not carry the old saves of the data
 * folder data over for reason, and could not make the save folder there.
 */
std::string cannotCarryLine( const fs::path& data, const std::string& reason )
{
	return "Could not carry the old saves over from " + (data / "Dunor" / "Pelzor").string() + " (left as it was) to " +
		(data / JU_GAME_AUTOPLAY_IDENTIFIER).string() + ": " + reason + ". The game starts without them and cannot "
		"save, as that folder could not be made; a start after that is mended carries them over.\n";
}

TEST_F(OldSaves, ASaveFolderThatCouldNotBeMadeForGoodLetsTheGamePlayWhileWhatStandsThereStopsIt)
{
	// The data folder a file, or a folder below one; root's data folder of
	// mode 0700, holding old saves, which the game as a user of its own may
	// not search: the save folder could not be made, for a cause that
	// lasts. The game plays all the same (ended here once its window
	// shows, as its quit ends it) and its save says once why, with the
	// system's reason; old saves there are not carried over, one line
	// before says so. Beside them, as they were: the data folder that the
	// user may not write, another copy running, a save folder there that
	// the game may not read, a file or a link to one in its place, a link
	// leading nowhere, and a shortage while the old saves are carried; a
	// link that cannot be followed (to a name too long, to itself) stops
	// the start as the link leading nowhere does, naming it.
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	if (!user.found)
		GTEST_SKIP() << "no user of its own (the tests do not run as root)";
	const fs::path home = privateDataHome();
	const fs::path dunor = home / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const fs::path file = home / "data-file";
	const std::string save = m_saveFolder.string();
	const std::string identifier = JU_GAME_AUTOPLAY_IDENTIFIER;
	const auto cannotSave = &cannotSaveLine;
	const auto cannotCarry = [&] (const std::string& reason) {return cannotCarryLine( home, reason );};
	const std::string stopped = "Error while initializing: ";
	const std::string removeLink = ". Remove the link, or make it lead to a folder, and start the game again.\n";
	const std::string longName( 300, 'n' );
	const std::string homeText = home.string();
	const testprocess::OrdinaryUser asUser = user;
	// As the user, in root's data folder of mode 0700.
	const std::function<bool()> inRootsFolder = [homeText, asUser]
	{
		return ::chown( homeText.c_str(), 0, 0 ) == 0 && ::chmod( homeText.c_str(), 0700 ) == 0 && asUser.become();
	};
	std::unique_ptr<FolderLockHeld> held;
	const struct
	{
		const char*								name;
		/** Makes what the case needs, given the emptied save folder. */
		std::function<void()>					prepare;
		std::function<bool()>					inChild;
		std::vector<std::string>				variables;
		/** Whether the game plays (else its start ends with status 1). */
		bool									plays;
		std::string								told;
	} CASES[] = {
		{"a data folder that is a file", [&] {fs::remove( m_saveFolder ); std::ofstream( file ) << "x";}, nullptr,
			{"XDG_DATA_HOME=" + file.string()}, true,
			cannotSave( (file / identifier).string(), "Not a directory" )},
		{"a data folder below a file, as a user", [&] {fs::remove( m_saveFolder ); std::ofstream( file ) << "x";},
			asUserWithDataFolder( user, 0755 ), {"XDG_DATA_HOME=" + (file / "data").string()}, true,
			cannotSave( (file / "data" / identifier).string(), "Not a directory" )},
		{"root's data folder of mode 0700 holding old saves, as a user",
			[&] {fs::remove( m_saveFolder ); writeOldSaves( old );}, inRootsFolder, {}, true,
			cannotCarry( "that folder could not be looked at (Permission denied)" ) +
			cannotSave( save, "Permission denied" )},
		// Beside them, as they were.
		{"a data folder of mode 0555 holding old saves, as a user",
			[&] {fs::remove( m_saveFolder ); writeOldSaves( old );},
			asUserWithDataFolder( user, 0555 ), {}, true,
			cannotCarry( "the folder " + save + ".copying could not be made (Permission denied)" ) +
			cannotSave( save, "Permission denied" )},
		{"another copy running", [&] {held.reset( new FolderLockHeld(m_saveFolder) );}, nullptr, {}, false,
			stopped + "The game is already running: another copy uses the save folder " + save + ". Only one copy "
			"can run at a time.\n"},
		{"a save folder there that it may not read",
			[&] {fs::permissions( m_saveFolder, fs::perms::owner_write | fs::perms::owner_exec );},
			[] {return testprocess::giveUpFileAccessOverride();}, {}, false,
			stopped + "Failed to lock the save folder " + save + " with errno " + std::to_string( EACCES ) + ": without "
			"the lock a second copy of the game could use the same saves.\n"},
		{"a file in its place", [&] {fs::remove( m_saveFolder ); std::ofstream( m_saveFolder ) << "x";}, nullptr, {},
			false, stopped + "The save folder " + save + " is a file, not a folder. Move it aside and start the game "
			"again.\n"},
		{"a link to a file in its place",
			[&] {fs::remove( m_saveFolder ); std::ofstream( file ) << "x"; fs::create_symlink( file, m_saveFolder );},
			nullptr, {}, false,
			stopped + "The save folder " + save + " is a link to " + file.string() + ", which leads to a file, not a "
			"folder" + removeLink},
		{"a link leading nowhere in its place",
			[&] {fs::remove( m_saveFolder ); fs::create_directory_symlink( home / "unmounted", m_saveFolder );}, nullptr,
			{}, false, stopped + "The save folder " + save + " is a link to " + (home / "unmounted").string() + ", which "
			"leads nowhere" + removeLink},
		// Links that cannot be followed stand in its place as well.
		{"a link to a name of 300 bytes in its place",
			[&] {fs::remove( m_saveFolder ); fs::create_directory_symlink( longName, m_saveFolder );}, nullptr,
			{}, false, stopped + "The save folder " + save + " is a link to " + lang::shownPath( longName.c_str() ).c_str() +
			", which cannot be followed (File name too long)" + removeLink},
		{"a link to itself in its place",
			[&] {fs::remove( m_saveFolder ); fs::create_directory_symlink( identifier, m_saveFolder );}, nullptr,
			{}, false, stopped + "The save folder " + save + " is a link to " + identifier + ", which cannot be followed "
			"(Too many levels of symbolic links)" + removeLink},
		{"no room for the folder of copies", [&] {fs::remove( m_saveFolder ); writeOldSaves( old );},
			[] {return testprocess::failSystemCall( SYS_mkdir, ENOSPC );}, {}, false,
			stopped + "Could not carry the old saves over from " + old.string() + " to " + save + ": the folder " + save +
			".copying could not be made (No space left on device). Nothing is lost: the old folder stays as it was, "
			"and a start after that is mended carries it over.\n"},
	};
	// A display that the user may use.
	const testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() );
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		std::map<std::string, std::string> before;
		Signalled signalled;
		RunSetUp setUp;
		setUp.inChild = c.inChild;
		setUp.started = [&] (Child& game)
		{
			signalled = signalAt( game, [&] {return windowTitled( server.display(), AUTOPLAY_WINDOW, true );}, SIGTERM );
		};
		setUp.saveFolder = [&] (const fs::path&)
		{
			c.prepare();
			before = tree( home );
		};
		std::vector<std::string> variables = c.variables;
		variables.push_back( "DISPLAY=" + server.display() );
		const Ending ending = play( nullptr, variables, setUp );
		held.reset();
		const std::map<std::string, std::string> after = tree( home );
		// What the case made goes: the next starts on an emptied save folder.
		std::error_code ignored;
		EXPECT_TRUE( ::chown(home.c_str(), ::geteuid(), ::getegid()) == 0 && ::chmod(home.c_str(), 0700) == 0 );
		fs::permissions( m_saveFolder, fs::perms::owner_all, ignored );
		if (!fs::is_directory(fs::symlink_status(m_saveFolder, ignored)))
			fs::remove( m_saveFolder, ignored );
		fs::remove( file, ignored );
		platform::PosixFileManager().remove( dunor.c_str() );
		if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == NOT_PREPARED)
		{
			std::printf( "note: %s: the game's process could not be prepared (no filter of its calls, or it cannot "
				"give up CAP_DAC_OVERRIDE)\n", c.name );
			continue;
		}
		ASSERT_FALSE( ending.timedOut ) << ending.output;
		ASSERT_TRUE( WIFEXITED(ending.status) ) << "status " << ending.status << "; output:\n" << ending.output;
		EXPECT_EQ( c.plays, signalled.sent ) << ending.output;
		EXPECT_EQ( c.plays ? 0 : 1, WEXITSTATUS(ending.status) ) << ending.output;
		EXPECT_EQ( c.told, ending.output );
		// Nothing made, and the old saves as they were.
		EXPECT_EQ( before, after );
	}
}

TEST_F(OldSaves, ACopyThatCouldNotMakeItsSaveFolderSavesNothingInTheOneAnotherCopyMadeSince)
{
	// Copy A starts where its save folder cannot be made, for a cause that
	// lasts: its data folder a file, below a file, one it may not search
	// (root's, of mode 0700, as a user of its own), or one of mode 0555 (as
	// a user). A plays to its level's result (a copy of the autoplay
	// program that stays there) and says once why it cannot save. Then the
	// cause is mended, and copy B makes the save folder, carries the old
	// saves over into it and holds its lock (B is held still there). A's
	// next save (its settings as it ends) lands nowhere: B's files are byte
	// for byte what B wrote, and A said once why it cannot save.
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	if (!user.found)
		GTEST_SKIP() << "no user of its own (the tests do not run as root)";
	const fs::path home = privateDataHome();
	const fs::path file = home / "file";
	const std::string identifier = JU_GAME_AUTOPLAY_IDENTIFIER;
	// A stays at its result until the test ends it.
	const ProgramFolderCopy copy;
	const std::string autoplay = copy.script( "scripts/autoplay.lua" );
	ASSERT_NE( "<no decrypt>", autoplay ) << "no copy of the autoplay program";
	ASSERT_TRUE( copy.writeScript("scripts/autoplay.lua", autoplay + "\nexitAfterResult = 3600\n") );
	// The user may run the copy, and pass the private data folder (root's).
	ASSERT_EQ( 0, ::chmod(fs::path(copy.program()).parent_path().parent_path().c_str(), 0755) );
	ASSERT_EQ( 0, ::chmod(home.c_str(), 0755) );
	const testprocess::OrdinaryUser asUser = user;
	const std::function<bool()> becomeUser = [asUser] {return asUser.become();};
	const auto cannotSave = [&] (const fs::path& data, const std::string& reason)
	{
		return cannotSaveLine( data / identifier, reason );
	};
	const auto& cannotCarry = cannotCarryLine;
	const fs::path data = home / "data";
	const struct
	{
		const char*				name;
		/** The data folder of both copies. */
		fs::path				dataFolder;
		bool					asUser;
		/** Makes the cause, before A starts; mends it after, old saves in the data folder, before B starts. */
		std::function<void()>	cause, mend;
		/** What A says. */
		std::string				told;
	} CASES[] = {
		{"a data folder that is a file", data, false, [&] {std::ofstream( data ) << "x";},
			[&] {fs::remove( data ); writeOldSaves( data / "Dunor" / "Pelzor" );}, cannotSave( data, "Not a directory" )},
		{"a data folder below a file, as a user", file / "data", true, [&] {std::ofstream( file ) << "x";},
			[&] {fs::remove( file ); writeOldSaves( file / "data" / "Dunor" / "Pelzor" ); giveTree( file, user );},
			cannotSave( file / "data", "Not a directory" )},
		{"root's data folder of mode 0700 holding old saves, as a user", data, true,
			[&] {writeOldSaves( data / "Dunor" / "Pelzor" ); fs::permissions( data, fs::perms::owner_all );},
			[&] {giveTree( data, user ); fs::permissions( data, fs::perms(0755) );},
			cannotCarry( data, "that folder could not be looked at (Permission denied)" ) +
			cannotSave( data, "Permission denied" )},
		{"a data folder of mode 0555 holding old saves, as a user", data, true,
			[&] {writeOldSaves( data / "Dunor" / "Pelzor" ); giveTree( data, user ); fs::permissions( data, fs::perms(0555) );},
			[&] {fs::permissions( data, fs::perms(0755) );},
			cannotCarry( data, "the folder " + (data / identifier).string() + ".copying could not be made (Permission "
				"denied)" ) + cannotSave( data, "Permission denied" )},
	};
	// A display that the user may use.
	const testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() );
	typedef std::chrono::steady_clock Clock;
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		const fs::path saveFolder = c.dataFolder / identifier;
		const fs::path old = c.dataFolder / "Dunor" / "Pelzor";
		const std::vector<std::string> variables = {"XDG_DATA_HOME=" + c.dataFolder.string(),
			"DISPLAY=" + server.display()};
		const std::function<bool()> inChild = c.asUser ? becomeUser : nullptr;
		c.cause();
		std::unique_ptr<Child> a( new Child(copy.program(), variables, inChild) );
		ASSERT_TRUE( a->started() ) << a->failure();
		// A at its result, where its save failed.
		const Clock::time_point until = Clock::now() + TIME_LIMIT;
		while (a->output().find("Could not save in ") == std::string::npos && !a->exited() && Clock::now() < until)
			std::this_thread::sleep_for( std::chrono::milliseconds(50) );
		const bool atResult = !a->exited() && a->output().find("Could not save in ") != std::string::npos;
		std::map<std::string, std::string> written, after;
		bool held = false;
		std::unique_ptr<Child> b;
		if (atResult)
		{
			c.mend();
			b.reset( new Child(JU_GAME_AUTOPLAY_PROGRAM, variables, inChild) );
			while (!(held = holdsFolderLock(b->pid(), saveFolder)) && !b->exited() && Clock::now() < until + TIME_LIMIT)
				std::this_thread::sleep_for( std::chrono::milliseconds(20) );
			// B's files as B wrote them: nothing more of B's while it is held still.
			b->signal( SIGSTOP );
			while (held && !isStopped(b->pid()) && Clock::now() < until + TIME_LIMIT)
				std::this_thread::sleep_for( std::chrono::milliseconds(5) );
			if (held)
				written = tree( saveFolder );
		}
		// A saves as it ends.
		a->signal( SIGTERM );
		const bool aEnded = endsBy( *a, Clock::now() + TIME_LIMIT );
		if (held)
		{
			after = tree( saveFolder );
			// What B wrote: the old saves, carried over.
			expectOldSavesIn( saveFolder, old );
		}
		if (b)
		{
			b->signal( SIGCONT );
			b->signal( SIGTERM );
			EXPECT_TRUE( endsBy(*b, Clock::now() + TIME_LIMIT) ) << "B did not end; its output:\n" << b->output();
		}
		const std::string aOutput = a->output(), bOutput = b ? b->output() : std::string();
		const int aStatus = a->status(), bStatus = b ? b->status() : -1;
		a.reset();
		b.reset();
		// The next case starts without them.
		std::error_code ignored;
		for (const fs::path& made : {data, file})
		{
			fs::permissions( made, fs::perms::owner_all, ignored );
			platform::PosixFileManager().remove( made.c_str() );
		}

		ASSERT_TRUE( atResult ) << "A did not come to its result, saying it cannot save; its output:\n" << aOutput;
		ASSERT_TRUE( held ) << "B did not hold the save folder's lock; its output:\n" << bOutput;
		ASSERT_TRUE( aEnded ) << "A did not end; its output:\n" << aOutput;
		EXPECT_TRUE( WIFEXITED(aStatus) && WEXITSTATUS(aStatus) == 0 ) << "status " << aStatus << "; output:\n" << aOutput;
		EXPECT_EQ( c.told, aOutput );
		EXPECT_EQ( written, after ) << "A saved in B's folder";
		EXPECT_TRUE( WIFEXITED(bStatus) && WEXITSTATUS(bStatus) == 0 ) << "status " << bStatus << "; output:\n" << bOutput;
		EXPECT_EQ( "", bOutput );
	}
}

TEST_F(OldSaves, TheCarriedSavesHaveTheirModesLessTheUmaskAndSetIdAsAUserOfItsOwn)
{
	// The game, as a user of its own under the umask 022 and then 077,
	// carries old saves of many modes over: folders and files alike keep
	// their bits less what the umask takes and less the set-user-id and
	// set-group-id bits, with the owner's read and write (and search, on a
	// folder). It is ended once the save folder is in place.
	const testprocess::OrdinaryUser user = testprocess::OrdinaryUser::ofItsOwn();
	if (!user.found)
		GTEST_SKIP() << "no user of its own (the tests do not run as root)";
	const fs::path dunor = privateDataHome() / "Dunor";
	const fs::path old = dunor / "Pelzor";
	const struct
	{
		/** Below the old folder, which is "" (of mode 0555). */
		const char*	name;
		bool		folder;
		mode_t		mode;
		/** The carried mode under the umask 022, and under 077. */
		mode_t		at022, at077;
	} CASES[] = {
		{"", true, 0555, 0755, 0700},
		{"d0777", true, 0777, 0755, 0700},
		{"d1777", true, 01777, 01755, 01700},
		{"d2775", true, 02775, 0755, 0700},
		{"d0700", true, 0700, 0700, 0700},
		{"f0777", false, 0777, 0755, 0700},
		{"f0666", false, 0666, 0644, 0600},
		{"f4755", false, 04755, 0755, 0700},
		{"f2755", false, 02755, 0755, 0700},
		{"f0444", false, 0444, 0644, 0600},
	};
	// A display that the user may use.
	const testprocess::XServer server;
	ASSERT_FALSE( server.display().empty() );
	for (mode_t umask : {mode_t(022), mode_t(077)})
	{
		SCOPED_TRACE( umask == 022 ? "umask 022" : "umask 077" );
		Signalled signalled;
		RunSetUp setUp;
		const std::function<bool()> asUser = asUserWithDataFolder( user, 0755 );
		setUp.inChild = [asUser, umask]
		{
			::umask( umask );
			return asUser();
		};
		setUp.started = [&] (Child& game)
		{
			signalled = signalAt( game, [&] {return fs::exists(m_saveFolder);}, SIGTERM );
		};
		const Ending ending = firstStart( [&] (const fs::path&)
		{
			platform::PosixFileManager().remove( old.c_str() );
			writeOldSaves( old );
			for (const auto& c : CASES)
			{
				if (c.folder)
					fs::create_directories( old / c.name );
				else
					std::ofstream( old / c.name ) << "saved " << c.name;
			}
			giveTree( dunor, user );
			// After the owner: a change of owner takes the set-id bits.
			for (const auto& c : CASES)
				ASSERT_EQ( 0, ::chmod((old / c.name).c_str(), c.mode) ) << c.name;
		}, setUp, {"DISPLAY=" + server.display()} );
		ASSERT_TRUE( signalled.sent ) << ending.output;
		expectEndedQuietly( ending, "" );
		for (const auto& c : CASES)
		{
			struct stat st;
			ASSERT_EQ( 0, ::lstat((m_saveFolder / c.name).c_str(), &st) ) << c.name;
			EXPECT_EQ( c.folder, S_ISDIR(st.st_mode) ) << c.name;
			char carried[8], expected[8];
			std::snprintf( carried, sizeof(carried), "%04o", unsigned(st.st_mode & 07777) );
			std::snprintf( expected, sizeof(expected), "%04o", unsigned(umask == 022 ? c.at022 : c.at077) );
			EXPECT_STREQ( expected, carried ) << (*c.name ? c.name : "the save folder") << " of mode " << std::oct <<
				c.mode;
		}
		EXPECT_EQ( m_before, tree(dunor) ) << "the old folder as it was";
		if (HasFatalFailure())
			return;
	}
}

} // namespace
