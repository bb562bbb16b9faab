// Lines: lists and paths, reserving, the debug shapes, drawing through the
// pooled line-list primitive, and bounds.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/Lines.h>
#include <lang/Exception.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include "gr/FakeContext.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::float4x4;

// Checks a visual that collects coloured lines and draws them as one line list. Added lines, and
// those that boxes, spheres, cylinders and axes are broken down into, go to one list, which render
// copies into a dynamic primitive taken from the context, two vertices a line. The fixture's fake
// context logs calls, so a test runs frame() and then compares the log. Paths are stored beside
// the lines as pairs of values.
const float4 RED( 1.f, 0.f, 0.f, 1.f );

class LinesTest : public ::testing::Test
{
protected:
	lang::Ptr<testgr::FakeContext>	context = new testgr::FakeContext;
	testgr::FakeContext&			ctx = *context;
	lang::Ptr<hgr::Node>		root = new hgr::Node;
	lang::Ptr<hgr::Camera>		camera = new hgr::Camera;
	lang::Ptr<hgr::Lines>		lines;

	void SetUp() override
	{
		camera->setPosition( float3(0.f, 0.f, -5.f) );
		camera->linkTo( root );
		lines = new hgr::Lines( &ctx, "lines-alpha" );
		lines->setPosition( float3(1.f, 2.f, 3.f) );
		lines->linkTo( root );
	}

	// Renders one frame through the camera and returns the names of the calls it logged. The log
	// is cleared first, so counts read afterwards belong to this frame alone.
	std::vector<std::string> frame()
	{
		ctx.clearLog();
		camera->render( &ctx );
		return ctx.names();
	}

	testgr::FakePrimitive* pooled() const
	{
		return ctx.m_dynamicPrimitives.empty() ? nullptr : ctx.m_dynamicPrimitives.back().ptr();
	}
};

bool near( const float3& a, const float3& b, float eps = 1e-5f )
{
	return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

} // namespace

TEST_F(LinesTest, NewLines)
{
	EXPECT_EQ( lines->classId(), hgr::Node::NODE_LINES );
	EXPECT_TRUE( lines->enabled() );
	ASSERT_TRUE( lines->shader() );
	EXPECT_EQ( std::string(lines->shader()->name().c_str()), "lines-alpha" );
	EXPECT_EQ( ctx.m_shaderCalls["lines-alpha"], 1 );
	EXPECT_EQ( lines->lines(), 0 );
	EXPECT_EQ( lines->paths(), 0 );
	EXPECT_EQ( lines->maxLines(), 0 );
	lang::Array<gr::Shader*> shaders;
	lines->getShaders( shaders );
	EXPECT_EQ( shaders.size(), 1 );
}

TEST_F(LinesTest, WithoutAContextOrOnSwThereIsNothingToDrawWith)
{
	testgr::FakeContext sw( 64, 64, gr::Context::PLATFORM_SW );
	for (gr::Context* context : {static_cast<gr::Context*>(nullptr), static_cast<gr::Context*>(&sw)})
	{
		lang::Ptr<hgr::Lines> l = new hgr::Lines( context, "lines-alpha" );
		EXPECT_FALSE( l->enabled() );
		EXPECT_FALSE( l->shader() );
		lang::Array<gr::Shader*> shaders;
		l->getShaders( shaders );
		EXPECT_TRUE( shaders.empty() );
		l->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
		l->linkTo( root );
		// Switches the node back on by force, so that render itself has to cope with having no
		// shader; it then asks the working context for nothing.
		l->setEnabled( true );
		l->render( &ctx, camera, 0 );
	}
	EXPECT_EQ( sw.count("createShader"), 0 );
	EXPECT_TRUE( ctx.m_dynamicPrimitives.empty() );
}

