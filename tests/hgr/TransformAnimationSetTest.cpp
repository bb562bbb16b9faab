// Animation sets: the name table, its end time in table order, editing the
// animations of a node's children, and blending sets onto a node.
#include <gtest/gtest.h>
#include <hgr/Node.h>
#include <hgr/TransformAnimationSet.h>
#include <lang/Math.h>

#include <cmath>

using hgr::Node;
using hgr::TransformAnimation;
using hgr::TransformAnimationSet;
using math::float3;
using math::float3x3;
using math::float3x4;
using math::quaternion;

namespace
{

/** An animation with keys keys at 30 per second, positions (k, 0, 0). */
lang::Ptr<TransformAnimation> track( int keys, int rotationKeys = 1 )
{
	// The three counts are position, rotation and scale keys, followed by their rates. With no
	// scale keys and one rotation key by default, position alone decides whether the track counts
	// as animated.
	lang::Ptr<TransformAnimation> anim = new TransformAnimation( TransformAnimation::REPEAT, keys, rotationKeys, 0, 30, 30, 30 );
	for (int i = 0; i < keys; ++i)
		anim->setPositionKey( i, float3(float(i), 0.f, 0.f) );
	return anim;
}

/** A one-key animation holding the pose (p, q, s). */
lang::Ptr<TransformAnimation> pose( const float3& p, const quaternion& q, const float3& s )
{
	// With a single key per channel the pose is the same at any time, so the blend tests can
	// sample it at 0.
	lang::Ptr<TransformAnimation> anim = new TransformAnimation( TransformAnimation::REPEAT, 1, 1, 1, 30, 30, 30 );
	anim->setPositionKey( 0, p );
	anim->setRotationKey( 0, q );
	anim->setScaleKey( 0, s );
	return anim;
}

// Quaternion with the vector part first and w last. axis has to be of unit length, or the result
// is not a unit quaternion. A quarter turn about z gives about (0, 0, 0.7071, 0.7071).
quaternion axisAngle( const float3& axis, float angle )
{
	return quaternion( axis.x * std::sin(angle/2), axis.y * std::sin(angle/2), axis.z * std::sin(angle/2), std::cos(angle/2) );
}

// Compares the 3 by 4 elements one by one with an absolute tolerance, so a failure names the
// element that is off.
void expectNear( const float3x4& actual, const float3x4& expected, float eps, const char* what )
{
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_NEAR( actual[r][c], expected[r][c], eps ) << what << " element " << r << "," << c;
}

lang::Ptr<Node> namedNode( const char* name, Node* parent = 0 )
{
	lang::Ptr<Node> node = new Node;
	node->setName( name );
	if (parent)
		node->linkTo( parent );
	return node;
}

} // namespace

TEST(TransformAnimationSet, IsATableWithNullForMissingNames)
{
	TransformAnimationSet set( 10 );
	// The requested 10 becomes 37 buckets. The bucket numbers worked out in the end time test
	// depend on this value.
	EXPECT_EQ( set.capacity(), 37 );
	EXPECT_EQ( set.loadFactor(), .75f );
	EXPECT_EQ( set.size(), 0 );
	EXPECT_FALSE( set.get("missing") );
	lang::Ptr<TransformAnimation> a = track( 2 );
	set.put( "a", a );
	EXPECT_EQ( set.get("a").ptr(), a.ptr() );

	// A requested capacity of 0 still has to give a table that accepts entries.
	TransformAnimationSet empty( 0 );
	EXPECT_EQ( empty.endTime(), 0.f );
	empty.put( "x", track(5) );
	EXPECT_EQ( empty.size(), 1 );
}

TEST(TransformAnimationSet, EndTimeIsThatOfTheFirstAnimatedEntryInTableOrder)
{
	// With 37 buckets: "K" hashes to bucket 1, "z" to 11, "a" and "BV" both to 23
	// (97 and 66 * 31 + 86 = 2132). A chain lists its head first.
	const struct { const char* what; std::vector<const char*> names; float endTime; } cases[] = {
		{"one single-key, one 30-key animation", {"K", "a"}, 1.f},
		{"head of the chain first", {"a", "BV"}, 1.f},
		{"head of the chain first, other insertion order", {"BV", "a"}, 2.f},
		{"lower bucket first", {"a", "BV", "z"}, 3.f},
		{"only a single key", {"K"}, 0.f},
		{"nothing", {}, 0.f},
	};
	for (const auto& c : cases)
	{
		TransformAnimationSet set( 10 );
		for (const char* name : c.names)
		{
			// The name chooses the length: at 30 keys per second, 30, 60 and 90 keys end at 1, 2
			// and 3 seconds, so the end time tells which entry was picked. "a" and "BV" share a
			// bucket, where the one put first stays at the head; this is why swapping them changes
			// the result from 1 to 2.
			const std::string n( name );
			set.put( name, n == "K" ? track(1) : n == "a" ? track(30) : n == "BV" ? track(60) : track(90) );
		}
		EXPECT_EQ( set.endTime(), c.endTime ) << c.what;
	}

	// Null entries are skipped; two rotation keys are enough.
	TransformAnimationSet set( 10 );
	// Bucket 1 is visited first, so the search meets this null entry before any real animation.
	set.put( "K", lang::Ptr<TransformAnimation>() );
	lang::Ptr<TransformAnimation::Float3Anim> one = new TransformAnimation::Float3Anim;
	// A single position key does not make an animation, which leaves the two rotation keys as the
	// only reason for "z" to count.
	one->m_keys.add( math::float4(0, 0, 0, 0) );
	lang::Ptr<hgr::KeyframeSequence> rotations = new hgr::KeyframeSequence( 2, gr::VertexFormat::V4_32 );
	// The last argument gives the end time directly. "z" is in bucket 11, ahead of "a" in 23, so 4
	// is expected; a result of 1 would mean that rotation keys were overlooked.
	set.put( "z", new TransformAnimation(TransformAnimation::REPEAT, one, rotations, 0, 30, 30, 30, 4.f) );
	set.put( "a", track(30) );
	EXPECT_EQ( set.endTime(), 4.f );
}

