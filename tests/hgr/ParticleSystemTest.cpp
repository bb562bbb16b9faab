// Particle systems: construction and copies, restart, the pools with their
// slots and expiry, the time step (delay, freezing, emission and particle
// births, frames, motion, the world-space bound box) and the frame table.
#include <gtest/gtest.h>
#include <hgr/Camera.h>
#include <hgr/ParticleSystem.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Float.h>
#include <lang/Math.h>
#include <lang/Ptr.h>
#include <math/float3x3.h>

#include "gr/FakeContext.h"
#include "hgr/ParticleTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

using hgr::ParticleSystem;
using math::float3;
using math::float3x3;
using math::float3x4;
using particletest::constant;
using particletest::point;
using particletest::range;
using particletest::simpleDescription;
typedef ParticleSystem::Description Description;
typedef ParticleSystem::Emission Emission;
typedef ParticleSystem::Particle Particle;

namespace
{

// The tolerance applies to each component separately and is inclusive. A NaN in any component
// makes its comparison false, so such vectors are never near.
bool near( const float3& a, const float3& b, float eps = 1e-5f )
{
	return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

/** An emission with count particles of the given ages and life times. */
Emission emissionOf( const std::vector<std::pair<float, float>>& agesAndLives )
{
	// Slots follow the order of the pairs, which the pool tests rely on when they check what ended
	// up where. Apart from age and life time, the particles keep what their constructor gives
	// them.
	Emission e;
	for (const auto& al : agesAndLives)
	{
		Particle p;
		p.m_age = al.first;
		p.m_lifeTime = al.second;
		e.m_particles.add( p );
	}
	return e;
}

/** A system of the description with the emission rate particleRate and the system rate systemRate. */
lang::Ptr<ParticleSystem> emitting( lang::Ptr<Description> d, float particleRate, float systemRate = 1.f )
{
	// The rates are written into the caller's description, not into a copy, and the system goes on
	// using that same object. Tests can therefore change d later and see the effect on later
	// births. With the default system rate of 1, one update of 1 s launches exactly one emission.
	d->m_systemRate = constant( systemRate );
	d->m_emissionRate = constant( particleRate );
	return new ParticleSystem( d );
}

} // namespace

// --- construction, copies, restart ------------------------------------------------------

TEST(ParticleSystem, DescriptionConstructorRestarts)
{
	lang::Ptr<Description> d = simpleDescription();
	// Stop time and life time get different values, so mixing up the two draws would show.
	d->m_systemStopTime = constant( 7.f );
	d->m_systemLifeTime = constant( 9.f );
	d->m_particleUserNormal = float3( 1.f, 0.f, 0.f );
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( d );
	EXPECT_EQ( ps->classId(), hgr::Node::NODE_PARTICLESYSTEM );
	EXPECT_EQ( int(ps->classId()), 144 );
	EXPECT_TRUE( ps->enabled() );
	EXPECT_EQ( ps->description(), d.ptr() );
	EXPECT_EQ( ps->time(), 0.f );
	// The most negative float stands for "not drawn yet". Adding time steps to it leaves it hugely
	// negative, so a system that was never rendered does not reach the age at which it freezes.
	EXPECT_EQ( ps->timeSinceRender(), -lang::Float::MAX_VALUE );
	EXPECT_EQ( ps->emissionDebt(), 0.f );
	EXPECT_EQ( ps->stopTime(), 7.f );
	EXPECT_EQ( ps->lifeTime(), 9.f );
	EXPECT_EQ( ps->delay(), 0.f );
	EXPECT_TRUE( ps->emissions().empty() );
	EXPECT_EQ( ps->particles(), 0 );
	EXPECT_FALSE( ps->primitive() );
	EXPECT_EQ( ps->userNormalBasis().getColumn(2), float3(1.f, 0.f, 0.f) );
	// The emission list is reserved by the constructor, before any update has launched something.
	EXPECT_EQ( ps->emissions().capacity(), 1 );

	EXPECT_THROW( ParticleSystem(nullptr), lang::Exception );
}

TEST(ParticleSystem, RestartForgetsEverythingAndRebuildsTheBasis)
{
	lang::Ptr<Description> d = simpleDescription();
	lang::Ptr<ParticleSystem> ps = emitting( d, 10.f );
	ps->update( 1.f );
	ASSERT_EQ( ps->emissions().size(), 1 );
	ps->setUserNormal( float3(0.f, 0.f, 1.f) );
	// Changed after construction on the shared description: the 3 can only show up in stopTime()
	// if restart() draws the value again.
	d->m_systemStopTime = constant( 3.f );
	ps->restart();
	EXPECT_EQ( ps->time(), 0.f );
	EXPECT_EQ( ps->timeSinceRender(), -lang::Float::MAX_VALUE );
	EXPECT_EQ( ps->stopTime(), 3.f );
	EXPECT_TRUE( ps->emissions().empty() );
	// The normal given to setUserNormal() does not survive. The basis is rebuilt from the
	// description, whose normal here is the Y axis.
	EXPECT_EQ( ps->userNormalBasis().getColumn(2), float3(0.f, 1.f, 0.f) );
}

TEST(ParticleSystem, SetUserNormalBuildsABasisAroundIt)
{
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( simpleDescription() );
	ps->setUserNormal( float3(0.f, 0.f, 2.f) );
	const float3x3& b = ps->userNormalBasis();
	// The normal goes into column 2 as given, with its length of 2, and is not normalized. The
	// other two columns are perpendicular to each other, and column 0 has unit length.
	EXPECT_TRUE( near(b.getColumn(2), float3(0.f, 0.f, 2.f)) );
	EXPECT_NEAR( math::dot(b.getColumn(0), b.getColumn(1)), 0.f, 1e-6f );
	EXPECT_NEAR( b.getColumn(0).length(), 1.f, 1e-6f );
}

TEST(ParticleSystem, CopiesShareTheDescriptionAndStartAnewWithTheSourcesBasis)
{
	lang::Ptr<Description> d = simpleDescription();
	lang::Ptr<ParticleSystem> source = emitting( d, 10.f );
	source->setName( "fire" );
	source->setDelay( .5f );
	source->setParentVelocity( float3(1.f, 2.f, 3.f) );
	source->setUserNormal( float3(1.f, 0.f, 0.f) );
	lang::Ptr<hgr::Node> child = new hgr::Node;
	child->setName( "child" );
	child->linkTo( source );
	// Two steps of 1 s take the source well past its delay of .5 s, so it holds live particles
	// that the copies must not take over.
	source->update( 1.f );
	source->update( 1.f );
	ASSERT_GT( source->particles(), 0 );

	// The first pass uses the copy constructor and the second clone(), and both have to give the
	// same result.
	for (int viaClone = 0; viaClone < 2; ++viaClone)
	{
		lang::Ptr<ParticleSystem> copy = viaClone ? static_cast<ParticleSystem*>( source->clone() ) :
			new ParticleSystem( *source );
		EXPECT_EQ( copy->description(), d.ptr() );
		EXPECT_EQ( copy->classId(), hgr::Node::NODE_PARTICLESYSTEM );
		EXPECT_STREQ( copy->name().c_str(), "fire" );
		ASSERT_TRUE( copy->firstChild() );
		EXPECT_STREQ( copy->firstChild()->name().c_str(), "child" );
		EXPECT_EQ( copy->delay(), .5f );
		EXPECT_EQ( copy->parentVelocity(), float3(1.f, 2.f, 3.f) );
		EXPECT_TRUE( copy->userNormalBasis() == source->userNormalBasis() );
		// The description's own normal is the Y axis, so a copy that merely restarted would fail
		// here. The basis has to come from the source.
		EXPECT_EQ( copy->userNormalBasis().getColumn(2), float3(1.f, 0.f, 0.f) );
		// Settings such as delay and parent velocity are carried over, but running state is not:
		// emissions, clock and render time begin as in a new system.
		EXPECT_TRUE( copy->emissions().empty() );
		EXPECT_EQ( copy->time(), 0.f );
		EXPECT_EQ( copy->timeSinceRender(), -lang::Float::MAX_VALUE );
		EXPECT_FALSE( copy->primitive() );
	}
}

// --- pools ------------------------------------------------------------------------------

TEST(ParticleSystem, KillOldMovesTheLastElementInAndExaminesItNext)
{
	// ages/lives: 0 expired, 1 alive, 2 expired (moved into 0, examined, removed),
	// 3 alive forever (life 0), 4 alive forever (life -1)
	lang::Array<Particle> list = emissionOf( {{2.f, 2.f}, {1.f, 2.f}, {5.f, 1.f}, {9.f, 0.f}, {9.f, -1.f}} ).m_particles;
	// Slot 0 has age 2 of life 2, and reaching the life time counts as expired, so the last
	// element (life -1) moves in and stays. Slot 1 is alive. Slot 2 (age 5 of 1) is expired and
	// takes the element that is last by then, the one with life 0. The lives left are -1, 2, 0.
	// Order is not kept, so no index or pointer into the list may be held across this call.
	ParticleSystem::killOld( list );
	ASSERT_EQ( list.size(), 3 );
	EXPECT_EQ( list[0].m_lifeTime, -1.f );	// the last moved into slot 0
	EXPECT_EQ( list[1].m_lifeTime, 2.f );
	EXPECT_EQ( list[2].m_lifeTime, 0.f );

	lang::Array<Emission> emissions;
	for (float life : {1.f, 5.f, 1.f, 1.f})
	{
		Emission e = emissionOf( {{0.f, 0.f}} );
		e.m_age = 2.f;
		e.m_lifeTime = life;
		emissions.add( e );
	}
	// The lives are 1, 5, 1, 1 at age 2. Slot 0 is refilled from the end three times in a row:
	// twice with another expired emission, then with the one of life 5. Moving on after the first
	// refill would leave an expired emission behind.
	ParticleSystem::killOld( emissions );
	ASSERT_EQ( emissions.size(), 1 );
	EXPECT_EQ( emissions[0].m_lifeTime, 5.f );
	// The particles travel with their emission when it changes slot.
	EXPECT_EQ( emissions[0].m_particles.size(), 1 );
}

TEST(ParticleSystem, GetNewGrowsThenReusesByKillType)
{
	lang::Array<Particle> list;
	Particle* p = ParticleSystem::getNew( list, 4, ParticleSystem::KILL_NONE );
	ASSERT_TRUE( p );
	EXPECT_EQ( list.size(), 1 );
	EXPECT_EQ( p->m_age, 0.f );

	// A full list of four with two equally old particles, in slots 1 and 2, to show how a tie is
	// settled.
	list = emissionOf( {{1.f, 0.f}, {3.f, 0.f}, {3.f, 0.f}, {2.f, 0.f}} ).m_particles;
	EXPECT_FALSE( ParticleSystem::getNew(list, 4, ParticleSystem::KILL_NONE) );
	// getNew() hands out the slot without resetting its age. Slot 1 is still the oldest in the
	// last call on this list, which would otherwise return slot 2. Starting the particle afresh is
	// up to the caller.
	EXPECT_EQ( ParticleSystem::getNew(list, 4, ParticleSystem::KILL_OLDEST), &list[1] );	// the first of the oldest
	EXPECT_EQ( list.size(), 4 );
	// Seeding twice with the same number lets the test predict the choice. This holds as long as
	// getNew() takes its index from a single rand() modulo the list size.
	srand( 11 );
	const int expected = rand() % 4;
	srand( 11 );
	EXPECT_EQ( ParticleSystem::getNew(list, 4, ParticleSystem::KILL_RANDOM), &list[expected] );
	// a list above its maximum (a description changed in code) reuses too
	EXPECT_EQ( ParticleSystem::getNew(list, 2, ParticleSystem::KILL_OLDEST), &list[1] );

	lang::Array<Particle> young = emissionOf( {{0.f, 0.f}, {0.f, 0.f}} ).m_particles;
	// Particles of age 0 are not replaced, even with KILL_OLDEST. Births within one step therefore
	// cannot overwrite each other: once the pool is full of newborns, the rest are dropped.
	EXPECT_FALSE( ParticleSystem::getNew(young, 2, ParticleSystem::KILL_OLDEST) );

	// a maximum of 0 gives no slot, whatever the kill type (no modulo by 0)
	lang::Array<Particle> none;
	for (ParticleSystem::KillType kill : {ParticleSystem::KILL_NONE, ParticleSystem::KILL_OLDEST, ParticleSystem::KILL_RANDOM})
	{
		EXPECT_FALSE( ParticleSystem::getNew(none, 0, kill) );
		EXPECT_FALSE( ParticleSystem::getNew(none, -3, kill) );
	}
	EXPECT_TRUE( none.empty() );
}

TEST(ParticleSystem, PoolsAreReservedOnceAndKeepTheirStorage)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_systemMaxEmissions = 3;
	d->m_emissionMaxParticles = 40;
	// 4 per second times .25 s is one emission per update. Each lives .75 s, or three updates, so
	// the three slots all come into use.
	d->m_systemRate = constant( 4.f );
	d->m_emissionLifeTime = constant( .75f );
	// 200 per second times .25 s would be 50 particles in a step, more than the limit of 40, so
	// the pools are driven to their full size.
	d->m_emissionRate = constant( 200.f );
	d->m_particleLifeTime = constant( .3f );
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( d );
	EXPECT_EQ( ps->emissions().capacity(), 3 );

