/*
 * Packs 16-bit values with canonical Huffman codes and unpacks them again. A packed block is a
 * code table (counts per code length, then the values), a 32-bit bit count and the coded bits.
 * Compression builds a tree from value frequencies, writes only its code lengths and reads that
 * table back; decompression checks the table, rebuilds the tree and a lookup table, and then
 * decodes. Codes are stored with their first bit lowest, the order in which bits fill the bytes.
 * An object holds one tree at a time, and building or reading another replaces it.
 */
#include <lang/Huffman16.h>
#include <lang/Debug.h>
#include <lang/Format.h>
#include <lang/Exception.h>
#include <lang/throwError.h>
#include <io/DataCorruptedException.h>
#include <algorithm>
#include <atomic>
#include <queue>
#include <vector>
#include <string.h>

namespace lang
{

namespace
{

// diagnostics: largest level table and node pool seen by any reader
std::atomic<int> s_maxLevelCounts( 0 );
std::atomic<int> s_maxAllocNodes( 0 );

// Codes are kept in 64 bits; longer codes cannot come from the encoder
// (its symbol counts are ints, which bounds the tree height well below 64).
const int MAX_LEVEL = 64;

// There are only 65536 distinct 16-bit values.
const int MAX_SYMBOLS = 65536;

// Width of the decoding lookup table index.
const int LOOKUP_BITS = 11;

[[noreturn]] void corrupted( const char* what )
{
	throwError( io::DataCorruptedException( Format( "Corrupted Huffman16 data: {0}", what ) ) );
}

// Orders leaves by sortKey, which assignCodes fills in just before it sorts.
struct NodeLess
{
	bool operator()( const Huffman16::HuffmanNode16* a, const Huffman16::HuffmanNode16* b ) const
	{
		return a->sortKey < b->sortKey;
	}
};

/**
 * The little-endian count of coded bits that follows the table ending at off,
 * checked against the bytes left behind it.
 */
uint32_t readBitCount( const unsigned char* data, int size, int off )
{
	if ( size - off < 4 )
		corrupted( "missing bit count" );
	const unsigned char* p = data + off;
	uint32_t b = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
	// Rounded up to whole bytes in 64 bits, as a count near the 32-bit limit would wrap: 9 bits
	// need 2 bytes.
	if ( (uint64_t(b) + 7) / 8 > uint64_t(size - off - 4) )
		corrupted( "coded bits run past the end of the data" );
	return b;
}

typedef Huffman16::HuffmanNode16 Node;

/** Makes table map each of the 65536 values to its leaf (null for values without a code). */
void fillValueTable( lang::Array<Node*>& table, const lang::Array<Node*>& leaves )
{
	// Both callers pass an empty table, so values without a leaf stay null.
	table.resize( MAX_SYMBOLS, (Node*)0 );
	for ( int i = 0 ; i < leaves.size() ; ++i )
		table[ leaves[i]->value ] = leaves[i];
}

/** Total code length of data in bits; false when a value has no code. */
bool countEncodedBits( const lang::Array<Node*>& table, const unsigned short* data, int count, uint64_t* bits )
{
	*bits = 0;
	for ( int i = 0 ; i < count ; ++i )
	{
		const Node* leaf = table[ data[i] ];
		if ( !leaf )
			return false;
		*bits += leaf->level;
	}
	return true;
}

} // namespace


Huffman16::HuffmanNode16::HuffmanNode16() :
	left(0), right(0), parent(0), value(-1), code(~uint64_t(0)),
	count(0), level(0), depth(0), sortKey(0), consumed(true)
{
}

// Joins two subtrees under a new node. Everything below moves down one level, so a leaf that goes
// through three merges ends at level 3, the length of its code.
Huffman16::HuffmanNode16::HuffmanNode16( HuffmanNode16* l, HuffmanNode16* r ) :
	left(l), right(r), parent(0), value(-1), code(~uint64_t(0)),
	count(l->count + r->count), level(0), depth(std::max(l->depth, r->depth) + 1),
	sortKey(0), consumed(false)
{
	l->parent = this;
	r->parent = this;
	l->consumed = true;
	r->consumed = true;
	l->increaseLevel();
	r->increaseLevel();
}

void Huffman16::HuffmanNode16::increaseLevel()
{
	++level;
	if ( left )
		left->increaseLevel();
	if ( right )
		right->increaseLevel();
}


Huffman16::Huffman16() :
	m_root( 0 ),
	m_lookupBits( 0 )
{
}

Huffman16::~Huffman16()
{
	deleteTree();
}

// Deletes the nodes that buildTree made with new. Nodes from readTree belong to m_nodePool and are
// not in m_allocated. The root, the leaves and the lookup table point into either set, so they are
// dropped along with it.
void Huffman16::deleteTree()
{
	for ( int i = 0 ; i < m_allocated.size() ; ++i )
		delete m_allocated[i];
	m_allocated.clear();
	m_leaves.clear();
	m_root = 0;
	m_lookupBits = 0;
	m_lookup.clear();
}

// Sets parent, level and depth anew from the shape of the tree. Levels count down from the root,
// while depth counts up from the leaves, which have 1.
void Huffman16::updateDepth( HuffmanNode16* node, HuffmanNode16* parent, int level )
{
	node->parent = parent;
	node->level = level;
	int depth = 0;
	if ( node->left )
	{
		updateDepth( node->left, node, level + 1 );
		depth = node->left->depth;
	}
	if ( node->right )
	{
		updateDepth( node->right, node, level + 1 );
		depth = std::max( depth, node->right->depth );
	}
	node->depth = depth + 1;
}

void Huffman16::collectLeaves( HuffmanNode16* node )
{
	if ( node->isLeaf() )
		m_leaves.add( node );
	if ( node->left )
		collectLeaves( node->left );
	if ( node->right )
		collectLeaves( node->right );
}

// Fills counts with the number of leaves on each level and returns how many levels are in use:
// levels 1, 2, 2 give {0, 1, 2} and the result 2.
int Huffman16::getLevelCounts( const lang::Array<HuffmanNode16*>& leaves, lang::Array<int>& counts ) const
{
	counts.clear();
	int levels = 0;
	for ( int i = 0 ; i < leaves.size() ; ++i )
	{
		int level = leaves[i]->level;
		if ( level >= counts.size() )
			counts.resize( level + 1, 0 );
		if ( counts[level]++ == 0 )
			++levels;
	}
	return levels;
}

// Hands out canonical codes: in order of length and then value, each code is the previous one plus
// one, shifted left when the length grows. Lengths 1, 2, 2 give 0, 10, 11, stored reversed as 0,
// 01, 11. The codes follow from lengths and values alone, which is why the table need not contain
// them.
void Huffman16::assignCodes( lang::Array<HuffmanNode16*>& leaves )
{
	const int n = leaves.size();
	// Values stay below 65536, so one comparison sorts by level first: value 5 on level 2 gets
	// 131077.
	for ( int i = 0 ; i < n ; ++i )
		leaves[i]->sortKey = leaves[i]->level * 65536 + leaves[i]->value;
	if ( n > 1 )
		std::sort( &leaves[0], &leaves[0] + n, NodeLess() );

	getLevelCounts( leaves, m_levelCounts );

	// All ones, so that the first increment wraps to code 0.
	uint64_t c = ~uint64_t(0);
	for ( int i = 0 ; i < n ; ++i )
	{
		HuffmanNode16* leaf = leaves[i];
		c = c + 1;
		if ( i > 0 && leaves[i-1]->level < leaf->level )
		{
			int shift = leaf->level - leaves[i-1]->level;
			// Shifting a 64-bit number by 64 or more is undefined in C++.
			c = shift < 64 ? c << shift : 0;
		}
		int level = leaf->level;
		if ( level > 0 && level <= MAX_LEVEL )
			leaf->code = reverseBits( c, level );
		else
			leaf->code = 0;
	}
}

// Mirrors the lowest bits of value: 6 (110) with 3 bits becomes 3 (011).
uint64_t Huffman16::reverseBits( uint64_t value, int bits )
{
	uint64_t r = 0;
	for ( int j = 0 ; j < bits ; ++j )
	{
		r = (r << 1) | (value & 1);
		value >>= 1;
	}
	return r;
}

// Hands out pool nodes in order, reset to their initial state. The pool must not be resized while
// the tree is in use, since the tree points into it.
Huffman16::HuffmanNode16* Huffman16::takePoolNode( int* next )
{
	if ( *next >= m_nodePool.size() )
		corrupted( "code table needs more nodes than it has symbols" );
	HuffmanNode16* node = &m_nodePool[(*next)++];
	*node = HuffmanNode16();
	return node;
}

// Replaces the current tree with the one described in data and returns the offset just behind the
// table. The code lengths are checked before any node is taken from the pool.
int Huffman16::readTree( const unsigned char* data, int size )
{
	deleteTree();
	m_levelCounts.clear();
	m_valueTable.clear();
	m_nodePool.clear();

	if ( data == 0 || size < 1 )
		corrupted( "missing code table" );

	const int levels = data[0];
	// One byte for the number of entries, then three per entry: the code length and a 16-bit
	// count. Two entries end at offset 7.
	const int entriesEnd = 1 + 3*levels;
	if ( entriesEnd > size )
		corrupted( "code table runs past the end of the data" );

	// level entries: strictly increasing levels
	int64_t symbols = 0;
	// Starting at -1 lets level 0 pass as the first entry; buildTree writes it for data with a
	// single distinct value.
	int prevLevel = -1;
	int maxLevel = 0;
	for ( int i = 0 ; i < levels ; ++i )
	{
		const unsigned char* e = data + 1 + 3*i;
		int level = e[0];
		int count = e[1] | (e[2] << 8);
		if ( level <= prevLevel )
			corrupted( "code lengths out of order" );
		if ( level > MAX_LEVEL )
			corrupted( "impossible code length" );
		prevLevel = level;
		if ( level >= m_levelCounts.size() )
			m_levelCounts.resize( level + 1, 0 );
		m_levelCounts[level] = count;
		symbols += count;
		if ( count > 0 )
			maxLevel = level;
	}
	if ( symbols > MAX_SYMBOLS )
		corrupted( "too many symbols" );
	const int n = int(symbols);

	// the code must be a complete prefix code (a single symbol has code 0 of one bit)
	if ( n == 1 )
	{
		if ( maxLevel > 1 )
			corrupted( "impossible code length" );
	}
	else if ( n > 1 )
	{
		if ( m_levelCounts.size() > 0 && m_levelCounts[0] != 0 )
			corrupted( "impossible code length" );
		// avail counts the branches still open at each level: it doubles on the way down and loses
		// the codes that end there. Lengths 1, 2, 2 leave 1 open after level 1 and 0 after level
		// 2.
		int64_t avail = 1;
		int64_t remaining = n;
		for ( int level = 1 ; level < m_levelCounts.size() ; ++level )
		{
			avail = avail * 2 - m_levelCounts[level];
			remaining -= m_levelCounts[level];
			if ( avail < 0 )
				corrupted( "over-subscribed code table" );
			// Each open branch needs at least one more symbol. The test also keeps avail no larger
			// than the symbols left, so doubling it over 64 levels cannot overflow.
			if ( avail > remaining )
				corrupted( "incomplete code table" );
		}
		if ( avail != 0 )
			corrupted( "incomplete code table" );
	}

	const int tableEnd = entriesEnd + 2*n;
	if ( tableEnd > size )
		corrupted( "code table runs past the end of the data" );

	if ( m_levelCounts.size() > s_maxLevelCounts.load() )
	{
		s_maxLevelCounts = m_levelCounts.size();
		Debug::printf( "maxlevelcounts = %d\n", m_levelCounts.size() );
	}

	// node pool: 2P nodes, P the smallest power of two >= N
	int pool = 1;
	// A complete tree with n leaves has 2n - 1 nodes, so this is enough: n = 3 gives a pool of 8
	// for the 5 needed.
	while ( pool < n )
		pool <<= 1;
	m_nodePool.resize( 2*pool, HuffmanNode16() );
	if ( 2*pool > s_maxAllocNodes.load() )
	{
		s_maxAllocNodes = 2*pool;
		Debug::printf( "maxallocnodes = %d\n", 2*pool );
	}

	int next = 0;
	const unsigned char* sym = data + entriesEnd;
	for ( int level = 0 ; level < m_levelCounts.size() ; ++level )
	{
		for ( int k = 0 ; k < m_levelCounts[level] ; ++k )
		{
			HuffmanNode16* leaf = takePoolNode( &next );
			leaf->level = level;
			leaf->value = sym[0] | (sym[1] << 8);
			sym += 2;
			m_leaves.add( leaf );
		}
	}

	assignCodes( m_leaves );

	m_root = takePoolNode( &next );
	for ( int i = 0 ; i < m_leaves.size() ; ++i )
	{
		HuffmanNode16* leaf = m_leaves[i];
		// A lone symbol arrives on level 0 and would take no bits. It becomes the left child of
		// the root with the one-bit code 0, so each occurrence can be counted in the stream.
		if ( leaf->level == 0 )
		{
			m_root->left = leaf;
			leaf->level = 1;
			leaf->code = 0;
			break;
		}
		HuffmanNode16* node = m_root;
		for ( int j = 0 ; j < leaf->level ; ++j )
		{
			// The lowest code bit picks the branch at the root, the same order in which decode
			// consumes bits.
			HuffmanNode16** slot = ((leaf->code >> j) & 1) ? &node->right : &node->left;
			if ( j + 1 == leaf->level )
			{
				if ( *slot )
					corrupted( "over-subscribed code table" );
				*slot = leaf;
			}
			else
			{
				if ( !*slot )
				{
					*slot = takePoolNode( &next );
					(*slot)->consumed = false;
				}
				else if ( (*slot)->isLeaf() )
				{
					corrupted( "over-subscribed code table" );
				}
				node = *slot;
			}
		}
	}
	// buildLookup relies on the depth of the root, so this has to come first.
	updateDepth( m_root, 0, 0 );
	buildLookup();
	return tableEnd;
}

// Stores, for each pattern of upcoming bits, the node it leads to and the bits used. With the
// stored codes 0, 01 and 11 the index has 2 bits: entries 0 and 2 both give the first leaf with 1
// bit used, entries 1 and 3 the other two with 2.
void Huffman16::buildLookup()
{
	m_lookup.clear();
	m_lookupBits = 0;
	if ( !m_root || (!m_root->left && !m_root->right) )
		return;

	// depth includes the root, so depth - 1 is the longest code. Codes longer than the index end
	// at an inner node, from which decode walks on.
	int bits = std::min( LOOKUP_BITS, std::max( 1, m_root->depth - 1 ) );
	const int entries = 1 << bits;
	m_lookup.resize( entries );
	LookupEntry* table = &m_lookup[0];
	for ( int index = 0 ; index < entries ; ++index )
	{
		const HuffmanNode16* node = m_root;
		int used = 0;
		while ( node && !node->isLeaf() && used < bits )
		{
			node = ((index >> used) & 1) ? node->right : node->left;
			++used;
		}
		table[index].node = node;
		table[index].bits = used;
	}
	m_lookupBits = bits;
}

// Builds the tree for the value frequencies in data. Empty data leaves no root and yields a table
// without entries.
void Huffman16::buildTree( const unsigned short* data, int count )
{
	deleteTree();

	std::vector<HuffmanNode16*> table( 65536, (HuffmanNode16*)0 );
	for ( int i = 0 ; i < count ; ++i )
	{
		HuffmanNode16*& leaf = table[ data[i] ];
		if ( !leaf )
		{
			leaf = new HuffmanNode16();
			m_allocated.add( leaf );
			leaf->value = data[i];
			leaf->consumed = false;
		}
		++leaf->count;
	}

	// Merge the two available nodes with the smallest counts, the lower table position
	// winning ties; the merged node takes the first one's position.
	typedef std::pair<int,int> Key; // (count, position)
	// std::greater makes this a min-heap, and the pair order compares positions when counts are
	// equal.
	std::priority_queue< Key, std::vector<Key>, std::greater<Key> > heap;
	for ( int v = 0 ; v < 65536 ; ++v )
		if ( table[v] )
			heap.push( Key(table[v]->count, v) );

	HuffmanNode16* root = 0;
	while ( !heap.empty() )
	{
		int i = heap.top().second;
		heap.pop();
		table[i]->consumed = true;
		// The last entry left is the root; with one distinct value that is its leaf.
		if ( heap.empty() )
		{
			root = table[i];
			break;
		}
		int j = heap.top().second;
		heap.pop();
		HuffmanNode16* inner = new HuffmanNode16( table[i], table[j] );
		m_allocated.add( inner );
		// Slot j keeps its old pointer, but no heap entry refers to that slot any more.
		table[i] = inner;
		heap.push( Key(inner->count, i) );
	}

	m_root = root;
	if ( root )
	{
		updateDepth( root, 0, 0 );
		collectLeaves( root );
		assignCodes( m_leaves );
	}

	// round trip through the serialised table, so the coder holds what a decoder builds
	lang::Array<unsigned char> scratch;
	// readTree frees the nodes built above, so the leaves now lie in the pool and their counts are
	// 0.
	if ( writeTree( &scratch ) )
		readTree( &scratch[0], scratch.size() );
}

// Returns false when a number does not fit its field. All 65536 values equally often, for example,
// put 65536 leaves on level 16, one more than the two count bytes can hold.
bool Huffman16::writeTree( lang::Array<unsigned char>* out )
{
	out->clear();
	int levels = getLevelCounts( m_leaves, m_levelCounts );
	bool ok = levels <= 255;
	for ( int level = 0 ; level < m_levelCounts.size() ; ++level )
		if ( m_levelCounts[level] > 0xFFFF || level > 255 )
			ok = false;

	out->add( (unsigned char)levels );
	for ( int level = 0 ; level < m_levelCounts.size() ; ++level )
	{
		int count = m_levelCounts[level];
		if ( count > 0 )
		{
			out->add( (unsigned char)level );
			out->add( (unsigned char)(count & 0xFF) );
			out->add( (unsigned char)((count >> 8) & 0xFF) );
		}
	}
	// The reader matches values to levels by position alone, so the leaves must still be in the
	// order assignCodes sorted them into.
	for ( int i = 0 ; i < m_leaves.size() ; ++i )
	{
		int value = m_leaves[i]->value;
		out->add( (unsigned char)(value & 0xFF) );
		out->add( (unsigned char)((value >> 8) & 0xFF) );
	}
	return ok;
}

// Replaces out with table, bit count and coded bits. False means that the table or the bit count
// does not fit the format.
bool Huffman16::compress( const unsigned short* data, int count, lang::Array<unsigned char>* out )
{
	if ( count < 0 )
		count = 0;
	buildTree( data, count );
	if ( !writeTree( out ) )
		return false;

	m_valueTable.clear();
	fillValueTable( m_valueTable, m_leaves );

	uint64_t bits = 0;
	if ( !countEncodedBits( m_valueTable, data, count, &bits ) )
		return false;
	if ( bits > 0xFFFFFFFFu )
		return false;

	uint32_t b = uint32_t(bits);
	for ( int k = 0 ; k < 4 ; ++k )
		out->add( (unsigned char)((b >> (8*k)) & 0xFF) );
	return encode( data, count, out );
}

// Appends the coded bits of data to out with the current tree. The checks come before the resize,
// so out is unchanged when a value has no code or the result would exceed the int range.
bool Huffman16::encode( const unsigned short* data, int count, lang::Array<unsigned char>* out )
{
	if ( m_valueTable.size() == 0 )
		fillValueTable( m_valueTable, m_leaves );

	uint64_t bits = 0;
	if ( !countEncodedBits( m_valueTable, data, count, &bits ) )
		return false;
	const uint64_t bytes = (bits + 7) / 8;
	if ( bytes > uint64_t(0x7FFFFFFF - out->size()) )
		return false;

	int pos = out->size();
	out->resize( pos + int(bytes), 0 );
	unsigned char* dst = bytes > 0 ? &(*out)[pos] : 0;

	// Bits gather from the lowest up and whole bytes leave at once, so fewer than 8 wait between
	// codes. Filling to at most 56 keeps the shifts in range: a 60-bit code behind 7 waiting bits
	// goes in as 49 and then 11.
	uint64_t acc = 0;
	int accBits = 0;
	for ( int i = 0 ; i < count ; ++i )
	{
		const HuffmanNode16* leaf = m_valueTable[ data[i] ];
		uint64_t code = leaf->code;
		int len = leaf->level;
		while ( len > 0 )
		{
			int take = std::min( len, 56 - accBits );
			uint64_t part = take < 64 ? (code & ((uint64_t(1) << take) - 1)) : code;
			acc |= part << accBits;
			accBits += take;
			code = take < 64 ? code >> take : 0;
			len -= take;
			while ( accBits >= 8 )
			{
				*dst++ = (unsigned char)(acc & 0xFF);
				acc >>= 8;
				accBits -= 8;
			}
		}
	}
	// The last byte is padded with zero bits, which are not part of the bit count.
	if ( accBits > 0 )
		*dst++ = (unsigned char)(acc & 0xFF);
	return true;
}

// Decodes up to count values and returns how many were written. startBit may lie inside a byte,
// counted from the lowest bit of the first one. A code cut off by the end of the bits is dropped.
int Huffman16::decode( const unsigned char* bits, uint32_t bitCount, unsigned short* out, int count, uint32_t startBit )
{
	if ( count <= 0 )
		return 0;
	if ( !m_root || (!m_root->left && !m_root->right) )
	{
		if ( bitCount > 0 )
			corrupted( "coded bits without a code table" );
		return 0;
	}

	const uint64_t end = uint64_t(startBit) + bitCount;
	const uint64_t endByte = (end + 7) / 8;
	uint64_t pos = startBit;
	int written = 0;

	// fast path: whole lookups while three bytes can be read and the index bits lie inside the stream
	const LookupEntry* table = m_lookupBits > 0 ? &m_lookup[0] : 0;
	const uint32_t mask = (1u << m_lookupBits) - 1;
	if ( table )
	{
		while ( written < count && (pos >> 3) + 3 <= endByte && pos + m_lookupBits <= end )
		{
			const unsigned char* p = bits + (pos >> 3);
			// Three bytes leave at least 17 bits after a shift of up to 7, enough for an index of
			// 11.
			uint32_t window = (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)) >> (pos & 7);
			const LookupEntry& e = table[window & mask];
			const HuffmanNode16* node = e.node;
			pos += e.bits;
			while ( node && !node->isLeaf() )
			{
				if ( pos >= end )
					return written; // incomplete last symbol: ignored
				node = ((bits[pos >> 3] >> (pos & 7)) & 1) ? node->right : node->left;
				++pos;
			}
			// Reached through an empty branch, such as a 1 bit when the tree has a lone symbol
			// with code 0.
			if ( !node )
				corrupted( "bit sequence without a code" );
			out[written++] = (unsigned short)node->value;
		}
	}

