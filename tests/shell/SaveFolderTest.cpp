// Carrying the older save folder over: starts that run at once copy it
// whole, one at a time, and a start cut short anywhere is made good by the
// next one; the older folder itself is only ever read.
#include "platform/FakeFileManager.h"

#include <framework/shell/SaveFolder.h>
#include <platform/linux/PosixFileManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using platformtest::FakeFileManager;

const char* const IDENTIFIER = "org.example.test";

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

TEST(SaveFolder, StartsAtOnceCarryTheOlderFolderOverWhole)
{
	char pattern[] = "/tmp/ju-save-folder-XXXXXX";
	ASSERT_NE( nullptr, ::mkdtemp(pattern) );
	const fs::path data = pattern;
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
	std::vector<std::thread> starts;
	for (int i = 0; i < STARTS; ++i)
		starts.emplace_back( [&, i]
		{
			platform::PosixFileManager files;
			started.wait();
			results[i] = SaveFolder::prepare( files, data.c_str(), IDENTIFIER, "Dunor", "Pelzor" ).c_str();
		} );
	go.set_value();
	for (std::thread& t : starts)
		t.join();

	const fs::path saveFolder = data / IDENTIFIER;
	for (const std::string& result : results)
		EXPECT_EQ( saveFolder.string(), result );
	EXPECT_EQ( before, filesBelow(saveFolder) );
	EXPECT_EQ( before, filesBelow(old) );
	// Nothing else beside them.
	std::vector<std::string> names;
	for (const fs::directory_entry& e : fs::directory_iterator(data))
		names.push_back( e.path().filename().string() );
	std::sort( names.begin(), names.end() );
	EXPECT_EQ( (std::vector<std::string>{"Dunor", IDENTIFIER}), names );
	fs::remove_all( data );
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
			SaveFolder::prepare( files, "/data", IDENTIFIER, "Pub", "Prod" );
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
		EXPECT_EQ( "/data/" + std::string(IDENTIFIER), SaveFolder::prepare(files, "/data", IDENTIFIER, "Pub", "Prod").c_str() );
		EXPECT_EQ( carried, files.paths() );
		EXPECT_EQ( "old settings", files.fileData(std::string("/data/") + IDENTIFIER + "/settings.lua") );
		ASSERT_LT( n, 50 );
	}
}

} // namespace
