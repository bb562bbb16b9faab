// The game's particles: definitions read once, limits, random numbers in their
// order, motion, animation, expiry, drawing of the three lists, and the natives.
#include "SceneFixture.h"

#include <lang/Exception.h>
#include <math/RandomUtil.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace gamehosttest;

namespace
{

// One entry per behaviour under test. Spawning reads an entry from this Lua table at its first
// use, so a test that wants other values must change the table before it spawns that name. Equal
// minimum and maximum values pin a result, yet the random number for that value is still drawn.
const char* const DEFINITIONS =
	"particleTable = { particles = {\n"
	"  box = { lifeTime = 1, sprites = {'P1', 'P2', 'P3'},\n"
	"    emitter_box = {minVelX = 1, maxVelX = 3, minVelY = -2, maxVelY = 2},\n"
	"    minAngleVel = 0.5, maxAngleVel = 1.5, minScaleBegin = 1, maxScaleBegin = 2, minScaleEnd = 3, maxScaleEnd = 4,\n"
	"    gravityX = 2, gravityY = 10 },\n"
	"  circle = { lifeTime = 2, sprites = {'P1', 'P2'}, emitter_circle = {minVel = 10, maxVel = 20, minAngle = 90, maxAngle = 180},\n"
	"    minScaleBegin = 1, maxScaleBegin = 1 },\n"
	"  fullcircle = { lifeTime = 2, sprites = {'P1'}, emitter_circle = {minVel = 1, maxVel = 1}, randomizeBirthPosition = false },\n"
	"  anim = { lifeTime = 8, animation = 'lifeTime', animationLoop = 2, sprites = {'P1', 'P2', 'P3', 'P4'},\n"
	"    emitter_box = {}, randomizeBirthPosition = false, minScaleBegin = 1, maxScaleBegin = 1, minScaleEnd = 1, maxScaleEnd = 1 },\n"
	"  loop0 = { lifeTime = 4, animation = 'lifeTime', animationLoop = 0, sprites = {'P1', 'P2', 'P3', 'P4'},\n"
	"    emitter_box = {}, randomizeBirthPosition = false, minScaleBegin = 1, maxScaleBegin = 1 },\n"
	"  bat = { lifeTime = 2, randomizeBirthPosition = false, sprites = {'P1'}, emitter_bat = {targetX = 0.5, targetY = 0.5},\n"
	"    minScaleBegin = 1, maxScaleBegin = 1 },\n"
	"  still = { lifeTime = 0, randomizeBirthPosition = false, sprites = {'P1'}, emitter_bat = {targetX = 1, targetY = 1} },\n"
	"  bare = { lifeTime = 1, emitter_box = {}, animation = 'lifeTime', minScaleBegin = 1, maxScaleBegin = 1 },\n"
	"  noemitter = { lifeTime = 1, sprites = {'P1'} },\n"
	"  ghost = { lifeTime = 1, sprites = {'NOPE', 'NOPE'}, emitter_box = {}, minScaleBegin = 1, maxScaleBegin = 1 },\n"
	"  shrink = { lifeTime = 1, sprites = {'P1'}, emitter_box = {}, randomizeBirthPosition = false, minScaleBegin = 1,\n"
	"    maxScaleBegin = 1 },\n"
	"  plain = { lifeTime = 10, sprites = {'P1'}, emitter_box = {}, randomizeBirthPosition = false,\n"
	"    minScaleBegin = 0.5, maxScaleBegin = 0.5, minScaleEnd = 0.5, maxScaleEnd = 0.5 },\n"
	"}}\n";

// Gives the tests a new host, one sheet of four sprites and the definitions above. The last pair
// of numbers of a sprite is its pivot (4, 4), which is why the drawing tests add or subtract 4.
class ParticlesTest : public SceneFixture
{
protected:
	void SetUp() override
	{
		SceneFixture::SetUp();
		makeHost();
		addSheet("particles", {{"P1", 8, 8, 4, 4}, {"P2", 8, 8, 4, 4}, {"P3", 8, 8, 4, 4}, {"P4", 8, 8, 4, 4}});
		run(DEFINITIONS);
		// Drops what the setup logged, so that counts of Image::draw and the drawn() lists hold
		// just the test's own drawing.
		m_context->clearLog();
	}

