/*
 * Checks how gr::VertexFormat describes a vertex and how its static functions encode, decode, copy
 * and measure vertex data. A format pairs each data type with one encoding, and the add and set
 * calls return the object so that they can be chained. Size, text and equality are then derived
 * from those pairs. The data tests go through setData and getData, which move one element between
 * a float4 and its packed bytes, while copyData and getBound work over arrays of elements.
 */
#include <gr/VertexFormat.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

using gr::VertexFormat;
using math::float4;

TEST(VertexFormat, EmptyFormat)
{
	VertexFormat f;
	EXPECT_EQ(f.vertexSize(), 0);
	EXPECT_EQ(f.toString(), "()");
	EXPECT_EQ(f.align(), 1);
	EXPECT_EQ(f.alignEach(), 1);
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
		EXPECT_EQ(f.getDataFormat(VertexFormat::DataType(t)), VertexFormat::NONE);
}

TEST(VertexFormat, SizeTextAndAlignment)
{
	VertexFormat f;
	// 12 + 4 + 8 bytes make 24. The first texture coordinate added takes layer 0.
	f.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8).addTextureCoordinate(VertexFormat::V2_32);
	EXPECT_EQ(f.vertexSize(), 24);
	EXPECT_EQ(f.toString(), "(DT_POSITION=V3_32, DT_DIFFUSE=V4_8, DT_TEX0=V2_32)");
	VertexFormat g;
	g.addNormal(VertexFormat::V3_8);
	EXPECT_EQ(g.vertexSize(), 3);
	// Alignment applies to elements already added: the 3-byte normal now takes 4. The 2-byte
	// position also takes 4, making 8, and setAlign then rounds the whole vertex up to 16.
	g.setAlignEach(4);
	EXPECT_EQ(g.vertexSize(), 4);
	g.addPosition(VertexFormat::S_16);
	EXPECT_EQ(g.vertexSize(), 8);
	g.setAlign(16);
	EXPECT_EQ(g.vertexSize(), 16);
}

TEST(VertexFormat, EveryEncodingReadsBackAsSet)
{
	for (int t = 0; t < VertexFormat::DT_SIZE; ++t)
	{
		for (int d = 0; d < VertexFormat::DF_SIZE; ++d)
		{
			// A fresh format for each pair keeps earlier settings from hiding an encoding that
			// spills into another data type.
			VertexFormat f;
			f.setDataFormat(VertexFormat::DataType(t), VertexFormat::DataFormat(d));
			EXPECT_EQ(f.getDataFormat(VertexFormat::DataType(t)), d);
			for (int o = 0; o < VertexFormat::DT_SIZE; ++o)
			{
				if (o != t)
				{
					EXPECT_EQ(f.getDataFormat(VertexFormat::DataType(o)), VertexFormat::NONE);
				}
			}
		}
	}
	VertexFormat f;
	// The tangent is added first but printed last, because the text follows the order of the data
	// types and not of the calls.
	f.addTangent(VertexFormat::V4_16F).addTextureCoordinate(VertexFormat::V4_16F);
	EXPECT_EQ(f.toString(), "(DT_TEX0=V4_16F, DT_TANGENT=V4_16F)");
	EXPECT_EQ(f.vertexSize(), 16);
}

TEST(VertexFormat, TextureCoordinateLayers)
{
	VertexFormat f;
	// Gives each layer a different encoding, counting up from V2_32, so layer 3 holds V3_32 and a
	// mix-up of layers would show.
	for (int i = 0; i < 4; ++i)
		f.addTextureCoordinate(VertexFormat::DataFormat(VertexFormat::V2_32 + i));
	EXPECT_EQ(f.textureCoordinates(), 4);
	VertexFormat g = f;
	// All four layers are taken, so a fifth is dropped without an error. The format must still
	// equal its copy, and the neighbouring tangent must stay NONE.
	f.addTextureCoordinate(VertexFormat::S_8);
	EXPECT_TRUE(f == g);
	EXPECT_EQ(f.getTextureCoordinateFormat(3), VertexFormat::V3_32);
	EXPECT_EQ(f.getTextureCoordinateFormat(4), VertexFormat::NONE);
	EXPECT_EQ(f.getDataFormat(VertexFormat::DT_TANGENT), VertexFormat::NONE);
	VertexFormat h;
	// Layers are counted from 0 up to the first empty one, so a format that sets just layer 1
	// reports none.
	h.setDataFormat(VertexFormat::DT_TEX1, VertexFormat::V2_32);
	EXPECT_EQ(h.textureCoordinates(), 0);
}

TEST(VertexFormat, EqualityIgnoresAlignment)
{
	VertexFormat a, b;
	// Equal formats can still differ in vertexSize: the 12-byte position gives 12 with alignment 4
	// and 16 with alignment 16. Compare the size as well where the stride matters.
	a.addPosition(VertexFormat::V3_32).setAlign(4);
	b.addPosition(VertexFormat::V3_32).setAlign(16);
	EXPECT_TRUE(a == b);
	b.addWeights(VertexFormat::V4_8, VertexFormat::V4_8);
	EXPECT_TRUE(a != b);
	EXPECT_EQ(b.getDataFormat(VertexFormat::DT_BONEINDICES), VertexFormat::V4_8);
}

