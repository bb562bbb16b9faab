#ifndef GR_VERTEXFORMAT_H
#define GR_VERTEXFORMAT_H

#include <lang/String.h>
#include <math/float4.h>
#include <stdint.h>

namespace gr
{

/**
 * Layout of one vertex: the encoding of each kind of vertex data, plus the
 * alignment of the whole vertex and of each element.
 *
 * Each element encoding is kept in a byte of its own, so that every encoding
 * (V4_16F is 16) reads back as it was set.
 */
class VertexFormat
{
public:
	/** Kinds of vertex data. */
	enum DataType
	{
		DT_POSITION,
		DT_POSITIONT,
		DT_BONEWEIGHTS,
		DT_BONEINDICES,
		DT_NORMAL,
		DT_DIFFUSE,
		DT_SPECULAR,
		DT_TEX0,
		DT_TEX1,
		DT_TEX2,
		DT_TEX3,
		DT_TANGENT,
		/** Number of data types. */
		DT_SIZE
	};

	/** Element encodings. */
	enum DataFormat
	{
		NONE,
		S_32,
		S_16,
		S_8,
		V2_32,
		V2_16,
		V2_8,
		V3_32,
		V3_16,
		V3_8,
		V4_32,
		V4_16,
		V4_8,
		V4_5,
		V2_16F,
		V3_16F,
		V4_16F,
		/** Number of encodings. */
		DF_SIZE
	};

	/** Empty format: every element NONE, both alignments 1. */
	VertexFormat();

	VertexFormat&	setDataFormat( DataType type, DataFormat format );
	DataFormat		getDataFormat( DataType type ) const;

	VertexFormat&	addPosition( DataFormat format = V3_32 );
	VertexFormat&	addTransformedPosition( DataFormat format = V4_32 );
	VertexFormat&	addNormal( DataFormat format = V3_32 );
	VertexFormat&	addDiffuse( DataFormat format = V4_8 );
	VertexFormat&	addSpecular( DataFormat format = V4_8 );
	VertexFormat&	addTangent( DataFormat format = V3_32 );

	/** Sets DT_BONEWEIGHTS and DT_BONEINDICES in one step. */
	VertexFormat&	addWeights( DataFormat weights, DataFormat indices );

	/** Sets the next texture-coordinate layer; does nothing with four layers present. */
	VertexFormat&	addTextureCoordinate( DataFormat format = V2_32 );

	/** Number of consecutive layers present from DT_TEX0 (0 to 4). */
	int				textureCoordinates() const;

	/** Encoding of a texture-coordinate layer; NONE above 3. */
	DataFormat		getTextureCoordinateFormat( int layer ) const;

	void			setAlign( int align )								{m_align = uint8_t(align);}
	int				align() const										{return m_align;}
	void			setAlignEach( int align )							{m_alignEach = uint8_t(align);}
	int				alignEach() const									{return m_alignEach;}

	/** Bytes of one vertex, each present element raised to alignEach, the sum to align. */
	int				vertexSize() const;

	/** True when all twelve encodings are equal (alignments are not compared). */
	bool			operator==( const VertexFormat& other ) const;
	bool			operator!=( const VertexFormat& other ) const		{return !(*this == other);}

	/** Text form, for example (DT_POSITION=V3_32, DT_TEX0=V2_32). */
	lang::String	toString() const;

	static const char*	toString( DataType type );
	static const char*	toString( DataFormat format );

	/** Type with exactly this name; DT_SIZE (12) when none matches. */
	static DataType		toDataType( const char* name );

	/** Encoding with exactly this name; DF_SIZE (17) when none matches. */
	static DataFormat	toDataFormat( const char* name );

	/** Bytes of one element; 0 for NONE and numbers outside the table. */
	static int			getDataSize( DataFormat format );

	/** Bytes of count elements back to back, padded to 4 for element sizes that are not a multiple of 4. */
	static int			getDataSize( DataFormat format, int count );

	/** Element size raised to the next multiple of align (a power of two). */
	static int			getDataSizeAligned( DataFormat format, int align );

	/** Number of components. */
	static int			getDataDim( DataFormat format );

	/** Reads one element; missing components are 0, NONE leaves out unchanged. */
	static void			getData( DataFormat format, const void* data, math::float4* out );

	/** Writes the components the format has. */
	static void			setData( DataFormat format, void* data, const math::float4& value );

	/** Copies count elements between encodings; pitches are bytes between elements. */
	static void			copyData( void* dst, int dstPitch, DataFormat dstFormat,
							const void* src, int srcPitch, DataFormat srcFormat, int count );

	/** As copyData, each value multiplied by scale and then bias added. */
	static void			copyData( void* dst, int dstPitch, DataFormat dstFormat,
							const void* src, int srcPitch, DataFormat srcFormat,
							const math::float4& scale, const math::float4& bias, int count );

	/**
	 * Bounding box and radius of count positions stored back to back (V3_32,
	 * V3_16 or V3_16F). scaleBias holds a uniform scale in x and a bias in y, z, w.
	 */
	static void			getBound( const void* data, DataFormat format, int count, const math::float4& scaleBias,
							math::float4* boundMin, math::float4* boundMax, float* radius );

private:
	uint8_t		m_formats[DT_SIZE];
	uint8_t		m_align;
	uint8_t		m_alignEach;
};

} // gr

#endif