	int ingame()	{return particles().ingame().size();}

	/** The sprite names of a list, joined by spaces. */
	static std::string names( const Particles::ParticleList& list )
	{
		std::string out;
		for (int i = 0; i < list.size(); ++i)
			out += (out.empty() ? "" : " ") + std::string(list[i].spriteName.c_str());
		return out;
	}
};

// Takes one number from the same rand() sequence the particles use. After srand() with the seed of
// a spawn, successive calls replay the numbers that spawn consumed.
float rnd()
{
	return math::RandomUtil::random();
}

} // namespace

TEST_F(ParticlesTest, LimitsScaleAndCutRequests)
{
	EXPECT_EQ(particles().softLimit(), 40);
	EXPECT_EQ(particles().softFactor(), 0.5f);
	EXPECT_EQ(particles().hardLimit(), 125);
	const struct
	{
		int		before;
		float	request;
		int		after;
	} cases[] = {
		{0, 20, 20}, {30, 20, 40}, {120, 20, 125}, {125, 1, 125}, {0, 2.5f, 3}, {39, 0.5f, 40}, {39, 2, 40},
	};
	// A request that would pass the soft limit is multiplied by the soft factor, then the hard
	// limit cuts the total. From 30, 20 more would make 50, so 20 * 0.5 = 10 are added and 40
	// result; from 120 the 10 would make 130, cut to 125. A remaining fraction makes a further
	// particle: 2.5 gives 3, and 0.5 gives 1.
	for (const auto& c : cases)
	{
		run("_G.particles.clear('ingame')");
		// The starting number is spawned with the limits ignored, as a limited request for 120
		// would itself be halved to 60.
		if (c.before > 0)
			run("_G.particles.addParticles('box', " + std::to_string(c.before) + ", 0, -100, 0, 0, 0, true, false)");
		run("_G.particles.addParticles('box', " + std::to_string(c.request) + ", 0, -100, 0, 0, 0, false, false)");
		EXPECT_EQ(ingame(), c.after) << c.before << " + " << c.request;
	}
	// Ignoring the limits spawns the whole count.
	run("_G.particles.addParticles('box', 100, 0, -100, 0, 0, 0, true, false)");
	EXPECT_EQ(ingame(), 140);
	run("_G.particles.addParticles('box', 1, 0, -100, 0, 0, 0, false, false)");
	// 140 is already above the hard limit. The request then adds nothing, but the surplus
	// particles are not removed either.
	EXPECT_EQ(ingame(), 140);
	// Each list has its own count.
	run("_G.particles.addParticles('box', 20, 0, -100, 0, 0, 0, false, true)");
	EXPECT_EQ(particles().menu().size(), 20);

	// The limits are whole numbers, so 10.9 becomes 10; the factor keeps its fraction.
	run("_G.particles.setSoftLimit(10.9, 0.25) _G.particles.setHardLimit(12)");
	EXPECT_EQ(particles().softLimit(), 10);
	EXPECT_EQ(particles().softFactor(), 0.25f);
	EXPECT_EQ(particles().hardLimit(), 12);
	run("_G.particles.clear('ingame') _G.particles.addParticles('box', 8, 0, -100, 0, 0, 0, false, false)");
	run("_G.particles.addParticles('box', 8, 0, -100, 0, 0, 0, false, false)");
	// The first 8 fit below 10. The second 8 would make 16, so 8 * 0.25 = 2 of them are added.
	EXPECT_EQ(ingame(), 8 + 2);
	// Not a number of particles at all: nothing.
	run("_G.particles.addParticles('box', 1/0, 0, -100, 0, 0, 0, true, false)");
	run("_G.particles.addParticles('box', 0/0, 0, -100, 0, 0, 0, true, false)");
	// Both calls ignore the limits, so no limit could have cut the infinite request; the count
	// itself has to be refused.
	EXPECT_EQ(ingame(), 10);
}

