#ifndef HGR_SCENEINPUTSTREAM_H
#define HGR_SCENEINPUTSTREAM_H

#include <gr/Context.h>
#include <gr/Primitive.h>
#include <gr/VertexFormat.h>
#include <hgr/KeyframeSequence.h>
#include <hgr/TransformAnimation.h>
#include <hgr/UserPropertySet.h>
#include <io/DataInputStream.h>
#include <lang/Array.h>
#include <lang/Ptr.h>
#include <math/float3.h>
#include <math/float3x4.h>
#include <math/float4.h>
#include <math/quaternion.h>

#include <stdint.h>

namespace hgr
{

class Node;

/**
 * Reads scene files (".hgr", tag "hgrf", versions 170 to 193) record by
 * record; the constructor reads the header. Scalars are big-endian as
 * io::DataInputStream reads them; vertex data and indices (and the old
 * keyframe form's data) are raw little-endian copies.
 *
 * Every count that sizes an allocation or a loop is checked against the
 * bytes the stream has left (available()) before anything is allocated, so
 * that a damaged file fails instead of allocating without bound; a stream
 * that cannot tell its size (available() below 0) is taken to hold anything.
 * The key counts of keyframe sequences and timed lists, and every Array16
 * count, are also capped at MAX_ARRAY_COUNT, whatever the stream holds, so
 * that no size computed from them overflows.
 *
 * Failures throw io::DataCorruptedException naming the stream (toString());
 * failures of the underlying stream pass through.
 */
class SceneInputStream : public io::DataInputStream
{
public:
	/** Oldest version read. */
	static constexpr int	MIN_VERSION = 170;
	/** Newest version read. */
	static constexpr int	MAX_VERSION = 193;
	/** Header value taken for files older than version 191. */
	static constexpr int	DEFAULT_HEADER_VALUE = 0x20903;

	/**
	 * Reads the header from in (borrowed): the "hgrf" tag, the version, the
	 * header value (191 and later), the data flags and the platform (180 and
	 * later; PLATFORM_DX before).
	 * @exception io::DataCorruptedException "Scene file \"{0}\" does not start with 'hgrf' tag"
	 * @exception io::DataCorruptedException "Scene file \"{0}\" is version {1}.{2}, should be {3}.{4}"
	 */
	explicit SceneInputStream( io::InputStream* in );
	~SceneInputStream() override;

	/** File version, 170 to 193. */
	int							version() const					{return m_version;}
	/** The writer's header value (0x20903 for files older than 191). */
	int							headerValue() const				{return m_headerValue;}
	/** The writer's data flags. */
	int							dataFlags() const				{return m_dataFlags;}
	/** The platform the data was prepared for; PLATFORM_COUNT for a stored value that names none. */
	gr::Context::PlatformType	platform() const;
	/** The stored platform value. */
	int							platformValue() const			{return m_platform;}
	/** True when any bit of mask is set in the data flags. */
	bool						hasData( int mask ) const		{return (m_dataFlags & mask) != 0;}

	/**
	 * True when count records of at least bytesEach bytes each, after
	 * fixedBytes more, fit into the bytes the stream has left; false for a
	 * negative count. Computed in 64 bits.
	 */
	bool						canHold( long long count, long long bytesEach, long long fixedBytes = 0 ) const;

	/**
	 * Throws unless canHold( count, bytesEach ).
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid record count ({1})."
	 */
	void						checkCount( int count, int bytesEach ) const;

	math::float3				readFloat3();
	math::float4				readFloat4();
	/** x, y, z, w. */
	math::quaternion			readQuaternion();
	/** Twelve floats row by row; each element within 1e-4 of 0, 1 or -1 becomes exactly that. */
	math::float3x4				readFloat3x4();

	/**
	 * Reads a node record: name, transform, flags (the bits 0xFE0F of the
	 * stored value; the node keeps its own class-id bits 0x1F0), id (191 and
	 * later) and the parent index, which goes to parentIndex.
	 */
	void						readNode( Node* node, int* parentIndex );

