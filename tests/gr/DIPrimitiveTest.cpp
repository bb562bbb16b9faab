/*
 * Checks a primitive that keeps its vertices and indices in memory: storage layout, typed and raw
 * access, index checks, triangle sorting, and the bone bookkeeping for skinned meshes. Most tests
 * follow one path: setFormat allocates the streams, setters fill them, an operation such as a sort
 * or packBones rewrites them, and getters read the result back. The order matters, since setFormat
 * also resets the ranges and the bone list. Helpers build the meshes with indices in plain rising
 * order, so a changed order shows directly which triangles moved.
 */
#include <gr/DIPrimitive.h>
#include <gr/GraphicsException.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <string.h>

using gr::VertexFormat;
using math::float3;
using math::float4;

namespace
{

// The smallest concrete primitive. It reports triangles, and lock and unlock move one counter up
// and down, so locks == 0 after a call means that each lock was released.
class TestPrimitive : public gr::DIPrimitive
{
public:
	int locks = 0;
	void setShader( gr::Shader* ) override {}
	void render() override {}
	PrimType type() const override {return PRIM_TRI;}
	gr::Shader* shader() const override {return nullptr;}
	void lock( LockType ) override {++locks;}
	void unlock() override {--locks;}
	using gr::DIPrimitive::storage;
};

VertexFormat posTexFormat()
{
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32).addTextureCoordinate(VertexFormat::V2_32);
	return f;
}

std::vector<int> indices(TestPrimitive* p)
{
	std::vector<int> out(p->indices());
	// An empty list is returned as it is, without asking getIndices for zero entries.
	if (!out.empty())
		p->getIndices(0, out.data(), int(out.size()));
	return out;
}

} // namespace

TEST(DIPrimitive, Defaults)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	EXPECT_EQ(p->vertices(), 0);
	EXPECT_EQ(p->indices(), 0);
	EXPECT_EQ(p->usedBones(), 0);
	EXPECT_EQ(p->usedBoneArray(), nullptr);
	// A scale-bias of (1, 0, 0, 0) is the identity.
	EXPECT_EQ(p->vertexPositionScaleBias(), float4(1, 0, 0, 0));
	EXPECT_EQ(p->vertexTextureCoordinateScaleBias(), float4(1, 0, 0, 0));
	EXPECT_TRUE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	EXPECT_EQ(p->boundRadius(), 0.f);
	EXPECT_EQ(p->storage(), nullptr);
}

TEST(DIPrimitive, StorageLayout)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	p->setFormat(posTexFormat(), 4, 6);
	// 64 leading bytes, four vertices of 12 + 8 bytes and six 2-byte indices make 156.
	EXPECT_EQ(p->memoryUsed(), 64 + 4 * 20 + 12);
	EXPECT_EQ(p->vertexDataSize(), 80);
	EXPECT_EQ(p->vertexSize(), 20);
	EXPECT_EQ(p->indexSize(), 2);
	unsigned char* base = p->storage();
	unsigned char* pos;
	unsigned char* tex;
	int pitch;
	EXPECT_EQ(p->getVertexDataPtr(VertexFormat::DT_POSITION, &pos, &pitch), 12);
	EXPECT_EQ(pos, base + 64);
	EXPECT_EQ(p->getVertexDataPtr(VertexFormat::DT_TEX0, &tex, &pitch), 8);
	// The streams lie one after the other, not interleaved: four positions of 12 bytes take 48,
	// then four texture coordinates of 8 bytes take 32, then the indices follow.
	EXPECT_EQ(tex, pos + 48);
	unsigned short* idx;
	EXPECT_EQ(p->getIndexDataPtr(&idx, &pitch), 2);
	EXPECT_EQ(reinterpret_cast<unsigned char*>(idx), tex + 32);
	unsigned char* none;
	p->getVertexDataPtr(VertexFormat::DT_NORMAL, &none, &pitch);
	// Callers can test for a missing stream by the null pointer.
	EXPECT_EQ(none, nullptr);
	// setFormat sets both ranges to cover the full capacity.
	EXPECT_EQ(p->vertexRangeBegin(), 0);
	EXPECT_EQ(p->vertexRangeEnd(), 4);
	EXPECT_EQ(p->indexRangeEnd(), 6);
	// the storage is zero-filled
	float4 v(9, 9, 9, 9);
	p->getVertexPositions(3, &v, 1);
	EXPECT_EQ(v, float4(0, 0, 0, 0));
}

