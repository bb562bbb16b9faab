// Physics objects and joints through the scripts' natives, on a real world.
#include "support/gamehost/GameHostFixture.h"

#include <game/Resources.h>
#include <game/SpriteSheet.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using gamehosttest::GameHostFixture;
using testing::HasSubstr;
// Drives the scripts' physics natives by running Lua chunks on a host with a live Box2D world,
// then compares the places where one object's state is kept. A create call leaves a table in
// objects.world or objects.joints, an entry in the host's own lists and, except for type-5 joints,
// a Box2D body or joint. Tests read the first through eval and the others through
// GameLuaInspector, so a native that updates one and forgets another shows up. Each test starts
// from the empty tables that SetUp makes, and refused calls go through error(), after which the
// same places must be unchanged.
typedef GameLuaInspector::Record Record;

namespace
{

const float PI = 3.14159265359f;

class GameLuaPhysics : public GameHostFixture
{
protected:
	// The base fixture comes first, then the host, and only then a chunk that needs both. The two
	// empty tables are a precondition of the natives: creating an object without objects.world, or
	// a joint without objects.joints, raises an error.
	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeHost();
		run("function calculatePlaytime() end\n"
			"objects.world = {}\n"
			"objects.joints = {}\n");
	}

	// These accessors fetch from the host at every call. That matters for object(): a record
	// pointer held from before a removal or a replacement must not be used again, so tests look
	// the name up anew.
	b2World* world()							{return GameLuaInspector::world(*m_host);}
	Record* object( const char* name )			{return GameLuaInspector::object(*m_host, name);}
	int objectCount()							{return GameLuaInspector::objects(*m_host).size();}
	// std::stof throws when the text does not begin with a number, so a missing field, which eval
	// gives as "nil", cannot pass for 0.
	float number( const std::string& e )		{return std::stof(eval(e));}

	/** The text of the error a chunk raises, "" when it runs. */
	std::string error( const std::string& chunk )
	{
		// The chunk runs inside a function under pcall, so a raised error comes back as a value.
		// The "ok and '' or ..." form works because an empty string counts as true in Lua. What
		// the chunk did before it failed stays done, which is why callers with bad chunks reset
		// the tables themselves.
		run("local ok, e = _G.pcall(function() " + chunk + " end)\n__error = ok and '' or _G.tostring(e)");
		// The Lua string is kept in a local so that its characters outlive the copy into
		// std::string.
		const lang::String e = m_host->getString("__error");
		return std::string(e.c_str(), static_cast<size_t>(e.length()));
	}

	/** A dynamic 1 x 1 box of density 1 at (x, y). */
	void box( const std::string& name, float x, float y )
	{
		// After the position come width, height, density, friction, restitution, the collide flag,
		// the bird flag and z_order. Mass is therefore 1 * 1 * 1 = 1, which later tests rely on
		// when they work out velocities and spring values.
		run("createBox('" + name + "', '', " + std::to_string(x) + ", " + std::to_string(y) +
			", 1, 1, 1, 0.5, 0, true, false, 1)");
	}

	// Finds a Box2D joint by its script name, or gives nullptr. Type-5 joints are kept in the
	// separate plainJoints list, so this never finds them. Callers cast the result to a concrete
	// joint class and must know the type they created.
	b2Joint* boxJoint( const char* name )
	{
		const lang::Array<GameLuaInspector::Joint>& joints = GameLuaInspector::joints(*m_host);
		for (int i = 0; i < joints.size(); ++i)
		{
			// The first match wins, so a name should be in this list once for the answer to be
			// clear.
			if (joints[i].name == name)
				return joints[i].joint;
		}
		return nullptr;
	}
};

} // namespace

TEST_F(GameLuaPhysics, BoxHasItsTableRecordBodyAndFixture)
{
	// Width 2, height 3 and density 0.5 give the mass 2 * 3 * 0.5 = 3 that is expected in the
	// table below. The 5 at the end is z_order.
	run("createBox('crate', 'WOOD_1', 1, 2, 2, 3, 0.5, 0.3, 0.25, true, false, 5)");
	EXPECT_EQ(eval("objects.world.crate.name .. objects.world.crate.sprite .. objects.world.crate.type"), "crateWOOD_1box");
	EXPECT_EQ(eval("objects.world.crate.x .. ' ' .. objects.world.crate.y .. ' ' .. objects.world.crate.width .. ' ' .. "
				   "objects.world.crate.height .. ' ' .. objects.world.crate.angle .. ' ' .. objects.world.crate.xVel .. "
				   "' ' .. objects.world.crate.yVel .. ' ' .. objects.world.crate.density .. ' ' .. "
				   "objects.world.crate.friction .. ' ' .. objects.world.crate.restitution .. ' ' .. "
				   "objects.world.crate.mass .. ' ' .. objects.world.crate.z_order"),
		"1 2 2 3 0 0 0 0.5 0.3 0.25 3 5");
	// Only circles get a radius field in their table. The record marks the same thing with -1,
	// because a float member cannot be absent.
	EXPECT_EQ(eval("objects.world.crate.radius"), "nil");

	Record* r = object("crate");
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->name, "crate");
	EXPECT_EQ(r->spriteName, "WOOD_1");
	// No sprite sheet was loaded, so the name resolves to nothing. The record keeps the name all
	// the same, and creation does not fail.
	EXPECT_EQ(r->sprite, nullptr);
	EXPECT_EQ(r->texture, nullptr);
	EXPECT_EQ(r->radius, -1.f);
	EXPECT_EQ(r->zOrder, 5.f);
	EXPECT_TRUE(r->collide);
	EXPECT_FALSE(r->isBird || r->isRound || r->isBackdrop || r->birdPass || r->destroyTimerActive ||
		r->velocityOverridePending || r->wasAwake || r->customScale);
	// Both pose slots must hold the creation pose from the start, as must the draw position, so
	// that neither slot shows the object at the origin before its first step.
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(r->pose[i].x, 1.f);
		EXPECT_EQ(r->pose[i].y, 2.f);
		EXPECT_EQ(r->pose[i].angle, 0.f);
	}
	EXPECT_EQ(r->drawX, 1.f);
	EXPECT_EQ(r->drawY, 2.f);
	EXPECT_EQ(r->drawAngle, 0.f);
	// A field written by the script is read back through the record's table, which proves that the
	// record refers to the very table in objects.world and not to a copy of it.
	run("objects.world.crate.strength = 7");
	EXPECT_EQ(r->table.getNumber("strength"), 7.f);

	b2Body* body = r->body;
	ASSERT_NE(body, nullptr);
	// The lookup works in both directions, and a null body gives an empty name instead of an
	// error.
	EXPECT_EQ(m_host->getBody("crate"), body);
	EXPECT_EQ(m_host->getBodyName(body), "crate");
	EXPECT_EQ(m_host->getBodyName(nullptr), "");
	EXPECT_EQ(body->GetType(), b2_dynamicBody);
	EXPECT_EQ(body->GetPosition(), b2Vec2(1.f, 2.f));
	EXPECT_EQ(body->GetAngle(), 0.f);
	EXPECT_EQ(body->GetLinearDamping(), 0.f);
	// 1 is the angular damping of ordinary objects; round and polygon birds get 2, as
	// BirdsGetAngularDampingAndOnlyCircleBirdsAreListed checks.
	EXPECT_EQ(body->GetAngularDamping(), 1.f);
	EXPECT_TRUE(body->IsAwake());
	EXPECT_TRUE(body->IsEnabled());
	EXPECT_TRUE(body->IsSleepingAllowed());
	EXPECT_FALSE(body->IsBullet());
	EXPECT_FALSE(body->IsFixedRotation());
	// The body carries no user data, so getBodyName must find its answer in the host's own
	// records. Code that gets a body from Box2D cannot reach the record through this pointer.
	EXPECT_EQ(body->GetUserData().pointer, 0u);

	const b2Fixture* f = body->GetFixtureList();
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(f->GetNext(), nullptr);
	EXPECT_EQ(f->GetType(), b2Shape::e_polygon);
	EXPECT_FLOAT_EQ(f->GetShape()->m_radius, 0.1f);
	EXPECT_FLOAT_EQ(f->GetDensity(), 0.5f);
	EXPECT_FLOAT_EQ(f->GetFriction(), 0.3f);
	EXPECT_FLOAT_EQ(f->GetRestitution(), 0.25f);
	EXPECT_FALSE(f->IsSensor());
	// These are Box2D's default filter values: category 1, a mask that accepts everything and no
	// group. The collide flag is held in the record and does not appear here.
	EXPECT_EQ(f->GetFilterData().categoryBits, 1);
	EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
	EXPECT_EQ(f->GetFilterData().groupIndex, 0);
	EXPECT_EQ(GameLuaInspector::object(*m_host, "crate"), r);
}

