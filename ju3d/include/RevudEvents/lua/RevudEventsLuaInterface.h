#ifndef REVUDEVENTS_LUA_REVUDEVENTSLUAINTERFACE_H
#define REVUDEVENTS_LUA_REVUDEVENTSLUAINTERFACE_H

#include <lang/String.h>
#include <lua/LuaObject.h>

class RevudEvents;

/**
 * The scripts' analytics-event library: a table "RevudEvents" stored in a
 * table the host chooses, whose natives are called with a dot:
 *
 *   RevudEvents.startSession()
 *   RevudEvents.logEvent("levelWon", {stars = "3", level = "1-4"})
 *   RevudEvents.flushEvents()
 *   local id = RevudEvents.getRevudAnonymousId()
 *   RevudEvents.endSession()
 *
 * logEvent passes only the parameters whose key and value are both strings;
 * the event name is a string or a number's text, anything else the empty
 * name. The facade is not owned and must outlive this object.
 */
class RevudEventsLuaInterface : public lua::LuaObject
{
public:
	/** Registers the natives and stores this object's table in parent under "RevudEvents". */
	RevudEventsLuaInterface( lua::LuaTable& parent, RevudEvents& events );
	~RevudEventsLuaInterface() override;

private:
	RevudEvents*	m_events;

	int				logEvent( lua::LuaState* state );
	void			startSession();
	void			endSession();
	void			flushEvents();
	lang::String	getRevudAnonymousId();

	RevudEventsLuaInterface( const RevudEventsLuaInterface& );
	RevudEventsLuaInterface& operator=( const RevudEventsLuaInterface& );
};

#endif