	// slow path: bit by bit
	const HuffmanNode16* node = m_root;
	// Takes over at a code boundary, so starting from the root is right.
	while ( written < count && pos < end )
	{
		node = ((bits[pos >> 3] >> (pos & 7)) & 1) ? node->right : node->left;
		++pos;
		if ( !node )
			corrupted( "bit sequence without a code" );
		if ( node->isLeaf() )
		{
			out[written++] = (unsigned short)node->value;
			node = m_root;
		}
	}
	return written;
}

// Appends the decoded values to out, which is first grown to an upper bound and then cut to the
// number found.
void Huffman16::decode( const unsigned char* bits, uint32_t bitCount, lang::Array<unsigned short>* out, uint32_t startBit )
{
	if ( !m_root || (!m_root->left && !m_root->right) )
	{
		if ( bitCount > 0 )
			corrupted( "coded bits without a code table" );
		return;
	}
	// shortest code length bounds the number of values
	int minLevel = MAX_LEVEL;
	for ( int i = 0 ; i < m_leaves.size() ; ++i )
		minLevel = std::min( minLevel, m_leaves[i]->level );
	if ( minLevel < 1 )
		minLevel = 1;
	// 100 bits with a shortest code of 3 bits can hold at most 33 values.
	uint64_t maxValues = bitCount / uint32_t(minLevel);
	if ( maxValues > 0x3FFFFFFF )
		corrupted( "too many coded values" );

	int base = out->size();
	out->resize( base + int(maxValues), 0 );
	int n = maxValues > 0 ? decode( bits, bitCount, &(*out)[base], int(maxValues), startBit ) : 0;
	out->resize( base + n, 0 );
}

