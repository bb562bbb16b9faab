// The contact damage model and the collision filter on a real world without
// gravity: overlapping bodies whose velocities are set before one step, so
// that the contact callbacks see exactly those velocities.
#include "support/gamehost/GameHostFixture.h"

#include <lua/LuaException.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using gamehosttest::GameHostFixture;
using testing::HasSubstr;
typedef GameLuaInspector::Record Record;

namespace
{

// Gives each test a host whose script side holds the tables the damage code reads, plus callbacks
// that append their arguments to one log string. A test places overlapping boxes, sets strengths
// and velocities, steps once and then compares the log, the tables and the bodies.
class GameLuaContacts : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeHost();
		run("function calculatePlaytime() end\n"
			"objects.world = {}\n"
			"objects.joints = {}\n"
			"deadBlocks = {}\n"
			"scoreTable = {blocks = {score = 100}}\n"
			"blockTable = {damageFactors = {red = {damageMultiplier = {wood = 2}, velocityMultiplier = {wood = 0.5}}}}\n"
			"log = ''\n"
			"function blockCollision(a, b, damage, damaged)\n"
			"  log = log .. 'block ' .. a .. ' ' .. b .. ' ' .. damage .. ' ' .. _G.tostring(damaged) .. ';'\n"
			"end\n"
			"function birdCollision(a, b, value, applied)\n"
			"  log = log .. 'bird ' .. a .. ' ' .. b .. ' ' .. value .. ' ' .. applied .. ';'\n"
			"end\n"
			"setWorldGravity(0, 0)\n");
		// The binding comes after the script has run, because the tables it binds must exist by
		// then. A test that replaces one of them binds again.
		GameLuaInspector::bindLevelTables(*m_host);
	}

	b2World* world()							{return GameLuaInspector::world(*m_host);}
	// The result is null when no record has that name; tests use this to show that an object was
	// not created or is gone.
	Record* object( const char* name )			{return GameLuaInspector::object(*m_host, name);}
	void step()									{GameLuaInspector::step(*m_host);}
	std::string log()							{return eval("log");}

	/** A 1 x 1 box (mass = density) at (x, 0). */
	void box( const std::string& name, float x, float density = 1.f, bool bird = false )
	{
		// Of the two booleans, the first lets the box collide and the second makes it a bird,
		// which sends its contacts to birdCollision instead of blockCollision.
		run("createBox('" + name + "', '', " + std::to_string(x) + ", 0, 1, 1, " + std::to_string(density) +
			", 0.5, 0, true, " + (bird ? "true" : "false") + ", 1)");
	}

	/** The names of the first contact's records, fixture A first. */
	std::pair<std::string, std::string> contactNames()
	{
		// Box2D decides which fixture is A, so expected log texts are built from the contact and
		// not from the order of creation. Call this after a step, since the step creates the
		// contacts, and while both bodies still have their records: the lookups are dereferenced
		// unchecked.
		const b2Contact* c = world()->GetContactList();
		if (!c)
			return std::make_pair(std::string("<none>"), std::string());
		const Record* a = findRecord(c->GetFixtureA()->GetBody());
		const Record* b = findRecord(c->GetFixtureB()->GetBody());
		return std::make_pair(std::string(a->name.c_str()), std::string(b->name.c_str()));
	}

	const Record* findRecord( const b2Body* body )
	{
		// The cast is needed because getBodyName takes a non-const body.
		return object(m_host->getBodyName(const_cast<b2Body*>(body)).c_str());
	}

	/** What the step threw, "" when nothing. */
	std::string stepError()
	{
		try
		{
			step();
		}
		catch (const lang::Exception& e)
		{
			return e.getMessage().format().c_str();
		}
		return "";
	}
};

} // namespace