TEST_F(LinesTest, ReserveEmptiesTheListsAndSizesThePrimitive)
{
	lines->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
	lines->addPath( 1, 2 );
	lines->reserve( 10, 2 );
	EXPECT_EQ( lines->lines(), 0 );
	EXPECT_EQ( lines->paths(), 0 );
	EXPECT_EQ( lines->maxLines(), 10 );

	lines->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
	frame();
	ASSERT_EQ( ctx.count("getDynamicPrimitive"), 1 );
	// 20 is two vertices for each of the 10 reserved lines, though one line is filled; the render
	// call below covers only that line's 2 vertices.
	EXPECT_EQ( ctx.calls("getDynamicPrimitive")[0]->args, (std::vector<double>{1.0, 20.0, 0.0}) );
	EXPECT_EQ( ctx.calls("Primitive::render")[0]->args, (std::vector<double>{0.0, 2.0, 0.0, 0.0}) );

	// More lines than reserved raise the size for good; removing them keeps it.
	for (int i = 0; i < 11; ++i)
		lines->addLine( float3(), float3(0.f, 1.f, 0.f), RED );
	frame();
	// 1 + 11 lines exceed the 10 reserved, so the capacity becomes 12 and the primitive is asked
	// for with 24 vertices.
	EXPECT_EQ( lines->maxLines(), 12 );
	EXPECT_EQ( ctx.calls("getDynamicPrimitive")[0]->args, (std::vector<double>{1.0, 24.0, 0.0}) );
	lines->removeLines();
	EXPECT_EQ( lines->lines(), 0 );
	EXPECT_EQ( lines->maxLines(), 12 );

	// Negative sizes count as zero, and unlike removeLines, reserve can also take the capacity
	// down.
	lines->reserve( -3, -1 );
	EXPECT_EQ( lines->maxLines(), 0 );
}

TEST_F(LinesTest, LinesAndPathsInOrder)
{
	lines->addLine( float3(1.f, 2.f, 3.f), float3(4.f, 5.f, 6.f), RED );
	lines->addLine( float3(), float3(1.f, 1.f, 1.f), float4(0.f, 1.f, 0.f, 1.f), float4(0.f, 0.f, 1.f, .5f) );
	lines->addPath( 7, 8 );
	ASSERT_EQ( lines->lines(), 2 );
	EXPECT_EQ( lines->getLine(0).m_start, float3(1.f, 2.f, 3.f) );
	EXPECT_EQ( lines->getLine(0).m_endColor, RED );
	EXPECT_EQ( lines->getLine(1).m_startColor, float4(0.f, 1.f, 0.f, 1.f) );
	EXPECT_EQ( lines->getLine(1).m_endColor, float4(0.f, 0.f, 1.f, .5f) );
	EXPECT_EQ( lines->getPath(0).m_value0, 7 );
	EXPECT_EQ( lines->getPath(0).m_value1, 8 );
	// Two lines have indexes 0 and 1, so the count itself is already out of range.
	EXPECT_THROW( lines->getLine(2), lang::Exception );
	EXPECT_THROW( lines->getPath(-1), lang::Exception );

	lang::Ptr<hgr::Node> copy = lines->clone();
	hgr::Lines* c = static_cast<hgr::Lines*>( copy.ptr() );
	EXPECT_EQ( c->classId(), hgr::Node::NODE_LINES );
	EXPECT_EQ( c->lines(), 2 );
	EXPECT_EQ( c->paths(), 1 );
	EXPECT_EQ( c->shader(), lines->shader() );
	EXPECT_EQ( c->getLine(1).m_end, float3(1.f, 1.f, 1.f) );
}

TEST_F(LinesTest, BoxEdgesInCornerOrder)
{
	const float3x4 tm( float3x3(1.f), float3(10.f, 0.f, 0.f) );
	lines->addBox( tm, float3(-1.f, -2.f, -3.f), float3(1.f, 2.f, 3.f), RED );
	ASSERT_EQ( lines->lines(), 12 );
	// Corners 0 to 3 run round the face at minimum z, 4 to 7 round the one at maximum z in the
	// same order, so corner i + 4 lies straight across from corner i.
	const float3 corner[8] = {
		float3(-1.f, 2.f, -3.f), float3(1.f, 2.f, -3.f), float3(1.f, -2.f, -3.f), float3(-1.f, -2.f, -3.f),
		float3(-1.f, 2.f, 3.f), float3(1.f, 2.f, 3.f), float3(1.f, -2.f, 3.f), float3(-1.f, -2.f, 3.f)};
	// Four edges of the first face, four of the second, then the four that join them.
	const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6},
		{3, 7}};
	for (int i = 0; i < 12; ++i)
	{
		EXPECT_EQ( lines->getLine(i).m_start, corner[edges[i][0]] + float3(10.f, 0.f, 0.f) ) << i;
		EXPECT_EQ( lines->getLine(i).m_end, corner[edges[i][1]] + float3(10.f, 0.f, 0.f) ) << i;
		EXPECT_EQ( lines->getLine(i).m_startColor, RED );
	}
}