	// Slots get particle storage for the whole limit when first used.
	ps->update( .25f );
	ASSERT_EQ( ps->emissions().size(), 1 );
	// At least 40, not exactly 40, as the array may reserve more than it was asked for.
	EXPECT_GE( ps->emissions()[0].m_particles.capacity(), 40 );

	// After every slot has been used, births and deaths move storage
	// between the slots but never make or free any.
	for (int i = 0; i < 8; ++i)
		ps->update( .25f );
	const lang::Array<Emission>& list = ps->emissions();
	ASSERT_EQ( list.capacity(), 3 );
	// The loop runs to capacity() and reads m_a directly, because slots beyond size() keep their
	// particle storage too. A multiset ignores the slot order, which changes whenever killOld()
	// moves an emission, yet still notices a pointer that was lost, replaced or duplicated.
	std::multiset<const Particle*> storage;
	for (int i = 0; i < list.capacity(); ++i)
		storage.insert( list.m_a[i].m_particles.m_a );
	EXPECT_EQ( storage.count(nullptr), 0u );
	// 40 steps of .1 s cover 4 s, more than five emission life times, so slots are vacated and
	// refilled several times.
	for (int i = 0; i < 40; ++i)
	{
		ps->update( .1f );
		std::multiset<const Particle*> now;
		for (int k = 0; k < list.capacity(); ++k)
			now.insert( list.m_a[k].m_particles.m_a );
		ASSERT_EQ( now, storage ) << "step " << i;
		ASSERT_EQ( list.capacity(), 3 );
	}
}

