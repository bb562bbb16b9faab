// Transform animations: construction, key access, sampling of keyframe and
// timed tracks, end time, velocity, key reduction, rotating and scaling.
#include <gtest/gtest.h>
#include <gr/GraphicsException.h>
#include <hgr/TransformAnimation.h>
#include <lang/Math.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using gr::VertexFormat;
using hgr::KeyframeSequence;
using hgr::TransformAnimation;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::float4;
using math::quaternion;

namespace
{

// Used both as sample times and as key values. NaN compares unequal to itself, which the end time
// test uses to tell its NaN case from the others.
const float INF = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

/** An animation whose position keys are the given points at rate keys per second (one identity rotation key). */
lang::Ptr<TransformAnimation> positions( const std::vector<float3>& keys, int rate,
	TransformAnimation::BehaviourType behaviour = TransformAnimation::REPEAT )
{
	// The key-count constructor fills all keys with neutral values, so just the positions need
	// writing. The end time follows from the position count: 4 keys at 1 per second last 4 s.
	lang::Ptr<TransformAnimation> anim = new TransformAnimation( behaviour, int(keys.size()), 1, 0, rate, rate, rate );
	for (size_t i = 0; i < keys.size(); ++i)
		anim->setPositionKey( int(i), keys[i] );
	return anim;
}

/** A timed list of the given (x, y, z, t) keys. */
lang::Ptr<TransformAnimation::Float3Anim> timed( const std::vector<float4>& keys )
{
	// Keys go in exactly as given, without sorting, so callers must list them in rising time. The
	// w component is the key's time in seconds; an empty vector gives an empty list.
	lang::Ptr<TransformAnimation::Float3Anim> list = new TransformAnimation::Float3Anim;
	for (const float4& k : keys)
		list->m_keys.add( k );
	return list;
}

/** An animation with a timed position list, one identity rotation key and no scale. */
lang::Ptr<TransformAnimation> timedPositions( const std::vector<float4>& keys, int rate,
	TransformAnimation::BehaviourType behaviour = TransformAnimation::REPEAT )
{
	lang::Ptr<KeyframeSequence> rotations = new KeyframeSequence( 1, VertexFormat::V4_32 );
	// The identity rotation lets the rotate() test read the applied turn straight from this key.
	rotations->setKeyframe( 0, float4(0.f, 0.f, 0.f, 1.f) );
	// The end time is fixed at 1 s whatever the keys' times are. Sampling of the position list
	// does not stop there: with keys up to 2 s, time 1.5 still lies between the keys at 1 s and 2
	// s.
	return new TransformAnimation( behaviour, timed(keys), rotations, 0, rate, rate, rate, 1.f );
}

// eval() fills position, rotation and scale together; the last two are dropped here.
float3 evalPosition( const TransformAnimation& anim, float time )
{
	float3 p;
	quaternion q;
	float3 s;
	anim.eval( time, &p, &q, &s );
	return p;
}

// The tolerance is absolute and applies to each component, so an eps of 0 demands equal values.
void expectNear( const float3& actual, const float3& expected, float eps, const std::string& what )
{
	EXPECT_NEAR( actual.x, expected.x, eps ) << what;
	EXPECT_NEAR( actual.y, expected.y, eps ) << what;
	EXPECT_NEAR( actual.z, expected.z, eps ) << what;
}

// Elements are addressed as [row][column]. The fourth column holds the translation, so one
// tolerance covers both the rotated, scaled axes and the position.
void expectNear( const float3x4& actual, const float3x4& expected, float eps, const std::string& what )
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR( actual[r][c], expected[r][c], eps ) << what << " element " << r << "," << c;
}

/** The same rotation (q and -q are equal rotations). */
void expectSameRotation( const quaternion& actual, const quaternion& expected, float eps, const std::string& what )
{
	// A negative dot product means the two quaternions lie on opposite sides of the 4D sphere, so
	// the expected one is negated before comparing. With expected (0, 0, 0, 1) and actual (0, 0,
	// 0, -1), d is -1 and the comparison is made against (0, 0, 0, -1).
	const float d = actual.x*expected.x + actual.y*expected.y + actual.z*expected.z + actual.w*expected.w;
	const quaternion e = d < 0.f ? -expected : expected;
	EXPECT_NEAR( actual.x, e.x, eps ) << what;
	EXPECT_NEAR( actual.y, e.y, eps ) << what;
	EXPECT_NEAR( actual.z, e.z, eps ) << what;
	EXPECT_NEAR( actual.w, e.w, eps ) << what;
}

quaternion axisAngle( const float3& axis, float angle )
{
	// The half-angle form gives a unit quaternion just when the axis has unit length. A quarter
	// turn about z gives about (0, 0, 0.7071, 0.7071).
	return quaternion( axis.x * std::sin(angle/2), axis.y * std::sin(angle/2), axis.z * std::sin(angle/2), std::cos(angle/2) );
}

} // namespace

// --- construction and keys ------------------------------------------------------

TEST(TransformAnimation, KeyCountConstructorMakesNeutralKeys)
{
	// Counts and rates differ between the tracks, so a mix-up of two tracks shows. The end time is
	// that of the positions, 10/30 s, and not 4/15 s from the rotations or 3/5 s from the scales.
	TransformAnimation anim( TransformAnimation::STOP, 10, 4, 3, 30, 15, 5 );
	EXPECT_FLOAT_EQ( anim.endTime(), 10.f / 30.f );
	EXPECT_EQ( anim.endBehaviour(), TransformAnimation::STOP );
	EXPECT_EQ( anim.positionKeys(), 10 );
	EXPECT_EQ( anim.rotationKeys(), 4 );
	EXPECT_EQ( anim.scaleKeys(), 3 );
	EXPECT_EQ( anim.positionKeyRate(), 30 );
	EXPECT_EQ( anim.rotationKeyRate(), 15 );
	EXPECT_EQ( anim.scaleKeyRate(), 5 );
	ASSERT_TRUE( anim.positionSequence() );
	EXPECT_EQ( anim.positionSequence()->format(), VertexFormat::V3_32 );
	EXPECT_EQ( anim.rotationSequence()->format(), VertexFormat::V4_32 );
	EXPECT_EQ( anim.scaleSequence()->format(), VertexFormat::V3_32 );
	EXPECT_FALSE( anim.positionAnim() );
	EXPECT_FALSE( anim.scaleAnim() );
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ( anim.getPositionKey(i), float3(0.f, 0.f, 0.f) );
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ( anim.getRotationKey(i), quaternion(0.f, 0.f, 0.f, 1.f) );
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ( anim.getScaleKey(i), float3(1.f, 1.f, 1.f) );

	// A scale count of 0 creates no sequence at all, and scaleKeys() then answers 0 without one. A
	// position count of 0 behaves differently: it still creates a sequence, as the key reduction
	// tests rely on.
	TransformAnimation noScale( TransformAnimation::REPEAT, 2, 2, 0, 30, 30, 30 );
	EXPECT_FALSE( noScale.scaleSequence() );
	EXPECT_EQ( noScale.scaleKeys(), 0 );

	// A rate of 0 (rates come from files as bytes) gives end time 0, not a division by zero.
	TransformAnimation zeroRate( TransformAnimation::REPEAT, 5, 1, 0, 0, 0, 0 );
	EXPECT_EQ( zeroRate.endTime(), 0.f );
}