TEST_F(LinesTest, SphereIsTwoCirclesOfHalfTheSegments)
{
	struct Case { int segments, lines; };
	// Each circle gets segments / 2 lines in integer division: 5 gives 2 + 2 = 4, and 1 gives
	// none. Negative counts add nothing.
	for (const Case& c : {Case{5, 4}, Case{4, 4}, Case{2, 2}, Case{1, 0}, Case{0, 0}, Case{-4, 0}})
	{
		lines->removeLines();
		lines->addSphere( float3x4(1.f), 2.f, RED, c.segments );
		EXPECT_EQ( lines->lines(), c.lines ) << c.segments;
	}
	// Four segments: two circles of two halves, XY first, then YZ, alternating.
	lines->removeLines();
	const float3x4 tm( float3x3(1.f), float3(0.f, 0.f, 5.f) );
	lines->addSphere( tm, 2.f, RED, 4 );
	// With two pieces a circle, each line is a diameter. The XY circle starts at +x, moved to z 5
	// by the transform.
	EXPECT_TRUE( near(lines->getLine(0).m_start, float3(2.f, 0.f, 5.f)) );
	EXPECT_TRUE( near(lines->getLine(0).m_end, float3(-2.f, 0.f, 5.f)) );
	// The YZ circle starts at +z: 5 + 2 = 7, and half a turn on it is at 5 - 2 = 3.
	EXPECT_TRUE( near(lines->getLine(1).m_start, float3(0.f, 0.f, 7.f)) );
	EXPECT_TRUE( near(lines->getLine(1).m_end, float3(0.f, 0.f, 3.f)) );
	EXPECT_TRUE( near(lines->getLine(2).m_end, float3(2.f, 0.f, 5.f)) );
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR( (lines->getLine(i).m_start - float3(0.f, 0.f, 5.f)).length(), 2.f, 1e-5f );
}

TEST_F(LinesTest, CylinderHasThreeSegmentsPerStep)
{
	for (int n : {0, -1, 1, 3, 8})
	{
		lines->removeLines();
		lines->addCylinder( float3x4(1.f), 1.f, 2.f, RED, n );
		EXPECT_EQ( lines->lines(), n > 0 ? 3 * n : 0 ) << n;
	}
	lines->removeLines();
	lines->addCylinder( float3x4(1.f), 1.f, 2.f, RED, 4 );
	// Bottom piece, top piece, side line.
	EXPECT_TRUE( near(lines->getLine(0).m_start, float3(1.f, 0.f, 0.f)) );
	// A quarter turn goes from +x to +z. The bottom circle lies at y = 0 and the top at y = 2, so
	// the cylinder stands on the origin and is not centred on it.
	EXPECT_TRUE( near(lines->getLine(0).m_end, float3(0.f, 0.f, 1.f)) );
	EXPECT_TRUE( near(lines->getLine(1).m_start, float3(1.f, 2.f, 0.f)) );
	EXPECT_TRUE( near(lines->getLine(1).m_end, float3(0.f, 2.f, 1.f)) );
	EXPECT_TRUE( near(lines->getLine(2).m_start, float3(1.f, 0.f, 0.f)) );
	EXPECT_TRUE( near(lines->getLine(2).m_end, float3(1.f, 2.f, 0.f)) );
}

