// What a save folder is for a run (platform::FileManager::saveFolderState),
// over the in-memory folders: there (held open as the look found it),
// missing (made where asked, and told whether this call made it), out of
// reach for good, something in its way (also what appeared while it was
// made), or a shortage (also while a link was followed, or the folder
// opened).
#include "platform/FakeFileManager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using platformtest::FakeFileManager;

TEST(SaveFolderState, TellsWhatTheFolderIsAndMakesOnlyWhatNothingBarsFromBeingMade)
{
	typedef platform::FileManager FM;
	const std::string save = "/data/save";
	const auto lookAtFails = [save]( int err )
	{
		return [save, err]( FakeFileManager& f ) {f.failLookAt( save, err );};
	};
	const auto makingFails = []( int err )
	{
		return [err]( FakeFileManager& f ) {f.failAt( 1, err );};
	};
	const struct
	{
		const char*								name;
		std::function<void(FakeFileManager&)>	make;
		/** What it is without making it, and when asked to make it. */
		FM::SaveFolderKind						looked, made;
		/** The error number of the state when made (OUT_OF_REACH, SHORTAGE), or of the link that stands in the way. */
		int										error;
		/** The folders there afterwards when asked to make it. */
		std::vector<std::string>				paths;
		/** Whether the call asked to make it made it. */
		bool									madeIt = false;
		/** For THERE: the folder held open (else why it could not be opened: error). */
		std::string								opened = std::string();
	} CASES[] = {
		{"a folder", [save] (FakeFileManager& f) {f.addFolder( save );}, FM::THERE, FM::THERE, 0, {"/data", save},
			false, save},
		{"a link to a folder", [] (FakeFileManager& f) {f.addFolder( "/data/real" ); f.addLink( "/data/save", "real" );},
			FM::THERE, FM::THERE, 0, {"/data", "/data/real", save}, false, "/data/real"},
		{"a folder that may not be opened", [save] (FakeFileManager& f) {f.addFolder( save ); f.failOpen( save, EACCES );},
			FM::THERE, FM::THERE, EACCES, {"/data", save}},
		{"EMFILE opening it", [save] (FakeFileManager& f) {f.addFolder( save ); f.failOpen( save, EMFILE );},
			FM::THERE, FM::THERE, EMFILE, {"/data", save}},
		{"ENOMEM opening it", [save] (FakeFileManager& f) {f.addFolder( save ); f.failOpen( save, ENOMEM );},
			FM::THERE, FM::THERE, ENOMEM, {"/data", save}},
		{"nothing, in a folder", [] (FakeFileManager& f) {f.addFolder( "/data" );}, FM::MISSING, FM::THERE, 0,
			{"/data", save}, true, save},
		{"nothing, nor the folders above", [] (FakeFileManager&) {}, FM::MISSING, FM::THERE, 0, {"/data", save}, true,
			save},
		// What another made while this one made it: looked at once more.
		{"a folder made meanwhile", [save] (FakeFileManager& f) {f.addFolder( "/data" );
			f.before( "createFolder " + save, [&f, save] {f.addFolder( save );} );}, FM::MISSING, FM::THERE, 0,
			{"/data", save}, false, save},
		{"a file made meanwhile", [save] (FakeFileManager& f) {f.addFolder( "/data" );
			f.before( "createFolder " + save, [&f, save] {f.addFile( save, "x" );} );}, FM::MISSING, FM::IN_THE_WAY, 0,
			{"/data", save}},
		{"a link leading nowhere made meanwhile", [save] (FakeFileManager& f) {f.addFolder( "/data" );
			f.before( "createFolder " + save, [&f, save] {f.addLink( save, "/media/usb" );} );}, FM::MISSING,
			FM::IN_THE_WAY, ENOENT, {"/data", save}},
		{"a file", [save] (FakeFileManager& f) {f.addFile( save, "x" );}, FM::IN_THE_WAY, FM::IN_THE_WAY, 0,
			{"/data", save}},
		{"a named pipe", [save] (FakeFileManager& f) {f.addSpecial( save );}, FM::IN_THE_WAY, FM::IN_THE_WAY, 0,
			{"/data", save}},
		{"a link to a file", [] (FakeFileManager& f) {f.addFile( "/data/x", "x" ); f.addLink( "/data/save", "x" );},
			FM::IN_THE_WAY, FM::IN_THE_WAY, 0, {"/data", save, "/data/x"}},
		{"a link leading nowhere", [save] (FakeFileManager& f) {f.addLink( save, "/media/usb" );}, FM::IN_THE_WAY,
			FM::IN_THE_WAY, ENOENT, {"/data", save}},
		{"a link in a circle", [save] (FakeFileManager& f) {f.addLink( save, "save" );}, FM::IN_THE_WAY, FM::IN_THE_WAY,
			ELOOP, {"/data", save}},
		// A link whose following failed for a shortage: it may lead to a folder.
		{"ENOMEM following a link", [save] (FakeFileManager& f) {f.addFolder( "/data/real" ); f.addLink( save, "real" );
			f.failLookAt( "/data/real", ENOMEM );}, FM::SHORTAGE, FM::SHORTAGE, ENOMEM, {"/data", "/data/real", save}},
		{"EMFILE following a link", [save] (FakeFileManager& f) {f.addFolder( "/data/real" ); f.addLink( save, "real" );
			f.failLookAt( "/data/real", EMFILE );}, FM::SHORTAGE, FM::SHORTAGE, EMFILE, {"/data", "/data/real", save}},
		{"EIO following a link", [save] (FakeFileManager& f) {f.addFolder( "/data/real" ); f.addLink( save, "real" );
			f.failLookAt( "/data/real", EIO );}, FM::IN_THE_WAY, FM::IN_THE_WAY, EIO, {"/data", "/data/real", save}},
		{"ENOTDIR looking at it (a file on the way)", lookAtFails( ENOTDIR ), FM::OUT_OF_REACH, FM::OUT_OF_REACH, ENOTDIR,
			{}},
		{"EACCES looking at it", lookAtFails( EACCES ), FM::OUT_OF_REACH, FM::OUT_OF_REACH, EACCES, {}},
		{"ELOOP looking at it", lookAtFails( ELOOP ), FM::OUT_OF_REACH, FM::OUT_OF_REACH, ELOOP, {}},
		{"ENAMETOOLONG looking at it", lookAtFails( ENAMETOOLONG ), FM::OUT_OF_REACH, FM::OUT_OF_REACH, ENAMETOOLONG, {}},
		{"EIO looking at it", lookAtFails( EIO ), FM::OUT_OF_REACH, FM::OUT_OF_REACH, EIO, {}},
		{"ENOMEM looking at it", lookAtFails( ENOMEM ), FM::SHORTAGE, FM::SHORTAGE, ENOMEM, {}},
		{"EACCES making it", makingFails( EACCES ), FM::MISSING, FM::OUT_OF_REACH, EACCES, {}},
		{"EROFS making it", makingFails( EROFS ), FM::MISSING, FM::OUT_OF_REACH, EROFS, {}},
		{"ENOSPC making it", makingFails( ENOSPC ), FM::MISSING, FM::SHORTAGE, ENOSPC, {}},
		{"EDQUOT making it", makingFails( EDQUOT ), FM::MISSING, FM::SHORTAGE, EDQUOT, {}},
	};
	for (const auto& c : CASES)
	{
		SCOPED_TRACE( c.name );
		FakeFileManager files;
		c.make( files );
		const std::vector<std::string> before = files.paths();
		const FM::SaveFolderState looked = files.saveFolderState( save.c_str(), false );
		EXPECT_EQ( c.looked, looked.kind );
		EXPECT_EQ( before, files.paths() ) << "made without being asked to";
		const FM::SaveFolderState made = files.saveFolderState( (save + "/").c_str(), true );
		EXPECT_EQ( c.made, made.kind );
		EXPECT_EQ( c.error, made.kind == FM::IN_THE_WAY ? made.found.linkError : made.error );
		EXPECT_EQ( c.paths, files.paths() );
		EXPECT_EQ( c.madeIt, made.made );
		// Held open where it is there, as the look found it.
		EXPECT_EQ( c.opened, made.folder ? files.pathOf(*made.folder) : std::string() );
		EXPECT_EQ( c.looked == FM::THERE ? c.opened : "", looked.folder ? files.pathOf(*looked.folder) : std::string() );
	}
}

TEST(SaveFolderState, TheFolderHandedOnIsTheOneTheLookOpenedWhereverItsPathLeadsSince)
{
	// One look opens it: what takes its path afterwards is another folder.
	typedef platform::FileManager FM;
	FakeFileManager files;
	files.addFile( "/data/save/settings.lua", "mine" );
	const FM::SaveFolderState state = files.saveFolderState( "/data/save", true );
	ASSERT_EQ( FM::THERE, state.kind );
	ASSERT_TRUE( state.folder );
	EXPECT_EQ( (std::vector<std::string>{"openFolder /data/save"}), files.operations() );
	files.rename( "/data/save", "/data/moved" );
	files.addFolder( "/data/save" );
	EXPECT_EQ( "/data/moved", files.pathOf(*state.folder) );
	files.remove( "/data/moved" );
	EXPECT_EQ( "", files.pathOf(*state.folder) );
}