// Each key accounts for one full period, so 45 keys at 30 per second last 1.5 s although the last
// key sits at 44/30 s. The 2 rotation keys at 10 per second, worth 0.2 s, have no influence.
TEST(TransformAnimation, SequenceConstructorTakesTheEndTimeFromThePositions)
{
	lang::Ptr<KeyframeSequence> p = new KeyframeSequence( 45, VertexFormat::V3_32 );
	lang::Ptr<KeyframeSequence> r = new KeyframeSequence( 2, VertexFormat::V4_32 );
	const struct { KeyframeSequence* positions; int rate; float endTime; } cases[] = {
		{p, 30, 1.5f}, {p, 0, 0.f}, {0, 30, 0.f},
	};
	for (const auto& c : cases)
	{
		TransformAnimation anim( TransformAnimation::REPEAT, c.positions, r, 0, c.rate, 10, 10 );
		EXPECT_FLOAT_EQ( anim.endTime(), c.endTime ) << "rate " << c.rate;
		// Comparing pointers shows that the animation refers to the caller's sequence and not to a
		// copy, so later writes through the animation are visible to the caller.
		EXPECT_EQ( anim.positionSequence(), c.positions );
		EXPECT_EQ( anim.rotationSequence(), r.ptr() );
		EXPECT_FALSE( anim.scaleSequence() );
	}
	EXPECT_EQ( TransformAnimation::keysToSeconds(12, 24), .5f );
	EXPECT_EQ( TransformAnimation::keysToSeconds(12, 0), 0.f );
}

// Here the end time is an argument of its own: 7.5 s is kept although the last position key is at
// 2 s. The key getters return just x, y and z, leaving out the time in w.
TEST(TransformAnimation, TimedConstructorKeepsTheGivenTracksAndEndTime)
{
	lang::Ptr<TransformAnimation::Float3Anim> p = timed( {float4(0, 0, 0, 0), float4(1, 0, 0, 2)} );
	lang::Ptr<TransformAnimation::Float3Anim> s = timed( {float4(1, 1, 1, 0)} );
	lang::Ptr<KeyframeSequence> r = new KeyframeSequence( 3, VertexFormat::V4_32 );
	TransformAnimation anim( TransformAnimation::OSCILLATE, p, r, s, 1, 2, 3, 7.5f );
	EXPECT_EQ( anim.endTime(), 7.5f );
	EXPECT_EQ( anim.positionAnim(), p.ptr() );
	EXPECT_EQ( anim.scaleAnim(), s.ptr() );
	EXPECT_FALSE( anim.positionSequence() );
	EXPECT_EQ( anim.positionKeys(), 2 );
	EXPECT_EQ( anim.rotationKeys(), 3 );
	EXPECT_EQ( anim.scaleKeys(), 1 );
	EXPECT_EQ( anim.getPositionKey(1), float3(1, 0, 0) );
	EXPECT_EQ( anim.getScaleKey(0), float3(1, 1, 1) );
}

TEST(TransformAnimation, KeySettersStoreWhatDecodesToTheValue)
{
	// stored = (value - bias) / scale, in the sequence's format
	lang::Ptr<KeyframeSequence> p = new KeyframeSequence( 2, VertexFormat::V3_32 );
	// With scale 2 and bias 1, a stored value v decodes to 2v + 1. Writing 5, 3 and -1 must
	// therefore store 2, 1 and -1.
	p->setScale( 2.f );
	p->setBias( float4(1.f, 1.f, 1.f, 0.f) );
	lang::Ptr<KeyframeSequence> r = new KeyframeSequence( 1, VertexFormat::V4_16 );
	// 16-bit values from -32768 to 32767 at this scale cover -2 to just under 2, so the components
	// of a unit quaternion fit.
	r->setScale( 1.f / 16384.f );
	lang::Ptr<KeyframeSequence> s = new KeyframeSequence( 1, VertexFormat::V3_16 );
	s->setScale( .5f );
	TransformAnimation anim( TransformAnimation::REPEAT, p, r, s, 10, 10, 10 );

	anim.setPositionKey( 1, float3(5.f, 3.f, -1.f) );
	float stored[3];
	// Key 1 starts at byte 12, after the three 4-byte floats of key 0. Reading the raw bytes
	// checks the encoding itself; a getter alone could hide an error that the setter and getter
	// share.
	memcpy( stored, p->data() + 12, sizeof(stored) );
	EXPECT_EQ( stored[0], 2.f );
	EXPECT_EQ( stored[1], 1.f );
	EXPECT_EQ( stored[2], -1.f );
	EXPECT_EQ( anim.getPositionKey(1), float3(5.f, 3.f, -1.f) );
	EXPECT_EQ( p->getKeyframe(1), float4(5.f, 3.f, -1.f, 0.f) );

	// With a step of 0.5, 1.5 and -2 are exact multiples and come back unchanged, while anything
	// smaller than one step is lost.
	anim.setScaleKey( 0, float3(1.5f, -2.f, .3f) );	// 3, -4, 0.6 truncated to 0
	EXPECT_EQ( anim.getScaleKey(0), float3(1.5f, -2.f, 0.f) );

	const quaternion q = axisAngle( float3(0, 0, 1), lang::Math::PI / 2 );
	anim.setRotationKey( 0, q );
	// The tolerance is one stored step. A component of 0.7071 is about 11585.24 steps, and the
	// fraction is lost when it is stored as an integer.
	expectSameRotation( anim.getRotationKey(0), q, 1.f / 16384.f, "16-bit rotation key" );
}

// --- sampling ---------------------------------------------------------------------

TEST(TransformAnimation, PositionsFollowACatmullRomSplineThroughTheKeys)
{
	// x = k^2 at one key per second; the spline of a parabola through evenly spaced keys is the parabola.
	lang::Ptr<TransformAnimation> anim = positions( {float3(0, 0, 0), float3(1, 0, 0), float3(4, 1, 0), float3(9, 0, 0)}, 1,
		TransformAnimation::STOP );
	// The midpoint of a Hermite segment is the mean of its ends plus an eighth of the tangent
	// difference. At 1.5 s that is (1 + 4)/2 + (2 - 4)/8 = 2.25 for x and (0 + 1)/2 + (0.5 - 0)/8
	// = 0.5625 for y.
	const struct { float time; float3 expected; } cases[] = {
		{0.f, float3(0, 0, 0)}, {1.f, float3(1, 0, 0)}, {2.f, float3(4, 1, 0)},
		{1.5f, float3(2.25f, .5625f, 0)},	// frames 0..3, t = 0.5: tangents 2 and 4 for x, 0.5 and 0 for y
		{3.f, float3(9, 0, 0)}, {10.f, float3(9, 0, 0)},	// STOP holds the last key
	};
	for (const auto& c : cases)
		expectNear( evalPosition(*anim, c.time), c.expected, 1e-5f, "time " + std::to_string(c.time) );
}

