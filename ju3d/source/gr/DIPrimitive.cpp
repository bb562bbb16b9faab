/*
 * Keeps the vertices and 16-bit indices of a triangle list in one memory block whose header holds
 * the offset of each stream. setFormat creates the block; the setters and getters find their
 * stream through the header and convert between float4 and the stored format. On top of this,
 * packBones renumbers the bones in use, findSplit picks triangles that fit a bone limit, and the
 * sorting methods reorder triangles in place by distance. setFormat has to come first, since
 * setters do nothing without a stream.
 */
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <lang/OutOfMemoryException.h>
#include <algorithm>
#include <float.h>
#include <stdlib.h>
#include <stddef.h>
#include <string.h>

namespace gr
{

// The index stream uses the header slot behind the last vertex data type, so stream() looks up
// both kinds the same way.
static const int STREAM_INDICES = VertexFormat::DT_SIZE;

DIPrimitive::DIPrimitive() :
	m_interleaved(false),
	m_posScaleBias(1.f, 0.f, 0.f, 0.f),
	m_texScaleBias(1.f, 0.f, 0.f, 0.f),
	m_boundMin(0.f, 0.f, 0.f),
	m_boundMax(0.f, 0.f, 0.f),
	m_boundRadius(0.f),
	m_usedBoneArray(0),
	m_storage(0),
	m_vertices(0),
	m_indices(0),
	m_vertexRangeBegin(0),
	m_vertexRangeEnd(0),
	m_indexRangeBegin(0),
	m_indexRangeEnd(0),
	m_usedBones(0),
	m_texScaleBiasIdentity(true)
{
}

DIPrimitive::~DIPrimitive()
{
	// deallocate() is called non-virtually here: derived parts are gone already
	m_usedBones = 0;
	delete[] m_usedBoneArray;
	m_usedBoneArray = 0;
	DIPrimitive::deallocate();
}

void DIPrimitive::setFormat( const VertexFormat& format, int vertices, int indices )
{
	// The old contents go before the sizes are checked, so a refused size leaves an empty
	// primitive and not the previous one.
	reset();
	if (vertices < 0 || indices < 0)
		lang::throwError( GraphicsException(lang::Format("Invalid primitive size: {0} vertices, {1} indices", vertices, indices)) );
	m_format = format;
	m_vertices = vertices;
	m_indices = uint16_t(indices);
	m_vertexRangeBegin = 0;
	m_vertexRangeEnd = vertices;
	m_indexRangeBegin = 0;
	m_indexRangeEnd = uint16_t(m_indices);
	allocate( format, vertices, indices );
}

void DIPrimitive::reset()
{
	m_usedBones = 0;
	m_format = VertexFormat();
	m_vertices = 0;
	m_indices = 0;
	m_vertexRangeBegin = 0;
	m_vertexRangeEnd = 0;
	m_indexRangeBegin = 0;
	m_indexRangeEnd = 0;
	delete[] m_usedBoneArray;
	m_usedBoneArray = 0;
	deallocate();
}

void DIPrimitive::allocate( const VertexFormat& format, int vertices, int indices )
{
	// Frees the old block first; after reset() this finds a null pointer, which free accepts.
	deallocate();
	const int64_t vertexSize = format.vertexSize();
	// Summed in 64 bits so that large counts cannot wrap before the limit is tested. For 100
	// vertices of 32 bytes and 300 indices it is 3200 + 600 bytes plus the header.
	const int64_t total = vertexSize * vertices + 2 * int64_t(indices) + HEADER_SIZE;
	if (vertices < 0 || indices < 0 || total > 0x7FFFFFFF)
		lang::throw_OutOfMemoryException();
	// calloc zeroes the block, so vertices and indices that have not been set read as 0.
	unsigned char* block = static_cast<unsigned char*>( calloc(size_t(total), 1) );
	if (!block)
		lang::throw_OutOfMemoryException();

	// stream offsets in the header
	uint32_t offsets[VertexFormat::DT_SIZE + 1];
	// Offset 0 marks a stream the format lacks. No real stream can start there, because the header
	// does.
	memset( offsets, 0, sizeof(offsets) );
	const int alignEach = format.alignEach();
	int64_t pos = HEADER_SIZE;
	int elementOffset = 0;
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		const VertexFormat::DataFormat df = format.getDataFormat( VertexFormat::DataType(t) );
		if (df == VertexFormat::NONE)
			continue;
		const int size = VertexFormat::getDataSizeAligned( df, alignEach );
		// Interleaved elements sit side by side in one vertex record, while separate streams
		// follow one another whole. With 10 vertices, a 12-byte element and an 8-byte one behind
		// it, the second starts 12 bytes past the header when interleaved and 120 bytes past it
		// otherwise.
		if (m_interleaved)
		{
			offsets[t] = uint32_t(HEADER_SIZE + elementOffset);
			elementOffset += size;
		}
		else
		{
			offsets[t] = uint32_t(pos);
			pos += int64_t(size) * vertices;
		}
	}
	// The interleaved branch does not advance pos, so it is moved past the vertex records here to
	// give the indices their place.
	if (m_interleaved)
		pos = HEADER_SIZE + vertexSize * vertices;
	if (indices > 0)
		offsets[STREAM_INDICES] = uint32_t(pos);
	memcpy( block, offsets, sizeof(offsets) );
	m_storage = block;
}

