// The caching resource manager on the recording fake context: texture caching
// and its base-name fallback, the three ways of indexing texture files, releasing
// unused textures, cube textures and shaders.
#include "gr/FakeContext.h"

#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <hgr/ParticleSystem.h>
#include <io/FileBundle.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Ptr.h>

#include "hgr/ParticleTestSupport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

/** A fresh folder below the test temp folder, removed with its files. */
class TempFolder
{
public:
	TempFolder()
	{
		// mkdtemp replaces the six X characters in place, so it needs a writable, terminated
		// buffer; hence the copy into a vector with a zero added. A failure aborts because gtest's
		// fatal assertions cannot be used in a constructor.
		std::string pattern = ::testing::TempDir() + "hgr-rm-XXXXXX";
		std::vector<char> buf( pattern.begin(), pattern.end() );
		buf.push_back( 0 );
		if (!mkdtemp(buf.data()))
			std::abort();
		m_path = buf.data();
	}

	~TempFolder()
	{
		std::error_code ignored;
		// The overload with an error code does not throw on a failed removal, which matters in a
		// destructor.
		std::filesystem::remove_all( m_path, ignored );
	}

	/** Writes a file (folders below are created); returns its path. */
	std::string write( const std::string& name, const std::string& bytes = "x" )
	{
		const std::string path = m_path + "/" + name;
		// Starts just behind the slash that follows the temp folder and creates one folder for
		// each further slash: "deeper/down/grass.tga" makes "deeper", then "deeper/down". The
		// result of mkdir is ignored because the folder may exist from an earlier write; a real
		// failure shows up when the file is opened.
		for (size_t i = m_path.size() + 1; (i = path.find('/', i)) != std::string::npos; ++i)
			mkdir( path.substr(0, i).c_str(), 0700 );
		// Binary mode keeps the \r\n of the list files as written, and "w" replaces an existing
		// file, which lets a test correct a description under the same path.
		FILE* f = std::fopen( path.c_str(), "wb" );
		if (!f)
			std::abort();
		std::fwrite( bytes.data(), 1, bytes.size(), f );
		std::fclose( f );
		return path;
	}

	const std::string& path() const		{return m_path;}

private:
	std::string m_path;
};

std::string s_log;

void captureLog( const char* text, void* )
{
	// Text is appended, so a test sees the messages of all calls since the log was last cleared,
	// joined in order.
	s_log += text;
}

// Installs the log sink for the lifetime of a scope and removes it even when an assertion leaves
// the test early. The text goes to one shared string that the constructor empties, so captures
// must not be nested.
struct LogCapture
{
	LogCapture()	{s_log.clear(); lang::Debug::setSink(&captureLog, nullptr);}
	~LogCapture()	{lang::Debug::setSink(nullptr, nullptr);}
};

class DefaultResourceManagerTest : public ::testing::Test
{
protected:
	lang::Ptr<testgr::FakeContext>				m_context = new testgr::FakeContext;
	// The manager takes its own reference to the context, so it has to be created after it and
	// keeps it alive when the fixture's pointer is dropped.
	lang::Ptr<hgr::DefaultResourceManager>		m_manager = new hgr::DefaultResourceManager( m_context );

	/** The names that createTexture was called with, in order. */
	std::vector<std::string> textureRequests() const
	{
		// Failed attempts are logged as well, so the list shows both the first try and the
		// fallback, with the names as the context received them.
		std::vector<std::string> out;
		for (const testgr::Call* c : m_context->calls("createTexture"))
			out.push_back( c->text );
		return out;
	}

	// These helpers read the manager's table directly. Going through getTexture instead would load
	// textures and add entries, changing the state under test.
	bool hasEntry( const char* key ) const		{return m_manager->textures().containsKey( key );}
	std::string pathOf( const char* key ) const	{return m_manager->textures().get( key ).path.c_str();}
	gr::Texture* textureOf( const char* key ) const	{return m_manager->textures().get( key ).texture;}
};

} // namespace

