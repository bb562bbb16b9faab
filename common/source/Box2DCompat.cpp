/*
 * Adapts the game's physics calls to Box2D 2.4 and refuses arguments the library would mishandle.
 * Definitions are filled here and handed back to the caller, who creates the bodies, fixtures and
 * joints from them. A distance joint carries its frequency and damping ratio packed in its user
 * data, because the library itself keeps just the stiffness and damping derived from them. The
 * check functions hold no state and change nothing: they return quietly or throw, so they belong
 * before the call they guard.
 */
#include "Box2DCompat.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

// With a 32-bit uintptr_t the shift by 32 in packSpring would be undefined, so such a build stops
// here.
static_assert(sizeof(uintptr_t) >= 2 * sizeof(uint32_t), "a joint's user data holds two floats");

// Puts the bit pattern of frequency in the upper 32 bits and that of dampingRatio in the lower, so
// both come back exactly. Frequency 1 (0x3F800000) with ratio 0.5 (0x3F000000) gives
// 0x3F8000003F000000.
uintptr_t packSpring( float frequency, float dampingRatio )
{
	uint32_t f, r;
	std::memcpy(&f, &frequency, sizeof(f));
	std::memcpy(&r, &dampingRatio, sizeof(r));
	return (static_cast<uintptr_t>(f) << 32) | static_cast<uintptr_t>(r);
}

// Shift 32 yields the frequency and shift 0 the damping ratio; the cast to 32 bits drops whatever
// lies above.
float unpackFloat( uintptr_t packed, int shift )
{
	const uint32_t bits = static_cast<uint32_t>(packed >> shift);
	float v;
	std::memcpy(&v, &bits, sizeof(v));
	return v;
}

/**
 * The spring of a distance joint of that length (see
 * Box2DCompat::distanceJointDefinition).
 */
void springSettings( float length, float frequency, float dampingRatio, const b2Body* a, const b2Body* b,
	float& minLength, float& maxLength, float& stiffness, float& damping )
{
	// A frequency of 0, below 0 or NaN ends in the rigid branch. The stiffness depends on the
	// masses of a and b at this moment, so the bodies need their fixtures before the spring is
	// set.
	if (frequency > 0.f)
	{
		b2LinearStiffness(stiffness, damping, frequency, dampingRatio, a, b);
		minLength = 0.f;
		maxLength = b2_maxFloat;
	}
	else
	{
		stiffness = 0.f;
		damping = 0.f;
		minLength = length;
		maxLength = length;
	}
}

// Being noreturn, it ends the calling check at once: code after a failed test may rely on the
// tested condition.
[[noreturn]] void fail( const lang::Format& message )
{
	lang::throwError(lang::Exception(message));
}

} // namespace

b2World* Box2DCompat::createWorld( const b2Vec2& gravity )
{
	b2World* world = new b2World(gravity);
	world->SetAllowSleeping(true);
	return world;
}

void Box2DCompat::setMaxTranslation( float translation )
{
	b2_maxTranslation = translation;
	// The solver compares the squared movement with this value and scales by the plain one, so
	// both must change together: 3 needs 9.
	b2_maxTranslationSquared = translation * translation;
}

// Fields not assigned here keep the defaults of b2BodyDef's constructor, such as a gravityScale of
// 1.
b2BodyDef Box2DCompat::bodyDefinition( bool dynamic, const b2Vec2& position, float angularDamping )
{
	b2BodyDef def;
	def.type = dynamic ? b2_dynamicBody : b2_staticBody;
	def.position = position;
	def.angle = 0.f;
	def.linearVelocity.SetZero();
	def.angularVelocity = 0.f;
	def.linearDamping = 0.f;
	def.angularDamping = angularDamping;
	def.allowSleep = true;
	def.awake = true;
	def.enabled = true;
	def.bullet = false;
	def.fixedRotation = false;
	return def;
}

float Box2DCompat::angle( const b2Body* body )
{
	const b2Rot& q = body->GetTransform().q;
	// A body that has turned 10 radians reports about -2.57, which is 10 minus two full turns.
	return atan2f(q.s, q.c);
}

void Box2DCompat::applyLinearImpulse( b2Body* body, const b2Vec2& impulse, const b2Vec2& point )
{
	body->ApplyLinearImpulse(impulse, point, true);
}

