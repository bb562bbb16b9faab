// Level loading: the old level goes whatever the new file holds; a level is
// taken only when its filename entry names its own file; contacts do no
// damage while the level changes and do again afterwards.
#include "support/gamehost/GameHostFixture.h"

#include "Box2DCompat.h"
#include "HostLog.h"
#include "Particles.h"

#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lua/LuaException.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using gamehosttest::DebugLog;
using gamehosttest::GameHostFixture;
using gamehosttest::HostLogCapture;
using testing::HasSubstr;
using testing::StartsWith;

namespace
{

// What the debug log holds after a loadLevel() call that got as far as reading its file. The order
// matters: the physics objects are removed before the file is read, so a refused file leaves the
// same three lines as an accepted one and the old level is gone in both cases.
const char LOADED[] = "Loading blocks...\nRemoving physics objects...\nLoading level from file...\n";
/** The start of the host's log line for levels/level1.lua; the reason follows. */
const char FAILED[] = "Unable to load level levels/level1.lua: ";

// Gives each test a host with an empty physics world, a level1.lua that loads, and a loadedObjects
// table marked previous = true. A test tells from that mark whether loadLevel() put a new table in
// place or kept the old one.
class GameLuaLevel : public GameHostFixture
{
protected:
	void SetUp() override
	{
		GameHostFixture::SetUp();
		writeDataFile("scripts/blocks.lua", "damageFactors = {}");
		writeDataFile("scripts/particles.lua", "particles = {}");
		writeDataFile("levels/level1.lua", "filename = 'level1.lua' theme = 'meadow'");
		makeHost();
		// The empty functions are there for the host to call by name. Gravity is 0 so that bodies
		// move only by the velocities a test sets.
		run("function calculatePlaytime() end\n"
			"scriptPath = 'scripts'\n"
			"objects.world = {}\n"
			"objects.joints = {}\n"
			"deadBlocks = {}\n"
			"loadedObjects = {previous = true}\n"
			"function applyForcesAtPhysicsStep() end function waterUpdate() end function removeBlocks() end\n"
			"function clearLuaForceFunctions() end function update() end\n"
			"setWorldGravity(0, 0)\n");
	}

	// Lets a test with a table of cases start each one afresh, since gtest runs SetUp() and
	// TearDown() once per test. SetUp() writes level1.lua again, so a case must write its own file
	// after this call, not before.
	void reset()							{TearDown(); SetUp();}
	/** The log's lines of level loading (without the lines of exceptions being made). */
	static std::string levelLines( const DebugLog& log )
	{
		// Gathers characters up to each newline, then keeps or drops the whole line by its start:
		// "Created Throwable x\nLoading blocks...\n" gives "Loading blocks...\n".
		std::string lines;
		std::string line;
		for (char c : log.text())
		{
			line += c;
			if (c != '\n')
				continue;
			if (line.rfind("Created Throwable", 0) != 0)
				lines += line;
			line.clear();
		}
		// A last line without a newline is added unfiltered, so cut-off output still shows in a
		// comparison. When the log ends in a newline this adds nothing.
		return lines + line;
	}

	int objectCount()						{return GameLuaInspector::objects(*m_host).size();}

	/** Two boxes A and B on a type-3 and a type-5 joint, and a bird circle. */
	void makeLevel()
	{
		// The joints name A and B as their ends, so the boxes are created first. The bird counts
		// twice, among the three objects and in the list of birds.
		run("createBox('A', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
			"createBox('B', '', 3, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
			"createCircle('bird', '', 6, 0, 0.5, 1, 0.5, 0, true, 1)\n"
			"createJoint({type = 3, name = 'j', end1 = 'A', end2 = 'B', x1 = 0, y1 = 0})\n"
			"createJoint({type = 5, name = 'p', end1 = 'A', end2 = 'B'})\n");
		// A failing ASSERT leaves only this helper; the calling test goes on.
		ASSERT_EQ(objectCount(), 3);
		ASSERT_EQ(GameLuaInspector::joints(*m_host).size(), 1);
		ASSERT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 1);
		ASSERT_EQ(GameLuaInspector::birdObjects(*m_host).size(), 1);
	}

