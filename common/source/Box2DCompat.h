#ifndef BOX2DCOMPAT_H
#define BOX2DCOMPAT_H

#include <lang/Array.h>
#include <math/float2.h>

#include <box2d/box2d.h>

/**
 * The one place where the game meets the physics library's interface.
 *
 * The game's physics rules were written against the older 2.1 interface of
 * the library; the build links 2.4. Every call whose form or meaning changed
 * between the two goes through this class, which states the difference next
 * to the call. Calls that kept their form and meaning (body and joint
 * queries, SetTransform, SetType, SetGravity, the joint motors and limits,
 * b2Contact::SetEnabled) are made directly.
 *
 * The library is built with NDEBUG, so its own precondition checks are
 * compiled out and a broken precondition misbehaves instead of stopping the
 * program: while the world steps, CreateBody and CreateJoint return null and
 * DestroyBody, DestroyJoint, SetTransform and SetType do nothing; a box of
 * size 0 or a polygon without area gets a NaN centre; a negative density
 * gives a negative inertia; an exception that leaves a contact callback
 * keeps the world locked for good. The check functions below refuse such
 * arguments before the game creates or changes anything; each throws a
 * lang::Exception whose message starts with the name of the script native
 * that was called.
 */
class Box2DCompat
{
public:
	// World -----------------------------------------------------------------

	/**
	 * A new world with the gravity, sleeping allowed. 2.1 took the sleeping
	 * flag in the constructor; 2.4 takes it from SetAllowSleeping.
	 */
	static b2World*		createWorld( const b2Vec2& gravity );

	/**
	 * Sets the largest distance a body may move in one step and its square
	 * (both settable at run time in our build; process-wide, shared by all
	 * worlds). The build starts with 2.0 and 4.0.
	 */
	static void			setMaxTranslation( float translation );

	// Bodies ----------------------------------------------------------------

	/**
	 * The definition of a body at position, angle 0, at rest, awake, sleeping
	 * allowed, no bullet, rotation not fixed: dynamic or static, with the
	 * angular damping. 2.1's `active` is 2.4's `enabled` (set true); 2.1's
	 * `inertiaScale` (1.0) is gone from 2.4, which always uses the shapes'
	 * inertia. Static bodies are never awake in 2.4 (2.1 created them awake),
	 * so they never count as awake in the frame's motion summary.
	 */
	static b2BodyDef	bodyDefinition( bool dynamic, const b2Vec2& position, float angularDamping );

	/**
	 * The body's angle in -pi..pi, from its rotation: atan2f(sin, cos). 2.4's
	 * GetAngle() gives the unwrapped sweep angle instead (10 radians after a
	 * body spun that far), which 2.1 did not keep.
	 */
	static float		angle( const b2Body* body );

	/**
	 * The linear impulse at a world point; wakes the body. 2.4 takes the
	 * wake flag as a third argument; 2.1 always woke. Only dynamic bodies
	 * change.
	 */
	static void			applyLinearImpulse( b2Body* body, const b2Vec2& impulse, const b2Vec2& point );

	/** The force at a world point; wakes the body (see applyLinearImpulse). */
	static void			applyForce( b2Body* body, const b2Vec2& force, const b2Vec2& point );

	/**
	 * Sets the linear velocity of a non-static body. 2.4 wakes a sleeping
	 * body for a non-zero velocity; 2.1 left it asleep (accepted difference).
	 */
	static void			setLinearVelocity( b2Body* body, const b2Vec2& velocity );

	/** Sets the angular velocity of a non-static body; wakes it as setLinearVelocity does. */
	static void			setAngularVelocity( b2Body* body, float velocity );

	// Fixtures --------------------------------------------------------------

	/**
	 * Makes record the fixture's user data. 2.1 kept a void* on the fixture;
	 * 2.4 keeps an integer (b2FixtureUserData::pointer): fixtureRecord reads
	 * it back.
	 */
	static void			setFixtureRecord( b2FixtureDef& definition, void* record );

	/** The record the fixture was made with, or null. */
	static void*		fixtureRecord( const b2Fixture* fixture );

	// Shapes ----------------------------------------------------------------

	/**
	 * Sets shape to the convex hull of the vertices (checked by
	 * checkPolygon first). 2.1 wanted the vertices convex and counter-
	 * clockwise and used them as given; 2.4 builds the hull of points in any
	 * order, merges points closer than 0.025 (half the linear slop), drops
	 * collinear points, uses the first 8 points only and, without a warning,
	 * makes a 1 x 1 box of a list without area (all of which checkPolygon
	 * refuses). The shape keeps the polygon radius (0.1 with our slop).
	 */
	static void			setPolygon( b2PolygonShape& shape, const lang::Array<math::float2>& vertices );

	// Distance joints -------------------------------------------------------

	/**
	 * Fills a distance joint between A and B at the body-local anchors. 2.1
	 * described the spring by frequency and damping ratio; 2.4 by lengths,
	 * stiffness and damping: a frequency above 0 gives the stiffness and
	 * damping of b2LinearStiffness(frequency, dampingRatio, A, B), minimum
	 * length 0 and maximum length b2_maxFloat (a spring); otherwise the joint
	 * is rigid: minimum = maximum = length, stiffness and damping 0.
	 * Differences: the stiffness follows the bodies' masses when it is set,
	 * where 2.1 recomputed it every step (rotational inertia included); 2.4
	 * raises lengths below 0.05 (the linear slop) to 0.05.
	 */
	static void			distanceJointDefinition( b2DistanceJointDef& definition, b2Body* a, b2Body* b,
							const b2Vec2& localAnchorA, const b2Vec2& localAnchorB, float length,
							float frequency, float dampingRatio );

	/**
	 * The frequency and damping ratio a distance joint was made or last set
	 * with. The joint keeps both in its user data (packed), so that changing
	 * either recomputes its stiffness, damping and lengths from both.
	 */
	static float		distanceFrequency( const b2DistanceJoint* joint );
	static float		distanceDampingRatio( const b2DistanceJoint* joint );
	static void			setDistanceSpring( b2DistanceJoint* joint, float frequency, float dampingRatio );

	// Argument checks (each throws lang::Exception naming native) -------------

	/** The world must not be stepping (a contact callback is running). */
	static void			checkUnlocked( const char* native, const b2World* world );
	/** value must be a finite number. */
	static void			checkFinite( const char* native, const char* argument, float value );
	/** value must be finite and above 0. */
	static void			checkPositive( const char* native, const char* argument, float value );
	/** value must be finite and not negative. */
	static void			checkNotNegative( const char* native, const char* argument, float value );
	/**
	 * 3 to 8 finite vertices whose points, merged as setPolygon merges
	 * them, span an area (a hull that is not a point or a line).
	 */
	static void			checkPolygon( const char* native, const lang::Array<math::float2>& vertices );
	/** lower must not be above upper. */
	static void			checkLimits( const char* native, float lower, float upper );

private:
	Box2DCompat();
};

#endif
