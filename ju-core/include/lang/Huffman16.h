#ifndef LANG_HUFFMAN16_H
#define LANG_HUFFMAN16_H

#include <lang/Array.h>
#include <stdint.h>
#include <vector>

namespace lang
{

/**
 * Canonical Huffman coder for arrays of 16-bit values.
 *
 * Stream layout (little-endian): L (1 byte), L entries {level (1), count (2)},
 * the N symbols (2 bytes each, by level then value), B = number of coded
 * bits (4 bytes), then the bits, least significant bit of each byte first.
 *
 * The decoder checks its input: a malformed table, a bit stream that ends
 * before B bits, or bits that lead into an empty branch of the code tree
 * throw io::DataCorruptedException.
 */
class Huffman16
{
public:
	/** Node of the code tree. */
	class HuffmanNode16
	{
	public:
		HuffmanNode16*	left;
		HuffmanNode16*	right;
		HuffmanNode16*	parent;
		int				value;
		/** Canonical code with its bits reversed (bit 0 is emitted first); 64 bits wide so deep trees keep exact codes. */
		uint64_t		code;
		int				count;
		int				level;
		int				depth;
		int				sortKey;
		bool			consumed;

		HuffmanNode16();
		HuffmanNode16( HuffmanNode16* left, HuffmanNode16* right );

		bool	isLeaf() const		{return value >= 0;}

		/** Adds 1 to the level of this node and every node below it. */
		void	increaseLevel();
	};

	Huffman16();
	~Huffman16();

	/**
	 * Decodes a stream into out, at most count values.
	 * @return Number of values written (always count).
	 * @exception io::DataCorruptedException If the data is malformed or decodes to fewer than count values.
	 */
	int		decompress( const unsigned char* data, int size, unsigned short* out, int count );

	/**
	 * Decodes a stream into out (emptied first).
	 * @exception io::DataCorruptedException If the data is malformed.
	 */
	void	decompress( const unsigned char* data, int size, lang::Array<unsigned short>* out );

	/**
	 * Compresses count values into out (emptied first).
	 * @return false if a value had no code or the bit count does not fit the 32-bit field.
	 */
	bool	compress( const unsigned short* data, int count, lang::Array<unsigned char>* out );

	/** Builds the canonical code for data; the coder then holds the tree a decoder would build. */
	void	buildTree( const unsigned short* data, int count );

	/**
	 * Writes the code table to out (emptied first).
	 * @return false if the table does not fit the format (a level with more than 65535 symbols).
	 */
	bool	writeTree( lang::Array<unsigned char>* out );

	/**
	 * Reads the code table and builds the decoding tree.
	 * @return Number of table bytes read (1 + 3L + 2N).
	 * @exception io::DataCorruptedException If the table is malformed or runs past size.
	 */
	int		readTree( const unsigned char* data, int size );

	/** Appends the coded bits of data to out. Returns false when a value has no code. */
	bool	encode( const unsigned short* data, int count, lang::Array<unsigned char>* out );

	/**
	 * Decodes bitCount bits starting at bit startBit, appending values to out.
	 * The caller guarantees that bits holds (startBit+bitCount+7)/8 bytes.
	 */
	void	decode( const unsigned char* bits, uint32_t bitCount, lang::Array<unsigned short>* out, uint32_t startBit );

	/**
	 * Decodes bitCount bits starting at bit startBit into out, stopping after count values.
	 * @return Number of values written.
	 */
	int		decode( const unsigned char* bits, uint32_t bitCount, unsigned short* out, int count, uint32_t startBit );

	/** Sorts leaves canonically and assigns their (bit-reversed) codes. */
	void	assignCodes( lang::Array<HuffmanNode16*>& leaves );

	/** Counts leaves per level into counts. Returns the number of distinct levels. */
	int		getLevelCounts( const lang::Array<HuffmanNode16*>& leaves, lang::Array<int>& counts ) const;

	/** Frees every node of the current tree. */
	void	deleteTree();

	/** 65536-entry table from code value to leaf (codes of at most 16 bits). */
	void	getLinearTableByCode( lang::Array<HuffmanNode16*>& table ) const;

	/** Number of level changes along the canonical leaves. */
	int		getUniqueLeafLevelCount() const;

	/** Low bits of code as '0'/'1' characters, most significant first. buffer needs bits+1 chars. */
	static const char*	getBitString( uint64_t code, int bits, char* buffer );

	/** The low bits of value in reverse order. */
	static uint64_t		reverseBits( uint64_t value, int bits );

	/** Height of the subtree at node (0 for null). */
	static int			getDepth( const HuffmanNode16* node );

	/** Diagnostic hook; does nothing. */
	static void			checkTree( const HuffmanNode16* node );

	/** Sends the tree to the debug log. */
	void				printTree( const HuffmanNode16* node ) const;

	/** Sends the codes to the debug log. */
	void				printCodes() const;

	/** Root of the current tree, or null. */
	const HuffmanNode16*	root() const	{return m_root;}

	/** Leaves of the current tree in canonical order. */
	const lang::Array<HuffmanNode16*>&	leaves() const	{return m_leaves;}

	/** Number of nodes in the decoding pool of the last table read. */
	int		nodePoolSize() const	{return m_nodePool.size();}

private:
	lang::Array<HuffmanNode16*>		m_leaves;
	HuffmanNode16*					m_root;
	lang::Array<int>				m_levelCounts;
	lang::Array<HuffmanNode16*>		m_valueTable;
	lang::Array<HuffmanNode16>		m_nodePool;
	lang::Array<HuffmanNode16*>		m_allocated;
	struct LookupEntry
	{
		const HuffmanNode16*	node;	// leaf reached, inner node after all index bits, or null
		int						bits;	// bits consumed to reach node
	};

	// decoding lookup table indexed by the next m_lookupBits bits of the stream
	std::vector<LookupEntry>		m_lookup;
	int								m_lookupBits;

	void	updateDepth( HuffmanNode16* node, HuffmanNode16* parent, int level );
	void	collectLeaves( HuffmanNode16* node );
	void	buildLookup();
	HuffmanNode16*	takePoolNode( int* next );

	Huffman16( const Huffman16& );
	Huffman16& operator=( const Huffman16& );
};


} // lang

#endif // LANG_HUFFMAN16_H