// The last four characters are replaced whatever they are, without looking for a dot, and only
// when the name is longer than four. So "noextension" loses "sion" and becomes "noexten.pvr",
// while "abcd" stays as it is. An empty extension turns the replacement off.
TEST_F(DefaultResourceManagerTest, TextureSystemFilename)
{
	const struct { const char* extension; const char* name; const char* expected; } cases[] = {
		{"", "a.png", "a.png"},
		{"", "abcd", "abcd"},
		{".pvr", "a.png", "a.pvr"},
		{".pvr", "x/y/stone.png", "x/y/stone.pvr"},
		{".pvr", "abcd", "abcd"},		// not longer than 4 characters
		{".pvr", "abcde", "a.pvr"},
		{".pvr", "noextension", "noexten.pvr"},
		{".pvr", "", ""},
	};
	for (const auto& c : cases)
	{
		m_manager->replaceTextureExtension( c.extension );
		EXPECT_EQ( std::string(m_manager->getTextureSystemFilename(c.name).c_str()), c.expected )
			<< "\"" << c.name << "\" with \"" << c.extension << "\"";
	}
}

TEST_F(DefaultResourceManagerTest, CachedTextureMakesNoCall)
{
	m_context->m_textureSizes["a.png"] = {16, 8};
	gr::Texture* t = m_manager->getTexture( "a.png" );
	ASSERT_NE( t, nullptr );
	EXPECT_EQ( t->width(), 16 );
	EXPECT_EQ( m_manager->getTexture("a.png"), t );
	EXPECT_EQ( m_context->m_textureCalls["a.png"], 1 );
	// getTexture returns a plain pointer and leaves the single reference with the cache. A caller
	// that wants to keep the texture across releaseUnusedTextures must hold it in a Ptr.
	EXPECT_EQ( t->references(), 1 );	// held by the cache only
	EXPECT_EQ( textureOf("a.png"), t );
	EXPECT_EQ( pathOf("a.png"), "" );

	// The extension applies to the file, the cache keeps the name asked for.
	m_manager->replaceTextureExtension( ".pvr" );
	gr::Texture* b = m_manager->getTexture( "b.png" );
	EXPECT_EQ( std::string(b->getName().c_str()), "b.pvr" );
	EXPECT_EQ( textureOf("b.png"), b );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"a.png", "b.pvr"}) );
}

TEST_F(DefaultResourceManagerTest, FailedTextureLoadsTheFileIndexedUnderItsBaseName)
{
	TempFolder dir;
	const std::string stone = dir.write( "sub/stone.png" );
	// The pattern names the top folder, yet the file in "sub" is found, because the search goes
	// down into subfolders. The entry is keyed by the bare file name, without folder and
	// extension.
	m_manager->findTextureResources( (dir.path() + "/*").c_str() );
	EXPECT_EQ( pathOf("stone"), stone );

	m_context->m_failingTextures.insert( "x/y/stone.png" );
	gr::Texture* t = m_manager->getTexture( "x/y/stone.png" );
	ASSERT_NE( t, nullptr );
	EXPECT_EQ( std::string(t->getName().c_str()), stone );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"x/y/stone.png", stone}) );
	EXPECT_EQ( textureOf("stone"), t );
	// The entry under the full name stays empty: the next request tries that name first again.
	EXPECT_TRUE( hasEntry("x/y/stone.png") );
	EXPECT_EQ( textureOf("x/y/stone.png"), nullptr );
	// The full name is tried and fails once more, but the fallback is already loaded under
	// "stone", so only one new request appears in the log.
	EXPECT_EQ( m_manager->getTexture("x/y/stone.png"), t );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"x/y/stone.png", stone, "x/y/stone.png"}) );
	// Another name with the same base name shares the fallback.
	m_context->m_failingTextures.insert( "other/stone.tga" );
	EXPECT_EQ( m_manager->getTexture("other/stone.tga"), t );
}

