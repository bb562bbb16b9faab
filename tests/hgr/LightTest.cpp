// Light nodes: defaults, falloff by distance and by cone, and the diffuse light they give.
#include <gtest/gtest.h>
#include <hgr/Light.h>
#include <lang/Ptr.h>

#include <cmath>

// Checks the light node: the values a new light has, its two falloff factors, the light it gives
// to a surface point, and its copies. Type, enabled state and class share the word m_flags.
// applyDistanceAtten and applyShapeAtten both run a smooth step between two limits, and illuminate
// uses the distance factor but not the cone one. The cone setters keep derived cosines beside the
// angles, so the tests look at both.
TEST(Light, NewLight)
{
	hgr::Light light;
	EXPECT_EQ( light.m_flags, 0x49 );	// enabled, type 2, class 64
	EXPECT_TRUE( light.isEnabledLight() );
	EXPECT_EQ( light.type(), hgr::Light::TYPE_OMNI );
	EXPECT_EQ( light.color(), math::float3(1.f, 1.f, 1.f) );
	EXPECT_EQ( light.farAttenStart(), 1e9f );
	EXPECT_EQ( light.farAttenEnd(), 1e9f );
	EXPECT_EQ( hgr::Light::MAX_RANGE, 1e9f );
	EXPECT_EQ( light.innerCone(), 0.f );
	EXPECT_EQ( light.outerCone(), 3.1384511f );
	EXPECT_EQ( hgr::Light::MAX_CONE_ANGLE, 3.1384511f );
	EXPECT_EQ( light.m_cosInnerCone, 1.f );
	// The default outer cosine is that of half the widest angle...
	EXPECT_EQ( light.m_cosOuterCone, 0.0015707764f );
	EXPECT_NEAR( light.m_cosOuterCone, std::cos(hgr::Light::MAX_CONE_ANGLE / 2), 1e-6f );
	// ...while the setter stores the cosine of the angle it is given.
	light.setOuterCone( hgr::Light::MAX_CONE_ANGLE );
	// About -1, where the default was 0.0016, so setting the very angle the light already has
	// still changes its cone.
	EXPECT_NEAR( light.m_cosOuterCone, std::cos(hgr::Light::MAX_CONE_ANGLE), 1e-6f );

	light.setEnabled( false );
	EXPECT_FALSE( light.isEnabledLight() );
	light.setType( hgr::Light::TYPE_SPOT );
	// 0x4C is 64 for the class plus 12, type 3 shifted left by two; the default type 2 gave 8
	// there. The enabled bit, 1, is gone.
	EXPECT_EQ( light.m_flags, 0x4C );
	light.setType( hgr::Light::TYPE_DIRECT );
	EXPECT_EQ( light.type(), hgr::Light::TYPE_DIRECT );
	EXPECT_EQ( light.classId(), hgr::Node::NODE_LIGHT );
}

TEST(Light, DistanceFalloffIsASmoothStepFromStartToEnd)
{
	hgr::Light light;
	light.setFarAttenStart( 10.f );
	light.setFarAttenEnd( 20.f );
	// With t = (20 - d) / (20 - 10), held to 0..1, the result is t * t * (3 - 2t). At 12.5 that is
	// 0.5625 * 1.5 = 0.84375, at 17.5 it is 0.0625 * 2.5 = 0.15625.
	const struct { float d, expected; } cases[] = {
		{0.f, 1.f}, {5.f, 1.f}, {10.f, 1.f},
		{12.5f, .75f * .75f * (3.f - 1.5f)},	// t = 0.75
		{15.f, .5f}, {17.5f, .25f * .25f * 2.5f},
		{20.f, 0.f}, {25.f, 0.f}, {1e12f, 0.f},
	};
	for (const auto& c : cases)
		EXPECT_FLOAT_EQ( light.applyDistanceAtten(c.d), c.expected ) << "distance " << c.d;

	// Ends beyond the range are the range, which means no falloff at all.
	light.setFarAttenEnd( 2e9f );
	EXPECT_EQ( light.farAttenEnd(), 1e9f );
	light.setFarAttenStart( 5e9f );
	EXPECT_EQ( light.farAttenStart(), 1e9f );
	light.setFarAttenStart( 10.f );
	// With start 10 and end 1e9 the smooth step would give about 0.5 at 5e8 and 0 at 2e9. An end
	// at the range limit switches it off, so both give 1.
	for (float d : {0.f, 15.f, 5e8f, 2e9f})
		EXPECT_EQ( light.applyDistanceAtten(d), 1.f ) << "distance " << d;
}

TEST(Light, ConeFalloffOnlyForSpotLights)
{
	hgr::Light light;
	light.setInnerCone( .5f );
	light.setOuterCone( 1.f );
	EXPECT_EQ( light.m_cosInnerCone, std::cos(.5f) );
	EXPECT_EQ( light.m_cosOuterCone, std::cos(1.f) );
	// Type 2 (and 1): always 1.
	for (float c : {-1.f, 0.f, .3f, .7f, 1.f})
		EXPECT_EQ( light.applyShapeAtten(c), 1.f );

	light.setType( hgr::Light::TYPE_SPOT );
	const float inner = std::cos( .5f ), outer = std::cos( 1.f );
	// Here t = (c - outer) / (inner - outer), in cosines and not in angles. A quarter of the way
	// up from outer gives 0.15625, as a quarter does for distance.
	const struct { float c, expected; } cases[] = {
		{-1.f, 0.f}, {outer - 1e-3f, 0.f}, {outer, 0.f},
		{outer + .25f * (inner - outer), .25f * .25f * 2.5f},
		{(inner + outer) / 2, .5f},
		{inner, 1.f}, {1.f, 1.f},
	};
	for (const auto& c : cases)
		EXPECT_NEAR( light.applyShapeAtten(c.c), c.expected, 1e-5f ) << "cosine " << c.c;
}

