#ifndef LANG_MEMORYPOOL_H
#define LANG_MEMORYPOOL_H

#include <lang/Object.h>
#include <lang/Array.h>

namespace lang
{

/**
 * Named memory pool that hands out blocks by handle and compacts them.
 * Each block is a 4-byte aligned header {1, n+8} followed by n data bytes.
 * Addresses move when the pool compacts or grows; keep handles, not addresses.
 */
class MemoryPool :
	public Object
{
public:
	/**
	 * @param initialSize Initial size of the pool in bytes.
	 * @param maxSize Largest size the pool may grow to, 0 for no limit.
	 * @param name Name of the pool (at most 31 characters are kept).
	 */
	MemoryPool( int initialSize, int maxSize, const char* name );
	~MemoryPool();

	/**
	 * Allocates a block of bytes data bytes.
	 * @return Handle of the block.
	 * @exception OutOfMemoryException If the pool cannot grow enough.
	 * @exception Exception If bytes is negative.
	 */
	int			allocate( int bytes );

	/**
	 * Gives a block back.
	 * @exception Exception If the handle is not an allocated block.
	 */
	void		unalloc( int handle );

	/** Moves all blocks to the start of the memory, in address order. */
	void		compact();

	/** Grows the memory to at least size bytes (and at least by half). */
	void		resize( int size );

	/** Does nothing. */
	void		dump();

	/** Number of handles in use. */
	int			blocksAllocated() const;

	/**
	 * Data address of a block; valid until the next allocate, compact or resize.
	 * @exception Exception If the handle is not an allocated block.
	 */
	char*		get( int handle ) const;

	/** Start of the pool memory (moves when the pool grows). */
	char*		memory()			{return m_memory.data();}

	/** Size of the pool memory in bytes. */
	int			size() const		{return m_memory.size();}

	/** Offset at which the next block starts. */
	int			used() const		{return m_used;}

	/** Largest size the memory may grow to. */
	int			maxSize() const		{return m_maxSize;}

	/** Name of the pool. */
	const char*	name() const		{return m_name;}

private:
	lang::Array<char>	m_memory;
	lang::Array<char*>	m_handles;
	lang::Array<int>	m_freeHandles;
	int					m_maxSize;
	int					m_used;
	lang::Array<int>	m_order;
	char				m_name[32];

	void	checkHandle( int handle ) const;

	MemoryPool( const MemoryPool& );
	MemoryPool& operator=( const MemoryPool& );
};


} // lang

#endif // LANG_MEMORYPOOL_H