TEST_F(GameLuaPhysics, CircleAndPolygonTables)
{
	// createCircle takes radius in place of width and height and has no collide argument: the
	// false is the bird flag, and collide is true on the record regardless.
	run("createCircle('ball', 'B', 3, 4, 0.5, 2, 0.1, 0.2, false, 7)");
	EXPECT_EQ(eval("objects.world.ball.type .. ' ' .. objects.world.ball.radius .. ' ' .. "
				   "_G.tostring(objects.world.ball.width) .. ' ' .. objects.world.ball.z_order"),
		"circle 0.5 nil 7");
	Record* ball = object("ball");
	EXPECT_EQ(ball->radius, 0.5f);
	EXPECT_TRUE(ball->isRound);
	EXPECT_TRUE(ball->collide);
	// Area times density: PI * 0.5 * 0.5 * 2, about 1.57.
	EXPECT_FLOAT_EQ(ball->table.getNumber("mass"), PI * 0.25f * 2.f);

	// The outline comes from the vertices and the arguments 9 and 8 are only stored as width and
	// height. The vertices span 2 x 1, so at density 1 the mass is 2, not 72.
	run("addVertex(0, 0) addVertex(2, 0) addVertex(2, 1) addVertex(0, 1)\n"
		"createPolygon('plank', 'P', 5, 6, 9, 8, 1, 0.1, 0.2, false, false, 3)");
	EXPECT_EQ(eval("objects.world.plank.type .. ' ' .. objects.world.plank.width .. ' ' .. objects.world.plank.height"),
		"polygon 9 8");
	Record* plank = object("plank");
	EXPECT_EQ(plank->radius, -1.f);
	EXPECT_FALSE(plank->collide);
	EXPECT_FALSE(plank->isRound);
	EXPECT_FLOAT_EQ(number("objects.world.plank.mass"), 2.f);
	EXPECT_EQ(plank->body->GetFixtureList()->GetType(), b2Shape::e_polygon);
}

TEST_F(GameLuaPhysics, MassFollowsDensityAndSize)
{
	struct Case
	{
		const char*	create;
		float		mass;
		b2BodyType	type;
	};
	// Density 0 makes a static body of mass 0; a positive density makes a dynamic one. The others
	// follow area times density: 1 * 4 * 2 = 8, 0.5 * 0.5 * 4 = 1, and PI for the unit circle.
	const Case CASES[] = {
		{"createBox('o', '', 0, 0, 2, 3, 0, 0.5, 0, true, false, 0)", 0.f, b2_staticBody},
		{"createBox('o', '', 0, 0, 1, 4, 2, 0.5, 0, true, false, 0)", 8.f, b2_dynamicBody},
		{"createBox('o', '', 0, 0, 0.5, 0.5, 4, 0.5, 0, true, true, 0)", 1.f, b2_dynamicBody},
		{"createCircle('o', '', 0, 0, 1, 1, 0.5, 0, false, 0)", PI, b2_dynamicBody},
		{"createCircle('o', '', 0, 0, 1, 0, 0.5, 0, false, 0)", 0.f, b2_staticBody},
	};
	for (const Case& c : CASES)
	{
		// Each case reuses the name 'o', so the new object takes the place of the previous one.
		// That is why the body count stays 1 through the loop.
		run(c.create);
		EXPECT_FLOAT_EQ(object("o")->table.getNumber("mass"), c.mass) << c.create;
		EXPECT_FLOAT_EQ(object("o")->body->GetMass(), c.mass) << c.create;
		EXPECT_EQ(object("o")->body->GetType(), c.type) << c.create;
		EXPECT_EQ(world()->GetBodyCount(), 1) << c.create;
	}
}

TEST_F(GameLuaPhysics, BirdsGetAngularDampingAndOnlyCircleBirdsAreListed)
{
	// The triangle is added once and serves both polygons, because createPolygon leaves the vertex
	// list as it is. The objects stand 3 apart, so none overlap.
	run("createCircle('red', '', 0, 0, 0.5, 1, 0.5, 0, true, 0)\n"
		"createCircle('ball', '', 3, 0, 0.5, 1, 0.5, 0, false, 0)\n"
		"createBox('boxbird', '', 6, 0, 1, 1, 1, 0.5, 0, true, true, 0)\n"
		"addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
		"createPolygon('polybird', '', 9, 0, 1, 1, 1, 0.5, 0, true, true, 0)\n"
		"createPolygon('poly', '', 12, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n");
	EXPECT_EQ(object("red")->body->GetAngularDamping(), 2.f);
	EXPECT_EQ(object("polybird")->body->GetAngularDamping(), 2.f);
	// A box flagged as a bird has isBird set but keeps the ordinary damping of 1, unlike the
	// circle and polygon birds.
	EXPECT_EQ(object("boxbird")->body->GetAngularDamping(), 1.f);
	EXPECT_EQ(object("ball")->body->GetAngularDamping(), 1.f);
	EXPECT_EQ(object("poly")->body->GetAngularDamping(), 1.f);
	EXPECT_TRUE(object("boxbird")->isBird);
	EXPECT_TRUE(object("polybird")->isBird);

	// The list holds only the circle bird, although boxbird and polybird also have isBird set.
	// Code that walks this list does not see those two.
	const lang::Array<Record*>& birds = GameLuaInspector::birdObjects(*m_host);
	ASSERT_EQ(birds.size(), 1);
	EXPECT_EQ(birds[0], object("red"));

	// The list stores record pointers, so removal has to take the entry out as well; otherwise it
	// would point to a record that is gone.
	run("removeObject('red')");
	EXPECT_EQ(GameLuaInspector::birdObjects(*m_host).size(), 0);
}

TEST_F(GameLuaPhysics, CircleIsBackdropWhenItsZOrderTruncatesTo999)
{
	// The fraction is cut off toward zero before the comparison: 999.75 becomes 999 and matches,
	// 998.99 becomes 998 and does not. -999.5 becomes -999, which shows that the sign counts.
	const struct
	{
		const char*	z;
		bool		backdrop;
	} CASES[] = {{"999", true}, {"999.75", true}, {"998.99", false}, {"1000", false}, {"-999.5", false}};
	for (const auto& c : CASES)
	{
		run(std::string("createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, ") + c.z + ")");
		EXPECT_EQ(object("c")->isBackdrop, c.backdrop) << c.z;
	}
	// The backdrop rule belongs to circles: a box with exactly 999 is not one.
	run("createBox('b', '', 5, 0, 1, 1, 1, 0.5, 0, true, false, 999)");
	EXPECT_FALSE(object("b")->isBackdrop);
}

TEST_F(GameLuaPhysics, SetRotationWrapsIntoOneTurn)
{
	box("b", 1, 2);
	// The stored angle lies in [0, 2 PI). -PI / 2 becomes 3 PI / 2, about 4.712, and 7 becomes 7 -
	// 2 PI, about 0.717. The tiny negative is the edge case: adding a full turn to -1e-10 rounds
	// to 2 PI in float, which is outside the range, so 0 is expected.
	const struct
	{
		const char*	angle;
		float		stored;
	} CASES[] = {
		{"-3.14159265359 / 2", 3.f * PI / 2.f},
		{"7", 7.f - 2.f * PI},
		{"1", 1.f},
		{"-0.0000000001", 0.f},
		{"0", 0.f},
	};
	for (const auto& c : CASES)
	{
		run(std::string("setRotation('b', ") + c.angle + ")");
		Record* r = object("b");
		EXPECT_NEAR(r->drawAngle, c.stored, 1e-6f) << c.angle;
		EXPECT_GE(r->drawAngle, 0.f);
		EXPECT_LT(r->drawAngle, 2.f * PI);
		// Exact comparison is intended from here on: the one wrapped value must be handed to the
		// poses, the body, the table and getAngle, not computed again for each with its own
		// rounding.
		EXPECT_EQ(r->pose[0].angle, r->drawAngle);
		EXPECT_EQ(r->pose[1].angle, r->drawAngle);
		EXPECT_EQ(r->body->GetAngle(), r->drawAngle);
		EXPECT_EQ(r->table.getNumber("angle"), r->drawAngle);
		EXPECT_EQ(m_host->getAngle("b"), r->drawAngle);
		// Box2D sets position and angle in one call, so a rotation has to pass the current
		// position back in.
		EXPECT_EQ(r->body->GetPosition(), b2Vec2(1.f, 2.f));
	}
}

TEST_F(GameLuaPhysics, SetPositionKeepsTheAngleAndMovesPosesAndTable)
{
	box("b", 1, 2);
	// The rotation comes first so that the move has a nonzero angle to lose. A setPosition that
	// passed 0 for the angle would fail the check on GetAngle.
	run("setRotation('b', 1)\nsetPosition('b', -3, 4.5)");
	Record* r = object("b");
	EXPECT_EQ(r->body->GetPosition(), b2Vec2(-3.f, 4.5f));
	EXPECT_FLOAT_EQ(r->body->GetAngle(), 1.f);
	EXPECT_EQ(eval("objects.world.b.x .. ' ' .. objects.world.b.y"), "-3 4.5");
	EXPECT_EQ(r->drawX, -3.f);
	EXPECT_EQ(r->drawY, 4.5f);
	// Both slots jump to the new place together, so neither still holds the old position (0-based
	// slots, the same two as at creation).
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_EQ(r->pose[i].x, -3.f);
		EXPECT_EQ(r->pose[i].y, 4.5f);
	}
}

