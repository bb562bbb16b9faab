// The frame: fixed physics steps from the accumulator, the callbacks around
// them, the drawn poses, the motion summary, destroy timers, joint anchors,
// rolling sounds, touches and the resize handle. A world without gravity, so
// bodies keep the velocities the tests give them.
#include "support/gamehost/GameHostFixture.h"

#include <audio/AudioMixer.h>
#include <audio/common/AudioOutput.h>
#include <audio/common/AudioOutputImpl.h>
#include <content/RgbaCanvas.h>
#include <content/SheetData.h>
#include <io/FileOutputStream.h>
#include <lua/LuaException.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using gamehosttest::FakeAppState;
using gamehosttest::GameHostFixture;
using testing::HasSubstr;
typedef GameLuaInspector::Record Record;

namespace
{

// The tests derive step counts and blend factors from this value, so it has to equal the host's
// own step to the last bit; the accumulator is compared with no tolerance.
const float STEP = 1.f / 30.f;
const float PI = 3.14159265358979323846f;

/** The words of a text separated by spaces. */
std::vector<std::string> words( const std::string& text )
{
	std::vector<std::string> result;
	std::string word;
	// The added space ends the last word, which would otherwise never be pushed. Runs of spaces
	// and a leading space yield no empty words, so " 0 5" gives "0" and "5".
	for (char c : text + " ")
	{
		if (c != ' ')
			word += c;
		else if (!word.empty())
		{
			result.push_back(word);
			word.clear();
		}
	}
	return result;
}

/** Steps the frames of dts run from an empty accumulator, in the frame's own float arithmetic. */
int expectedSteps( const std::vector<float>& dts, float* remainder )
{
	// Subtracts step by step instead of dividing, because each float subtraction rounds and the
	// rounding decides borderline counts. For 0.02 and 0.05 the sum 0.07 gives two steps and
	// leaves about 0.0033. Changing the order of the operations here would break the exact
	// comparison with the host's accumulator.
	float accumulator = 0.f;
	int steps = 0;
	for (float dt : dts)
	{
		accumulator += dt;
		while (accumulator >= STEP)
		{
			accumulator += -STEP;
			++steps;
		}
	}
	*remainder = accumulator;
	return steps;
}

// Fixture for the frame tests. Its Lua callbacks each append a letter to the global log, so a test
// can read the order of a frame's calls as one string, and a counter in applyForcesAtPhysicsStep
// tells how many physics steps ran.
class GameLuaFrame : public GameHostFixture
{
protected:
	FakeAppState	m_appState;

	void SetUp() override
	{
		GameHostFixture::SetUp();
		makeHost();
		m_host->setAppState(&m_appState);
		// The script must run before bindLevelTables, which picks up objects.world, objects.joints
		// and deadBlocks as they are at that moment. A test that replaces one of these globals
		// later has to bind again for the host to notice.
		run("function calculatePlaytime() end\n"
			"objects.world = {}\n"
			"objects.joints = {}\n"
			"deadBlocks = {}\n"
			"steps = 0\n"
			"log = ''\n"
			"function applyForcesAtPhysicsStep() steps = steps + 1 log = log .. 'a' end\n"
			"function waterUpdate() log = log .. 'w' end\n"
			"function removeBlocks() log = log .. 'r' end\n"
			"function clearLuaForceFunctions() log = log .. 'c' end\n"
			"function update(dt, again) log = log .. 'u(' .. dt .. ',' .. again .. ')' end\n"
			"setWorldGravity(0, 0)\n"
			"setPhysicsEnabled(true)\n");
		GameLuaInspector::bindLevelTables(*m_host);
	}

	void frame( float dt )						{m_host->update(dt);}
	/** A fresh fixture, for the cases of a table. */
	void reset()								{TearDown(); SetUp();}
	Record* object( const char* name )			{return GameLuaInspector::object(*m_host, name);}
	// Counts calls of the script's applyForcesAtPhysicsStep since SetUp, so it adds up over frames
	// and starts again at 0 only after reset().
	int steps()									{return static_cast<int>(m_host->getNumber("steps"));}
	lua::LuaTable table( const char* name )		{return m_host->getTable("objects").getTable("world").getTable(name);}

	/** A 1 x 1 box at (x, y). */
	void box( const std::string& name, float x, float y, float density = 1.f, bool bird = false )
	{
		// A density of 0 gives a body that the frozen test expects to be left out. Numbers pass
		// through std::to_string and so keep six decimals; a test that needs an exact float sets
		// it on the body instead.
		run("createBox('" + name + "', '', " + std::to_string(x) + ", " + std::to_string(y) + ", 1, 1, " +
			std::to_string(density) + ", 0.5, 0, true, " + (bird ? "true" : "false") + ", 1)");
	}

	void circle( const std::string& name, float x, float radius, float density )
	{
		// The second to last argument is the bird flag, false here. A test that needs a round bird
		// calls createCircle itself.
		run("createCircle('" + name + "', '', " + std::to_string(x) + ", 0, " + std::to_string(radius) + ", " +
			std::to_string(density) + ", 0.5, 0, false, 1)");
	}
};

} // namespace