// Throws when fewer than count values are coded; further ones are ignored, since decode stops at
// count.
int Huffman16::decompress( const unsigned char* data, int size, unsigned short* out, int count )
{
	int off = readTree( data, size );
	const uint32_t b = readBitCount( data, size, off );
	int n = decode( data + off + 4, b, out, count, 0 );
	if ( n < count )
		corrupted( "fewer coded values than expected" );
	return n;
}

void Huffman16::decompress( const unsigned char* data, int size, lang::Array<unsigned short>* out )
{
	out->clear();
	int off = readTree( data, size );
	const uint32_t b = readBitCount( data, size, off );
	decode( data + off + 4, b, out, 0 );
}

// Indexes the leaves by code with the first bit highest, the reverse of the stored form: codes 0,
// 10, 11 land at 0, 2, 3. Codes longer than 16 bits are left out.
void Huffman16::getLinearTableByCode( lang::Array<HuffmanNode16*>& table ) const
{
	table.clear();
	table.resize( 65536, (HuffmanNode16*)0 );
	for ( int i = 0 ; i < m_leaves.size() ; ++i )
	{
		HuffmanNode16* leaf = m_leaves[i];
		if ( leaf->level <= 16 )
		{
			uint64_t c = reverseBits( leaf->code, leaf->level );
			table[ int(c) ] = leaf;
		}
	}
}