// With nothing indexed for "stone", the failed request creates that entry with the requested name
// as its path and then loads through it. That is why the same name is requested twice before the
// exception gets out, and why two entries without a texture remain.
TEST_F(DefaultResourceManagerTest, UnindexedFailureRetriesTheNameThroughTheBaseNameEntry)
{
	m_context->m_failingTextures.insert( "x/y/stone.png" );
	EXPECT_THROW( m_manager->getTexture("x/y/stone.png"), gr::GraphicsException );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"x/y/stone.png", "x/y/stone.png"}) );
	EXPECT_EQ( pathOf("stone"), "x/y/stone.png" );
	EXPECT_EQ( textureOf("stone"), nullptr );
	EXPECT_EQ( textureOf("x/y/stone.png"), nullptr );

	// Once the file loads, the first attempt succeeds and is cached under the full name.
	m_context->m_failingTextures.clear();
	gr::Texture* t = m_manager->getTexture( "x/y/stone.png" );
	EXPECT_EQ( textureOf("x/y/stone.png"), t );
	EXPECT_EQ( textureOf("stone"), nullptr );

	// With an extension, both attempts ask for the replaced name.
	m_context->clearLog();
	m_manager->replaceTextureExtension( ".pvr" );
	// The failing name is given with the new extension because the context only ever sees the
	// replaced name.
	m_context->m_failingTextures.insert( "q/leaf.pvr" );
	EXPECT_THROW( m_manager->getTexture("q/leaf.png"), gr::GraphicsException );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"q/leaf.pvr", "q/leaf.pvr"}) );
}

TEST_F(DefaultResourceManagerTest, IsTextureCachedLooksWithoutInserting)
{
	EXPECT_FALSE( m_manager->isTextureCached("x/y/stone.png") );
	EXPECT_EQ( m_manager->textures().size(), 0 );
	m_context->m_failingTextures.insert( "a/stone.png" );
	EXPECT_THROW( m_manager->getTexture("a/stone.png"), gr::GraphicsException );
	// Entries without a texture count, and so does the base-name entry.
	EXPECT_TRUE( m_manager->isTextureCached("a/stone.png") );
	// "b/stone.tga" was never requested; it counts because its base name matches the entry
	// "stone". A result of true therefore means that an entry exists, not that a texture is
	// loaded.
	EXPECT_TRUE( m_manager->isTextureCached("b/stone.tga") );
	EXPECT_FALSE( m_manager->isTextureCached("b/pebble.tga") );
	// The two entries are "a/stone.png" and "stone", both left by the failed request. The three
	// lookups added none.
	EXPECT_EQ( m_manager->textures().size(), 2 );
}

// Both stone files reduce to the key "stone", which can hold one path. The first one found wins,
// and the other is only mentioned in the log.
TEST_F(DefaultResourceManagerTest, FolderSearchKeepsTheFirstOfTwoSameNamedFilesAndWarns)
{
	TempFolder dir;
	const std::string png = dir.write( "stone.png" );
	const std::string pvr = dir.write( "stone.pvr" );
	const std::string grass = dir.write( "deeper/down/grass.tga" );
	const std::string sound = dir.write( "boom.wav" );
	const std::string scene = dir.write( "level.hgr" );
	dir.write( "notes.txt" );
	dir.write( "README" );

	LogCapture capture;
	m_manager->findTextureResources( (dir.path() + "/*").c_str() );
	// The search sorts within a folder: stone.png comes first.
	EXPECT_EQ( pathOf("stone"), png );
	// The whole log is compared, so the files without a name clash and the skipped ones must not
	// produce any message.
	EXPECT_EQ( s_log, "Warning: Ambiguous texture files? \"" + png + "\" (cached) and \"" + pvr + "\" (ignored)\n" );
	EXPECT_EQ( pathOf("grass"), grass );
	// Every file kind the format guess knows is indexed.
	EXPECT_EQ( pathOf("boom"), sound );
	EXPECT_EQ( pathOf("level"), scene );
	EXPECT_FALSE( hasEntry("notes") );
	EXPECT_FALSE( hasEntry("README") );
	// The entries are stone, grass, boom and level. The text file and the file without an
	// extension are left out.
	EXPECT_EQ( m_manager->textures().size(), 4 );

	// A second search keeps what is indexed and warns again.
	s_log.clear();
	m_manager->findTextureResources( (dir.path() + "/deeper/*").c_str() );
	// The warning depends only on the key being taken, so finding the very same file again also
	// warns, with one path in both places.
	EXPECT_EQ( s_log, "Warning: Ambiguous texture files? \"" + grass + "\" (cached) and \"" + grass + "\" (ignored)\n" );
	// A search that finds nothing indexes nothing.
	m_manager->findTextureResources( (dir.path() + "/missing/*").c_str() );
	EXPECT_EQ( m_manager->textures().size(), 4 );
}