void DIPrimitive::deallocate()
{
	free( m_storage );
	m_storage = 0;
}

unsigned char* DIPrimitive::stream( int type ) const
{
	// Null stands for no block, a type outside the header or a stream the format lacks. The
	// callers test for it instead of asking the format.
	if (!m_storage || type < 0 || type > STREAM_INDICES)
		return 0;
	uint32_t offset;
	memcpy( &offset, m_storage + 4 * type, 4 );
	return offset != 0 ? m_storage + offset : 0;
}

int DIPrimitive::streamPitch( VertexFormat::DataType type ) const
{
	// Interleaved streams step by a whole vertex record, separate ones by their own aligned
	// element size. This has to agree with the offsets laid out in allocate().
	if (m_interleaved)
		return m_format.vertexSize();
	return VertexFormat::getDataSizeAligned( m_format.getDataFormat(type), m_format.alignEach() );
}

void DIPrimitive::checkVertexRange( int first, int count ) const
{
	// The 64-bit sum keeps a large first plus count from wrapping below the limit. A count of 0
	// passes, even with first at the very end.
	if (first < 0 || count < 0 || int64_t(first) + count > m_vertices)
		lang::throwError( GraphicsException(lang::Format("Vertex range {0}..{1} outside primitive of {2} vertices", first, int64_t(first) + count, m_vertices)) );
}

void DIPrimitive::checkIndexRange( int first, int count ) const
{
	if (first < 0 || count < 0 || int64_t(first) + count > m_indices)
		lang::throwError( GraphicsException(lang::Format("Index range {0}..{1} outside primitive of {2} indices", first, int64_t(first) + count, m_indices)) );
}

// Typed stream setters and getters

void DIPrimitive::setVertexPositions( int first, const math::float4* data, int count )				{setVertexData( VertexFormat::DT_POSITION, first, data, count );}
void DIPrimitive::setVertexTransformedPositions( int first, const math::float4* data, int count )	{setVertexData( VertexFormat::DT_POSITIONT, first, data, count );}
void DIPrimitive::setVertexNormals( int first, const math::float4* data, int count )				{setVertexData( VertexFormat::DT_NORMAL, first, data, count );}
void DIPrimitive::setVertexDiffuseColors( int first, const math::float4* data, int count )			{setVertexData( VertexFormat::DT_DIFFUSE, first, data, count );}
void DIPrimitive::setVertexSpecularColors( int first, const math::float4* data, int count )		{setVertexData( VertexFormat::DT_SPECULAR, first, data, count );}
void DIPrimitive::setVertexTangents( int first, const math::float4* data, int count )				{setVertexData( VertexFormat::DT_TANGENT, first, data, count );}
void DIPrimitive::setVertexBoneWeights( int first, const math::float4* data, int count )			{setVertexData( VertexFormat::DT_BONEWEIGHTS, first, data, count );}
void DIPrimitive::setVertexBoneIndices( int first, const math::float4* data, int count )			{setVertexData( VertexFormat::DT_BONEINDICES, first, data, count );}