	// Looks at the host's own lists and at the Box2D world, because a body or joint dropped from a
	// list but not destroyed would show only in the world's counts.
	void expectLevelRemoved()
	{
		EXPECT_EQ(objectCount(), 0);
		EXPECT_EQ(GameLuaInspector::joints(*m_host).size(), 0);
		EXPECT_EQ(GameLuaInspector::plainJoints(*m_host).size(), 0);
		EXPECT_EQ(GameLuaInspector::birdObjects(*m_host).size(), 0);
		EXPECT_EQ(GameLuaInspector::world(*m_host)->GetBodyCount(), 0);
		EXPECT_EQ(GameLuaInspector::world(*m_host)->GetJointCount(), 0);
	}
};

} // namespace

TEST_F(GameLuaLevel, AMatchingFileBecomesTheLoadedObjects)
{
	makeLevel();
	DebugLog log;
	HostLogCapture hostLog;
	run("loadLevel('levels/level1')");
	EXPECT_EQ(levelLines(log), LOADED);
	EXPECT_EQ(hostLog.text(), "");
	EXPECT_EQ(eval("loadedObjects.theme"), "meadow");
	// A nil here shows that the table was replaced; merging the file into the old one would have
	// kept the mark.
	EXPECT_EQ(eval("loadedObjects.previous"), "nil");
	// The file has no world or joints entries, so the counts must be 0 after a successful load
	// too.
	expectLevelRemoved();
	EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host));
}

TEST_F(GameLuaLevel, AnyOtherFileKeepsThePreviousLevelTableButNotItsObjects)
{
	struct Case
	{
		const char*	content;
		const char*	note;
		/** The reason in the host's log line (its start, for a Lua error). */
		std::string	reason;
	};
	const std::string OTHER_NAME = "its filename entry is not \"level1.lua\"";
	// The filename entry must match byte for byte. In the case with a zero byte, the doubled
	// backslash hands Lua the escape \0, which makes a string of 11 bytes against the 10 of
	// level1.lua; a comparison that stopped at the first zero would take it. A null content stands
	// for a file that does not exist.
	const Case CASES[] = {
		{"filename = 'level2.lua' theme = 'x'", "another name", OTHER_NAME},
		{"filename = 'Level1.lua' theme = 'x'", "another letter case", OTHER_NAME},
		{"filename = 'level1' theme = 'x'", "no suffix", OTHER_NAME},
		{"filename = 'levels/level1.lua' theme = 'x'", "with its folder", OTHER_NAME},
		{"filename = 'level1.lua\\0' theme = 'x'", "a longer byte string", OTHER_NAME},
		{"filename = 5 theme = 'x'", "not a string", OTHER_NAME},
		{"theme = 'x'", "no filename", OTHER_NAME},
		{"theme = ", "broken text", "Error while compiling Lua: "},
		{nullptr, "no file", "(the file's name, taken in the fixture's new folder)"},
	};
	for (const Case& c : CASES)
	{
		reset();
		// For the null case the file written by SetUp() is removed. Its expected reason is put
		// together further down, because it holds a path in the folder of the current fixture; the
		// text in the table is not compared.
		if (c.content)
			writeDataFile("levels/level1.lua", c.content);
		else
			std::filesystem::remove(dataPath("levels/level1.lua"));
		makeLevel();
		DebugLog log;
		HostLogCapture hostLog;
		run("loadLevel('levels/level1')");
		EXPECT_EQ(levelLines(log), LOADED) << c.note;
		// One line that names the file and says why.
		const std::string reason = c.content ? c.reason :
			"Failed to open " + dataPath("levels/level1.lua") + " with errno 2\n";
		// Only the start is compared, as a Lua compile error goes on with details of its own.
		EXPECT_THAT(hostLog.text(), StartsWith(FAILED + reason)) << c.note;
		// The first newline must be the last character, so there is exactly one line. For an empty
		// log both sides would be npos and agree, so it is the check above that demands a line at
		// all.
		EXPECT_EQ(hostLog.text().find('\n'), hostLog.text().size() - 1) << c.note << ": " << hostLog.text();
		EXPECT_EQ(eval("loadedObjects.previous"), "true") << c.note;
		expectLevelRemoved();
		EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host)) << c.note;
	}
}