TEST(VertexFormat, Names)
{
	EXPECT_STREQ(VertexFormat::toString(VertexFormat::DT_TANGENT), "DT_TANGENT");
	EXPECT_STREQ(VertexFormat::toString(VertexFormat::V4_16F), "V4_16F");
	EXPECT_EQ(VertexFormat::toDataType("DT_TEX2"), VertexFormat::DT_TEX2);
	// A name that matches nothing, or differs in case, comes back as a number instead of an
	// exception, so callers must check the result.
	EXPECT_EQ(VertexFormat::toDataType("dt_tex2"), 12);
	EXPECT_EQ(VertexFormat::toDataType("nothing"), 12);
	EXPECT_EQ(VertexFormat::toDataFormat("NONE"), 0);
	EXPECT_EQ(VertexFormat::toDataFormat("V3_16F"), VertexFormat::V3_16F);
	EXPECT_EQ(VertexFormat::toDataFormat("v3_16f"), 17);
	for (int i = 0; i < VertexFormat::DF_SIZE; ++i)
		EXPECT_EQ(VertexFormat::toDataFormat(VertexFormat::toString(VertexFormat::DataFormat(i))), i);
	for (int i = 0; i < VertexFormat::DT_SIZE; ++i)
		EXPECT_EQ(VertexFormat::toDataType(VertexFormat::toString(VertexFormat::DataType(i))), i);
}

TEST(VertexFormat, Sizes)
{
	// Both tables are indexed by encoding number, so reordering the encodings fails here. V4_5 is
	// the odd one, with four components in 2 bytes.
	const int sizes[] = {0, 4, 2, 1, 8, 4, 2, 12, 6, 3, 16, 8, 4, 2, 4, 6, 8};
	const int dims[] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 2, 3, 4};
	for (int i = 0; i < VertexFormat::DF_SIZE; ++i)
	{
		EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::DataFormat(i)), sizes[i]);
		EXPECT_EQ(VertexFormat::getDataDim(VertexFormat::DataFormat(i)), dims[i]);
	}
	EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::DataFormat(17)), 0);
	// With a count, the total is rounded up to a multiple of 4: 3 elements of 6 bytes make 18 and
	// give 20.
	EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::S_8, 5), 8);
	EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::V3_32, 5), 60);
	EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::V3_16F, 3), 20);
	EXPECT_EQ(VertexFormat::getDataSize(VertexFormat::V4_5, 1), 4);
	EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::V3_8, 4), 4);
	EXPECT_EQ(VertexFormat::getDataSizeAligned(VertexFormat::V3_32, 16), 16);
}

TEST(VertexFormat, IntegerEncodingsAreUnscaledAndWrap)
{
	uint8_t b[4];
	// Values are cut toward zero and keep their low bits, without scaling by 255. So 128 is stored
	// as 0x80 and reads back as -128, because reading is signed.
	VertexFormat::setData(VertexFormat::V4_8, b, float4(255.f, 128.f, -1.f, 0.9f));
	EXPECT_EQ(b[0], 0xFF);
	EXPECT_EQ(b[1], 0x80);
	EXPECT_EQ(b[2], 0xFF);
	EXPECT_EQ(b[3], 0x00);
	float4 v(7, 7, 7, 7);
	VertexFormat::getData(VertexFormat::V4_8, b, &v);
	EXPECT_EQ(v, float4(-1.f, -128.f, -1.f, 0.f));
	VertexFormat::setData(VertexFormat::S_8, b, float4(256.f, 0, 0, 0));
	EXPECT_EQ(b[0], 0x00);
	uint8_t s[6];
	// -2.7 is cut to -2, and 70000 wraps to 70000 - 65536 = 4464. The huge 1e30 must come out as
	// 0.
	VertexFormat::setData(VertexFormat::V3_16, s, float4(-2.7f, 70000.f, 1e30f, 0));
	VertexFormat::getData(VertexFormat::V3_16, s, &v);
	EXPECT_EQ(v, float4(-2.f, float(int16_t(70000 & 0xFFFF)), 0.f, 0.f));
	// NONE leaves the vector unchanged
	v = float4(1, 2, 3, 4);
	VertexFormat::getData(VertexFormat::NONE, s, &v);
	EXPECT_EQ(v, float4(1, 2, 3, 4));
	// missing components read as zero
	const float one[1] = {5.f};
	VertexFormat::getData(VertexFormat::S_32, one, &v);
	EXPECT_EQ(v, float4(5, 0, 0, 0));
}