TEST(TransformAnimationSet, SetEndBehaviourAndOptimizeActOnEveryAnimation)
{
	TransformAnimationSet set( 4 );
	// Positions grow as i * i, so no straight line between the first and last key fits them and
	// the optimizer has to add a key in between.
	lang::Ptr<TransformAnimation> parabola = new TransformAnimation( TransformAnimation::REPEAT, 20, 1, 0, 1, 1, 1 );
	for (int i = 0; i < 20; ++i)
		parabola->setPositionKey( i, float3(float(i * i), 0.f, 0.f) );
	lang::Ptr<TransformAnimation> other = track( 5 );
	set.put( "p", parabola );
	set.put( "o", other );
	// Both operations walk the whole table and have to step over this entry; it is still null at
	// the end.
	set.put( "null", lang::Ptr<TransformAnimation>() );

	set.setEndBehaviour( TransformAnimation::OSCILLATE );
	EXPECT_EQ( parabola->endBehaviour(), TransformAnimation::OSCILLATE );
	EXPECT_EQ( other->endBehaviour(), TransformAnimation::OSCILLATE );

	set.optimize();
	// optimize() drops the evenly spaced position sequence; the keys counted below are the timed
	// ones that take its place.
	EXPECT_FALSE( parabola->positionSequence() );
	EXPECT_FALSE( other->positionSequence() );
	// chosen times {0, 19, end 20} plus (int)(20 * 0.05) = 1 refinement pass
	EXPECT_EQ( parabola->positionKeys(), 4 );
	EXPECT_FALSE( set.get("null") );
}

TEST(TransformAnimationSet, RotateAndScaleReachTheDirectChildrenOnly)
{
	lang::Ptr<Node> root = namedNode( "root" );
	lang::Ptr<Node> arm = namedNode( "arm", root );
	lang::Ptr<Node> leg = namedNode( "leg", root );
	lang::Ptr<Node> ghost = namedNode( "ghost", root );
	lang::Ptr<Node> hand = namedNode( "hand", arm );

	TransformAnimationSet set( 8 );
	const char* animated[] = {"root", "arm", "leg", "hand"};
	for (const char* name : animated)
	{
		// Each name gets an animation of its own, so an edit to one cannot show up in another.
		lang::Ptr<TransformAnimation> anim = new TransformAnimation( TransformAnimation::REPEAT, 1, 1, 0, 30, 30, 30 );
		anim->setPositionKey( 0, float3(1, 0, 0) );
		set.put( name, anim );
	}
	// "ghost" is a direct child whose entry is null, so rotate and scale reach it and have to skip
	// it.
	set.put( "ghost", lang::Ptr<TransformAnimation>() );

	// A quarter turn about y takes (1, 0, 0) to (0, 0, -1), and scaling by 2 then gives (0, 0,
	// -2).
	set.rotate( root, float3x3(float3(0, 1, 0), lang::Math::PI / 2) );
	set.scale( root, 2.f );
	for (const char* name : {"arm", "leg"})
	{
		const float3 p = set.get(name)->getPositionKey( 0 );
		EXPECT_NEAR( p.x, 0.f, 1e-6f ) << name;
		EXPECT_NEAR( p.z, -2.f, 1e-6f ) << name;
	}
	// The node passed in and its grandchild are left out. Their keys are never written, so they
	// are compared exactly.
	for (const char* name : {"root", "hand"})
		EXPECT_EQ( set.get(name)->getPositionKey(0), float3(1, 0, 0) ) << name;

	set.rotate( 0, float3x3(1.f) );		// no node: nothing to do
}

