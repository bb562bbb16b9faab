// GameLua: physics objects and joints. Every call into the physics library
// whose form or meaning changed since the rules were written goes through
// Box2DCompat; so do the argument checks, which run before anything is
// created or changed.
#include "GameLua.h"

#include "Box2DCompat.h"

#include <game/Resources.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaState.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace
{

/** Angular damping of every body, and of circle and polygon birds. */
const float ANGULAR_DAMPING = 1.0f;
// Set on the body after creation, in place of the general value. Only the circle and polygon
// creators do so; a box bird keeps 1.
const float BIRD_ANGULAR_DAMPING = 2.0f;
/** The z order (truncated) of circles drawn as backdrop. */
const int BACKDROP_Z_ORDER = 999;
/** Joint defaults. */
const float DEFAULT_FREQUENCY = 4.f;
const float DEFAULT_DAMPING_RATIO = 0.5f;
// Serves two joint types: the torque limit of a revolute motor and the force limit of a prismatic
// one.
const float DEFAULT_MAX_TORQUE = 10000.f;
// In physics units along the axis. The revolute joint has its own default upper limit, b2_pi,
// because its limits are angles.
const float DEFAULT_PRISMATIC_UPPER = 5.0f;
const float DEFAULT_DESTROY_TIMER = 1.f;
/**
 * How far, in physics units, the boxes of the bodies that a removed body
 * wakes may lie from its own box (crates standing a little above a plank
 * that breaks).
 */
const float WAKE_GAP = 0.5f;

/** The integer part of a finite number, clamped to the int range. */
int truncated( float v )
{
	// INT_MAX has no exact float, so the test is against 2^31, the first value that no longer
	// fits; casting it would be undefined. NaN fails both tests and would reach the cast, so
	// callers check for a finite number first.
	if (v >= 2147483648.f)
		return INT_MAX;
	if (v <= -2147483648.f)
		return INT_MIN;
	// The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
	return static_cast<int>(v);
}

/** floor(v + 0.5) of a finite number, clamped to the int range. */
int rounded( float v )
{
	// Halves go up, also below zero: 1.5 gives 2, -1.5 gives -1 and -0.6 gives -1.
	return truncated(std::floor(v + 0.5f));
}

/** The numbers every creator takes. */
void checkObjectArguments( const char* native, float x, float y, float density, float friction, float restitution,
	float zOrder )
{
	// Runs before the creators touch the old object or the world, so a bad number leaves
	// everything as it was. Density and friction may be 0 but not negative; restitution and z
	// order need only be finite.
	Box2DCompat::checkFinite(native, "x", x);
	Box2DCompat::checkFinite(native, "y", y);
	Box2DCompat::checkNotNegative(native, "density", density);
	Box2DCompat::checkNotNegative(native, "friction", friction);
	Box2DCompat::checkFinite(native, "restitution", restitution);
	Box2DCompat::checkFinite(native, "z_order", zOrder);
}

/** An entry of an object's size in its table: width and height, or radius. */
struct SizeEntry
{
	// Not owned: the entry only points at the text, which must outlive the call. The creators pass
	// string literals.
	const char*	key;
	float		value;
};

/**
 * The object's table as every creator stores it, its keys set in this
 * order: name, sprite, type, x, y, the size entries, angle, xVel, yVel,
 * density, friction, restitution, mass, z_order.
 */
lua::LuaTable objectTable( lua::LuaState* state, const lang::String& name, const lang::String& sprite, const char* type,
	float x, float y, std::initializer_list<SizeEntry> size, float density, float friction, float restitution, float mass,
	float zOrder )
{
	// The mass comes from the caller because it is known only once the body has its fixture; the
	// creators therefore make the body first and this table second. Velocities and angle start at
	// 0, as nothing has moved yet.
	lua::LuaTable table(state);
	table.setString("name", name);
	table.setString("sprite", sprite);
	table.setString("type", type);
	table.setNumber("x", x);
	table.setNumber("y", y);
	for (const SizeEntry& entry : size)
		table.setNumber(entry.key, entry.value);
	table.setNumber("angle", 0.f);
	table.setNumber("xVel", 0.f);
	table.setNumber("yVel", 0.f);
	table.setNumber("density", density);
	table.setNumber("friction", friction);
	table.setNumber("restitution", restitution);
	table.setNumber("mass", mass);
	table.setNumber("z_order", zOrder);
	return table;
}

/** The number under key when the table holds one, else def. */
float numberOr( const lua::LuaTable& table, const char* key, float def )
{
	// A missing key and a key of another type are treated alike: both give def and raise no error.
	return table.isNumber(key) ? table.getNumber(key) : def;
}

/** The boolean under key when the table holds one, else def. */
bool booleanOr( const lua::LuaTable& table, const char* key, bool def )
{
	return table.isBoolean(key) ? table.getBoolean(key) : def;
}

/** The checked number at a stack position. */
float finiteArgument( lua::LuaState* state, int index, const char* native, const char* argument )
{
	// The check comes after the conversion, so the value handed back is finite; native and
	// argument only name the culprit in the error.
	const float v = state->toNumber(index);
	Box2DCompat::checkFinite(native, argument, v);
	return v;
}

/** Destroys a new body unless released: nothing stays behind when filling in its record fails. */
class BodyGuard
{
public:
	// Borrows both pointers. The creators declare the guard after the record's unique_ptr, so on
	// an exception the guard is destroyed first and the body goes before the record its fixture
	// refers to.
	BodyGuard( b2World* world, b2Body* body ) : m_world(world), m_body(body) {}
	~BodyGuard()				{if (m_body) m_world->DestroyBody(m_body);}
	// To be called once the record is in m_objects; from then on removeObject is what destroys the
	// body.
	void release()				{m_body = nullptr;}

private:
	b2World*	m_world;
	b2Body*		m_body;

	// Copying is blocked because two guards on one body would destroy it twice.
	BodyGuard( const BodyGuard& );
	BodyGuard& operator=( const BodyGuard& );
};

/**
 * Wakes the dynamic bodies that touch a body or whose boxes lie within
 * WAKE_GAP of its box, before the body goes. The library wakes nothing when
 * a body is destroyed: its contacts go with it, and what rested on it would
 * stay asleep in the air (a level's objects start asleep). The gap reaches
 * past the contacts' own margin, on every side, so that it is above the body
 * whatever the gravity. Bodies that touch these wake with them as the world
 * steps.
 */
class NeighbourWaker : public b2QueryCallback
{
public:
	explicit NeighbourWaker( b2Body* body ) : m_body(body), m_region() {}

	// Must run while the body still exists, since it reads the body's contacts and fixtures.
	// Contacts are walked first, then the world is asked for fixtures near the body; a body found
	// both ways is simply woken twice.
	void wake( b2World* world )
	{
		for (b2ContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next)
			wakeBody(edge->other);
		const b2Fixture* fixture = m_body->GetFixtureList();
		// Without a fixture there is no box to search around, so the contacts were all there was
		// to wake.
		if (!fixture)
			return;
		// A b2AABB has no empty state to start from, so the union begins with the first child of
		// the first fixture. The loop combines that box again, which changes nothing.
		b2AABB region = fixture->GetAABB(0);
		for (; fixture; fixture = fixture->GetNext())
		{
			for (int i = 0; i < fixture->GetShape()->GetChildCount(); ++i)
				region.Combine(fixture->GetAABB(i));
		}
		// Widens the union on all four sides: a body spanning x from 2 to 4 searches from 1.5 to
		// 4.5. m_region keeps the result because ReportFixture needs it during the query.
		const b2Vec2 gap(WAKE_GAP, WAKE_GAP);
		m_region.lowerBound = region.lowerBound - gap;
		m_region.upperBound = region.upperBound + gap;
		world->QueryAABB(this, m_region);
	}

	bool ReportFixture( b2Fixture* fixture ) override
	{
		// The tree's boxes are fattened: the fixture's own box decides.
		for (int i = 0; i < fixture->GetShape()->GetChildCount(); ++i)
		{
			if (b2TestOverlap(fixture->GetAABB(i), m_region))
			{
				wakeBody(fixture->GetBody());
				// One overlapping child is enough to wake the whole body.
				break;
			}
		}
		// True keeps the query going; false would end it at the first fixture and leave the other
		// neighbours asleep.
		return true;
	}

private:
	b2Body*	m_body;
	b2AABB	m_region;

	void wakeBody( b2Body* other )
	{
		// The body being removed is among the query's own results, so it is left out here, as are
		// static and kinematic bodies.
		if (other != m_body && other->GetType() == b2_dynamicBody)
			other->SetAwake(true);
	}
};

} // namespace