TEST_F(GameLuaLevel, APlainTextFileIsRefused)
{
	// writeFile() stores the text as it is, unlike writeDataFile(). The filename entry is the
	// right one, so the refusal comes from the form of the file and not from its content.
	writeFile(dataPath("levels/level1.lua"), "filename = 'level1.lua'");
	HostLogCapture log;
	run("loadLevel('levels/level1')");
	EXPECT_EQ(eval("loadedObjects.previous"), "true");
	EXPECT_EQ(log.text(), FAILED + dataPath("levels/level1.lua") + " does not decrypt with the data key\n");
}

TEST_F(GameLuaLevel, ResetsTheClockTheStepsAndTheTables)
{
	makeLevel();
	// Every value is moved away from what loadLevel() should leave. With both tables nil, finding
	// them afterwards proves that their scripts were read again.
	run("setMaxTranslation(5) setPhysicsEnabled(true) blockTable = nil particleTable = nil");
	GameLuaInspector::bindLevelTables(*m_host);
	m_host->update(0.05f);
	// Without these two checks the zeros expected after the load could be values that had never
	// changed.
	ASSERT_GT(GameLuaInspector::levelTime(*m_host), 0.f);
	ASSERT_GT(GameLuaInspector::stepAccumulator(*m_host), 0.f);
	for (int i = 0; i < 6; ++i)
	{
		GameLuaInspector::trajectoryPoints(*m_host, i).add(math::float2(1.f, 2.f));
		GameLuaInspector::trajectoryPuffs(*m_host, i).add(math::float2(1.f, 2.f));
	}

	run("loadLevel('levels/level1')");
	EXPECT_EQ(GameLuaInspector::levelTime(*m_host), 0.f);
	EXPECT_EQ(GameLuaInspector::stepAccumulator(*m_host), 0.f);
	EXPECT_EQ(b2_maxTranslation, 2.0f);
	// The square is a value of its own and must go back together with the limit: 2 * 2 = 4, where
	// the limit of 5 would give 25.
	EXPECT_EQ(b2_maxTranslationSquared, 4.0f);
	for (int i = 0; i < 6; ++i)
	{
		EXPECT_EQ(GameLuaInspector::trajectoryPoints(*m_host, i).size(), 0);
		EXPECT_EQ(GameLuaInspector::trajectoryPuffs(*m_host, i).size(), 0);
	}
	// The block and particle tables are read again and bound with the world and dead blocks.
	EXPECT_EQ(eval("_G.type(blockTable.damageFactors)"), "table");
	EXPECT_EQ(eval("_G.type(particleTable.particles)"), "table");
	// Keeps a second reference to each table in Lua. A marker written through the host's handle
	// and read through that reference shows that both are the same table, not a copy. Each table
	// gets another number, so a handle bound to the wrong table shows up.
	run("__world = objects.world __dead = deadBlocks __blocks = blockTable");
	EXPECT_TRUE(GameLuaInspector::worldTable(*m_host).isValid());
	lua::LuaTable world = GameLuaInspector::worldTable(*m_host);
	world.setNumber("marker", 1.f);
	EXPECT_EQ(eval("__world.marker"), "1");
	lua::LuaTable dead = GameLuaInspector::deadBlocksTable(*m_host);
	dead.setNumber("marker", 2.f);
	EXPECT_EQ(eval("__dead.marker"), "2");
	lua::LuaTable blocks = GameLuaInspector::blockTable(*m_host);
	blocks.setNumber("marker", 3.f);
	EXPECT_EQ(eval("__blocks.marker"), "3");
}