TEST(DIPrimitive, AlignEachRaisesStreamPitches)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addNormal(VertexFormat::V3_8).addDiffuse(VertexFormat::V4_8).setAlignEach(4);
	p->setFormat(f, 3, 0);
	unsigned char* n;
	unsigned char* d;
	int pitch;
	// Three 8-bit components take 3 bytes, raised to 4 by the alignment; three vertices then put
	// the next stream 12 bytes on.
	EXPECT_EQ(p->getVertexDataPtr(VertexFormat::DT_NORMAL, &n, &pitch), 4);
	p->getVertexDataPtr(VertexFormat::DT_DIFFUSE, &d, &pitch);
	EXPECT_EQ(d, n + 12);
	unsigned short* idx;
	p->getIndexDataPtr(&idx, &pitch);
	EXPECT_EQ(idx, nullptr);
}

TEST(DIPrimitive, IndexCountIsSixteenBits)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32);
	p->setFormat(f, 3, 70000);
	// The count wraps at 16 bits: 70000 - 65536 = 4464.
	EXPECT_EQ(p->indices(), 4464);
	EXPECT_EQ(p->indexRangeEnd(), 4464);
	unsigned short* idx;
	int pitch;
	p->getIndexDataPtr(&idx, &pitch);
	idx[69999] = 2;	// the storage is sized for all 70000
	EXPECT_EQ(idx[69999], 2);
}

TEST(DIPrimitive, TypedStreams)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32).addDiffuse(VertexFormat::V4_8).addTextureCoordinate(VertexFormat::V2_16F);
	p->setFormat(f, 2, 0);
	const float4 pos[2] = {float4(1, 2, 3, 4), float4(-1, -2, -3, -4)};
	p->setVertexPositions(0, pos, 2);
	const float4 col[1] = {float4(255, 128, 0, 64)};
	p->setVertexDiffuseColors(1, col, 1);
	const float4 tc[1] = {float4(0.5f, 0.25f, 7, 7)};
	p->setVertexTextureCoordinates(0, 1, tc, 1);
	float4 out[2];
	p->getVertexPositions(0, out, 2);
	// A three-component stream drops w on writing, and reading fills it with 0.
	EXPECT_EQ(out[0], float4(1, 2, 3, 0));
	EXPECT_EQ(out[1], float4(-1, -2, -3, 0));
	p->getVertexDiffuseColors(1, out, 1);
	// 8-bit components read back as signed bytes, so 255 returns as -1 and 128 as -128, while 0
	// and 64 survive.
	EXPECT_EQ(out[0], float4(-1, -128, 0, 64));
	p->getVertexTextureCoordinates(0, 1, out, 1);
	EXPECT_EQ(out[0], float4(0.5f, 0.25f, 0, 0));
	// a type the format lacks accepts nothing and reads as zero vectors
	p->setVertexNormals(0, pos, 2);
	// Filled with nines first, so that the zeros below prove the getter wrote them.
	out[0] = float4(9, 9, 9, 9);
	p->getVertexNormals(0, out, 1);
	EXPECT_EQ(out[0], float4(0, 0, 0, 0));
	// raw data in another encoding
	const int16_t raw[3] = {5, 6, 7};
	// The 16-bit integers are converted to the stream's floats at their plain value, without
	// scaling to a unit range.
	p->setVertexData(VertexFormat::DT_POSITION, 1, raw, VertexFormat::V3_16, 1);
	p->getVertexData(VertexFormat::DT_POSITION, 1, out, 1);
	EXPECT_EQ(out[0], float4(5, 6, 7, 0));
	// ranges outside the capacity are refused
	EXPECT_THROW(p->setVertexPositions(1, pos, 2), gr::GraphicsException);
	// A negative start is refused just like a count that runs past the last vertex.
	EXPECT_THROW(p->getVertexPositions(-1, out, 1), gr::GraphicsException);
}

