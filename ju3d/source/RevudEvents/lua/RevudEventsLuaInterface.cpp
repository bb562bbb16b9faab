#include <RevudEvents/lua/RevudEventsLuaInterface.h>

#include <RevudEvents/RevudEvents.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace
{

/** The string at index with its length; the caller has checked the type. */
lang::String stringAt( lua_State* L, int index )
{
	size_t len = 0;
	const char* s = lua_tolstring(L, index, &len);
	return lang::String(s, static_cast<int>(len));
}

} // namespace

RevudEventsLuaInterface::RevudEventsLuaInterface( lua::LuaTable& parent, RevudEvents& events ) :
	lua::LuaObject(parent.luaState()),
	m_events(&events)
{
	registerLuaMethod("logEvent", this, &RevudEventsLuaInterface::logEvent);
	registerMethod("startSession", this, &RevudEventsLuaInterface::startSession);
	registerMethod("endSession", this, &RevudEventsLuaInterface::endSession);
	registerMethod("flushEvents", this, &RevudEventsLuaInterface::flushEvents);
	registerMethod("getRevudAnonymousId", this, &RevudEventsLuaInterface::getRevudAnonymousId);
	parent.setTable("RevudEvents", this);
}

RevudEventsLuaInterface::~RevudEventsLuaInterface()
{
}

int RevudEventsLuaInterface::logEvent( lua::LuaState* state )
{
	lua_State* L = state->getState();

	// The name: a string as it is, a number as its text (converted on a copy,
	// so the argument itself stays a number), anything else "".
	lang::String name;
	const int nameType = lua_type(L, 1);
	if (nameType == LUA_TSTRING || nameType == LUA_TNUMBER)
	{
		lua::LuaStackRestore restore(L);
		lua_pushvalue(L, 1);
		name = stringAt(L, -1);
	}

	// Only string keys with string values; the types are tested before
	// anything is read, so no key is converted in place under next.
	RevudEvents::Parameters parameters;
	if (lua_type(L, 2) == LUA_TTABLE)
	{
		lua::LuaStackRestore restore(L);
		lua_pushnil(L);
		while (lua_next(L, 2))
		{
			if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TSTRING)
				parameters.put(stringAt(L, -2), stringAt(L, -1));
			lua_pop(L, 1);
		}
	}

	m_events->logEvent(name, parameters);
	return 0;
}

void RevudEventsLuaInterface::startSession()
{
	m_events->startSession();
}

void RevudEventsLuaInterface::endSession()
{
	m_events->endSession();
}

void RevudEventsLuaInterface::flushEvents()
{
	m_events->flushEvents();
}

lang::String RevudEventsLuaInterface::getRevudAnonymousId()
{
	return m_events->getPersistentAnonymousID();
}