TEST_F(ParticlesTest, RandomNumbersInTheirOrder)
{
	srand(7);
	run("_G.particles.addParticles('box', 2, 100, -200, 40, 20, 0.3, true, false)");
	run("_G.particles.addParticles('circle', 1, 10, -20, 4, 2, 0, true, false)");
	// Restarts the sequence to replay both spawns. From here on, each rnd() must stand in the
	// order in which the spawn drew its numbers: moving, adding or dropping one shifts all the
	// later expectations.
	srand(7);
	const Particles::ParticleList& list = particles().ingame();
	ASSERT_EQ(list.size(), 3);
	const char* const boxSprites[] = {"P1", "P2", "P3"};
	for (int i = 0; i < 2; ++i)
	{
		const Particles::ParticleData& p = list[i];
		// The birth position lies in a rectangle of 40 by 20 centred on (100, -200) and turned by
		// 0.3 radians. A random number of 0.75 gives a = 0.25 * 40 = 10 along the turned width.
		const float a = (rnd() - 0.5f) * 40.f;
		const float b = (rnd() - 0.5f) * 20.f;
		EXPECT_FLOAT_EQ(p.x, 100.f + a * cosf(0.3f) - b * sinf(0.3f));
		EXPECT_FLOAT_EQ(p.y, -200.f + a * sinf(0.3f) + b * cosf(0.3f));
		// Ranges are minimum + (maximum - minimum) * random, so for 1 to 3 a random 0.5 gives a
		// velocity of 2.
		EXPECT_FLOAT_EQ(p.vx, 1.f + 2.f * rnd());
		EXPECT_FLOAT_EQ(p.vy, -2.f + 4.f * rnd());
		// The box emitter sets no starting angle and draws no random number for it, unlike the
		// circle emitter below.
		EXPECT_EQ(p.angle, 0.f);
		EXPECT_FLOAT_EQ(p.angularVelocity, 0.5f + rnd());
		EXPECT_FLOAT_EQ(p.scaleBegin, 1.f + rnd());
		EXPECT_EQ(p.scale, p.scaleBegin);
		EXPECT_FLOAT_EQ(p.scaleEnd, 3.f + rnd());
		// The sprite comes last, after both scales. Three sprites split the random range into
		// thirds: 0.5 gives int(1.5) = 1, which is P2.
		EXPECT_EQ(std::string(p.spriteName.c_str()), boxSprites[int(3.f * rnd())]);
		EXPECT_EQ(p.lifeTime, 1.f);
		EXPECT_EQ(p.age, 0.f);
		// Frames count from 1, and the frame stays 1 whichever sprite was picked at random.
		EXPECT_EQ(p.frame, 1);
		EXPECT_EQ(p.layer, 0);
		EXPECT_EQ(p.sprite, resources()->getSprite(p.spriteName));
	}
	const Particles::ParticleData& c = list[2];
	// The circle particle was spawned second, so its numbers follow those of the two box particles
	// directly. Its rectangle is not turned, which leaves the offsets a and b as they are.
	const float a = (rnd() - 0.5f) * 4.f;
	const float b = (rnd() - 0.5f) * 2.f;
	EXPECT_FLOAT_EQ(c.x, 10.f + a);
	EXPECT_FLOAT_EQ(c.y, -20.f + b);
	const float speed = 10.f + 10.f * rnd();
	// The emitter's angles are in degrees; the factor is pi / 180. The direction lies between 90
	// and 180 degrees, so vx is zero or negative.
	const float direction = (90.f + 90.f * rnd()) * 0.017453292f;
	EXPECT_FLOAT_EQ(c.vx, speed * cosf(direction));
	EXPECT_FLOAT_EQ(c.vy, speed * sinf(direction));
	// The starting angle is drawn from the emitter's range a second time. It is stored in radians
	// and in general differs from the direction of flight.
	EXPECT_FLOAT_EQ(c.angle, (90.f + 90.f * rnd()) * 3.14159265f / 180.f);
	EXPECT_EQ(c.angularVelocity, 0.f);
	// Skips the numbers for angular velocity, beginning scale and end scale. They are drawn even
	// though this definition gives no range for them to vary in; without these three calls the
	// sprite check would read the wrong number.
	rnd();
	rnd();
	rnd();
	const char* const circleSprites[] = {"P1", "P2"};
	EXPECT_EQ(std::string(c.spriteName.c_str()), circleSprites[int(2.f * rnd())]);

	// Drawn in list order.
	run("drawParticlesNative()");
	EXPECT_EQ(drawnNames(), names(list));
}