TEST(TransformAnimation, NoScaleKeysGiveUnitScale)
{
	// Half a second at 30 keys per second is frame 15, which wraps to the single key 0. The spline
	// then has the same key at all its control points and returns it unchanged.
	lang::Ptr<TransformAnimation> anim = positions( {float3(1, 2, 3)}, 30 );
	float3 p, s;
	quaternion q;
	anim->eval( .5f, &p, &q, &s );
	EXPECT_EQ( s, float3(1.f, 1.f, 1.f) );
	EXPECT_EQ( p, float3(1.f, 2.f, 3.f) );

	// The timed constructor gets a null scale list here, so unit scale must come from eval()
	// itself and not from a stored key.
	lang::Ptr<TransformAnimation> timedAnim = timedPositions( {float4(1, 2, 3, 0)}, 30 );
	timedAnim->eval( .5f, &p, &q, &s );
	EXPECT_EQ( s, float3(1.f, 1.f, 1.f) );

	TransformAnimation withScale( TransformAnimation::REPEAT, 1, 1, 2, 1, 1, 1 );
	withScale.setScaleKey( 0, float3(2, 2, 2) );
	withScale.setScaleKey( 1, float3(4, 4, 4) );
	// The four control values are 4, 2, 4, 2. Both tangents are 0, so halfway between 2 and 4 the
	// spline gives 3.
	withScale.eval( .5f, &p, &q, &s );	// frames 1, 0, 1, 0 under REPEAT: the spline is symmetric
	EXPECT_NEAR( s.x, 3.f, 1e-5f );
}

// The half-way rotation must be a 45 degree turn for both signs of the second key. Blending a
// directly towards -b would go the long way round and end at 135 degrees in the other direction.
TEST(TransformAnimation, RotationsTakeTheShorterArc)
{
	const quaternion a( 0.f, 0.f, 0.f, 1.f );
	const quaternion b = axisAngle( float3(0, 0, 1), lang::Math::PI / 2 );
	const quaternion expected = axisAngle( float3(0, 0, 1), lang::Math::PI / 4 );
	for (int sign : {1, -1})
	{
		TransformAnimation anim( TransformAnimation::REPEAT, 1, 2, 0, 1, 1, 1 );
		anim.setRotationKey( 0, a );
		anim.setRotationKey( 1, sign > 0 ? b : -b );	// -b is the same rotation; its dot product with a is negative
		float3 p, s;
		quaternion q;
		anim.eval( .5f, &p, &q, &s );
		// A plain average of the two quaternions would have a length of about 0.924, so the result
		// has to be of unit length by normalising or by spherical interpolation.
		EXPECT_NEAR( q.length(), 1.f, 1e-6f );
		expectSameRotation( q, expected, 1e-5f, sign > 0 ? "positive pair" : "negative pair" );
	}
}

// Timed lists are interpolated in straight lines, not with the spline used for keyframes: at 1.5 s
// the result is the mean of (10, 0, 0) and (20, 20, 0). Exactly at the last key's time the
// behaviours part: REPEAT is back at the first key while STOP holds the last. Negative, NaN and
// infinite times are not wrapped into the range; they give the last key.
TEST(TransformAnimation, TimedListsAreSampledLinearly)
{
	const std::vector<float4> keys = {float4(0, 0, 0, 0), float4(10, 0, 0, 1), float4(20, 20, 0, 2)};
	const struct { TransformAnimation::BehaviourType behaviour; float time; float3 expected; } cases[] = {
		{TransformAnimation::STOP, 2.5f, float3(20, 20, 0)},		// past the end: the last key
		{TransformAnimation::REPEAT, 2.5f, float3(5, 0, 0)},		// wrapped to 0.5 s
		{TransformAnimation::OSCILLATE, 2.5f, float3(5, 0, 0)},		// wraps like REPEAT on timed lists
		{TransformAnimation::RESET, 2.5f, float3(5, 0, 0)},
		{TransformAnimation::REPEAT, 2.f, float3(0, 0, 0)},
		{TransformAnimation::STOP, 2.f, float3(20, 20, 0)},
		{TransformAnimation::STOP, 1.f, float3(10, 0, 0)},
		{TransformAnimation::STOP, 1.5f, float3(15, 10, 0)},
		{TransformAnimation::STOP, -.5f, float3(20, 20, 0)},		// before the first key: the last key
		{TransformAnimation::REPEAT, -.5f, float3(20, 20, 0)},
		{TransformAnimation::REPEAT, NaN, float3(20, 20, 0)},
		{TransformAnimation::REPEAT, INF, float3(20, 20, 0)},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<TransformAnimation> anim = timedPositions( keys, 30, c.behaviour );
		expectNear( evalPosition(*anim, c.time), c.expected, 1e-5f,
			std::string("behaviour ") + std::to_string(int(c.behaviour)) + " time " + std::to_string(c.time) );
	}
	// Timed keys that start later than 0: before the first key is the last key.
	lang::Ptr<TransformAnimation> late = timedPositions( {float4(1, 0, 0, 1), float4(3, 0, 0, 2)}, 30, TransformAnimation::STOP );
	// There is no earlier key to interpolate from at 0.5 s, and the result is not extrapolated. An
	// eps of 0 checks that the last key comes back exactly.
	expectNear( evalPosition(*late, .5f), float3(3, 0, 0), 0.f, "before the first key" );
	// One key is that key at any time.
	lang::Ptr<TransformAnimation> one = timedPositions( {float4(4, 5, 6, 3)}, 30 );
	expectNear( evalPosition(*one, 0.f), float3(4, 5, 6), 0.f, "one key" );
}

// Scale is applied first, then rotation, then translation. The point (1, 0, 0) becomes (2, 0, 0),
// turns to (0, 2, 0) and ends at (1, 4, 3).
TEST(TransformAnimation, TransformCombinesRotationPositionAndScale)
{
	TransformAnimation anim( TransformAnimation::REPEAT, 1, 1, 1, 10, 10, 10 );
	anim.setPositionKey( 0, float3(1, 2, 3) );
	anim.setRotationKey( 0, axisAngle(float3(0, 0, 1), lang::Math::PI / 2) );
	anim.setScaleKey( 0, float3(2, 1, 1) );
	float3x4 tm;
	anim.eval( 0.f, &tm );
	// column 0 = 2 * (0, 1, 0), column 1 = (-1, 0, 0), column 2 = (0, 0, 1)
	expectNear( tm, float3x4(0, -1, 0, 1, 2, 0, 0, 2, 0, 0, 1, 3), 1e-6f, "transform" );
}

