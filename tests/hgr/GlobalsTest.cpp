// The library globals and the current resource manager, including the two calls
// through which the application installs the manager at launch and releases it
// at shutdown.
#include "gr/FakeContext.h"

#include <gtest/gtest.h>
#include <hgr/DefaultResourceManager.h>
#include <hgr/Globals.h>
#include <lang/GlobalStorage.h>
#include <lang/Ptr.h>

namespace
{

void* libraryWord()
{
	return lang::GlobalStorage::sm_instance.m_hgrGlobals;
}

/** Every case starts and ends with the library not initialised. */
class Globals : public ::testing::Test
{
protected:
	void SetUp() override		{hgr::Globals::cleanup();}
	void TearDown() override	{hgr::Globals::cleanup();}
};

} // namespace

TEST_F(Globals, CleanupWithNothingInitialised)
{
	EXPECT_EQ( libraryWord(), nullptr );
	hgr::Globals::cleanup();
	hgr::Globals::cleanup();
	EXPECT_EQ( libraryWord(), nullptr );
	EXPECT_EQ( hgr::Globals::get(), nullptr );

	hgr::Globals::init();
	ASSERT_NE( libraryWord(), nullptr );
	EXPECT_EQ( hgr::Globals::get()->m_resourceManager, nullptr );
	hgr::Globals::cleanup();
	EXPECT_EQ( libraryWord(), nullptr );
}

TEST_F(Globals, LaunchInstallsAManagerOnTheContextAndShutdownReleasesItAndTheContext)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	bool contextDestroyed = false;
	int texturesLeft = -1;
	context->m_onDestroy = [&]( testgr::FakeContext& c ) {
		contextDestroyed = true;
		texturesLeft = *c.m_liveTextures;
	};

	// Launch: the context is stored, then the manager is made on it and installed.
	hgr::DefaultResourceManager::set( new hgr::DefaultResourceManager(context) );
	ASSERT_NE( libraryWord(), nullptr );
	hgr::Globals* globals = static_cast<hgr::Globals*>( libraryWord() );
	hgr::ResourceManager* manager = globals->m_resourceManager;
	ASSERT_NE( manager, nullptr );
	EXPECT_EQ( static_cast<hgr::DefaultResourceManager*>(manager)->context(), context.ptr() );
	EXPECT_EQ( manager->references(), 1 );
	EXPECT_EQ( context->references(), 2 );
	// Later requests get that manager, whatever context they name.
	lang::Ptr<testgr::FakeContext> other = new testgr::FakeContext;
	EXPECT_EQ( hgr::DefaultResourceManager::get(other), manager );
	EXPECT_EQ( hgr::DefaultResourceManager::get(context), manager );
	EXPECT_EQ( other->references(), 1 );
	manager->getTexture( "cached.png" );

	// Shutdown: the application goes first, then the library's clean-up, then the context.
	hgr::Globals::cleanup();
	EXPECT_EQ( libraryWord(), nullptr );
	EXPECT_EQ( context->references(), 1 );
	EXPECT_EQ( *context->m_liveTextures, 0 );
	context = nullptr;
	EXPECT_TRUE( contextDestroyed );
	EXPECT_EQ( texturesLeft, 0 );
}

TEST_F(Globals, SetReplacesTheManagerAndNullLeavesNone)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	lang::Ptr<hgr::ResourceManager> first = new hgr::DefaultResourceManager( context );
	hgr::DefaultResourceManager::set( first );
	EXPECT_EQ( first->references(), 2 );
	hgr::DefaultResourceManager::set( nullptr );
	EXPECT_EQ( first->references(), 1 );
	ASSERT_NE( hgr::Globals::get(), nullptr );
	EXPECT_EQ( hgr::Globals::get()->m_resourceManager, nullptr );

	// get then creates a default manager on the context it is given.
	hgr::ResourceManager* created = hgr::DefaultResourceManager::get( context );
	ASSERT_NE( created, nullptr );
	EXPECT_NE( created, first.ptr() );
	EXPECT_EQ( static_cast<hgr::DefaultResourceManager*>(created)->context(), context.ptr() );
	EXPECT_EQ( hgr::DefaultResourceManager::get(context), created );

	// init starts over without a manager.
	hgr::Globals::init();
	EXPECT_EQ( hgr::Globals::get()->m_resourceManager, nullptr );
	EXPECT_EQ( context->references(), 2 );	// the test and the first manager
}

TEST_F(Globals, GetInitialisesTheLibraryAfterCleanup)
{
	lang::Ptr<testgr::FakeContext> context = new testgr::FakeContext;
	hgr::ResourceManager* manager = hgr::DefaultResourceManager::get( context );
	ASSERT_NE( libraryWord(), nullptr );
	EXPECT_EQ( hgr::Globals::get()->m_resourceManager, manager );
	hgr::Globals::cleanup();
	EXPECT_EQ( context->references(), 1 );
	hgr::DefaultResourceManager::set( new hgr::DefaultResourceManager(context) );
	ASSERT_NE( libraryWord(), nullptr );
	EXPECT_EQ( context->references(), 2 );
}
