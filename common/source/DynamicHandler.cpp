/*
 * Keeps a use count per file path and turns changes in the set of current requirements into work
 * for the resource cache. The functions called by scripts read their arguments from the Lua stack
 * and hand over to the operations, which go from requirement to groups to file entries. For each
 * group the scripts are asked for a profile and a file list, so script code runs in the middle of
 * loading and releasing. Loading counts new uses first, then releases files at count 0, then runs
 * the queue.
 */
#include "DynamicHandler.h"

#include <game/Resources.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/throwError.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>
#include <lua/LuaTableVisitor.h>
#include <lua/ReturnValue.h>

#include <algorithm>

namespace
{

/**
 * Collects the keys of the tables directly below the visited table (the
 * requirement ids of an addreq table); nested tables are passed over.
 */
class GetKeys : public lua::LuaTableVisitor
{
public:
	lang::Array<lang::String>	keys;

	GetKeys() : m_depth(0) {}

	void visit( const char*, const char* ) override		{}
	void visit( const char*, double ) override			{}
	void visit( const char*, bool ) override			{}
	void visit( const char* ) override					{}
	void visit( int, const char* ) override				{}
	void visit( int, double ) override					{}
	void visit( int, bool ) override					{}
	void visit( int ) override							{}

	void openTable( const char* key ) override
	{
		// At depth 0 the table being opened lies directly in the visited one. Deeper tables just
		// move the counter, which closeTable brings back.
		if (m_depth == 0)
		{
			if (key)
				keys.add(key);
			else
				lang::Debug::printf("Invalid requirement id in dynamic asset profile, should be a string");
		}
		++m_depth;
	}

	void closeTable() override							{--m_depth;}
	void start() override								{m_depth = 0;}
	void end() override									{}

private:
	int		m_depth;
};

/**
 * A requirement argument at stack position 1: one string, or a table whose
 * entries 1, 2, ... are strings or numbers (as text), up to the first that
 * is neither.
 */
lang::Array<lang::String> parsereqs( lua::LuaState* state )
{
	lang::Array<lang::String> ids;
	lua_State* L = state->getState();
	if (state->type(1) == lua::LuaState::TYPE_STRING)
	{
		size_t length = 0;
		const char* text = lua_tolstring(L, 1, &length);
		ids.add(lang::String(text, int(length)));
		return ids;
	}
	state->checkType(1, lua::LuaState::TYPE_TABLE);
	lua::LuaStackRestore restore(L);
	lua_checkstack(L, 2);
	for (int i = 1;; ++i)
	{
		// The first gap ends the list: { "a", nil, "c" } gives "a" alone. The entry that stops the
		// loop is not popped here but dropped by the restore guard.
		lua_rawgeti(L, 1, i);
		const int type = lua_type(L, -1);
		if (type != LUA_TSTRING && type != LUA_TNUMBER)
			break;
		// The copy on the stack becomes text, not the table's entry.
		size_t length = 0;
		const char* text = lua_tolstring(L, -1, &length);
		ids.add(lang::String(text, int(length)));
		lua_pop(L, 1);
	}
	return ids;
}

/** Releases one file from the cache by its type; releasing a file the cache lacks does nothing. */
void releaseSheet( game::Resources& resources, const lang::String& path, int type )
{
	// queueLoadGroup queues nothing for type 2, so there is nothing to give back.
	if (type == 2)
		return;
	if (type == 1)
		resources.releaseCompoSpriteSet(path);
	else
		resources.releaseSpriteSheet(path);
}

} // namespace