TEST(ParticleSystem, LargestLimitsReserveTheEmissionListOnly)
{
	// 10922 x 10922 particles would be about 13 GB reserved up front.
	lang::Ptr<Description> d = simpleDescription();
	d->m_systemMaxEmissions = ParticleSystem::MAX_LIMIT;
	d->m_emissionMaxParticles = ParticleSystem::MAX_LIMIT;
	EXPECT_NO_THROW( d->check("big") );
	lang::Ptr<ParticleSystem> ps = emitting( d, 3.f );
	EXPECT_EQ( ps->emissions().capacity(), ParticleSystem::MAX_LIMIT );
	// size() is still 0 here, so the reserved slot is read through m_a. It has no particle storage
	// until an emission is launched in it.
	EXPECT_EQ( ps->emissions().m_a[0].m_particles.capacity(), 0 );
	ps->update( 1.f );
	ASSERT_EQ( ps->emissions().size(), 1 );
	EXPECT_EQ( ps->particles(), 3 );
	// The first use of a slot reserves storage for the whole limit, although only 3 particles were
	// born. The slot after it still has none.
	EXPECT_GE( ps->emissions()[0].m_particles.capacity(), ParticleSystem::MAX_LIMIT );
	EXPECT_EQ( ps->emissions().m_a[1].m_particles.capacity(), 0 );

	// A description built in code past the limit reserves at most the limit.
	lang::Ptr<Description> huge = simpleDescription();
	// The largest int, set without going through check(). The reservation is clamped to MAX_LIMIT
	// by the system itself.
	huge->m_systemMaxEmissions = 0x7FFFFFFF;
	huge->m_emissionMaxParticles = 0x7FFFFFFF;
	lang::Ptr<ParticleSystem> big = emitting( huge, 2.f );
	EXPECT_EQ( big->emissions().capacity(), ParticleSystem::MAX_LIMIT );
	big->update( 1.f );
	EXPECT_EQ( big->particles(), 2 );
}