// One bad component in a key replaces the whole matrix, including its rotation part, so no
// infinity or NaN reaches the caller. The zero matrix also stays distinct from the identity that
// empty tracks give.
TEST(TransformAnimation, ATransformThatIsNotFiniteBecomesTheZeroMatrix)
{
	const struct { const char* what; float3 key; } cases[] = {
		{"infinite", float3(INF, 0, 0)}, {"NaN", float3(0, NaN, 0)}, {"huge", float3(0, 0, -INF)},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<TransformAnimation> anim = positions( {c.key, float3(0, 0, 0)}, 10 );
		// Starting from a nonzero matrix proves that eval() writes the zeros; an output left
		// untouched would fail.
		float3x4 tm( 1.f );
		anim->eval( 0.f, &tm );
		EXPECT_EQ( tm, float3x4(0.f) ) << c.what;

		lang::Ptr<TransformAnimation> t = timedPositions( {float4(c.key, 0.f), float4(0, 0, 0, 1)}, 10, TransformAnimation::STOP );
		tm = float3x4( 1.f );
		t->eval( 0.f, &tm );
		EXPECT_EQ( tm, float3x4(0.f) ) << c.what << " timed";
	}
}

// Four kinds of emptiness must behave alike: sequences with no keys, null sequences, lists with no
// keys and null lists. Each gives neutral values at any of the times, with no key to index and no
// count to wrap by.
TEST(TransformAnimation, EmptyTracksGiveTheIdentity)
{
	TransformAnimation noKeys( TransformAnimation::REPEAT, 0, 0, 0, 30, 30, 30 );
	// The cast selects the constructor that takes sequences. A plain 0 would be read as a key
	// count.
	TransformAnimation noSequences( TransformAnimation::REPEAT, (KeyframeSequence*)0, 0, 0, 30, 30, 30 );
	lang::Ptr<TransformAnimation::Float3Anim> emptyList = new TransformAnimation::Float3Anim;
	lang::Ptr<KeyframeSequence> emptyRotations = new KeyframeSequence( 0, VertexFormat::V4_32 );
	TransformAnimation emptyLists( TransformAnimation::STOP, emptyList, emptyRotations, emptyList, 30, 30, 30, 1.f );
	TransformAnimation nullLists( TransformAnimation::STOP, (TransformAnimation::Float3Anim*)0, 0, 0, 30, 30, 30, 1.f );
	const TransformAnimation* cases[] = {&noKeys, &noSequences, &emptyLists, &nullLists};
	for (const TransformAnimation* anim : cases)
	{
		for (float time : {0.f, .5f, 3.f})
		{
			// The nines are not neutral values, so the checks fail if eval() returns without
			// writing one of its outputs.
			float3 p( 9, 9, 9 ), s( 9, 9, 9 );
			quaternion q( 9, 9, 9, 9 );
			anim->eval( time, &p, &q, &s );
			EXPECT_EQ( p, float3(0, 0, 0) );
			EXPECT_EQ( q, quaternion(0, 0, 0, 1) );
			EXPECT_EQ( s, float3(1, 1, 1) );
			float3x4 tm;
			anim->eval( time, &tm );
			EXPECT_EQ( tm, float3x4(1.f) );
		}
		EXPECT_EQ( anim->getLinearVelocity(1.f), float3(0, 0, 0) );
	}
	// The key getters also accept a missing track and return the neutral value for it.
	EXPECT_EQ( nullLists.getRotationKey(0), quaternion() );
	EXPECT_EQ( nullLists.getPositionKey(0), float3(0, 0, 0) );
	EXPECT_EQ( nullLists.getScaleKey(0), float3(1, 1, 1) );
}

// At rate 0 time does not advance through the keys, so each behaviour stays on key 0. Infinity
// times 0 is NaN, which is why an infinite time needs the same guarded conversion to a key index
// as NaN does.
TEST(TransformAnimation, RateZeroPlaysKeyZeroAndLastsNoTime)
{
	for (auto behaviour : {TransformAnimation::REPEAT, TransformAnimation::OSCILLATE, TransformAnimation::RESET, TransformAnimation::STOP})
	{
		lang::Ptr<TransformAnimation> anim = positions( {float3(5, 0, 0), float3(6, 0, 0), float3(7, 0, 0)}, 0, behaviour );
		// A rotation other than the identity ensures that the check sees key 0 and not a default.
		anim->setRotationKey( 0, axisAngle(float3(1, 0, 0), 1.f) );
		EXPECT_EQ( anim->endTime(), 0.f );
		for (float time : {0.f, .7f, 100.f, -3.f, INF, NaN})
		{
			float3 p, s;
			quaternion q;
			anim->eval( time, &p, &q, &s );
			EXPECT_EQ( p, float3(5, 0, 0) ) << "time " << time;
			expectSameRotation( q, axisAngle(float3(1, 0, 0), 1.f), 1e-6f, "rotation" );
		}
		EXPECT_EQ( anim->getLinearVelocity(.5f), float3(0, 0, 0) );
		// Key reduction needs a time in seconds for each kept key, and rate 0 gives none, so the
		// track stays a keyframe sequence with all its keys.
		anim->optimize( .5f );
		ASSERT_TRUE( anim->positionSequence() );	// left alone
		EXPECT_EQ( anim->positionKeys(), 3 );
		EXPECT_FALSE( anim->positionAnim() );
	}
}

// --- behaviour names ---------------------------------------------------------------

TEST(TransformAnimation, BehaviourNamesInAnyCase)
{
	const struct { const char* name; TransformAnimation::BehaviourType value; } cases[] = {
		{"REPEAT", TransformAnimation::REPEAT}, {"repeat", TransformAnimation::REPEAT},
		{"Oscillate", TransformAnimation::OSCILLATE}, {"reset", TransformAnimation::RESET},
		{"stop", TransformAnimation::STOP}, {"sToP", TransformAnimation::STOP},
	};
	for (const auto& c : cases)
		EXPECT_EQ( TransformAnimation::toBehaviour(c.name), c.value ) << c.name;
	// Pins the numeric value: adding or moving enumerators ahead of STOP would break this.
	EXPECT_EQ( int(TransformAnimation::STOP), 3 );

	// The name has to match as a whole. Trailing characters are neither trimmed nor ignored, so
	// "stop " and "STOPP" are errors.
	for (const char* bad : {"bounce", "Bounce", "", "stop ", "STOPP"})
	{
		try
		{
			TransformAnimation::toBehaviour( bad );
			ADD_FAILURE() << "no exception for \"" << bad << "\"";
		}
		catch ( gr::GraphicsException& e )
		{
			// The message repeats the name as the caller wrote it, so "bounce" and "Bounce" give
			// different texts even though matching ignores case.
			EXPECT_EQ( std::string(e.getMessage().format().c_str()), std::string("Invalid animation end behavior: ") + bad );
		}
	}
}