void DIPrimitive::setVertexTextureCoordinates( int layer, int first, const math::float4* data, int count )
{
	// Other layers are ignored here, whereas the getter answers them with zeros. The addition
	// needs the four texture types to be consecutive in the enum.
	if (layer >= 0 && layer < 4)
		setVertexData( VertexFormat::DataType(VertexFormat::DT_TEX0 + layer), first, data, count );
}

void DIPrimitive::getVertexPositions( int first, math::float4* data, int count ) const				{getVertexData( VertexFormat::DT_POSITION, first, data, count );}
void DIPrimitive::getVertexNormals( int first, math::float4* data, int count ) const				{getVertexData( VertexFormat::DT_NORMAL, first, data, count );}
void DIPrimitive::getVertexDiffuseColors( int first, math::float4* data, int count ) const			{getVertexData( VertexFormat::DT_DIFFUSE, first, data, count );}
void DIPrimitive::getVertexSpecularColors( int first, math::float4* data, int count ) const			{getVertexData( VertexFormat::DT_SPECULAR, first, data, count );}
void DIPrimitive::getVertexTangents( int first, math::float4* data, int count ) const				{getVertexData( VertexFormat::DT_TANGENT, first, data, count );}
void DIPrimitive::getVertexBoneWeights( int first, math::float4* data, int count ) const			{getVertexData( VertexFormat::DT_BONEWEIGHTS, first, data, count );}
void DIPrimitive::getVertexBoneIndices( int first, math::float4* data, int count ) const			{getVertexData( VertexFormat::DT_BONEINDICES, first, data, count );}

void DIPrimitive::getVertexTextureCoordinates( int layer, int first, math::float4* data, int count ) const
{
	if (layer >= 0 && layer < 4)
	{
		getVertexData( VertexFormat::DataType(VertexFormat::DT_TEX0 + layer), first, data, count );
	}
	else
	{
		for (int i = 0; i < count; ++i)
			data[i] = math::float4( 0.f, 0.f, 0.f, 0.f );
	}
}

void DIPrimitive::setVertexPositionScaleBias( const math::float4& scaleBias )
{
	m_posScaleBias = scaleBias;
}

void DIPrimitive::setVertexTextureCoordinateScaleBias( const math::float4& scaleBias )
{
	m_texScaleBias = scaleBias;
	// The flag must follow the value, so the scale and bias should be changed through this method.
	m_texScaleBiasIdentity = (scaleBias == math::float4(1.f, 0.f, 0.f, 0.f));
}

void DIPrimitive::setVertexData( VertexFormat::DataType type, int first, const void* data,
	VertexFormat::DataFormat dataFormat, int count )
{
	// The stream is tested before the range, so data for a stream the format lacks is dropped
	// without an error. The source elements are read as tightly packed in dataFormat.
	unsigned char* s = stream( type );
	if (!s)
		return;
	checkVertexRange( first, count );
	const int pitch = streamPitch( type );
	VertexFormat::copyData( s + ptrdiff_t(first) * pitch, pitch, m_format.getDataFormat(type),
		data, VertexFormat::getDataSize(dataFormat), dataFormat, count );
}

void DIPrimitive::setVertexData( VertexFormat::DataType type, int first, const math::float4* data, int count )
{
	setVertexData( type, first, data, VertexFormat::V4_32, count );
}