TEST(ParticleSystem, ParticlesCountsEveryEmission)
{
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( simpleDescription() );
	// The emissions are put in by hand, without an update, so the sum 3 + 5 does not depend on
	// rates or expiry.
	ps->emissions().add( emissionOf({{0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}}) );
	ps->emissions().add( emissionOf({{0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}, {0.f, 1.f}}) );
	EXPECT_EQ( ps->particles(), 8 );
}

// --- the time step -------------------------------------------------------------------------

TEST(ParticleSystem, NothingHappensUntilTheDelayHasPassed)
{
	lang::Ptr<ParticleSystem> ps = emitting( simpleDescription(), 0.f );
	ps->description()->m_systemMaxEmissions = 4;
	ps->description()->m_systemRate = constant( 10.f );
	// The emission limit and rate were changed after construction, so the system is reset before
	// its first update.
	ps->reset();
	ps->setDelay( 2.f );
	for (int i = 1; i <= 4; ++i)
	{
		ps->update( .5f );
		// Time runs during the delay. Multiples of .5 are exact in floating point, so the fourth
		// update lands exactly on 2, and reaching the delay is not yet enough to launch.
		EXPECT_EQ( ps->time(), .5f * float(i) );
		EXPECT_TRUE( ps->emissions().empty() ) << "update " << i;
		EXPECT_EQ( ps->emissionDebt(), 0.f ) << "update " << i;
		EXPECT_EQ( ps->timeSinceRender(), -lang::Float::MAX_VALUE );
	}
	// This step alone gives a debt of 10 * .5 = 5, cut to the limit of 4. The delay itself has
	// added nothing to it.
	ps->update( .5f );
	EXPECT_EQ( ps->emissions().size(), 4 );
}

TEST(ParticleSystem, EmissionDebtCarriesFractionsAndIsCapped)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_systemMaxEmissions = 4;
	d->m_systemRate = constant( 10.f );
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( d );
	// 10 per second times .25 s is 2.5: two emissions are launched and .5 is carried over to the
	// next step.
	ps->update( .25f );
	EXPECT_EQ( ps->emissions().size(), 2 );
	EXPECT_EQ( ps->emissionDebt(), .5f );
	ps->update( .05f );		// 0.5 + 0.5
	EXPECT_EQ( ps->emissions().size(), 3 );
	EXPECT_EQ( ps->emissionDebt(), 0.f );

	// A debt above the limit is cut to it; with NONE a full pool drops the
	// new emissions while the debt is paid off.
	lang::Ptr<ParticleSystem> capped = new ParticleSystem( d );
	// The debt of 1000 is cut to 4 and then paid in full. Without the cut, one long step would
	// leave a backlog of launches for later updates.
	capped->update( 100.f );
	EXPECT_EQ( capped->emissions().size(), 4 );
	EXPECT_EQ( capped->emissionDebt(), 0.f );
	// 10 * .37 = 3.7 lies below the limit, so nothing is cut. Three launches find no slot but
	// still count as paid, which leaves .7.
	capped->update( .37f );
	EXPECT_EQ( capped->emissions().size(), 4 );
	EXPECT_NEAR( capped->emissionDebt(), .7f, 1e-5f );

	// A negative rate gives no debt.
	d->m_systemRate = constant( -5.f );
	lang::Ptr<ParticleSystem> negative = new ParticleSystem( d );
	negative->update( 1.f );
	EXPECT_EQ( negative->emissionDebt(), 0.f );
	EXPECT_TRUE( negative->emissions().empty() );
}

