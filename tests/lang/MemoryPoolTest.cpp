/*
 * Checks a pool that hands out integer handles instead of pointers, so that blocks can move when
 * the pool grows or is compacted. A pointer from get is therefore fetched again after such calls,
 * while the handle stays valid until unalloc.
 */
#include <lang/MemoryPool.h>
#include <lang/OutOfMemoryException.h>
#include <lang/Ptr.h>
#include <gtest/gtest.h>
#include <string.h>

using lang::MemoryPool;

TEST( MemoryPool, BlockLayout )
{
	MemoryPool pool( 64, 0, "test" );
	EXPECT_EQ( 64, pool.size() );
	int a = pool.allocate( 10 );
	EXPECT_EQ( 0, a );
	char* base = pool.memory();
	EXPECT_EQ( 8, pool.get(a) - base );
	int b = pool.allocate( 10 );
	EXPECT_EQ( 1, b );
	// Each block has an 8-byte header with its handle and its size including the header. The first
	// block takes 8 + 10 = 18 bytes, the second starts at the next multiple of 4, 20, so its data
	// is at 28. Its end is not rounded: 20 + 18 = 38 bytes used.
	EXPECT_EQ( 28, pool.get(b) - base );
	EXPECT_EQ( 38, pool.used() );
	int header[2];
	memcpy( header, pool.get(b) - 8, sizeof(header) );
	EXPECT_EQ( 1, header[0] );
	EXPECT_EQ( 18, header[1] );
	EXPECT_EQ( 2, pool.blocksAllocated() );
}

TEST( MemoryPool, UnallocAndHandleReuse )
{
	MemoryPool pool( 256, 0, "reuse" );
	int a = pool.allocate( 10 );
	int b = pool.allocate( 20 );
	EXPECT_EQ( 48, pool.used() );
	pool.unalloc( b );				// last block: used falls back
	EXPECT_EQ( 20, pool.used() );
	int c = pool.allocate( 4 );
	EXPECT_EQ( b, c );				// freed handle comes back first
	pool.unalloc( a );				// earlier block: only the handle is freed
	EXPECT_EQ( 32, pool.used() );
	EXPECT_EQ( 1, pool.blocksAllocated() );
	memcpy( pool.get(c), "abc", 4 );
	pool.compact();
	// Compacting drops the dead 20 bytes at the front, leaving 8 + 4 for the moved block.
	EXPECT_EQ( 12, pool.used() );
	EXPECT_STREQ( "abc", pool.get(c) );
}

TEST( MemoryPool, GrowsAndKeepsData )
{
	MemoryPool pool( 32, 0, "grow" );
	int a = pool.allocate( 8 );
	strcpy( pool.get(a), "hello" );
	int b = pool.allocate( 100 );
	EXPECT_GE( pool.size(), 120 );
	EXPECT_STREQ( "hello", pool.get(a) );
	memset( pool.get(b), 'x', 100 );
	EXPECT_STREQ( "hello", pool.get(a) );
}

TEST( MemoryPool, MaxSizeIsEnforced )
{
	MemoryPool pool( 32, 64, "small" );
	pool.allocate( 20 );
	EXPECT_THROW( pool.allocate( 40 ), lang::OutOfMemoryException );
	// Adding the header and the 28 used bytes to this size would pass the int range, so the limit
	// check must not wrap.
	EXPECT_THROW( pool.allocate( 0x7FFFFFF0 ), lang::OutOfMemoryException );
}

TEST( MemoryPool, NameIsCut )
{
	MemoryPool pool( 16, 0, "0123456789012345678901234567890123456789" );
	EXPECT_STREQ( "0123456789012345678901234567890", pool.name() );
	EXPECT_EQ( 31u, strlen(pool.name()) );
}

TEST( MemoryPool, BadHandlesAndSizesAreRefused )
{
	MemoryPool pool( 64, 0, "bad" );
	int a = pool.allocate( 4 );
	EXPECT_THROW( pool.unalloc( -1 ), lang::Exception );
	EXPECT_THROW( pool.unalloc( 5 ), lang::Exception );
	EXPECT_THROW( pool.allocate( -3 ), lang::Exception );
	pool.unalloc( a );
	EXPECT_THROW( pool.unalloc( a ), lang::Exception );
	EXPECT_THROW( pool.get( a ), lang::Exception );
	EXPECT_EQ( 0, pool.blocksAllocated() );
}