TEST_F(GameLuaFrame, AccumulatorRunsWholeStepsAndKeepsTheRemainder)
{
	struct Case
	{
		std::vector<float>	dts;
		int					steps;
	};
	// The last case shows that the rounding carries over: the first 0.1 leaves just under one
	// step, the second raises that to about 0.1333, and three more steps fit, five in all where
	// exact arithmetic would give six.
	const Case CASES[] = {
		{{0.f}, 0},
		{{0.02f}, 0},
		{{0.02f, 0.05f}, 2},
		// In float the remainder of 0.1 after two steps ends just below 1/30.
		{{0.1f}, 2},
		{{STEP}, 1},
		{{0.1f, 0.1f}, 5},
	};
	for (const Case& c : CASES)
	{
		reset();
		float remainder = 0.f;
		// Checks the helper against the hand-written count first, so that a wrong helper cannot
		// agree with a wrong host. The remainder it returns is then compared exactly.
		EXPECT_EQ(expectedSteps(c.dts, &remainder), c.steps);
		for (float dt : c.dts)
			frame(dt);
		EXPECT_EQ(steps(), c.steps) << c.dts.size() << " frames, first " << c.dts[0];
		EXPECT_EQ(GameLuaInspector::stepAccumulator(*m_host), remainder);
	}
}

// A frame without a step still calls clearLuaForceFunctions and update. For 0.1 the letters a, w
// and r come twice, once per step, while c and u follow once after the last step.
TEST_F(GameLuaFrame, CallbacksRunAroundEveryStepAndUpdateLast)
{
	frame(0.f);
	EXPECT_EQ(eval("log"), "cu(0,0)");
	run("log = ''");
	frame(0.1f);
	EXPECT_EQ(eval("log"), "awrawrcu(0.1,0.1)");
}

TEST_F(GameLuaFrame, ZeroTimeLeavesThePosesAlone)
{
	box("A", 0.f, 0.f);
	run("setVelocity('A', 3, 0)");
	frame(0.05f);
	Record* a = object("A");
	// A copy, because the pointer refers to the live record that the next frame may change.
	const Record before = *a;
	frame(0.f);
	EXPECT_EQ(steps(), 1);
	EXPECT_EQ(a->drawX, before.drawX);
	EXPECT_EQ(a->pose[0].x, before.pose[0].x);
	EXPECT_EQ(a->pose[1].x, before.pose[1].x);
	EXPECT_EQ(table("A").getNumber("x"), before.drawX);
}

// The first frame only fills the accumulator, the second runs two steps, so both stored poses come
// from real steps. About 0.0033 remains, which makes alpha 0.1: the drawn position lies a tenth of
// the way from the older pose to the newest.
TEST_F(GameLuaFrame, DrawnPoseBlendsTheTwoNewestStepsWithTheRemainder)
{
	box("A", 0.f, 0.f);
	run("setVelocity('A', 3, 0)");
	frame(0.02f);
	frame(0.05f);
	ASSERT_EQ(steps(), 2);

	// Repeats the host's order of additions and subtractions in float. The check below against the
	// double result only guards the expected size of alpha.
	const float alpha = (0.02f + 0.05f - STEP - STEP) / STEP;
	EXPECT_NEAR(alpha, (0.07 - 2.0 / 30.0) / (1.0 / 30.0), 1e-4);
	const Record* a = object("A");
	// The record holds two poses used in turn. The host's index names the newest, so 1 minus the
	// index is the step before it.
	const int newest = GameLuaInspector::poseIndex(*m_host);
	const float n = a->pose[newest].x;
	const float p = a->pose[1 - newest].x;
	EXPECT_GT(n, p);
	EXPECT_FLOAT_EQ(a->drawX, n * alpha + p * (1.f - alpha));
	// Never beyond the newest step.
	EXPECT_LT(a->drawX, n);
	EXPECT_EQ(table("A").getNumber("x"), a->drawX);
	EXPECT_FLOAT_EQ(table("A").getNumber("xVel"), 3.f);
}

// One and a half steps of time give one step and an alpha of 0.5. With a newest angle of -3.08 and
// an older one of 3.1, a plain blend would give about 0.01, pointing the body the opposite way.
// Taking a full turn off the older angle gives -3.18 first, and the blend is then -3.13.
TEST_F(GameLuaFrame, AngleBlendsAcrossTheHalfTurn)
{
	box("A", 0.f, 0.f);
	run("setRotation('A', 3.1) setAngularVelocity('A', 3)");
	frame(STEP * 1.5f);
	ASSERT_EQ(steps(), 1);
	const Record* a = object("A");
	const int newest = GameLuaInspector::poseIndex(*m_host);
	const float n = a->pose[newest].angle;
	const float p = a->pose[1 - newest].angle;
	// The body turned through pi: the newest angle is negative again.
	ASSERT_LT(n, -3.f);
	ASSERT_FLOAT_EQ(p, 3.1f);
	// Read from the host after the frame, so the expected blend uses the very remainder the frame
	// used.
	const float alpha = GameLuaInspector::stepAccumulator(*m_host) / STEP;
	EXPECT_FLOAT_EQ(a->drawAngle, n * alpha + (p - 2.f * PI) * (1.f - alpha));
	// Near the half turn, not half way round through 0.
	EXPECT_GT(std::fabs(a->drawAngle), 3.f);
}

