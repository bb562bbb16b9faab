/*
 * Describes which elements a vertex has and how each is encoded, and converts vertex data between
 * the encodings. A format object holds one byte per data type plus two alignment values; the add
 * methods fill it through setDataFormat, and vertexSize turns it into a stride. The static half
 * works on raw memory: copyData reads each element into a float4 with getData and writes it back
 * with setData, both steered by kindOf and the component count. The tables of names, sizes and
 * component counts are indexed by the enum values, so they must change together with the enums.
 */
#include <gr/VertexFormat.h>
#include <gr/SurfaceFormat.h>
#include <math.h>
#include <stdio.h>
#include <stddef.h>
#include <string.h>

namespace gr
{

// Indexed by DataType, so the order must match the enum. toDataType searches the same strings, so
// renaming one also changes which names are accepted.
static const char* const DATATYPE_NAMES[VertexFormat::DT_SIZE] =
{
	"DT_POSITION", "DT_POSITIONT", "DT_BONEWEIGHTS", "DT_BONEINDICES", "DT_NORMAL",
	"DT_DIFFUSE", "DT_SPECULAR", "DT_TEX0", "DT_TEX1", "DT_TEX2", "DT_TEX3", "DT_TANGENT",
};

static const char* const DATAFORMAT_NAMES[VertexFormat::DF_SIZE] =
{
	"NONE", "S_32", "S_16", "S_8", "V2_32", "V2_16", "V2_8", "V3_32", "V3_16", "V3_8",
	"V4_32", "V4_16", "V4_8", "V4_5", "V2_16F", "V3_16F", "V4_16F",
};

// Element size in bytes and number of components of each encoding.
static const uint8_t DATA_SIZE[VertexFormat::DF_SIZE] = {0, 4, 2, 1, 8, 4, 2, 12, 6, 3, 16, 8, 4, 2, 4, 6, 8};
// Pairs with DATA_SIZE entry by entry. V4_5 packs four components into two bytes, so a component's
// size cannot be had by dividing one table by the other.
static const uint8_t DATA_DIM[VertexFormat::DF_SIZE] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 2, 3, 4};

// Rounds n up to a multiple of a with a bit mask, which works for powers of two only: 6 with a = 4
// gives 9 & -4 = 8.
static inline int alignUp( int n, int a )
{
	// Zero or a negative value means no alignment; with a = 1 the mask is all ones and n comes
	// back unchanged.
	if (a <= 0)
		a = 1;
	return (n + a - 1) & -a;
}

VertexFormat::VertexFormat() :
	m_align(1),
	m_alignEach(1)
{
	// Zero is NONE, the first entry of the format tables, so a new object has no elements.
	memset( m_formats, 0, sizeof(m_formats) );
}

VertexFormat& VertexFormat::setDataFormat( DataType type, DataFormat format )
{
	// The unsigned cast turns a negative type into a huge one, so one comparison rejects both ends
	// of the range.
	if (unsigned(type) < unsigned(DT_SIZE))
		m_formats[type] = uint8_t(format);
	return *this;
}

VertexFormat::DataFormat VertexFormat::getDataFormat( DataType type ) const
{
	if (unsigned(type) >= unsigned(DT_SIZE))
		return NONE;
	return DataFormat(m_formats[type]);
}

VertexFormat& VertexFormat::addPosition( DataFormat format )				{return setDataFormat(DT_POSITION, format);}
VertexFormat& VertexFormat::addTransformedPosition( DataFormat format )	{return setDataFormat(DT_POSITIONT, format);}
VertexFormat& VertexFormat::addNormal( DataFormat format )				{return setDataFormat(DT_NORMAL, format);}
VertexFormat& VertexFormat::addDiffuse( DataFormat format )				{return setDataFormat(DT_DIFFUSE, format);}
VertexFormat& VertexFormat::addSpecular( DataFormat format )				{return setDataFormat(DT_SPECULAR, format);}
VertexFormat& VertexFormat::addTangent( DataFormat format )				{return setDataFormat(DT_TANGENT, format);}

VertexFormat& VertexFormat::addWeights( DataFormat weights, DataFormat indices )
{
	setDataFormat( DT_BONEWEIGHTS, weights );
	return setDataFormat( DT_BONEINDICES, indices );
}

// Fills the first free texture layer, so the order of calls decides the layer numbers. With four
// layers in use the call changes nothing.
VertexFormat& VertexFormat::addTextureCoordinate( DataFormat format )
{
	const int n = textureCoordinates();
	if (n < 4)
		setDataFormat( DataType(DT_TEX0 + n), format );
	return *this;
}