TEST_F(LinesTest, BasisAxesHaveAlphaZero)
{
	// A quarter turn about z sends the x axis to +y, so axis 0 of length 2 ends at (1, 2 + 2, 3),
	// as checked last.
	const float3x4 tm( float3x3(float3(0.f, 0.f, 1.f), lang::Math::PI / 2.f), float3(1.f, 2.f, 3.f) );
	lines->addBasis( tm, 2.f );
	ASSERT_EQ( lines->lines(), 3 );
	const float4 colors[3] = {float4(1.f, 0.f, 0.f, 0.f), float4(0.f, 1.f, 0.f, 0.f), float4(0.f, 0.f, 1.f, 0.f)};
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ( lines->getLine(i).m_start, float3(1.f, 2.f, 3.f) );
		EXPECT_TRUE( near(lines->getLine(i).m_end, float3(1.f, 2.f, 3.f) + tm.getColumn(i) * 2.f) );
		EXPECT_EQ( lines->getLine(i).m_startColor, colors[i] );
		EXPECT_EQ( lines->getLine(i).m_endColor, colors[i] );
	}
	EXPECT_TRUE( near(lines->getLine(0).m_end, float3(1.f, 4.f, 3.f)) );
}

TEST_F(LinesTest, DrawsThroughThePooledLineList)
{
	lines->addLine( float3(1.f, 2.f, 3.f), float3(4.f, 5.f, 6.f), RED );
	lines->addLine( float3(), float3(1.f, 1.f, 1.f), float4(0.f, 1.f, 0.f, 1.f), float4(.2f, .4f, .6f, .8f) );
	const std::vector<std::string> names = frame();
	// The vertices are written and unlocked before the shader begins, and the matrices are set
	// between begin and beginPass, outside the pass.
	const std::vector<std::string> expected = {"getDynamicPrimitive", "Primitive::setShader", "Primitive::lock",
		"Primitive::unlock", "Shader::begin", "Shader::setMatrix", "Shader::setMatrix", "Shader::setMatrix",
		"Shader::beginPass", "Primitive::render", "Shader::endPass", "Shader::end"};
	std::vector<std::string> drawn;
	for (const std::string& n : names)
		if (n != "setPerspectiveProjection")
			drawn.push_back( n );
	EXPECT_EQ( drawn, expected );
	EXPECT_EQ( ctx.calls("Primitive::lock")[0]->args, (std::vector<double>{2.0}) );
	std::vector<std::string> params;
	for (const testgr::Call* c : ctx.calls("Shader::setMatrix"))
		params.push_back( c->text );
	EXPECT_EQ( params, (std::vector<std::string>{"TOTALTM", "WORLDTM", "VIEWTM"}) );
	const float4x4 world( lines->worldTransform() );
	// The order of the product matters: the world transform applies first, then view and
	// projection.
	EXPECT_EQ( ctx.calls("Shader::setMatrix")[0]->matrix, camera->viewProjectionTransform() * lines->worldTransform() );
	EXPECT_EQ( ctx.calls("Shader::setMatrix")[1]->matrix, world );
	EXPECT_EQ( ctx.calls("Shader::setMatrix")[2]->matrix, float4x4(camera->cachedViewTransform()) );

	testgr::FakePrimitive* p = pooled();
	ASSERT_TRUE( p );
	EXPECT_EQ( p->type(), gr::Primitive::PRIM_LINE );
	EXPECT_EQ( p->vertexFormat().getDataFormat(gr::VertexFormat::DT_POSITION), gr::VertexFormat::V3_32 );
	EXPECT_EQ( p->vertexFormat().getDataFormat(gr::VertexFormat::DT_DIFFUSE), gr::VertexFormat::V4_8 );
	EXPECT_EQ( p->vertexRangeBegin(), 0 );
	EXPECT_EQ( p->vertexRangeEnd(), 4 );
	EXPECT_EQ( p->shader(), lines->shader() );
	float4 positions[4];
	// Vertices go start, end, start, end: 1 is the end of the first line, 2 the start of the
	// second.
	p->getVertexPositions( 0, positions, 4 );
	EXPECT_EQ( positions[1].xyz(), float3(4.f, 5.f, 6.f) );
	EXPECT_EQ( positions[2].xyz(), float3() );

	// A red line's colour bytes are blue, green, red, alpha.
	unsigned char* data = nullptr;
	int pitch = 0;
	p->getVertexDataPtr( gr::VertexFormat::DT_DIFFUSE, &data, &pitch );
	ASSERT_TRUE( data );
	for (int v = 0; v < 2; ++v)
		EXPECT_EQ( std::vector<int>(data + v * pitch, data + v * pitch + 4), (std::vector<int>{0, 0, 255, 255}) ) << v;
	// Vertex 3 is the second line's end, (0.2, 0.4, 0.6, 0.8) times 255: 51, 102, 153, 204, stored
	// with blue first and red third.
	const unsigned char* end = data + 3 * pitch;
	EXPECT_EQ( std::vector<int>(end, end + 4), (std::vector<int>{153, 102, 51, 204}) );
}