// Two blocks of mass 1 close at 75 + 75 = 150, which gives D = 15 in each case. The cases vary
// strength and defence and check the reported flag, the score, the remaining strengths and the
// dead blocks.
TEST_F(GameLuaContacts, BlockOnBlockDamage)
{
	struct Case
	{
		const char*	tables;
		const char*	damaged;
		const char*	score;
		const char*	strengths;
		const char*	dead;
	};
	// Each block loses D minus its defence and scores ten times that loss, but no more than the
	// strength it had. In the fourth case A loses 15 - 4 = 11 and scores 10, B's non-numeric
	// defence counts as 0 and it scores 15, so 100 + 250 = 350. A block without strength still
	// reports damage but scores nothing, and a strength of exactly 0 is broken.
	const Case CASES[] = {
		// Strengths 10 and 20, D = 15: the first breaks, the second keeps 5; 10 + 15 scores 250.
		{"A.strength = 10 B.strength = 20", "true", "350", "-5 5", "A"},
		{"A.strength = 10 A.defence = 20 B.strength = 20 B.defence = 20", "false", "100", "10 20", ""},
		{"A.strength = 10 A.defence = 20 B.strength = 20", "true", "250", "10 5", ""},
		{"A.strength = 10 A.defence = 4 B.strength = 20 B.defence = 'x'", "true", "350", "-1 5", "A"},
		{"B.strength = 20 B.defence = 100", "true", "100", "nil 20", ""},
		{"B.strength = 15", "true", "250", "nil 0", "B"},
	};
	for (const Case& c : CASES)
	{
		run("objects.world = {} deadBlocks = {} scoreTable.blocks.score = 100 log = ''");
		// The tables were just replaced, so they are bound again before the boxes are made.
		GameLuaInspector::bindLevelTables(*m_host);
		box("A", 0);
		box("B", 0.5f);
		// The locals let a case write A.strength directly. The velocities are set last, right
		// before the step that turns them into damage.
		run(std::string("local A, B = objects.world.A, objects.world.B ") + c.tables +
			"\nsetVelocity('A', 75, 0) setVelocity('B', -75, 0)");
		step();
		const std::pair<std::string, std::string> names = contactNames();
		EXPECT_EQ(log(), "block " + names.first + " " + names.second + " 15 " + c.damaged + ";") << c.tables;
		EXPECT_EQ(eval("scoreTable.blocks.score"), c.score) << c.tables;
		EXPECT_EQ(eval("_G.tostring(objects.world.A.strength) .. ' ' .. _G.tostring(objects.world.B.strength)"),
			c.strengths) << c.tables;
		// Comparing with the object's own table shows that deadBlocks holds the same table under
		// the block's name, not a copy or a flag.
		EXPECT_EQ(eval("(deadBlocks.A == objects.world.A and 'A' or '') .. (deadBlocks.B == objects.world.B and 'B' or '')"),
			c.dead) << c.tables;
		// Both bodies must go, so that the names are free and the next case's pair is again the
		// first contact in the list.
		run("removeObject('A') removeObject('B')");
	}
}

TEST_F(GameLuaContacts, BlockCollisionCannotChangeTheScore)
{
	box("A", 0);
	box("B", 0.5f);
	run("objects.world.A.strength = 10 objects.world.B.strength = 20\n"
		"function blockCollision() scoreTable.blocks.score = 1000 end\n"
		"setVelocity('A', 75, 0) setVelocity('B', -75, 0)");
	step();
	// The callback wrote 1000, yet the result is 100 + 250: the score is read before the callback
	// and written after it. A read after the callback would give 1250.
	EXPECT_EQ(eval("scoreTable.blocks.score"), "350");
}