TEST(DIPrimitive, ScaleBiasAndBounds)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	p->setVertexTextureCoordinateScaleBias(float4(1, 0, 0, 0));
	EXPECT_TRUE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	p->setVertexTextureCoordinateScaleBias(float4(2, 0, 0, 0));
	EXPECT_FALSE(p->vertexTextureCoordinateScaleBiasIsIdentity());
	EXPECT_EQ(p->vertexTextureCoordinateScaleBias(), float4(2, 0, 0, 0));
	p->setVertexPositionScaleBias(float4(3, 1, 1, 1));
	EXPECT_EQ(p->vertexPositionScaleBias(), float4(3, 1, 1, 1));
	p->setBound(float3(-1, -2, -3), float3(1, 2, 3), 4);
	EXPECT_EQ(p->boundMin().y, -2.f);
	EXPECT_EQ(p->boundMax().z, 3.f);
	// The radius is kept as given, not derived from the box, whose corner lies at about 3.74.
	EXPECT_EQ(p->boundRadius(), 4.f);
	p->setVertexRangeBegin(2);
	p->setVertexRangeEnd(9);
	// Index ranges are kept in 16 bits: 65537 becomes 1.
	p->setIndexRangeBegin(65537);
	p->setIndexRangeEnd(12);
	EXPECT_EQ(p->vertexRangeBegin(), 2);
	EXPECT_EQ(p->vertexRangeEnd(), 9);
	EXPECT_EQ(p->indexRangeBegin(), 1);
	EXPECT_EQ(p->indexRangeEnd(), 12);
}

TEST(DIPrimitive, Indices)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32);
	p->setFormat(f, 4, 6);
	// 65537 is cut to its low 16 bits, giving 1, which passes the check against four vertices. The
	// third argument of setIndexData is the size of one source index in bytes.
	const uint32_t wide[2] = {65537, 3};
	p->setIndexData(0, wide, 4, 2);
	const uint8_t narrow[2] = {2, 0};
	p->setIndexData(2, narrow, 1, 2);
	const uint16_t mid[2] = {3, 1};
	p->setIndexData(4, mid, 2, 2);
	EXPECT_EQ(indices(p), (std::vector<int>{1, 3, 2, 0, 3, 1}));
	const int ints[2] = {0x10002, 1};
	p->setIndices(0, ints, 2);
	EXPECT_EQ(indices(p)[0], 2);
	// other sizes copy nothing
	const uint32_t any = 0;
	p->setIndexData(0, &any, 3, 1);
	EXPECT_EQ(indices(p)[0], 2);
	// indices past the vertex count are refused, and nothing is stored
	const uint16_t bad[2] = {1, 4};
	EXPECT_THROW(p->setIndexData(0, bad, 2, 2), gr::GraphicsException);
	// Index 1 in bad is valid, yet entry 0 still holds 2: the whole input is checked before
	// anything is written.
	EXPECT_EQ(indices(p)[0], 2);
	const int badInts[1] = {7};
	EXPECT_THROW(p->setIndices(0, badInts, 1), gr::GraphicsException);
	EXPECT_THROW(p->setIndices(5, ints, 2), gr::GraphicsException);
}

TEST(DIPrimitive, ReformatResets)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_8, VertexFormat::V4_8);
	p->setFormat(f, 2, 3);
	const unsigned char bones[2] = {4, 9};
	p->setUsedBones(bones, 2);
	EXPECT_EQ(p->usedBones(), 2);
	EXPECT_EQ(p->usedBoneArray()[1], 9);
	p->setFormat(posTexFormat(), 1, 0);
	// The old bone list does not carry over to a new format.
	EXPECT_EQ(p->usedBones(), 0);
	EXPECT_EQ(p->usedBoneArray(), nullptr);
	EXPECT_EQ(p->vertices(), 1);
	EXPECT_TRUE(p->vertexFormat() == posTexFormat());
	p->setUsedBones(bones, 0);
	EXPECT_EQ(p->usedBoneArray(), nullptr);
}

namespace
{

// Triangles around x = 1 and x = 4 (centres), the camera at the origin.
lang::Ptr<TestPrimitive> twoTriangles()
{
	// The triangles differ only in x, 1 against 4, so their order by distance from the origin is
	// plain.
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32);
	p->setFormat(f, 6, 6);
	const float4 pos[6] = {
		float4(1, 1, 0, 0), float4(1, -1, 0, 0), float4(1, 0, 1, 0),
		float4(4, 1, 0, 0), float4(4, -1, 0, 0), float4(4, 0, 1, 0)};
	p->setVertexPositions(0, pos, 6);
	const int idx[6] = {0, 1, 2, 3, 4, 5};
	p->setIndices(0, idx, 6);
	return p;
}

} // namespace