void DIPrimitive::getVertexData( VertexFormat::DataType type, int first, math::float4* data, int count ) const
{
	const unsigned char* s = stream( type );
	if (!s)
	{
		// A missing stream reads as zeros and skips the range check. packBones relies on this:
		// without a weight stream, no bone counts as used.
		for (int i = 0; i < count; ++i)
			data[i] = math::float4( 0.f, 0.f, 0.f, 0.f );
		return;
	}
	checkVertexRange( first, count );
	const int pitch = streamPitch( type );
	const VertexFormat::DataFormat df = m_format.getDataFormat( type );
	for (int i = 0; i < count; ++i)
	{
		// Zeroed first so that a component the stored format does not supply has a defined value.
		math::float4 v( 0.f, 0.f, 0.f, 0.f );
		VertexFormat::getData( df, s + ptrdiff_t(first + i) * pitch, &v );
		data[i] = v;
	}
}

// Indices

void DIPrimitive::setIndexData( int first, const void* data, int bytesPerIndex, int count )
{
	// Other index sizes are ignored without an error, as is a primitive without an index stream.
	if (bytesPerIndex != 1 && bytesPerIndex != 2 && bytesPerIndex != 4)
		return;
	unsigned short* dst = reinterpret_cast<unsigned short*>( stream(STREAM_INDICES) );
	if (!dst || count <= 0)
		return;
	checkIndexRange( first, count );
	const unsigned char* src = static_cast<const unsigned char*>( data );
	// check every value before anything is stored
	for (int pass = 0; pass < 2; ++pass)
	{
		for (int i = 0; i < count; ++i)
		{
			uint32_t v;
			if (bytesPerIndex == 1)
			{
				v = src[i];
			}
			else if (bytesPerIndex == 2)
			{
				uint16_t s;
				// Copied bytewise because the source data may not be aligned for 2-byte or 4-byte
				// reads.
				memcpy( &s, src + 2*i, 2 );
				v = s;
			}
			else
			{
				memcpy( &v, src + 4*i, 4 );
			}
			const unsigned short index = uint16_t(v);
			if (pass == 0)
			{
				if (index >= m_vertices)
					lang::throwError( GraphicsException(lang::Format("Index {0} past the vertex count ({1})", int(index), m_vertices)) );
			}
			else
			{
				dst[first + i] = index;
			}
		}
	}
}

void DIPrimitive::setIndices( int first, const int* data, int count )
{
	unsigned short* dst = reinterpret_cast<unsigned short*>( stream(STREAM_INDICES) );
	if (!dst || count <= 0)
		return;
	checkIndexRange( first, count );
	// Checked in a loop of its own, so that a bad index throws before any stored index has
	// changed.
	for (int i = 0; i < count; ++i)
	{
		if (uint16_t(data[i]) >= m_vertices)
			lang::throwError( GraphicsException(lang::Format("Index {0} past the vertex count ({1})", int(uint16_t(data[i])), m_vertices)) );
	}
	for (int i = 0; i < count; ++i)
		dst[first + i] = uint16_t(data[i]);
}

void DIPrimitive::getIndices( int first, int* data, int count ) const
{
	const unsigned short* src = reinterpret_cast<const unsigned short*>( stream(STREAM_INDICES) );
	// Without indices the output is left as it was, unlike the vertex getters, which write zeros.
	if (!src || count <= 0)
		return;
	checkIndexRange( first, count );
	for (int i = 0; i < count; ++i)
		data[i] = src[first + i];
}

int DIPrimitive::getVertexDataPtr( VertexFormat::DataType type, unsigned char** data, int* pitch )
{
	*data = stream( type );
	*pitch = streamPitch( type );
	return *pitch;
}

// The pointer leads straight into the block, so it is dead after the next setFormat() or reset().
// Indices written through it bypass the check against the vertex count, and findSplit and
// getTriangleDistances therefore must test again.
int DIPrimitive::getIndexDataPtr( unsigned short** data, int* pitch )
{
	*data = reinterpret_cast<unsigned short*>( stream(STREAM_INDICES) );
	*pitch = 2;
	return 2;
}

// Ranges and bounds

