// The shared recording fake context: what other tests rely on.
#include "gr/FakeContext.h"
#include "img/Fixtures.h"

#include <gr/GraphicsException.h>
#include <gr/Texture.h>
#include <gtest/gtest.h>
#include <io/ByteArrayInputStream.h>
#include <lang/Ptr.h>

namespace
{

fixtures::Bytes redBmp3x5()
{
	fixtures::BmpOptions o;
	o.width = 3;
	o.height = 5;
	// Pixels are stored as blue, green, red. Three of them take 9 bytes, and three zero bytes fill
	// the row up to a multiple of four. The rows are equal, so their order in the file does not
	// matter.
	std::vector<fixtures::Bytes> rows(5, fixtures::Bytes{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
	return fixtures::bmp(o, rows);
}

} // namespace

TEST(FakeContext, ImagesTakeTheirSizeAndPixelsFromTheFile)
{
	const fixtures::Bytes file = redBmp3x5();
	// Both passes expect an image of 3 x 5; only the texture grows to powers of two, 4 x 8, when
	// padding is on.
	for (bool pad : {true, false})
	{
		lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(320, 240);
		c->m_padImageTextures = pad;
		io::ByteArrayInputStream in(file.data(), int(file.size()));
		lang::Ptr<gr::Image> image = c->createImage(in, "red.bmp");
		EXPECT_EQ(image->width(), 3);
		EXPECT_EQ(image->height(), 5);
		ASSERT_TRUE(image->getTexture());
		EXPECT_EQ(image->getTexture()->width(), pad ? 4 : 3);
		EXPECT_EQ(image->getTexture()->height(), pad ? 8 : 5);
		void* data = nullptr;
		int pitch = 0;
		image->getData(&data, &pitch);
		// Element 14 is column 2 of row 3 if rows are 4 pixels apart, and column 2 of row 4 if
		// they are 3 apart. Both are red, so one check serves both passes. The mask leaves alpha
		// out.
		EXPECT_EQ(static_cast<uint32_t*>(data)[3 * 4 + 2] & 0xFFFFFFu, 0xFF0000u);
		EXPECT_EQ(c->m_createImageCalls, 1);
		EXPECT_EQ(c->count("createImage"), 1);
	}
}

TEST(FakeContext, LogsDrawsWithTheStateAndPoolsDynamicPrimitives)
{
	lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(320, 240);
	// Has to be set before createImage, which decides whether the image gets a texture.
	c->m_imagesHaveTexture = false;
	lang::Ptr<gr::Image> image = c->createImage(8, 8, 0, gr::SurfaceFormat::A8R8G8B8, nullptr);
	EXPECT_FALSE(image->getTexture());
	c->getRenderState2D().m_alpha = 0.5f;
	image->draw(c, 1.f, 2.f, 0, 0, 4, 4, 8.f, 8.f);
	c->fillRect2D(0xFFFF0000u, 10, 20, 30, 40);
	ASSERT_EQ(c->names(), (std::vector<std::string>{"createImage", "Image::draw", "fillRect2D"}));
	// Arguments are logged as numbers in the order of the call, without the context itself.
	EXPECT_EQ(c->calls("Image::draw")[0]->args, (std::vector<double>{1, 2, 0, 0, 4, 4, 8, 8}));
	// The entry carries the render state at the time of the call, so a test can check state
	// without hooking the draw.
	EXPECT_EQ(c->calls("fillRect2D")[0]->state.m_alpha, 0.5f);

	gr::VertexFormat vf;
	vf.addPosition(gr::VertexFormat::V3_32);
	gr::Primitive* p = c->getDynamicPrimitive(gr::Primitive::PRIM_LINE, vf, 10, 0);
	// The capacity is rounded up, here from 10 to 32, which is why the request for 30 below can be
	// met by the same primitive.
	EXPECT_EQ(p->vertices(), 32);
	EXPECT_EQ(c->getDynamicPrimitive(gr::Primitive::PRIM_LINE, vf, 30, 0), p);
	// Another primitive type never shares a pooled entry, even with the same format and size.
	EXPECT_NE(c->getDynamicPrimitive(gr::Primitive::PRIM_TRI, vf, 30, 0), p);
}

TEST(FakeContext, RenderCopiesTheDrawnVerticesAndSetTextureKeepsTheTexture)
{
	lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(320, 240);
	gr::VertexFormat vf;
	vf.addPosition(gr::VertexFormat::V3_32).addTextureCoordinate(gr::VertexFormat::V2_32)
		.addTextureCoordinate(gr::VertexFormat::V2_32);
	gr::Primitive* p = c->getDynamicPrimitive(gr::Primitive::PRIM_TRI, vf, 3, 0);
	const math::float4 pos[3] = {{1, 2, 3, 1}, {4, 5, 6, 1}, {7, 8, 9, 1}};
	const math::float4 uv0[3] = {{0.5f, 0.25f, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
	const math::float4 uv1[3] = {{0.125f, 0, 0, 0}, {0, 0.75f, 0, 0}, {1, 1, 0, 0}};
	p->setVertexPositions(0, pos, 3);
	p->setVertexTextureCoordinates(0, 0, uv0, 3);
	p->setVertexTextureCoordinates(1, 0, uv1, 3);
	// The range is half open: 1 to 3 draws vertices 1 and 2, so the logged arrays hold two entries
	// and entry 0 is vertex 1.
	p->setVertexRangeBegin(1);
	p->setVertexRangeEnd(3);
	lang::Ptr<gr::Shader> shader = c->createShader("masked", 0);
	lang::Ptr<gr::Texture> texture = c->createTexture(16, 8, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0);
	shader->setTexture("BASEMAP", texture);
	shader->setTexture("BASEMAP1", nullptr);
	p->setShader(shader);
	p->render();
	// Later changes do not reach the copy.
	p->setVertexPositions(1, pos, 1);

	const std::vector<const testgr::Call*> textures = c->calls("Shader::setTexture");
	ASSERT_EQ(textures.size(), 2u);
	EXPECT_EQ(textures[0]->resource, texture.ptr());
	// Clearing a texture is logged as well, with a null resource.
	EXPECT_EQ(textures[1]->resource, nullptr);
	const std::vector<const testgr::Call*> renders = c->calls("Primitive::render");
	ASSERT_EQ(renders.size(), 1u);
	const testgr::Call& r = *renders[0];
	ASSERT_EQ(r.positions.size(), 2u);
	// Vertex 1 was x = 4 when drawn. The later write put x = 1 there, which would show if the log
	// pointed at live data.
	EXPECT_EQ(r.positions[0].x, 4.f);
	EXPECT_EQ(r.positions[1].z, 9.f);
	ASSERT_EQ(r.texCoords[0].size(), 2u);
	EXPECT_EQ(r.texCoords[0][0].x, 1.f);
	ASSERT_EQ(r.texCoords[1].size(), 2u);
	EXPECT_EQ(r.texCoords[1][0].y, 0.75f);
	EXPECT_EQ(r.texCoords[1][1].x, 1.f);
	// The format has two texture coordinate sets and no colour, so the third set and the diffuse
	// list stay empty.
	EXPECT_TRUE(r.texCoords[2].empty());
	EXPECT_TRUE(r.diffuse.empty());
}

TEST(FakeContext, ShadersAndTexturesFollowTheirSpecs)
{
	lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(320, 240);
	testgr::ShaderSpec unusable;
	unusable.passes = 0;
	unusable.priority = 3;
	c->m_shaderSpecs["dead"] = unusable;
	// The spec is found under "dead": the directory and the extension are dropped from the name.
	lang::Ptr<gr::Shader> s = c->createShader("fx/dead.fx", 0);
	// Zero passes stands for a shader that cannot draw; callers looping over begin() do nothing.
	EXPECT_EQ(s->begin(), 0);
	EXPECT_EQ(s->priority(), 3);
	EXPECT_EQ(s->name(), "dead");
	s->setFloat("ALPHA", 0.25f);
	EXPECT_EQ(s->getFloat("ALPHA"), 0.25f);
	EXPECT_EQ(c->calls("Shader::setFloat")[0]->text, "ALPHA");

	// Sizes are looked up by name, so no image file is needed.
	c->m_textureSizes["a.png"] = {16, 32};
	c->m_failingTextures.insert("b.png");
	lang::Ptr<gr::Texture> t = c->createTexture("a.png");
	EXPECT_EQ(t->width(), 16);
	EXPECT_EQ(t->height(), 32);
	EXPECT_THROW(c->createTexture("b.png"), gr::GraphicsException);
	// The attempt is counted even though it threw.
	EXPECT_EQ(c->m_textureCalls["b.png"], 1);
}

TEST(FakeContext, CountsLiveTexturesAndReportsItsOwnDestruction)
{
	lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext;
	// Holding the counter separately lets the test read it after the context is gone.
	std::shared_ptr<int> live = c->m_liveTextures;
	int liveAtDestruction = -1;
	// The callback runs while the context is being destroyed, with its members still readable.
	c->m_onDestroy = [&]( testgr::FakeContext& context ) {liveAtDestruction = *context.m_liveTextures;};
	lang::Ptr<gr::Texture> file = c->createTexture( "a.png" );
	lang::Ptr<gr::Texture> empty = c->createTexture( 4, 4, 0, gr::SurfaceFormat::A8R8G8B8, nullptr, 0 );
	lang::Ptr<gr::CubeTexture> cube = c->createCubeTexture( "sky.dds" );
	EXPECT_EQ( *live, 3 );
	cube = nullptr;
	EXPECT_EQ( *live, 2 );
	c = nullptr;
	// The cube was released earlier, so two textures are alive when the context goes; they do not
	// keep it alive.
	EXPECT_EQ( liveAtDestruction, 2 );
	file = nullptr;
	empty = nullptr;
	// Textures that outlive the context still count themselves down, which works because the
	// counter is shared and not a plain member.
	EXPECT_EQ( *live, 0 );

	// Without pixel copies, sizes beyond memory are fine.
	c = new testgr::FakeContext;
	// Must be off before the texture is created: 40000 x 40000 pixels at 4 bytes each would take
	// 6.4 billion bytes.
	c->m_texturePixels = false;
	c->m_textureSizes["huge.png"] = {40000, 40000};
	lang::Ptr<gr::Texture> huge = c->createTexture( "huge.png" );
	EXPECT_EQ( huge->width(), 40000 );
}

TEST(FakeContext, EmptyTexturesArePaddedOnlyWhenAsked)
{
	for (bool pad : {false, true})
	{
		lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(320, 240);
		c->m_padEmptyTextures = pad;
		lang::Ptr<gr::Texture> t = c->createTexture(10, 6, 0, gr::SurfaceFormat(gr::SurfaceFormat::A8B8G8R8), nullptr, 8);
		// Padding goes up to the next power of two: 10 becomes 16 and 6 becomes 8.
		EXPECT_EQ(t->width(), pad ? 16 : 10);
		EXPECT_EQ(t->height(), pad ? 8 : 6);
		// the creation is logged with the size asked for
		ASSERT_EQ(c->calls("createTexture").size(), 1u);
		EXPECT_EQ(c->calls("createTexture")[0]->args[0], 10);
	}
}