// Creation ------------------------------------------------------------------

void GameLua::createBoxLua( const lang::String& name, const lang::String& sprite, float x, float y, float width,
	float height, float density, float friction, float restitution, bool collide, bool isBird, float zOrder )
{
	// The name under which scripts know the function, so that check errors point at the call the
	// script made.
	const char* const NATIVE = "createBox";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	checkObjectArguments(NATIVE, x, y, density, friction, restitution, zOrder);
	Box2DCompat::checkPositive(NATIVE, "width", width);
	Box2DCompat::checkPositive(NATIVE, "height", height);
	// Fetched before the old object is removed: if the lookup fails, the object that already has
	// this name survives.
	lua::LuaTable world = worldTableOf();
	// A name belongs to one object at a time, so creating a duplicate replaces the old one. That
	// removal also drops the joints naming it and may start destroy timers on their partners.
	if (findObject(name))
		removeObject(name);

	// The unique_ptr owns the record until m_objects holds it; an exception before then frees it.
	std::unique_ptr<RenderObjectData> record(new RenderObjectData);
	b2Body* body = createBox(record.get(), name, x, y, width, height, density, friction, restitution);
	BodyGuard guard(m_world.get(), body);
	lua::LuaTable table = objectTable(m_state, name, sprite, "box", x, y, {{"width", width}, {"height", height}},
		density, friction, restitution, body->GetMass(), zOrder);
	world.setTable(name, table);

	record->body = body;
	// Boxes and polygons store -1 here; a circle stores its real radius, which was checked to be
	// positive.
	record->radius = -1.f;
	record->collide = collide;
	record->isBird = isBird;
	// Comes after the fields above, so the record is filled in before lookups by name can find it.
	addObject(record.get(), table, name, sprite, x, y, zOrder);
	// Ownership passes to m_objects. Releasing earlier would leak the record if addObject threw;
	// not releasing would free one that the map still points to.
	record.release();
	guard.release();
}

void GameLua::createCircleLua( const lang::String& name, const lang::String& sprite, float x, float y, float radius,
	float density, float friction, float restitution, bool isBird, float zOrder )
{
	const char* const NATIVE = "createCircle";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	checkObjectArguments(NATIVE, x, y, density, friction, restitution, zOrder);
	Box2DCompat::checkPositive(NATIVE, "radius", radius);
	lua::LuaTable world = worldTableOf();
	if (findObject(name))
		removeObject(name);

	std::unique_ptr<RenderObjectData> record(new RenderObjectData);
	b2Body* body = createCircle(record.get(), name, x, y, radius, density, friction, restitution);
	BodyGuard guard(m_world.get(), body);
	// createObjectBody gave the body the general damping; a bird's higher value replaces it here.
	if (isBird)
		body->SetAngularDamping(BIRD_ANGULAR_DAMPING);
	lua::LuaTable table = objectTable(m_state, name, sprite, "circle", x, y, {{"radius", radius}}, density, friction,
		restitution, body->GetMass(), zOrder);
	world.setTable(name, table);

	record->body = body;
	record->radius = radius;
	// Unlike the box and polygon natives, this one takes no collide argument: a circle has the
	// flag set.
	record->collide = true;
	record->isBird = isBird;
	record->isRound = true;
	// The z order truncated to an integer is 999.
	record->isBackdrop = zOrder >= static_cast<float>(BACKDROP_Z_ORDER) &&
		zOrder < static_cast<float>(BACKDROP_Z_ORDER + 1);
	// Circles are the only objects entered in this list. It borrows the pointer, so the entry has
	// to be gone before the record is deleted.
	if (isBird)
		m_birdObjects.add(record.get());
	try
	{
		addObject(record.get(), table, name, sprite, x, y, zOrder);
	}
	catch (...)
	{
		// The new record is the last entry, so removing the last one undoes the add. Otherwise the
		// list would point to a record that the unique_ptr frees while the exception travels up.
		if (isBird)
			m_birdObjects.remove(m_birdObjects.size() - 1);
		// Passed on so that the guard and the unique_ptr clean up and the script still gets the
		// error.
		throw;
	}
	record.release();
	guard.release();
}

void GameLua::createPolygonLua( const lang::String& name, const lang::String& sprite, float x, float y, float width,
	float height, float density, float friction, float restitution, bool collide, bool isBird, float zOrder )
{
	// The outline comes from m_vertices, which scripts fill with clearVertices and addVertex
	// beforehand. It is not emptied here, so a second polygon without clearVertices starts from
	// the same points.
	const char* const NATIVE = "createPolygon";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	checkObjectArguments(NATIVE, x, y, density, friction, restitution, zOrder);
	// Width and height go only into the object's table and do not shape the body, so they need to
	// be finite but not positive.
	Box2DCompat::checkFinite(NATIVE, "width", width);
	Box2DCompat::checkFinite(NATIVE, "height", height);
	// Tested before the old object goes, so an outline that fails leaves the object of that name
	// in place.
	Box2DCompat::checkPolygon(NATIVE, m_vertices);
	lua::LuaTable world = worldTableOf();
	if (findObject(name))
		removeObject(name);

	std::unique_ptr<RenderObjectData> record(new RenderObjectData);
	b2Body* body = createPolygon(record.get(), name, x, y, density, friction, restitution);
	BodyGuard guard(m_world.get(), body);
	if (isBird)
		body->SetAngularDamping(BIRD_ANGULAR_DAMPING);
	lua::LuaTable table = objectTable(m_state, name, sprite, "polygon", x, y, {{"width", width}, {"height", height}},
		density, friction, restitution, body->GetMass(), zOrder);
	world.setTable(name, table);

	record->body = body;
	record->radius = -1.f;
	record->collide = collide;
	record->isBird = isBird;
	addObject(record.get(), table, name, sprite, x, y, zOrder);
	record.release();
	guard.release();
}