TEST_F(ParticlesTest, CircleEmitterDefaultsToTheWholeCircle)
{
	srand(3);
	run("_G.particles.addParticles('fullcircle', 1, 0, -100, 0, 0, 0, true, false)");
	// The definition can be looked up here because the spawn above has read it.
	const Particles::ParticleSystemData* d = particles().definition("fullcircle");
	ASSERT_TRUE(d);
	EXPECT_EQ(d->emitterType, Particles::EMITTER_CIRCLE);
	EXPECT_EQ(d->minAngleEmitter, 0.f);
	EXPECT_EQ(d->maxAngleEmitter, 360.f);
	srand(3);
	// With randomizeBirthPosition off no position numbers are drawn, so the first number is the
	// speed. Its range is 1 to 1, which leaves vx equal to the cosine of the direction.
	rnd();
	const float direction = 360.f * rnd() * 0.017453292f;
	EXPECT_FLOAT_EQ(particles().ingame()[0].vx, cosf(direction));
}

TEST_F(ParticlesTest, SpriteIndexStaysBelowTheCountWhenRandomGivesOne)
{
	// With seed 1, rand() call 13068230 (from 0) is 2147483611, which random() rounds to 1.0.
	const long draw = 13068230;
	srand(1);
	for (long i = 0; i < draw; ++i)
		rand();
	// Where this number falls in the sequence depends on the C library's rand(). If it is not
	// exactly 1 here, the test stops, as the rest would not reach the edge case.
	ASSERT_EQ(rnd(), 1.f);
	// The sprite is the eighth number of a box particle with a random birth position.
	srand(1);
	// Seven numbers come before the sprite: two for the position, two for the velocity, one for
	// the angular velocity and two for the scales. Stopping seven short makes the sprite's number
	// the one that rounds to 1.
	for (long i = 0; i < draw - 7; ++i)
		rand();
	run("_G.particles.addParticles('box', 1, 0, -100, 10, 10, 0, true, false)");
	ASSERT_EQ(ingame(), 1);
	// int(3 * 1.0) is 3, one past the last index of three sprites, so the index has to be held at
	// 2.
	EXPECT_EQ(std::string(particles().ingame()[0].spriteName.c_str()), "P3");
}

