/*
 * Carves one byte buffer into float keys, then short ids, then a four-byte end marker.
 */
#include <gr/SortBuffer.h>

namespace gr
{

SortBuffer::SortBuffer() :
	m_ids(0),
	m_keys(0)
{
}

SortBuffer::~SortBuffer()
{
}

void SortBuffer::reset( int ids, int keys )
{
	if (ids < 0)
		ids = 0;
	if (keys < 0)
		keys = 0;
	const int bytes = 2*ids + 4*keys + 4;
	m_buffer.resize( bytes, 0 );
	unsigned char* base = m_buffer.m_a;
	// Keys come first, so ids start at a multiple of four.
	m_keys = reinterpret_cast<float*>( base );
	m_ids = reinterpret_cast<unsigned short*>( base + 4*keys );
	unsigned char* guard = base + 4*keys + 2*ids;
	guard[0] = 'o';
	guard[1] = 'k';
	guard[2] = '!';
	guard[3] = 0;
}

} // gr
