/*
 * Stores keyframes in one buffer, m_data, as consecutive entries of keySize() bytes in a single
 * vertex format. Reading a key decodes it as stored * m_scale + m_bias; setKeyframe writes stored
 * values directly, while setDecodedKeyframe first undoes that scale and bias. getPacked measures
 * the decoded range with getBound and picks a scale and bias that fit it into another format.
 */
#include <hgr/KeyframeSequence.h>

#include <lang/Float.h>

#include <assert.h>

namespace hgr
{

// A negative key count becomes 0. The buffer starts zeroed, so with the initial scale 1 and bias 0
// the keys read as zero.
KeyframeSequence::KeyframeSequence( int keys, gr::VertexFormat::DataFormat format ) :
	m_keyCount( keys > 0 ? keys : 0 ),
	m_format( format ),
	m_scale( 1.f ),
	m_bias( 0.f, 0.f, 0.f, 0.f )
{
	m_data.resize( gr::VertexFormat::getDataSize(format, m_keyCount), 0 );
}

// scale and bias apply to the source during this copy only and are not remembered. m_scale and
// m_bias still decode the result, so the caller must pass data that suits them.
void KeyframeSequence::setKeyframe( int i, const void* src, int srcPitch, gr::VertexFormat::DataFormat srcFormat,
	float scale, const math::float4& bias, int count )
{
	assert( i >= 0 && count >= 0 && i + count <= m_keyCount );
	const int size = keySize();
	gr::VertexFormat::copyData( m_data.m_a + i * size, size, m_format, src, srcPitch, srcFormat,
		math::float4(scale, scale, scale, scale), bias, count );
}

void KeyframeSequence::setKeyframe( int i, const math::float4& v )
{
	setKeyframe( i, &v, sizeof(math::float4), gr::VertexFormat::V4_32, 1.f, math::float4(0.f, 0.f, 0.f, 0.f), 1 );
}

namespace
{

/** The smallest and largest value each stored component of format can hold; false for float formats. */
bool storedRange( gr::VertexFormat::DataFormat format, float* low, float* high, float* lowW, float* highW )
{
	switch (format)
	{
	case gr::VertexFormat::S_16: case gr::VertexFormat::V2_16: case gr::VertexFormat::V3_16: case gr::VertexFormat::V4_16:
		*low = *lowW = -32768.f;
		*high = *highW = 32767.f;
		return true;
	case gr::VertexFormat::S_8: case gr::VertexFormat::V2_8: case gr::VertexFormat::V3_8: case gr::VertexFormat::V4_8:
		*low = *lowW = -128.f;
		*high = *highW = 127.f;
		return true;
	case gr::VertexFormat::V2_16F: case gr::VertexFormat::V3_16F: case gr::VertexFormat::V4_16F:
		*low = *lowW = -65504.f;
		*high = *highW = 65504.f;
		return true;
	case gr::VertexFormat::V4_5:
		*low = *lowW = 0.f;
		*high = 31.f;
		*highW = 1.f;
		return true;
	default:
		return false;
	}
}

float clampTo( float v, float low, float high )
{
	if (v < low)
		return low;
	if (v > high)
		return high;
	return v;
}

} // namespace

// The stored value is (value - bias) / scale converted to the format; held
// first to what the format can store, so that a value out of its range
// saturates at the nearest storable one instead of keeping only the low bits
// of the truncated integer (40000 in a 16-bit sequence would decode as
// -25536). A scale of 0 stores 0 rather than dividing by it.
void KeyframeSequence::setDecodedKeyframe( int i, const math::float4& value )
{
	math::float4 stored( 0.f, 0.f, 0.f, 0.f );
	if (m_scale != 0.f)
	{
		const float s = m_scale;
		// With scale 0.5 and bias 10 in a 16-bit format, 25 is stored as 30 and decodes back to
		// 25, while 20000 gives 39980, is held to 32767 and decodes as 16393.5.
		stored = math::float4( (value.x - m_bias.x) / s, (value.y - m_bias.y) / s, (value.z - m_bias.z) / s,
			(value.w - m_bias.w) / s );
		float low, high, lowW, highW;
		if (storedRange( m_format, &low, &high, &lowW, &highW ))
		{
			stored.x = clampTo( stored.x, low, high );
			stored.y = clampTo( stored.y, low, high );
			stored.z = clampTo( stored.z, low, high );
			stored.w = clampTo( stored.w, lowW, highW );
		}
	}
	setKeyframe( i, stored );
}

void KeyframeSequence::getKeyframe( int i, void* dst, int dstPitch, gr::VertexFormat::DataFormat dstFormat, int count ) const
{
	assert( i >= 0 && count >= 0 && i + count <= m_keyCount );
	const int size = keySize();
	gr::VertexFormat::copyData( dst, dstPitch, dstFormat, m_data.m_a + i * size, size, m_format,
		math::float4(m_scale, m_scale, m_scale, m_scale), m_bias, count );
}

math::float4 KeyframeSequence::getKeyframe( int i ) const
{
	math::float4 v;
	getKeyframe( i, &v, sizeof(math::float4), gr::VertexFormat::V4_32, 1 );
	return v;
}

void KeyframeSequence::setKeys( int n )
{
	if (n < 0)
		n = 0;
	// The buffer is resized before the count changes, so a resize that throws leaves the old count
	// in place.
	m_data.resize( n * keySize(), 0 );
	m_keyCount = n;
}

void KeyframeSequence::getBound( math::float4* min, math::float4* max ) const
{
	const float big = lang::Float::MAX_VALUE;
	math::float4 mn( big, big, big, big );
	math::float4 mx( -big, -big, -big, -big );
	for (int i = 0; i < m_keyCount; ++i)
	{
		const math::float4 v = getKeyframe( i );
		for (int k = 0; k < 4; ++k)
		{
			if (v[k] < mn[k])
				mn[k] = v[k];
			if (v[k] > mx[k])
				mx[k] = v[k];
		}
	}
	// With no keys the limits are still inverted, and both results become zero.
	if (mx.x < mn.x)
	{
		mn = math::float4( 0.f, 0.f, 0.f, 0.f );
		mx = math::float4( 0.f, 0.f, 0.f, 0.f );
	}
	*min = mn;
	*max = mx;
}

lang::Ptr<KeyframeSequence> KeyframeSequence::getPacked( gr::VertexFormat::DataFormat format, float maxValue ) const
{
	math::float4 mn, mx;
	getBound( &mn, &mx );
	const math::float4 centre = (mn + mx) * .5f;

	float extent = mx.x - mn.x;
	if (mx.y - mn.y > extent)
		extent = mx.y - mn.y;
	if (mx.z - mn.z > extent)
		extent = mx.z - mn.z;
	// Slightly more than half the extent leaves a margin below maxValue: for an extent of 10, g is
	// 5.05, and with maxValue 32767 a key at the edge is stored as 5 / 5.05 * 32767, about 32443.
	const float g = .505f * extent;
	// When x, y and z never change, g is 0 and so is inv. This avoids the division; the stored
	// values become 0 and the bias alone carries the position.
	const float inv = g > lang::Float::MIN_VALUE ? 1.f / g : 0.f;

	lang::Ptr<KeyframeSequence> packed = new KeyframeSequence( m_keyCount, format );
	packed->m_scale = g / maxValue;
	packed->m_bias = centre;
	for (int i = 0; i < m_keyCount; ++i)
	{
		const math::float4 v = (getKeyframe(i) - centre) * inv * maxValue;
		packed->setKeyframe( i, v );
	}
	return packed;
}

// Shrinks to one key only if all keys decode equal to key 0; a single difference leaves the
// sequence untouched. Key 0 lies at the front of the buffer, so cutting the tail keeps it.
void KeyframeSequence::removeRedundantKeys()
{
	if (m_keyCount < 2)
		return;
	const math::float4 first = getKeyframe( 0 );
	for (int i = 1; i < m_keyCount; ++i)
	{
		if (getKeyframe(i) != first)
			return;
	}
	m_data.resize( keySize(), 0 );
	m_keyCount = 1;
}

} // hgr