TEST_F(GameLuaFrame, ASleepingBodyKeepsItsPoseAndTable)
{
	// The 99 is a marker: it survives only if the frame writes nothing into the table of a
	// sleeping body. The velocity given before shows that sleep, not a lack of speed, keeps the
	// pose.
	box("S", 0.f, 0.f);
	run("setVelocity('S', 3, 0) setSleeping('S', true) objects.world.S.x = 99");
	const Record before = *object("S");
	for (int i = 0; i < 3; ++i)
		frame(STEP);
	const Record* s = object("S");
	EXPECT_EQ(s->drawX, before.drawX);
	EXPECT_EQ(s->pose[0].x, before.pose[0].x);
	EXPECT_EQ(s->pose[1].x, before.pose[1].x);
	EXPECT_EQ(eval("objects.world.S.x"), "99");
	EXPECT_EQ(eval("hasAwakeObjects"), "false");
}

TEST_F(GameLuaFrame, TablesBetweenStepsUnlessTheWaterUpdated)
{
	// waterUpdate sees the state of the previous step of the same frame.
	box("A", 0.f, 0.f);
	// Replaces the fixture's waterUpdate, so these calls leave no letter in the log. Each call
	// adds a space and the x it finds in the table, which words() later splits.
	run("setVelocity('A', 3, 0) seen = ''\n"
		"function waterUpdate() seen = seen .. ' ' .. objects.world.A.x end");
	// Two steps, hence two recorded values. The first is still 0, because waterUpdate runs before
	// the results of its own step reach the table.
	frame(0.1f);
	const std::string moved = eval("seen");
	run("seen = '' g_waterUpdated = true");
	frame(0.1f);
	const std::string kept = eval("seen");
	// The second step of the first frame sees the first step's position; with
	// the water updated every step sees the drawn position of the last frame.
	const std::vector<std::string> first = words(moved);
	// This frame starts with just under one step in the accumulator, so it runs more than two
	// steps; the check therefore asks for at least two words and compares each with the first.
	const std::vector<std::string> second = words(kept);
	ASSERT_EQ(first.size(), 2u) << moved;
	EXPECT_EQ(first[0], "0");
	EXPECT_NE(first[1], "0");
	ASSERT_GE(second.size(), 2u) << kept;
	for (const std::string& w : second)
		EXPECT_EQ(w, second[0]) << kept;
}

TEST_F(GameLuaFrame, FrozenBelowTheLevelAndBeyondItsLimits)
{
	// The limits -2 and 10 apply to x. The box "low" has x 5, inside them, so only its y can
	// freeze it, while "left" and "right" have y 0 and can be frozen only by x. The ground breaks
	// both rules, yet its density of 0 exempts it.
	GameLuaInspector::setLevelLimits(*m_host, -2, 10);
	box("low", 5.f, 25.f);
	box("left", -5.f, 0.f);
	box("right", 12.f, 0.f);
	box("inside", 5.f, 0.f);
	box("ground", 30.f, 25.f, 0.f);
	frame(STEP);
	EXPECT_EQ(eval("objects.world.low.frozen"), "true");
	EXPECT_EQ(eval("objects.world.left.frozen"), "true");
	EXPECT_EQ(eval("objects.world.right.frozen"), "true");
	EXPECT_EQ(eval("objects.world.inside.frozen"), "nil");
	EXPECT_EQ(eval("objects.world.ground.frozen"), "nil");

	// Set again every frame; never cleared here.
	run("objects.world.left.frozen = false setPosition('low', 5, 5)");
	// The left box is still outside and is marked again. The low box was moved back to (5, 5) but
	// keeps its mark, so a script that rescues an object has to clear the field itself.
	frame(STEP);
	EXPECT_EQ(eval("objects.world.left.frozen"), "true");
	EXPECT_EQ(eval("objects.world.low.frozen"), "true");
}

TEST_F(GameLuaFrame, OnlyACounterClockwiseSpinMoves)
{
	struct Case
	{
		float		angularVelocity;
		bool		jointed;
		const char*	moving;
	};
	// The sign of the spin decides, not its size: -2 and 2 turn equally fast, but only 2 counts,
	// and a joint cancels even that. The body is awake in every case, also at spin 0, and has no
	// linear speed to pass the tolerance.
	const Case CASES[] = {
		{-2.f, false, "false"},
		{2.f, false, "true"},
		{2.f, true, "false"},
		{0.f, false, "false"},
	};
	for (const Case& c : CASES)
	{
		reset();
		box("A", 0.f, 0.f);
		if (c.jointed)
		{
			box("B", 3.f, 0.f);
			run("createJoint({type = 3, name = 'j', end1 = 'A', end2 = 'B', x1 = 0, y1 = 0})");
		}
		run("setAngularVelocity('A', " + std::to_string(c.angularVelocity) + ")");
		frame(STEP);
		EXPECT_EQ(eval("hasMovingObjects"), c.moving) << c.angularVelocity << " " << c.jointed;
		EXPECT_EQ(eval("hasAwakeObjects"), "true");
		EXPECT_EQ(eval("hasMovingObjectsAboveTolerance"), "false");
	}
}

