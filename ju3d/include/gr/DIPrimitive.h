#ifndef GR_DIPRIMITIVE_H
#define GR_DIPRIMITIVE_H

#include <gr/Primitive.h>
#include <gr/SortBuffer.h>
#include <lang/Array.h>
#include <math/float3.h>
#include <math/float4.h>
#include <math/float4x4.h>
#include <stdint.h>

namespace gr
{

/**
 * Device-independent part of a primitive: the vertex element streams and
 * the 16-bit indices in one block of memory laid out by a VertexFormat,
 * typed access through float4 values, draw ranges, bounds, bone compaction
 * and triangle sorting. The back ends add topology, shader and drawing.
 *
 * Storage: a 64-byte header holding 13 stream offsets (one per data type,
 * the thirteenth for the indices; 0 for an absent stream), then the streams.
 *
 * Vertex and index ranges passed to the setters and getters must lie inside
 * the capacity, index values below the vertex count, and bone numbers in
 * 0..254; anything else throws GraphicsException.
 */
class DIPrimitive : public Primitive
{
public:
	/** Ascending order of ids by their keys. */
	struct SortLess
	{
		const float* keys;
		explicit SortLess( const float* k ) : keys(k) {}
		bool operator()( unsigned short a, unsigned short b ) const		{return keys[a] < keys[b];}
	};

	/** Descending order of ids by their keys. */
	struct SortGreater
	{
		const float* keys;
		explicit SortGreater( const float* k ) : keys(k) {}
		bool operator()( unsigned short a, unsigned short b ) const		{return keys[a] > keys[b];}
	};

	/** Size of the storage header in bytes. */
	enum { HEADER_SIZE = 64 };

	DIPrimitive();
	~DIPrimitive() override;

	/** Resets, stores format and counts (the index count as its 16-bit value), sets the full ranges, then allocate(). */
	void							setFormat( const VertexFormat& format, int vertices, int indices );

	/** Frees everything and empties the format. */
	void							reset();

	void							setVertexPositions( int first, const math::float4* data, int count ) override;
	void							setVertexPositionScaleBias( const math::float4& scaleBias ) override;
	void							setVertexTransformedPositions( int first, const math::float4* data, int count ) override;
	void							setVertexNormals( int first, const math::float4* data, int count ) override;
	void							setVertexDiffuseColors( int first, const math::float4* data, int count ) override;
	void							setVertexSpecularColors( int first, const math::float4* data, int count ) override;
	void							setVertexTangents( int first, const math::float4* data, int count ) override;
	void							setVertexBoneWeights( int first, const math::float4* data, int count ) override;
	void							setVertexBoneIndices( int first, const math::float4* data, int count ) override;
	void							setVertexTextureCoordinates( int layer, int first, const math::float4* data, int count ) override;
	void							setVertexTextureCoordinateScaleBias( const math::float4& scaleBias ) override;
	void							setVertexData( VertexFormat::DataType type, int first, const void* data,
										VertexFormat::DataFormat dataFormat, int count ) override;
	void							setVertexData( VertexFormat::DataType type, int first, const math::float4* data, int count );
	void							setIndexData( int first, const void* data, int bytesPerIndex, int count ) override;
	void							setIndices( int first, const int* data, int count ) override;
	void							packBones() override;
	void							setUsedBones( const unsigned char* bones, int count ) override;
	int								getVertexDataPtr( VertexFormat::DataType type, unsigned char** data, int* pitch ) override;
	int								getIndexDataPtr( unsigned short** data, int* pitch ) override;
	void							setVertexRangeBegin( int begin ) override;
	void							setVertexRangeEnd( int end ) override;
	void							setIndexRangeBegin( int begin ) override;
	void							setIndexRangeEnd( int end ) override;
	void							setBound( const math::float3& boundMin, const math::float3& boundMax, float radius ) override;
	int								vertexRangeBegin() const override			{return m_vertexRangeBegin;}
	int								vertexRangeEnd() const override				{return m_vertexRangeEnd;}
	int								indexRangeBegin() const override			{return m_indexRangeBegin;}
	int								indexRangeEnd() const override				{return m_indexRangeEnd;}
	const unsigned char*			usedBoneArray() const override				{return m_usedBoneArray;}
	int								usedBones() const override					{return m_usedBones;}
	int								vertices() const override					{return m_vertices;}
	int								indices() const override					{return m_indices;}
	const VertexFormat&				vertexFormat() const override				{return m_format;}
	void							getVertexPositions( int first, math::float4* data, int count ) const override;
	void							getVertexNormals( int first, math::float4* data, int count ) const override;
	void							getVertexDiffuseColors( int first, math::float4* data, int count ) const override;
	void							getVertexSpecularColors( int first, math::float4* data, int count ) const override;
	void							getVertexTangents( int first, math::float4* data, int count ) const override;
	void							getVertexBoneWeights( int first, math::float4* data, int count ) const override;
	void							getVertexBoneIndices( int first, math::float4* data, int count ) const override;
	void							getVertexTextureCoordinates( int layer, int first, math::float4* data, int count ) const override;
	void							getVertexData( VertexFormat::DataType type, int first, math::float4* data, int count ) const override;
	void							getIndices( int first, int* data, int count ) const override;
	bool							vertexTextureCoordinateScaleBiasIsIdentity() const override	{return m_texScaleBiasIdentity;}
	const math::float4&				vertexTextureCoordinateScaleBias() const override			{return m_texScaleBias;}
	const math::float4&				vertexPositionScaleBias() const override					{return m_posScaleBias;}
	const math::float3&				boundMin() const override					{return m_boundMin;}
	const math::float3&				boundMax() const override					{return m_boundMax;}
	float							boundRadius() const override				{return m_boundRadius;}