TEST_F(GameLuaPhysics, SetObjectParameter)
{
	box("b", 0, 0);
	Record* r = object("b");
	// These indices select nothing and must be ignored without an error. 2.5e9 does not fit a
	// 32-bit int, so the range has to be checked before the number is converted. The value 0 is
	// chosen because it would show at once: as a scale it gives 0, and at index 2 it makes the
	// body static.
	for (const char* index : {"0", "3", "4", "7", "-1", "2.5e9"})
	{
		run(std::string("setObjectParameter('b', ") + index + ", 0)");
		EXPECT_FALSE(r->birdPass || r->customScale) << index;
		EXPECT_EQ(r->scaleX, 1.f) << index;
		EXPECT_EQ(r->scaleY, 1.f) << index;
		EXPECT_EQ(r->body->GetType(), b2_dynamicBody) << index;
	}
	// Index 1 sets birdPass: 1.5 turns it on and 2 turns it off, so the value is not merely tested
	// for being nonzero. The index loses its fraction too, as 1.9 still means 1.
	run("setObjectParameter('b', 1, 1.5)");
	EXPECT_TRUE(r->birdPass);
	run("setObjectParameter('b', 1.9, 2)");
	EXPECT_FALSE(r->birdPass);
	// One value sets both scale axes.
	run("setObjectParameter('b', 5, 0.25)");
	EXPECT_EQ(r->scaleX, 0.25f);
	EXPECT_EQ(r->scaleY, 0.25f);
	run("setObjectParameter('b', 6, 1)");
	EXPECT_TRUE(r->customScale);
	// At index 2 a 0 makes the body static and a 3 makes it dynamic. 3 is not a b2BodyType value,
	// so the number is a choice between the two and is not passed through as the type.
	run("setObjectParameter('b', 2, 0)");
	EXPECT_EQ(r->body->GetType(), b2_staticBody);
	run("setObjectParameter('b', 2, 3)");
	EXPECT_EQ(r->body->GetType(), b2_dynamicBody);
}

TEST_F(GameLuaPhysics, UnknownNamesChangeNothingAndQueriesGiveZeros)
{
	box("b", 1, 1);
	// Scripts may name objects that are already gone, so each of these natives must do nothing for
	// an unknown name. The counts below show that none of them touched 'b' or created 'x'.
	run("setPosition('x', 5, 5) setRotation('x', 1) setSleeping('x', true) setObjectParameter('x', 2, 0)\n"
		"applyImpulse('x', 1, 1, 0, 0) applyForceNative('x', 1, 1, 0, 0) setVelocity('x', 1, 1)\n"
		"setAngularVelocity('x', 1) setLinearDamping('x', 1) removeObject('x') checkJointLimits('x') "
		"destroyJoint('x')");
	EXPECT_EQ(objectCount(), 1);
	EXPECT_EQ(world()->GetBodyCount(), 1);
	EXPECT_EQ(eval("getAngle('x')"), "0");
	// The select('#') part counts the results: an unknown name must still yield two numbers,
	// because a script that assigns x and y would otherwise get nil and fail later in its
	// arithmetic.
	EXPECT_EQ(eval("_G.select('#', getWorldPoint('x', 3, 4)) .. ' ' .. _G.table.concat({getWorldPoint('x', 3, 4)}, ' ')"),
		"2 0 0");
	EXPECT_EQ(eval("_G.table.concat({getLocalPoint('x', 3, 4)}, ' ')"), "0 0");
}

TEST_F(GameLuaPhysics, WorldAndLocalPointsUseTheBodyTransform)
{
	box("b", 1, 2);
	run("setRotation('b', 3.14159265359 / 2)");
	// The body stands at (1, 2), turned a quarter. Local (1, 0) turns into (0, 1), and adding the
	// position gives world (1, 3). The way back must return (1, 0); the tolerance covers the
	// rounding of sine and cosine.
	run("wx, wy = getWorldPoint('b', 1, 0)\nlx, ly = getLocalPoint('b', wx, wy)");
	EXPECT_NEAR(number("wx"), 1.f, 1e-5f);
	EXPECT_NEAR(number("wy"), 3.f, 1e-5f);
	EXPECT_NEAR(number("lx"), 1.f, 1e-5f);
	EXPECT_NEAR(number("ly"), 0.f, 1e-5f);
	// The stack position is the argument's number, so 2 is the x coordinate. In the second call a
	// number stands where the name belongs and is refused, although Lua itself would readily turn
	// it into a string.
	EXPECT_THAT(error("getWorldPoint('b', 'x', 0)"), HasSubstr("Excepted type NUMBER at stack position 2"));
	EXPECT_THAT(error("getLocalPoint(1, 0, 0)"), HasSubstr("Excepted type STRING at stack position 1"));
}

TEST_F(GameLuaPhysics, ImpulsesForcesAndVelocitiesReachDynamicBodiesOnly)
{
	box("d", 0, 0);
	run("createBox('s', '', 5, 0, 1, 1, 0, 0.5, 0, true, false, 0)");
	b2Body* d = object("d")->body;
	b2Body* s = object("s")->body;

	// Box2D drops an impulse given to a sleeping body unless it is woken, so the native has to
	// wake it. With mass 1 the impulse 2 gives a speed of 2. It acts at (0, 1), so the spin is (0
	// * 0 - 1 * 2) / inertia; with 1/6 for a unit box that is about -12.
	run("setSleeping('d', true)\napplyImpulse('d', 2, 0, 0, 1)");
	EXPECT_TRUE(d->IsAwake());
	EXPECT_FLOAT_EQ(d->GetLinearVelocity().x, 2.f);
	EXPECT_FLOAT_EQ(d->GetAngularVelocity(), -2.f / d->GetInertia());

	// Putting the body to sleep clears the velocity left by the impulse. A force only takes effect
	// during a step and none runs here, so the body is awake but its velocity is still 0.
	run("setSleeping('d', true)\napplyForceNative('d', 3, 4, 0, 0)");
	EXPECT_TRUE(d->IsAwake());
	EXPECT_EQ(d->GetLinearVelocity(), b2Vec2(0.f, 0.f));

	run("setVelocity('d', 1, -2)\nsetAngularVelocity('d', 0.5)\nsetLinearDamping('d', 0.75)");
	EXPECT_EQ(d->GetLinearVelocity(), b2Vec2(1.f, -2.f));
	EXPECT_EQ(d->GetAngularVelocity(), 0.5f);
	EXPECT_EQ(d->GetLinearDamping(), 0.75f);

	// Density 0 made 's' static. The calls raise no error and leave both velocities at 0.
	run("applyImpulse('s', 2, 0, 5, 0)\napplyForceNative('s', 2, 0, 5, 0)\nsetVelocity('s', 1, 1)\n"
		"setAngularVelocity('s', 1)");
	EXPECT_EQ(s->GetLinearVelocity(), b2Vec2(0.f, 0.f));
	EXPECT_EQ(s->GetAngularVelocity(), 0.f);

	// Sleeping is more than a flag: Box2D zeroes the velocities set above, and waking the body
	// afterwards does not bring them back.
	run("setSleeping('d', true)");
	EXPECT_FALSE(d->IsAwake());
	EXPECT_EQ(d->GetLinearVelocity(), b2Vec2(0.f, 0.f));
	EXPECT_EQ(d->GetAngularVelocity(), 0.f);
	run("setSleeping('d', false)");
	EXPECT_TRUE(d->IsAwake());

	run("setWorldGravity(1.5, -2)");
	EXPECT_EQ(world()->GetGravity(), b2Vec2(1.5f, -2.f));
}

TEST_F(GameLuaPhysics, SetMaxTranslationSetsTheStepLimitAndItsSquare)
{
	// The square is stored beside the limit, so the native must set both or the two would
	// disagree: 3 goes with 9. They are read here without a host or a world, so a changed value
	// would outlast this test; the last call sets 2 again.
	run("setMaxTranslation(3)");
	EXPECT_EQ(b2_maxTranslation, 3.f);
	EXPECT_EQ(b2_maxTranslationSquared, 9.f);
	EXPECT_THAT(error("setMaxTranslation(0)"), HasSubstr("setMaxTranslation: translation must be above 0"));
	EXPECT_THAT(error("setMaxTranslation(-1)"), HasSubstr("setMaxTranslation"));
	// 0/0 is NaN, for which "not above 0" and "at or below 0" differ: a plain <= 0 comparison is
	// false for it and would let it through.
	EXPECT_THAT(error("setMaxTranslation(0/0)"), HasSubstr("setMaxTranslation"));
	// The three refused calls left the limit as it was.
	EXPECT_EQ(b2_maxTranslation, 3.f);
	run("setMaxTranslation(2)");
	EXPECT_EQ(b2_maxTranslation, 2.f);
	EXPECT_EQ(b2_maxTranslationSquared, 4.f);
}

