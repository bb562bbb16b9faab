// The adapter between the game and the physics library's interface.
#include "Box2DCompat.h"

#include <lang/Exception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace
{

// Drives Box2DCompat against real Box2D objects and compares what the library then reports with
// fixed values or ones worked out separately. The helpers feed the tests: point lists become the
// array type the adapter takes, a thrown refusal becomes a string that can be compared, and bodies
// start in a world without gravity, so they move only by what a test does to them. Worlds are held
// by a unique_ptr inside a test, and the raw body, fixture and joint pointers are valid only while
// that world lives. The exception to this isolation is the library's translation limit, which is
// global and outlasts the test that sets it.
lang::Array<math::float2> points( const std::vector<math::float2>& list )
{
	lang::Array<math::float2> a;
	for (const math::float2& p : list)
		a.add(p);
	return a;
}

/** The message checkPolygon throws, "" when it accepts the list. */
std::string polygonError( const lang::Array<math::float2>& vertices )
{
	try
	{
		// The name passed here is the prefix of the messages expected in PolygonChecks.
		Box2DCompat::checkPolygon("createPolygon", vertices);
	}
	catch (const lang::Exception& e)
	{
		// The text is copied into the returned string while the exception still exists.
		return e.getMessage().format().c_str();
	}
	return "";
}

std::unique_ptr<b2World> world()
{
	return std::unique_ptr<b2World>(Box2DCompat::createWorld(b2Vec2(0.f, 0.f)));
}

// A body of radius 0.5, so its mass is density * pi / 4: about 0.785 for density 1. The world owns
// the body, and CreateFixture clones the shape, so the local one may go out of scope.
b2Body* dynamicCircle( b2World* w, const b2Vec2& position, float density )
{
	const b2BodyDef def = Box2DCompat::bodyDefinition(true, position, 0.f);
	b2Body* body = w->CreateBody(&def);
	b2CircleShape shape;
	shape.m_radius = 0.5f;
	body->CreateFixture(&shape, density);
	return body;
}

} // namespace

TEST(Box2DCompat, WorldAllowsSleeping)
{
	std::unique_ptr<b2World> w(Box2DCompat::createWorld(b2Vec2(0.f, 20.f)));
	EXPECT_TRUE(w->GetAllowSleeping());
	EXPECT_EQ(w->GetGravity(), b2Vec2(0.f, 20.f));
}

TEST(Box2DCompat, BodyDefinition)
{
	// The last argument is the angular damping, not an angle: 1.5 must turn up in angularDamping
	// while angle stays 0.
	const b2BodyDef d = Box2DCompat::bodyDefinition(true, b2Vec2(1.f, 2.f), 1.5f);
	EXPECT_EQ(d.type, b2_dynamicBody);
	EXPECT_EQ(d.position, b2Vec2(1.f, 2.f));
	EXPECT_EQ(d.angle, 0.f);
	EXPECT_EQ(d.linearVelocity, b2Vec2(0.f, 0.f));
	EXPECT_EQ(d.angularVelocity, 0.f);
	EXPECT_EQ(d.linearDamping, 0.f);
	EXPECT_EQ(d.angularDamping, 1.5f);
	EXPECT_TRUE(d.allowSleep && d.awake && d.enabled);
	EXPECT_FALSE(d.bullet || d.fixedRotation);
	EXPECT_EQ(d.gravityScale, 1.f);
	EXPECT_EQ(Box2DCompat::bodyDefinition(false, b2Vec2(0.f, 0.f), 1.f).type, b2_staticBody);

	// Static bodies are never awake in this library version.
	std::unique_ptr<b2World> w = world();
	const b2BodyDef s = Box2DCompat::bodyDefinition(false, b2Vec2(0.f, 0.f), 1.f);
	EXPECT_FALSE(w->CreateBody(&s)->IsAwake());
}