void DIPrimitive::setVertexRangeBegin( int begin )		{m_vertexRangeBegin = begin;}
void DIPrimitive::setVertexRangeEnd( int end )			{m_vertexRangeEnd = end;}
void DIPrimitive::setIndexRangeBegin( int begin )		{m_indexRangeBegin = uint16_t(begin);}
void DIPrimitive::setIndexRangeEnd( int end )			{m_indexRangeEnd = uint16_t(end);}

void DIPrimitive::setBound( const math::float3& boundMin, const math::float3& boundMax, float radius )
{
	// The bounds are taken as given; setting vertices does not update them.
	m_boundMin = boundMin;
	m_boundMax = boundMax;
	m_boundRadius = radius;
}

int DIPrimitive::vertexDataSize() const
{
	return m_format.vertexSize() * m_vertices;
}

int DIPrimitive::memoryUsed() const
{
	// The same sum as in allocate(): vertex records, two bytes per index, and the header.
	return m_format.vertexSize() * m_vertices + m_indices * 2 + HEADER_SIZE;
}

int DIPrimitive::vertexSize() const
{
	int size = 0;
	// Adds the plain element sizes, not the aligned ones, so padding between elements is not
	// counted.
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		size += VertexFormat::getDataSize( m_format.getDataFormat(VertexFormat::DataType(t)) );
	return size;
}

// Bones

// Bone number of a component, refused outside 0..254.
static int boneNumber( float v )
{
	// The test is negated so that NaN, which fails both comparisons, is refused as well. 254.9
	// passes and becomes 254.
	if (!(v >= 0.f && v < 255.f))
		lang::throwError( GraphicsException(lang::Format("Bone index {0} outside 0..254", v)) );
	return int(v);
}

// Renumbers the bones in the vertices to positions in a compact table. If the weights use bones 3,
// 7 and 20, the table becomes 3, 7, 20 and the vertices then hold 0, 1 and 2. A second call would
// build its table from those new numbers and lose the original ones.
void DIPrimitive::packBones()
{
	if (m_format.getDataFormat(VertexFormat::DT_BONEINDICES) == VertexFormat::NONE)
		return;

	bool used[255];
	memset( used, 0, sizeof(used) );
	int count = 0;
	for (int v = 0; v < m_vertices; ++v)
	{
		math::float4 w, b;
		getVertexBoneWeights( v, &w, 1 );
		getVertexBoneIndices( v, &b, 1 );
		for (int k = 0; k < 4; ++k)
		{
			// Only bones with a positive weight count as used, and only their numbers are held to
			// the valid range.
			if (w[k] > 0.f)
			{
				const int bone = boneNumber( b[k] );
				if (!used[bone])
				{
					used[bone] = true;
					++count;
				}
			}
		}
	}

	// Allocated before the old table is deleted or a vertex is rewritten, so a failure here leaves
	// the primitive as it was.
	unsigned char* bones = new (std::nothrow) unsigned char[count > 0 ? count : 1];
	if (!bones)
		lang::throw_OutOfMemoryException();
	unsigned char map[255];
	memset( map, 0, sizeof(map) );
	int n = 0;
	// Going through the bones in rising order makes the table sorted, whatever order the vertices
	// name them in.
	for (int bone = 0; bone < 255; ++bone)
	{
		if (used[bone])
		{
			map[bone] = uint8_t(n);
			bones[n++] = uint8_t(bone);
		}
	}
	delete[] m_usedBoneArray;
	m_usedBoneArray = bones;
	m_usedBones = uint8_t(count);

	for (int v = 0; v < m_vertices; ++v)
	{
		math::float4 b;
		getVertexBoneIndices( v, &b, 1 );
		for (int k = 0; k < 4; ++k)
		{
			// unweighted components may hold anything; out-of-table numbers map to 0
			const float f = b[k];
			const int bone = (f >= 0.f && f < 255.f) ? int(f) : -1;
			b[k] = float( bone >= 0 ? map[bone] : 0 );
		}
		setVertexBoneIndices( v, &b, 1 );
	}
}