TEST_F(GameLuaLevel, MissingBlockAndDeadTablesLeaveTheirHandlesUnbound)
{
	std::filesystem::remove(dataPath("scripts/blocks.lua"));
	run("deadBlocks = nil blockTable = nil");
	// The missing script is reported, but the load goes on to the level file, as the new theme
	// shows. Both tables were set to nil beforehand, so there is nothing left for the handles to
	// bind to.
	EXPECT_EQ(runPrinting("loadLevel('levels/level1')"),
		"EXCEPTION: Failed to open " + dataPath("scripts/blocks.lua") + " with errno 2\n");
	EXPECT_EQ(eval("loadedObjects.theme"), "meadow");
	EXPECT_FALSE(GameLuaInspector::deadBlocksTable(*m_host).isValid());
	EXPECT_FALSE(GameLuaInspector::blockTable(*m_host).isValid());
}

TEST_F(GameLuaLevel, TheLoadingFlagIsUpWhileTheLevelChanges)
{
	// The lines of the debug log and of the host's log come from inside
	// loadLevel: each sees the flag.
	struct Seen
	{
		GameLua*			host;
		std::vector<bool>	flags;
	} seen = {m_host, {}};
	// The lambda captures nothing, so that it converts to a plain function pointer; the host and
	// the list of flags come in through the user pointer.
	const auto sink = []( const char* text, void* user )
	{
		Seen* s = static_cast<Seen*>(user);
		if (std::string(text).rfind("Created Throwable", 0) != 0)
			s->flags.push_back(GameLuaInspector::loadingLevel(*s->host));
	};
	lang::Debug::setSink(sink, &seen);
	HostLog::setSink(sink, &seen);
	writeDataFile("levels/level2.lua", "filename = 'other.lua'");
	run("loadLevel('levels/level1') loadLevel('levels/level2')");
	// Both sinks point at the local variable seen, so they are taken off before it goes out of
	// scope.
	lang::Debug::setSink(nullptr, nullptr);
	HostLog::setSink(nullptr, nullptr);
	// Seven lines: three debug lines for each of the two loads, and one host line for level2.lua,
	// whose filename entry is wrong. One flag that is down, or one line more or less, fails the
	// comparison.
	EXPECT_EQ(seen.flags, std::vector<bool>(7, true));
	EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host));
}

TEST_F(GameLuaLevel, AfterAFailureTheFlagIsDownAndContactsDoDamage)
{
	makeLevel();
	// A number in place of the world table makes loadLevel() throw partway, so the flag has to
	// come down on the way out of an exception as well.
	run("objects.world = 5");
	EXPECT_THROW(run("loadLevel('levels/level1')"), lua::LuaException);
	EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host));
	// The objects are still there: the failure came before they were removed.
	EXPECT_EQ(objectCount(), 3);

	// Puts the tables right and loads again before making the boxes, since the load removes
	// whatever objects exist. C and D overlap from the start and drive at each other, so a single
	// step is enough for a damaging contact.
	run("objects.world = {} objects.joints = {}\n"
		"scoreTable = {blocks = {score = 0}}\n"
		"log = ''\n"
		"function blockCollision(a, b, damage, damaged) log = log .. 'hit' end\n"
		"loadLevel('levels/level1')\n"
		"createBox('C', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
		"createBox('D', '', 0.5, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
		"objects.world.C.strength = 100 objects.world.D.strength = 100\n"
		"setVelocity('C', 75, 0) setVelocity('D', -75, 0)");
	GameLuaInspector::step(*m_host);
	EXPECT_EQ(eval("log"), "hit");
	EXPECT_EQ(eval("objects.world.C.strength < 100"), "true");
}