TEST_F(GameLuaFrame, BirdsAndJointedBodiesNeverMoveAboveTolerance)
{
	struct Case
	{
		bool		bird;
		bool		jointed;
		float		speed;
		const char*	aboveTolerance;
		const char*	moving;
	};
	// Two thresholds are at work. The tolerance applies to the squared speed: 0.5 gives 0.25,
	// above 0.0005, while 0.02 gives 0.0004, below it. The plain moving flag needs far more, as
	// 0.5 does not set it and 5 does. A bird at 5 sets the moving flag but still not the tolerance
	// flag.
	const Case CASES[] = {
		{false, false, 0.5f, "true", "false"},
		{false, false, 0.02f, "false", "false"},
		{true, false, 0.5f, "false", "false"},
		{true, false, 5.f, "false", "true"},
		{false, true, 0.5f, "false", "false"},
		{false, false, 5.f, "true", "true"},
	};
	for (const Case& c : CASES)
	{
		reset();
		box("A", 0.f, 0.f, 1.f, c.bird);
		const std::string v = std::to_string(c.speed);
		if (c.jointed)
		{
			box("B", 3.f, 0.f);
			// B gets the same velocity as A, so the pair travels together and the joint has no
			// reason to slow A down. Otherwise a low speed, not the joint, could explain the false
			// flag.
			run("createJoint({type = 2, name = 'j', end1 = 'A', end2 = 'B', x1 = 0, y1 = 0, x2 = 0, y2 = 0}) "
				"setVelocity('B', " + v + ", 0)");
		}
		run("setVelocity('A', " + v + ", 0)");
		frame(STEP);
		EXPECT_EQ(eval("hasMovingObjectsAboveTolerance"), c.aboveTolerance)
			<< c.bird << " " << c.jointed << " " << c.speed;
		EXPECT_EQ(eval("hasMovingObjects"), c.moving) << c.bird << " " << c.jointed << " " << c.speed;
	}
}

TEST_F(GameLuaFrame, TheToleranceIsComparedInDouble)
{
	// A speed whose single-precision square is 0.0005f: not above 0.0005f in
	// float, but above 0.0005 in double.
	float v = 0.0223f;
	// Walks up one float at a time until the rounded square reaches the limit. The two asserts
	// then make sure that it landed on 0.0005f itself and that this float, widened to double, lies
	// above 0.0005.
	while (v * v < 0.0005f)
		v = std::nextafter(v, 1.f);
	ASSERT_EQ(v * v, 0.0005f);
	ASSERT_GT(static_cast<double>(v * v), 0.0005);
	box("A", 0.f, 0.f);
	// Set on the body directly: the six decimals of std::to_string would change the value and the
	// square would miss the limit.
	object("A")->body->SetLinearVelocity(b2Vec2(v, 0.f));
	frame(STEP);
	// Confirms that the step left the speed untouched; without this the flag could be true for
	// another speed.
	ASSERT_EQ(object("A")->body->GetLinearVelocity().LengthSquared(), 0.0005f);
	EXPECT_EQ(eval("hasMovingObjectsAboveTolerance"), "true");
}

TEST_F(GameLuaFrame, WithoutObjectsEveryFlagIsFalse)
{
	// Starts from true, so the false values can only come from the frame, which writes the flags
	// even when there is nothing to examine.
	run("hasMovingObjects = true hasAwakeObjects = true hasMovingObjectsAboveTolerance = true");
	frame(STEP);
	EXPECT_EQ(eval("hasMovingObjects"), "false");
	EXPECT_EQ(eval("hasAwakeObjects"), "false");
	EXPECT_EQ(eval("hasMovingObjectsAboveTolerance"), "false");
}

TEST_F(GameLuaFrame, PhysicsDisabledSkipsTheStepsAndKeepsTheAccumulator)
{
	box("A", 0.f, 0.f);
	run("setVelocity('A', 3, 0)");
	frame(0.05f);
	const float accumulator = GameLuaInspector::stepAccumulator(*m_host);
	const float x = object("A")->drawX;
	// The string 'kept' is a value the frame would never write itself, so finding it afterwards
	// proves that the motion summary was skipped, not recomputed.
	run("setPhysicsEnabled(false) log = '' hasMovingObjects = 'kept'");
	EXPECT_EQ(eval("isPhysicsEnabled()"), "false");
	frame(0.1f);
	EXPECT_EQ(eval("log"), "u(0.1,0.1)");
	EXPECT_EQ(GameLuaInspector::stepAccumulator(*m_host), accumulator);
	EXPECT_EQ(object("A")->drawX, x);
	EXPECT_EQ(eval("hasMovingObjects"), "kept");

	// On again, from the stored accumulator.
	run("setPhysicsEnabled(true)");
	EXPECT_EQ(eval("isPhysicsEnabled()"), "true");
	// The stored remainder of about 0.0167 plus one step gives 0.05, enough for a single step and
	// a total of two. Had the 0.1 of the disabled frame been added, four steps would run here and
	// the total would be five.
	frame(STEP);
	EXPECT_EQ(steps(), 2);
}