// --- end time ----------------------------------------------------------------------

TEST(TransformAnimation, SetEndTimeCutsLongSequencesOnly)
{
	const struct { int keys; int rate; float time; int after; } cases[] = {
		{100, 30, 1.f, 31},		// (int)(30.5) + 1
		{20, 30, 1.f, 20},		// never lengthened
		{100, 10, 1.f, 11},
		{100, 30, 0.f, 1},
		{100, 30, NaN, 1},		// NaN converts to 0
		{100, 30, 1e30f, 100},	// saturates
		{100, 30, -10.f, 0},	// never below 0 keys
		{100, 0, 5.f, 1},
	};
	for (const auto& c : cases)
	{
		TransformAnimation anim( TransformAnimation::REPEAT, c.keys, c.keys, c.keys, c.rate, c.rate, c.rate );
		anim.setEndTime( c.time );
		EXPECT_EQ( anim.positionKeys(), c.after ) << c.keys << " keys at " << c.rate << " cut at " << c.time;
		EXPECT_EQ( anim.rotationKeys(), c.after );
		EXPECT_EQ( anim.scaleKeys(), c.after );
		// False just for NaN, whose end time cannot be checked with an equality.
		if (c.time == c.time)
		{
			// The requested time is stored even where the keys do not reach it: 20 keys at 30 per
			// second cover about 0.67 s, yet the end time becomes 1 s.
			EXPECT_EQ( anim.endTime(), c.time );
		}
	}
	// Each sequence with its own rate.
	TransformAnimation mixed( TransformAnimation::REPEAT, 100, 100, 100, 30, 10, 60 );
	// The same end time cuts at different keys: 30 + 1, 10 + 1 and 60 + 1.
	mixed.setEndTime( 1.f );
	EXPECT_EQ( mixed.positionKeys(), 31 );
	EXPECT_EQ( mixed.rotationKeys(), 11 );
	EXPECT_EQ( mixed.scaleKeys(), 61 );
}

// --- velocity ------------------------------------------------------------------------

TEST(TransformAnimation, LinearVelocityOfKeyframes)
{
	// x = k^2 at 10 keys per second
	lang::Ptr<TransformAnimation> anim = positions( {float3(0, 0, 0), float3(1, 0, 0), float3(4, 0, 0), float3(9, 0, 0), float3(16, 0, 0)}, 10 );
	// The velocity is the difference of two neighbouring keys times the rate, constant between
	// keys. At 0.15 s the index is (int)1.5 = 1, so (4 - 1) * 10 = 30. At the last key there is no
	// next one, hence (16 - 9) * 10 = 70 and not a jump back to key 0. Index 2 gives (9 - 4) * 10
	// = 50, and NaN counts as index 0.
	const struct { float t; float vx; } cases[] = {
		{0.f, 10.f}, {.15f, 30.f},
		{.4f, 70.f}, {.45f, 70.f},		// at the last key: the previous pair
		{.5f, 10.f},					// key index wraps
		{1e30f, 50.f},					// saturated: INT_MAX mod 5 = 2
		{NaN, 10.f},
	};
	for (const auto& c : cases)
		EXPECT_EQ( anim->getLinearVelocity(c.t), float3(c.vx, 0, 0) ) << "t " << c.t;

	// A single key has no neighbour to form a difference with, so the velocity is zero.
	EXPECT_EQ( positions({float3(3, 3, 3)}, 10)->getLinearVelocity(0.f), float3(0, 0, 0) );
}

TEST(TransformAnimation, LinearVelocityOfATimedListIsTheForwardDifferenceOverOneKeyPeriod)
{
	const std::vector<float4> keys = {float4(0, 0, 0, 0), float4(10, 0, 0, 1), float4(30, 5, 0, 2)};
	// The list is sampled at t and again 1/rate = 0.1 s later, and the difference is multiplied by
	// the rate. At 1.95 s under STOP, x goes from 29 to the held 30, so the result is 10 and not
	// the segment's slope of 20.
	const struct { TransformAnimation::BehaviourType behaviour; float t; float3 v; } cases[] = {
		{TransformAnimation::REPEAT, .5f, float3(10, 0, 0)},	// (6 - 5) * 10
		{TransformAnimation::REPEAT, 1.5f, float3(20, 5, 0)},
		{TransformAnimation::STOP, 2.5f, float3(0, 0, 0)},
		{TransformAnimation::STOP, 1.95f, float3(10, 2.5f, 0)},	// half the step runs into the held end
	};
	for (const auto& c : cases)
	{
		lang::Ptr<TransformAnimation> anim = timedPositions( keys, 10, c.behaviour );
		// The tolerance is wider than for positions because multiplying the difference by the rate
		// also multiplies its rounding error.
		expectNear( anim->getLinearVelocity(c.t), c.v, 1e-3f, "t " + std::to_string(c.t) );
	}
	// Rate 0 has no key period to step over, so the velocity is zero although the list itself
	// moves.
	EXPECT_EQ( timedPositions(keys, 0)->getLinearVelocity(.5f), float3(0, 0, 0) );
	EXPECT_EQ( timedPositions({float4(1, 1, 1, 0)}, 10)->getLinearVelocity(.5f), float3(0, 0, 0) );
}

// --- key reduction -----------------------------------------------------------------

namespace
{

// With y and z constant, the times kept by key reduction come from x alone.
lang::Ptr<TransformAnimation> xTrack( const std::vector<float>& x, int rate )
{
	std::vector<float3> keys;
	for (float v : x)
		keys.push_back( float3(v, 0.f, 0.f) );
	return positions( keys, rate );
}

std::vector<float4> timedKeys( const TransformAnimation& anim )
{
	std::vector<float4> out;
	const TransformAnimation::Float3Anim* list = anim.positionAnim();
	// Without a timed list the loop ends at once, so a track that was not converted shows up as an
	// empty result in the comparison and not as a null access.
	for (int i = 0; list && i < list->keys(); ++i)
		out.push_back( list->m_keys[i] );
	return out;
}

std::string describe( const std::vector<float4>& keys )
{
	std::string s;
	// std::to_string prints six decimals, so comparing these texts ignores smaller rounding
	// differences in the key times and shows the complete lists on failure.
	for (const float4& k : keys)
		s += "(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ", " + std::to_string(k.z) + ", " + std::to_string(k.w) + ") ";
	return s;
}

} // namespace