TEST(ParticleSystem, StopTimesEndLaunchingAndMinusOneNeverDoes)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_systemMaxEmissions = 100;
	d->m_systemRate = constant( 1.f );
	d->m_emissionLifeTime = constant( 1.5f );
	lang::Ptr<ParticleSystem> forever = new ParticleSystem( d );
	for (int i = 0; i < 50; ++i)
		forever->update( 1.f );
	// After an update the two have ages 1 and 2. The older one is past 1.5 but is removed only at
	// the start of the next update, just before its successor is born.
	EXPECT_EQ( forever->emissions().size(), 2 );	// born every second, each lives 1.5 s
	EXPECT_EQ( forever->emissions()[0].m_lifeTime, 1.5f );

	d->m_systemStopTime = constant( 3.f );
	lang::Ptr<ParticleSystem> stopping = new ParticleSystem( d );
	for (int i = 0; i < 10; ++i)
		stopping->update( 1.f );
	// Ten steps leave enough time after the stop at 3 s for the last emissions to expire as well.
	EXPECT_TRUE( stopping->emissions().empty() );

	// An emission stops launching particles after its own stop time.
	d->m_systemStopTime = constant( -1.f );
	d->m_systemMaxEmissions = 1;
	// With a limit of one and a life of -1, the same emission is watched over all five steps.
	d->m_emissionLifeTime = constant( -1.f );
	d->m_emissionStopTime = constant( 2.5f );
	lang::Ptr<ParticleSystem> emitter = emitting( d, 1.f );
	for (int i = 0; i < 5; ++i)
		emitter->update( 1.f );
	// An emission ages before it launches particles, so it is 1 s old in its first step. Of the
	// ages 1 to 5, only 1 and 2 lie below the stop time of 2.5, which gives two births.
	EXPECT_EQ( emitter->particles(), 2 );
}

TEST(ParticleSystem, FullPoolsReuseByKillType)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_systemMaxEmissions = 2;
	d->m_systemRate = constant( 1.f );
	d->m_systemLimitKill = ParticleSystem::KILL_OLDEST;
	d->m_emissionStopTime = constant( 0.f );	// the emissions launch no particles
	lang::Ptr<ParticleSystem> ps = new ParticleSystem( d );
	ps->update( 1.f );
	ps->update( 1.f );
	ASSERT_EQ( ps->emissions().size(), 2 );
	EXPECT_EQ( ps->emissions()[0].m_age, 2.f );
	EXPECT_EQ( ps->emissions()[1].m_age, 1.f );
	ps->update( 1.f );	// the oldest is reused in place
	ASSERT_EQ( ps->emissions().size(), 2 );
	// Slot 0 was 2 s old and starts again from 0. Ageing comes after the launch, so the new
	// emission already shows 1 at the end of the step.
	EXPECT_EQ( ps->emissions()[0].m_age, 1.f );
	EXPECT_EQ( ps->emissions()[1].m_age, 2.f );

	// particles: OLDEST
	lang::Ptr<Description> p = simpleDescription();
	p->m_emissionMaxParticles = 2;
	p->m_emissionLimitKill = ParticleSystem::KILL_OLDEST;
	lang::Ptr<ParticleSystem> young = emitting( p, 3.f );
	young->update( 1.f );
	// The rate asks for three births but the pool holds two. Both occupants are newborn with age
	// 0, so KILL_OLDEST finds nothing to replace.
	EXPECT_EQ( young->particles(), 2 );
	EXPECT_EQ( young->emissions()[0].m_particles[0].m_age, 1.f );
	EXPECT_EQ( young->emissions()[0].m_particles[1].m_age, 1.f );
	// 3 * .5 = 1.5 gives one birth and leaves half of one over. Slot 0 goes from age 1 back to 0
	// and then to .5, while slot 1 simply ages to 1.5.
	young->update( .5f );	// one birth: the first of the oldest is reused
	ASSERT_EQ( young->particles(), 2 );
	EXPECT_EQ( young->emissions()[0].m_particles[0].m_age, .5f );
	EXPECT_EQ( young->emissions()[0].m_particles[1].m_age, 1.5f );
}

TEST(ParticleSystem, AParticleOfLifeTwoGoesInTheFirstUpdateAfterAgeTwo)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_emissionMaxParticles = 1;
	d->m_particleLifeTime = constant( 2.f );
	lang::Ptr<ParticleSystem> ps = emitting( d, 1.f );
	ps->update( 1.f );
	ASSERT_EQ( ps->particles(), 1 );
	EXPECT_EQ( ps->emissions()[0].m_particles[0].m_age, 1.f );
	ps->update( 1.f );	// the pool is full: the new particle is dropped
	ASSERT_EQ( ps->particles(), 1 );
	EXPECT_EQ( ps->emissions()[0].m_particles[0].m_age, 2.f );
	// An update removes the expired first, then launches, then ages. At the start of this one the
	// particle has reached 2 of 2 and goes, which frees the slot for the birth. With ageing before
	// removal it would have gone one update earlier.
	ps->update( 1.f );	// removed, and a new one born
	ASSERT_EQ( ps->particles(), 1 );
	EXPECT_EQ( ps->emissions()[0].m_particles[0].m_age, 1.f );
}