TEST_F(ParticlesTest, AnimationRunsThroughTheSpritesOverTheLifetime)
{
	run("_G.particles.addParticles('anim', 1, 0, -100, 0, 0, 0, true, false)");
	std::string shown = particles().ingame()[0].spriteName.c_str();
	for (int step = 0; step < 8; ++step)
	{
		// Two loops of four sprites over 8 seconds show each frame for one second. The first half
		// step puts the samples at ages 0.5, 1.5 up to 7.5, in the middle of the frames and away
		// from rounding at their edges.
		particles().update(step == 0 ? 0.5f : 1.f, false);
		shown += std::string(" ") + particles().ingame()[0].spriteName.c_str();
	}
	EXPECT_EQ(shown, "P1 P1 P2 P3 P4 P1 P2 P3 P4");
	// The frame number runs on through the loops instead of starting again: at age 7.5 it is 8,
	// which shows the fourth sprite for the second time.
	EXPECT_EQ(particles().ingame()[0].frame, 8);

	// A loop count of 0 counts as 1.
	run("_G.particles.clear('ingame') _G.particles.addParticles('loop0', 1, 0, -100, 0, 0, 0, true, false)");
	shown = "";
	for (int step = 0; step < 4; ++step)
	{
		// One loop of four sprites over 4 seconds again gives one second per frame. Multiplying by
		// the loop count of 0 would leave no frames at all.
		particles().update(step == 0 ? 0.5f : 1.f, false);
		shown += std::string(particles().ingame()[0].spriteName.c_str()) + " ";
	}
	EXPECT_EQ(shown, "P1 P2 P3 P4 ");
}

TEST_F(ParticlesTest, MotionScaleAndExpiry)
{
	srand(11);
	run("_G.particles.addParticles('box', 1, 0, -1000, 0, 0, 0, true, false)");
	// A copy, not a reference, because update() changes the particle in the list and the old
	// values are needed for comparison.
	const Particles::ParticleData before = particles().ingame()[0];
	particles().update(0.25f, false);
	const Particles::ParticleData& p = particles().ingame()[0];
	// Gravity first, then the position with the new velocity.
	EXPECT_FLOAT_EQ(p.vx, before.vx + 2.f * 0.25f);
	EXPECT_FLOAT_EQ(p.vy, before.vy + 10.f * 0.25f);
	EXPECT_FLOAT_EQ(p.x, before.x + p.vx * 0.25f);
	EXPECT_FLOAT_EQ(p.y, before.y + p.vy * 0.25f);
	EXPECT_FLOAT_EQ(p.angle, before.angularVelocity * 0.25f);
	// The scale follows the share of the lifetime that has passed. After 0.25 of 1 second, a
	// particle going from 1 to 3 would have a scale of 1.5.
	EXPECT_FLOAT_EQ(p.scale, before.scaleBegin + (before.scaleEnd - before.scaleBegin) * 0.25f);
	// Brings the age to exactly the lifetime of 1, and the particle is still there. It goes once
	// its age is greater than the lifetime, as the next small step shows.
	particles().update(0.75f, false);
	EXPECT_EQ(ingame(), 1);
	particles().update(0.001f, false);
	EXPECT_EQ(ingame(), 0);
}

TEST_F(ParticlesTest, WorldParticlesBelowZeroGoMenuParticlesNever)
{
	run("_G.particles.addParticles('plain', 1, 0, 5, 0, 0, 0, true, false)");
	run("_G.particles.addParticles('plain', 1, 0, -5, 0, 0, 0, true, false)");
	run("_G.particles.addParticles('plain', 1, 0, 5, 0, 0, 0, true, true)");
	run("_G.particles.addLevelParticles('plain', 1, 0, 5, 0, 0, 0, true)");
	// A time step of 0 neither ages nor moves the particles, so their height alone decides which
	// are removed. The second argument chooses the menu list; the level list has an update of its
	// own.
	particles().update(0.f, false);
	particles().update(0.f, true);
	particles().updateLevelParticles(0.f);
	EXPECT_EQ(ingame(), 1);
	EXPECT_EQ(particles().ingame()[0].y, -5.f);
	EXPECT_EQ(particles().menu().size(), 1);
	EXPECT_EQ(particles().level().size(), 0);
}