// SetAsBox takes half extents and centres the box on the body: width 2 and height 1 become 1 and
// 0.5. The shape may live on the stack because the library copies it when the fixture is created.
b2Body* GameLua::createBox( RenderObjectData* record, const lang::String& name, float x, float y, float width,
	float height, float density, float friction, float restitution )
{
	b2PolygonShape shape;
	shape.SetAsBox(width / 2.f, height / 2.f);
	return createObjectBody(record, shape, x, y, density, friction, restitution);
}

// The circle's centre is set to the body's origin, so x and y are the centre of the circle and
// turning the body does not move it.
b2Body* GameLua::createCircle( RenderObjectData* record, const lang::String& name, float x, float y, float radius,
	float density, float friction, float restitution )
{
	b2CircleShape shape;
	shape.m_p.SetZero();
	shape.m_radius = radius;
	return createObjectBody(record, shape, x, y, density, friction, restitution);
}

// Takes its points from m_vertices, which createPolygonLua has already passed through
// checkPolygon.
b2Body* GameLua::createPolygon( RenderObjectData* record, const lang::String& name, float x, float y, float density,
	float friction, float restitution )
{
	b2PolygonShape shape;
	Box2DCompat::setPolygon(shape, m_vertices);
	return createObjectBody(record, shape, x, y, density, friction, restitution);
}

// The common end of the three creators: makes the body, then gives it one fixture. The caller must
// guard the body it gets back and keep the record alive as long as the fixture.
b2Body* GameLua::createObjectBody( RenderObjectData* record, const b2Shape& shape, float x, float y, float density,
	float friction, float restitution )
{
	// Density was checked not to be negative, so the flag is false for exactly 0 and true for
	// anything above, even 0.01.
	const b2BodyDef def = Box2DCompat::bodyDefinition(density != 0.f, b2Vec2(x, y), ANGULAR_DAMPING);
	b2Body* body = m_world->CreateBody(&def);
	// The library gives null when the world is locked. The record still belongs to the caller, so
	// throwing here leaks nothing.
	if (!body)
		lang::throwError(lang::Exception(lang::Format("The physics world refused a new body")));

	b2FixtureDef fixture;
	fixture.shape = &shape;
	fixture.density = density;
	fixture.friction = friction;
	fixture.restitution = restitution;
	fixture.isSensor = false;
	// Every object is in category 1 and accepts all 16 categories, and group 0 leaves the decision
	// to those bits; so this filter lets any two objects collide. The collide argument is kept on
	// the record and plays no part here.
	fixture.filter.categoryBits = 1;
	fixture.filter.maskBits = 0xFFFF;
	fixture.filter.groupIndex = 0;
	// Ties the fixture to its record by pointer; this is why the body has to be destroyed before
	// the record is deleted.
	Box2DCompat::setFixtureRecord(fixture, record);
	// Also computes the body's mass from the density, which the creators read with GetMass right
	// afterwards.
	body->CreateFixture(&fixture);
	return body;
}

void GameLua::addObject( RenderObjectData* record, lua::LuaTable& table, const lang::String& name,
	const lang::String& sprite, float x, float y, float zOrder )
{
	record->name = name;
	record->table = table;
	record->spriteName = sprite;
	record->assignSprite(findSprite(sprite));
	// Both pose entries start at the same place, so neither holds a stale position before the
	// object first moves.
	for (int i = 0; i < 2; ++i)
	{
		record->pose[i].x = x;
		record->pose[i].y = y;
		record->pose[i].angle = 0.f;
	}
	record->drawX = x;
	record->drawY = y;
	record->drawAngle = 0.f;
	record->zOrder = zOrder;
	// Last, so a failed sprite lookup leaves no entry in the map. The creators have already
	// removed any object of this name; otherwise the put would lose the only pointer to the old
	// record.
	m_objects.put(name, record);
}

// Vertices ------------------------------------------------------------------

void GameLua::clearVertices()
{
	// Call before describing a new outline; addVertex only appends.
	m_vertices.clear();
}

// The points keep the order in which the script adds them. Each is checked before it is stored, so
// a bad one leaves the list unchanged, while the outline as a whole is judged only by
// createPolygonLua.
void GameLua::addVertex( float x, float y )
{
	Box2DCompat::checkFinite("addVertex", "x", x);
	Box2DCompat::checkFinite("addVertex", "y", y);
	m_vertices.add(math::float2(x, y));
}

// Changes and queries ---------------------------------------------------------

void GameLua::applyImpulse( const lang::String& name, float ix, float iy, float px, float py )
{
	const char* const NATIVE = "applyImpulse";
	Box2DCompat::checkFinite(NATIVE, "ix", ix);
	Box2DCompat::checkFinite(NATIVE, "iy", iy);
	Box2DCompat::checkFinite(NATIVE, "px", px);
	Box2DCompat::checkFinite(NATIVE, "py", py);
	b2Body* body = getBody(name);
	// An unknown name or a body that is not dynamic is passed over silently. The numbers were
	// checked before the lookup, so a bad number is reported even then.
	if (body && body->GetType() == b2_dynamicBody)
		Box2DCompat::applyLinearImpulse(body, b2Vec2(ix, iy), b2Vec2(px, py));
}

void GameLua::applyForce( const lang::String& name, float fx, float fy, float px, float py )
{
	// The registered name differs from the method's; errors use the one scripts call.
	const char* const NATIVE = "applyForceNative";
	Box2DCompat::checkFinite(NATIVE, "fx", fx);
	Box2DCompat::checkFinite(NATIVE, "fy", fy);
	Box2DCompat::checkFinite(NATIVE, "px", px);
	Box2DCompat::checkFinite(NATIVE, "py", py);
	b2Body* body = getBody(name);
	if (body && body->GetType() == b2_dynamicBody)
		Box2DCompat::applyForce(body, b2Vec2(fx, fy), b2Vec2(px, py));
}

void GameLua::setPosition( const lang::String& name, float x, float y )
{
	const char* const NATIVE = "setPosition";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	Box2DCompat::checkFinite(NATIVE, "x", x);
	Box2DCompat::checkFinite(NATIVE, "y", y);
	RenderObjectData* record = findObject(name);
	if (!record)
		return;
	// The body's own (sweep) angle: the same rotation, its unwrapped value kept.
	record->body->SetTransform(b2Vec2(x, y), record->body->GetAngle());
	// The position is held in four places: the body, the table, the draw fields and both poses.
	// All are set together so that scripts and drawing see the jump at once, with no pose left at
	// the old place.
	record->table.setNumber("x", x);
	record->table.setNumber("y", y);
	record->drawX = x;
	record->drawY = y;
	for (int i = 0; i < 2; ++i)
	{
		record->pose[i].x = x;
		record->pose[i].y = y;
	}
}

