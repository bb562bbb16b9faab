#ifndef HGR_KEYFRAMESEQUENCE_H
#define HGR_KEYFRAMESEQUENCE_H

#include <gr/VertexFormat.h>
#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <math/float4.h>

#include <stdint.h>

namespace hgr
{

/**
 * Keys of one animation track taken at a fixed rate, packed back to back in
 * one vertex data format so that they can be quantised.
 *
 * A key decodes as (stored components) * scale + bias, componentwise with the
 * same scale in every component; a three-component format decodes with
 * w = bias.w (components the format lacks are 0 before the bias).
 *
 * Key indices are the caller's to keep in range.
 */
class KeyframeSequence : public lang::Object
{
public:
	/**
	 * keys zero keys in format (8- and 16-bit arrays padded to a multiple of
	 * 4 bytes), scale 1, bias 0. A negative count counts as 0.
	 */
	KeyframeSequence( int keys, gr::VertexFormat::DataFormat format );

	/**
	 * Stores count keys from key i: each source element is read in srcFormat,
	 * multiplied by scale (all four components), bias is added and the value
	 * is converted to this sequence's format. The sequence's own scale and
	 * bias are not undone.
	 */
	void					setKeyframe( int i, const void* src, int srcPitch, gr::VertexFormat::DataFormat srcFormat,
								float scale, const math::float4& bias, int count );

	/** Stores v as key i unchanged (converted to the format), without undoing the sequence's scale and bias. */
	void					setKeyframe( int i, const math::float4& v );

	/**
	 * Stores key i so that it decodes as near to value as the format allows:
	 * (value - bias) / scale, each component held to the range the format
	 * can store (16-bit, 8-bit, half and 5-bit formats; float formats take
	 * any value). With scale 0 every stored component is 0, so the key
	 * decodes to the bias.
	 */
	void					setDecodedKeyframe( int i, const math::float4& value );

	/** Writes count keys from key i, decoded, in dstFormat, dstPitch bytes apart. */
	void					getKeyframe( int i, void* dst, int dstPitch, gr::VertexFormat::DataFormat dstFormat, int count ) const;

	/** Key i decoded. */
	math::float4			getKeyframe( int i ) const;

	void					setScale( float scale )					{m_scale = scale;}
	void					setBias( const math::float4& bias )		{m_bias = bias;}
	float					scale() const							{return m_scale;}
	const math::float4&		bias() const							{return m_bias;}

	/** Number of keys. */
	int						keys() const							{return m_keyCount;}

	gr::VertexFormat::DataFormat	format() const					{return m_format;}

	/** The stored keys, keys() * gr::VertexFormat::getDataSize(format()) bytes or more. */
	const uint8_t*			data() const							{return m_data.m_a;}
	/** The stored keys, writable (for readers that fill a sequence with stored bytes). */
	uint8_t*				data()									{return m_data.m_a;}

	/**
	 * Resizes the key data to n keys (n times one key's size, no padding);
	 * new bytes are zero. A negative count counts as 0.
	 */
	void					setKeys( int n );

	/**
	 * Componentwise minimum and maximum of all decoded keys; both zero when
	 * there are no keys.
	 */
	void					getBound( math::float4* min, math::float4* max ) const;

	/**
	 * A new sequence with the same keys quantised for format: bias the centre
	 * of the keys' bound, scale g / maxValue with g = 0.505 * the largest
	 * x, y or z extent, so that a stored value of +-maxValue spans a little
	 * more than half the extent. Keys that are all equal give scale 0 and
	 * stored keys 0 (decoding to the bias).
	 */
	lang::Ptr<KeyframeSequence>	getPacked( gr::VertexFormat::DataFormat format, float maxValue ) const;

	/**
	 * When every key decodes exactly equal to key 0 (NaN never equals),
	 * keeps key 0 alone; otherwise, and with fewer than two keys, nothing
	 * changes.
	 */
	void					removeRedundantKeys();

private:
	lang::Array<uint8_t>			m_data;
	int								m_keyCount;
	gr::VertexFormat::DataFormat	m_format;
	float							m_scale;
	math::float4					m_bias;

	int						keySize() const							{return gr::VertexFormat::getDataSize(m_format);}

	KeyframeSequence( const KeyframeSequence& );
	KeyframeSequence& operator=( const KeyframeSequence& );
};

} // hgr

#endif