TEST_F(ParticlesTest, BatFliesToItsTargetFixedAtFirstUse)
{
	m_context->m_width = 800;
	m_context->m_height = 600;
	run("_G.particles.addParticles('bat', 1, 100, 50, 0, 0, 0, true, false)");
	const Particles::ParticleData& p = particles().ingame()[0];
	// The target is a fraction of the screen, (0.5 * 800, 0.5 * 600) = (400, 300), to be reached
	// at the end of the lifetime of 2: (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125.
	EXPECT_EQ(p.vx, 150.f);
	EXPECT_EQ(p.vy, 125.f);

	// Later changes of the screen and of the Lua table are not seen.
	m_context->m_width = 400;
	run("particleTable.particles.bat.lifeTime = 1 particleTable.particles.bat.emitter_bat.targetX = 0");
	run("_G.particles.addParticles('bat', 1, 100, 50, 0, 0, 0, true, false)");
	// With the new width the target would be 200 and the velocity 50; with the changed table it
	// would be (0 - 100) / 1 = -100. Staying at 150 shows that both the target and the lifetime
	// were kept from the first use.
	EXPECT_EQ(particles().ingame()[1].vx, 150.f);
	EXPECT_EQ(particles().ingame()[1].lifeTime, 2.f);
}

TEST_F(ParticlesTest, BatWithoutLifeStaysPut)
{
	run("_G.particles.addParticles('still', 1, 10, -20, 0, 0, 0, true, false)");
	const Particles::ParticleData& p = particles().ingame()[0];
	// Distance divided by a lifetime of 0 would be infinite, so such a particle gets no velocity.
	EXPECT_EQ(p.vx, 0.f);
	EXPECT_EQ(p.vy, 0.f);
	// The reshape redraw updates with dt 0: the particle neither moves nor becomes NaN.
	particles().update(0.f, false);
	// Age 0 is not greater than lifetime 0, so the particle outlives this update. Its scale is
	// checked because age / lifetime would be 0 / 0 here.
	ASSERT_EQ(ingame(), 1);
	EXPECT_EQ(particles().ingame()[0].x, 10.f);
	EXPECT_FALSE(std::isnan(particles().ingame()[0].scale));
	particles().update(0.01f, false);
	EXPECT_EQ(ingame(), 0);
}

TEST_F(ParticlesTest, DefinitionWithoutSpritesMakesInvisibleParticles)
{
	DebugLog log;
	run("_G.particles.addParticles('bare', 3, 0, -100, 0, 0, 0, true, false)");
	EXPECT_EQ(ingame(), 3);
	particles().update(0.5f, false);
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(particles().ingame()[i].spriteName.length(), 0);
	// The definition asks for animation, but without sprites there are no frames to step through,
	// so the frame stays at its starting value.
	EXPECT_EQ(particles().ingame()[0].frame, 1);
	run("drawParticlesNative()");
	EXPECT_EQ(m_context->count("Image::draw"), 0);
	// An empty sprite name means nothing to draw. It is not looked up as a missing sprite, so no
	// report appears.
	EXPECT_EQ(log.text().find("Missing"), std::string::npos);
}

TEST_F(ParticlesTest, DefinitionWithoutEmitterRaisesAndMakesNothing)
{
	EXPECT_THROW(run("_G.particles.addParticles('noemitter', 2, 0, -100, 0, 0, 0, true, false)"), lang::Exception);
	EXPECT_THROW(run("_G.particles.addParticles('nosuchdefinition', 2, 0, -100, 0, 0, 0, true, false)"), lang::Exception);
	EXPECT_EQ(ingame(), 0);
	// A definition that failed to load is not kept, so a lookup does not find a half-read one.
	EXPECT_FALSE(particles().definition("noemitter"));
}