TEST(TransformAnimation, OptimizeKeepsTheKeysWhereTheMotionChanges)
{
	// Besides the chosen source keys, a reduced list ends with a key at count / rate that repeats
	// the last source value: ten keys at 10 per second get one at 1.0 s. The number of refinement
	// passes is (int)(count * tolerance), so 9 keys with tolerance 0.5 allow 4 passes, each adding
	// the key with the largest error.
	const struct { const char* what; std::vector<float> x; int rate; float tolerance; std::vector<float4> expected; } cases[] = {
		// ramp 0..9: acceleration stops after key 1, velocity "stops" at the wrap to key 0, end value v[9]
		{"ramp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 0.f,
			{float4(0, 0, 0, 0.f), float4(1, 0, 0, .1f), float4(9, 0, 0, .9f), float4(9, 0, 0, 1.f)}},
		// constant: one key after the redundant keys are removed
		{"constant", {4, 4, 4, 4, 4, 4}, 10, .5f, {float4(4, 0, 0, 0)}},
		// step at the end: the end's chosen value is v[0], but stored keys are sampled from the source keys
		{"late step", {0, 0, 0, 5}, 1, 0.f,
			{float4(0, 0, 0, 0), float4(0, 0, 0, 2), float4(5, 0, 0, 3), float4(5, 0, 0, 4)}},
		// x = k^2, 9 keys at 1 per second: chosen {0, 8, end 9}; four refinement passes add the
		// worst keys 4, then 2 (tied with 6, the first wins), 6, then 1 (tied with 3, 5, 7)
		{"parabola, four passes", {0, 1, 4, 9, 16, 25, 36, 49, 64}, 1, .5f,
			{float4(0, 0, 0, 0), float4(1, 0, 0, 1), float4(4, 0, 0, 2), float4(16, 0, 0, 4), float4(36, 0, 0, 6),
			 float4(64, 0, 0, 8), float4(64, 0, 0, 9)}},
		// enough passes: refinement stops once every key is exact
		{"parabola, all passes", {0, 1, 4, 9, 16, 25, 36, 49, 64}, 1, 1.f,
			{float4(0, 0, 0, 0), float4(1, 0, 0, 1), float4(4, 0, 0, 2), float4(9, 0, 0, 3), float4(16, 0, 0, 4),
			 float4(25, 0, 0, 5), float4(36, 0, 0, 6), float4(49, 0, 0, 7), float4(64, 0, 0, 8), float4(64, 0, 0, 9)}},
		{"two keys", {1, 3}, 2, 0.f, {float4(1, 0, 0, 0), float4(3, 0, 0, .5f), float4(3, 0, 0, 1.f)}},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<TransformAnimation> anim = xTrack( c.x, c.rate );
		anim->setRotationKey( 0, axisAngle(float3(0, 1, 0), .3f) );
		// Taken before the reduction, because the end time must survive it even when the list
		// shrinks to a single key at time 0.
		const float endTime = anim->endTime();
		anim->optimize( c.tolerance );
		EXPECT_FALSE( anim->positionSequence() ) << c.what;
		const std::vector<float4> keys = timedKeys( *anim );
		EXPECT_EQ( describe(keys), describe(c.expected) ) << c.what;
		EXPECT_EQ( anim->positionKeys(), int(c.expected.size()) ) << c.what;
		EXPECT_EQ( anim->endTime(), endTime ) << c.what;
		EXPECT_TRUE( anim->rotationSequence() ) << c.what;
		// An eps of 0, since key reduction must leave the rotation track untouched.
		expectSameRotation( anim->getRotationKey(0), axisAngle(float3(0, 1, 0), .3f), 0.f, c.what );
	}
}

TEST(TransformAnimation, OptimizeToleranceBoundsTheRefinementPasses)
{
	// x = (k/10)^2 * 100 over ten keys at ten per second: chosen {0, 0.9, end 1.0}; tolerance t
	// allows (int)(10 t) inserted keys on the x axis (y and z are constant and add none).
	const std::vector<float> x = {0, 1, 4, 9, 16, 25, 36, 49, 64, 81};
	// Three keys are present without refinement. A tolerance of 0.25 allows 2 more and 0.79 allows
	// 7, the fraction being cut off. From 1 on the count stays at 11, the ten source keys plus the
	// end key, as nothing is left to insert. A negative tolerance allows no passes.
	const struct { float tolerance; int keys; } cases[] = {
		{0.f, 3}, {.1f, 4}, {.25f, 5}, {.5f, 8}, {.79f, 10}, {1.f, 11}, {1000.f, 11}, {-1.f, 3},
	};
	for (const auto& c : cases)
	{
		lang::Ptr<TransformAnimation> anim = xTrack( x, 10 );
		anim->optimize( c.tolerance );
		const std::vector<float4> keys = timedKeys( *anim );
		EXPECT_EQ( int(keys.size()), c.keys ) << "tolerance " << c.tolerance << ": " << describe(keys);
		for (size_t i = 0; i < keys.size(); ++i)
		{
			if (i > 0)
			{
				// Times must rise strictly: two keys at the same time would leave a segment of
				// zero length to interpolate over.
				EXPECT_LT( keys[i-1].w, keys[i].w );
			}
			// stored keys come from the source keys
			const int k = std::min( int(std::lround(keys[i].w * 10.f)), 9 );
			// The end key at 1.0 s gives index 10, one past the source keys, so it is limited to 9
			// and expected to hold 81.
			EXPECT_EQ( keys[i].x, x[k] ) << "key " << i;
		}
	}
}

TEST(TransformAnimation, OptimizeMergesTheAxesTimesAndReducesScales)
{
	// x has a corner at key 2, y at key 4: both times appear once, each with the full point.
	TransformAnimation anim( TransformAnimation::REPEAT, 7, 1, 7, 1, 1, 2 );
	const float xs[] = {0, 1, 2, 2, 2, 2, 2};
	const float ys[] = {0, 0, 0, 0, 3, 3, 3};
	for (int i = 0; i < 7; ++i)
	{
		anim.setPositionKey( i, float3(xs[i], ys[i], 1) );
		anim.setScaleKey( i, float3(1, 1, 1 + float(i)) );
	}
	// A tolerance of 0 allows no refinement, so the result shows just the times chosen from
	// changes in the motion. The constant z adds none.
	anim.optimize( 0.f );
	const std::vector<float4> expected = {float4(0, 0, 1, 0), float4(1, 0, 1, 1), float4(2, 0, 1, 2), float4(2, 0, 1, 3),
		float4(2, 3, 1, 4), float4(2, 3, 1, 5), float4(2, 3, 1, 7)};
	EXPECT_EQ( describe(timedKeys(anim)), describe(expected) );

	// the scale ramp z = 1..7 at 2 per second became a timed list too
	EXPECT_FALSE( anim.scaleSequence() );
	ASSERT_TRUE( anim.scaleAnim() );
	// Scales use their own rate and count: key 1 is at 0.5 s, key 6 at 3 s and the end key at 7/2
	// = 3.5 s, whereas the positions end at 7 s.
	const std::vector<float4> scales = {float4(1, 1, 1, 0), float4(1, 1, 2, .5f), float4(1, 1, 7, 3), float4(1, 1, 7, 3.5f)};
	std::vector<float4> gotScales( anim.scaleAnim()->m_keys.m_a, anim.scaleAnim()->m_keys.m_a + anim.scaleKeys() );
	EXPECT_EQ( describe(gotScales), describe(scales) );
	float3 p, s;
	quaternion q;
	anim.eval( 1.25f, &p, &q, &s );		// linear between the kept keys
	// Between 2 at 0.5 s and 7 at 3 s, time 1.25 is 0.3 of the way, giving 2 + 0.3 * 5 = 3.5. The
	// source ramp has the same value there, so dropping the keys between lost nothing.
	EXPECT_FLOAT_EQ( s.z, 3.5f );
}