TEST_F(GameLuaPhysics, PolygonIsTheHullOfTheVertexListWhichStays)
{
	// Clockwise, with an inner point: the hull is the 2 x 2 square.
	run("clearVertices()\naddVertex(0, 0) addVertex(0, 2) addVertex(1, 1) addVertex(2, 2) addVertex(2, 0)\n"
		"createPolygon('p1', '', 0, 0, 2, 2, 1, 0.5, 0, true, false, 0)\n"
		"createPolygon('p2', '', 5, 0, 2, 2, 1, 0.5, 0, true, false, 0)");
	// All five vertices are still listed after two polygons were made from them. A script has to
	// call clearVertices before it describes a new shape, or the old points join the new ones.
	EXPECT_EQ(GameLuaInspector::vertices(*m_host).size(), 5);
	// The cast holds because createPolygon makes a polygon shape. Four corners remain of the five
	// points, as the inner one is dropped, and the mass is 2 * 2 * 1 = 4.
	const b2PolygonShape* p1 = static_cast<const b2PolygonShape*>(object("p1")->body->GetFixtureList()->GetShape());
	const b2PolygonShape* p2 = static_cast<const b2PolygonShape*>(object("p2")->body->GetFixtureList()->GetShape());
	EXPECT_EQ(p1->m_count, 4);
	EXPECT_EQ(p2->m_count, 4);
	EXPECT_FLOAT_EQ(object("p1")->body->GetMass(), 4.f);
	EXPECT_FLOAT_EQ(object("p2")->body->GetMass(), 4.f);
	run("clearVertices()");
	EXPECT_EQ(GameLuaInspector::vertices(*m_host).size(), 0);
}

// Every bad argument is refused before anything exists: no body, no record,
// no table, and the message names the native.
TEST_F(GameLuaPhysics, BadArgumentsCreateNothing)
{
	// The one valid object gives the setter cases below a target and the counts a baseline of 1,
	// so a leak shows as 2. The failing creations use the name 'o', which therefore must never
	// exist.
	box("keep", 20, 20);
	// Polygon cases clear the vertex list first because it persists from case to case. The
	// triangle with (1.02, 0.01) has an area of 0.005, not 0: its last two points are about 0.022
	// apart, and such a near-degenerate outline is refused as well. The missing last argument of
	// createBox is z_order at position 12. The objects.world cases need the table to be checked
	// before the body is made.
	const struct
	{
		const char*	chunk;
		const char*	message;
	} CASES[] = {
		{"createBox('o', '', 0, 0, 0, 1, 1, 0.5, 0, true, false, 0)", "createBox: width must be above 0"},
		{"createBox('o', '', 0, 0, 1, -1, 1, 0.5, 0, true, false, 0)", "createBox: height must be above 0"},
		{"createBox('o', '', 0/0, 0, 1, 1, 1, 0.5, 0, true, false, 0)", "createBox: x must be a finite number"},
		{"createBox('o', '', 0, 1/0, 1, 1, 1, 0.5, 0, true, false, 0)", "createBox: y must be a finite number"},
		{"createBox('o', '', 0, 0, 1, 1, -1, 0.5, 0, true, false, 0)", "createBox: density must not be negative"},
		{"createBox('o', '', 0, 0, 1, 1, 1, -0.5, 0, true, false, 0)", "createBox: friction must not be negative"},
		{"createBox('o', '', 0, 0, 1, 1, 1, 0.5, 1/0, true, false, 0)", "createBox: restitution must be a finite"},
		{"createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0/0)", "createBox: z_order must be a finite"},
		{"createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false)", "Excepted type NUMBER at stack position 12"},
		{"createCircle('o', '', 0, 0, 0, 1, 0.5, 0, false, 0)", "createCircle: radius must be above 0"},
		{"createCircle('o', '', 0, 0, 0/0, 1, 0.5, 0, false, 0)", "createCircle: radius must be a finite"},
		{"createCircle('o', '', 0, 0, 1, 1, -1, 0, false, 0)", "createCircle: friction must not be negative"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 0)\n"
		 "createPolygon('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"createPolygon: a polygon needs 3 to 8 vertices (got 2)"},
		{"clearVertices() for i = 1, 9 do addVertex(_G.math.cos(i), _G.math.sin(i)) end\n"
		 "createPolygon('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"createPolygon: a polygon needs 3 to 8 vertices (got 9)"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 1) addVertex(2, 2)\n"
		 "createPolygon('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"createPolygon: the vertices span no area"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(1.02, 0.01)\n"
		 "createPolygon('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"createPolygon: the vertices span no area"},
		{"clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
		 "createPolygon('o', '', 0, 0, 1/0, 1, 1, 0.5, 0, true, false, 0)",
			"createPolygon: width must be a finite"},
		{"addVertex(0/0, 1)", "addVertex: x must be a finite number"},
		{"objects.world = 5 createBox('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"Tried to get value world from table, but type was NUMBER instead of TABLE"},
		{"objects.world = nil createCircle('o', '', 0, 0, 1, 1, 0.5, 0, false, 0)",
			"Tried to get value world from table, but type was NIL instead of TABLE"},
		{"objects.world = nil clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1)\n"
		 "createPolygon('o', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)",
			"Tried to get value world from table, but type was NIL instead of TABLE"},
		{"setLinearDamping('keep', -1)", "setLinearDamping: damping must not be negative"},
		{"setVelocity('keep', 0/0, 0)", "setVelocity: vx must be a finite number"},
		{"setPosition('keep', 1/0, 0)", "setPosition: x must be a finite number"},
		{"setRotation('keep', 0/0)", "setRotation: angle must be a finite number"},
		{"applyImpulse('keep', 0, 0, 0/0, 0)", "applyImpulse: px must be a finite number"},
		{"setWorldGravity(0, 1/0)", "setWorldGravity: gy must be a finite number"},
		{"setObjectParameter('keep', 0/0, 1)", "setObjectParameter: index must be a finite number"},
	};
	for (const auto& c : CASES)
	{
		// Some chunks overwrite objects.world with 5 or nil, so each round gets a new table. This
		// also drops the entry of 'keep', leaving the table empty, so that anything found in it
		// later came from the failed call.
		run("objects.world = {}");
		EXPECT_THAT(error(c.chunk), HasSubstr(c.message)) << c.chunk;
		EXPECT_EQ(world()->GetBodyCount(), 1) << c.chunk;
		EXPECT_EQ(objectCount(), 1) << c.chunk;
		EXPECT_EQ(object("o"), nullptr) << c.chunk;
		// Gives the first key found, or nil when the table is empty. The type test comes first
		// because next would raise an error on the 5 or nil that some chunks leave behind.
		EXPECT_EQ(eval("_G.type(objects.world) == 'table' and _G.next(objects.world) or nil"), "nil") << c.chunk;
	}
	// The refused setters must not have changed the object either. The gravity of (0, 20) is the
	// one the host started with, still in place after the refused setWorldGravity.
	Record* keep = object("keep");
	EXPECT_EQ(keep->body->GetPosition(), b2Vec2(20.f, 20.f));
	EXPECT_EQ(keep->body->GetLinearDamping(), 0.f);
	EXPECT_EQ(keep->body->GetLinearVelocity(), b2Vec2(0.f, 0.f));
	EXPECT_EQ(world()->GetGravity(), b2Vec2(0.f, 20.f));
}

TEST_F(GameLuaPhysics, NameInUseRemovesTheOldObjectFirst)
{
	box("a", 0, 0);
	box("b", 3, 0);
	// The hinge is a Box2D joint and the tie is a type-5 one, so the two joint lists are both
	// tested. Creating a new 'a' must clear away what refers to the old body before that body
	// goes.
	run("createJoint({type = 3, name = 'hinge', end1 = 'a', end2 = 'b'})\n"
		"createJoint({type = 5, name = 'tie', end1 = 'a', end2 = 'b', destroyTimer = 2})\n"
		"createCircle('a', '', 1, 1, 0.5, 1, 0.5, 0, true, 0)");
	EXPECT_EQ(world()->GetBodyCount(), 2);
	EXPECT_EQ(world()->GetJointCount(), 0);
	EXPECT_EQ(objectCount(), 2);
	EXPECT_EQ(object("a")->radius, 0.5f);
	EXPECT_EQ(eval("objects.world.a.type"), "circle");
	EXPECT_EQ(eval("_G.next(objects.joints)"), "nil");
	EXPECT_EQ(GameLuaInspector::joints(*m_host).size(), 0);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 0);
	// The replacement counts as a removal of the old 'a': it was end1 of the tie, so its partner
	// 'b' gets the tie's destroyTimer of 2.
	EXPECT_TRUE(object("b")->destroyTimerActive);
	EXPECT_EQ(object("b")->destroyTimer, 2.f);

	// A bird replaced twice stays in the bird list once.
	run("createCircle('a', '', 1, 1, 0.5, 1, 0.5, 0, true, 0)");
	ASSERT_EQ(GameLuaInspector::birdObjects(*m_host).size(), 1);
	EXPECT_EQ(GameLuaInspector::birdObjects(*m_host)[0], object("a"));
	EXPECT_EQ(world()->GetBodyCount(), 2);
}

TEST_F(GameLuaPhysics, RemoveObjectLeavesTheWorldTableEntry)
{
	box("a", 0, 0);
	run("removeObject('a')");
	EXPECT_EQ(object("a"), nullptr);
	EXPECT_EQ(world()->GetBodyCount(), 0);
	// The native leaves the entry in objects.world; a script that wants it gone clears it itself,
	// as removeBlocks does in a later test. The second removeObject shows that such a leftover
	// entry does not count as an object.
	EXPECT_EQ(eval("objects.world.a.type"), "box");
	run("removeObject('a')");
	EXPECT_EQ(world()->GetBodyCount(), 0);
}

TEST_F(GameLuaPhysics, RemoveObjectRemovesTheJointsThatNameIt)
{
	box("a", 0, 0);
	box("b", 3, 0);
	box("c", 6, 0);
	box("d", 9, 0);
	// Removing 'a' concerns t1, t2, t3 and the rope. t1 and t2 are neighbours in the list, which
	// matters: a loop that deletes an entry and still moves on to the next index would skip t2. t1
	// will give 'b' a timer of 2.5, and t2, with no destroyTimer, will give 'c' 1. t3 carries 7,
	// but 'a' is its end2, so 'd' gets nothing.
	run("createJoint({type = 5, name = 't1', end1 = 'a', end2 = 'b', destroyTimer = 2.5})\n"
		"createJoint({type = 5, name = 't2', end1 = 'a', end2 = 'c'})\n"
		"createJoint({type = 5, name = 't3', end1 = 'd', end2 = 'a', destroyTimer = 7})\n"
		"createJoint({type = 5, name = 't4', end1 = 'b', end2 = 'c'})\n"
		"createJoint({type = 1, name = 'rope', end1 = 'b', end2 = 'a'})\n"
		"createJoint({type = 2, name = 'weld', end1 = 'c', end2 = 'd'})");
	ASSERT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 4);
	ASSERT_EQ(world()->GetJointCount(), 2);

	run("removeObject('a')");
	// Both consecutive type-5 joints with end1 'a' went, and the one with end2 'a'.
	const lang::Array<GameLuaInspector::Joint>& plain = GameLuaInspector::plainJoints(*m_host);
	ASSERT_EQ(plain.size(), 1);
	// t4 joins 'b' and 'c' and does not name 'a', so it must survive, as must the weld between 'c'
	// and 'd'. Their script tables remain too.
	EXPECT_EQ(plain[0].name, "t4");
	EXPECT_EQ(eval("_G.tostring(objects.joints.t1) .. _G.tostring(objects.joints.t2) .. "
				   "_G.tostring(objects.joints.t3) .. _G.tostring(objects.joints.rope) .. objects.joints.t4.name .. "
				   "objects.joints.weld.name"),
		"nilnilnilnilt4weld");
	ASSERT_EQ(GameLuaInspector::joints(*m_host).size(), 1);
	EXPECT_EQ(GameLuaInspector::joints(*m_host)[0].name, "weld");
	EXPECT_EQ(world()->GetJointCount(), 1);

	// end1 arms the partner's timer with the joint's destroyTimer (1 by default);
	// being end2 arms nothing.
	EXPECT_TRUE(object("b")->destroyTimerActive);
	EXPECT_EQ(object("b")->destroyTimer, 2.5f);
	EXPECT_TRUE(object("c")->destroyTimerActive);
	EXPECT_EQ(object("c")->destroyTimer, 1.f);
	EXPECT_FALSE(object("d")->destroyTimerActive);
}

