// GameLua: level loading. The current level goes first, whatever the new
// file holds; contacts do no damage while the level changes.
#include "GameLua.h"

#include "Box2DCompat.h"
#include "HostLog.h"
#include "Particles.h"
#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/ByteArrayInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/shortened.h>
#include <lang/throwError.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <cmath>

namespace
{

/** The largest distance a body moves per step, as a level starts. */
const float LEVEL_MAX_TRANSLATION = 2.0f;
/** The particle limits a level starts with: the soft limit with its factor, and the hard limit. */
const float LEVEL_PARTICLE_SOFT_LIMIT = 40.f;
const float LEVEL_PARTICLE_SOFT_FACTOR = 0.5f;
const float LEVEL_PARTICLE_HARD_LIMIT = 125.f;

/** Raises a flag for the scope; lowered on every way out. */
class FlagScope
{
public:
	explicit FlagScope( bool& flag ) : m_flag(flag)	{m_flag = true;}
	~FlagScope()									{m_flag = false;}

private:
	bool&	m_flag;

	FlagScope( const FlagScope& );
	FlagScope& operator=( const FlagScope& );
};

/**
 * The name of the entry under the key at a stack position, below path:
 * path.key for a string key, path[key] for any other.
 */
lang::String fieldPath( lua_State* L, int key, const lang::String& path )
{
	if (lua_type(L, key) == LUA_TSTRING)
	{
		size_t length = 0;
		const char* text = lua_tolstring(L, key, &length);
		return path + "." + lang::String(text, static_cast<int>(length));
	}
	// A copy: converting a number key in place would disturb lua_next.
	lua_pushvalue(L, key);
	const char* text = lua_tostring(L, -1);
	const lang::String name = path + "[" + (text ? text : lua_typename(L, lua_type(L, key))) + "]";
	lua_pop(L, 1);
	return name;
}

/** Refuses a level value that is not a finite number, or, when it must be positive, not above 0. */
void checkLevelNumber( const lang::String& level, const lang::String& field, float value, bool positive )
{
	const lang::String where = lang::Format("loadLevel: level {0}", lang::printable(level)).format();
	if (positive)
		Box2DCompat::checkPositive(where.c_str(), field.c_str(), value);
	else
		Box2DCompat::checkFinite(where.c_str(), field.c_str(), value);
}

/**
 * Every number of the table at a stack position, named path; at depth 2
 * also every number of the tables in it.
 */
void checkLevelNumbers( lua_State* L, int table, const lang::String& level, const lang::String& path, int depth )
{
	lua_pushnil(L);
	while (lua_next(L, table))
	{
		const int value = lua_gettop(L);
		if (lua_type(L, value) == LUA_TNUMBER)
		{
			const float number = static_cast<float>(lua_tonumber(L, value));
			if (!std::isfinite(number))
				checkLevelNumber(level, fieldPath(L, value - 1, path), number, false);
		}
		else if (depth > 1 && lua_type(L, value) == LUA_TTABLE)
		{
			checkLevelNumbers(L, value, level, fieldPath(L, value - 1, path), depth - 1);
		}
		lua_pop(L, 1);
	}
}

/**
 * The level's numbers that the scripts hand on to the physics world and the
 * view must be finite: the scale, gravity and water level, the numbers of
 * both camera tables, and those of every object and joint entry; the scale
 * must also be above 0. Entries of other types are the scripts' business.
 * @exception lang::Exception naming the level and the field.
 */
void checkLevelValues( lua::LuaState* state, const lua::LuaTable& levelTable, const lang::String& level )
{
	lua_State* L = state->getState();
	lua::LuaStackRestore restore(L);
	lua::LuaState::pushTable(L, &levelTable);
	const int t = lua_gettop(L);

	static const struct
	{
		const char*	key;
		bool		positive;
	} NUMBERS[] = {
		{"physicsToWorld", true},
		{"worldGravity", false},
		{"waterLevel", false},
	};
	for (const auto& field : NUMBERS)
	{
		lua_pushstring(L, field.key);
		lua_rawget(L, t);
		if (lua_type(L, -1) == LUA_TNUMBER)
			checkLevelNumber(level, field.key, static_cast<float>(lua_tonumber(L, -1)), field.positive);
		lua_pop(L, 1);
	}

	// Object and joint entries are tables of numbers (depth 2); the camera tables hold numbers.
	static const struct
	{
		const char*	key;
		int			depth;
	} TABLES[] = {
		{"world", 2},
		{"joints", 2},
		{"birdCameraData", 1},
		{"castleCameraData", 1},
	};
	for (const auto& field : TABLES)
	{
		lua_pushstring(L, field.key);
		lua_rawget(L, t);
		if (lua_type(L, -1) == LUA_TTABLE)
			checkLevelNumbers(L, lua_gettop(L), level, field.key, field.depth);
		lua_pop(L, 1);
	}
}

} // namespace