// Counts the level changes between neighbouring leaves, so sorted levels 1, 2, 2 give 1.
int Huffman16::getUniqueLeafLevelCount() const
{
	int changes = 0;
	for ( int i = 1 ; i < m_leaves.size() ; ++i )
		if ( m_leaves[i]->level != m_leaves[i-1]->level )
			++changes;
	return changes;
}

// Writes the highest bit first, so stored codes must be reversed before the call: 2 with 2 bits
// gives "10". buffer needs room for bits + 1 characters.
const char* Huffman16::getBitString( uint64_t code, int bits, char* buffer )
{
	for ( int i = 0 ; i < bits ; ++i )
		buffer[i] = ((code >> (bits - 1 - i)) & 1) ? '1' : '0';
	buffer[bits > 0 ? bits : 0] = 0;
	return buffer;
}

// Counts nodes rather than edges, so a single leaf gives 1.
int Huffman16::getDepth( const HuffmanNode16* node )
{
	if ( !node )
		return 0;
	return 1 + std::max( getDepth(node->left), getDepth(node->right) );
}

void Huffman16::checkTree( const HuffmanNode16* )
{
}

void Huffman16::printTree( const HuffmanNode16* node ) const
{
	if ( !node )
		return;
	if ( node->isLeaf() )
	{
		char buf[MAX_LEVEL + 1];
		Debug::printf( "value=0x%4x | count=%d | level=%d | code=%8s\n", node->value, node->count, node->level,
			getBitString( reverseBits(node->code, node->level), std::min(node->level, MAX_LEVEL), buf ) );
	}
	printTree( node->left );
	printTree( node->right );
}

void Huffman16::printCodes() const
{
	// Room for the longest code and the terminator; the std::min below keeps the text within it.
	char buf[MAX_LEVEL + 1];
	for ( int i = 0 ; i < m_leaves.size() ; ++i )
	{
		const HuffmanNode16* leaf = m_leaves[i];
		Debug::printf( "0x%x, count %d (code=%s)\n", leaf->value, leaf->count,
			getBitString( reverseBits(leaf->code, leaf->level), std::min(leaf->level, MAX_LEVEL), buf ) );
	}
}


} // lang