TEST_F(GameLuaLevel, RefusedWhileTheWorldSteps)
{
	// The load is asked for from the collision callback, in the middle of a step, when Box2D does
	// not allow bodies to be destroyed.
	run("scoreTable = {blocks = {score = 0}}\n"
		"function blockCollision(a, b, damage, damaged) loadLevel('levels/level1') end\n"
		"createBox('C', '', 0, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
		"createBox('D', '', 0.5, 0, 1, 1, 1, 0.5, 0, true, false, 1)\n"
		"setVelocity('C', 75, 0) setVelocity('D', -75, 0)");
	// No load has run in this test, so the tables that collisions use are bound by hand.
	GameLuaInspector::bindLevelTables(*m_host);
	try
	{
		GameLuaInspector::step(*m_host);
		FAIL() << "no error";
	}
	catch (const lang::Exception& e)
	{
		EXPECT_THAT(e.getMessage().format().c_str(), HasSubstr("loadLevel"));
	}
	EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host));
	// The refusal comes before anything is removed: both boxes and the old level table are still
	// there.
	EXPECT_EQ(objectCount(), 2);
	EXPECT_EQ(eval("loadedObjects.previous"), "true");
}

TEST_F(GameLuaLevel, EmptiesTheParticleListsAndRestoresTheirLimits)
{
	// The last argument of addParticles picks the menu list when true and the ingame list when
	// false. The counts 3, 4 and 5 differ so that a mix-up of lists would show, and the limits
	// differ from the ones expected after the load.
	run("particleTable = { particles = { plain = { lifeTime = 10, sprites = {'P1'}, emitter_box = {},\n"
		"  randomizeBirthPosition = false, minScaleBegin = 1, maxScaleBegin = 1 } } }\n"
		"_G.particles.setSoftLimit(10, 0.25) _G.particles.setHardLimit(12)\n"
		"_G.particles.addParticles('plain', 3, 0, -100, 0, 0, 0, true, false)\n"
		"_G.particles.addParticles('plain', 4, 0, -100, 0, 0, 0, true, true)\n"
		"_G.particles.addLevelParticles('plain', 5, 0, -100, 0, 0, 0, true)\n");
	// This reference is read again after the load, so loadLevel() has to empty the same object,
	// not put another in its place.
	const Particles& particles = *GameLuaInspector::particles(*m_host);
	ASSERT_EQ(particles.ingame().size(), 3);
	ASSERT_EQ(particles.menu().size(), 4);
	ASSERT_EQ(particles.level().size(), 5);

	// Also when the level file is refused.
	run("loadLevel('levels/missing')");
	EXPECT_EQ(particles.ingame().size(), 0);
	EXPECT_EQ(particles.menu().size(), 0);
	EXPECT_EQ(particles.level().size(), 0);
	EXPECT_EQ(particles.softLimit(), 40);
	EXPECT_EQ(particles.softFactor(), 0.5f);
	EXPECT_EQ(particles.hardLimit(), 125);
}