// Stores a copy, so the caller keeps its own array. The array passed in must not be this
// primitive's own table, which is deleted before the copy is made.
void DIPrimitive::setUsedBones( const unsigned char* bones, int count )
{
	delete[] m_usedBoneArray;
	m_usedBoneArray = 0;
	m_usedBones = uint8_t(count);
	if (count > 0)
	{
		m_usedBoneArray = new (std::nothrow) unsigned char[count];
		if (!m_usedBoneArray)
		{
			// Puts the count back in step with the null pointer before throwing.
			m_usedBones = 0;
			lang::throw_OutOfMemoryException();
		}
		memcpy( m_usedBoneArray, bones, size_t(count) );
	}
}

// Splits the triangles greedily. Each round takes the remaining triangle that needs the fewest
// bones not yet taken, until that would exceed maxBones. With a limit of 4 and bones 0, 1 and 2
// taken, a triangle on 1, 2 and 5 costs one bone and fits; if the next best needs two more, the
// search ends. Both output arrays hold triangle numbers, and remaining keeps those not chosen.
void DIPrimitive::findSplit( int maxBones, lang::Array<int>& chosen, lang::Array<int>& remaining ) const
{
	// Held for the whole search because each round reads indices and vertices again. The cast is
	// there because the lock takes a non-const object.
	ContextObject::Lock lock( const_cast<DIPrimitive*>(this), LOCK_READ );

	// Vertex bone numbers are checked against this count, so the bone table must be set, by
	// packBones() or setUsedBones(), before splitting.
	const int boneCount = usedBones();
	lang::Array<bool> taken;
	taken.resize( boneCount, false );
	int takenCount = 0;
	chosen.clear();
	remaining.clear();
	const int triangles = indices() / 3;
	for (int i = 0; i < triangles; ++i)
		remaining.add( i );

	lang::Array<int> list;
	lang::Array<int> unique;
	lang::Array<int> best;
	while (remaining.size() > 0)
	{
		int bestPos = -1;
		int bestLength = boneCount;
		for (int r = 0; r < remaining.size(); ++r)
		{
			int tri[3];
			getIndices( remaining[r] * 3, tri, 3 );
			list.clear();
			for (int k = 0; k < 3; ++k)
			{
				if (tri[k] >= m_vertices)
					lang::throwError( GraphicsException(lang::Format("Index {0} past the vertex count ({1})", tri[k], m_vertices)) );
				math::float4 b, w;
				getVertexBoneIndices( tri[k], &b, 1 );
				getVertexBoneWeights( tri[k], &w, 1 );
				for (int c = 0; c < 4; ++c)
				{
					if (w[c] > 0.f)
					{
						const int bone = boneNumber( b[c] );
						if (bone >= boneCount)
							lang::throwError( GraphicsException(lang::Format("Bone index {0} past the bone count ({1})", bone, boneCount)) );
						if (!taken[bone])
							list.add( bone );
					}
				}
			}
			// Three vertices with four components give up to 12 entries, often repeated. Sorting
			// brings equal ones together so that each is counted once: 5, 2, 5 becomes 2, 5 and
			// costs two bones.
			std::sort( list.begin(), list.end() );
			unique.clear();
			for (int i = 0; i < list.size(); ++i)
				if (i == 0 || list[i] != list[i - 1])
					unique.add( list[i] );
			if (unique.size() < bestLength)
			{
				bestLength = unique.size();
				bestPos = r;
				best = unique;
			}
		}
		// The candidate is the cheapest one found, so if it does not fit, the others examined do
		// not fit either.
		if (bestPos < 0 || takenCount + bestLength > maxBones)
			break;
		for (int i = 0; i < best.size(); ++i)
			taken[best[i]] = true;
		takenCount += bestLength;
		// The triangle number must be read before remove() shifts the later entries down.
		chosen.add( remaining[bestPos] );
		remaining.remove( bestPos );
	}
}

// Triangle sorting