TEST_F(LinesTest, N3dSetsNoTotalTransform)
{
	// Set after the Lines was built, so the platform has to be read at draw time.
	ctx.m_platform = gr::Context::PLATFORM_N3D;
	lines->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
	frame();
	std::vector<std::string> params;
	for (const testgr::Call* c : ctx.calls("Shader::setMatrix"))
		params.push_back( c->text );
	EXPECT_EQ( params, (std::vector<std::string>{"WORLDTM", "VIEWTM"}) );
}

TEST_F(LinesTest, NothingToDrawLeavesThePoolAlone)
{
	// No lines.
	frame();
	EXPECT_EQ( ctx.count("getDynamicPrimitive"), 0 );

	// Another priority than the shader's.
	lines->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
	ctx.clearLog();
	// The priority is passed by hand; when it differs from the shader's, render returns before it
	// takes a primitive from the pool.
	lines->render( &ctx, camera, 1 );
	EXPECT_TRUE( ctx.m_log.empty() );
	EXPECT_TRUE( ctx.m_dynamicPrimitives.empty() );

	// A shader without passes: filled, begun and ended, not drawn.
	ctx.m_shaderSpecs["dead"].passes = 0;
	lang::Ptr<hgr::Lines> dead = new hgr::Lines( &ctx, "dead" );
	dead->addLine( float3(), float3(1.f, 0.f, 0.f), RED );
	dead->linkTo( root );
	// The fixture's lines still hold a line and would add their own calls to the counts.
	lines->setEnabled( false );
	frame();
	// begin and end stay paired even without a pass; the matrices are skipped, as nothing would be
	// drawn with them.
	EXPECT_EQ( ctx.count("Shader::begin"), 1 );
	EXPECT_EQ( ctx.count("Shader::end"), 1 );
	EXPECT_EQ( ctx.count("Shader::setMatrix"), 0 );
	EXPECT_EQ( ctx.count("Primitive::render"), 0 );
}

TEST_F(LinesTest, BoundBoxOnlyAndNeverCulled)
{
	// An empty list gives a box turned inside out, minimum above maximum, so that the first point
	// added becomes both limits.
	lines->computeBound();
	EXPECT_EQ( lines->boundMin(), float3(1e10f, 1e10f, 1e10f) );
	EXPECT_EQ( lines->boundMax(), float3(-1e10f, -1e10f, -1e10f) );
	EXPECT_EQ( lines->boundRadius(), hgr::Visual::MAX_BOUND );

	lines->addLine( float3(1.f, -2.f, 3.f), float3(-4.f, 5.f, 0.f), RED );
	lines->addLine( float3(0.f, 0.f, 9.f), float3(2.f, 1.f, 1.f), RED );
	lines->computeBound();
	// Both ends of each line count: x runs over 1, -4, 0 and 2, giving -4 and 2; z over 3, 0, 9
	// and 1, giving 0 and 9.
	EXPECT_EQ( lines->boundMin(), float3(-4.f, -2.f, 0.f) );
	EXPECT_EQ( lines->boundMax(), float3(2.f, 5.f, 9.f) );
	EXPECT_EQ( lines->boundRadius(), hgr::Visual::MAX_BOUND );

	// Far behind the camera, still drawn.
	lines->setPosition( float3(0.f, 0.f, -1000.f) );
	frame();
	// The camera looks along +z from z -5, so the lines at z -1000 are drawn only because their
	// radius stays at MAX_BOUND, whatever the box says.
	EXPECT_EQ( ctx.count("Primitive::render"), 1 );
}