void GameLua::setRotation( const lang::String& name, float angle )
{
	const char* const NATIVE = "setRotation";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	Box2DCompat::checkFinite(NATIVE, "angle", angle);
	RenderObjectData* record = findObject(name);
	if (!record)
		return;
	const float FULL_TURN = 2.f * b2_pi;
	// fmod keeps the sign of its input, hence the correction for negatives: 7 becomes about 0.717,
	// while -1 stays -1 and then turns into about 5.283.
	float a = std::fmod(angle, FULL_TURN);
	if (a < 0.f)
		a += FULL_TURN;
	// A tiny negative angle rounds up to a full turn: keep 0 <= a < 2 pi.
	if (a >= FULL_TURN)
		a = 0.f;
	// The body, table, draw angle and poses all take the wrapped angle, so getAngle agrees with
	// the table straight after this call.
	record->body->SetTransform(record->body->GetPosition(), a);
	record->table.setNumber("angle", a);
	record->drawAngle = a;
	for (int i = 0; i < 2; ++i)
		record->pose[i].angle = a;
}

void GameLua::setVelocity( const lang::String& name, float vx, float vy )
{
	Box2DCompat::checkFinite("setVelocity", "vx", vx);
	Box2DCompat::checkFinite("setVelocity", "vy", vy);
	b2Body* body = getBody(name);
	// Kinematic bodies pass here, unlike in applyImpulse and applyForce: they ignore forces but do
	// move with a set velocity.
	if (body && body->GetType() != b2_staticBody)
		Box2DCompat::setLinearVelocity(body, b2Vec2(vx, vy));
}

void GameLua::setAngularVelocity( const lang::String& name, float w )
{
	Box2DCompat::checkFinite("setAngularVelocity", "w", w);
	b2Body* body = getBody(name);
	if (body && body->GetType() != b2_staticBody)
		Box2DCompat::setAngularVelocity(body, w);
}

void GameLua::setLinearDamping( const lang::String& name, float damping )
{
	Box2DCompat::checkNotNegative("setLinearDamping", "damping", damping);
	b2Body* body = getBody(name);
	// No test of the body's type is made: the damping is stored whatever the type is.
	if (body)
		body->SetLinearDamping(damping);
}

void GameLua::setSleeping( const lang::String& name, bool sleep )
{
	b2Body* body = getBody(name);
	// The argument is the reverse of the library's flag. Putting a body to sleep also clears its
	// velocity and pending forces, so waking it later does not resume the motion.
	if (body)
		body->SetAwake(!sleep);
}

void GameLua::setObjectParameter( const lang::String& name, float index, float value )
{
	const char* const NATIVE = "setObjectParameter";
	Box2DCompat::checkFinite(NATIVE, "index", index);
	Box2DCompat::checkFinite(NATIVE, "value", value);
	// Fractions are dropped: 2.9 selects parameter 2.
	const int parameter = truncated(index);
	// Only changing the body's type needs an unlocked world; the other parameters touch nothing
	// but the record and may be set during a step.
	if (parameter == 2)
		Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	RenderObjectData* record = findObject(name);
	if (!record)
		return;
	switch (parameter)
	{
	case 1:
		// Compared after truncation, so 1.7 switches the flag on, while 0.9 and 2 switch it off.
		record->birdPass = truncated(value) == 1;
		break;
	case 2:
		// Compared without truncation, unlike the two flags: only exactly 0 makes the body static,
		// and 0.5 makes it dynamic.
		record->body->SetType(value == 0.f ? b2_staticBody : b2_dynamicBody);
		break;
	case 5:
		record->scaleX = value;
		record->scaleY = value;
		break;
	case 6:
		record->customScale = truncated(value) == 1;
		break;
	// Any other index does nothing and raises no error.
	default:
		break;
	}
}

void GameLua::setWorldGravity( float gx, float gy )
{
	Box2DCompat::checkFinite("setWorldGravity", "gx", gx);
	Box2DCompat::checkFinite("setWorldGravity", "gy", gy);
	// The library does not wake sleeping bodies for this; they feel the new gravity once something
	// else wakes them.
	m_world->SetGravity(b2Vec2(gx, gy));
}

float GameLua::getAngle( const lang::String& name )
{
	const RenderObjectData* record = findObject(name);
	// Answers from the record's draw angle, not from the body. An unknown name gives 0, which a
	// script can't tell from an unrotated object.
	return record ? record->drawAngle : 0.f;
}

int GameLua::getWorldPoint( lua::LuaState* state )
{
	const char* const NATIVE = "getWorldPoint";
	const lang::String name = state->toString(1);
	const float x = finiteArgument(state, 2, NATIVE, "x");
	const float y = finiteArgument(state, 3, NATIVE, "y");
	const b2Body* body = getBody(name);
	// Applies the body's rotation and position: with the body at (10, 5) turned a quarter turn,
	// the local point (1, 0) becomes (10, 6). An unknown name gives (0, 0).
	const b2Vec2 p = body ? body->GetWorldPoint(b2Vec2(x, y)) : b2Vec2(0.f, 0.f);
	state->pushNumber(p.x);
	state->pushNumber(p.y);
	// The count of results for Lua, which has to match the two pushes above.
	return 2;
}

int GameLua::getLocalPoint( lua::LuaState* state )
{
	const char* const NATIVE = "getLocalPoint";
	const lang::String name = state->toString(1);
	const float x = finiteArgument(state, 2, NATIVE, "x");
	const float y = finiteArgument(state, 3, NATIVE, "y");
	const b2Body* body = getBody(name);
	// The inverse of getWorldPoint: for the same body, the world point (10, 6) gives back (1, 0).
	const b2Vec2 p = body ? body->GetLocalPoint(b2Vec2(x, y)) : b2Vec2(0.f, 0.f);
	state->pushNumber(p.x);
	state->pushNumber(p.y);
	return 2;
}

void GameLua::setMaxTranslation( float translation )
{
	// The value belongs to no single object; zero is refused as well as negatives.
	Box2DCompat::checkPositive("setMaxTranslation", "translation", translation);
	Box2DCompat::setMaxTranslation(translation);
}

// The pointer is borrowed and goes bad once removeObject destroys the body, so callers use it at
// once and don't store it.
b2Body* GameLua::getBody( const lang::String& name )
{
	const RenderObjectData* record = findObject(name);
	return record ? record->body : nullptr;
}

lang::String GameLua::getBodyName( b2Body* body )
{
	// Objects are keyed by name, so finding one by its body means walking the whole map and
	// comparing pointers; the cost grows with the number of objects.
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		if (it.value() && it.value()->body == body)
			return it.value()->name;
	}
	return "";
}