void DIPrimitive::getTriangleDistances( const math::float3& point, const math::float4x4& worldTm,
	const math::float4x4* boneTms, int boneCount, unsigned short* ids, float* keys, int count ) const
{
	// Writes the triangle numbers 0 to count - 1 into ids and a squared distance for each into
	// keys. Squares sort in the same order as the distances and save the square root.
	const math::float4 p( point, 1.f );
	const unsigned char* pos = stream( VertexFormat::DT_POSITION );
	const int posPitch = streamPitch( VertexFormat::DT_POSITION );
	const VertexFormat::DataFormat posFormat = m_format.getDataFormat( VertexFormat::DT_POSITION );
	const unsigned short* idx = reinterpret_cast<const unsigned short*>( stream(STREAM_INDICES) );
	// Skinning needs the matrices and both bone streams. In that case worldTm is not applied, so
	// the bone matrices must lead to the space that point is given in.
	const bool skinned = boneTms != 0 &&
		m_format.getDataFormat(VertexFormat::DT_BONEWEIGHTS) != VertexFormat::NONE &&
		m_format.getDataFormat(VertexFormat::DT_BONEINDICES) != VertexFormat::NONE;
	const float third = 0.33333334f;

	for (int i = 0; i < count; ++i)
	{
		int v[3];
		for (int k = 0; k < 3; ++k)
		{
			// Without an index stream, vertices are taken three at a time in stored order, so
			// triangle 2 uses 6, 7 and 8.
			v[k] = idx ? idx[3*i + k] : 3*i + k;
			if (v[k] >= m_vertices)
				lang::throwError( GraphicsException(lang::Format("Index {0} past the vertex count ({1})", v[k], m_vertices)) );
		}
		math::float4 pv[3];
		for (int k = 0; k < 3; ++k)
		{
			pv[k] = math::float4( 0.f, 0.f, 0.f, 0.f );
			if (pos)
				VertexFormat::getData( posFormat, pos + ptrdiff_t(v[k]) * posPitch, &pv[k] );
		}

		float key;
		if (!skinned)
		{
			math::float4 c( pv[0].x + pv[1].x + pv[2].x, pv[0].y + pv[1].y + pv[2].y, pv[0].z + pv[1].z + pv[2].z, 0.f );
			c = math::float4( c.x * third, c.y * third, c.z * third, 1.f );
			// Transforming the centroid once gives the same point as averaging three transformed
			// corners when the matrix is affine; w then stays 1 and dw is 0.
			const math::float4 t = worldTm.transform( c );
			const float dx = t.x - p.x, dy = t.y - p.y, dz = t.z - p.z, dw = t.w - p.w;
			key = dx*dx + dy*dy + dz*dz + dw*dw;
		}
		else
		{
			float c[3] = {0.f, 0.f, 0.f};
			for (int k = 0; k < 3; ++k)
			{
				math::float4 b, w;
				getVertexBoneIndices( v[k], &b, 1 );
				getVertexBoneWeights( v[k], &w, 1 );
				// Two bones are blended per vertex. The second weight is what the first leaves
				// over, so 0.7 is paired with 0.3 and the sum is 1.
				const float weight[2] = {w.x, 1.f - w.x};
				for (int j = 0; j < 2; ++j)
				{
					const int bone = boneNumber( b[j] );
					if (bone >= boneCount)
						lang::throwError( GraphicsException(lang::Format("Bone index {0} past the bone count ({1})", bone, boneCount)) );
					const math::float4x4& m = boneTms[bone];
					for (int r = 0; r < 3; ++r)
					{
						const float t = m(r,0)*pv[k].x + m(r,1)*pv[k].y + m(r,2)*pv[k].z + m(r,3);
						// Every vertex adds a third of its blended position, so c ends up as the
						// centroid of the posed triangle.
						c[r] += weight[j] * t * third;
					}
				}
			}
			const float dx = c[0] - p.x, dy = c[1] - p.y, dz = c[2] - p.z;
			key = dx*dx + dy*dy + dz*dz;
		}
		ids[i] = uint16_t(i);
		keys[i] = key;
	}
}