// The bird flies at (30, 40), a speed of 50. Each case checks what is reported, what the block
// loses, and whether the bird's new velocity is set at once or kept as an override for after the
// step.
TEST_F(GameLuaContacts, BirdAndBlock)
{
	struct Case
	{
		const char*	tables;
		const char*	damage;
		const char*	applied;
		const char*	strength;
		bool		broken;
		bool		pending;
		/** The override when pending, else the velocity after the step when broken. */
		b2Vec2		velocity;
	};
	// The reported value is cut to a whole number while the velocity uses the exact strength. With
	// strength 8.5 the script sees 8, but the override factor is (10 - 8.5) / 10 x 0.5 = 0.075,
	// which turns (30, 40) into (2.25, 3).
	const Case CASES[] = {
		// D = 50 x 1 / 10 x 2 = 10; 9 over the defence breaks 4: the override keeps (10 - 4) / 10 x 0.5.
		{"block.strength = 4 block.defence = 1", "10", "4", "-5", true, true, b2Vec2(9.f, 12.f)},
		// The legacy path (a boolean, even false): at once new / mass / D x 10 x -1.75 = 0.875.
		{"block.strength = 8.5 block.defence = 1 bird.useLegacyCollisionPath = false", "10", "8", "-0.5", true, false,
			b2Vec2(26.25f, 35.f)},
		{"block.strength = 8.5 block.defence = 1 bird.useLegacyCollisionPath = 1", "10", "8", "-0.5", true, true,
			b2Vec2(2.25f, 3.f)},
		// The defence takes it all: the excess is reported, nothing changes.
		{"block.strength = 4 block.defence = 12", "10", "-2", "4", false, false, b2Vec2(30.f, 40.f)},
		{"block.strength = 20", "10", "10", "10", false, false, b2Vec2(30.f, 40.f)},
		{"block.defence = 1", "10", "0", "nil", false, false, b2Vec2(30.f, 40.f)},
		// A material missing from the row: both factors 1.
		{"block.strength = 100 block.materialName = 'stone'", "5", "5", "95", false, false, b2Vec2(30.f, 40.f)},
		{"block.strength = 100 block.materialName = nil", "5", "5", "95", false, false, b2Vec2(30.f, 40.f)},
		{"block.strength = 100 blockTable.damageFactors.red.damageMultiplier = nil", "5", "5", "95", false, false,
			b2Vec2(30.f, 40.f)},
	};
	for (const Case& c : CASES)
	{
		// The block table is rebuilt too, because one case removes a row from it.
		run("objects.world = {} deadBlocks = {} log = ''\n"
			"blockTable = {damageFactors = {red = {damageMultiplier = {wood = 2}, velocityMultiplier = {wood = 0.5}}}}");
		GameLuaInspector::bindLevelTables(*m_host);
		box("bird", 0, 1.f, true);
		box("block", 0.5f);
		// The defaults for damageFactors and materialName come before the case's own text, so that
		// a case can override them.
		run(std::string("local bird, block = objects.world.bird, objects.world.block\n"
						"bird.damageFactors = 'red' block.materialName = 'wood'\n") +
			c.tables + "\nsetVelocity('bird', 30, 40)");
		step();
		EXPECT_EQ(log(), std::string("bird bird block ") + c.damage + " " + c.applied + ";") << c.tables;
		EXPECT_EQ(eval("_G.tostring(objects.world.block.strength)"), c.strength) << c.tables;
		EXPECT_EQ(eval("deadBlocks.block == objects.world.block"), c.broken ? "true" : "false") << c.tables;
		Record* bird = object("bird");
		EXPECT_EQ(bird->velocityOverridePending, c.pending) << c.tables;
		if (c.pending)
		{
			EXPECT_FLOAT_EQ(bird->velocityOverride.x, c.velocity.x) << c.tables;
			EXPECT_FLOAT_EQ(bird->velocityOverride.y, c.velocity.y) << c.tables;
		}
		// A broken block lets the bird through for the rest of the step: the
		// bird keeps its velocity (the override is applied after the step).
		ASSERT_NE(world()->GetContactList(), nullptr);
		EXPECT_EQ(world()->GetContactList()->IsEnabled(), !c.broken) << c.tables;
		if (c.broken)
		{
			// A pending override has not touched the body yet, so the old velocity is expected.
			// The legacy path has already changed it.
			const b2Vec2 after = c.pending ? b2Vec2(30.f, 40.f) : c.velocity;
			EXPECT_FLOAT_EQ(bird->body->GetLinearVelocity().x, after.x) << c.tables;
			EXPECT_FLOAT_EQ(bird->body->GetLinearVelocity().y, after.y) << c.tables;
			// The disabled contact gives no push, so the block stays at rest.
			EXPECT_EQ(object("block")->body->GetLinearVelocity(), b2Vec2(0.f, 0.f)) << c.tables;
		}
		run("removeObject('bird') removeObject('block')");
	}
}

// Without damage or without mass there is nothing to scale the bird's speed
// by: it keeps it (no NaN velocities).
TEST_F(GameLuaContacts, BirdWithoutDamageOrMassKeepsItsSpeed)
{
	// The first loop chooses between the override path (nil) and the legacy path (true); the
	// second between a bird with mass and one without.
	for (const char* legacy : {"nil", "true"})
	{
		for (float density : {1.f, 0.f})
		{
			run("objects.world = {} deadBlocks = {} log = ''");
			GameLuaInspector::bindLevelTables(*m_host);
			box("bird", 0, density, true);
			box("block", 0.5f);
			// No velocity is set, so D is 0. The defence of -1 still makes the excess 0 + 1 = 1,
			// which breaks a strength of 0.5, and so the code that scales the speed runs with a D
			// of 0. The loss of 0.5 is reported as 0.
			run(std::string("objects.world.bird.damageFactors = 'red' objects.world.bird.useLegacyCollisionPath = ") +
				legacy + "\nobjects.world.block.strength = 0.5 objects.world.block.defence = -1");
			step();
			EXPECT_EQ(log(), "bird bird block 0 0;") << legacy << " " << density;
			Record* bird = object("bird");
			EXPECT_EQ(bird->velocityOverridePending, std::string(legacy) == "nil");
			EXPECT_EQ(bird->velocityOverride.x, 0.f);
			EXPECT_EQ(bird->velocityOverride.y, 0.f);
			EXPECT_EQ(bird->body->GetLinearVelocity(), b2Vec2(0.f, 0.f));
			run("removeObject('bird') removeObject('block')");
		}
	}
}