void Box2DCompat::applyForce( b2Body* body, const b2Vec2& force, const b2Vec2& point )
{
	body->ApplyForce(force, point, true);
}

void Box2DCompat::setLinearVelocity( b2Body* body, const b2Vec2& velocity )
{
	body->SetLinearVelocity(velocity);
}

void Box2DCompat::setAngularVelocity( b2Body* body, float velocity )
{
	body->SetAngularVelocity(velocity);
}

void Box2DCompat::setFixtureRecord( b2FixtureDef& definition, void* record )
{
	// Just the address is stored, so the record has to outlive the fixture's use of it.
	definition.userData.pointer = reinterpret_cast<uintptr_t>(record);
}

void* Box2DCompat::fixtureRecord( const b2Fixture* fixture )
{
	return reinterpret_cast<void*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

void Box2DCompat::setPolygon( b2PolygonShape& shape, const lang::Array<math::float2>& vertices )
{
	b2Vec2 points[b2_maxPolygonVertices];
	// The limit keeps the writes inside points; of 10 vertices the last 2 would be dropped.
	const int count = vertices.size() < b2_maxPolygonVertices ? vertices.size() : b2_maxPolygonVertices;
	for (int i = 0; i < count; ++i)
		points[i].Set(vertices[i].x, vertices[i].y);
	shape.Set(points, count);
}

void Box2DCompat::distanceJointDefinition( b2DistanceJointDef& definition, b2Body* a, b2Body* b,
	const b2Vec2& localAnchorA, const b2Vec2& localAnchorB, float length, float frequency, float dampingRatio )
{
	definition.bodyA = a;
	definition.bodyB = b;
	definition.localAnchorA = localAnchorA;
	definition.localAnchorB = localAnchorB;
	definition.length = length;
	springSettings(length, frequency, dampingRatio, a, b, definition.minLength, definition.maxLength,
		definition.stiffness, definition.damping);
	definition.userData.pointer = packSpring(frequency, dampingRatio);
}

float Box2DCompat::distanceFrequency( const b2DistanceJoint* joint )
{
	return unpackFloat(const_cast<b2DistanceJoint*>(joint)->GetUserData().pointer, 32);
}

float Box2DCompat::distanceDampingRatio( const b2DistanceJoint* joint )
{
	return unpackFloat(const_cast<b2DistanceJoint*>(joint)->GetUserData().pointer, 0);
}

// Sets both values together. To change one, pass the other as read by distanceFrequency or
// distanceDampingRatio.
void Box2DCompat::setDistanceSpring( b2DistanceJoint* joint, float frequency, float dampingRatio )
{
	float minLength, maxLength, stiffness, damping;
	// GetLength is the joint's rest length, not the present distance of the anchors, so a spring
	// made rigid returns to its set length.
	springSettings(joint->GetLength(), frequency, dampingRatio, joint->GetBodyA(), joint->GetBodyB(),
		minLength, maxLength, stiffness, damping);
	joint->SetStiffness(stiffness);
	joint->SetDamping(damping);
	// The library keeps minimum <= maximum by clamping each new value to the
	// other: open the maximum first, then set the minimum, then the maximum.
	joint->SetMaxLength(b2_maxFloat);
	joint->SetMinLength(minLength);
	joint->SetMaxLength(maxLength);
	// Without this the two getters would go on reporting the former spring.
	joint->GetUserData().pointer = packSpring(frequency, dampingRatio);
}

void Box2DCompat::checkUnlocked( const char* native, const b2World* world )
{
	if (world->IsLocked())
		fail(lang::Format("{0}: not allowed while the physics world steps (from a collision callback)", native));
}

void Box2DCompat::checkFinite( const char* native, const char* argument, float value )
{
	if (!std::isfinite(value))
		fail(lang::Format("{0}: {1} must be a finite number (got {2})", native, argument, value));
}

void Box2DCompat::checkPositive( const char* native, const char* argument, float value )
{
	checkFinite(native, argument, value);
	// Zero is refused here, while checkNotNegative lets it pass.
	if (!(value > 0.f))
		fail(lang::Format("{0}: {1} must be above 0 (got {2})", native, argument, value));
}

void Box2DCompat::checkNotNegative( const char* native, const char* argument, float value )
{
	checkFinite(native, argument, value);
	if (value < 0.f)
		fail(lang::Format("{0}: {1} must not be negative (got {2})", native, argument, value));
}

void Box2DCompat::checkPolygon( const char* native, const lang::Array<math::float2>& vertices )
{
	const int n = vertices.size();
	if (n < 3 || n > b2_maxPolygonVertices)
		fail(lang::Format("{0}: a polygon needs 3 to {1} vertices (got {2})", native, b2_maxPolygonVertices, n));
	for (int i = 0; i < n; ++i)
	{
		// NaN makes the comparisons below false and would slip through merging and wrapping, so it
		// is refused first. The message counts vertices from 1.
		if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y))
			fail(lang::Format("{0}: vertex {1} must be finite (got {2}, {3})", native, i + 1, vertices[i].x,
				vertices[i].y));
	}

	// The library's own hull, step by step with its arithmetic, but bounded:
	// merge points closer than half the linear slop, then gift-wrap from the
	// rightmost point. A list that merges to fewer than 3 points, wraps to
	// fewer than 3 or spans no area is refused (the library would make a
	// 1 x 1 box of it or divide by its zero area).
	const char* const DEGENERATE = "{0}: the vertices span no area (fewer than 3 distinct points off one line)";
	b2Vec2 ps[b2_maxPolygonVertices];
	int count = 0;
	for (int i = 0; i < n; ++i)
	{
		const b2Vec2 v(vertices[i].x, vertices[i].y);
		bool unique = true;
		for (int j = 0; j < count; ++j)
		{
			// Points are compared with kept points alone: of x = 0, 0.02 and 0.04 on one line, the
			// second merges into the first and the third stays.
			if (b2DistanceSquared(v, ps[j]) < ((0.5f * b2_linearSlop) * (0.5f * b2_linearSlop)))
			{
				unique = false;
				break;
			}
		}
		if (unique)
			ps[count++] = v;
	}
	if (count < 3)
		fail(lang::Format(DEGENERATE, native));

	int i0 = 0;
	float x0 = ps[0].x;
	for (int i = 1; i < count; ++i)
	{
		const float x = ps[i].x;
		// The rightmost point, the lowest of equals, is certain to be a hull corner, so the wrap
		// can start and end there.
		if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
		{
			i0 = i;
			x0 = x;
		}
	}
	int hull[b2_maxPolygonVertices];
	int m = 0;
	int ih = i0;
	for (;;)
	{
		// Rounding could keep the wrap from returning to its start; this bound ends the loop
		// before hull overflows.
		if (m >= count)
			fail(lang::Format(DEGENERATE, native));
		hull[m] = ih;
		int ie = 0;
		for (int j = 1; j < count; ++j)
		{
			if (ie == ih)
			{
				ie = j;
				continue;
			}
			const b2Vec2 r = ps[ie] - ps[hull[m]];
			const b2Vec2 v = ps[j] - ps[hull[m]];
			// A negative cross product means j lies clockwise of the candidate edge, so j replaces
			// its end and the hull comes out counter-clockwise. On a zero the farther point wins:
			// from (0,0), (2,0) beats (1,0), which drops collinear points.
			const float c = b2Cross(r, v);
			if (c < 0.f)
				ie = j;
			if (c == 0.f && v.LengthSquared() > r.LengthSquared())
				ie = j;
		}
		++m;
		ih = ie;
		if (ie == i0)
			break;
	}
	if (m < 3)
		fail(lang::Format(DEGENERATE, native));

	// Sums a fan of triangles from the first hull corner. A unit square adds 0, 0.5, 0.5 and 0.
	// The negated test below also refuses a NaN sum from huge coordinates.
	float area = 0.f;
	for (int i = 0; i < m; ++i)
	{
		const b2Vec2& p = ps[hull[i]];
		const b2Vec2& q = ps[hull[(i + 1) % m]];
		area += 0.5f * b2Cross(p - ps[hull[0]], q - ps[hull[0]]);
	}
	if (!(area > b2_epsilon))
		fail(lang::Format(DEGENERATE, native));
}

void Box2DCompat::checkLimits( const char* native, float lower, float upper )
{
	// Equal limits pass; finiteness is left to checkFinite.
	if (lower > upper)
		fail(lang::Format("{0}: lowerLimit ({1}) must not be above upperLimit ({2})", native, lower, upper));
}
