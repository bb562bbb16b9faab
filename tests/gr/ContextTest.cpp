/*
 * Checks the value types around the context first (rectangles, the 2D state, statistics, name
 * tables and orientation arithmetic), then the guards that pair a begin with an end. Tests that
 * need a live context build the recording fake through makeContext and read its call log and
 * reference count. The guard tests open an inner scope, look at the counts inside it, and look
 * again after it closes. CountingObject plays the same recording role for locks.
 */
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/Image.h>
#include <gr/Rect.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <gr/SortBuffer.h>
#include <gtest/gtest.h>
#include "gr/FakeContext.h"
#include <io/IOException.h>
#include <lang/Ptr.h>
#include <string.h>

using gr::Context;
using gr::Rect;

namespace
{

// The shared recording fake, made with a device size and an orientation.
lang::Ptr<testgr::FakeContext> makeContext(int w, int h, Context::OrientationType o)
{
	// The size is that of the device before rotation; width() and height() apply the orientation
	// later.
	lang::Ptr<testgr::FakeContext> c = new testgr::FakeContext(w, h);
	c->m_orientation = o;
	return c;
}

} // namespace

TEST(Rect, ConstructionAndOperators)
{
	EXPECT_EQ(Rect(), Rect(0, 0, 0, 0));
	EXPECT_EQ(Rect(5, 6), Rect(0, 0, 5, 6));
	// An intersection takes the larger left and top and the smaller right and bottom. For disjoint
	// inputs the result is left inverted, here left 20 and right 10, and is not reset to an empty
	// rectangle at the origin.
	EXPECT_EQ(Rect(0, 0, 10, 10) & Rect(20, 20, 30, 30), Rect(20, 20, 10, 10));
	EXPECT_EQ(Rect(0, 0, 10, 10) | Rect(20, -5, 30, 5), Rect(0, -5, 30, 10));
	Rect r(1, 2, 3, 4);
	r &= Rect(0, 3, 2, 10);
	EXPECT_EQ(r, Rect(1, 3, 2, 4));
	r |= Rect(-1, -1, 0, 0);
	EXPECT_EQ(r, Rect(-1, -1, 2, 4));
	r.setLeft(7); r.setTop(8); r.setRight(9); r.setBottom(10);
	EXPECT_EQ(r, Rect(7, 8, 9, 10));
	EXPECT_NE(r, Rect(7, 8, 9, 11));
	EXPECT_EQ(r.width(), 2);
}

TEST(Rect, DifferenceAndOverlap)
{
	// The other rectangle spans the full height and starts at x = 5, so the right edge moves from
	// 10 to 5 and the vertical edges stay.
	EXPECT_EQ(Rect(0, 0, 10, 10).difference(Rect(5, -5, 15, 15)), Rect(0, 0, 5, 10));
	// A corner overlap cuts on both axes. The result is one rectangle, smaller than the L-shaped
	// area that is really left over.
	EXPECT_EQ(Rect(0, 0, 10, 10).difference(Rect(-5, -5, 3, 4)), Rect(3, 4, 10, 10));
	// the tests use the original edges: both cuts apply
	EXPECT_EQ(Rect(0, 0, 10, 10).difference(Rect(2, 0, 8, 10)), Rect(8, 0, 2, 10));
	EXPECT_EQ(Rect(0, 0, 10, 10).difference(Rect(20, 20, 30, 30)), Rect(0, 0, 10, 10));
	// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
	EXPECT_FALSE(Rect(0, 0, 10, 10).isOverlapping(Rect(10, 0, 20, 10)));
	EXPECT_FALSE(Rect(0, 0, 10, 10).isOverlapping(Rect(0, 10, 10, 20)));
	EXPECT_TRUE(Rect(0, 0, 10, 10).isOverlapping(Rect(9, 9, 20, 20)));
}