TEST(TransformAnimationSet, BlendWeighsTheSetsSampledAtTheirTimes)
{
	lang::Ptr<Node> node = namedNode( "n" );

	// one set of weight 1 gives its transform
	TransformAnimationSet a( 4 );
	// Two keys one second apart, with key 0 left as constructed, so time .5 lies half-way between
	// them and real interpolation is tested.
	lang::Ptr<TransformAnimation> moving = new TransformAnimation( TransformAnimation::STOP, 2, 2, 0, 1, 1, 1 );
	moving->setPositionKey( 1, float3(10, 0, 0) );
	moving->setRotationKey( 1, axisAngle(float3(0, 0, 1), 1.f) );
	a.put( "n", moving );
	TransformAnimationSet* one[] = {&a};
	const float time[] = {.5f};
	const float weight[] = {1.f};
	TransformAnimationSet::blend( one, time, weight, 1, node );
	float3x4 expected;
	// The expected matrix comes from the animation itself. With a single weight of 1 the blend has
	// to match it exactly, without a tolerance.
	moving->eval( .5f, &expected );
	EXPECT_EQ( node->transform(), expected );

	// two sets half and half: the midpoint, the half-way rotation, the mean scale
	TransformAnimationSet b( 4 ), c( 4 );
	b.put( "n", pose(float3(2, 0, 0), quaternion(), float3(1, 1, 1)) );
	c.put( "n", pose(float3(4, 2, 0), axisAngle(float3(0, 0, 1), lang::Math::PI / 2), float3(3, 1, 1)) );
	TransformAnimationSet* two[] = {&b, &c};
	const float times2[] = {0.f, 0.f};
	const float halves[] = {.5f, .5f};
	TransformAnimationSet::blend( two, times2, halves, 2, node );
	// Positions (2, 0, 0) and (4, 2, 0) average to (3, 1, 0), x scales 1 and 3 to 2, and rotations
	// of 0 and 90 degrees meet at 45.
	expectNear( node->transform(), float3x4(axisAngle(float3(0, 0, 1), lang::Math::PI / 4), float3(3, 1, 0), float3(2, 1, 1)),
		1e-6f, "half and half" );

	// the same rotation as its negative takes the shorter arc as well
	TransformAnimationSet d( 4 );
	// q and -q are the same rotation, but adding -q to the identity without a sign change would
	// give (0, 0, -0.7071, 0.2929), which is a turn of -135 degrees and not 45. The blend has to
	// align the signs first.
	d.put( "n", pose(float3(4, 2, 0), -axisAngle(float3(0, 0, 1), lang::Math::PI / 2), float3(3, 1, 1)) );
	TransformAnimationSet* twoNegated[] = {&b, &d};
	TransformAnimationSet::blend( twoNegated, times2, halves, 2, node );
	expectNear( node->transform(), float3x4(axisAngle(float3(0, 0, 1), lang::Math::PI / 4), float3(3, 1, 0), float3(2, 1, 1)),
		1e-6f, "negated rotation" );
}

TEST(TransformAnimationSet, BlendTakesTheNodePoseWhereASetHasNoAnimation)
{
	lang::Ptr<Node> node = namedNode( "n" );
	const float3x3 rx( float3(1, 0, 0), lang::Math::PI / 2 );
	node->setTransform( float3x4(rx, float3(6, 0, 0)) );

	TransformAnimationSet other( 4 );
	other.put( "someone else", pose(float3(100, 0, 0), quaternion(), float3(5, 5, 5)) );
	// A null set is allowed in the list and is treated like a set without an animation for the
	// node.
	TransformAnimationSet* sets[] = {&other, 0};
	const float times[] = {0.f, 0.f};
	const float weights[] = {.25f, .75f};
	// Neither set knows "n", so both weights, .25 and .75, go to the node's current pose and the
	// node stays where it is.
	TransformAnimationSet::blend( sets, times, weights, 2, node );
	expectNear( node->transform(), float3x4(rx, float3(6, 0, 0)), 1e-6f, "current pose" );

	// mixed with an animated set: weighted sums of positions and of scales (the pose counts unit scale)
	node->setTransform( float3x4(rx, float3(6, 0, 0), float3(2, 2, 2)) );
	TransformAnimationSet animated( 4 );
	animated.put( "n", pose(float3(2, 4, 0), axisAngle(float3(1, 0, 0), lang::Math::PI / 2), float3(3, 3, 3)) );
	TransformAnimationSet* mixed[] = {&animated, &other};
	const float halves[] = {.5f, .5f};
	// Positions (2, 4, 0) and (6, 0, 0) average to (4, 2, 0). The scale is (3 + 1) / 2 = 2; had
	// the node's own scale of 2 been counted, it would be 2.5. Both rotations are rx, so it is
	// kept.
	TransformAnimationSet::blend( mixed, times, halves, 2, node );
	expectNear( node->transform(), float3x4(rx, float3(4, 2, 0), float3(2, 2, 2)), 1e-5f, "mixed" );
}

TEST(TransformAnimationSet, BlendOfNothingIsTheZeroMatrix)
{
	lang::Ptr<Node> node = namedNode( "n" );
	node->setTransform( float3x4(float3x3(1.f), float3(1, 2, 3)) );
	// With a count of 0 the null arrays are not read. The sums start from zero and are still
	// written to the node, so its earlier transform is lost and not kept as a fallback.
	TransformAnimationSet::blend( 0, 0, 0, 0, node );
	EXPECT_EQ( node->transform(), float3x4(0.f) );
}