TEST_F(GameLuaPhysics, RemoveObjectNeedsTheJointsTableBeforeItChangesAnything)
{
	box("a", 0, 0);
	box("b", 3, 0);
	// The script takes the joints table away after the joint is made, so removal cannot clear the
	// joint's entry.
	run("createJoint({type = 5, name = 't', end1 = 'a', end2 = 'b'})\nobjects.joints = nil");
	EXPECT_THAT(error("removeObject('a')"), HasSubstr("Tried to get value joints from table"));
	// The failure must come before the first change: object, body and joint are still there, and
	// the timer of 'b' was not armed. Otherwise the error would leave a half-removed object
	// behind.
	EXPECT_NE(object("a"), nullptr);
	EXPECT_EQ(world()->GetBodyCount(), 2);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);
	EXPECT_FALSE(object("b")->destroyTimerActive);
}

// A plank on two posts with a crate resting on it and one standing in a small
// gap above it (too far for a contact), and a crate on a shelf elsewhere, all
// put to sleep as a level's objects start. The physics library wakes nothing
// when a body goes, so the host wakes what rests on it, touches it or stands
// within a small gap of it: removed by the native, or broken in a frame (the
// scripts' removeBlocks removes it after the step), the plank leaves both of
// its crates falling; the shelf's crate sleeps on.
TEST_F(GameLuaPhysics, WhatRestsOnOrJustAboveARemovedBodyFalls)
{
	struct Case
	{
		const char*	how;
		const char*	removal;
	};
	const Case CASES[] = {
		{"removed", "removeObject('plank')"},
		{"broken", "deadBlocks.plank = objects.world.plank"},
	};
	// In the layout below, the plank's underside is at -4.47 + 0.3 = -4.17 over posts that end at
	// -4, a gap of 0.17. The resting crate has the same gap above the plank: its underside is at
	// -4.94 and the plank's top at -4.77. The hovering crate's underside is at -5.27, a gap of
	// 0.5.
	for (const Case& c : CASES)
	{
		// The loop variable refers into CASES, so this is true from the second case on. The world
		// has to be rebuilt then because the first case removed the plank; the framework's own
		// SetUp and TearDown still pair up with these calls.
		if (&c != CASES)
		{
			TearDown();
			SetUp();
		}
		// Positions in physics units, y downward, the ground's top at 0: a box
		// stands 0.17 above what carries it (the skins of both shapes).
		run("deadBlocks = {}\n"
			"function applyForcesAtPhysicsStep() end\n"
			"function waterUpdate() end\n"
			"function removeBlocks()\n"
			"  local name = _G.next(deadBlocks)\n"
			"  while name do deadBlocks[name] = nil removeObject(name) objects.world[name] = nil name = _G.next(deadBlocks) end\n"
			"end\n"
			"function clearLuaForceFunctions() end\n"
			"function update() end\n"
			"createBox('ground', '', 0, 2, 60, 4, 0, 0.9, 0, true, false, 0)\n"
			"createBox('postLeft', '', -3, -2, 1, 4, 0, 0.9, 0, true, false, 1)\n"
			"createBox('postRight', '', 3, -2, 1, 4, 0, 0.9, 0, true, false, 1)\n"
			"createBox('plank', '', 0, -4.47, 8, 0.6, 1, 0.7, 0.1, true, false, 1)\n"
			"createBox('resting', '', -1.5, -5.44, 1, 1, 1, 0.7, 0.1, true, false, 1)\n"
			"createBox('hovering', '', 1.5, -5.77, 1, 1, 1, 0.7, 0.1, true, false, 1)\n"
			"createBox('shelf', '', 15, -2, 2, 4, 0, 0.9, 0, true, false, 1)\n"
			"createBox('elsewhere', '', 15, -4.67, 1, 1, 1, 0.7, 0.1, true, false, 1)\n"
			"for name in _G.pairs(objects.world) do setSleeping(name, true) end\n"
			"setPhysicsEnabled(true)");
		GameLuaInspector::bindLevelTables(*m_host);
		for (int i = 0; i < 5; ++i)
			m_host->update(1.f / 30.f);
		// The crates must still sleep after five updates. If they were awake already, their fall
		// later would prove nothing about the removal.
		for (const char* name : {"plank", "resting", "hovering", "elsewhere"})
			ASSERT_FALSE(object(name)->body->IsAwake()) << c.how << ": " << name << " woke before the plank went";
		// The hovering crate is beyond the contacts' reach: only its gap counts.
		for (const b2ContactEdge* e = object("hovering")->body->GetContactList(); e; e = e->next)
			ASSERT_NE(e->other, object("plank")->body) << c.how;
		const float restingY = object("resting")->body->GetPosition().y;
		const float hoveringY = object("hovering")->body->GetPosition().y;
		const float elsewhereY = object("elsewhere")->body->GetPosition().y;

		// In the "removed" case the plank goes during this call. In the "broken" case the chunk
		// only marks it, and the removeBlocks script removes it in one of the updates that follow.
		run(c.removal);
		// Fifteen updates of 1/30 make 0.5 seconds, and 0.5 * 20 * 0.5 * 0.5 is 2.5 units. The
		// checks ask for more than 1, which leaves room for the step's rounding and for when in
		// the first update the plank goes.
		for (int i = 0; i < 15; ++i)
			m_host->update(1.f / 30.f);
		ASSERT_EQ(object("plank"), nullptr) << c.how;
		// Half a second of falling at 20 units per second squared.
		EXPECT_GT(object("resting")->body->GetPosition().y, restingY + 1.f) << c.how;
		EXPECT_GT(object("hovering")->body->GetPosition().y, hoveringY + 1.f) << c.how;
		// The script table has to follow the body as well, not only the Box2D position.
		EXPECT_GT(number("objects.world.resting.y"), restingY + 1.f) << c.how;
		EXPECT_FALSE(object("elsewhere")->body->IsAwake()) << c.how;
		// A sleeping body is not moved at all, so exact equality is right here.
		EXPECT_EQ(object("elsewhere")->body->GetPosition().y, elsewhereY) << c.how;
	}
}