// Only the folder of the given path is used, here "data/tex"; the file "anything.png" need not be
// in the bundle. An entry is taken if its name contains that text at any position, which is how
// "pack/data/tex/c.tga" gets in.
TEST_F(DefaultResourceManagerTest, BundleIndexTakesEntriesContainingTheParentFolder)
{
	io::FileBundle bundle;
	bundle.addFile( "data/tex/a.png", "b0", 0, 1 );
	bundle.addFile( "data/other/b.png", "b0", 1, 1 );
	bundle.addFile( "pack/data/tex/c.tga", "b0", 2, 1 );
	bundle.addFile( "data/tex/readme.txt", "b0", 3, 1 );
	bundle.addFile( "data/texture/d.png", "b0", 4, 1 );	// "data/tex" is a substring here too
	bundle.addFile( "data/tex/stone.png", "b0", 5, 1 );

	// The failed request leaves an entry "stone" with the path "stone.png", which gives the
	// bundle's own stone.png something to collide with.
	m_context->m_failingTextures.insert( "stone.png" );
	EXPECT_THROW( m_manager->getTexture("stone.png"), gr::GraphicsException );
	ASSERT_EQ( pathOf("stone"), "stone.png" );

	LogCapture capture;
	m_manager->getTextureResourcesFromBundleIndex( "data/tex/anything.png", &bundle );
	EXPECT_EQ( pathOf("a"), "data/tex/a.png" );
	EXPECT_EQ( pathOf("c"), "pack/data/tex/c.tga" );
	EXPECT_EQ( pathOf("d"), "data/texture/d.png" );
	EXPECT_FALSE( hasEntry("b") );
	EXPECT_FALSE( hasEntry("readme") );
	// The path already there stays, with the warning.
	EXPECT_EQ( pathOf("stone"), "stone.png" );
	EXPECT_EQ( s_log, "Warning: Ambiguous texture files? \"stone.png\" (cached) and \"data/tex/stone.png\" (ignored)\n" );

	// A null bundle is accepted and there is nothing to index; the call only has to return without
	// an exception.
	m_manager->getTextureResourcesFromBundleIndex( "x", nullptr );
}

TEST_F(DefaultResourceManagerTest, ListFileReplacesPathsSilently)
{
	TempFolder dir;
	// The list mixes both kinds of line ends, has empty lines, a backslash as separator and a last
	// line without an end. Each path becomes the root, a slash and the line, with backslashes
	// turned into slashes: "c\d.tga" gives "root/tex/c/d.tga".
	const std::string list = dir.write( "list.txt", "a.png\r\nsub/b.png\r\n\r\n\nc\\d.tga\r\nstone.png" );
	m_context->m_failingTextures.insert( "stone.png" );
	// Leaves "stone" with the path "stone.png". The list then overwrites it without a warning,
	// whereas the folder and bundle searches keep the existing path and log the clash.
	EXPECT_THROW( m_manager->getTexture("stone.png"), gr::GraphicsException );

	LogCapture capture;
	m_manager->getTextureResources( "root/tex", list.c_str() );
	EXPECT_EQ( pathOf("a"), "root/tex/a.png" );
	EXPECT_EQ( pathOf("b"), "root/tex/sub/b.png" );
	EXPECT_EQ( pathOf("d"), "root/tex/c/d.tga" );
	EXPECT_EQ( pathOf("stone"), "root/tex/stone.png" );		// the last line needs no line feed
	EXPECT_EQ( m_manager->textures().size(), 5 );			// with "stone.png"; empty lines index nothing
	EXPECT_EQ( s_log, "" );

	// The fallback now loads the listed file.
	m_context->clearLog();
	// The full name is still in the failing set, so the first request fails and the second one
	// uses the path that came from the list.
	m_manager->getTexture( "stone.png" );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"stone.png", "root/tex/stone.png"}) );

	EXPECT_THROW( m_manager->getTextureResources("root", (dir.path() + "/missing.txt").c_str()), io::IOException );
}