	/** Builds the storage for the format and counts. */
	virtual void					allocate( const VertexFormat& format, int vertices, int indices );

	/** Frees the storage. */
	virtual void					deallocate();

	/** The format's vertexSize() times the vertex count. */
	int								vertexDataSize() const;

	/** Bytes per index: 2. */
	int								indexSize() const							{return 2;}

	/** Vertex data, indices and the 64-byte header, in bytes. */
	int								memoryUsed() const;

	/** Sum of the unaligned element sizes of the twelve data types. */
	int								vertexSize() const;

	/**
	 * Chooses greedily a set of triangles that together use at most maxBones
	 * (compacted) bones: chosen receives their numbers in order of choice,
	 * remaining the others.
	 */
	void							findSplit( int maxBones, lang::Array<int>& chosen, lang::Array<int>& remaining ) const;

	/** Reorders the indexed triangles farthest first from camera. */
	void							sortBackToFront( const math::float3& camera, const math::float4x4& worldTm,
										const math::float4x4* boneTms, int boneCount, SortBuffer& buffer );

	/** Reorders the indexed triangles nearest first to camera. */
	void							sortFrontToBack( const math::float3& camera, const math::float4x4& worldTm,
										const math::float4x4* boneTms, int boneCount, SortBuffer& buffer );

	/** Reorders the indexed triangles nearest first to the centre of the bounding box. */
	void							sortInsideOut( SortBuffer& buffer );

	/** Reorders the indexed triangles farthest first from the centre of the bounding box. */
	void							sortOutsideIn( SortBuffer& buffer );

	/**
	 * ids[i] = i and keys[i] = squared distance of triangle i's centre from
	 * point. With bone matrices (boneCount of them) and a skinned format the
	 * centre is skinned with two bones per vertex and worldTm is not used.
	 */
	void							getTriangleDistances( const math::float3& point, const math::float4x4& worldTm,
										const math::float4x4* boneTms, int boneCount,
										unsigned short* ids, float* keys, int count ) const;

	/** Writes the indices of the triangles ids[0], ids[1], ... in that order over the first indices. */
	void							reorderTriangles( const unsigned short* ids, unsigned short* scratch );

	/** Centre of the bounding box of all vertex positions; (0, 0, 0) without vertices. */
	math::float3					center() const;

protected:
	/** Whole vertices one after the other (true) or separate element arrays (false); read by allocate(). */
	void							setInterleaved( bool interleaved )			{m_interleaved = interleaved;}
	bool							interleaved() const							{return m_interleaved;}

	/** Start of the storage block (null before allocation). */
	unsigned char*					storage() const								{return m_storage;}

private:
	bool				m_interleaved;
	math::float4		m_posScaleBias;
	math::float4		m_texScaleBias;
	math::float3		m_boundMin;
	math::float3		m_boundMax;
	float				m_boundRadius;
	unsigned char*		m_usedBoneArray;
	unsigned char*		m_storage;
	int					m_vertices;
	int					m_indices;
	int					m_vertexRangeBegin;
	int					m_vertexRangeEnd;
	uint16_t			m_indexRangeBegin;
	uint16_t			m_indexRangeEnd;
	VertexFormat		m_format;
	uint8_t				m_usedBones;
	bool				m_texScaleBiasIdentity;

	unsigned char*		stream( int type ) const;
	int					streamPitch( VertexFormat::DataType type ) const;
	void				checkVertexRange( int first, int count ) const;
	void				checkIndexRange( int first, int count ) const;
	void				sortTriangles( const math::float3& point, const math::float4x4& worldTm,
							const math::float4x4* boneTms, int boneCount, SortBuffer& buffer, bool ascending );

	DIPrimitive( const DIPrimitive& );
	DIPrimitive& operator=( const DIPrimitive& );
};

} // gr

#endif