// Removal ---------------------------------------------------------------------

void GameLua::removeObject( const lang::String& name )
{
	Box2DCompat::checkUnlocked("removeObject", m_world.get());

	// Everything that may fail comes first: the joint tables that the joints
	// naming the object need, and the destroy timers their type-5 joints arm.
	bool namesJoint = false;
	for (int i = 0; i < m_joints.size() && !namesJoint; ++i)
		namesJoint = m_joints[i].end1 == name || m_joints[i].end2 == name;
	for (int i = 0; i < m_plainJoints.size() && !namesJoint; ++i)
		namesJoint = m_plainJoints[i].end1 == name || m_plainJoints[i].end2 == name;
	// Filled only when some joint names the object, so removing an object without joints never
	// needs the joints table.
	lua::LuaTable joints;
	lang::Array<float> timers;
	if (namesJoint)
	{
		joints = jointsTableOf();
		// Collects the timers in the order in which the later loop over m_plainJoints uses them,
		// and under the same conditions. Change one loop and the other must follow, or a partner
		// gets another joint's timer.
		for (int i = 0; i < m_plainJoints.size(); ++i)
		{
			const jointData& joint = m_plainJoints[i];
			if (joint.end1 == name && joint.end2 != name && findObject(joint.end2))
				timers.add(joints.getTable(joint.name).getNumber("destroyTimer"));
		}
	}

	RenderObjectData* record = findObject(name);
	// There may be no such object; the joints that name it are still cleared below.
	if (record)
	{
		if (record->isBird)
		{
			// Runs backwards because a removal shifts the later entries down. It must come before
			// the delete, as it reads each record's name. For birds that were never listed, such
			// as boxes, it finds nothing.
			for (int i = m_birdObjects.size() - 1; i >= 0; --i)
			{
				if (m_birdObjects[i]->name == name)
					m_birdObjects.remove(i);
			}
		}
		// The library destroys the joints on the body with it, and wakes nothing.
		NeighbourWaker(record->body).wake(m_world.get());
		// The order matters: neighbours are woken while the contacts exist, then the body goes,
		// then the map entry, and last the record that the fixture pointed to.
		m_world->DestroyBody(record->body);
		m_objects.remove(name);
		delete record;
	}

	// Index of the next unused entry in timers. With plain joints A-B (2 s), C-A and A-D (3 s),
	// removing A gives timers {2, 3}: B gets 2, D gets 3, and C-A just disappears.
	int timer = 0;
	// i moves on only when the joint stays; after a removal the next joint sits at the same index.
	for (int i = 0; i < m_plainJoints.size();)
	{
		const jointData& joint = m_plainJoints[i];
		// Only losing end1 starts the partner's timer. Losing end2 drops the joint and leaves end1
		// alone.
		if (joint.end1 == name)
		{
			RenderObjectData* partner = joint.end2 != name ? findObject(joint.end2) : nullptr;
			if (partner)
			{
				// A partner tied to this object by several such joints keeps the timer of the last
				// one in the list.
				partner->destroyTimerActive = true;
				partner->destroyTimer = timers[timer++];
			}
		}
		else if (joint.end2 != name)
		{
			++i;
			continue;
		}
		// The table entry goes first, because joint refers to the array slot that the next line
		// removes.
		joints.remove(joint.name);
		m_plainJoints.remove(i);
	}

	// Only the bookkeeping is left: these physics joints went with the body, so their pointers are
	// dead and must not be passed to DestroyJoint.
	for (int i = 0; i < m_joints.size();)
	{
		const jointData& joint = m_joints[i];
		if (joint.end1 != name && joint.end2 != name)
		{
			++i;
			continue;
		}
		joints.remove(joint.name);
		m_joints.remove(i);
	}
}

// Joints ----------------------------------------------------------------------