TEST_F(DefaultResourceManagerTest, ListFileLinesOfAnyLengthAreReadWhole)
{
	// A line of 1,000 bytes is one line, not pieces of a fixed buffer: too long
	// for a path, it stops the indexing with an exception; the lines before it stay.
	TempFolder dir;
	// 995 letters and the extension make 999 characters, 1000 with the line feed. The slash at
	// index 300 splits the line into a folder and a file name.
	std::string longLine( 995, 'z' );
	longLine += ".png";
	longLine[300] = '/';
	const std::string list = dir.write( "list.txt", "first.png\n" + longLine + "\nlast.png\n" );
	EXPECT_THROW( m_manager->getTextureResources("root", list.c_str()), io::IOException );
	EXPECT_EQ( pathOf("first"), "root/first.png" );
	// A single entry shows that "last.png", which follows the long line, was not reached, and that
	// no piece of the long line was indexed by itself.
	EXPECT_EQ( m_manager->textures().size(), 1 );

	// Long lines that a path can take are indexed whole.
	std::string line( 236, 'y' );
	line += ".png";
	const std::string list2 = dir.write( "list2.txt", line + "\r\n" );
	m_manager->getTextureResources( "", list2.c_str() );
	EXPECT_EQ( pathOf(line.substr(0, 236).c_str()), line );
}

// A texture is unused when the cache holds the only reference. The result is the number of bytes
// freed, counted as width * height * 4, so 32 x 2 gives 256.
TEST_F(DefaultResourceManagerTest, ReleaseUnusedTexturesFreesOnlyTexturesNothingElseHolds)
{
	m_context->m_textureSizes["a.png"] = {16, 8};
	m_context->m_textureSizes["b.png"] = {32, 2};
	lang::Ptr<gr::Texture> a = m_manager->getTexture( "a.png" );
	lang::Ptr<gr::Texture> b = m_manager->getTexture( "b.png" );
	// Both textures are held by the local pointers as well, so nothing may be released.
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 0 );
	EXPECT_EQ( textureOf("a.png"), a.ptr() );

	b = nullptr;
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 32 * 2 * 4 );
	// Only the texture is dropped. The entry stays, so isTextureCached remains true, and a second
	// release finds nothing more to free.
	EXPECT_EQ( textureOf("b.png"), nullptr );
	EXPECT_TRUE( m_manager->isTextureCached("b.png") );
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 0 );

	// Entry and indexed path stay; the next request loads again.
	m_context->m_failingTextures.insert( "c.png" );
	// The failure creates the base-name entry "c", whose path has to survive the release below.
	// The texture is then loaded under the full name, and has the size 64 x 64 because none was
	// set for it.
	EXPECT_THROW( m_manager->getTexture("c.png"), gr::GraphicsException );
	m_context->m_failingTextures.clear();
	m_manager->getTexture( "c.png" );
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 64 * 64 * 4 );
	EXPECT_EQ( pathOf("c"), "c.png" );
	a = nullptr;
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 16 * 8 * 4 );
	m_manager->getTexture( "b.png" );
	EXPECT_EQ( m_context->m_textureCalls["b.png"], 2 );
}