TEST_F(GameLuaFrame, SmallNatives)
{
	run("setPhysicsSimulationScale(2.5) setEditing(true)");
	EXPECT_EQ(GameLuaInspector::physicsSimulationScale(*m_host), 2.5f);
	EXPECT_TRUE(GameLuaInspector::editing(*m_host));
	run("setEditing(false)");
	EXPECT_FALSE(GameLuaInspector::editing(*m_host));
}

TEST_F(GameLuaFrame, VelocityOverrideAfterTheNextStep)
{
	circle("bird", 0.f, 0.5f, 1.f);
	run("createCircle('b', '', 5, 0, 0.5, 1, 0.5, 0, true, 1)");
	// Only the flag passed to createCircle makes a bird. The circle named "bird" was created
	// without it, so it is not listed and, further down, is no bullet.
	ASSERT_EQ(GameLuaInspector::birdObjects(*m_host).size(), 1);
	Record* bird = object("b");
	// Written straight into the record. The frame has to run a step before the override takes
	// hold, and it clears the pending flag so that the velocity is forced once only.
	bird->velocityOverride = math::float2(4.f, -1.f);
	bird->velocityOverridePending = true;
	frame(STEP);
	EXPECT_FALSE(bird->velocityOverridePending);
	EXPECT_FLOAT_EQ(bird->body->GetLinearVelocity().x, 4.f);
	EXPECT_FLOAT_EQ(bird->body->GetLinearVelocity().y, -1.f);
	// A bird in flight is a bullet.
	EXPECT_TRUE(bird->body->IsBullet());
	EXPECT_FALSE(object("bird")->body->IsBullet());
}

TEST_F(GameLuaFrame, APlainJointPartnerBreaksAfterItsTimer)
{
	box("A", 0.f, 0.f);
	box("B", 3.f, 0.f);
	// No destroyTimer is given, so removing A starts B's timer at the default of 1 second. Three
	// frames of 0.25 leave 0.25 on it and the fourth uses it up; these numbers are exact in
	// binary, so no rounding shifts the frame in which it ends.
	run("createJoint({type = 5, name = 'J', end1 = 'A', end2 = 'B'}) removeObject('A')");
	ASSERT_TRUE(object("B")->destroyTimerActive);
	ASSERT_EQ(object("B")->destroyTimer, 1.f);
	for (int i = 0; i < 3; ++i)
		frame(0.25f);
	EXPECT_EQ(eval("objects.world.B.strength"), "nil");
	EXPECT_EQ(eval("deadBlocks.B"), "nil");
	frame(0.25f);
	EXPECT_EQ(eval("objects.world.B.strength"), "0");
	// rawequal compares identity: deadBlocks must hold the same table as objects.world, not a
	// copy, so a change made through one is seen through the other.
	EXPECT_EQ(eval("_G.rawequal(deadBlocks.B, objects.world.B)"), "true");
	EXPECT_FALSE(object("B")->destroyTimerActive);
	// Once.
	run("deadBlocks.B = nil");
	frame(0.25f);
	EXPECT_EQ(eval("deadBlocks.B"), "nil");
}

TEST_F(GameLuaFrame, ATimerWithoutABoundDeadBlocksTableIsAScriptError)
{
	box("A", 0.f, 0.f);
	box("B", 3.f, 0.f);
	// The timer of 0.01 is shorter than one step, so the single frame below is sure to reach the
	// end of it. Binding again after deadBlocks is set to nil is what leaves the host without the
	// table.
	run("createJoint({type = 5, name = 'J', end1 = 'A', end2 = 'B', destroyTimer = 0.01}) removeObject('A')"
		" deadBlocks = nil");
	GameLuaInspector::bindLevelTables(*m_host);
	try
	{
		frame(STEP);
		FAIL() << "no error";
	}
	catch (const lua::LuaException& e)
	{
		EXPECT_THAT(e.getMessage().format().c_str(), HasSubstr("deadBlocks"));
	}
}

TEST_F(GameLuaFrame, JointAnchorsAreWrittenExceptForCoordType2)
{
	box("A", 0.f, 0.f);
	box("B", 3.f, 0.f);
	// The bodies are moved after the joints are made, so J0's anchors must change with them. J2
	// has coordType 2 and keeps the numbers the script gave, here 0.25 and 0, since the frame does
	// not write to it.
	run("createJoint({type = 1, name = 'J0', end1 = 'A', end2 = 'B'})\n"
		"createJoint({type = 1, name = 'J2', end1 = 'A', end2 = 'B', coordType = 2, x1 = 0.25, y1 = 0, x2 = 0, y2 = 0})\n"
		"setPosition('A', 1, 2) setPosition('B', 4, 2)");
	frame(STEP);
	const lang::Array<GameLuaInspector::Joint>& joints = GameLuaInspector::joints(*m_host);
	ASSERT_EQ(joints.size(), 2);
	const b2Vec2 a = joints[0].joint->GetAnchorA();
	const b2Vec2 b = joints[0].joint->GetAnchorB();
	const lua::LuaTable j0 = m_host->getTable("objects").getTable("joints").getTable("J0");
	EXPECT_EQ(j0.getNumber("x1"), a.x);
	EXPECT_EQ(j0.getNumber("y1"), a.y);
	EXPECT_EQ(j0.getNumber("x2"), b.x);
	EXPECT_EQ(j0.getNumber("y2"), b.y);
	// Only near 2, because the solver may shift the bodies a little during the step. The exact
	// checks above compare the table with the joint's own anchors instead.
	EXPECT_NEAR(a.y, 2.f, 0.1f);
	EXPECT_EQ(eval("objects.joints.J2.x1"), "0.25");
	EXPECT_EQ(eval("objects.joints.J2.y1"), "0");
}