// Counts from DT_TEX0 up to the first gap: with only layers 0 and 2 set the result is 1.
int VertexFormat::textureCoordinates() const
{
	int n = 0;
	while (n < 4 && m_formats[DT_TEX0 + n] != NONE)
		++n;
	return n;
}

VertexFormat::DataFormat VertexFormat::getTextureCoordinateFormat( int layer ) const
{
	if (layer < 0 || layer > 3)
		return NONE;
	return DataFormat(m_formats[DT_TEX0 + layer]);
}

// Aligns each element first and the sum afterwards. A V3_32 position (12 bytes) and a V3_16 normal
// (6 bytes) with m_alignEach 4 take 12 + 8 = 20 bytes, and m_align 16 makes that 32.
int VertexFormat::vertexSize() const
{
	int size = 0;
	for (int i = 0; i < DT_SIZE; ++i)
	{
		if (m_formats[i] != NONE)
			size += alignUp( getDataSize(DataFormat(m_formats[i])), m_alignEach );
	}
	return alignUp( size, m_align );
}

bool VertexFormat::operator==( const VertexFormat& other ) const
{
	return !memcmp( m_formats, other.m_formats, sizeof(m_formats) );
}

lang::String VertexFormat::toString() const
{
	char buf[600];
	int len = 0;
	buf[len++] = '(';
	bool first = true;
	for (int i = 0; i < DT_SIZE; ++i)
	{
		if (m_formats[i] == NONE)
			continue;
		int n = snprintf( buf + len, sizeof(buf) - len, "%s%s=%s", first ? "" : ", ",
			DATATYPE_NAMES[i], toString(DataFormat(m_formats[i])) );
		if (n > 0)
			len += n;
		// snprintf returns the length it wanted, not what fitted, so len can run past the buffer.
		// Capping it at 598 keeps room for the closing bracket and the terminator.
		if (len > int(sizeof(buf)) - 2)
			len = int(sizeof(buf)) - 2;
		first = false;
	}
	buf[len++] = ')';
	buf[len] = 0;
	return lang::String( buf );
}

const char* VertexFormat::toString( DataType type )
{
	return unsigned(type) < unsigned(DT_SIZE) ? DATATYPE_NAMES[type] : "";
}

const char* VertexFormat::toString( DataFormat format )
{
	return unsigned(format) < unsigned(DF_SIZE) ? DATAFORMAT_NAMES[format] : "";
}

// Matching is case sensitive. A null or unknown name gives DT_SIZE, which setDataFormat ignores.
VertexFormat::DataType VertexFormat::toDataType( const char* name )
{
	for (int i = 0; name != 0 && i < DT_SIZE; ++i)
		if (!strcmp(DATATYPE_NAMES[i], name))
			return DataType(i);
	return DT_SIZE;
}

VertexFormat::DataFormat VertexFormat::toDataFormat( const char* name )
{
	for (int i = 0; name != 0 && i < DF_SIZE; ++i)
		if (!strcmp(DATAFORMAT_NAMES[i], name))
			return DataFormat(i);
	return DF_SIZE;
}

int VertexFormat::getDataSize( DataFormat format )
{
	return unsigned(format) < unsigned(DF_SIZE) ? DATA_SIZE[format] : 0;
}

// Size of a packed run of elements, padded to a multiple of 4 bytes: three S_16 values take 6
// bytes and give 8. Element sizes divisible by 4 need no padding.
int VertexFormat::getDataSize( DataFormat format, int count )
{
	const int size = getDataSize(format);
	int bytes = size * count;
	if (size % 4 != 0)
		bytes = (bytes + 3) & ~3;
	return bytes;
}

int VertexFormat::getDataSizeAligned( DataFormat format, int align )
{
	return alignUp( getDataSize(format), align );
}

int VertexFormat::getDataDim( DataFormat format )
{
	return unsigned(format) < unsigned(DF_SIZE) ? DATA_DIM[format] : 0;
}