int GameLua::createJointLua( lua::LuaState* state )
{
	const char* const NATIVE = "createJoint";
	Box2DCompat::checkUnlocked(NATIVE, m_world.get());
	// The description is the argument on top of the stack. Type 1 with coordType 1 also reads
	// arguments 6 to 9.
	const lua::LuaTable t = state->toTable(-1);
	// Looked up before anything is created, so a failure leaves no joint without its table.
	lua::LuaTable joints = jointsTableOf();

	const float typeValue = t.getNumber("type");
	Box2DCompat::checkFinite(NATIVE, "type", typeValue);
	const int type = truncated(typeValue);
	const lang::String name = t.getString("name");
	const lang::String end1 = t.getString("end1");
	const lang::String end2 = t.getString("end2");
	int coordType = 0;
	// Optional, 0 when absent. It is rounded while the type is truncated: a coordType of 0.6
	// counts as 1, but a type of 1.9 is still 1.
	if (t.isNumber("coordType"))
	{
		const float c = t.getNumber("coordType");
		Box2DCompat::checkFinite(NATIVE, "coordType", c);
		coordType = rounded(c);
	}
	// Not const, since a distance joint may replace them with the coordinates it really used,
	// which then go into its table.
	float x1 = t.getNumber("x1");
	float x2 = t.getNumber("x2");
	float y1 = t.getNumber("y1");
	float y2 = t.getNumber("y2");
	Box2DCompat::checkFinite(NATIVE, "x1", x1);
	Box2DCompat::checkFinite(NATIVE, "x2", x2);
	Box2DCompat::checkFinite(NATIVE, "y1", y1);
	Box2DCompat::checkFinite(NATIVE, "y2", y2);

	// An unknown type ends the call without an error and with nothing created.
	if (type < 1 || type > 5)
		return 0;
	b2Body* a = nullptr;
	b2Body* b = nullptr;
	// Type 5 has no physics joint, so its ends are not looked up here. The others need two
	// different bodies, as the library does not allow a body to be joined to itself.
	if (type != 5)
	{
		a = getBody(end1);
		b = getBody(end2);
		if (!a || !b || a == b)
			return 0;
	}

	// Becomes the joint's entry in the joints table. It holds the values after defaults, so
	// scripts can read what was applied even for keys they left out.
	lua::LuaTable j(m_state);
	j.setString("name", name);
	j.setString("end1", end1);
	j.setString("end2", end2);
	j.setNumber("type", static_cast<float>(type));
	j.setNumber("coordType", static_cast<float>(coordType));

	const bool collideConnected = booleanOr(t, "collideConnected", false);
	// All four definitions are declared outside the switch because def points to one of them and
	// CreateJoint reads it after the switch ends.
	b2DistanceJointDef distance;
	b2WeldJointDef weld;
	b2RevoluteJointDef revolute;
	b2PrismaticJointDef prismatic;
	b2JointDef* def = nullptr;
	switch (type)
	{
	case 1:
	{
		const float frequency = numberOr(t, "frequency", DEFAULT_FREQUENCY);
		const float dampingRatio = numberOr(t, "dampingRatio", DEFAULT_DAMPING_RATIO);
		Box2DCompat::checkFinite(NATIVE, "frequency", frequency);
		Box2DCompat::checkNotNegative(NATIVE, "dampingRatio", dampingRatio);
		b2Vec2 anchorA(0.f, 0.f);
		b2Vec2 anchorB(0.f, 0.f);
		float length = 1.f;
		switch (coordType)
		{
		// Joins the two body origins, so the anchors stay zero and the rest length is the present
		// distance: (0, 0) and (3, 4) give 5. The table receives these world positions, not the
		// coordinates passed in.
		case 0:
		{
			const b2Vec2 pa = a->GetPosition();
			const b2Vec2 pb = b->GetPosition();
			length = b2Distance(pa, pb);
			x1 = pa.x;
			y1 = pa.y;
			x2 = pb.x;
			y2 = pb.y;
			break;
		}
		case 1:
			// World points from the native's arguments 6 to 9; the bodies'
			// rotation is not applied.
			x1 = finiteArgument(state, 6, NATIVE, "x1");
			y1 = finiteArgument(state, 7, NATIVE, "y1");
			x2 = finiteArgument(state, 8, NATIVE, "x2");
			y2 = finiteArgument(state, 9, NATIVE, "y2");
			// An offset along the world's axes: the point (5, 3) on a body at (4, 1) gives (1, 2).
			anchorA = b2Vec2(x1, y1) - a->GetPosition();
			anchorB = b2Vec2(x2, y2) - b->GetPosition();
			length = b2Distance(b2Vec2(x1, y1), b2Vec2(x2, y2));
			break;
		case 2:
			// The coordinates are already local to each body. The length is measured between their
			// world positions, with rotation applied, so the joint starts at rest.
			anchorA.Set(x1, y1);
			anchorB.Set(x2, y2);
			length = b2Distance(a->GetWorldPoint(anchorA), b->GetWorldPoint(anchorB));
			break;
		default:
			// Any other coordType joins the origins with the length of 1 set above, and stores
			// zeros so that the table doesn't show coordinates that were not used.
			x1 = x2 = y1 = y2 = 0.f;
			break;
		}
		Box2DCompat::distanceJointDefinition(distance, a, b, anchorA, anchorB, length, frequency, dampingRatio);
		distance.collideConnected = collideConnected;
		def = &distance;
		j.setNumber("x1", x1);
		j.setNumber("x2", x2);
		j.setNumber("y1", y1);
		j.setNumber("y2", y2);
		j.setNumber("frequency", frequency);
		j.setNumber("dampingRatio", dampingRatio);
		// Stored as the number 1 or 0 for this type; types 2 to 4 store a boolean under the same
		// key.
		j.setNumber("collideConnected", collideConnected ? 1.f : 0.f);
		break;
	}
	case 2:
	{
		// Both local points are taken to world space and the weld sits halfway between them: (2,
		// 0) and (4, 2) give (3, 1).
		const b2Vec2 anchor = 0.5f * (a->GetWorldPoint(b2Vec2(x1, y1)) + b->GetWorldPoint(b2Vec2(x2, y2)));
		weld.Initialize(a, b, anchor);
		weld.collideConnected = collideConnected;
		def = &weld;
		j.setNumber("x1", x1);
		j.setNumber("x2", x2);
		j.setNumber("y1", y1);
		j.setNumber("y2", y2);
		j.setBoolean("collideConnected", collideConnected);
		break;
	}
	case 3:
	{
		const bool motor = booleanOr(t, "motor", false);
		const float motorSpeed = numberOr(t, "motorSpeed", 0.f);
		const float maxTorque = numberOr(t, "maxTorque", DEFAULT_MAX_TORQUE);
		const bool limit = booleanOr(t, "limit", false);
		const float lowerLimit = numberOr(t, "lowerLimit", 0.f);
		// Limits are in radians, by default half a turn from the starting pose, but they act only
		// when limit is true, which is not the default here.
		const float upperLimit = numberOr(t, "upperLimit", b2_pi);
		const bool backAndForth = booleanOr(t, "backAndForth", false);
		Box2DCompat::checkFinite(NATIVE, "motorSpeed", motorSpeed);
		Box2DCompat::checkNotNegative(NATIVE, "maxTorque", maxTorque);
		Box2DCompat::checkFinite(NATIVE, "lowerLimit", lowerLimit);
		Box2DCompat::checkFinite(NATIVE, "upperLimit", upperLimit);
		Box2DCompat::checkLimits(NATIVE, lowerLimit, upperLimit);
		// Only the first point places the hinge; x2 and y2 are merely stored. Initialize takes the
		// bodies' present relative angle as zero, so the limits count from the pose at creation.
		revolute.Initialize(a, b, a->GetWorldPoint(b2Vec2(x1, y1)));
		revolute.enableMotor = motor;
		revolute.motorSpeed = motorSpeed;
		revolute.maxMotorTorque = maxTorque;
		revolute.enableLimit = limit;
		revolute.lowerAngle = lowerLimit;
		revolute.upperAngle = upperLimit;
		revolute.collideConnected = collideConnected;
		def = &revolute;
		j.setBoolean("motor", motor);
		j.setNumber("motorSpeed", motorSpeed);
		j.setNumber("maxTorque", maxTorque);
		j.setBoolean("limit", limit);
		j.setNumber("lowerLimit", lowerLimit);
		j.setNumber("upperLimit", upperLimit);
		j.setBoolean("backAndForth", backAndForth);
		j.setNumber("x1", x1);
		j.setNumber("x2", x2);
		j.setNumber("y1", y1);
		j.setNumber("y2", y2);
		j.setBoolean("collideConnected", collideConnected);
		break;
	}
	case 4:
	{
		const float axisX = t.getNumber("worldAxisX");
		const float axisY = t.getNumber("worldAxisY");
		// Limit, motor and backAndForth default to true here, the opposite of the revolute joint.
		// With the default speed of 0 the motor holds the slide in place.
		const bool limit = booleanOr(t, "limit", true);
		const float lowerLimit = numberOr(t, "lowerLimit", 0.f);
		const float upperLimit = numberOr(t, "upperLimit", DEFAULT_PRISMATIC_UPPER);
		const bool motor = booleanOr(t, "motor", true);
		const float motorSpeed = numberOr(t, "motorSpeed", 0.f);
		const float maxTorque = numberOr(t, "maxTorque", DEFAULT_MAX_TORQUE);
		const bool backAndForth = booleanOr(t, "backAndForth", true);
		Box2DCompat::checkFinite(NATIVE, "worldAxisX", axisX);
		Box2DCompat::checkFinite(NATIVE, "worldAxisY", axisY);
		Box2DCompat::checkFinite(NATIVE, "motorSpeed", motorSpeed);
		Box2DCompat::checkNotNegative(NATIVE, "maxTorque", maxTorque);
		Box2DCompat::checkFinite(NATIVE, "lowerLimit", lowerLimit);
		Box2DCompat::checkFinite(NATIVE, "upperLimit", upperLimit);
		Box2DCompat::checkLimits(NATIVE, lowerLimit, upperLimit);
		prismatic.Initialize(a, b, a->GetWorldPoint(b2Vec2(x1, y1)), b2Vec2(axisX, axisY));
		prismatic.enableLimit = limit;
		prismatic.lowerTranslation = lowerLimit;
		prismatic.upperTranslation = upperLimit;
		prismatic.enableMotor = motor;
		prismatic.motorSpeed = motorSpeed;
		// A sliding joint is driven by a force, so the maxTorque key is used as the force limit.
		prismatic.maxMotorForce = maxTorque;
		prismatic.collideConnected = collideConnected;
		def = &prismatic;
		j.setBoolean("limit", limit);
		j.setNumber("lowerLimit", lowerLimit);
		j.setNumber("upperLimit", upperLimit);
		j.setBoolean("motor", motor);
		j.setNumber("motorSpeed", motorSpeed);
		j.setNumber("maxTorque", maxTorque);
		j.setNumber("x1", x1);
		j.setNumber("x2", x2);
		j.setNumber("y1", y1);
		j.setNumber("y2", y2);
		j.setNumber("worldAxisX", axisX);
		j.setNumber("worldAxisY", axisY);
		j.setBoolean("collideConnected", collideConnected);
		j.setBoolean("backAndForth", backAndForth);
		break;
	}
	// Only type 5 gets here, as other values were turned away above. def stays null, so no physics
	// joint is made; removeObject later reads destroyTimer back from the table.
	default:
	{
		const float destroyTimer = numberOr(t, "destroyTimer", DEFAULT_DESTROY_TIMER);
		Box2DCompat::checkFinite(NATIVE, "destroyTimer", destroyTimer);
		j.setNumber("x1", x1);
		j.setNumber("x2", x2);
		j.setNumber("y1", y1);
		j.setNumber("y2", y2);
		j.setNumber("destroyTimer", destroyTimer);
		break;
	}
	}

	jointData record;
	record.name = name;
	record.end1 = end1;
	record.end2 = end2;
	record.coordType = coordType;
	// def decides the list: real joints go to m_joints with their pointer, type 5 to
	// m_plainJoints. Later code relies on each entry of m_joints having a joint.
	if (def)
	{
		record.joint = m_world->CreateJoint(def);
		// Thrown before the lists or the joints table change, so a refusal leaves no trace.
		if (!record.joint)
			lang::throwError(lang::Exception(lang::Format("{0}: the physics world refused the joint", NATIVE)));
		m_joints.add(record);
	}
	else
	{
		m_plainJoints.add(record);
	}
	joints.setTable(name, j);
	return 0;
}