TEST(ParticleSystem, NewParticlesDrawTheirValues)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_particleLifeTime = constant( 4.f );
	d->m_particleSpriteElasticity = constant( .25f );
	d->m_particleSpriteRotation = constant( 90.f );
	d->m_particleStartSize = constant( 1.f );
	d->m_particleEndSize = constant( 3.f );
	d->m_particleSpriteStartRotationSpeed = constant( 180.f );
	d->m_particleSpriteEndRotationSpeed = constant( 100.f );
	d->m_particleStartVelocity = point( 1.f, 0.f, 0.f );
	d->m_wind = float3( 0.f, 0.f, 1.f );
	d->m_gravity = -2.f;
	d->m_particleStartPosition = point( 0.f, 1.f, 0.f );
	d->m_emissionPosition = point( 0.f, 0.f, 5.f );
	d->m_particleStartColor = point( 1.f, 1.f, 1.f );
	d->m_particleStartAlpha = constant( 1.f );
	lang::Ptr<ParticleSystem> ps = emitting( d, 2.f );
	ps->setParentVelocity( float3(0.f, 3.f, 0.f) );
	// At one emission per second the first half second launches nothing. The second step completes
	// the debt, and the new emission launches 2 * .5 = 1 particle, which then moves and ages for
	// that one step of .5 s.
	ps->update( .5f );
	ps->update( .5f );
	ASSERT_EQ( ps->particles(), 1 );
	const Particle& p = ps->emissions()[0].m_particles[0];
	EXPECT_EQ( p.m_lifeTime, 4.f );
	EXPECT_EQ( p.m_age, .5f );
	EXPECT_EQ( p.m_elasticity, .25f );
	// The size grows linearly over the life: (3 - 1) / 4 = .5 per second, so half a second takes
	// it from 1 to 1.25.
	EXPECT_FLOAT_EQ( p.m_sizeRate, .5f );
	EXPECT_FLOAT_EQ( p.m_size, 1.25f );
	const float deg = 0.017453292f;
	// Angles are given in degrees and kept in radians. The angle advances by the speed from before
	// the acceleration: 90 + 180 * .5 = 180 degrees.
	EXPECT_FLOAT_EQ( p.m_angle, 90.f * deg + 180.f * deg * .5f );
	EXPECT_FLOAT_EQ( p.m_rotationAcceleration, (100.f - 180.f) / 4.f * deg );
	// The acceleration is (100 - 180) / 4 = -20 degrees per second squared, which leaves 170
	// degrees per second after half a second.
	EXPECT_FLOAT_EQ( p.m_rotationSpeed, 180.f * deg + (100.f - 180.f) / 4.f * deg * .5f );
	// velocity = start + wind + parent velocity, then gravity
	EXPECT_TRUE( near(p.m_velocity, float3(1.f, 3.f - 1.f, 1.f)) );
	// The position, unlike the angle, uses the velocity after gravity. In y this is 3 - 2 * .5 =
	// 2, so the particle moves from 1 to 1 + 2 * .5 = 2. The start point is the sum of emission
	// position and particle position.
	EXPECT_TRUE( near(p.m_position, float3(.5f, 1.f + 1.f, 5.f + .5f)) );
	// colour and opacity stay those of the zeroed slot
	EXPECT_EQ( p.m_color, float3(0.f, 0.f, 0.f) );
	EXPECT_EQ( p.m_opacity, 0.f );
	EXPECT_TRUE( p.m_userNormalBasis == ps->userNormalBasis() );
}

TEST(ParticleSystem, TheNodesWorldTransformMovesBirths)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_particleStartVelocity = point( 1.f, 0.f, 0.f );
	d->m_particleStartPosition = point( 1.f, 0.f, 0.f );
	d->m_emissionPosition = point( 0.f, 0.f, 1.f );
	lang::Ptr<hgr::Node> parent = new hgr::Node;
	parent->setPosition( float3(10.f, 0.f, 0.f) );
	lang::Ptr<ParticleSystem> ps = emitting( d, 1.f );
	ps->linkTo( parent );
	ps->setRotation( float3x3(float3(0.f, 1.f, 0.f), lang::Math::PI / 2) );	// x -> -z, z -> x
	ps->update( 1.f );
	ASSERT_EQ( ps->particles(), 1 );
	const Particle& p = ps->emissions()[0].m_particles[0];
	// The velocity is turned by the node's rotation but not shifted by the parent's position.
	// Particles are kept in world space, so their motion needs no further transform.
	EXPECT_TRUE( near(p.m_velocity, float3(0.f, 0.f, -1.f)) );
	// born at world (10, 0, 0) + rotated (1, 0, 1) = (11, 0, -1), then moved by the velocity
	EXPECT_TRUE( near(p.m_position, float3(11.f, 0.f, -2.f)) );
}