TEST(DIPrimitive, SortByCameraDistance)
{
	gr::SortBuffer buf;
	lang::Ptr<TestPrimitive> p = twoTriangles();
	// The farther triangle comes first. Whole triangles move: the three corners keep their order,
	// and with it the winding.
	p->sortBackToFront(float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buf);
	EXPECT_EQ(indices(p), (std::vector<int>{3, 4, 5, 0, 1, 2}));
	p->sortFrontToBack(float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buf);
	EXPECT_EQ(indices(p), (std::vector<int>{0, 1, 2, 3, 4, 5}));
	// the buffer holds the keys, then ids and scratch indices, then the guard
	EXPECT_EQ(buf.m_buffer.size(), 4 * 2 + 2 * (6 + 2) + 4);
	// The size is 8 + 16 + 4 = 28 bytes. An intact guard shows that sorting did not write past the
	// scratch indices.
	EXPECT_EQ(0, memcmp(buf.m_buffer.m_a + buf.m_buffer.size() - 4, "ok!", 4));
}

TEST(DIPrimitive, TriangleKeys)
{
	lang::Ptr<TestPrimitive> p = twoTriangles();
	unsigned short ids[2];
	float keys[2];
	// A key is the squared distance from the camera to the mean of the corners. For triangle 0 the
	// mean is (1, 0, 1/3), so the key is about 1.11; no square root is needed for ordering.
	p->getTriangleDistances(float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, ids, keys, 2);
	EXPECT_EQ(ids[0], 0);
	EXPECT_EQ(ids[1], 1);
	// The test multiplies by the same rounded third in place of dividing, to stay close to the
	// computed key.
	const float third = 0.33333334f;
	const float c0x = 3.f * third, c0z = 1.f * third;
	EXPECT_FLOAT_EQ(keys[0], c0x * c0x + c0z * c0z);
	// the world transform moves the triangles
	math::float4x4 tm(1.f);
	// Row 0, column 3 holds the x translation. The centres move to x = -3 and x = 0, so the second
	// triangle is now the nearer one.
	tm(0, 3) = -4.f;
	p->getTriangleDistances(float3(0, 0, 0), tm, nullptr, 0, ids, keys, 2);
	EXPECT_LT(keys[1], keys[0]);
}

TEST(DIPrimitive, SortAroundCentre)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32);
	p->setFormat(f, 6, 6);
	// a far triangle first, then one around the origin; the box is centred on the origin
	const float4 pos[6] = {
		float4(10, 10, 0, 0), float4(9, 10, 0, 0), float4(10, 9, 0, 0),
		float4(-10, -10, 0, 0), float4(1, 0, 0, 0), float4(-1, 0, 0, 0)};
	p->setVertexPositions(0, pos, 6);
	const int idx[6] = {0, 1, 2, 3, 4, 5};
	p->setIndices(0, idx, 6);
	// The centre is the middle of the bounding box, -10 to 10 on x and y, not the mean of the
	// vertices, whose x would be about 3.17.
	const float3 c = p->center();
	EXPECT_EQ(c.x, 0.f);
	EXPECT_EQ(c.y, 0.f);
	gr::SortBuffer buf;
	// The second triangle's mean lies at about (-3.33, -3.33) and the first one's at about (9.67,
	// 9.67), so the second comes first.
	p->sortInsideOut(buf);
	EXPECT_EQ(indices(p), (std::vector<int>{3, 4, 5, 0, 1, 2}));
	p->sortOutsideIn(buf);
	EXPECT_EQ(indices(p), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(DIPrimitive, SortingWithoutIndicesChangesNothing)
{
	gr::SortBuffer buf;
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32);
	p->setFormat(f, 3, 0);
	p->sortBackToFront(float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buf);
	// Two indices make no whole triangle, so the sort has to leave them in place.
	p->setFormat(f, 3, 2);
	const int idx[2] = {2, 1};
	p->setIndices(0, idx, 2);
	p->sortInsideOut(buf);
	EXPECT_EQ(indices(p), (std::vector<int>{2, 1}));
	lang::Ptr<TestPrimitive> empty = new TestPrimitive;
	// Without a format there are no positions to read, and the centre falls back to zero.
	EXPECT_EQ(empty->center().x, 0.f);
}

