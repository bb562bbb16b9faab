/*
 * Sets the contract between code that fills or draws geometry and the classes that store it. Data
 * enters through range setters taking a first element and a count, comes back through matching
 * getters or raw pointers, and is drawn with the attached shader by render(). DIPrimitive
 * implements the storage half; setShader(), shader(), type() and render() stay pure there, so a
 * concrete back end must supply those four.
 */
#ifndef GR_PRIMITIVE_H
#define GR_PRIMITIVE_H

#include <gr/ContextObject.h>
#include <gr/VertexFormat.h>
#include <math/float3.h>
#include <math/float4.h>

namespace gr
{

class Shader;

/** Vertex and index storage of one topology with an attached shader. */
class Primitive : public ContextObject
{
public:
	/** Topologies. */
	enum PrimType
	{
		PRIM_POINT			= 0,
		PRIM_LINE			= 1,
		PRIM_LINESTRIP		= 2,
		PRIM_TRI			= 3,
		PRIM_TRISTRIP		= 4,
		PRIM_TRIFAN			= 5
	};

	Primitive() : ContextObject(CLASSID_PRIMITIVE) {}

	virtual void					setShader( Shader* shader ) = 0;
	// The hints with empty bodies are optional: a back end that does not override them ignores the
	// call silently.
	virtual void					setPerspectiveCorrection( int ) {}
	virtual void					setOpacity( int ) {}
	virtual void					setVertexPositions( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexPositionScaleBias( const math::float4& scaleBias ) = 0;
	virtual void					setVertexTransformedPositions( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexNormals( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexDiffuseColors( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexSpecularColors( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexTangents( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexBoneWeights( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexBoneIndices( int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexTextureCoordinates( int layer, int first, const math::float4* data, int count ) = 0;
	virtual void					setVertexTextureCoordinateScaleBias( const math::float4& scaleBias ) = 0;
	// The source is untyped, so dataFormat must describe its elements; DIPrimitive adds an
	// overload that takes float4 values instead.
	virtual void					setVertexData( VertexFormat::DataType type, int first, const void* data,
										VertexFormat::DataFormat dataFormat, int count ) = 0;
	// bytesPerIndex is the width of the source indices, not of the storage, which in DIPrimitive
	// stays at 16 bits.
	virtual void					setIndexData( int first, const void* data, int bytesPerIndex, int count ) = 0;
	virtual void					setIndices( int first, const int* data, int count ) = 0;
	virtual void					packBones() = 0;
	virtual void					setUsedBones( const unsigned char* bones, int count ) = 0;
	virtual void					render() = 0;
	virtual void					setWireframeColor( int ) {}
	// Callers must step by pitch rather than by element size, because interleaved storage places a
	// vertex's other elements in between.
	virtual int						getVertexDataPtr( VertexFormat::DataType type, unsigned char** data, int* pitch ) = 0;
	// The pointer type ties implementations to 16-bit index storage, whereas getIndices() delivers
	// ints.
	virtual int						getIndexDataPtr( unsigned short** data, int* pitch ) = 0;
	virtual void					setVertexRangeBegin( int begin ) = 0;
	virtual void					setVertexRangeEnd( int end ) = 0;
	virtual void					setIndexRangeBegin( int begin ) = 0;
	virtual void					setIndexRangeEnd( int end ) = 0;
	virtual void					setBound( const math::float3& boundMin, const math::float3& boundMax, float radius ) = 0;
	virtual int						vertexRangeBegin() const = 0;
	virtual int						vertexRangeEnd() const = 0;
	virtual int						indexRangeBegin() const = 0;
	virtual int						indexRangeEnd() const = 0;
	virtual const unsigned char*	usedBoneArray() const = 0;
	virtual PrimType				type() const = 0;
	// DIPrimitive accepts bone numbers 0 to 254, at most 255 distinct bones, so the count fits the
	// 8 bits it is kept in.
	virtual int						usedBones() const = 0;
	virtual Shader*					shader() const = 0;
	/** Vertex capacity. */
	virtual int						vertices() const = 0;
	/** Index capacity. */
	virtual int						indices() const = 0;
	// Returns a reference, not a copy: DIPrimitive hands out its own member, so a later
	// setFormat() or reset() changes what the caller sees.
	virtual const VertexFormat&		vertexFormat() const = 0;
	virtual void					getVertexPositions( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexNormals( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexDiffuseColors( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexSpecularColors( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexTangents( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexBoneWeights( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexBoneIndices( int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexTextureCoordinates( int layer, int first, math::float4* data, int count ) const = 0;
	virtual void					getVertexData( VertexFormat::DataType type, int first, math::float4* data, int count ) const = 0;
	virtual void					getIndices( int first, int* data, int count ) const = 0;
	// DIPrimitive answers from a flag stored beside the vector, so code that changes the scale and
	// bias must keep both in step.
	virtual bool					vertexTextureCoordinateScaleBiasIsIdentity() const = 0;
	virtual const math::float4&		vertexTextureCoordinateScaleBias() const = 0;
	virtual const math::float4&		vertexPositionScaleBias() const = 0;
	virtual const math::float3&		boundMin() const = 0;
	virtual const math::float3&		boundMax() const = 0;
	virtual float					boundRadius() const = 0;
};

} // gr

#endif
