// GameLua: the contact damage model and the collision filter. The physics
// library calls both only inside b2World::Step; an exception must not leave
// them, or the world stays locked for good, so BeginContact keeps the first
// one and stepWorld throws it once the step is over.
#include "GameLua.h"

#include "Box2DCompat.h"

#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>

#include <cmath>

namespace
{

/** A table handle the host binds later: unbound, it reads as a missing table. */
const lua::LuaTable& boundTable( const lua::LuaTable& handle, const char* name )
{
	if (!handle.isValid())
	{
		lang::throwError(lua::LuaException(lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
			name, lua::LuaState::toString(lua::LuaState::TYPE_NIL), lua::LuaState::toString(lua::LuaState::TYPE_TABLE))));
	}
	return handle;
}

/** The factor of the material in the row's table under key, 1 when there is none. */
float materialFactor( const lua::LuaTable& row, const char* key, const lang::String& material )
{
	if (!row.isTable(key))
		return 1.f;
	const lua::LuaTable factors = row.getTable(key);
	return factors.isNumber(material) ? factors.getNumber(material) : 1.f;
}

} // namespace

void GameLua::stepWorld( float timeStep, int velocityIterations, int positionIterations )
{
	m_world->Step(timeStep, velocityIterations, positionIterations);
	if (m_contactError)
	{
		const std::exception_ptr error = m_contactError;
		m_contactError = nullptr;
		std::rethrow_exception(error);
	}
}

GameLua::RenderObjectData* GameLua::recordOf( const b2Fixture* fixture )
{
	return static_cast<RenderObjectData*>(Box2DCompat::fixtureRecord(fixture));
}

void GameLua::BeginContact( b2Contact* contact )
{
	// After a failure the step's remaining contacts do nothing.
	if (m_contactError)
		return;
	try
	{
		beginContact(contact);
	}
	catch (...)
	{
		m_contactError = std::current_exception();
	}
}

void GameLua::EndContact( b2Contact* contact )
{
}

void GameLua::PreSolve( b2Contact* contact, const b2Manifold* oldManifold )
{
}

bool GameLua::ShouldCollide( b2Fixture* fixtureA, b2Fixture* fixtureB )
{
	const RenderObjectData* a = recordOf(fixtureA);
	const RenderObjectData* b = recordOf(fixtureB);
	if (!a || !b)
		return true;
	try
	{
		if (a->isBackdrop && b->table.isString("materialName") && b->table.getString("materialName") == "immovable")
			return false;
		if (b->isBackdrop && a->table.isString("materialName") && a->table.getString("materialName") == "immovable")
			return false;
	}
	catch (...)
	{
		if (!m_contactError)
			m_contactError = std::current_exception();
		return false;
	}
	return a->collide && b->collide;
}

bool GameLua::RayCollide( void* userData, b2Fixture* fixture )
{
	return false;
}

void GameLua::beginContact( b2Contact* contact )
{
	if (m_loadingLevel)
		return;
	RenderObjectData* a = recordOf(contact->GetFixtureA());
	RenderObjectData* b = recordOf(contact->GetFixtureB());
	if (!a || !b)
		return;
	// Objects that the scripts took out of the world table take no damage
	// (nor does anything before the first level bound the table).
	if (!m_worldTable.isValid() || !m_worldTable.isTable(a->name) || !m_worldTable.isTable(b->name))
		return;

	if (a->isBird && b->isBird)
	{
		const b2Vec2 va = a->body->GetLinearVelocity();
		const b2Vec2 vb = b->body->GetLinearVelocity();
		const float value = va.LengthSquared() > vb.LengthSquared() ? va.Length() * a->body->GetMass() / 10.f :
			vb.Length() * b->body->GetMass() / 10.f;
		call("birdCollision", a->name, b->name, value, 0.f);
	}
	else if (!a->isBird && !b->isBird)
	{
		blockOnBlock(a, b);
	}
	else if (a->isBird)
	{
		birdOnBlock(a, b, contact);
	}
	else
	{
		birdOnBlock(b, a, contact);
	}
}