namespace
{

enum ComponentKind { KIND_FLOAT, KIND_INT16, KIND_INT8, KIND_HALF, KIND_PACKED5, KIND_NONE };

// Gives only the type of one component; getData and setData take the number of components from
// getDataDim.
ComponentKind kindOf( VertexFormat::DataFormat f )
{
	switch (f)
	{
	case VertexFormat::S_32: case VertexFormat::V2_32: case VertexFormat::V3_32: case VertexFormat::V4_32:
		return KIND_FLOAT;
	case VertexFormat::S_16: case VertexFormat::V2_16: case VertexFormat::V3_16: case VertexFormat::V4_16:
		return KIND_INT16;
	case VertexFormat::S_8: case VertexFormat::V2_8: case VertexFormat::V3_8: case VertexFormat::V4_8:
		return KIND_INT8;
	case VertexFormat::V2_16F: case VertexFormat::V3_16F: case VertexFormat::V4_16F:
		return KIND_HALF;
	case VertexFormat::V4_5:
		return KIND_PACKED5;
	default:
		return KIND_NONE;
	}
}

// The value truncated toward zero, reduced to its low 16 bits (0 for NaN and infinities).
int lowBitsOf( float v )
{
	if (!(v == v) || isinf(v))
		return 0;
	// The remainder is taken before the conversion because a float beyond the int range cannot be
	// converted to int. 70000 becomes 4464, and -1.5 becomes -1, which the mask turns into 0xFFFF.
	double t = fmod( trunc(double(v)), 65536.0 );
	return int(t) & 0xFFFF;
}

} // namespace

// Integers become floats of the same value, without normalizing. Components the format lacks are
// set to 0, but NONE leaves out untouched, so callers initialize it.
void VertexFormat::getData( DataFormat format, const void* data, math::float4* out )
{
	const ComponentKind kind = kindOf(format);
	if (kind == KIND_NONE)
		return;
	const uint8_t* p = static_cast<const uint8_t*>(data);
	float v[4] = {0.f, 0.f, 0.f, 0.f};
	const int dim = getDataDim(format);
	switch (kind)
	{
	case KIND_FLOAT:
		memcpy( v, p, dim * 4 );
		break;
	case KIND_INT16:
		// The bytes are joined low byte first, so the result does not depend on the host's byte
		// order and data may be unaligned. FF FF gives 65535, which int16_t turns into -1.
		for (int i = 0; i < dim; ++i)
			v[i] = float( int16_t(uint16_t(p[i*2] | p[i*2+1] << 8)) );
		break;
	case KIND_INT8:
		for (int i = 0; i < dim; ++i)
			v[i] = float( int8_t(p[i]) );
		break;
	case KIND_HALF:
		for (int i = 0; i < dim; ++i)
			v[i] = halfToFloat( uint16_t(p[i*2] | p[i*2+1] << 8) );
		break;
	case KIND_PACKED5:
	{
		// Five bits each for x, y and z from the lowest bit up, and one bit for w.
		const int w = p[0] | p[1] << 8;
		v[0] = float( w & 31 );
		v[1] = float( (w >> 5) & 31 );
		v[2] = float( (w >> 10) & 31 );
		v[3] = float( (w >> 15) & 1 );
		break;
	}
	default:
		break;
	}
	*out = math::float4( v[0], v[1], v[2], v[3] );
}

// The reverse of getData. Integer formats wrap instead of clamping: 40000 stored as 16 bits reads
// back as -25536, and 300 stored as 8 bits reads back as 44. NONE writes nothing.
void VertexFormat::setData( DataFormat format, void* data, const math::float4& value )
{
	const ComponentKind kind = kindOf(format);
	uint8_t* p = static_cast<uint8_t*>(data);
	const float v[4] = {value.x, value.y, value.z, value.w};
	const int dim = getDataDim(format);
	switch (kind)
	{
	case KIND_FLOAT:
		memcpy( p, v, dim * 4 );
		break;
	case KIND_INT16:
		for (int i = 0; i < dim; ++i)
		{
			const int b = lowBitsOf(v[i]);
			p[i*2] = uint8_t(b);
			p[i*2+1] = uint8_t(b >> 8);
		}
		break;
	case KIND_INT8:
		for (int i = 0; i < dim; ++i)
			p[i] = uint8_t( lowBitsOf(v[i]) );
		break;
	case KIND_HALF:
		for (int i = 0; i < dim; ++i)
		{
			const uint16_t h = floatToHalf(v[i]);
			p[i*2] = uint8_t(h);
			p[i*2+1] = uint8_t(h >> 8);
		}
		break;
	case KIND_PACKED5:
	{
		int w = (lowBitsOf(v[0]) & 31) | (lowBitsOf(v[1]) & 31) << 5 | (lowBitsOf(v[2]) & 31) << 10;
		// bit 15 when the truncated w is not zero
		if (v[3] >= 1.f || v[3] <= -1.f)
			w |= 0x8000;
		p[0] = uint8_t(w);
		p[1] = uint8_t(w >> 8);
		break;
	}
	default:
		break;
	}
}