TEST_F(GameLuaPhysics, DistanceJointDefaults)
{
	box("a", 0, 0);
	box("b", 3, 4);
	// Without a coordType the joint runs between the body positions. The x1 and y2 given here are
	// ignored and the table gets the positions instead, 0 0 and 3 4. For this joint type
	// collideConnected is stored as a number, 0 or 1, while the weld joint stores a boolean.
	run("createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b', x1 = 9, y2 = 9})");
	EXPECT_EQ(eval("objects.joints.j.name .. objects.joints.j.end1 .. objects.joints.j.end2 .. ' ' .. "
				   "objects.joints.j.type .. ' ' .. objects.joints.j.coordType .. ' ' .. objects.joints.j.frequency .. ' ' .. "
				   "objects.joints.j.dampingRatio .. ' ' .. _G.type(objects.joints.j.collideConnected) .. ' ' .. "
				   "objects.joints.j.collideConnected .. ' ' .. objects.joints.j.x1 .. ' ' .. objects.joints.j.y1 .. ' ' .. "
				   "objects.joints.j.x2 .. ' ' .. objects.joints.j.y2"),
		"jab 1 0 4 0.5 number 0 0 0 3 4");
	b2Joint* joint = boxJoint("j");
	ASSERT_NE(joint, nullptr);
	ASSERT_EQ(joint->GetType(), e_distanceJoint);
	b2DistanceJoint* d = static_cast<b2DistanceJoint*>(joint);
	// The distance from (0, 0) to (3, 4) is 5. A springy joint has its length range wide open,
	// from b2_linearSlop to b2_maxFloat, so that the spring alone holds it.
	EXPECT_FLOAT_EQ(d->GetLength(), 5.f);
	EXPECT_FLOAT_EQ(d->GetMinLength(), b2_linearSlop);
	EXPECT_EQ(d->GetMaxLength(), b2_maxFloat);
	float stiffness, damping;
	// The spring constants depend on both masses. Two bodies of mass 1 act as 0.5; at 4 Hz the
	// angular frequency is about 25.13, so the stiffness is about 316 and, at ratio 0.5, the
	// damping about 12.6.
	b2LinearStiffness(stiffness, damping, 4.f, 0.5f, d->GetBodyA(), d->GetBodyB());
	EXPECT_FLOAT_EQ(d->GetStiffness(), stiffness);
	EXPECT_FLOAT_EQ(d->GetDamping(), damping);
	EXPECT_GT(stiffness, 0.f);
	EXPECT_FALSE(d->GetCollideConnected());
	EXPECT_EQ(d->GetLocalAnchorA(), b2Vec2(0.f, 0.f));
	EXPECT_EQ(GameLuaInspector::joints(*m_host)[0].coordType, 0);
	EXPECT_EQ(GameLuaInspector::joints(*m_host)[0].end1, "a");
	EXPECT_EQ(GameLuaInspector::joints(*m_host)[0].end2, "b");

	// Frequency 0 means a rigid rod: no stiffness, and minimum and maximum length both at the
	// distance of 5.
	run("createJoint({type = 1, name = 'k', end1 = 'a', end2 = 'b', collideConnected = true, frequency = 0})");
	EXPECT_EQ(eval("objects.joints.k.collideConnected"), "1");
	b2DistanceJoint* k = static_cast<b2DistanceJoint*>(boxJoint("k"));
	EXPECT_TRUE(k->GetCollideConnected());
	EXPECT_FLOAT_EQ(k->GetMinLength(), 5.f);
	EXPECT_FLOAT_EQ(k->GetMaxLength(), 5.f);
	EXPECT_EQ(k->GetStiffness(), 0.f);
}

TEST_F(GameLuaPhysics, DistanceJointAnchorsByCoordType)
{
	box("a", 1, 0);
	box("b", 4, 4);
	run("setRotation('b', 3.14159265359 / 2)");
	// 1: world points from arguments 6 to 9, minus the body positions.
	run("createJoint(nil, nil, nil, nil, nil, 2, 0, 4, 1, {type = 1, name = 'one', end1 = 'a', end2 = 'b', coordType = 1})");
	// 'a' stands at (1, 0) and 'b' at (4, 4), so the points (2, 0) and (4, 1) give the anchors (1,
	// 0) and (0, -3). The length is measured between the two given points: 2 across and 1 down,
	// the root of 5.
	b2DistanceJoint* one = static_cast<b2DistanceJoint*>(boxJoint("one"));
	ASSERT_NE(one, nullptr);
	EXPECT_EQ(one->GetLocalAnchorA(), b2Vec2(1.f, 0.f));
	EXPECT_EQ(one->GetLocalAnchorB(), b2Vec2(0.f, -3.f));
	EXPECT_FLOAT_EQ(one->GetLength(), std::sqrt(5.f));
	EXPECT_EQ(eval("objects.joints.one.x1 .. ' ' .. objects.joints.one.y1 .. ' ' .. objects.joints.one.x2 .. ' ' .. "
				   "objects.joints.one.y2 .. ' ' .. objects.joints.one.coordType"),
		"2 0 4 1 1");
	// The coordinates are read only for this coordType, at fixed positions before the table. A
	// call that gives just the table therefore fails at position 6, and no joint is left behind.
	EXPECT_THAT(error("createJoint({type = 1, name = 'bad', end1 = 'a', end2 = 'b', coordType = 1})"),
		HasSubstr("Excepted type NUMBER at stack position 6"));
	EXPECT_EQ(boxJoint("bad"), nullptr);

	// 2: body-local anchors; the length between their world points (b is turned).
	run("createJoint({type = 1, name = 'two', end1 = 'a', end2 = 'b', coordType = 1.5, x1 = 1, y1 = 0, x2 = 1, y2 = 0})");
	// coordType 1.5 rounds to 2. The anchor on 'a' is at world (2, 0). On 'b' the local (1, 0) is
	// turned to (0, 1) and lands at (4, 5). The difference is (2, 5), hence the root of 4 + 25.
	b2DistanceJoint* two = static_cast<b2DistanceJoint*>(boxJoint("two"));
	EXPECT_EQ(two->GetLocalAnchorB(), b2Vec2(1.f, 0.f));
	EXPECT_NEAR(two->GetLength(), std::sqrt(4.f + 25.f), 1e-5f);
	// Index 1, because the refused joint 'bad' took no place in the list.
	EXPECT_EQ(GameLuaInspector::joints(*m_host)[1].coordType, 2);

	// Any other value: anchors at the origins, length 1, points 0.
	run("createJoint({type = 1, name = 'other', end1 = 'a', end2 = 'b', coordType = 2.5, x1 = 7, y1 = 7})");
	b2DistanceJoint* other = static_cast<b2DistanceJoint*>(boxJoint("other"));
	EXPECT_FLOAT_EQ(other->GetLength(), 1.f);
	EXPECT_EQ(other->GetLocalAnchorA(), b2Vec2(0.f, 0.f));
	// 2.5 rounds to 3, which is stored as it is. The given 7 and 7 are replaced by 0, in keeping
	// with the anchors.
	EXPECT_EQ(eval("objects.joints.other.coordType .. ' ' .. objects.joints.other.x1 .. objects.joints.other.y1"), "3 00");

	// floor(v + 0.5)
	const struct
	{
		// Halves round upward, also below zero: -0.5 gives floor(0) = 0 and -0.51 gives
		// floor(-0.01) = -1. Text in place of a number falls back to the default 0.
		const char*	value;
		const char*	stored;
	} ROUNDING[] = {{"0.49", "0"}, {"-0.5", "0"}, {"-0.51", "-1"}, {"'x'", "0"}, {"0.5", "1"}};
	for (const auto& c : ROUNDING)
	{
		run(std::string("createJoint({type = 5, name = 'r', end1 = 'a', end2 = 'b', coordType = ") + c.value + "})");
		EXPECT_EQ(eval("objects.joints.r.coordType"), c.stored) << c.value;
		// The name is freed for the next case, so that each value is read from a newly made joint.
		run("destroyJoint('r')");
	}
}