TEST_F(GameLuaFrame, TouchesAreKeyedByTheirIdAsText)
{
	// Lua treats the number 3 and the string '3' as different keys, so a script that indexes
	// touches with a number finds nothing. The negative id shows that the sign is part of the key.
	m_app->touchBegan(framework::TouchEvent(3, 10, 20));
	m_app->touchBegan(framework::TouchEvent(-7, 30, 40));
	frame(0.f);
	EXPECT_EQ(eval("touches['3'].x"), "10");
	EXPECT_EQ(eval("touches['3'].y"), "20");
	EXPECT_EQ(eval("touches['-7'].y"), "40");
	EXPECT_EQ(eval("touches[3]"), "nil");
	EXPECT_EQ(eval("touchcount"), "2");
	// Takes no id and ends both touches; the next frame has to remove the old entries from the
	// table as well as reset the count.
	m_app->touchCancel();
	frame(0.f);
	EXPECT_EQ(eval("touchcount"), "0");
	EXPECT_EQ(eval("touches['3']"), "nil");
}

TEST_F(GameLuaFrame, ScreenSizeAndTheZoomNudge)
{
	m_context->m_width = 800;
	m_context->m_height = 600;
	// While m_zoom and m_zoomAtWheel differ, each frame raises zoomLevel, here to 0.5 and then to
	// 1. Once they are equal the value stays where it is.
	m_appState.m_zoom = 2.f;
	m_appState.m_zoomAtWheel = 1.f;
	frame(0.f);
	EXPECT_EQ(eval("screenWidth"), "800");
	EXPECT_EQ(eval("screenHeight"), "600");
	EXPECT_EQ(eval("zoomLevel"), "0.5");
	// Repeats until the two are equal.
	frame(0.f);
	EXPECT_EQ(eval("zoomLevel"), "1");
	m_appState.m_zoomAtWheel = 2.f;
	frame(0.f);
	EXPECT_EQ(eval("zoomLevel"), "1");
}

TEST_F(GameLuaFrame, WorldScaleSetsTheApplicationZoom)
{
	// Both zoom values are set together, so a scale chosen by a script does not trigger the
	// zoomLevel nudge in the next frame.
	run("setWorldScale(3)");
	EXPECT_EQ(m_appState.m_zoom, 3.f);
	EXPECT_EQ(m_appState.m_zoomAtWheel, 3.f);
	EXPECT_EQ(GameLuaInspector::worldScale(*m_host), 3.f);
	EXPECT_EQ(GameLuaInspector::minWorldScale(*m_host), 1.f);
	run("minWorldScale = 0.5 setWorldScale(0.75)");
	EXPECT_EQ(GameLuaInspector::minWorldScale(*m_host), 0.5f);
	EXPECT_EQ(m_appState.m_zoom, 0.75f);
	// The global is read again at each call, and a value that is not a number counts as 1, as does
	// a missing one.
	run("minWorldScale = 'x' setWorldScale(1)");
	EXPECT_EQ(GameLuaInspector::minWorldScale(*m_host), 1.f);

	// Without an application state only the host's values change.
	m_host->setAppState(nullptr);
	// The application keeps the zoom of 1 from the previous call, and the frame that follows must
	// also cope with the missing state.
	run("setWorldScale(4)");
	EXPECT_EQ(GameLuaInspector::worldScale(*m_host), 4.f);
	EXPECT_EQ(m_appState.m_zoom, 1.f);
	frame(0.f);
}

// The view (zoom and origin) takes finite numbers only, and a zoom above 0:
// anything else is refused and changes nothing.
TEST_F(GameLuaFrame, TheViewRefusesNumbersThatAreNotFinite)
{
	// Known values that differ from anything the cases pass, so even a partly applied call would
	// show.
	run("setWorldScale(2) setTopLeft(10, 20)");
	const struct
	{
		const char*	chunk;
		const char*	message;
	} CASES[] = {
		{"setWorldScale(0/0)", "setWorldScale: scale must be a finite number"},
		{"setWorldScale(1/0)", "setWorldScale: scale must be a finite number"},
		{"setWorldScale(0)", "setWorldScale: scale must be above 0"},
		{"setWorldScale(-1)", "setWorldScale: scale must be above 0"},
		{"setTopLeft(0/0, 0)", "setTopLeft: x must be a finite number"},
		{"setTopLeft(0, -1/0)", "setTopLeft: y must be a finite number"},
	};
	for (const auto& c : CASES)
	{
		try
		{
			run(c.chunk);
			ADD_FAILURE() << "no error: " << c.chunk;
		}
		catch (const lang::Exception& e)
		{
			EXPECT_THAT(e.getMessage().format().c_str(), HasSubstr(c.message)) << c.chunk;
		}
		// All the values are compared after each case. For setTopLeft(0, -1/0) the x is valid, yet
		// the old 10 must remain: both coordinates are checked before either is stored.
		EXPECT_EQ(GameLuaInspector::worldScale(*m_host), 2.f) << c.chunk;
		EXPECT_EQ(m_appState.m_zoom, 2.f) << c.chunk;
		EXPECT_EQ(GameLuaInspector::topLeftX(*m_host), 10.f) << c.chunk;
		EXPECT_EQ(GameLuaInspector::topLeftY(*m_host), 20.f) << c.chunk;
	}
}