TEST(ParticleSystem, TheWorldBoxHoldsEveryParticleWithItsSize)
{
	lang::Ptr<Description> d = simpleDescription();
	// Equal start and end sizes keep the size at .5, so the box must reach exactly .5 beyond each
	// position on both sides.
	d->m_particleStartSize = constant( .5f );
	d->m_particleEndSize = constant( .5f );
	d->m_particleStartPosition = point( 1.f, 2.f, 3.f );
	lang::Ptr<ParticleSystem> ps = emitting( d, 1.f );
	EXPECT_FALSE( ps->boundWorld() );
	ps->update( 1.f );
	EXPECT_TRUE( ps->boundWorld() );
	EXPECT_TRUE( (ps->m_flags & 0x200) != 0 );
	EXPECT_TRUE( near(ps->boundMin(), float3(.5f, 1.5f, 2.5f)) );
	EXPECT_TRUE( near(ps->boundMax(), float3(1.5f, 2.5f, 3.5f)) );

	// Only later births use the new position. The first particle stays at (1, 2, 3), so the box
	// has to span both: its minimum comes from the new particle at (-4, 0, 0) and its maximum from
	// the old one.
	d->m_particleStartPosition = point( -4.f, 0.f, 0.f );
	ps->update( 1.f );
	EXPECT_TRUE( near(ps->boundMin(), float3(-4.5f, -.5f, -.5f)) );
	EXPECT_TRUE( near(ps->boundMax(), float3(1.5f, 2.5f, 3.5f)) );

	ps->computeBound();	// nothing
	EXPECT_TRUE( near(ps->boundMin(), float3(-4.5f, -.5f, -.5f)) );

	// without particles the box is empty (inverted)
	lang::Ptr<ParticleSystem> empty = new ParticleSystem( simpleDescription() );
	empty->update( 1.f );
	// These are the limits the box starts from before particles are added. With the minimum above
	// the maximum, the first particle would set both sides.
	EXPECT_EQ( empty->boundMin(), float3(1e10f, 1e10f, 1e10f) );
	EXPECT_EQ( empty->boundMax(), float3(-1e10f, -1e10f, -1e10f) );
}

TEST(ParticleSystem, LoopAnimationCyclesTheFrames)
{
	lang::Ptr<Description> d = simpleDescription();
	d->m_textureFrames = 4;
	d->m_textureFrameRate = 10.f;
	d->m_emissionMaxParticles = 1;
	// The high system rate makes sure an emission exists in the very first step, and 20 * .05 = 1
	// gives it exactly one particle.
	lang::Ptr<ParticleSystem> ps = emitting( d, 20.f, 1000.f );
	ps->update( .05f );	// born half a frame before the next
	ASSERT_EQ( ps->particles(), 1 );
	std::vector<int> frames = {ps->emissions()[0].m_particles[0].m_frame};
	for (int i = 0; i < 5; ++i)
	{
		// At 10 frames per second the elapsed times .05, .15, .25 and so on give .5, 1.5, 2.5
		// frames. Staying half a frame away from each change keeps rounding from tipping the
		// result, and the fifth value, 4.5, wraps round to frame 0.
		ps->update( .1f );
		frames.push_back( ps->emissions()[0].m_particles[0].m_frame );
	}
	EXPECT_EQ( frames, (std::vector<int>{0, 1, 2, 3, 0, 1}) );
}

TEST(ParticleSystem, LifeAndRandomFramesStayInTheTable)
{
	const struct { float life; int frames; ParticleSystem::AnimationType anim; } cases[] = {
		{-1.f, 4, ParticleSystem::ANIM_LIFE},
		{0.f, 4, ParticleSystem::ANIM_LIFE},
		{.5f, 9, ParticleSystem::ANIM_LIFE},
		{2.f, 16, ParticleSystem::ANIM_LIFE},
		{-1.f, 0, ParticleSystem::ANIM_RANDOM},		// built in code: 0 frames counts as 1
		{-1.f, -3, ParticleSystem::ANIM_LOOP},
		{-1.f, 9, ParticleSystem::ANIM_RANDOM},
	};
	// A fixed seed makes the random frames the same in each run.
	srand( 5 );
	for (const auto& c : cases)
	{
		lang::Ptr<Description> d = simpleDescription();
		d->m_particleLifeTime = constant( c.life );
		d->m_textureFrames = c.frames;
		d->m_textureFrameRate = 50.f;
		d->m_textureAnimation = c.anim;
		d->m_emissionMaxParticles = 3;
		lang::Ptr<ParticleSystem> ps = emitting( d, 30.f, 1000.f );
		// Counts below 2 are treated as one frame, so for 0 and -3 the only valid index is 0.
		const int frames = c.frames > 1 ? c.frames : 1;
		std::set<int> seen;
		// 60 steps of .05 s make 3 s, longer than the longest finite life of 2 s, so particles are
		// followed up to their end and through replacement.
		for (int i = 0; i < 60; ++i)
		{
			ps->update( .05f );
			for (const Emission& e : ps->emissions())
				for (const Particle& p : e.m_particles)
				{
					ASSERT_GE( p.m_frame, 0 ) << c.life << " " << c.frames;
					ASSERT_LT( p.m_frame, frames ) << c.life << " " << c.frames;
					seen.insert( p.m_frame );
				}
		}
		// Particles with a life of 0 or -1 have no end to animate towards, so for them only the
		// index range is checked.
		if (c.anim == ParticleSystem::ANIM_LIFE && c.life > 0.f)
		{
			EXPECT_TRUE( seen.count(frames - 1) ) << "the last frame is reached at the end of life";
		}
	}
}