// A track with no keys offers no first or last value to build a list from, so it must stay the
// same sequence object, whether the animation created it or received it. Sampling afterwards still
// gives the identity.
TEST(TransformAnimation, OptimizeLeavesTracksWithoutKeysAlone)
{
	TransformAnimation anim( TransformAnimation::REPEAT, 0, 1, 0, 30, 30, 30 );
	lang::Ptr<KeyframeSequence> emptyScales = new KeyframeSequence( 0, VertexFormat::V3_32 );
	TransformAnimation withEmptyScales( TransformAnimation::REPEAT, new KeyframeSequence(0, VertexFormat::V3_32), 0, emptyScales, 30, 30, 30 );
	anim.optimize( .05f );
	withEmptyScales.optimize( .05f );
	EXPECT_TRUE( anim.positionSequence() );
	EXPECT_FALSE( anim.positionAnim() );
	EXPECT_EQ( withEmptyScales.scaleSequence(), emptyScales.ptr() );
	EXPECT_FALSE( withEmptyScales.scaleAnim() );
	float3x4 tm;
	anim.eval( 1.f, &tm );
	EXPECT_EQ( tm, float3x4(1.f) );
}

// --- rotating and scaling -----------------------------------------------------------

TEST(TransformAnimation, RotateTurnsPositionAndRotationKeysInBothTrackForms)
{
	// A quarter turn about y takes x to -z and z to x, which gives the expected positions below.
	// An identity rotation key becomes r itself.
	const float3x3 r( float3(0, 1, 0), lang::Math::PI / 2 );
	const quaternion expectedRotation = axisAngle( float3(0, 1, 0), lang::Math::PI / 2 );

	lang::Ptr<TransformAnimation> keyframed = positions( {float3(1, 0, 0), float3(0, 0, 2)}, 10 );
	keyframed->rotate( r );
	expectNear( keyframed->getPositionKey(0), float3(0, 0, -1), 1e-6f, "keyframe position 0" );
	expectNear( keyframed->getPositionKey(1), float3(2, 0, 0), 1e-6f, "keyframe position 1" );
	expectSameRotation( keyframed->getRotationKey(0), expectedRotation, 1e-6f, "keyframe rotation" );

	lang::Ptr<TransformAnimation> timedAnim = timedPositions( {float4(1, 0, 0, 0), float4(0, 0, 2, .5f)}, 10 );
	timedAnim->rotate( r );
	const TransformAnimation::Float3Anim* list = timedAnim->positionAnim();
	expectNear( list->m_keys[0].xyz(), float3(0, 0, -1), 1e-6f, "timed position 0" );
	expectNear( list->m_keys[1].xyz(), float3(2, 0, 0), 1e-6f, "timed position 1" );
	// Just x, y and z turn; the time in w must stay, or the motion would change its timing.
	EXPECT_EQ( list->m_keys[1].w, .5f );
	expectSameRotation( timedAnim->getRotationKey(0), expectedRotation, 1e-6f, "timed rotation" );

	// a composed rotation: r times the key's rotation
	lang::Ptr<TransformAnimation> turned = positions( {float3(0, 0, 0)}, 10 );
	turned->setRotationKey( 0, axisAngle(float3(1, 0, 0), lang::Math::PI / 2) );
	turned->rotate( r );
	// Comparing matrices avoids the sign ambiguity of quaternions.
	const float3x3 got( turned->getRotationKey(0) );
	// The key's own turn is applied first and r after it. The order matters: here (0, 1, 0) goes
	// to (0, 0, 1) and then to (1, 0, 0), while the reverse order would leave it at (0, 0, 1).
	const float3x3 want = r * float3x3( float3(1, 0, 0), lang::Math::PI / 2 );
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			EXPECT_NEAR( got[i][j], want[i][j], 1e-5f ) << i << "," << j;
}