TEST(Box2DCompat, AngleIsWrappedWhereTheSweepAngleIsNot)
{
	std::unique_ptr<b2World> w = world();
	b2Body* body = dynamicCircle(w.get(), b2Vec2(0.f, 0.f), 1.f);
	// 30 rad/s over ten steps of 1/30 s turns the body by about 10 rad, more than one full turn.
	// Box2D's own angle keeps counting, while the adapter's must come back as about 10 - 4 * pi =
	// -2.57.
	body->SetAngularVelocity(30.f);
	for (int i = 0; i < 10; ++i)
		w->Step(1.f / 30.f, 10, 10);
	EXPECT_GT(body->GetAngle(), 9.f);
	const float a = Box2DCompat::angle(body);
	EXPECT_GE(a, -b2_pi);
	EXPECT_LE(a, b2_pi);
	EXPECT_NEAR(a, std::remainder(body->GetAngle(), 2.f * b2_pi), 1e-4f);
}

TEST(Box2DCompat, ImpulsesAndForcesWakeTheBody)
{
	std::unique_ptr<b2World> w = world();
	b2Body* body = dynamicCircle(w.get(), b2Vec2(0.f, 0.f), 1.f);
	body->SetAwake(false);
	// An impulse equal to the mass, applied at the centre of mass, changes the velocity by exactly
	// 1 and adds no spin.
	Box2DCompat::applyLinearImpulse(body, b2Vec2(body->GetMass(), 0.f), body->GetWorldCenter());
	EXPECT_TRUE(body->IsAwake());
	EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.f);
	// Putting a body to sleep also zeroes its velocities and forces, so the next check starts from
	// rest.
	body->SetAwake(false);
	Box2DCompat::applyForce(body, b2Vec2(1.f, 0.f), body->GetWorldCenter());
	EXPECT_TRUE(body->IsAwake());

	// Setting a velocity wakes a sleeping body (the older interface did not).
	body->SetAwake(false);
	// Box2D's own setter wakes a body only for a velocity other than zero, so a zero here would
	// test something else.
	Box2DCompat::setLinearVelocity(body, b2Vec2(0.f, 2.f));
	EXPECT_TRUE(body->IsAwake());
	body->SetAwake(false);
	Box2DCompat::setAngularVelocity(body, 1.f);
	EXPECT_TRUE(body->IsAwake());
	EXPECT_EQ(body->GetAngularVelocity(), 1.f);
}

TEST(Box2DCompat, FixtureRecordRoundTrip)
{
	std::unique_ptr<b2World> w = world();
	b2Body* body = dynamicCircle(w.get(), b2Vec2(0.f, 0.f), 1.f);
	// The helper's fixture was created without a record, and that must read back as null.
	EXPECT_EQ(Box2DCompat::fixtureRecord(body->GetFixtureList()), nullptr);

	int record = 0;
	b2CircleShape shape;
	shape.m_radius = 1.f;
	b2FixtureDef def;
	def.shape = &shape;
	// The record has to be in the definition before CreateFixture, which reads it once. Only the
	// address is compared, so the int's value plays no part.
	Box2DCompat::setFixtureRecord(def, &record);
	EXPECT_EQ(Box2DCompat::fixtureRecord(body->CreateFixture(&def)), &record);
}