DynamicHandler::DynamicHandler( lua::LuaTable& gameTable, game::Resources& resources, const lang::String& basePath ) :
	lua::LuaObject(gameTable.luaState()),
	m_resources(resources),
	m_basePath(basePath),
	m_requirements(),
	m_assets(),
	m_current()
{
	lang::Debug::printf("Initializing dynamic asset handler...\n");
	// Kept in the handler's own table, from which gameLua fetches it for each call into the
	// scripts.
	setTable("gamelua", gameTable);
	// registerLuaMethod takes methods that read their own arguments from the state and return the
	// number of results they pushed; registerMethod takes those with neither arguments nor
	// results.
	registerLuaMethod("load", this, &DynamicHandler::load);
	registerLuaMethod("queueload", this, &DynamicHandler::queueload);
	registerLuaMethod("loadqueued", this, &DynamicHandler::loadqueued);
	registerLuaMethod("release", this, &DynamicHandler::releaseNative);
	registerLuaMethod("delayrelease", this, &DynamicHandler::delayrelease);
	registerMethod("clear", this, &DynamicHandler::clear);
	registerMethod("delayclear", this, &DynamicHandler::delayclear);
	registerMethod("reload", this, &DynamicHandler::reload);
	registerMethod("printloaded", this, &DynamicHandler::printloaded);
	registerLuaMethod("addreq", this, &DynamicHandler::addreq);
}

DynamicHandler::~DynamicHandler()
{
	// The counts do not matter here: a file at 0 may still be in the cache after a delayed
	// release.
	for (lang::Hashtable<lang::String, Asset>::Iterator it = m_assets.begin(); it; ++it)
	{
		// An exception that left the destructor would end the program.
		try
		{
			releaseSheet(m_resources, it.key(), it.value().type);
		}
		catch (...)
		{
			// The next file is released all the same.
		}
	}
}

// Methods of the handler's table ------------------------------------------------

int DynamicHandler::load( lua::LuaState* state )
{
	loadImpl(parsereqs(state), false);
	return 0;
}

int DynamicHandler::queueload( lua::LuaState* state )
{
	loadImpl(parsereqs(state), true);
	return 0;
}

int DynamicHandler::loadqueued( lua::LuaState* state )
{
	// Taken before the queue is run, because it is the number returned when everything is loaded.
	const int queued = m_resources.queueSize();
	if (state->top() < 1 || state->isNil(1))
	{
		m_resources.loadAllQueued();
		state->pushNumber(static_cast<float>(queued));
		return 1;
	}
	// With 3 files queued, a count of 5 loads 3 and returns 3.
	const int count = std::min(lua::luaNumberToInt(state->toNumber(1)), queued);
	for (int i = 0; i < count; ++i)
		m_resources.loadQueued();
	state->pushNumber(static_cast<float>(count));
	return 1;
}

int DynamicHandler::releaseNative( lua::LuaState* state )
{
	releaseImpl(parsereqs(state), false);
	return 0;
}

int DynamicHandler::delayrelease( lua::LuaState* state )
{
	releaseImpl(parsereqs(state), true);
	return 0;
}

void DynamicHandler::clear()
{
	clearImpl(false);
}

void DynamicHandler::delayclear()
{
	clearImpl(true);
}

void DynamicHandler::reload()
{
	reloadAssets();
}

void DynamicHandler::printloaded()
{
	printLoaded();
}

int DynamicHandler::addreq( lua::LuaState* state )
{
	const lua::LuaTable table = state->toTable(1);
	GetKeys visitor;
	table.traverse(visitor);
	// The traversal collects just the ids; the group lists are read here, once it is over.
	for (int i = 0; i < visitor.keys.size(); ++i)
		addRequirement(visitor.keys[i], table.getTable(visitor.keys[i]));
	return 0;
}

// Operations -----------------------------------------------------------------------

void DynamicHandler::addRequirement( const lang::String& id, const lua::LuaTable& groups )
{
	// Indexing creates an empty list for a new id, so even an id without groups becomes valid. A
	// group listed twice is counted twice, on the way in and on the way out.
	lang::Array<lang::String>& list = m_requirements[id];
	for (int i = 1; groups.isString(i); ++i)
		list.add(groups.getString(i));
}

void DynamicHandler::addToCurrent( const lang::String& id )
{
	if (!validID(id))
	{
		lang::Debug::printf("Asset requirements missing for %s\n", id.c_str());
		return;
	}
	// Loading a current requirement again counts nothing, so a single release undoes any number of
	// loads.
	if (m_current.containsKey(id))
		return;

	// A copy: the scripts' functions may add requirements (addreq) while the
	// groups are counted, which can move the list.
	const lang::Array<lang::String> groups = m_requirements.get(id);
	for (int i = 0; i < groups.size(); ++i)
		queueLoadGroup(groups[i]);
	m_current.put(id, empty());
}