// Between two birds the value is speed x mass / 10 of the faster one, and the last argument is 0.
// The third case has equal speeds of 5, where the second fixture's bird is taken.
TEST_F(GameLuaContacts, BirdOnBirdTakesTheFasterBird)
{
	const struct
	{
		b2Vec2	va;
		b2Vec2	vb;
	} CASES[] = {{b2Vec2(3.f, 4.f), b2Vec2(0.f, 6.f)}, {b2Vec2(0.f, 7.f), b2Vec2(3.f, 4.f)}, {b2Vec2(3.f, 4.f), b2Vec2(0.f, 5.f)}};
	for (const auto& c : CASES)
	{
		run("log = ''");
		box("A", 0, 1.f, true);
		box("B", 0.5f, 2.f, true);
		object("A")->body->SetLinearVelocity(c.va);
		object("B")->body->SetLinearVelocity(c.vb);
		step();
		const std::pair<std::string, std::string> names = contactNames();
		// The first fixture's bird only when it is strictly faster.
		const b2Vec2 v1 = names.first == "A" ? c.va : c.vb;
		const b2Vec2 v2 = names.first == "A" ? c.vb : c.va;
		const float m1 = names.first == "A" ? 1.f : 2.f;
		// The masses are 1 and 2, so the other one is 3 minus this one.
		const float m2 = 3.f - m1;
		// In the first case A has speed 5 and mass 1, B has speed 6 and mass 2. B is faster, so
		// the value is 6 x 2 / 10 = 1.2, whichever fixture comes first.
		const float value = v1.LengthSquared() > v2.LengthSquared() ? v1.Length() * m1 / 10.f : v2.Length() * m2 / 10.f;
		char text[32];
		// Six significant digits match the way the script's log writes the number.
		std::snprintf(text, sizeof(text), "%.6g", value);
		EXPECT_EQ(log(), "bird " + names.first + " " + names.second + " " + text + " 0;");
		run("removeObject('A') removeObject('B')");
	}
}

TEST_F(GameLuaContacts, NothingHappensWhileLoadingOrOutsideTheWorldTable)
{
	box("A", 0);
	box("B", 0.5f);
	run("objects.world.A.strength = 10 objects.world.B.strength = 20 setVelocity('A', 75, 0)");
	GameLuaInspector::setLoadingLevel(*m_host, true);
	step();
	GameLuaInspector::setLoadingLevel(*m_host, false);
	// The contact did begin during loading; just the damage and the callback were left out.
	EXPECT_EQ(world()->GetContactCount(), 1);
	EXPECT_EQ(log(), "");
	EXPECT_EQ(eval("objects.world.A.strength .. ' ' .. objects.world.B.strength"), "10 20");

	box("C", 10);
	box("D", 10.5f);
	// Clearing the table entry leaves the body in place, so setVelocity still finds C, but without
	// the entry the contact does no damage.
	run("objects.world.C.strength = 10 objects.world.C = nil setVelocity('C', 75, 0)");
	step();
	EXPECT_EQ(log(), "");
}

TEST_F(GameLuaContacts, NoDamageBeforeALevelBoundTheWorldTable)
{
	// SetUp has already bound the tables, so a fresh host is needed. It gets the same kind of
	// tables but no call to bindLevelTables, and the step then passes quietly instead of raising
	// an error.
	destroyHost();
	makeHost();
	run("function calculatePlaytime() end objects.world = {} deadBlocks = {} scoreTable = {blocks = {score = 0}}\n"
		"log = '' function blockCollision() log = 'called' end");
	box("A", 0);
	box("B", 0.5f);
	run("objects.world.A.strength = 1 setVelocity('A', 75, 0)");
	EXPECT_EQ(stepError(), "");
	EXPECT_EQ(log(), "");
	EXPECT_EQ(eval("objects.world.A.strength"), "1");
}

