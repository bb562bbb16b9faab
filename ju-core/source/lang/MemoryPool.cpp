/*
 * Hands out integer handles to blocks carved from one growable array, so blocks can move while
 * their handles stay valid. Each block is a header followed by its data, and m_handles holds the
 * data address. allocate() appends at m_used, compacting first and then growing the array when
 * room runs out. Both steps rewrite m_handles, so an address from get() holds only until the next
 * one.
 */
#include <lang/MemoryPool.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <lang/OutOfMemoryException.h>
#include <lang/Format.h>
#include <lang/Integer.h>
#include <algorithm>
#include <string.h>
#include <stdint.h>

namespace lang
{

namespace
{

const int HEADER = 8;

inline int64_t align4( int64_t x )		{return (x + 3) & ~int64_t(3);}

struct AddressLess
{
	const lang::Array<char*>* handles;
	// Two nulls compare as equivalent, which the ordering for std::sort requires.
	bool operator()( int a, int b ) const
	{
		// null addresses first, then by address
		const char* pa = (*handles)[a];
		const char* pb = (*handles)[b];
		if ( !pa || !pb )
			return !pa && pb;
		return pa < pb;
	}
};

} // namespace


MemoryPool::MemoryPool( int initialSize, int maxSize, const char* name ) :
	m_maxSize( maxSize > 0 ? maxSize : Integer::MAX_VALUE ),
	m_used( 0 )
{
	memset( m_name, 0, sizeof(m_name) );
	if ( name )
		strncpy( m_name, name, sizeof(m_name) - 1 );
	if ( initialSize > 0 )
		resize( initialSize );
}

MemoryPool::~MemoryPool()
{
}

void MemoryPool::checkHandle( int handle ) const
{
	if ( handle < 0 || handle >= m_handles.size() || !m_handles[handle] )
		throwError( Exception( Format("Invalid handle {0} to memory pool {1}", handle, m_name) ) );
}

char* MemoryPool::get( int handle ) const
{
	checkHandle( handle );
	return m_handles[handle];
}

int MemoryPool::allocate( int bytes )
{
	if ( bytes < 0 )
		throwError( Exception( Format("Invalid allocation size {0} from memory pool {1}", bytes, m_name) ) );

	// The 12 covers the 8 header bytes and up to 3 of padding: with m_used 5 and 10 bytes, the
	// block starts at 8 and ends at 26, within 27.
	int64_t need = int64_t(m_used) + bytes + 12;
	if ( need > m_memory.size() )
	{
		compact();
		need = int64_t(m_used) + bytes + 12;
		if ( need > m_memory.size() )
		{
			if ( need > m_maxSize )
				throw_OutOfMemoryException();
			resize( int(need) );
			if ( need > m_memory.size() )
				throw_OutOfMemoryException();
		}
	}

	int handle;
	if ( m_freeHandles.size() > 0 )
	{
		handle = m_freeHandles[m_freeHandles.size()-1];
		m_freeHandles.resize( m_freeHandles.size()-1, 0 );
	}
	else
	{
		handle = m_handles.size();
		m_handles.add( (char*)0 );
	}

	int start = int(align4( m_used ));
	int header[2] = {1, bytes + HEADER};
	char* base = &m_memory[0];
	memcpy( base + start, header, sizeof(header) );
	m_handles[handle] = base + start + HEADER;
	m_used = start + bytes + HEADER;
	return handle;
}

void MemoryPool::unalloc( int handle )
{
	checkHandle( handle );
	char* base = &m_memory[0];
	int start = int(m_handles[handle] - base) - HEADER;
	int header[2];
	memcpy( header, base + start, sizeof(header) );
	// Only the topmost block gives its bytes back at once; another leaves a hole until compact().
	if ( align4( int64_t(start) + header[1] ) == align4( m_used ) )
		m_used = start;
	m_freeHandles.add( handle );
	m_handles[handle] = 0;
}

void MemoryPool::compact()
{
	const int n = m_handles.size();
	m_order.clear();
	for ( int i = 0 ; i < n ; ++i )
		m_order.add( i );
	if ( n > 1 )
	{
		// In address order each block slides down or stays, so no move overwrites a block still
		// waiting.
		AddressLess less = {&m_handles};
		std::sort( &m_order[0], &m_order[0] + n, less );
	}

	m_used = 0;
	char* base = m_memory.size() > 0 ? &m_memory[0] : 0;
	for ( int i = 0 ; i < n ; ++i )
	{
		int handle = m_order[i];
		char* data = m_handles[handle];
		if ( !data )
			continue;
		char* block = data - HEADER;
		int header[2];
		memcpy( header, block, sizeof(header) );
		int start = int(align4( m_used ));
		memmove( base + start, block, header[1] );
		m_handles[handle] = base + start + HEADER;
		m_used = start + header[1];
	}
}

void MemoryPool::resize( int size )
{
	// Grows by half, rounded up to 16: 100 bytes become 160.
	int64_t grown = (int64_t(m_memory.size()) * 3 / 2 + 15) & ~int64_t(15);
	if ( grown > m_maxSize )
		grown = m_maxSize;
	int64_t newSize = std::max( int64_t(size), grown );
	if ( newSize > Integer::MAX_VALUE )
		throw_OutOfMemoryException();
	if ( newSize <= m_memory.size() )
		return;

	const int n = m_handles.size();
	char* oldBase = m_memory.size() > 0 ? &m_memory[0] : 0;
	// Saves offsets, because the array may move when resized; -1 marks a free handle.
	m_order.clear();
	for ( int i = 0 ; i < n ; ++i )
		m_order.add( m_handles[i] ? int(m_handles[i] - oldBase) : -1 );

	m_memory.resize( int(newSize), 0 );

	char* base = &m_memory[0];
	for ( int i = 0 ; i < n ; ++i )
		m_handles[i] = m_order[i] >= 0 ? base + m_order[i] : 0;
}

void MemoryPool::dump()
{
}

int MemoryPool::blocksAllocated() const
{
	// Freed handles keep their null entry in m_handles, hence the subtraction.
	return m_handles.size() - m_freeHandles.size();
}


} // lang