int GameLua::setJointParameters( lua::LuaState* state )
{
	const char* const NATIVE = "setJointParameters";
	const lua::LuaTable t = state->toTable(-1);
	const lang::String name = t.getString("name");
	b2Joint* joint = nullptr;
	// Takes the first joint of that name. Type-5 joints are not searched, so naming one changes
	// nothing.
	for (int i = 0; i < m_joints.size() && !joint; ++i)
	{
		if (m_joints[i].name == name)
			joint = m_joints[i].joint;
	}
	if (!joint)
		return 0;

	switch (joint->GetType())
	{
	case e_distanceJoint:
	{
		b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
		const bool hasFrequency = t.isNumber("frequency");
		const bool hasDampingRatio = t.isNumber("dampingRatio");
		if (!hasFrequency && !hasDampingRatio)
			break;
		// The spring is set from both values at once, so the one the script left out is read back
		// from the joint and stays as it was.
		const float frequency = hasFrequency ? t.getNumber("frequency") : Box2DCompat::distanceFrequency(distance);
		const float dampingRatio =
			hasDampingRatio ? t.getNumber("dampingRatio") : Box2DCompat::distanceDampingRatio(distance);
		Box2DCompat::checkFinite(NATIVE, "frequency", frequency);
		Box2DCompat::checkNotNegative(NATIVE, "dampingRatio", dampingRatio);
		// Fetched before the joint is changed, so a failed lookup can't leave the joint and its
		// table apart.
		lua::LuaTable j = jointsTableOf().getTable(name);
		Box2DCompat::setDistanceSpring(distance, frequency, dampingRatio);
		if (hasFrequency)
			j.setNumber("frequency", frequency);
		if (hasDampingRatio)
			j.setNumber("dampingRatio", dampingRatio);
		break;
	}
	case e_revoluteJoint:
	case e_prismaticJoint:
	{
		// Both kinds share the same keys, so one block serves them; exactly one of rj and pj is
		// set, and this flag tells which.
		const bool revolute = joint->GetType() == e_revoluteJoint;
		b2RevoluteJoint* rj = revolute ? static_cast<b2RevoluteJoint*>(joint) : nullptr;
		b2PrismaticJoint* pj = revolute ? nullptr : static_cast<b2PrismaticJoint*>(joint);
		const bool hasMotor = t.isBoolean("motor");
		const bool hasMotorSpeed = t.isNumber("motorSpeed");
		const bool hasMaxTorque = t.isNumber("maxTorque");
		const bool hasLimit = t.isBoolean("limit");
		const bool hasLower = t.isNumber("lowerLimit");
		const bool hasUpper = t.isNumber("upperLimit");
		if (!hasMotor && !hasMotorSpeed && !hasMaxTorque && !hasLimit && !hasLower && !hasUpper)
			break;
		// Read even when the key is missing; the value is checked and used only behind its has
		// flag.
		const float motorSpeed = t.getNumber("motorSpeed");
		const float maxTorque = t.getNumber("maxTorque");
		const float oldLower = revolute ? rj->GetLowerLimit() : pj->GetLowerLimit();
		const float oldUpper = revolute ? rj->GetUpperLimit() : pj->GetUpperLimit();
		const float lower = hasLower ? t.getNumber("lowerLimit") : oldLower;
		const float upper = hasUpper ? t.getNumber("upperLimit") : oldUpper;
		if (hasMotorSpeed)
			Box2DCompat::checkFinite(NATIVE, "motorSpeed", motorSpeed);
		if (hasMaxTorque)
			Box2DCompat::checkNotNegative(NATIVE, "maxTorque", maxTorque);
		Box2DCompat::checkFinite(NATIVE, "lowerLimit", lower);
		Box2DCompat::checkFinite(NATIVE, "upperLimit", upper);
		// The pair that results once every key is applied (raising both
		// limits past the old upper one passes).
		Box2DCompat::checkLimits(NATIVE, lower, upper);
		lua::LuaTable j = jointsTableOf().getTable(name);

		if (hasMotor)
		{
			const bool motor = t.getBoolean("motor");
			revolute ? rj->EnableMotor(motor) : pj->EnableMotor(motor);
			j.setBoolean("motor", motor);
		}
		if (hasMotorSpeed)
		{
			revolute ? rj->SetMotorSpeed(motorSpeed) : pj->SetMotorSpeed(motorSpeed);
			j.setNumber("motorSpeed", motorSpeed);
		}
		if (hasMaxTorque)
		{
			// As at creation, maxTorque limits the force when the joint slides.
			revolute ? rj->SetMaxMotorTorque(maxTorque) : pj->SetMaxMotorForce(maxTorque);
			j.setNumber("maxTorque", maxTorque);
		}
		if (hasLimit)
		{
			const bool limit = t.getBoolean("limit");
			revolute ? rj->EnableLimit(limit) : pj->EnableLimit(limit);
			j.setBoolean("limit", limit);
		}
		if (hasLower)
		{
			revolute ? rj->SetLimits(lower, oldUpper) : pj->SetLimits(lower, oldUpper);
			j.setNumber("lowerLimit", lower);
		}
		if (hasUpper)
		{
			// Uses the new lower limit, or the old one when none was given, so the joint ends with
			// the pair that passed checkLimits.
			revolute ? rj->SetLimits(lower, upper) : pj->SetLimits(lower, upper);
			j.setNumber("upperLimit", upper);
		}
		break;
	}
	// A weld joint has no parameters to change here.
	default:
		break;
	}
	return 0;
}