TEST_F(DefaultResourceManagerTest, ReleaseUnusedTexturesSaturatesAtTheIntMaximum)
{
	m_context->m_texturePixels = false;
	m_context->m_textureSizes["one.png"] = {20000, 20000};	// 1.6e9 bytes
	m_context->m_textureSizes["two.png"] = {20000, 20000};
	m_context->m_textureSizes["huge.png"] = {40000, 40000};	// 6.4e9 bytes, more than an int
	m_manager->getTexture( "one.png" );
	m_manager->getTexture( "two.png" );
	EXPECT_EQ( m_manager->releaseUnusedTextures(), INT_MAX );
	m_manager->getTexture( "huge.png" );
	EXPECT_EQ( m_manager->releaseUnusedTextures(), INT_MAX );
	m_manager->getTexture( "one.png" );
	// One texture of 1.6e9 bytes fits, so the exact value is returned; the limit reached before
	// does not carry over into later calls.
	EXPECT_EQ( m_manager->releaseUnusedTextures(), 1600000000 );
}

// A failed request leaves an entry without a texture and the next one tries again. Two requests
// make just two calls for "bad.dds", so cube textures have no second attempt through a base name.
TEST_F(DefaultResourceManagerTest, CubeTexturesAreCachedAndFailuresPropagate)
{
	gr::CubeTexture* sky = m_manager->getCubeTexture( "sky.dds" );
	ASSERT_NE( sky, nullptr );
	EXPECT_EQ( m_manager->getCubeTexture("sky.dds"), sky );
	EXPECT_EQ( m_context->m_textureCalls["sky.dds"], 1 );

	m_context->m_failingTextures.insert( "bad.dds" );
	EXPECT_THROW( m_manager->getCubeTexture("bad.dds"), gr::GraphicsException );
	EXPECT_TRUE( m_manager->cubeTextures().containsKey("bad.dds") );
	EXPECT_THROW( m_manager->getCubeTexture("bad.dds"), gr::GraphicsException );
	EXPECT_EQ( m_context->m_textureCalls["bad.dds"], 2 );
}

TEST_F(DefaultResourceManagerTest, ShadersAreNotCached)
{
	// The spec is found by the bare name "glow", while the call counter below uses the full path
	// that was asked for.
	m_context->m_shaderSpecs["glow"].priority = 3;
	lang::Ptr<gr::Shader> first = m_manager->getShader( "fx/glow.fx", 0 );
	lang::Ptr<gr::Shader> second = m_manager->getShader( "fx/glow.fx", 5 );
	// Both pointers are alive at the same time, so different addresses really mean two shader
	// objects. The second argument of getShader reaches the context unchanged, as the logged 5
	// shows.
	EXPECT_NE( first.ptr(), second.ptr() );
	EXPECT_EQ( second->priority(), 3 );
	EXPECT_EQ( m_context->m_shaderCalls["fx/glow.fx"], 2 );
	const std::vector<const testgr::Call*> calls = m_context->calls( "createShader" );
	ASSERT_EQ( calls.size(), 2u );
	EXPECT_EQ( calls[1]->args, (std::vector<double>{5}) );
	m_context->m_shaderSpecs["broken"].fail = true;
	EXPECT_THROW( m_manager->getShader("broken.fx", 0), gr::GraphicsException );
}

// The callback runs while the context is being destroyed and reads how many textures are still
// alive. Zero means that the manager let go of its 2D and cube textures before its reference to
// the context.
TEST_F(DefaultResourceManagerTest, ContextIsReleasedLast)
{
	// Starts at -1 so that a callback that never ran cannot pass for a count of zero.
	int liveWhenContextWent = -1;
	bool destroyed = false;
	m_context->m_onDestroy = [&]( testgr::FakeContext& c ) {
		liveWhenContextWent = *c.m_liveTextures;
		destroyed = true;
	};
	m_manager->getTexture( "a.png" );
	m_manager->getTexture( "b.png" );
	m_manager->getCubeTexture( "sky.dds" );
	// One reference is the fixture's and one the manager's. After the next line the manager alone
	// keeps the context alive.
	EXPECT_EQ( m_context->references(), 2 );
	m_context = nullptr;
	EXPECT_FALSE( destroyed );
	m_manager = nullptr;
	EXPECT_TRUE( destroyed );
	EXPECT_EQ( liveWhenContextWent, 0 );
}