TEST_F(ParticlesTest, MissingSpritesAreReportedOncePerNameByTheirOwnObject)
{
	{
		DebugLog log;
		run("_G.particles.addParticles('ghost', 3, 0, -100, 0, 0, 0, true, false)");
		// Three particles, with the name listed twice in their definition, still give a single
		// line.
		EXPECT_EQ(log.text(), "!!! Missing particle sprite: NOPE\n");
		run("drawParticlesNative()");
		EXPECT_EQ(m_context->count("Image::draw"), 0);
	}
	{
		// Another particle system has its own record: it reports nothing of these.
		DebugLog log;
		{
			// Creating a second object puts its table into the global "particles". The inner block
			// ends its life before the log is compared, because the summary is written on
			// destruction.
			lang::Ptr<Particles> other = new Particles(m_state, m_host, resources());
			EXPECT_EQ(eval("_G.type(_G.particles)"), "table");
		}
		EXPECT_EQ(log.text(), "Missing particle sprites:\n");
		// The global no longer names the destroyed object.
		EXPECT_EQ(eval("_G.type(_G.particles)"), "nil");
	}
	DebugLog log;
	// Destroys the host's own particle system, whose summary still names NOPE. The log is opened
	// before this, and searched rather than compared whole, as other parts may write while the
	// host goes down.
	destroyHost();
	EXPECT_NE(log.text().find("Missing particle sprites:\nNOPE\n"), std::string::npos) << log.text();
}

TEST_F(ParticlesTest, ClearTakesExactListNames)
{
	run("_G.particles.addParticles('plain', 1, 0, -5, 0, 0, 0, true, false)");
	run("_G.particles.addParticles('plain', 1, 0, -5, 0, 0, 0, true, true)");
	run("_G.particles.addLevelParticles('plain', 1, 0, -5, 0, 0, 0, true)");
	run("_G.particles.clear('Menu') _G.particles.clear('all')");
	// Neither name matches: one differs in case, and no list is called "all". An unknown name
	// clears nothing and raises no error.
	EXPECT_EQ(ingame() + particles().menu().size() + particles().level().size(), 3);
	run("_G.particles.clear('menu')");
	EXPECT_EQ(particles().menu().size(), 0);
	EXPECT_EQ(ingame(), 1);
	run("_G.particles.clear('level')");
	EXPECT_EQ(particles().level().size(), 0);
	run("_G.particles.addParticles('plain', 1, 0, -5, 0, 0, 0, true, true) clearParticles()");
	EXPECT_EQ(ingame() + particles().menu().size() + particles().level().size(), 0);
}

TEST_F(ParticlesTest, WorldDrawingFollowsTheView)
{
	run("_G.particles.addParticles('plain', 1, 300, -40, 0, 0, 0, true, false)");
	run("_G.particles.addParticles('plain', 1, 300, -40, 0, 0, 0, true, true)");
	m_host->setTopLeft(100.f, -60.f);
	GameLuaInspector::setWorldScale(*m_host, 1.5f);
	run("drawParticlesNative()");
	const std::vector<Drawn> d = drawn();
	// One draw for two particles: the menu particle at the same place is left to the menu drawing.
	ASSERT_EQ(d.size(), 1u);
	// Scale 0.5: drawn at (x, y) / 0.5 with the view divided likewise.
	EXPECT_EQ(d[0].x, 600.f - 4.f);
	EXPECT_EQ(d[0].y, -80.f - 4.f);
	EXPECT_EQ(d[0].state.m_translation.x, -200.f);
	EXPECT_EQ(d[0].state.m_translation.y, 120.f);
	EXPECT_EQ(d[0].state.m_scale.x, 0.75f);
	EXPECT_EQ(d[0].state.m_pivot.x, 4.f);
	// Its pivot lands at zoom * (position - view).
	EXPECT_EQ((d[0].x + 4.f + d[0].state.m_translation.x) * d[0].state.m_scale.x, 1.5f * (300.f - 100.f));
}