TEST(RenderState2D, Defaults)
{
	gr::RenderState2D s;
	EXPECT_EQ(s.m_clipRect, Rect(-32000, -32000, 32000, 32000));
	// Unit axes, scale 1 and zero translation and angle together leave points where they are.
	EXPECT_EQ(s.m_axisX.x, 1.f);
	EXPECT_EQ(s.m_axisX.y, 0.f);
	EXPECT_EQ(s.m_axisY.x, 0.f);
	EXPECT_EQ(s.m_axisY.y, 1.f);
	EXPECT_EQ(s.m_translation.x, 0.f);
	EXPECT_EQ(s.m_scale.x, 1.f);
	EXPECT_EQ(s.m_scale.y, 1.f);
	EXPECT_EQ(s.m_pivot.y, 0.f);
	EXPECT_EQ(s.m_reserved0.x, 0.f);
	EXPECT_EQ(s.m_alpha, 1.f);
	EXPECT_EQ(s.m_reserved1, 1.f);
	EXPECT_EQ(s.m_angle, 0.f);
	EXPECT_TRUE(s.m_reserved2);
	EXPECT_EQ(s.m_srcBlend, 1);
	EXPECT_EQ(s.m_dstBlend, 5);
}

TEST(Context, Statistics)
{
	Context::Statistics s;
	// Walks the structure as an array, which needs reserved0 to be the first field, images the
	// eleventh, and int64_t throughout. A new field changes the 11 here and the size of 88 = 11 *
	// 8 below.
	int64_t* fields = &s.reserved0;
	for (int i = 0; i < 11; ++i)
		EXPECT_EQ(fields[i], 0);
	for (int i = 0; i < 11; ++i)
		fields[i] = i + 1;
	EXPECT_EQ(s.images, 11);
	s.reset();
	for (int i = 0; i < 11; ++i)
		EXPECT_EQ(fields[i], 0);
	EXPECT_EQ(sizeof(Context::Statistics), 88u);
	// byte counts of many loads pass the int range
	for (int i = 0; i < 32; ++i)
		s.textureBytes += 64 << 20;
	// 32 loads of 64 MiB make 2^31, one more than a 32-bit int can hold.
	EXPECT_EQ(s.textureBytes, int64_t(2) << 30);
}

TEST(Context, PlatformNameTables)
{
	// The loop casts the position to PlatformType, so both lists must stay in the order of the
	// enum values.
	const char* names[] = {"dx", "egl", "psp", "sw", "n3d", "gles2", "gl1", "gl2", "openvg"};
	const char* descs[] = {"DirectX", "OpenGL ES 1.1", "Playstation Portable", "Software Renderer", "Nokia N3D",
		"OpenGL ES 2.0", "OpenGL 1.4", "OpenGL 2.0", "OpenVG 1.1"};
	for (int i = 0; i < 9; ++i)
	{
		EXPECT_STREQ(Context::getString(Context::PlatformType(i)), names[i]);
		EXPECT_STREQ(Context::getDescription(Context::PlatformType(i)), descs[i]);
	}
	// numbers from a configuration may lie outside the table
	EXPECT_STREQ(Context::getString(Context::PlatformType(9)), "");
	EXPECT_STREQ(Context::getString(Context::PlatformType(-1)), "");
	EXPECT_STREQ(Context::getDescription(Context::PlatformType(1000)), "");
	lang::Ptr<testgr::FakeContext> c = makeContext(480, 320, Context::ORIENTATION_0);
	EXPECT_STREQ(c->platformString(), "gl2");
}