void DynamicHandler::removeFromCurrent( const lang::String& id, bool delayed )
{
	if (!validID(id))
	{
		lang::Debug::printf("Asset requirements missing for %s\n", id.c_str());
		return;
	}
	if (!m_current.containsKey(id))
		return;

	// Copied as in addToCurrent, since releaseGroup calls the scripts too.
	const lang::Array<lang::String> groups = m_requirements.get(id);
	for (int i = 0; i < groups.size(); ++i)
		releaseGroup(groups[i], delayed);
	m_current.remove(id);
}

void DynamicHandler::queueLoadGroup( const lang::String& group )
{
	const lang::String profile = getProfile(group);
	const lua::LuaTable list = getFileList(profile, group);
	if (!list.isValid())
		return;

	FileEntry entry;
	for (int i = 1; readEntry(list, i, group, profile, entry); ++i)
	{
		const lang::String path = pathOf(profile, entry.name);
		// The reference is last used before the next entry can insert a record, so a table that
		// moves its records cannot leave it dangling.
		Asset& asset = m_assets[path];
		asset.type = entry.type;
		// The old count decides: going from 0 to 1 queues the file, from 1 to 2 just counts. A
		// file that a delayed release left at 0 is queued again as well.
		if (asset.count++ == 0)
		{
			if (entry.type == 0)
				m_resources.queueCreateSpriteSheet(path);
			else if (entry.type == 1)
				m_resources.queueCreateCompoSpriteSet(path);
		}
	}
}

void DynamicHandler::releaseGroup( const lang::String& group, bool delayed )
{
	const lang::String profile = getProfile(group);
	const lua::LuaTable list = getFileList(profile, group);
	if (!list.isValid())
		return;

	FileEntry entry;
	for (int i = 1; readEntry(list, i, group, profile, entry); ++i)
	{
		const lang::String path = pathOf(profile, entry.name);
		Asset& asset = m_assets[path];
		// Tests the old count: from 1 to 0 releases the file, from 2 to 1 keeps it. When delayed,
		// the record waits at 0 for releaseUnused.
		if (asset.count-- == 1 && !delayed)
			releaseSheet(m_resources, path, entry.type);
	}
}

void DynamicHandler::releaseUnused()
{
	// Records are not removed at count 0, so this also meets files released earlier, for which the
	// release does nothing.
	for (lang::Hashtable<lang::String, Asset>::Iterator it = m_assets.begin(); it; ++it)
	{
		if (it.value().count == 0)
			releaseSheet(m_resources, it.key(), it.value().type);
	}
}

void DynamicHandler::loadImpl( const lang::Array<lang::String>& ids, bool queued )
{
	for (int i = 0; i < ids.size(); ++i)
		addToCurrent(ids[i]);
	// After the new groups were counted: a file that a delayed release left at
	// 0 and that they use again stays.
	releaseUnused();
	// This runs the whole queue, including files that an earlier queueload left waiting.
	if (!queued)
		m_resources.loadAllQueued();
}

void DynamicHandler::releaseImpl( const lang::Array<lang::String>& ids, bool delayed )
{
	for (int i = 0; i < ids.size(); ++i)
		removeFromCurrent(ids[i], delayed);
}

void DynamicHandler::clearImpl( bool delayed )
{
	// The records stay with their types, so that releaseUnused, reloadAssets or the destructor can
	// still find the files.
	for (lang::Hashtable<lang::String, Asset>::Iterator it = m_assets.begin(); it; ++it)
	{
		it.value().count = 0;
		if (!delayed)
			releaseSheet(m_resources, it.key(), it.value().type);
	}
	m_current.clear();
}

void DynamicHandler::reloadAssets()
{
	// Two passes: every old file is released before the first new one is created, so the two sets
	// are not held side by side.
	for (lang::Hashtable<lang::String, Asset>::Iterator it = m_assets.begin(); it; ++it)
		releaseSheet(m_resources, it.key(), it.value().type);
	for (lang::Hashtable<lang::String, Asset>::Iterator it = m_assets.begin(); it; ++it)
	{
		const int type = it.value().type;
		if (type == 1)
			m_resources.createCompoSpriteSet(it.key(), false);
		else if (type != 2)
			m_resources.createSpriteSheet(it.key(), false);
	}
}