TEST_F(GameLuaPhysics, WeldRevolutePrismaticAndPlainJointDefaults)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// One joint of each remaining type, with only a few fields given; the rest must be filled in
	// and written back to the joint's table.
	run("createJoint({type = 2, name = 'w', end1 = 'a', end2 = 'b', x1 = 1, x2 = -1})\n"
		"createJoint({type = 3, name = 'r', end1 = 'a', end2 = 'b', x1 = 1})\n"
		"createJoint({type = 4, name = 'p', end1 = 'a', end2 = 'b', worldAxisX = 1})\n"
		"createJoint({type = 5, name = 'f', end1 = 'a', end2 = 'b', x1 = 3})");
	EXPECT_EQ(eval("_G.type(objects.joints.w.collideConnected) .. ' ' .. objects.joints.w.x1 .. ' ' .. objects.joints.w.x2"),
		"boolean 1 -1");
	// The revolute joint starts with motor and limit off, but its range of 0 to 3.14159 and its
	// torque of 10000 are already stored and take effect once a script turns them on.
	EXPECT_EQ(eval("_G.tostring(objects.joints.r.motor) .. ' ' .. objects.joints.r.motorSpeed .. ' ' .. "
				   "objects.joints.r.maxTorque .. ' ' .. _G.tostring(objects.joints.r.limit) .. ' ' .. "
				   "objects.joints.r.lowerLimit .. ' ' .. objects.joints.r.upperLimit .. ' ' .. "
				   "_G.tostring(objects.joints.r.backAndForth) .. ' ' .. _G.tostring(objects.joints.r.collideConnected)"),
		"false 0 10000 false 0 3.14159 false false");
	// The prismatic joint has the opposite defaults: motor and limit are on and backAndForth is
	// true. With motor speed 0 the motor holds the slide in place.
	EXPECT_EQ(eval("_G.tostring(objects.joints.p.limit) .. ' ' .. objects.joints.p.lowerLimit .. ' ' .. "
				   "objects.joints.p.upperLimit .. ' ' .. _G.tostring(objects.joints.p.motor) .. ' ' .. "
				   "objects.joints.p.motorSpeed .. ' ' .. objects.joints.p.maxTorque .. ' ' .. "
				   "_G.tostring(objects.joints.p.backAndForth) .. ' ' .. objects.joints.p.worldAxisX .. ' ' .. "
				   "objects.joints.p.worldAxisY"),
		"true 0 5 true 0 10000 true 1 0");
	EXPECT_EQ(eval("objects.joints.f.destroyTimer .. ' ' .. objects.joints.f.x1 .. ' ' .. objects.joints.f.type"), "1 3 5");

	ASSERT_EQ(boxJoint("w")->GetType(), e_weldJoint);
	const b2RevoluteJoint* r = static_cast<const b2RevoluteJoint*>(boxJoint("r"));
	ASSERT_EQ(r->GetType(), e_revoluteJoint);
	EXPECT_FALSE(r->IsMotorEnabled());
	EXPECT_FALSE(r->IsLimitEnabled());
	EXPECT_EQ(r->GetLowerLimit(), 0.f);
	EXPECT_FLOAT_EQ(r->GetUpperLimit(), PI);
	EXPECT_EQ(r->GetMaxMotorTorque(), 10000.f);
	EXPECT_EQ(r->GetLocalAnchorA(), b2Vec2(1.f, 0.f));
	// x1 = 1 puts the hinge at world (1, 0). Seen from 'b' at (2, 0) that is (-1, 0), so the
	// second anchor is derived from the first when x2 is not given.
	EXPECT_EQ(r->GetLocalAnchorB(), b2Vec2(-1.f, 0.f));
	const b2PrismaticJoint* p = static_cast<const b2PrismaticJoint*>(boxJoint("p"));
	ASSERT_EQ(p->GetType(), e_prismaticJoint);
	EXPECT_TRUE(p->IsMotorEnabled());
	EXPECT_TRUE(p->IsLimitEnabled());
	EXPECT_EQ(p->GetLowerLimit(), 0.f);
	EXPECT_EQ(p->GetUpperLimit(), 5.f);
	EXPECT_EQ(p->GetMaxMotorForce(), 10000.f);
	EXPECT_EQ(p->GetLocalAxisA(), b2Vec2(1.f, 0.f));

	// A type-5 joint exists only as an entry in plainJoints and has no Box2D joint, so its pointer
	// is null and the world counts 3 joints, not 4. Code that walks this list must not follow the
	// pointer.
	ASSERT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host)[0].joint, nullptr);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host)[0].name, "f");
	EXPECT_EQ(world()->GetJointCount(), 3);
}

TEST_F(GameLuaPhysics, JointsWithoutTwoKnownEndsOrOfUnknownTypeCreateNothing)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// One end unknown, both ends the same body (which Box2D does not allow for a joint), types
	// just outside 1 to 5, and no type at all. These raise no error; they leave the world, both
	// lists and the script table empty.
	for (const char* t : {"{type = 1, name = 'j', end1 = 'a', end2 = 'x'}", "{type = 3, name = 'j', end1 = 'x', end2 = 'b'}",
			 "{type = 2, name = 'j', end1 = 'a', end2 = 'a'}", "{type = 0, name = 'j', end1 = 'a', end2 = 'b'}",
			 "{type = 6, name = 'j', end1 = 'a', end2 = 'b'}", "{name = 'j', end1 = 'a', end2 = 'b'}"})
	{
		run(std::string("createJoint(") + t + ")");
		EXPECT_EQ(world()->GetJointCount(), 0) << t;
		EXPECT_EQ(GameLuaInspector::joints(*m_host).size(), 0) << t;
		EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 0) << t;
		EXPECT_EQ(eval("_G.next(objects.joints)"), "nil") << t;
	}
	// A type-5 joint needs no known ends.
	run("createJoint({type = 5, name = 'j', end1 = 'x', end2 = 'y'})");
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);
}

TEST_F(GameLuaPhysics, BadJointsCreateNothing)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// The limits are compared after the defaults are filled in: lowerLimit = 6 alone fails against
	// the prismatic default upper limit of 5. createJoint() complains about position -1 because
	// the table is looked for as the last argument.
	const struct
	{
		const char*	chunk;
		const char*	message;
	} CASES[] = {
		{"createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b', lowerLimit = 1, upperLimit = 0})",
			"createJoint: lowerLimit (1) must not be above upperLimit (0)"},
		{"createJoint({type = 4, name = 'j', end1 = 'a', end2 = 'b', lowerLimit = 6})",
			"createJoint: lowerLimit (6) must not be above upperLimit (5)"},
		{"createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b', frequency = 0/0})",
			"createJoint: frequency must be a finite number"},
		{"createJoint({type = 2, name = 'j', end1 = 'a', end2 = 'b', x1 = 1/0})", "createJoint: x1 must be a finite"},
		{"createJoint({type = 4, name = 'j', end1 = 'a', end2 = 'b', worldAxisY = -1/0})",
			"createJoint: worldAxisY must be a finite"},
		{"createJoint({type = 5, name = 'j', end1 = 'a', end2 = 'b', destroyTimer = 0/0})",
			"createJoint: destroyTimer must be a finite"},
		// A negative maximum drives the motor for good; a negative damping feeds the spring.
		{"createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b', maxTorque = -1})",
			"createJoint: maxTorque must not be negative"},
		{"createJoint({type = 4, name = 'j', end1 = 'a', end2 = 'b', maxTorque = -1})",
			"createJoint: maxTorque must not be negative"},
		{"createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b', dampingRatio = -0.5})",
			"createJoint: dampingRatio must not be negative"},
		{"createJoint()", "Excepted type TABLE at stack position -1"},
		{"objects.joints = nil createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b'})",
			"Tried to get value joints from table, but type was NIL instead of TABLE"},
		{"objects.joints = nil createJoint({type = 5, name = 'j', end1 = 'a', end2 = 'b'})",
			"Tried to get value joints from table, but type was NIL instead of TABLE"},
	};
	for (const auto& c : CASES)
	{
		EXPECT_THAT(error(c.chunk), HasSubstr(c.message)) << c.chunk;
		EXPECT_EQ(world()->GetJointCount(), 0) << c.chunk;
		EXPECT_EQ(GameLuaInspector::joints(*m_host).size(), 0) << c.chunk;
		EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 0) << c.chunk;
		// The chunks that set objects.joints to nil would otherwise spoil the cases after them.
		run("objects.joints = {}");
	}
}

TEST_F(GameLuaPhysics, SetJointParametersOfADistanceJointRecomputesItsSpring)
{
	box("a", 0, 0);
	box("b", 3, 4);
	// Going from the default 4 Hz to 0 turns the spring into a rod: besides clearing the
	// stiffness, the open length range must be closed to 5.
	run("createJoint({type = 1, name = 'j', end1 = 'a', end2 = 'b'})\nsetJointParameters({name = 'j', frequency = 0})");
	b2DistanceJoint* d = static_cast<b2DistanceJoint*>(boxJoint("j"));
	EXPECT_EQ(d->GetStiffness(), 0.f);
	EXPECT_FLOAT_EQ(d->GetMinLength(), 5.f);
	EXPECT_FLOAT_EQ(d->GetMaxLength(), 5.f);
	EXPECT_EQ(eval("objects.joints.j.frequency .. ' ' .. objects.joints.j.dampingRatio"), "0 0.5");

	// The ratio alone: the frequency kept from before (0, still rigid).
	run("setJointParameters({name = 'j', dampingRatio = 0.25})");
	EXPECT_EQ(d->GetStiffness(), 0.f);
	EXPECT_EQ(eval("objects.joints.j.dampingRatio"), "0.25");

	// The reverse change: the range has to open again or the new spring could not move. The ratio
	// of 0.25 comes from the call before, so a value set while the joint was rigid is not lost.
	// For the effective mass of 0.5 the stiffness is about 79.
	run("setJointParameters({name = 'j', frequency = 2})");
	float stiffness, damping;
	b2LinearStiffness(stiffness, damping, 2.f, 0.25f, d->GetBodyA(), d->GetBodyB());
	EXPECT_FLOAT_EQ(d->GetStiffness(), stiffness);
	EXPECT_FLOAT_EQ(d->GetDamping(), damping);
	EXPECT_FLOAT_EQ(d->GetMinLength(), b2_linearSlop);
	EXPECT_EQ(d->GetMaxLength(), b2_maxFloat);
	// The rest length is kept from creation and is not measured again.
	EXPECT_FLOAT_EQ(d->GetLength(), 5.f);

	EXPECT_THAT(error("setJointParameters({name = 'j', frequency = 1/0})"),
		HasSubstr("setJointParameters: frequency must be a finite number"));
	EXPECT_THAT(error("setJointParameters({name = 'j', dampingRatio = -0.25})"),
		HasSubstr("setJointParameters: dampingRatio must not be negative"));
	// Both refused calls left the stored values and the live spring as they were.
	EXPECT_EQ(eval("objects.joints.j.frequency .. ' ' .. objects.joints.j.dampingRatio"), "2 0.25");
	EXPECT_FLOAT_EQ(d->GetDamping(), damping);
	// Unknown joint names, and weld joints, change nothing.
	run("setJointParameters({name = 'x', frequency = 1})");
}