// Turns a motor round when its joint has reached a limit, which makes it run to and fro as long as
// scripts keep calling this. Every joint of the name is handled, and the speed in the joint's
// table stays as it was.
void GameLua::checkJointLimits( const lang::String& name )
{
	for (int i = 0; i < m_joints.size(); ++i)
	{
		if (m_joints[i].name != name)
			continue;
		b2Joint* joint = m_joints[i].joint;
		if (joint->GetType() == e_prismaticJoint)
		{
			b2PrismaticJoint* pj = static_cast<b2PrismaticJoint*>(joint);
			// Without an enabled limit there is nowhere to turn, and without a motor there is
			// nothing to reverse.
			if (!pj->IsLimitEnabled() || !pj->IsMotorEnabled())
				continue;
			const float speed = pj->GetMotorSpeed();
			const float translation = pj->GetJointTranslation();
			// The direction is tested too, so a joint slightly past its limit turns only once: at
			// 5.01 with an upper limit of 5, speed 2 becomes -2, and the next call leaves it
			// alone. A speed of 0 never turns.
			if ((speed > 0.f && translation >= pj->GetUpperLimit()) ||
				(speed < 0.f && translation <= pj->GetLowerLimit()))
				pj->SetMotorSpeed(-speed);
		}
		else if (joint->GetType() == e_revoluteJoint)
		{
			b2RevoluteJoint* rj = static_cast<b2RevoluteJoint*>(joint);
			if (!rj->IsLimitEnabled() || !rj->IsMotorEnabled())
				continue;
			const float speed = rj->GetMotorSpeed();
			const float angle = rj->GetJointAngle();
			// The same rule, with the joint's angle in radians instead of its translation.
			if ((speed > 0.f && angle >= rj->GetUpperLimit()) || (speed < 0.f && angle <= rj->GetLowerLimit()))
				rj->SetMotorSpeed(-speed);
		}
	}
}

void GameLua::destroyJointLua( const lang::String& name )
{
	Box2DCompat::checkUnlocked("destroyJoint", m_world.get());
	for (int i = 0; i < m_joints.size(); ++i)
	{
		if (m_joints[i].name == name)
		{
			// The table entry is removed first: if that lookup fails, the joint and its record are
			// still intact.
			jointsTableOf().remove(name);
			m_world->DestroyJoint(m_joints[i].joint);
			// Removed right after the joint is destroyed, so that no later search finds the dead
			// pointer.
			m_joints.remove(i);
			return;
		}
	}
	for (int i = 0; i < m_plainJoints.size(); ++i)
	{
		if (m_plainJoints[i].name == name)
		{
			jointsTableOf().remove(name);
			// There is no physics joint to destroy, and no timer starts: only removing the end1
			// object does that.
			m_plainJoints.remove(i);
			return;
		}
	}
}

// Helpers -------------------------------------------------------------------------

GameLua::RenderObjectData* GameLua::findObject( const lang::String& name ) const
{
	// The key is tested first, so an unknown name gives null, which the callers take to mean that
	// there is no such object.
	return m_objects.containsKey(name) ? m_objects.get(name) : nullptr;
}

game::Sprite* GameLua::findSprite( const lang::String& name ) const
{
	// An object may have no sprite: an empty name, or resources not being set, gives null before
	// any lookup.
	if (name.length() == 0 || !m_resources)
		return nullptr;
	game::SpriteProvider* provider = m_resources;
	return provider->getSprite(name);
}

lua::LuaTable GameLua::worldTableOf() const
{
	// Looked up on each call instead of being kept, so objects go into whichever table is under
	// "world" at that moment.
	return m_objectsTable.getTable("world");
}

lua::LuaTable GameLua::jointsTableOf() const
{
	return m_objectsTable.getTable("joints");
}

// Functions registered with registerLuaMethod take the Lua state itself and return their number of
// results; they need it for a table argument or for two results. The others get their arguments
// already converted.
void GameLua::registerPhysicsNatives()
{
	registerMethod("createBox", this, &GameLua::createBoxLua);
	registerMethod("createCircle", this, &GameLua::createCircleLua);
	registerMethod("createPolygon", this, &GameLua::createPolygonLua);
	registerLuaMethod("createJoint", this, &GameLua::createJointLua);
	registerLuaMethod("setJointParameters", this, &GameLua::setJointParameters);
	registerMethod("checkJointLimits", this, &GameLua::checkJointLimits);
	registerMethod("destroyJoint", this, &GameLua::destroyJointLua);
	registerMethod("clearVertices", this, &GameLua::clearVertices);
	registerMethod("addVertex", this, &GameLua::addVertex);
	registerMethod("applyImpulse", this, &GameLua::applyImpulse);
	registerMethod("applyForceNative", this, &GameLua::applyForce);
	registerMethod("setPosition", this, &GameLua::setPosition);
	registerMethod("setRotation", this, &GameLua::setRotation);
	registerMethod("setVelocity", this, &GameLua::setVelocity);
	registerMethod("setAngularVelocity", this, &GameLua::setAngularVelocity);
	registerMethod("setLinearDamping", this, &GameLua::setLinearDamping);
	registerMethod("removeObject", this, &GameLua::removeObject);
	registerMethod("setSleeping", this, &GameLua::setSleeping);
	registerMethod("setObjectParameter", this, &GameLua::setObjectParameter);
	registerMethod("setWorldGravity", this, &GameLua::setWorldGravity);
	registerMethod("getAngle", this, &GameLua::getAngle);
	registerLuaMethod("getWorldPoint", this, &GameLua::getWorldPoint);
	registerLuaMethod("getLocalPoint", this, &GameLua::getLocalPoint);
	registerMethod("setMaxTranslation", this, &GameLua::setMaxTranslation);
}