void DynamicHandler::printLoaded()
{
	lang::Debug::printf("Currently loaded:\n");
	for (lang::Hashtable<lang::String, empty>::Iterator it = m_current.begin(); it; ++it)
		lang::Debug::printf("  %s\n", it.key().c_str());
}

bool DynamicHandler::validID( const lang::String& id ) const
{
	return m_requirements.containsKey(id);
}

// Calls into the scripts ------------------------------------------------------------

lua::LuaTable DynamicHandler::gameLua() const
{
	return getTable("gamelua");
}

lang::String DynamicHandler::getProfile( const lang::String& group )
{
	const lua::LuaTable game = gameLua();
	lua_State* L = m_state->getState();
	lua::LuaStackRestore restore(L);
	game.pushMember("selectAssetProfile");
	m_state->checkType(-1, lua::LuaState::TYPE_FUNCTION);
	lua::LuaState::pushString(L, group);
	m_state->call(1, 1);
	m_state->checkType(-1, lua::LuaState::TYPE_STRING);
	// The text belongs to the Lua string on the stack. The returned copy is built before the guard
	// takes that string away.
	size_t length = 0;
	const char* profile = lua_tolstring(L, -1, &length);
	return lang::String(profile, int(length));
}

lua::LuaTable DynamicHandler::getFileList( const lang::String& profile, const lang::String& group )
{
	const lua::LuaTable game = gameLua();
	lua_State* L = m_state->getState();
	{
		lua::LuaStackRestore restore(L);
		// Called for its effect, with no results requested. The loadlist member is fetched after
		// the call because the script may have replaced the table.
		game.pushMember("loadLoadList");
		m_state->checkType(-1, lua::LuaState::TYPE_FUNCTION);
		lua::LuaState::pushString(L, profile);
		m_state->call(1, 0);
	}

	lua::LuaStackRestore restore(L);
	game.pushMember("loadlist");
	m_state->checkType(-1, lua::LuaState::TYPE_TABLE);
	lua::LuaState::pushString(L, profile);
	// lua_rawget swaps the key on top for its value. The stack thus grows from loadlist to the
	// profile's table to the group's table, and -2 names the right table each time.
	lua_rawget(L, -2);
	m_state->checkType(-1, lua::LuaState::TYPE_TABLE);
	lua::LuaState::pushString(L, group);
	lua_rawget(L, -2);
	// Unlike a missing profile, which fails the type check above, a missing group is no error: the
	// callers see the invalid handle and skip the group.
	if (!lua_istable(L, -1))
	{
		lang::Debug::printf("Load group %s is empty for profile %s\n", group.c_str(), profile.c_str());
		return lua::LuaTable();
	}
	return m_state->toTable(-1);
}

bool DynamicHandler::readEntry( const lua::LuaTable& list, int i, const lang::String& group, const lang::String& profile,
	FileEntry& entry )
{
	// Entries 1, 2 and 4 give two files, as the gap at 3 ends the list.
	if (!list.isTable(i))
		return false;
	const lua::LuaTable file = list.getTable(i);
	entry.name = file.getString(1);
	entry.type = lua::luaNumberToInt(file.getNumber(2));
	// Checked before the caller touches the count, so an entry such as { "a", 3 } throws without
	// being counted itself.
	if (entry.type < 0 || entry.type > 2)
	{
		lang::throwError(lang::Exception(lang::Format("Unrecognized file type in load group {0} in {1} loadlist: [ {2}, {3} ]",
			group, lang::printable(profile), lang::printable(entry.name), entry.type)));
	}
	return true;
}

lang::String DynamicHandler::pathOf( const lang::String& profile, const lang::String& name ) const
{
	// Base "images", profile "hd" and name "ui" give "images/hd/ui". Nothing is normalised: as the
	// path is the key of the count, two spellings of one file would be counted apart.
	lang::String path = m_basePath;
	path.append("/");
	path.append(profile);
	path.append("/");
	path.append(name);
	return path;
}