TEST(DIPrimitive, SortRefusesIndicesPastTheVertexCount)
{
	gr::SortBuffer buf;
	lang::Ptr<TestPrimitive> p = twoTriangles();
	unsigned short* idx;
	int pitch;
	p->getIndexDataPtr(&idx, &pitch);
	idx[4] = 40;	// written behind the setters' back
	// A pointer from getIndexDataPtr bypasses the check in setIndices, so the sort has to check
	// the indices itself before it fetches positions: 40 is far past the 6 vertices.
	EXPECT_THROW(p->sortBackToFront(float3(0, 0, 0), math::float4x4(1.f), nullptr, 0, buf), gr::GraphicsException);
}

namespace
{

// Builds n vertices with rising indices, so vertices 0 to 2 form triangle 0, 3 to 5 triangle 1,
// and so on. Bone indices are stored in 8 bits and weights as floats; positions stay zero until a
// test sets them.
lang::Ptr<TestPrimitive> skinned(const float4* bones, const float4* weights, int n)
{
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_32, VertexFormat::V4_8);
	p->setFormat(f, n, n);
	p->setVertexBoneIndices(0, bones, n);
	p->setVertexBoneWeights(0, weights, n);
	std::vector<int> idx(n);
	for (int i = 0; i < n; ++i)
		idx[i] = i;
	p->setIndices(0, idx.data(), n);
	return p;
}

} // namespace

TEST(DIPrimitive, PackBones)
{
	const float4 bones[3] = {float4(12, 3, 0, 5), float4(7, 3, 0, 0), float4(3, 12, 0, 0)};
	const float4 weights[3] = {float4(.5f, .5f, 0, 0), float4(1, 0, 0, 0), float4(.5f, .5f, 0, 0)};
	lang::Ptr<TestPrimitive> p = skinned(bones, weights, 3);
	// Collects the bones that have a weight, sorts them, and rewrites the vertex streams from bone
	// numbers to positions in that list. Here 3, 7 and 12 are used, so 12 becomes 2, 7 becomes 1
	// and 3 becomes 0. Bone 0 appears in the data without any weight and is left out.
	p->packBones();
	ASSERT_EQ(p->usedBones(), 3);
	EXPECT_EQ(p->usedBoneArray()[0], 3);
	EXPECT_EQ(p->usedBoneArray()[1], 7);
	EXPECT_EQ(p->usedBoneArray()[2], 12);
	float4 b[3];
	p->getVertexBoneIndices(0, b, 3);
	EXPECT_EQ(b[0], float4(2, 0, 0, 0));	// unweighted bone 5 is unused: 0
	EXPECT_EQ(b[1], float4(1, 0, 0, 0));	// unweighted bone 3 is used: its position
	EXPECT_EQ(b[2], float4(0, 2, 0, 0));
}

TEST(DIPrimitive, PackBonesRefusesOutOfRangeBones)
{
	const float4 bones[3] = {float4(1, 0, 0, 0), float4(255, 0, 0, 0), float4(2, 0, 0, 0)};
	const float4 weights[3] = {float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0)};
	// 255 does not fit an 8-bit encoding as a bone (it reads back as -1); use a float stream
	lang::Ptr<TestPrimitive> p = new TestPrimitive;
	VertexFormat f;
	f.addPosition(VertexFormat::V3_32).addWeights(VertexFormat::V4_32, VertexFormat::V4_32);
	p->setFormat(f, 3, 3);
	p->setVertexBoneIndices(0, bones, 3);
	p->setVertexBoneWeights(0, weights, 3);
	EXPECT_THROW(p->packBones(), gr::GraphicsException);
	// The refusal comes before any change: there is no bone list, and the stream still holds 255.
	EXPECT_EQ(p->usedBoneArray(), nullptr);
	float4 b;
	p->getVertexBoneIndices(1, &b, 1);
	EXPECT_EQ(b.x, 255.f);
	lang::Ptr<TestPrimitive> q = skinned(bones, weights, 3);	// V4_8: 255 reads as -1
	EXPECT_THROW(q->packBones(), gr::GraphicsException);
}