TEST_F(GameLuaPhysics, SetJointParametersOfRevoluteAndPrismaticJoints)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// The new lower limits, 4 and 6, are above the old upper limits, about 3.14 and 5. Applying or
	// checking the bounds one at a time would refuse them, so both have to be set together.
	run("createJoint({type = 3, name = 'r', end1 = 'a', end2 = 'b', x1 = 1})\n"
		"createJoint({type = 4, name = 'p', end1 = 'a', end2 = 'b', worldAxisX = 1})\n"
		"setJointParameters({name = 'r', motor = true, motorSpeed = 2, maxTorque = 50, limit = true, "
		"lowerLimit = 4, upperLimit = 5})\n"
		"setJointParameters({name = 'p', motor = false, maxTorque = 70, lowerLimit = 6, upperLimit = 8})");
	const b2RevoluteJoint* r = static_cast<const b2RevoluteJoint*>(boxJoint("r"));
	EXPECT_TRUE(r->IsMotorEnabled());
	EXPECT_EQ(r->GetMotorSpeed(), 2.f);
	EXPECT_EQ(r->GetMaxMotorTorque(), 50.f);
	EXPECT_TRUE(r->IsLimitEnabled());
	EXPECT_EQ(r->GetLowerLimit(), 4.f);
	EXPECT_EQ(r->GetUpperLimit(), 5.f);
	// The values are joined without spaces: true, 2, 50, true, 4, 5.
	EXPECT_EQ(eval("_G.tostring(objects.joints.r.motor) .. objects.joints.r.motorSpeed .. objects.joints.r.maxTorque .. "
				   "_G.tostring(objects.joints.r.limit) .. objects.joints.r.lowerLimit .. objects.joints.r.upperLimit"),
		"true250true45");
	const b2PrismaticJoint* p = static_cast<const b2PrismaticJoint*>(boxJoint("p"));
	EXPECT_FALSE(p->IsMotorEnabled());
	EXPECT_EQ(p->GetMaxMotorForce(), 70.f);
	EXPECT_EQ(p->GetLowerLimit(), 6.f);
	EXPECT_EQ(p->GetUpperLimit(), 8.f);

	// The final pair is checked: nothing changes when it is reversed.
	EXPECT_THAT(error("setJointParameters({name = 'r', motorSpeed = 9, lowerLimit = 6})"),
		HasSubstr("setJointParameters: lowerLimit (6) must not be above upperLimit (5)"));
	EXPECT_THAT(error("setJointParameters({name = 'p', upperLimit = 1})"),
		HasSubstr("setJointParameters: lowerLimit (6) must not be above upperLimit (1)"));
	EXPECT_THAT(error("setJointParameters({name = 'r', motorSpeed = 9, maxTorque = -50})"),
		HasSubstr("setJointParameters: maxTorque must not be negative"));
	EXPECT_THAT(error("setJointParameters({name = 'p', maxTorque = -70})"),
		HasSubstr("setJointParameters: maxTorque must not be negative"));
	// The refused calls also carried a valid motorSpeed of 9. It must not have been applied, so
	// the checks have to come before the first write to the joint or its table.
	EXPECT_EQ(r->GetMotorSpeed(), 2.f);
	EXPECT_EQ(r->GetMaxMotorTorque(), 50.f);
	EXPECT_EQ(r->GetLowerLimit(), 4.f);
	EXPECT_EQ(p->GetUpperLimit(), 8.f);
	EXPECT_EQ(p->GetMaxMotorForce(), 70.f);
	EXPECT_EQ(eval("objects.joints.r.motorSpeed .. objects.joints.r.lowerLimit .. objects.joints.r.maxTorque"), "2450");

	// Lowering both past the old lower limit passes too.
	run("setJointParameters({name = 'p', lowerLimit = -3, upperLimit = -2})");
	EXPECT_EQ(p->GetLowerLimit(), -3.f);
	EXPECT_EQ(p->GetUpperLimit(), -2.f);
}

TEST_F(GameLuaPhysics, CheckJointLimitsReversesMotorsAtTheirLimits)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// No step runs, so each joint is still at angle or offset 0 when it is checked. 'up' drives
	// upward with its upper limit at 0 and 'down' drives downward with its lower limit at 0, so
	// both turn round. 'inside' has room on both sides, and 'nolimit' has bounds that are not
	// enabled. 'slide' needs no motor or limit flag, as a prismatic joint has both on by default.
	run("createJoint({type = 3, name = 'up', end1 = 'a', end2 = 'b', motor = true, motorSpeed = 1, limit = true, "
		"lowerLimit = -1, upperLimit = 0})\n"
		"createJoint({type = 3, name = 'down', end1 = 'a', end2 = 'b', motor = true, motorSpeed = -1, limit = true, "
		"lowerLimit = 0, upperLimit = 1})\n"
		"createJoint({type = 3, name = 'inside', end1 = 'a', end2 = 'b', motor = true, motorSpeed = 1, limit = true, "
		"lowerLimit = -1, upperLimit = 1})\n"
		"createJoint({type = 3, name = 'nolimit', end1 = 'a', end2 = 'b', motor = true, motorSpeed = 1, "
		"lowerLimit = -1, upperLimit = 0})\n"
		"createJoint({type = 4, name = 'slide', end1 = 'a', end2 = 'b', worldAxisX = 1, motorSpeed = 2, "
		"lowerLimit = -2, upperLimit = 0})\n"
		"createJoint({type = 4, name = 'nomotor', end1 = 'a', end2 = 'b', worldAxisX = 1, motor = false, motorSpeed = 2, "
		"lowerLimit = -2, upperLimit = 0})\n"
		"for _, n in _G.ipairs({'up', 'down', 'inside', 'nolimit', 'slide', 'nomotor'}) do checkJointLimits(n) end");
	// The motor speed is not part of b2Joint, so the cast depends on the type. Whatever is not
	// revolute is taken as prismatic, so the name must belong to an existing joint of one of these
	// two types.
	auto speed = [this](const char* name) {
		b2Joint* j = boxJoint(name);
		return j->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(j)->GetMotorSpeed() :
												 static_cast<b2PrismaticJoint*>(j)->GetMotorSpeed();
	};
	EXPECT_EQ(speed("up"), -1.f);
	EXPECT_EQ(speed("down"), 1.f);
	EXPECT_EQ(speed("inside"), 1.f);
	EXPECT_EQ(speed("nolimit"), 1.f);
	EXPECT_EQ(speed("slide"), -2.f);
	EXPECT_EQ(speed("nomotor"), 2.f);
}

TEST_F(GameLuaPhysics, DestroyJoint)
{
	box("a", 0, 0);
	box("b", 2, 0);
	// The same name goes into both lists, once as a Box2D joint and once as a type-5 one, to show
	// which of them a call removes.
	run("createJoint({type = 3, name = 'j', end1 = 'a', end2 = 'b'})\n"
		"createJoint({type = 5, name = 'j', end1 = 'a', end2 = 'b'})\n"
		"destroyJoint('nothing')");
	EXPECT_EQ(world()->GetJointCount(), 1);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);

	run("objects.joints = nil");
	// As with removeObject, the table is required before anything is changed, so the joint
	// survives the error.
	EXPECT_THAT(error("destroyJoint('j')"), HasSubstr("Tried to get value joints from table"));
	EXPECT_EQ(world()->GetJointCount(), 1);
	run("objects.joints = {j = 1}");

	// One call removes one joint: the Box2D joint goes first and the type-5 joint of that name
	// stays until the second call. What the table entry holds does not matter, here just 1; it is
	// cleared either way.
	run("destroyJoint('j')");
	EXPECT_EQ(world()->GetJointCount(), 0);
	EXPECT_EQ(GameLuaInspector::joints(*m_host).size(), 0);
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);
	EXPECT_EQ(eval("objects.joints.j"), "nil");
	run("objects.joints.j = 1\ndestroyJoint('j')");
	EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 0);
	EXPECT_EQ(eval("objects.joints.j"), "nil");
}

TEST_F(GameLuaPhysics, SpriteComesFromTheResourceCache)
{
	// The sheet is put into the resources before the objects are created, so that the name can be
	// resolved during creation. Whether or not it is found, the record keeps the name: 'STONE_1'
	// has a null sprite and still its spriteName.
	lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(nullptr);
	game::Sprite* wood = sheet->createSprite("WOOD_1", 0, 0, 8, 8, 4, 4);
	m_res->getResources()->addSpriteSheet("blocks", sheet);
	run("createBox('known', 'WOOD_1', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
		"createCircle('unknown', 'STONE_1', 3, 0, 1, 1, 0.5, 0, false, 0)\n"
		"createBox('none', '', 6, 0, 1, 1, 1, 0.5, 0, true, false, 0)");
	EXPECT_EQ(object("known")->sprite, wood);
	EXPECT_EQ(object("unknown")->sprite, nullptr);
	EXPECT_EQ(object("unknown")->spriteName, "STONE_1");
	EXPECT_EQ(object("none")->sprite, nullptr);
}