TEST_F(GameLuaFrame, CaptureScreenIsARequest)
{
	EXPECT_FALSE(m_host->captureRequested());
	// The call only records the file name and raises a flag, which stays up until
	// clearCaptureRequest is called.
	run("captureScreen('shot.png')");
	EXPECT_TRUE(m_host->captureRequested());
	EXPECT_EQ(m_host->captureFileName(), "shot.png");
	m_host->clearCaptureRequest();
	EXPECT_FALSE(m_host->captureRequested());
}

TEST_F(GameLuaFrame, VersionResultsAreDeliveredOnce)
{
	// Physics is switched off to keep the step letters and the c out of the log. What remains
	// shows the order: the version, then the update notice, then update, and in the second frame
	// update alone.
	run("function latestVersionNumberReceived(v, extra) log = log .. 'v(' .. v .. ',' .. extra .. ')' end\n"
		"function updateAvailable(a) log = log .. 'n(' .. _G.tostring(a) .. ')' end\n"
		"setPhysicsEnabled(false)");
	GameLuaInspector::setLatestVersion(*m_host, "2.1", "x");
	GameLuaInspector::setUpdateAvailable(*m_host, true);
	frame(0.f);
	frame(0.f);
	EXPECT_EQ(eval("log"), "v(2.1,x)n(true)u(0,0)u(0,0)");
}

TEST_F(GameLuaFrame, ResizeHandleInAWindowOnly)
{
	// A sheet with the handle, pivot at its bottom-right corner.
	const std::string folder = m_root + "/sheet";
	std::filesystem::create_directories(folder);
	content::RgbaCanvas(32, 32, 0xFFFFFFFFu).savePng(folder + "/resizer.png");
	content::SheetData sheet;
	sheet.image = "resizer.png";
	sheet.sprites.push_back({"RESIZER", 0, 0, 16, 16, 16, 16});
	{
		// The inner block closes the stream before the sheet is loaded from the same file;
		// otherwise the data might not be fully written yet.
		io::FileOutputStream out((folder + "/resizer.dat").c_str());
		sheet.writeContainer(out);
	}
	m_res->getResources()->createSpriteSheet((folder + "/resizer.dat").c_str(), false);

	// Deliberately unlike the defaults, so a draw that inherited this state would fail the checks
	// on alpha and translation below.
	m_context->m_renderState.m_alpha = 0.5f;
	m_context->m_renderState.m_translation = math::float2(7.f, 8.f);
	m_context->clearLog();
	frame(0.f);
	const std::vector<const testgr::Call*> draws = m_context->calls("Image::draw");
	ASSERT_EQ(draws.size(), 1u);
	// At (width, height) less the pivot, with the default 2D state.
	EXPECT_EQ(draws[0]->args[0], 640 - 16);
	EXPECT_EQ(draws[0]->args[1], 480 - 16);
	EXPECT_EQ(draws[0]->state.m_alpha, 1.f);
	EXPECT_EQ(draws[0]->state.m_translation.x, 0.f);
	EXPECT_EQ(draws[0]->state.m_clipRect.left(), -32000);

	m_os.fullscreen = true;
	m_context->m_renderState.m_alpha = 0.5f;
	m_context->clearLog();
	frame(0.f);
	EXPECT_EQ(m_context->count("Image::draw"), 0);
	// In full screen the handle is not drawn and the state is not reset for it either, so the
	// alpha of 0.5 survives.
	EXPECT_EQ(m_context->m_renderState.m_alpha, 0.5f);
}

// Rolling sounds ---------------------------------------------------------------

namespace
{

/** Rolling circles on a started audio output with a constant looping clip "roll". */
class GameLuaRolling : public GameLuaFrame
{
protected:
	// Level of each sample in the clip. Since the clip is constant, a mixed sample divided by this
	// gives the volume wherever playback stands: 2000 would mean 0.25.
	static const int SAMPLE = 8000;

	void SetUp() override
	{
		GameLuaFrame::SetUp();
		run("_G.res.createAudioOutput(1, 16, 22050)");
		game::Resources* resources = m_res->getResources();
		ASSERT_NE(resources->getAudioOutput(), nullptr);
		// One second of sound; the size passed on is in bytes, two per 16-bit sample.
		std::vector<int16_t> pcm(22050, SAMPLE);
		resources->createAudio("roll", pcm.data(), int(pcm.size() * 2), audio::AudioConfiguration(1, 16, 22050));
		ASSERT_TRUE(resources->startAudioOutput());
	}