void GameLua::loadLevel( lang::String name )
{
	// Removing the level destroys bodies, which the world refuses while it steps.
	Box2DCompat::checkUnlocked("loadLevel", m_world.get());

	// 1.
	m_birdObjects.clear();
	m_levelTime = 0.f;
	m_stepAccumulator = 0.f;
	const FlagScope loading(m_loadingLevel);
	lang::Debug::printf("Loading blocks...\n");

	// 2. Each reports its own failure.
	loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
	loadParticleFile();

	// 3. objects.world must be a table; without deadBlocks or blockTable the
	// handle stays unbound, which the contacts and timers report when used.
	m_worldTable = m_objectsTable.getTable("world");
	m_deadBlocksTable = isTable("deadBlocks") ? getTable("deadBlocks") : lua::LuaTable();
	m_blockTable = isTable("blockTable") ? getTable("blockTable") : lua::LuaTable();

	// 4.
	Box2DCompat::setMaxTranslation(LEVEL_MAX_TRANSLATION);
	lang::Debug::printf("Removing physics objects...\n");

	// 5. The world destroys the joints on each body with it.
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		RenderObjectData* record = it.value();
		m_world->DestroyBody(record->body);
		delete record;
		it.value() = nullptr;
	}
	m_joints.clear();
	m_plainJoints.clear();
	m_objects.clear();
	m_contactError = nullptr;
	m_particles->clearAll();
	m_particles->setSoftLimit(LEVEL_PARTICLE_SOFT_LIMIT, LEVEL_PARTICLE_SOFT_FACTOR);
	m_particles->setHardLimit(LEVEL_PARTICLE_HARD_LIMIT);
	for (int i = 0; i < 6; ++i)
	{
		m_trajectoryPoints[i].clear();
		m_trajectoryPuffs[i].clear();
	}
	lang::Debug::printf("Loading level from file...\n");

	// 6 to 9. The level is taken only when its filename entry names this
	// very file, byte for byte.
	lua::LuaTable level;
	bool readable = false;
	try
	{
		level = lua::LuaTable(m_state);
		const ScriptFilePath file = dataFilePath(*m_app, name, ".lua");
		const io::PathName path(file.path());
		const lang::Array<unsigned char> plain = readDataFile(file);
		io::ByteArrayInputStream text(plain.size() > 0 ? &plain[0] : nullptr, plain.size());
		level.read(&text);
		if (!level.isString("filename") || level.getString("filename") != path.filename())
			lang::throwError(lang::Exception(lang::Format("its filename entry is not \"{0}\"",
				lang::printable(path.filename()))));
		readable = true;
	}
	catch (...)
	{
		HostLog::write(lang::Format("Unable to load level {0}.lua: {1}\n", lang::shownPath(name),
			lang::shownReason(currentExceptionText())).format());
	}
	// A level that reads but holds a number that the physics world or the
	// view cannot take (a world that never settles, a view of nothing) is
	// refused aloud, naming the level and the field; loadedObjects stays.
	if (readable)
	{
		checkLevelValues(m_state, level, name + ".lua");
		setTable("loadedObjects", level);
	}
	// 10. The loading flag goes down with the scope.
}