TEST(Light, IlluminateGivesColourTimesCosineTimesFalloff)
{
	lang::Ptr<hgr::Node> parent = new hgr::Node;
	lang::Ptr<hgr::Light> light = new hgr::Light;
	light->linkTo( parent );
	parent->setPosition( math::float3(0.f, 0.f, 4.f) );
	light->setPosition( math::float3(0.f, 0.f, 6.f) );	// world (0, 0, 10)
	light->setColor( math::float3(1.f, .5f, .25f) );

	const math::float3 origin( 0.f, 0.f, 0.f );
	// Starts away from black, so that a call that leaves out unwritten cannot pass.
	math::float3 out( 9.f, 9.f, 9.f );
	light->illuminate( origin, math::float3(0.f, 0.f, 1.f), &out );
	EXPECT_EQ( out, math::float3(1.f, .5f, .25f) );

	// A normal at 60 degrees gives half.
	light->illuminate( origin, math::float3(std::sqrt(.75f), 0.f, .5f), &out );
	// The normal (0.866, 0, 0.5) has length 1 and the light lies along +Z, so the cosine is its z,
	// 0.5: red is 1 * 0.5, blue 0.25 * 0.5.
	EXPECT_NEAR( out.x, .5f, 1e-6f );
	EXPECT_NEAR( out.z, .125f, 1e-6f );

	// Behind the surface, sideways, disabled: black.
	light->illuminate( origin, math::float3(0.f, 0.f, -1.f), &out );
	EXPECT_EQ( out, math::float3() );
	out = math::float3( 9.f, 9.f, 9.f );
	light->illuminate( origin, math::float3(1.f, 0.f, 0.f), &out );
	EXPECT_EQ( out, math::float3() );
	light->setEnabled( false );
	out = math::float3( 9.f, 9.f, 9.f );
	light->illuminate( origin, math::float3(0.f, 0.f, 1.f), &out );
	EXPECT_EQ( out, math::float3() );
	light->setEnabled( true );

	// At the light's own position, and at or beyond the falloff end: black.
	light->illuminate( math::float3(0.f, 0.f, 10.f), math::float3(0.f, 0.f, 1.f), &out );
	EXPECT_EQ( out, math::float3() );
	light->setFarAttenStart( 4.f );
	light->setFarAttenEnd( 10.f );
	light->illuminate( origin, math::float3(0.f, 0.f, 1.f), &out );
	EXPECT_EQ( out, math::float3() );
	// Inside the falloff: d = 7, t = 0.5.
	light->illuminate( math::float3(0.f, 0.f, 3.f), math::float3(0.f, 0.f, 1.f), &out );
	// The smooth step of 0.5 is 0.5 again, so red 1 and green 0.5 are halved; the normal faces the
	// light and takes nothing off.
	EXPECT_FLOAT_EQ( out.x, .5f );
	EXPECT_FLOAT_EQ( out.y, .25f );

	// A spot light pointing away lights the point all the same (no cone factor).
	light->setFarAttenEnd( 1e9f );
	light->setType( hgr::Light::TYPE_SPOT );
	light->setInnerCone( .01f );
	light->setOuterCone( .02f );
	light->setRotation( math::float3x3(math::float3(1.f, 0.f, 0.f), 3.14159265f / 2) );
	// illuminate leaves applyShapeAtten out, so a caller that wants the cone must multiply it in.
	light->illuminate( origin, math::float3(0.f, 0.f, 1.f), &out );
	EXPECT_EQ( out, math::float3(1.f, .5f, .25f) );
}

TEST(Light, CopyCarriesEveryValue)
{
	hgr::Light light;
	// None of the values set here is a default, so a field the copy misses would keep its default
	// and fail.
	light.setType( hgr::Light::TYPE_SPOT );
	light.setColor( math::float3(.1f, .2f, .3f) );
	light.setFarAttenStart( 3.f );
	light.setFarAttenEnd( 30.f );
	light.setInnerCone( .2f );
	light.setOuterCone( .4f );
	light.setEnabled( false );
	lang::Ptr<hgr::Node> copy = light.clone();
	hgr::Light* l = static_cast<hgr::Light*>( copy.ptr() );
	EXPECT_EQ( l->m_flags, light.m_flags );
	EXPECT_EQ( l->type(), hgr::Light::TYPE_SPOT );
	EXPECT_EQ( l->color(), light.color() );
	EXPECT_EQ( l->farAttenStart(), 3.f );
	EXPECT_EQ( l->farAttenEnd(), 30.f );
	EXPECT_EQ( l->innerCone(), .2f );
	EXPECT_EQ( l->outerCone(), .4f );
	EXPECT_EQ( l->m_cosInnerCone, light.m_cosInnerCone );
	EXPECT_EQ( l->m_cosOuterCone, light.m_cosOuterCone );
}