// A level that reads but holds a number the physics world or the view cannot
// take is refused with an error naming the level and the field: the old level
// is gone, loadedObjects stays, contacts do damage again.
TEST_F(GameLuaLevel, NumbersThatAreNotFiniteAreRefusedNamingTheLevelAndTheField)
{
	// In Lua 0/0 is not a number and 1/0 and -1/0 are the infinities. The message gives the path
	// by table keys, not by name entries: a named key follows a dot, a list position stands in
	// brackets and counts from 1. physicsToWorld must also be above 0, so the finite values 0 and
	// -20 are refused too.
	const struct
	{
		const char*	values;
		const char*	message;
	} CASES[] = {
		{"world = {bird1 = {name = 'bird1', x = 0/0, y = 0, angle = 0}}", "world.bird1.x must be a finite number"},
		{"world = {b = {name = 'b', x = 1, y = 1/0}}", "world.b.y must be a finite number"},
		{"world = {b = {angle = -1/0}}", "world.b.angle must be a finite number"},
		{"world = {{startNumber = 0/0}}", "world[1].startNumber must be a finite number"},
		{"physicsToWorld = 0", "physicsToWorld must be above 0 (got 0)"},
		{"physicsToWorld = -20", "physicsToWorld must be above 0"},
		{"physicsToWorld = 1/0", "physicsToWorld must be a finite number"},
		{"worldGravity = 0/0", "worldGravity must be a finite number"},
		{"waterLevel = -1/0", "waterLevel must be a finite number"},
		{"castleCameraData = {left = 0/0, width = 56}", "castleCameraData.left must be a finite number"},
		{"castleCameraData = {left = -3, width = 1/0}", "castleCameraData.width must be a finite number"},
		{"birdCameraData = {1, 0/0}", "birdCameraData[2] must be a finite number"},
		{"joints = {pin = {type = 3, name = 'pin', x1 = 0, y1 = 0/0}}", "joints.pin.y1 must be a finite number"},
		{"joints = {{type = 4, upperLimit = 1/0}}", "joints[1].upperLimit must be a finite number"},
	};
	for (const auto& c : CASES)
	{
		reset();
		// The filename entry is right, so only the values under test can cause the refusal.
		writeDataFile("levels/level1.lua", std::string("filename = 'level1.lua' theme = 'meadow'\n") + c.values);
		makeLevel();
		try
		{
			run("loadLevel('levels/level1')");
			ADD_FAILURE() << "no error: " << c.values;
		}
		catch (const lang::Exception& e)
		{
			// Unlike a wrong filename, which is only logged, a bad number reaches the caller as an
			// exception.
			EXPECT_THAT(e.getMessage().format().c_str(),
				HasSubstr(std::string("loadLevel: level levels/level1.lua: ") + c.message)) << c.values;
		}
		EXPECT_EQ(eval("loadedObjects.previous"), "true") << c.values;
		expectLevelRemoved();
		EXPECT_FALSE(GameLuaInspector::loadingLevel(*m_host)) << c.values;
	}
}

// The values the shipped levels use, and entries of other types (which the
// scripts read in their own way), load as they are.
TEST_F(GameLuaLevel, FiniteNumbersAndOtherEntriesLoad)
{
	// The second level goes to the edges: a very small scale that is still above 0, a huge but
	// finite gravity, and an empty camera table. In the third, physicsToWorld is the string '0',
	// which passes although the number 0 is refused, and plain values stand where tables are
	// usual.
	const char* const LEVELS[] = {
		"physicsToWorld = 20 worldGravity = 20 waterLevel = 70 castleCameraData = {left = -3, width = 56}\n"
		"world = {sling = {name = 'sling', definition = 'SLING', x = 6, y = 0, angle = 0},\n"
		"  bird1 = {name = 'bird1', definition = 'BIRD_RED', x = 3.4, y = -0.7, angle = 0, startNumber = 1}}\n"
		"joints = {pin = {type = 3, name = 'pin', end1 = 'a', end2 = 'b', x1 = 0, y1 = -1.8, limit = true,\n"
		"  lowerLimit = -0.35, upperLimit = 0.35}}",
		"physicsToWorld = 0.001 worldGravity = -1e30 waterLevel = 0 birdCameraData = {}",
		"physicsToWorld = '0' worldGravity = 'x' castleCameraData = 5 world = {a = 5, b = 'x'} joints = 1",
	};
	for (const char* values : LEVELS)
	{
		reset();
		writeDataFile("levels/level1.lua", std::string("filename = 'level1.lua' theme = 'meadow'\n") + values);
		run("loadLevel('levels/level1')");
		EXPECT_EQ(eval("loadedObjects.theme"), "meadow") << values;
	}
}