TEST_F(ParticlesTest, MenuParticlesInScreenSpace)
{
	run("g_menu_particle_scale = 2");
	run("_G.particles.addParticles('plain', 1, 300, 40, 0, 0, 0, true, true)");
	m_host->setTopLeft(100.f, -60.f);
	run("drawMenuParticlesInAdvance()");
	// The host remembers that the menu particles have been drawn ahead of their usual turn.
	EXPECT_TRUE(GameLuaInspector::menuParticlesDrawn(*m_host));
	const std::vector<Drawn> d = drawn();
	ASSERT_EQ(d.size(), 1u);
	EXPECT_EQ(d[0].state.m_translation.x, 0.f);
	// The particle's 0.5 times g_menu_particle_scale of 2 gives 1. The zero translation above
	// shows that the view's top left corner plays no part.
	EXPECT_EQ(d[0].state.m_scale.x, 1.f);
	EXPECT_EQ(d[0].x + 4.f, 300.f);
	EXPECT_EQ(d[0].y + 4.f, 40.f);
}

TEST_F(ParticlesTest, LevelParticlesByLayer)
{
	srand(5);
	// Twelve separate calls, so that each draws its own layer number before the particle's
	// numbers.
	for (int i = 0; i < 12; ++i)
		run("_G.particles.addLevelParticles('plain', 1, 300, -40, 0, 0, 0, true)");
	srand(5);
	const Particles::ParticleList& level = particles().level();
	int layer2 = 0;
	for (int i = 0; i < level.size(); ++i)
	{
		// The layer's number, then six for the particle (velocity 2, angular velocity, scales 2, sprite).
		EXPECT_EQ(level[i].layer, rnd() <= 0.5f ? 2 : 1);
		for (int k = 0; k < 6; ++k)
			rnd();
		layer2 += level[i].layer == 2;
	}
	// Both layers must occur, or the counts below could not tell drawing one layer from drawing
	// them all.
	ASSERT_GT(layer2, 0);
	ASSERT_LT(layer2, 12);

	m_host->setTopLeft(100.f, -60.f);
	GameLuaInspector::setWorldScale(*m_host, 1.5f);
	// The layer is cut to a whole number, so 2.7 draws layer 2.
	run("drawLevelParticlesNative(2.7)");
	std::vector<Drawn> d = drawn();
	ASSERT_EQ(int(d.size()), layer2);
	// At twice the zoom, relative to the view origin.
	EXPECT_EQ(d[0].state.m_scale.x, 0.5f * 1.5f * 2.f);
	EXPECT_EQ((d[0].x + 4.f + d[0].state.m_translation.x) * d[0].state.m_scale.x, 2.f * 1.5f * (300.f - 100.f));

	m_context->clearLog();
	run("drawLevelParticlesNative(0)");
	d = drawn();
	// Layer 0 stands for all layers. The zoom is not doubled then: 0.5 * 1.5 = 0.75 instead of
	// 1.5.
	ASSERT_EQ(d.size(), 12u);
	EXPECT_EQ(d[0].state.m_scale.x, 0.75f);
}

TEST_F(ParticlesTest, ShrunkToNothingIsNotDrawn)
{
	// This must come before the first spawn of "shrink", since the definition is read once.
	run("particleTable.particles.shrink.minScaleEnd = 0 particleTable.particles.shrink.maxScaleEnd = 0");
	run("_G.particles.addParticles('shrink', 1, 0, -10, 0, 0, 0, true, false)");
	particles().update(1.f, false);
	ASSERT_EQ(ingame(), 1);
	EXPECT_EQ(particles().ingame()[0].scale, 0.f);
	run("drawParticlesNative()");
	// Drawing divides the position by the scale, so a scale of 0 has to be skipped even though the
	// particle is still alive.
	EXPECT_EQ(m_context->count("Image::draw"), 0);
}

TEST_F(ParticlesTest, ParticlesKeepTheirSheet)
{
	run("_G.particles.addParticles('plain', 1, 0, -10, 0, 0, 0, true, false)");
	resources()->releaseSpriteSheet("particles");
	// The cache no longer knows the sprite, but the particle holds the one it got at its birth and
	// can still be drawn.
	EXPECT_FALSE(resources()->getSprite("P1"));
	run("drawParticlesNative()");
	EXPECT_EQ(drawnNames(), "P1");
}