void DIPrimitive::reorderTriangles( const unsigned short* ids, unsigned short* scratch )
{
	// ids gives the old triangle number for each new place: 2, 0, 1 moves the last of three
	// triangles to the front. scratch needs room for three entries per triangle and must not
	// overlap ids.
	unsigned short* idx = reinterpret_cast<unsigned short*>( stream(STREAM_INDICES) );
	if (!idx || m_indices < 3)
		return;
	const int t = m_indices / 3;
	for (int i = 0; i < t; ++i)
	{
		const int src = ids[i] * 3;
		scratch[3*i] = idx[src];
		scratch[3*i + 1] = idx[src + 1];
		scratch[3*i + 2] = idx[src + 2];
	}
	// Written back only when all triangles are collected, since moving them in place would
	// overwrite some still to be read. Indices beyond the last whole triangle stay put.
	memcpy( idx, scratch, size_t(t) * 3 * sizeof(unsigned short) );
}

// Gives the middle of the box around the positions, not their average, so densely modelled areas
// do not pull it over. An x range of -1 to 3 gives 1.
math::float3 DIPrimitive::center() const
{
	if (m_vertices <= 0)
		return math::float3( 0.f, 0.f, 0.f );
	// The limits start reversed so that the first vertex replaces them both.
	float mn[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
	float mx[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
	for (int i = 0; i < m_vertices; ++i)
	{
		math::float4 v;
		getVertexPositions( i, &v, 1 );
		for (int k = 0; k < 3; ++k)
		{
			if (v[k] < mn[k]) mn[k] = v[k];
			if (v[k] > mx[k]) mx[k] = v[k];
		}
	}
	return math::float3( (mn[0] + mx[0]) * .5f, (mn[1] + mx[1]) * .5f, (mn[2] + mx[2]) * .5f );
}

void DIPrimitive::sortTriangles( const math::float3& point, const math::float4x4& worldTm,
	const math::float4x4* boneTms, int boneCount, SortBuffer& buffer, bool ascending )
{
	const int t = m_indices / 3;
	if (t <= 0 || !stream(STREAM_INDICES))
		return;
	// One array serves two uses: the first t entries are triangle numbers and the m_indices
	// entries behind them are the scratch space for reorderTriangles. With 12 indices, t is 4 and
	// 16 entries are needed.
	buffer.reset( m_indices + t, t );
	unsigned short* ids = buffer.m_ids;
	float* keys = buffer.m_keys;
	getTriangleDistances( point, worldTm, boneTms, boneCount, ids, keys, t );
	// Only the ids are moved. The keys stay where they are, indexed by triangle number.
	if (ascending)
		std::sort( ids, ids + t, SortLess(keys) );
	else
		std::sort( ids, ids + t, SortGreater(keys) );
	reorderTriangles( ids, ids + t );
}

void DIPrimitive::sortBackToFront( const math::float3& camera, const math::float4x4& worldTm,
	const math::float4x4* boneTms, int boneCount, SortBuffer& buffer )
{
	// Largest distance first, the order that alpha blending needs.
	sortTriangles( camera, worldTm, boneTms, boneCount, buffer, false );
}

void DIPrimitive::sortFrontToBack( const math::float3& camera, const math::float4x4& worldTm,
	const math::float4x4* boneTms, int boneCount, SortBuffer& buffer )
{
	// Nearest first, which lets a depth test reject hidden pixels early.
	sortTriangles( camera, worldTm, boneTms, boneCount, buffer, true );
}

void DIPrimitive::sortInsideOut( SortBuffer& buffer )
{
	// The centre is computed from the stored positions, so the identity matrix and no bones keep
	// the triangles in that same space.
	sortTriangles( center(), math::float4x4(1.f), 0, 0, buffer, true );
}

void DIPrimitive::sortOutsideIn( SortBuffer& buffer )
{
	sortTriangles( center(), math::float4x4(1.f), 0, 0, buffer, false );
}

} // gr