TEST_F(GameLuaContacts, BackdropsPassImmovableMaterialAndCollideFalseHitsNothing)
{
	struct Case
	{
		const char*	create;
		int			contacts;
	};
	// A circle whose last argument is at least 999 passes through a body whose material is exactly
	// 'immovable'. 998, another material or a trailing space each bring the contact back. A box
	// created with its collision flag false touches nothing.
	const Case CASES[] = {
		{"createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, 999.5) objects.world.b.materialName = 'immovable'", 0},
		{"createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, 999) objects.world.b.materialName = 'wood'", 1},
		{"createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, 998) objects.world.b.materialName = 'immovable'", 1},
		{"createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, 999) objects.world.b.materialName = 'immovable '", 1},
		{"createBox('c', '', 0, 0, 1, 1, 1, 0.5, 0, false, false, 0)", 0},
		{"createBox('c', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 0) objects.world.b.materialName = 'immovable'", 1},
	};
	for (const Case& c : CASES)
	{
		run(std::string("createBox('b', '', 0.5, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n") + c.create);
		step();
		// The filter refuses the pair before a contact exists, so the count is 0; there is no
		// disabled contact to look for.
		EXPECT_EQ(world()->GetContactCount(), c.contacts) << c.create;
		run("removeObject('b') removeObject('c')");
	}
	// The backdrop's own material does not matter, nor which fixture comes first.
	run("createCircle('c', '', 0, 0, 1, 1, 0.5, 0, false, 999)\ncreateBox('b', '', 0.5, 0, 1, 1, 1, 0.5, 0, true, false, 0)\n"
		"objects.world.b.materialName = 'immovable'");
	// Here the circle was made first, the reverse of the loop above.
	step();
	EXPECT_EQ(world()->GetContactCount(), 0);
}

TEST_F(GameLuaContacts, BodiesCannotBeMadeOrRemovedFromACollisionCallback)
{
	box("A", 0);
	box("B", 0.5f);
	run("objects.world.A.strength = 10 objects.world.B.strength = 20 setVelocity('A', 75, 0)\n"
		"function blockCollision() createBox('new', '', 5, 5, 1, 1, 1, 0.5, 0, true, false, 0) end");
	// The error raised in the callback reaches the caller of the step, which must still leave the
	// world unlocked and without the new body.
	EXPECT_THAT(stepError(), HasSubstr("createBox: not allowed while the physics world steps"));
	EXPECT_FALSE(world()->IsLocked());
	EXPECT_EQ(world()->GetBodyCount(), 2);
	EXPECT_EQ(object("new"), nullptr);

	// No joint named 'j' exists, yet destroyJoint must report the lock as well, so the lock is
	// tested before the name is looked up.
	const char* const CALLS[] = {
		"removeObject('A')",
		"createCircle('new', '', 5, 5, 1, 1, 0.5, 0, false, 0)",
		"clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(0, 1) "
		"createPolygon('new', '', 5, 5, 1, 1, 1, 0.5, 0, true, false, 0)",
		"setPosition('A', 9, 9)",
		"setRotation('A', 1)",
		"setObjectParameter('A', 2, 0)",
		"createJoint({type = 3, name = 'j', end1 = 'A', end2 = 'B'})",
		"destroyJoint('j')",
	};
	for (const char* call : CALLS)
	{
		run("removeObject('A') removeObject('B') log = ''");
		box("A", 0);
		box("B", 0.5f);
		// The log is set before the forbidden call, which proves that the callback was reached and
		// that the error came from the call itself.
		run(std::string("setVelocity('A', 75, 0)\nfunction blockCollision() log = 'called' ") + call + " end");
		EXPECT_THAT(stepError(), HasSubstr("not allowed while the physics world steps")) << call;
		EXPECT_EQ(log(), "called") << call;
		EXPECT_FALSE(world()->IsLocked()) << call;
		EXPECT_EQ(world()->GetBodyCount(), 2) << call;
		// These checks would show a call that took effect in spite of its error: a joint made, a
		// changed body type, a rotation by 1 (sine about 0.84) or a move to x = 9.
		EXPECT_EQ(world()->GetJointCount(), 0) << call;
		EXPECT_EQ(object("A")->body->GetType(), b2_dynamicBody) << call;
		EXPECT_LT(std::fabs(object("A")->body->GetTransform().q.s), 0.1f) << call;
		EXPECT_LT(object("A")->body->GetPosition().x, 5.f) << call;
	}

	// Once the step is over, removal works.
	run("removeObject('A')");
	EXPECT_EQ(world()->GetBodyCount(), 1);
	EXPECT_EQ(object("A"), nullptr);
}