TEST(ParticleSystem, AnUndrawnSystemFreezesUntilDrawnAgain)
{
	lang::Ptr<testgr::FakeContext> ctx = new testgr::FakeContext( 200, 100, gr::Context::PLATFORM_GL2 );
	lang::Ptr<hgr::Camera> camera = new hgr::Camera;
	lang::Ptr<Description> d = simpleDescription();
	d->m_particleUpdateAlways = false;
	d->m_particleStartVelocity = point( 1.f, 0.f, 0.f );
	d->m_shader = ctx->createShader( "particles", 0 );
	lang::Ptr<ParticleSystem> ps = emitting( d, 1.f );

	// Never drawn: never frozen.
	for (int i = 0; i < 5; ++i)
		ps->update( 1.f );
	// The particle also moves in the step it is born in, so five steps at speed 1 take it to 5.
	// The update-always flag is off, yet 5 s without a render did not stop it.
	EXPECT_NEAR( ps->emissions()[0].m_particles[0].m_position.x, 5.f, 1e-5f );

	ps->render( ctx, camera, 0 );
	EXPECT_EQ( ps->timeSinceRender(), 0.f );
	ps->update( .5f );
	ps->update( .5f );
	// The time since the last render is tested before the step is added to it. This update sees 1
	// s and still runs, leaving 1.5, which is too much for the next one.
	ps->update( .5f );	// drawn 1 s ago: still moving
	const float moved = ps->emissions()[0].m_particles[0].m_position.x;
	EXPECT_NEAR( moved, 6.5f, 1e-5f );
	EXPECT_EQ( ps->timeSinceRender(), 1.5f );
	const int count = ps->particles();
	ps->update( .5f );	// frozen
	ps->update( 3.f );
	EXPECT_EQ( ps->emissions()[0].m_particles[0].m_position.x, moved );
	EXPECT_EQ( ps->particles(), count );
	// A frozen system does not advance this counter either, so it stays at the value that caused
	// the freeze until a render sets it back to 0.
	EXPECT_EQ( ps->timeSinceRender(), 1.5f );
	// The system's own clock keeps running while frozen: 5 + 1.5 + .5 + 3 = 10.
	EXPECT_EQ( ps->time(), 10.f );

	ps->render( ctx, camera, 0 );
	// Motion resumes from where it stopped. The 3.5 s spent frozen are not made up for.
	ps->update( .5f );
	EXPECT_NEAR( ps->emissions()[0].m_particles[0].m_position.x, moved + .5f, 1e-5f );

	// particleUpdateAlways keeps it going
	d->m_particleUpdateAlways = true;
	ps->update( 5.f );
	// This is the step that proves the flag. The one before began only .5 s after a render and
	// would have run anyway, but this one begins at 5.5 s. Together the three steps since the
	// freeze add .5 + 5 + 1 = 6.5.
	ps->update( 1.f );
	EXPECT_NEAR( ps->emissions()[0].m_particles[0].m_position.x, moved + 6.5f, 1e-5f );
}

// --- frame table ------------------------------------------------------------------------

TEST(ParticleSystem, FrameTableIsASquareGridOfTheRoundedRoot)
{
	const struct { int frames; int row; } cases[] = {
		{1, 1}, {4, 2}, {9, 3}, {16, 4}, {25, 5}, {36, 6}, {0, 1}, {-7, 1},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<Description> d = simpleDescription();
		d->m_textureFrames = c.frames;
		// Constructing a system is what fills the frame table, and the table is stored in the
		// description, so systems sharing a description share it too.
		lang::Ptr<ParticleSystem> ps = new ParticleSystem( d );
		const int frames = c.frames > 1 ? c.frames : 1;
		EXPECT_FLOAT_EQ( d->m_frameSize, 1.f / float(c.row) ) << c.frames;
		// Two floats per frame, the horizontal offset followed by the vertical one.
		ASSERT_EQ( d->m_frameOffsets.size(), 2 * frames ) << c.frames;
		for (int k = 0; k < frames; ++k)
		{
			// Frames run row by row. With 9 frames in rows of 3, frame 5 has column 5 % 3 = 2 and
			// row 5 / 3 = 1, so its offsets are 2/3 and 1/3.
			EXPECT_FLOAT_EQ( d->m_frameOffsets[2 * k], float(k % c.row) / float(c.row) ) << c.frames << " frame " << k;
			EXPECT_FLOAT_EQ( d->m_frameOffsets[2 * k + 1], float(k / c.row) / float(c.row) ) << c.frames << " frame " << k;
		}
		// every frame lies inside the texture
		for (int k = 0; k < 2 * frames; ++k)
			EXPECT_LE( d->m_frameOffsets[k] + d->m_frameSize, 1.f + 1e-6f ) << c.frames;
	}
}

TEST(ParticleSystem, Log2iCountsTheHalvings)
{
	// The result is the logarithm rounded down: 25 goes 12, 6, 3, 1, which is four halvings. Zero
	// and negative numbers give 0, and the largest int gives 30.
	const int cases[][2] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {9, 3}, {16, 4}, {25, 4}, {0x7FFFFFFF, 30}};
	for (const auto& c : cases)
		EXPECT_EQ( ParticleSystem::log2i(c[0]), c[1] ) << c[0];
}