	audio::AudioOutput* output()					{return m_res->getResources()->getAudioOutput();}

	/** A rolling circle: rolling sound "roll", spinning at w. */
	void roller( const std::string& name, float x, float radius, float density, float w )
	{
		circle(name, x, radius, density);
		object(name.c_str())->rollingSound = "roll";
		run("setAngularVelocity('" + name + "', " + std::to_string(w) + ")");
	}

	/** The volume the frame gives a circle: |w| x radius / 400 x mass, capped at 1. */
	double volumeOf( const char* name )
	{
		// Reads the spin from the body as it is now, not as roller() set it, so a change made by
		// the step is included. A spin of 40 with radius 1 and mass 3.14 gives 0.314.
		const Record* r = object(name);
		const double v = std::fabs(r->body->GetAngularVelocity()) * r->radius / 400.0 * r->body->GetMass();
		return v < 1.0 ? v : 1.0;
	}

	/** The volume of the playing voice, measured by mixing it (the output stopped first). */
	double playedVolume()
	{
		// The order matters: stopping the output keeps it from mixing at the same time, and
		// flushing the queue brings waiting clips and volume changes into the mixer before it is
		// read. The output stays stopped, so this belongs at the end of a test or before a reset.
		output()->stopOutput();
		audio::AudioMixer& mixer = output()->impl()->mixer();
		mixer.flushQueueAndRemoveEndedClips();
		int16_t out[16] = {};
		mixer.mixUnlimited16(audio::AudioConfiguration(1, 16, 22050), out, sizeof(out));
		return double(out[0]) / SAMPLE;
	}
};

} // namespace

TEST_F(GameLuaRolling, TheLargerVolumeOfOneSoundPlaysCappedAtOne)
{
	struct Case
	{
		float	density2;
		bool	capped;
	};
	const Case CASES[] = {{1.f, false}, {10.f, true}};
	for (const Case& c : CASES)
	{
		reset();
		roller("c1", 0.f, 1.f, 1.f, 40.f);
		// Both circles share one sound and must yield one voice at the larger volume, not the sum.
		// The tenfold density raises the mass of the second, which pushes its volume past 1 and
		// into the cap.
		roller("c2", 5.f, 1.f, c.density2, 80.f);
		frame(STEP);
		EXPECT_TRUE(m_res->getResources()->isAudioPlaying("roll"));
		const double expected = std::max(volumeOf("c1"), volumeOf("c2"));
		if (c.capped)
			EXPECT_EQ(expected, 1.0);
		else
			EXPECT_LT(expected, 1.0);
		EXPECT_NEAR(playedVolume(), expected, 2.0 / 4096 + 1.0 / SAMPLE) << c.density2;
	}
}

TEST_F(GameLuaRolling, StopsTheFrameAfterTheObjectsRest)
{
	roller("c1", 0.f, 1.f, 1.f, 40.f);
	roller("c2", 5.f, 1.f, 1.f, 20.f);
	frame(STEP);
	EXPECT_TRUE(m_res->getResources()->isAudioPlaying("roll"));
	// Still rolling: the same voice, its volume changed.
	frame(STEP);
	EXPECT_TRUE(m_res->getResources()->isAudioPlaying("roll"));
	// Both have to sleep, since one circle still rolling would keep the shared sound alive. The
	// frame after that finds no roller and stops the voice, and a further frame must leave it
	// stopped.
	run("setSleeping('c1', true) setSleeping('c2', true)");
	frame(STEP);
	EXPECT_FALSE(m_res->getResources()->isAudioPlaying("roll"));
	frame(STEP);
	EXPECT_FALSE(m_res->getResources()->isAudioPlaying("roll"));
}

TEST_F(GameLuaFrame, RollingWithoutAnAudioOutputPlaysNothing)
{
	// Uses the plain fixture, which creates no audio output. Two frames are run because the second
	// meets a sound that was already wanted in the frame before.
	circle("c1", 0.f, 1.f, 1.f);
	object("c1")->rollingSound = "roll";
	run("setAngularVelocity('c1', 40)");
	EXPECT_NO_THROW(frame(STEP));
	EXPECT_NO_THROW(frame(STEP));
}

TEST_F(GameLuaRolling, AudioComesBackWhenTheScriptsEnabledIt)
{
	struct Case
	{
		bool		active;
		const char*	enabled;
		bool		started;
	};
	// The output restarts only if the application's audio is active and the setting is the boolean
	// true. The number 1 counts as true in a Lua condition but is not accepted here, and nil
	// leaves the output stopped.
	const Case CASES[] = {
		{true, "true", true},
		{false, "true", false},
		{true, "false", false},
		{true, "1", false},
		{true, "nil", false},
	};
	for (const Case& c : CASES)
	{
		reset();
		// SetUp has started the output, so it must be stopped first for a restart to be visible.
		output()->stopOutput();
		m_appState.m_audioActive = c.active;
		run(std::string("settings.audioEnabled = ") + c.enabled);
		frame(0.f);
		EXPECT_EQ(output()->isStarted(), c.started) << c.active << " " << c.enabled;
	}
}