TEST(VertexFormat, PackedAndHalfEncodings)
{
	uint8_t w[2];
	// Three components keep 5 bits each, so 33 becomes 1, and the last is a single bit at the top.
	// -1 sets that bit and reads back as 1, while 0.5 is cut to 0 and leaves it clear.
	VertexFormat::setData(VertexFormat::V4_5, w, float4(31.f, 33.f, 2.9f, -1.f));
	EXPECT_EQ(w[0] | w[1] << 8, 31 | 1 << 5 | 2 << 10 | 1 << 15);
	float4 v;
	VertexFormat::getData(VertexFormat::V4_5, w, &v);
	EXPECT_EQ(v, float4(31, 1, 2, 1));
	VertexFormat::setData(VertexFormat::V4_5, w, float4(0, 0, 0, 0.5f));
	EXPECT_EQ(w[1] & 0x80, 0);

	uint8_t h[8];
	// The same half rounding applies as for surfaces: 65520 becomes infinity, and 2^-24, the
	// smallest subnormal, survives.
	VertexFormat::setData(VertexFormat::V4_16F, h, float4(1.f, -2.f, 65520.f, ldexpf(1.f, -24)));
	VertexFormat::getData(VertexFormat::V4_16F, h, &v);
	EXPECT_EQ(v.x, 1.f);
	EXPECT_EQ(v.y, -2.f);
	EXPECT_TRUE(isinf(v.z));
	EXPECT_EQ(v.w, ldexpf(1.f, -24));
}

TEST(VertexFormat, CopyData)
{
	// equal encodings copy bytes, element by element when pitches differ
	const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	uint8_t dst[16] = {0};
	// Source elements lie 2 bytes apart and destination elements 4, and the gap bytes between them
	// are not written.
	VertexFormat::copyData(dst, 4, VertexFormat::V2_8, src, 2, VertexFormat::V2_8, 4);
	const uint8_t want[16] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0, 7, 8, 0, 0};
	EXPECT_EQ(0, memcmp(dst, want, 16));
	// different encodings convert
	const float f[6] = {1.5f, 2.5f, -3.5f, 4, 5, 6};
	int16_t s[6] = {0};
	VertexFormat::copyData(s, 6, VertexFormat::V3_16, f, 12, VertexFormat::V3_32, 2);
	EXPECT_EQ(s[0], 1);
	EXPECT_EQ(s[2], -3);
	EXPECT_EQ(s[5], 6);
	// scale and bias, even between equal encodings
	float o[6] = {0};
	// Each component is multiplied by the scale and then gets the bias: 1.5 * 2 + 1 = 4. A plain
	// byte copy would lose both.
	VertexFormat::copyData(o, 12, VertexFormat::V3_32, f, 12, VertexFormat::V3_32, float4(2, 2, 2, 2), float4(1, 0, 0, 0), 2);
	EXPECT_EQ(o[0], 4.f);
	EXPECT_EQ(o[1], 5.f);
	EXPECT_EQ(o[3], 9.f);
}

TEST(VertexFormat, Bounds)
{
	const float p[6] = {-1, 0, 2, 3, 4, -2};
	float4 mn, mx;
	float r = -1;
	// The float4 holds the scale in x and the bias in y, z and w. The centre is (1, 2, 0) and both
	// points lie 2 away on each axis, hence the radius sqrt(12).
	VertexFormat::getBound(p, VertexFormat::V3_32, 2, float4(1, 0, 0, 0), &mn, &mx, &r);
	EXPECT_EQ(mn, float4(-1, 0, -2, 0));
	EXPECT_EQ(mx, float4(3, 4, 2, 0));
	EXPECT_FLOAT_EQ(r, sqrtf(4 + 4 + 4));
	// scale -1: no reordering of the corners
	VertexFormat::getBound(p, VertexFormat::V3_32, 2, float4(-1, 10, 0, 0), &mn, &mx, &r);
	// x gives -1 * -1 + 10 = 11 for the minimum and -3 + 10 = 7 for the maximum, so callers using
	// a negative scale cannot rely on min <= max.
	EXPECT_EQ(mn, float4(11, 0, 2, 0));
	EXPECT_EQ(mx, float4(7, -4, -2, 0));
	EXPECT_GT(mn.x, mx.x);
	// count 0: zeros
	VertexFormat::getBound(p, VertexFormat::V3_32, 0, float4(1, 0, 0, 0), &mn, &mx, &r);
	EXPECT_EQ(mn, float4());
	EXPECT_EQ(r, 0.f);
	// other encodings write nothing
	mn = float4(9, 9, 9, 9);
	// An encoding it does not handle leaves the outputs as they were, so the caller must set them
	// first or check the encoding.
	VertexFormat::getBound(p, VertexFormat::V2_32, 2, float4(1, 0, 0, 0), &mn, &mx, &r);
	EXPECT_EQ(mn, float4(9, 9, 9, 9));
	// 16-bit positions
	const int16_t q[3] = {-4, 5, 6};
	VertexFormat::getBound(q, VertexFormat::V3_16, 1, float4(0.5f, 0, 0, 0), &mn, &mx, &r);
	EXPECT_EQ(mn, float4(-2, 2.5f, 3, 0));
	EXPECT_EQ(r, 0.f);
}