// --- particle systems --------------------------------------------------------------

TEST_F(DefaultResourceManagerTest, AMissingParticleDescriptionThrowsAndCachesNothing)
{
	// The exception leaves no entry behind, unlike a failed texture, which does leave one.
	EXPECT_THROW( m_manager->getParticleSystem("fire.prs", "tex", "fx"), io::IOException );
	EXPECT_EQ( m_manager->particleSystems().size(), 0 );
}

// The first request loads the description and hands out the cached object itself, so changes to it
// affect what later callers get. Every further request returns a new system that shares the
// description.
TEST_F(DefaultResourceManagerTest, FirstParticleRequestGivesTheCachedSystemThenCopies)
{
	TempFolder folder;
	const std::string path = folder.write( "effects/fire.prs", particletest::descriptionText() );

	hgr::ParticleSystem* first = m_manager->getParticleSystem( path.c_str(), "", "" );
	ASSERT_TRUE( first );
	lang::Ptr<hgr::ParticleSystem> keepFirst = first;
	EXPECT_EQ( m_manager->particleSystems().size(), 1 );
	// The key is the bare file name, without folder and extension. The two references counted next
	// are the cache's and keepFirst's.
	EXPECT_EQ( m_manager->particleSystems().get("fire").ptr(), first );
	EXPECT_EQ( first->references(), 2 );
	EXPECT_STREQ( first->name().c_str(), path.c_str() );
	EXPECT_EQ( first->classId(), hgr::Node::NODE_PARTICLESYSTEM );

	// texture and shader from the description file's folder; the texture bound to BASEMAP
	const std::string dir = folder.path() + "/effects";
	hgr::ParticleSystem::Description* d = first->description();
	ASSERT_TRUE( d->m_texture );
	ASSERT_TRUE( d->m_shader );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{dir + "/fire.png"}) );
	EXPECT_EQ( m_context->m_shaderCalls[dir + "/particles.fx"], 1 );
	EXPECT_EQ( m_context->calls("createShader")[0]->args, (std::vector<double>{0.0}) );
	EXPECT_EQ( d->m_shader->getTexture("BASEMAP"), d->m_texture.ptr() );
	EXPECT_EQ( m_manager->textures().get( (dir + "/fire.png").c_str() ).texture.ptr(), d->m_texture.ptr() );
	EXPECT_EQ( d->m_frameOffsets.size(), 8 );

	// Later requests (by any path with that base name) are new copies
	// sharing the description, with the cached system's user-normal basis.
	first->setUserNormal( math::float3(1.f, 0.f, 0.f) );
	first->update( 1.f );
	m_context->clearLog();
	// The second path names a file that does not exist. It still works because only the base name
	// "fire" is looked up, and the copy carries the name of the path that was loaded first.
	for (const std::string& again : {path, std::string("elsewhere/fire.prs")})
	{
		lang::Ptr<hgr::ParticleSystem> copy = m_manager->getParticleSystem( again.c_str(), "", "" );
		ASSERT_TRUE( copy );
		EXPECT_NE( copy.ptr(), first );
		// A copy is not kept by the manager, so the caller's pointer is its only owner and the
		// copy goes away with it.
		EXPECT_EQ( copy->references(), 1 );
		EXPECT_EQ( copy->description(), d );
		EXPECT_TRUE( copy->userNormalBasis() == first->userNormalBasis() );
		EXPECT_EQ( copy->userNormalBasis().getColumn(2), math::float3(1.f, 0.f, 0.f) );
		EXPECT_TRUE( copy->emissions().empty() );
		EXPECT_STREQ( copy->name().c_str(), path.c_str() );
	}
	EXPECT_TRUE( m_context->m_log.empty() );	// nothing loaded again
	EXPECT_EQ( m_manager->particleSystems().size(), 1 );
}