// Pitches are the byte distances between elements. Equal formats are copied bit for bit; otherwise
// each element goes through a float4, so V2_32 to V4_32 fills z and w with 0.
void VertexFormat::copyData( void* dst, int dstPitch, DataFormat dstFormat,
	const void* src, int srcPitch, DataFormat srcFormat, int count )
{
	uint8_t* d = static_cast<uint8_t*>(dst);
	const uint8_t* s = static_cast<const uint8_t*>(src);
	if (dstFormat == srcFormat)
	{
		const int size = getDataSize(dstFormat);
		if (size <= 0 || count <= 0)
			return;
		// Without gaps on either side the whole run is one block, and memmove allows the two
		// ranges to overlap.
		if (dstPitch == size && srcPitch == size)
		{
			memmove( d, s, size_t(size) * size_t(count) );
			return;
		}
		for (int i = 0; i < count; ++i)
			memmove( d + ptrdiff_t(i) * dstPitch, s + ptrdiff_t(i) * srcPitch, size_t(size) );
		return;
	}
	for (int i = 0; i < count; ++i)
	{
		// Starts at zero because getData does not write for NONE; the destination then receives
		// zeros.
		math::float4 v( 0.f, 0.f, 0.f, 0.f );
		getData( srcFormat, s + ptrdiff_t(i) * srcPitch, &v );
		setData( dstFormat, d + ptrdiff_t(i) * dstPitch, v );
	}
}

// Computes v * scale + bias per component before storing. Equal formats are converted too, since
// the values change.
void VertexFormat::copyData( void* dst, int dstPitch, DataFormat dstFormat,
	const void* src, int srcPitch, DataFormat srcFormat,
	const math::float4& scale, const math::float4& bias, int count )
{
	uint8_t* d = static_cast<uint8_t*>(dst);
	const uint8_t* s = static_cast<const uint8_t*>(src);
	for (int i = 0; i < count; ++i)
	{
		math::float4 v( 0.f, 0.f, 0.f, 0.f );
		getData( srcFormat, s + ptrdiff_t(i) * srcPitch, &v );
		v = math::float4( v.x*scale.x + bias.x, v.y*scale.y + bias.y, v.z*scale.z + bias.z, v.w*scale.w + bias.w );
		setData( dstFormat, d + ptrdiff_t(i) * dstPitch, v );
	}
}

// scaleBias holds one scale in x and the offsets for x, y and z in its y, z and w. Elements must
// be tightly packed: V3_16 is read every 6 bytes.
void VertexFormat::getBound( const void* data, DataFormat format, int count, const math::float4& scaleBias,
	math::float4* boundMin, math::float4* boundMax, float* radius )
{
	if (count <= 0)
	{
		*boundMin = math::float4( 0.f, 0.f, 0.f, 0.f );
		*boundMax = math::float4( 0.f, 0.f, 0.f, 0.f );
		*radius = 0.f;
		return;
	}
	if (format != V3_32 && format != V3_16 && format != V3_16F)
		return;

	const uint8_t* p = static_cast<const uint8_t*>(data);
	const int size = getDataSize(format);
	math::float4 v;
	getData( format, p, &v );
	// Seeding with the first element rather than 0 keeps the origin out of the box when no vertex
	// lies there.
	float mn[3] = {v.x, v.y, v.z};
	float mx[3] = {v.x, v.y, v.z};
	for (int i = 1; i < count; ++i)
	{
		getData( format, p + ptrdiff_t(i) * size, &v );
		for (int k = 0; k < 3; ++k)
		{
			if (v[k] < mn[k]) mn[k] = v[k];
			if (v[k] > mx[k]) mx[k] = v[k];
		}
	}
	const float s = scaleBias.x;
	*boundMin = math::float4( mn[0]*s + scaleBias.y, mn[1]*s + scaleBias.z, mn[2]*s + scaleBias.w, 0.f );
	*boundMax = math::float4( mx[0]*s + scaleBias.y, mx[1]*s + scaleBias.z, mx[2]*s + scaleBias.w, 0.f );
	// The radius is measured from the centre of the box, which needs the finished bounds and so a
	// second pass. Raw x from -100 to 300 with scale 0.01 and offset 1 gives 0 to 4 and a centre
	// of 2.
	const float c[3] = {(boundMin->x + boundMax->x) * .5f, (boundMin->y + boundMax->y) * .5f, (boundMin->z + boundMax->z) * .5f};
	float maxDist2 = 0.f;
	for (int i = 0; i < count; ++i)
	{
		getData( format, p + ptrdiff_t(i) * size, &v );
		const float dx = v.x*s + scaleBias.y - c[0];
		const float dy = v.y*s + scaleBias.z - c[1];
		const float dz = v.z*s + scaleBias.w - c[2];
		const float d2 = dx*dx + dy*dy + dz*dz;
		if (d2 > maxDist2)
			maxDist2 = d2;
	}
	*radius = sqrtf( maxDist2 );
}

} // gr