TEST(TransformAnimation, WritesIntoPackedTracksStayDefined)
{
	// A packed constant track has scale 0: writes keep decoding to its bias
	// (they used to divide by 0 and store infinities, which decode to NaN).
	lang::Ptr<KeyframeSequence> still = new KeyframeSequence( 3, VertexFormat::V3_32 );
	for (int i = 0; i < 3; ++i)
		still->setKeyframe( i, float4(2.f, 3.f, 4.f, 0.f) );
	lang::Ptr<KeyframeSequence> packedStill = still->getPacked( VertexFormat::V3_32, 1.f );
	ASSERT_EQ( packedStill->scale(), 0.f );
	lang::Ptr<KeyframeSequence> scales = still->getPacked( VertexFormat::V3_16, 32767.f );
	ASSERT_EQ( scales->scale(), 0.f );
	TransformAnimation constant( TransformAnimation::REPEAT, packedStill, 0, scales, 10, 10, 10 );
	// Decoding is stored * 0 + bias, so whatever finite value is stored, the key still reads (2,
	// 3, 4).
	constant.setPositionKey( 1, float3(9.f, 9.f, 9.f) );
	constant.setScaleKey( 2, float3(-1.f, 0.f, 1.f) );
	EXPECT_EQ( constant.getPositionKey(1), float3(2.f, 3.f, 4.f) );
	EXPECT_EQ( constant.getScaleKey(2), float3(2.f, 3.f, 4.f) );
	// The turn would move the point to (-3, 2, 4), which a track of scale 0 cannot represent, so
	// its keys stay in place.
	constant.rotate( float3x3(float3(0, 0, 1), lang::Math::PI / 2) );
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ( constant.getPositionKey(i), float3(2.f, 3.f, 4.f) ) << i;

	// A 16-bit track holds positions within its packed range; values past it
	// saturate at the edge instead of wrapping round to the other side.
	lang::Ptr<KeyframeSequence> path = new KeyframeSequence( 2, VertexFormat::V3_32 );
	path->setKeyframe( 0, float4(-1.f, 0.f, 0.f, 0.f) );
	path->setKeyframe( 1, float4(1.f, 0.f, 0.f, 0.f) );
	lang::Ptr<KeyframeSequence> packed = path->getPacked( VertexFormat::V3_16, 32767.f );
	TransformAnimation anim( TransformAnimation::REPEAT, packed, 0, 0, 10, 10, 10 );
	// The largest 16-bit value decodes to this upper edge. The lower edge lies one step further
	// from the bias, since the smallest value is -32768. One scale serves all components, so the
	// constant y has as wide a range around its bias as x.
	const float edge = packed->bias().x + 32767.f * packed->scale();
	anim.setPositionKey( 0, float3(50.f, -50.f, 0.f) );
	EXPECT_FLOAT_EQ( anim.getPositionKey(0).x, edge );
	EXPECT_FLOAT_EQ( anim.getPositionKey(0).y, packed->bias().y - 32768.f * packed->scale() );
	// turning the track by a half turn moves the keys within the range
	anim.setPositionKey( 0, float3(-1.f, 0.f, 0.f) );
	// A half turn maps the path's x range onto itself, so nothing saturates and the ends just
	// swap, apart from a small storage error.
	anim.rotate( float3x3(float3(0, 0, 1), lang::Math::PI) );
	EXPECT_NEAR( anim.getPositionKey(0).x, 1.f, 1e-3f );
	EXPECT_NEAR( anim.getPositionKey(1).x, -1.f, 1e-3f );

	// a turn that leaves the range saturates the keys at its edges
	lang::Ptr<KeyframeSequence> high = new KeyframeSequence( 2, VertexFormat::V3_32 );
	high->setKeyframe( 0, float4(-1.f, 5.f, 0.f, 0.f) );
	high->setKeyframe( 1, float4(1.f, 5.f, 0.f, 0.f) );
	lang::Ptr<KeyframeSequence> packedHigh = high->getPacked( VertexFormat::V3_16, 32767.f );
	TransformAnimation turned( TransformAnimation::REPEAT, packedHigh, 0, 0, 10, 10, 10 );
	// The packed range is centred near x = 0 and y = 5 and reaches about 1 to each side. Both
	// turned points lie below it in x and in y, so the two keys end up on the same corner of the
	// range.
	turned.rotate( float3x3(float3(0, 0, 1), lang::Math::PI / 2) );	// (-1, 5) -> (-5, -1), (1, 5) -> (-5, 1)
	const float step = packedHigh->scale();
	for (int i = 0; i < 2; ++i)
	{
		EXPECT_FLOAT_EQ( turned.getPositionKey(i).x, packedHigh->bias().x - 32768.f * step ) << i;
		EXPECT_FLOAT_EQ( turned.getPositionKey(i).y, packedHigh->bias().y - 32768.f * step ) << i;
	}
}

TEST(TransformAnimation, ScaleMultipliesDecodedPositionsAndScales)
{
	lang::Ptr<KeyframeSequence> p = new KeyframeSequence( 2, VertexFormat::V3_16 );
	p->setScale( .5f );
	p->setBias( float4(1.f, 2.f, 3.f, 0.f) );
	// setKeyframe() takes raw stored values, unlike setPositionKey(), which encodes them first.
	// Key 0 decodes as 2 * 0.5 + 1 = 2, 4 * 0.5 + 2 = 4 and 6 * 0.5 + 3 = 6.
	p->setKeyframe( 0, float4(2, 4, 6, 0) );		// decodes to (2, 4, 6)
	p->setKeyframe( 1, float4(-2, 0, 10, 0) );		// decodes to (0, 2, 8)
	lang::Ptr<KeyframeSequence> r = new KeyframeSequence( 1, VertexFormat::V4_32 );
	r->setKeyframe( 0, float4(0, 0, 0, 1) );
	lang::Ptr<KeyframeSequence> s = new KeyframeSequence( 1, VertexFormat::V3_32 );
	s->setKeyframe( 0, float4(1, 2, 3, 0) );
	TransformAnimation anim( TransformAnimation::REPEAT, p, r, s, 10, 10, 10 );
	// The bias has to be scaled along with the stored part. Doubling just the stored values would
	// make x of key 0 decode to 4 * 0.5 + 1 = 3 and not 4.
	anim.scale( 2.f );
	EXPECT_EQ( anim.getPositionKey(0), float3(4, 8, 12) );
	EXPECT_EQ( anim.getPositionKey(1), float3(0, 4, 16) );
	EXPECT_EQ( anim.getScaleKey(0), float3(2, 4, 6) );
	// A uniform scale does not change orientation, so rotation keys stay as they are.
	EXPECT_EQ( anim.getRotationKey(0), quaternion(0, 0, 0, 1) );

	lang::Ptr<TransformAnimation::Float3Anim> ps = timed( {float4(1, 2, 3, 0), float4(-1, 0, 1, 2)} );
	lang::Ptr<TransformAnimation::Float3Anim> ss = timed( {float4(1, 1, 1, .5f)} );
	TransformAnimation timedAnim( TransformAnimation::REPEAT, ps, r, ss, 10, 10, 10, 2.f );
	timedAnim.scale( 2.f );
	// The lists are changed in place and shared with the caller, so the results can be read
	// through ps and ss. The times in w are not multiplied.
	EXPECT_EQ( ps->m_keys[0], float4(2, 4, 6, 0) );
	EXPECT_EQ( ps->m_keys[1], float4(-2, 0, 2, 2) );
	EXPECT_EQ( ss->m_keys[0], float4(2, 2, 2, .5f) );

	// setters and getters act on a timed list's (x, y, z) too
	timedAnim.setPositionKey( 1, float3(7, 8, 9) );
	// The setter replaces x, y and z and leaves the key's time of 2 s alone.
	EXPECT_EQ( ps->m_keys[1], float4(7, 8, 9, 2) );
	timedAnim.setScaleKey( 0, float3(3, 3, 3) );
	EXPECT_EQ( timedAnim.getScaleKey(0), float3(3, 3, 3) );
}

// A null or an empty list counts as finite, having no bad key. Large values such as -3e38 must
// pass, so the test cannot rely on squares or lengths, which would overflow. The infinite time in
// the second key shows that w is examined too, and not just in the first key.
TEST(TransformAnimation, IsFiniteChecksEveryTimedKey)
{
	EXPECT_TRUE( TransformAnimation::isFinite(0) );
	EXPECT_TRUE( TransformAnimation::isFinite(timed({})) );
	EXPECT_TRUE( TransformAnimation::isFinite(timed({float4(1, 2, 3, 0), float4(-3e38f, 0, 0, 1)})) );
	EXPECT_FALSE( TransformAnimation::isFinite(timed({float4(1, 2, 3, 0), float4(0, 0, 0, INF)})) );
	EXPECT_FALSE( TransformAnimation::isFinite(timed({float4(NaN, 2, 3, 0)})) );
}