TEST_F(DefaultResourceManagerTest, ParticleTexturesAndShadersComeFromTheGivenFolders)
{
	TempFolder folder;
	const std::string path = folder.write( "fire.prs", particletest::descriptionText() );
	// One folder is given with a slash at the end and one without; both must be joined with
	// exactly one.
	lang::Ptr<hgr::ParticleSystem> ps = m_manager->getParticleSystem( path.c_str(), "art/", "fx" );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{"art/fire.png"}) );
	EXPECT_EQ( m_context->m_shaderCalls["fx/particles.fx"], 1 );

	// without a resource manager the process-wide one of the context loads them
	hgr::Globals::cleanup();
	m_context->clearLog();
	lang::Ptr<hgr::ParticleSystem> own = new hgr::ParticleSystem( m_context, path.c_str(), nullptr, "t", "s" );
	ASSERT_TRUE( hgr::Globals::get() && hgr::Globals::get()->m_resourceManager );
	hgr::DefaultResourceManager* global =
		static_cast<hgr::DefaultResourceManager*>( hgr::Globals::get()->m_resourceManager.ptr() );
	EXPECT_EQ( global->context(), m_context.ptr() );
	EXPECT_TRUE( global->isTextureCached("t/fire.png") );
	EXPECT_EQ( m_context->m_shaderCalls["s/particles.fx"], 1 );
	// The global manager holds a reference to this test's context and would keep it alive beyond
	// the test.
	hgr::Globals::cleanup();
}

// 8 is refused because the frames must form a square grid, as 4 or 9 would. The check comes before
// the texture and the shader are loaded, so the context log is still empty and no system is
// cached.
TEST_F(DefaultResourceManagerTest, AnInvalidParticleDescriptionIsNotCached)
{
	TempFolder folder;
	const std::string path = folder.write( "smoke.prs", particletest::descriptionText({{"textureFrames", "8"}}) );
	// The exception is caught by hand because its message is compared too, which EXPECT_THROW
	// cannot do. FAIL ends the test if nothing was thrown.
	try
	{
		m_manager->getParticleSystem( path.c_str(), "", "" );
		FAIL() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ( std::string(e.getMessage().format().c_str()),
			"Invalid value in \"" + path + "\": TextureFrames=8 (not square of integer)" );
	}
	EXPECT_EQ( m_manager->particleSystems().size(), 0 );
	EXPECT_TRUE( m_context->m_log.empty() );

	// Overwrites the file under the same path. The second request succeeds only because the failed
	// one left nothing in the cache.
	folder.write( "smoke.prs", particletest::descriptionText() );
	EXPECT_TRUE( m_manager->getParticleSystem(path.c_str(), "", "") );
	EXPECT_EQ( m_manager->particleSystems().size(), 1 );
}

TEST_F(DefaultResourceManagerTest, TooLongParticleFoldersFailWithThePathMessage)
{
	TempFolder folder;
	const std::string path = folder.write( "fire.prs", particletest::descriptionText() );
	// 260 characters are too many for a folder even before the file name is added. The message has
	// to name both parts in full, and no load may be attempted.
	const std::string longFolder( 260, 'd' );
	try
	{
		m_manager->getParticleSystem( path.c_str(), longFolder.c_str(), "fx" );
		FAIL() << "no exception";
	}
	catch (const io::IOException& e)
	{
		EXPECT_EQ( std::string(e.getMessage().format().c_str()),
			"Too long path name: \"" + longFolder + "\" and \"fire.png\"" );
	}
	EXPECT_TRUE( m_context->m_log.empty() );

	// a long folder whose join still makes a path is taken whole
	const std::string longest = std::string( 190, 'e' ) + "/" + std::string( 9, 'f' );
	lang::Ptr<hgr::ParticleSystem> ps = m_manager->getParticleSystem( path.c_str(), longest.c_str(), "fx" );
	EXPECT_EQ( textureRequests(), (std::vector<std::string>{longest + "/fire.png"}) );

	// the description file's own folder: a path too long for a folder fails the same way
	const std::string deep = "/" + std::string( 250, 'g' ) + "/fire.prs";
	EXPECT_THROW( hgr::ParticleSystem(m_context, deep.c_str(), m_manager, "", "fx"), io::IOException );
}