TEST(DIPrimitive, FindSplit)
{
	// three triangles: bones {0,1}, {2}, {0}
	const float4 bones[9] = {
		float4(0, 0, 0, 0), float4(1, 0, 0, 0), float4(0, 0, 0, 0),
		float4(2, 0, 0, 0), float4(2, 0, 0, 0), float4(2, 0, 0, 0),
		float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
	float4 weights[9];
	for (auto& w : weights)
		w = float4(1, 0, 0, 0);
	lang::Ptr<TestPrimitive> p = skinned(bones, weights, 9);
	// findSplit works on packed indices, that is, positions in the used-bone list, so packBones
	// has to run first.
	p->packBones();
	ASSERT_EQ(p->usedBones(), 3);
	lang::Array<int> chosen, remaining;
	// The limit is two bones. Triangles 1 and 2 need bones 2 and 0; adding triangle 0 would bring
	// in bone 1 as a third, so it remains.
	p->findSplit(2, chosen, remaining);
	// first triangle 1 (one bone, the first of equal lists), then 2 needs one more bone
	ASSERT_EQ(chosen.size(), 2);
	EXPECT_EQ(chosen[0], 1);
	EXPECT_EQ(chosen[1], 2);
	ASSERT_EQ(remaining.size(), 1);
	EXPECT_EQ(remaining[0], 0);
	EXPECT_EQ(p->locks, 0);
	// With room for all three bones nothing is left over. Sizes 3 and 0 also show that the arrays
	// from the previous call are replaced, not added to.
	p->findSplit(3, chosen, remaining);
	EXPECT_EQ(chosen.size(), 3);
	EXPECT_EQ(remaining.size(), 0);
}

TEST(DIPrimitive, FindSplitRefusesBonesPastTheBoneCount)
{
	const float4 bones[3] = {float4(5, 0, 0, 0), float4(5, 0, 0, 0), float4(5, 0, 0, 0)};
	const float4 weights[3] = {float4(1, 0, 0, 0), float4(1, 0, 0, 0), float4(1, 0, 0, 0)};
	lang::Ptr<TestPrimitive> p = skinned(bones, weights, 3);
	const unsigned char used[1] = {5};
	p->setUsedBones(used, 1);	// not packed: index 5 is past the count of 1
	lang::Array<int> chosen, remaining;
	EXPECT_THROW(p->findSplit(4, chosen, remaining), gr::GraphicsException);
	// The lock must be released on the exception path too.
	EXPECT_EQ(p->locks, 0);
}

TEST(DIPrimitive, SkinnedKeys)
{
	const float4 bones[3] = {float4(0, 1, 0, 0), float4(0, 1, 0, 0), float4(0, 1, 0, 0)};
	// The stored weights add up to just 0.25. The expected key gives the missing 0.75 to bone 1,
	// although its stored weight is 0.
	const float4 weights[3] = {float4(.25f, 0, 0, 0), float4(.25f, 0, 0, 0), float4(.25f, 0, 0, 0)};
	lang::Ptr<TestPrimitive> p = skinned(bones, weights, 3);
	const float4 pos[3] = {float4(0, 0, 0, 0), float4(0, 0, 0, 0), float4(0, 0, 0, 0)};
	p->setVertexPositions(0, pos, 3);
	math::float4x4 m[2] = {math::float4x4(1.f), math::float4x4(1.f)};
	m[0](0, 3) = 4.f;	// bone 0 moves x by 4, bone 1 by 8
	m[1](0, 3) = 8.f;
	unsigned short ids[1];
	float keys[1];
	math::float4x4 world(1.f);
	world(0, 3) = 100.f;	// not used when skinned
	p->getTriangleDistances(float3(0, 0, 0), world, m, 2, ids, keys, 1);
	// With positions at zero only the bone translations count: x = 0.25 * 4 + 0.75 * 8 = 7, so the
	// key is about 49. The factor 3 sums the three equal corners.
	const float x = 3 * (0.25f * 4.f * 0.33333334f + 0.75f * 8.f * 0.33333334f);
	EXPECT_FLOAT_EQ(keys[0], x * x);
	// a bone past the count of matrices is refused
	EXPECT_THROW(p->getTriangleDistances(float3(0, 0, 0), world, m, 1, ids, keys, 1), gr::GraphicsException);
}