TEST(Shader, ParameterNames)
{
	EXPECT_EQ(gr::Shader::toParamType("LIGHTC7"), 25);
	// Lookup is case-sensitive, and an unknown name gives 0 just as an empty one does.
	EXPECT_EQ(gr::Shader::toParamType("lightc7"), 0);
	EXPECT_EQ(gr::Shader::toParamType(""), 0);
	EXPECT_EQ(gr::Shader::toParamType("TIME"), gr::Shader::TIME);
	EXPECT_STREQ(gr::Shader::toString(gr::Shader::PARAM_NONE), "NONE");
	EXPECT_STREQ(gr::Shader::toString(gr::Shader::LIGHTP0), "LIGHTP0");
	EXPECT_STREQ(gr::Shader::toString(gr::Shader::BONEWORLDTM), "BONEWORLDTM");
	EXPECT_STREQ(gr::Shader::toString(gr::Shader::ParamType(26)), "");
	// The round trip also fails if two parameters in the range share a name, since a name can lead
	// back to just one value.
	for (int i = 0; i < gr::Shader::PARAM_COUNT; ++i)
		EXPECT_EQ(gr::Shader::toParamType(gr::Shader::toString(gr::Shader::ParamType(i))), i);
}

TEST(Context, OrientationSizesAndPoints)
{
	// A quarter turn swaps the sides, so the 480 x 320 device is seen as 320 x 480.
	lang::Ptr<testgr::FakeContext> c = makeContext(480, 320, Context::ORIENTATION_90);
	EXPECT_EQ(c->width(), 320);
	EXPECT_EQ(c->height(), 480);
	EXPECT_FLOAT_EQ(c->aspect(), 320.f / 480.f);
	int x = 10, y = 20;
	// At 90 degrees x' = y and y' = 480 - x, so (10, 20) becomes (20, 470).
	c->transformPointToScreen(x, y);
	EXPECT_EQ(x, 20);
	EXPECT_EQ(y, 470);

	c->setOrientation(Context::ORIENTATION_180);
	// transformPointToScreen overwrites its arguments, so the point is set again before each case.
	x = 10; y = 20;
	c->transformPointToScreen(x, y);
	EXPECT_EQ(x, 470);
	EXPECT_EQ(y, 300);

	c->setOrientation(Context::ORIENTATION_270);
	x = 10; y = 20;
	// At 270 degrees x' = 320 - y and y' = x, the opposite turn to the one at 90.
	c->transformPointToScreen(x, y);
	EXPECT_EQ(x, 300);
	EXPECT_EQ(y, 10);

	c->setOrientation(Context::ORIENTATION_0);
	x = 10; y = 20;
	c->transformPointToScreen(x, y);
	EXPECT_EQ(x, 10);
	EXPECT_EQ(y, 20);
}

TEST(Context, OrientRect)
{
	// Unequal edges and unequal W and H make any mixed-up edge show in the result.
	const Rect r(1, 2, 3, 5);
	const int W = 100, H = 50;
	EXPECT_EQ(Context::orientRect(r, Context::ORIENTATION_0, W, H), r);
	// The old bottom gives the new left: 50 - 5 = 45 and 50 - 2 = 48. Subtracting swaps the two
	// edges, which keeps left below right.
	EXPECT_EQ(Context::orientRect(r, Context::ORIENTATION_90, W, H), Rect(H - 5, 1, H - 2, 3));
	EXPECT_EQ(Context::orientRect(r, Context::ORIENTATION_180, W, H), Rect(W - 3, H - 5, W - 1, H - 2));
	EXPECT_EQ(Context::orientRect(r, Context::ORIENTATION_270, W, H), Rect(2, W - 3, 5, W - 1));
}

TEST(Context, OrientationRotations)
{
	const math::float4 p(1.f, 0.f, 0.f, 1.f);
	math::float4 q = Context::orientationRotation(Context::ORIENTATION_90).transform(p);
	EXPECT_NEAR(q.x, 0.f, 1e-6f);
	EXPECT_NEAR(q.y, -1.f, 1e-6f);
	q = Context::orientationRotation(Context::ORIENTATION_180).transform(p);
	EXPECT_NEAR(q.x, -1.f, 1e-6f);
	q = Context::orientationRotation(Context::ORIENTATION_270).transform(p);
	EXPECT_NEAR(q.y, 1.f, 1e-6f);
	EXPECT_NEAR(q.w, 1.f, 1e-6f);
	// Compared without a tolerance: the unrotated case has to be exactly the identity.
	EXPECT_TRUE(Context::orientationRotation(Context::ORIENTATION_0) == math::float4x4(1.f));
}