TEST(Box2DCompat, PolygonChecks)
{
	// An empty error marks a list that must be accepted, and count is then the number of corners
	// left after merging and taking the hull; for refused lists count is not read. In the merge
	// case the points (1, 0) and (1.02, 0.01) lie about 0.0224 apart, under 0.025, so four points
	// give three corners. The same pair in a list of three leaves only two, hence "span no area".
	// Vertex numbers in the messages count from 1.
	const struct
	{
		std::vector<math::float2>	vertices;
		const char*					error;
		int							count;
	} CASES[] = {
		{{{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}}, "", 3},
		// Clockwise, with an inner point: the hull, anticlockwise.
		{{{0.f, 0.f}, {0.f, 2.f}, {1.f, 1.f}, {2.f, 2.f}, {2.f, 0.f}}, "", 4},
		// A point within 0.025 of another is merged.
		{{{0.f, 0.f}, {1.f, 0.f}, {1.02f, 0.01f}, {0.f, 1.f}}, "", 3},
		{{{0.f, 0.f}, {1.f, 0.f}}, "createPolygon: a polygon needs 3 to 8 vertices (got 2)", 0},
		{{}, "createPolygon: a polygon needs 3 to 8 vertices (got 0)", 0},
		{{{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}, {3.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {2.f, 1.f}, {3.f, 1.f}, {4.f, 1.f}},
			"createPolygon: a polygon needs 3 to 8 vertices (got 9)", 0},
		{{{0.f, 0.f}, {1.f, 1.f}, {3.f, 3.f}}, "createPolygon: the vertices span no area", 0},
		{{{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}, {3.f, 0.f}}, "createPolygon: the vertices span no area", 0},
		{{{0.f, 0.f}, {0.01f, 0.f}, {0.f, 0.01f}, {0.01f, 0.01f}}, "createPolygon: the vertices span no area", 0},
		{{{0.f, 0.f}, {1.f, 0.f}, {1.02f, 0.01f}}, "createPolygon: the vertices span no area", 0},
		{{{0.f, 0.f}, {1.f, 0.f}, {0.5f, 1e-7f}}, "createPolygon: the vertices span no area", 0},
		{{{0.f, 0.f}, {1.f, NAN}, {0.f, 1.f}}, "createPolygon: vertex 2 must be finite", 0},
		{{{0.f, 0.f}, {1.f, 0.f}, {INFINITY, 1.f}}, "createPolygon: vertex 3 must be finite", 0},
	};
	for (const auto& c : CASES)
	{
		const lang::Array<math::float2> v = points(c.vertices);
		const std::string error = polygonError(v);
		if (!*c.error)
		{
			EXPECT_EQ(error, "");
			b2PolygonShape shape;
			// Only lists that checkPolygon has accepted get this far.
			Box2DCompat::setPolygon(shape, v);
			EXPECT_EQ(shape.m_count, c.count);
			EXPECT_NEAR(shape.m_radius, 0.1f, 1e-6f);
			for (int i = 0; i < shape.m_count; ++i)
			{
				const b2Vec2 a = shape.m_vertices[i];
				const b2Vec2 b = shape.m_vertices[(i + 1) % shape.m_count];
				const b2Vec2 next = shape.m_vertices[(i + 2) % shape.m_count];
				// The cross product of two successive edges is positive for a left turn, and the
				// modulo carries the test round the end of the list. For (0, 0), (1, 0), (0, 1)
				// the edges (1, 0) and (-1, 1) give 1. Three corners in a line would give 0 and
				// fail too.
				EXPECT_GT(b2Cross(b - a, next - b), 0.f) << "not anticlockwise";
			}
		}
		else
		{
			EXPECT_THAT(error, HasSubstr(c.error));
		}
	}
}

// Any list the check accepts makes a polygon of the library's with area, a
// finite centre and its own points; nothing runs past the vertex buffer.
TEST(Box2DCompat, AcceptedPolygonsAreSound)
{
	// A fixed seed repeats the same sequence on every run, so a failing round can be reproduced.
	// The unsigned arithmetic wraps at 2^32 by definition.
	uint32_t seed = 12345u;
	auto next = [&seed]() {
		seed = seed * 1664525u + 1013904223u;
		// The upper 24 bits fit a float exactly, so the result is at least 0 and always below 1.
		// That keeps n below within 3 to 8, the range the check allows.
		return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
	};
	int accepted = 0;
	for (int round = 0; round < 4000; ++round)
	{
		const int n = 3 + static_cast<int>(next() * 6.f);
		// Points on a grid of 1/64 with small scales: many coincide or line up.
		const float scale = round % 3 == 0 ? 0.05f : (round % 3 == 1 ? 1.f : 100.f);
		// Each point falls on one of 16 places, four columns by four much closer rows. At scale
		// 100 the columns are 100 apart and the rows 1.5625; at 0.05 all four rows lie within
		// 0.0024.
		std::vector<math::float2> list;
		for (int i = 0; i < n; ++i)
			list.push_back(math::float2(std::floor(next() * 4.f) * scale, std::floor(next() * 4.f) * scale / 64.f));
		const lang::Array<math::float2> v = points(list);
		if (!polygonError(v).empty())
			continue;
		++accepted;
		b2PolygonShape shape;
		Box2DCompat::setPolygon(shape, v);
		ASSERT_GE(shape.m_count, 3);
		// Merging and the hull can only drop points, never add any.
		ASSERT_LE(shape.m_count, n);
		b2MassData mass;
		// With density 1 the mass equals the area. The centre is found by dividing by that area,
		// so a degenerate polygon would show up as a centre that is not finite.
		shape.ComputeMass(&mass, 1.f);
		EXPECT_GT(mass.mass, 0.f);
		EXPECT_TRUE(std::isfinite(mass.center.x) && std::isfinite(mass.center.y));
		for (int i = 0; i < shape.m_count; ++i)
		{
			bool found = false;
			// Exact comparison is right here, since corners must be taken over unchanged, not
			// moved or averaged when points merge.
			for (const math::float2& p : list)
				found = found || (p.x == shape.m_vertices[i].x && p.y == shape.m_vertices[i].y);
			EXPECT_TRUE(found);
		}
	}
	// Keeps the test from passing emptily if the check came to refuse nearly every list.
	EXPECT_GT(accepted, 100);
}

TEST(Box2DCompat, DistanceJointSpringOrRigid)
{
	std::unique_ptr<b2World> w = world();
	b2Body* a = dynamicCircle(w.get(), b2Vec2(0.f, 0.f), 1.f);
	// The centres are 5 apart (3-4-5), the length given to the joints. The different densities
	// make the expected stiffness depend on both masses.
	b2Body* b = dynamicCircle(w.get(), b2Vec2(3.f, 4.f), 2.f);

	b2DistanceJointDef def;
	Box2DCompat::distanceJointDefinition(def, a, b, b2Vec2(0.f, 0.f), b2Vec2(0.f, 0.f), 5.f, 4.f, 0.5f);
	b2DistanceJoint* spring = static_cast<b2DistanceJoint*>(w->CreateJoint(&def));
	float stiffness, damping;
	// The masses of about 0.785 and 1.571 reduce to 0.524. At 4 Hz and ratio 0.5 that makes a
	// stiffness of about 330.7 and a damping of about 13.2.
	b2LinearStiffness(stiffness, damping, 4.f, 0.5f, a, b);
	EXPECT_FLOAT_EQ(spring->GetStiffness(), stiffness);
	EXPECT_FLOAT_EQ(spring->GetDamping(), damping);
	EXPECT_FLOAT_EQ(spring->GetLength(), 5.f);
	EXPECT_FLOAT_EQ(spring->GetMinLength(), b2_linearSlop);
	EXPECT_EQ(spring->GetMaxLength(), b2_maxFloat);
	EXPECT_EQ(Box2DCompat::distanceFrequency(spring), 4.f);
	EXPECT_EQ(Box2DCompat::distanceDampingRatio(spring), 0.5f);

	// A frequency of zero or below asks for a rigid joint: no spring, and both limits closed on
	// the length.
	for (float frequency : {0.f, -1.f})
	{
		Box2DCompat::distanceJointDefinition(def, a, b, b2Vec2(0.f, 0.f), b2Vec2(0.f, 0.f), 5.f, frequency, 0.7f);
		b2DistanceJoint* rigid = static_cast<b2DistanceJoint*>(w->CreateJoint(&def));
		EXPECT_EQ(rigid->GetStiffness(), 0.f);
		EXPECT_EQ(rigid->GetDamping(), 0.f);
		EXPECT_FLOAT_EQ(rigid->GetMinLength(), 5.f);
		EXPECT_FLOAT_EQ(rigid->GetMaxLength(), 5.f);
		// The given numbers must come back exactly, even -1. They cannot be worked out from the
		// joint, whose stiffness and damping are 0 here.
		EXPECT_EQ(Box2DCompat::distanceFrequency(rigid), frequency);
		EXPECT_EQ(Box2DCompat::distanceDampingRatio(rigid), 0.7f);
	}

	// Spring to rigid and back keeps the length.
	Box2DCompat::setDistanceSpring(spring, 0.f, 0.25f);
	EXPECT_EQ(spring->GetStiffness(), 0.f);
	EXPECT_FLOAT_EQ(spring->GetMinLength(), 5.f);
	EXPECT_FLOAT_EQ(spring->GetMaxLength(), 5.f);
	// Half the first frequency gives a quarter of the stiffness, about 82.7, and the limits must
	// open again.
	Box2DCompat::setDistanceSpring(spring, 2.f, 0.25f);
	b2LinearStiffness(stiffness, damping, 2.f, 0.25f, a, b);
	EXPECT_FLOAT_EQ(spring->GetStiffness(), stiffness);
	EXPECT_FLOAT_EQ(spring->GetDamping(), damping);
	EXPECT_FLOAT_EQ(spring->GetMinLength(), b2_linearSlop);
	EXPECT_EQ(spring->GetMaxLength(), b2_maxFloat);
	EXPECT_FLOAT_EQ(spring->GetLength(), 5.f);
	EXPECT_EQ(Box2DCompat::distanceFrequency(spring), 2.f);
	EXPECT_EQ(Box2DCompat::distanceDampingRatio(spring), 0.25f);

	// Lengths below the linear slop become the slop.
	Box2DCompat::distanceJointDefinition(def, a, b, b2Vec2(0.f, 0.f), b2Vec2(0.f, 0.f), 0.01f, 0.f, 0.5f);
	b2DistanceJoint* shortJoint = static_cast<b2DistanceJoint*>(w->CreateJoint(&def));
	EXPECT_FLOAT_EQ(shortJoint->GetLength(), b2_linearSlop);
	EXPECT_FLOAT_EQ(shortJoint->GetMaxLength(), b2_linearSlop);
}

TEST(Box2DCompat, MaxTranslationIsSettable)
{
	Box2DCompat::setMaxTranslation(3.f);
	EXPECT_EQ(b2_maxTranslation, 3.f);
	EXPECT_EQ(b2_maxTranslationSquared, 9.f);
	// The limit is global to the process, so this second call also decides what later tests run
	// with. The checks above are EXPECT, not ASSERT, so a failure there does not skip it.
	Box2DCompat::setMaxTranslation(2.f);
	EXPECT_EQ(b2_maxTranslation, 2.f);
	EXPECT_EQ(b2_maxTranslationSquared, 4.f);
}

TEST(Box2DCompat, ArgumentChecks)
{
	// Takes a plain function pointer, so the lambdas passed in cannot capture anything. The stated
	// return type matters: a deduced const char* would point into text that ends with the
	// exception.
	auto message = [](void (*check)()) -> std::string {
		try
		{
			check();
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
		return "";
	};
	EXPECT_EQ(message([] { Box2DCompat::checkFinite("n", "v", 1e38f); }), "");
	EXPECT_EQ(message([] { Box2DCompat::checkFinite("n", "v", NAN); }), "n: v must be a finite number (got nan)");
	EXPECT_EQ(message([] { Box2DCompat::checkFinite("n", "v", -INFINITY); }), "n: v must be a finite number (got -inf)");
	EXPECT_EQ(message([] { Box2DCompat::checkPositive("n", "v", 0.f); }), "n: v must be above 0 (got 0)");
	// Any value above 0 passes, however small; there is no tolerance.
	EXPECT_EQ(message([] { Box2DCompat::checkPositive("n", "v", 1e-30f); }), "");
	EXPECT_EQ(message([] { Box2DCompat::checkNotNegative("n", "v", -0.5f); }), "n: v must not be negative (got -0.5)");
	EXPECT_EQ(message([] { Box2DCompat::checkNotNegative("n", "v", 0.f); }), "");
	// NaN compares false with everything, so a test for "below 0" alone would let it through; it
	// has to be refused as not finite.
	EXPECT_EQ(message([] { Box2DCompat::checkNotNegative("n", "v", NAN); }), "n: v must be a finite number (got nan)");
	// Equal limits are accepted; only a lower limit above the upper one is refused.
	EXPECT_EQ(message([] { Box2DCompat::checkLimits("n", 1.f, 1.f); }), "");
	EXPECT_EQ(message([] { Box2DCompat::checkLimits("n", 2.f, 1.f); }),
		"n: lowerLimit (2) must not be above upperLimit (1)");
	// Box2D locks a world only while it is stepping, so a fresh one must pass. It is made inside
	// the lambda because nothing can be captured.
	EXPECT_EQ(message([] {
		std::unique_ptr<b2World> w = world();
		Box2DCompat::checkUnlocked("n", w.get());
	}),
		"");
}