void GameLua::blockOnBlock( RenderObjectData* a, RenderObjectData* b )
{
	const b2Vec2 momentum = a->body->GetMass() * a->body->GetLinearVelocity() -
		b->body->GetMass() * b->body->GetLinearVelocity();
	const float damage = momentum.Length() * 0.1f;

	// The score as it is now: the callback's own change to it is overwritten below.
	lua::LuaTable blocks = getTable("scoreTable").getTable("blocks");
	const float score = blocks.getNumber("score");
	float total = 0.f;
	const bool damagedA = damageBlock(a, damage, total);
	const bool damagedB = damageBlock(b, damage, total);

	call("blockCollision", a->name, b->name, damage, damagedA || damagedB);

	if (total > 0.f)
		blocks.setNumber("score", score + std::floor(total) * 10.f);
}

bool GameLua::damageBlock( RenderObjectData* block, float damage, float& total )
{
	lua::LuaTable& table = block->table;
	if (!table.isNumber("strength"))
		return true;
	const float defence = table.isNumber("defence") ? table.getNumber("defence") : 0.f;
	if (defence > damage)
		return false;
	const float excess = damage - defence;
	const float strength = table.getNumber("strength");
	const float remaining = strength - excess;
	table.setNumber("strength", remaining);
	if (remaining <= 0.f)
	{
		markDead(block);
		total += strength;
	}
	else
	{
		total += excess;
	}
	return true;
}

void GameLua::birdOnBlock( RenderObjectData* bird, RenderObjectData* block, b2Contact* contact )
{
	const lang::String material = block->table.getString("materialName");
	const lua::LuaTable row =
		boundTable(m_blockTable, "blockTable").getTable("damageFactors").getTable(bird->table.getString("damageFactors"));
	const float damageMultiplier = materialFactor(row, "damageMultiplier", material);
	const float velocityMultiplier = materialFactor(row, "velocityMultiplier", material);
	// Present as a boolean, whatever its value.
	const bool legacy = bird->table.isBoolean("useLegacyCollisionPath");

	const b2Vec2 velocity = bird->body->GetLinearVelocity();
	const float mass = bird->body->GetMass();
	const float damage = velocity.Length() * mass / 10.f * damageMultiplier;

	float result = 0.f;
	lua::LuaTable& table = block->table;
	if (m_worldTable.isTable(block->name) && table.isNumber("strength"))
	{
		const float defence = table.isNumber("defence") ? table.getNumber("defence") : 0.f;
		const float excess = damage - defence;
		result = excess;
		if (excess > 0.f)
		{
			const float strength = table.getNumber("strength");
			const float remaining = strength - excess;
			table.setNumber("strength", remaining);
			if (remaining <= 0.f)
			{
				markDead(block);
				// The bird keeps part of its speed. Without damage or mass there
				// is nothing to scale by: it keeps all of it.
				const bool scalable = damage != 0.f && mass != 0.f;
				if (legacy)
				{
					const float slowDown = scalable ? b2Min(1.f, remaining / mass / damage * 10.f * -1.75f) : 1.f;
					if (bird->body->GetType() != b2_staticBody)
						Box2DCompat::setLinearVelocity(bird->body, slowDown * velocity);
				}
				else
				{
					const float slowDown =
						scalable ? b2Min(1.f, (damage - strength) / damage * velocityMultiplier) : 1.f;
					bird->velocityOverride = math::float2(velocity.x * slowDown, velocity.y * slowDown);
					bird->velocityOverridePending = true;
				}
				// The bird flies on through the broken block for the rest of this step.
				contact->SetEnabled(false);
				result = strength;
			}
		}
	}
	call("birdCollision", bird->name, block->name, damage, std::floor(result));
}

void GameLua::markDead( RenderObjectData* block )
{
	lua::LuaTable deadBlocks = boundTable(m_deadBlocksTable, "deadBlocks");
	deadBlocks.setTable(block->name, block->table);
}