TEST_F(GameLuaContacts, AScriptErrorEndsTheStepsDamageAndLeavesTheWorldUnlocked)
{
	// Three overlapping blocks begin three contacts in one step; the first
	// callback fails and the others are skipped.
	box("A", 0);
	box("B", 0.25f);
	box("C", 0.5f);
	run("for _, n in _G.ipairs({'A', 'B', 'C'}) do objects.world[n].strength = 100 end\n"
		"setVelocity('A', 75, 0)\n"
		"function blockCollision(a, b) log = log .. a .. b .. ';' _G.error('boom') end");
	EXPECT_EQ(world()->GetContactCount(), 0);
	EXPECT_THAT(stepError(), HasSubstr("boom"));
	EXPECT_EQ(world()->GetContactCount(), 3);
	// One callback writes two names and a semicolon, so three characters mean exactly one call.
	EXPECT_EQ(log().size(), 3u) << log();
	EXPECT_FALSE(world()->IsLocked());
	// The next step runs (its contacts already began).
	EXPECT_EQ(stepError(), "");
	run("removeObject('A') removeObject('B') removeObject('C')");
	EXPECT_EQ(world()->GetBodyCount(), 0);
}

TEST_F(GameLuaContacts, MissingScriptTablesRaiseTheirErrorAfterTheStep)
{
	// The strength column tells how far the damage got before the error. The score tables are
	// looked up first, so strength stays 1. deadBlocks is needed after the loss, when 1 - 7.5 has
	// already given -6.5.
	const struct
	{
		const char*	setup;
		const char*	message;
		const char*	strength;
	} CASES[] = {
		{"scoreTable = nil", "Tried to get value scoreTable from table, but type was NIL instead of TABLE", "1"},
		{"scoreTable = {}", "Tried to get value blocks from table, but type was NIL instead of TABLE", "1"},
		// Before any level bound it, deadBlocks reads as missing.
		{"deadBlocks = nil", "Tried to get value deadBlocks from table, but type was NIL instead of TABLE", "-6.5"},
	};
	for (const auto& c : CASES)
	{
		run(std::string("objects.world = {} deadBlocks = {} scoreTable = {blocks = {score = 0}} log = '' ") + c.setup);
		GameLuaInspector::bindLevelTables(*m_host);
		box("A", 0);
		box("B", 0.5f);
		run("objects.world.A.strength = 1 setVelocity('A', 75, 0)");
		EXPECT_THAT(stepError(), HasSubstr(c.message)) << c.setup;
		// The error comes before the callback, so nothing is logged.
		EXPECT_EQ(log(), "") << c.setup;
		EXPECT_EQ(eval("objects.world.A.strength"), c.strength) << c.setup;
		EXPECT_FALSE(world()->IsLocked());
		run("removeObject('A') removeObject('B')");
	}

	// A bird's damage row must be a table; an unbound block table reads as none.
	run("objects.world = {} log = ''");
	GameLuaInspector::bindLevelTables(*m_host);
	box("bird", 0, 1.f, true);
	box("block", 0.5f);
	// The bird names a row that damageFactors does not have, which raises an error; a material
	// missing inside an existing row just counts as a factor of 1.
	run("objects.world.bird.damageFactors = 'blue' objects.world.block.strength = 1 setVelocity('bird', 30, 40)");
	EXPECT_THAT(stepError(), HasSubstr("Tried to get value blue from table, but type was NIL instead of TABLE"));
	run("removeObject('bird') removeObject('block') blockTable = nil");
	// Without this second binding the host would not have been given the missing block table.
	GameLuaInspector::bindLevelTables(*m_host);
	box("bird", 0, 1.f, true);
	box("block", 0.5f);
	run("objects.world.bird.damageFactors = 'red' setVelocity('bird', 30, 40)");
	EXPECT_THAT(stepError(), HasSubstr("Tried to get value blockTable from table, but type was NIL instead of TABLE"));
	// The log was cleared before the first of the two bird steps, so this covers both.
	EXPECT_EQ(log(), "");
}