	/**
	 * Reads a primitive record and creates the primitive on context (usage
	 * USAGE_STATIC): vertex data, scale-bias pairs (190 and later), bound of
	 * the positions, 16-bit indices and used bones. The material index goes
	 * to materialIndex, unchecked.
	 * @exception io::DataCorruptedException for an invalid vertex count (also
	 *   below 0 or more than the rest of the stream holds), face index count
	 *   (below 0, above 65535 or more than the rest holds), primitive type,
	 *   vertex format, index size or face vertex index
	 */
	lang::Ptr<gr::Primitive>	readPrimitive( gr::Context* context, int* materialIndex );

	/**
	 * Reads a vertex format: a byte count of elements, each an element type
	 * name and a data format name ("S_32" to "V4_16F").
	 * @exception io::DataCorruptedException "Invalid vertex data type in \"{0}\": {1}"
	 * @exception io::DataCorruptedException "Invalid vertex data format in \"{0}\": {1}"
	 */
	void						readVertexFormat( gr::VertexFormat* format );

	/**
	 * Reads a keyframe sequence record. Version 192 and later: a V3_32 or
	 * V4_32 sequence (by its dimension) of scale 1 and bias 0. Older: the
	 * stored format, scale, bias and raw keys; null for 0 keys.
	 * @exception io::DataCorruptedException "Keyframe sequence in {0} dimension invalid ({1})"
	 * @exception io::DataCorruptedException "Invalid vertex data format in \"{0}\": {1}" (old form)
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid record count ({1})."
	 *   for a key count below 0, above MAX_ARRAY_COUNT or more than the rest of the stream holds
	 */
	lang::Ptr<KeyframeSequence>	readKeyframeSequence();

	/**
	 * Reads a timed list: a count and an Array16 of (x, y, z, time) keys.
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid record count ({1})."
	 *   as readFloat4Array16
	 */
	lang::Ptr<TransformAnimation::Float3Anim>	readFloat3Anim();

	/**
	 * Reads a transform animation record in the version's form.
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid transform animation end behaviour ({1})."
	 */
	lang::Ptr<TransformAnimation>	readTransformAnimation();

	/**
	 * Reads an Array16 of count float3 values into out (resized to count).
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid record count ({1})."
	 *   for a count below 0, above MAX_ARRAY_COUNT or more than the rest of the stream holds
	 */
	void						readFloat3Array16( lang::Array<math::float3>& out, int count );
	/** Reads an Array16 of count float4 values into out (resized to count); fails as readFloat3Array16. */
	void						readFloat4Array16( lang::Array<math::float4>& out, int count );

	/**
	 * Reads the user property record: null for 0 entries, else a set of that
	 * capacity with the pairs put in file order.
	 * @exception io::DataCorruptedException "Failed to load scene \"{0}\". Invalid user property set size ({1})."
	 *   for a count below 0, above 1,000,000 or more than the rest of the stream holds
	 */
	lang::Ptr<UserPropertySet>	readUserPropertySet();

	/** Snaps a transform element: within 1e-4 of 0, 1 or -1 (tested in that order) gives exactly that value. */
	static float				snap( float value );

	/** The largest number of user properties accepted. */
	static constexpr int		MAX_USER_PROPERTIES = 1000000;
	/** The largest number of keys of a keyframe sequence or timed list, and of vectors of an Array16, accepted. */
	static constexpr int		MAX_ARRAY_COUNT = 1000000;

private:
	int16_t						m_version;
	int32_t						m_headerValue;
	uint16_t					m_dataFlags;
	int16_t						m_platform;
	lang::Array<uint8_t>		m_scratch;

	[[noreturn]] void			throwRecordCount( int count ) const;
	/** Throws unless an Array16 of count vectors of dim components fits into the rest of the stream. */
	void						checkArray16( int count, int dim ) const;
	/** Reads an Array16 of count vectors of dim components into out (count * dim floats). */
	void						readArray16( float* out, int count, int dim );

	SceneInputStream( const SceneInputStream& );
	SceneInputStream& operator=( const SceneInputStream& );
};

} // hgr

#endif