TEST(Context, RenderStateIsEditedInPlace)
{
	lang::Ptr<testgr::FakeContext> c = makeContext(480, 320, Context::ORIENTATION_0);
	// Both calls must return the same object; with a returned copy the alpha written below would
	// be lost.
	EXPECT_EQ(&c->getRenderState2D(), &c->getRenderState2D());
	c->getRenderState2D().m_alpha = 0.5f;
	EXPECT_EQ(c->getRenderState2D().m_alpha, 0.5f);
	EXPECT_FALSE(c->isTextureShadowingEnabled());
	c->enableTextureShadowing(true);
	EXPECT_TRUE(c->isTextureShadowingEnabled());
}

TEST(Context, RenderSceneBracketsAFrame)
{
	lang::Ptr<testgr::FakeContext> c = makeContext(480, 320, Context::ORIENTATION_0);
	{
		Context::RenderScene scene(c);
		EXPECT_EQ(c->count("beginScene"), 1);
		EXPECT_EQ(c->count("endScene"), 0);
		// One reference is held by c and one by the scene, so the context cannot go away before
		// endScene is called.
		EXPECT_EQ(c->references(), 2);
	}
	EXPECT_EQ(c->count("endScene"), 1);
	EXPECT_EQ(c->references(), 1);
}

TEST(Context, CreateImageFromMissingFileLetsTheStreamExceptionPass)
{
	lang::Ptr<testgr::FakeContext> c = makeContext(480, 320, Context::ORIENTATION_0);
	EXPECT_THROW(c->createImage(lang::String("/nonexistent/dir/x.png")), io::IOException);
}

TEST(SortBuffer, Layout)
{
	gr::SortBuffer b;
	// With no entries the buffer is just the guard: three characters and the terminating zero.
	b.reset(0, 0);
	ASSERT_EQ(b.m_buffer.size(), 4);
	EXPECT_EQ(0, memcmp(b.m_buffer.m_a, "ok!", 4));
	b.reset(6, 2);
	// Six 2-byte entries, two 4-byte keys and the guard make 24 bytes. The keys come first, so the
	// ids start at 8 and the guard at 20.
	ASSERT_EQ(b.m_buffer.size(), 2 * 6 + 4 * 2 + 4);
	EXPECT_EQ(reinterpret_cast<unsigned char*>(b.m_keys), b.m_buffer.m_a);
	EXPECT_EQ(reinterpret_cast<unsigned char*>(b.m_ids), b.m_buffer.m_a + 8);
	EXPECT_EQ(0, memcmp(b.m_buffer.m_a + 20, "ok!", 4));
}

namespace
{

// Records lock calls without locking anything. lastType starts as LOCK_READ so that seeing
// LOCK_WRITE later proves the guard passed its argument on.
class CountingObject : public gr::ContextObject
{
public:
	int locks = 0, unlocks = 0;
	LockType lastType = LOCK_READ;
	CountingObject() : gr::ContextObject(CLASSID_PALETTE) {}
	void lock(LockType type) override { ++locks; lastType = type; }
	void unlock() override { ++unlocks; }
};

} // namespace

TEST(ContextObject, LockGuard)
{
	lang::Ptr<CountingObject> o = new CountingObject;
	EXPECT_EQ(o->locked(), gr::ContextObject::LOCK_READWRITE);
	{
		gr::ContextObject::Lock lock(o, gr::ContextObject::LOCK_WRITE);
		EXPECT_EQ(o->locks, 1);
		EXPECT_EQ(o->lastType, gr::ContextObject::LOCK_WRITE);
		// The guard holds its own reference, which keeps the object alive until unlock has been
		// called.
		EXPECT_EQ(o->references(), 2);
	}
	EXPECT_EQ(o->unlocks, 1);
	EXPECT_EQ(o->references(), 1);
	EXPECT_EQ(o->classId(), gr::ContextObject::CLASSID_PALETTE);
}
