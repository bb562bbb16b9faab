#ifndef GR_SORTBUFFER_H
#define GR_SORTBUFFER_H

#include <lang/Array.h>

namespace gr
{

/**
 * Scratch memory for sorting triangles: float keys, then 16-bit ids, then
 * the four guard bytes 'o', 'k', '!', 0. Each context owns one and lends it
 * to its primitives; it grows only when a primitive needs more room.
 */
class SortBuffer
{
public:
	lang::Array<unsigned char>	m_buffer;
	unsigned short*				m_ids;
	float*						m_keys;

	SortBuffer();
	~SortBuffer();

	/** Room for ids 16-bit values and keys floats; new bytes are 0. */
	void	reset( int ids, int keys );

private:
	SortBuffer( const SortBuffer& );
	SortBuffer& operator=( const SortBuffer& );
};

} // gr

#endif
