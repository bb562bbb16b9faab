#include "lua/WebViewLuaObserver.h"

#include "lang/Debug.h"
#include "lua/LuaState.h"
#include "pf/common/WebViewImpl.h"

#include "lauxlib.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

namespace lua {

namespace {

/** Bytes of a clicked link's url handed to the scripts. */
const int LINK_URL_BYTES = 150;

/** Room on the Lua stack that a page call needs besides its arguments. */
const int CALL_STACK_EXTRA = 4;

/** Room on the Lua stack that a page-loaded or link-clicked callback needs. */
const int CALLBACK_STACK = 6;

/**
 * The text of the error value on top: strings and numbers as Lua converts
 * them (without converting the value itself), other values by type.
 */
lang::String errorText(lua_State* L) {
	int t = lua_type(L, -1);
	if (t == LUA_TSTRING || t == LUA_TNUMBER) {
		lua_pushvalue(L, -1);
		size_t len = 0;
		const char* s = lua_tolstring(L, -1, &len);
		lang::String text(s, static_cast<int>(len));
		lua_pop(L, 1);
		return text;
	}
	char text[64];
	snprintf(text, sizeof(text), "(error object is a %s value)", lua_typename(L, t));
	return lang::String(text);
}

void logError(lua_State* L) {
	lang::String text = errorText(L);
	lang::Debug::printf("WebView Lua: %s\n", text.c_str());
}

void pushString(lua_State* L, const lang::String& s) { lua_pushlstring(L, s.c_str(), static_cast<size_t>(s.length())); }

/** A double as a Lua number; values beyond the float range become infinities, as IEEE rounding gives. */
lua_Number toLuaNumber(double d) {
	if (d > FLT_MAX)
		return HUGE_VALF;
	if (d < -FLT_MAX)
		return -HUGE_VALF;
	return static_cast<lua_Number>(d);
}

bool isQuote(char c) { return c == '"' || c == '\''; }

/** What the protected part of a page call works on. */
struct PageCall {
	const lang::Array<lang::String>* parts;
	const WebViewLuaObserver::Call* call;
	const lang::String* ns;
};

/**
 * The protected part of a page call (run by lua_cpcall with a PageCall):
 * looks the namespace up, keeping only the table found so far on the stack,
 * then calls the function with the arguments. Lua errors end it; a missing
 * table is logged and ends it quietly.
 */
int callInNamespace(lua_State* L) {
	const PageCall* pc = static_cast<const PageCall*>(lua_touserdata(L, 1));
	lua_settop(L, 0);
	bool found = false;
	for (const lang::String& part : *pc->parts) {
		if (part.empty())
			continue;
		pushString(L, part);
		lua_gettable(L, found ? -2 : LUA_GLOBALSINDEX);
		if (found)
			lua_remove(L, -2);
		if (lua_type(L, -1) != LUA_TTABLE) {
			lang::Debug::printf("WebView Lua: '%s' of namespace '%s' is not a table\n", part.c_str(), pc->ns->c_str());
			return 0;
		}
		found = true;
	}
	if (!found) {
		lang::Debug::printf("WebView Lua: namespace '%s' names no table\n", pc->ns->c_str());
		return 0;
	}
	const WebViewLuaObserver::Call& call = *pc->call;
	luaL_checkstack(L, call.arguments.size() + CALL_STACK_EXTRA, "too many arguments in a call from the page");
	pushString(L, call.name);
	lua_gettable(L, -2);
	for (int i = 0; i < call.arguments.size(); ++i) {
		if (call.isNumber[i])
			lua_pushnumber(L, toLuaNumber(strtod(call.arguments[i].c_str(), nullptr)));
		else
			pushString(L, call.arguments[i]);
	}
	lua_call(L, call.arguments.size(), 0);
	return 0;
}

} // namespace

/**
 * Marks a callback of the observer as running; when the last running one
 * returns after close() was called, the observer is deleted.
 */
class WebViewLuaObserver::Busy {
public:
	explicit Busy(WebViewLuaObserver& observer) : m_observer(observer) { ++m_observer.m_depth; }
	~Busy() {
		if (--m_observer.m_depth == 0 && m_observer.m_closed)
			delete &m_observer;
	}

private:
	WebViewLuaObserver& m_observer;
	Busy(const Busy&) = delete;
	Busy& operator=(const Busy&) = delete;
};

WebViewLuaObserver::WebViewLuaObserver(pf::WebView* view, LuaState* state)
		: m_view(view), m_state(state), m_namespace(), m_handleRef(-1), m_depth(0), m_closed(false) {}

WebViewLuaObserver::~WebViewLuaObserver() { release(m_state->getState()); }

void WebViewLuaObserver::close(lua_State* L) {
	if (m_closed)
		return;
	m_closed = true;
	release(L ? L : m_state->getState());
	if (m_depth == 0)
		delete this;
}

void WebViewLuaObserver::release(lua_State* L) {
	if (m_handleRef >= 0) {
		lua_rawgeti(L, LUA_REGISTRYINDEX, m_handleRef);
		if (lua_type(L, -1) == LUA_TUSERDATA)
			*static_cast<pf::WebView**>(lua_touserdata(L, -1)) = nullptr;
		lua_pop(L, 1);
		luaL_unref(L, LUA_REGISTRYINDEX, m_handleRef);
		m_handleRef = -1;
	}
	if (!m_view)
		return;
	if (m_view->pageLoadedCallback() >= 0)
		luaL_unref(L, LUA_REGISTRYINDEX, m_view->pageLoadedCallback());
	if (m_view->linkClickedCallback() >= 0)
		luaL_unref(L, LUA_REGISTRYINDEX, m_view->linkClickedCallback());
	m_view->setPageLoadedCallback(-1);
	m_view->setLinkClickedCallback(-1);
	if (m_view->getObserver() == this)
		m_view->impl()->setObserver(nullptr);
}

void WebViewLuaObserver::onUrlLoadCompleted(bool success, const lang::String& url, pf::WebView*) {
	Busy busy(*this);
	if (m_closed || m_view->pageLoadedCallback() < 0)
		return;
	lua_State* L = m_state->getState();
	if (!lua_checkstack(L, CALLBACK_STACK))
		return;
	int top = lua_gettop(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_view->pageLoadedCallback());
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_handleRef);
	lua_pushboolean(L, success ? 1 : 0);
	pushString(L, url);
	if (lua_pcall(L, 3, 0, 0) != 0)
		logError(L);
	lua_settop(L, top);
}

int WebViewLuaObserver::onLinkClicked(const lang::String& url, pf::WebView*) {
	Busy busy(*this);
	if (m_closed || m_view->linkClickedCallback() < 0)
		return 1;
	lua_State* L = m_state->getState();
	if (!lua_checkstack(L, CALLBACK_STACK))
		return 1;
	int top = lua_gettop(L);
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_view->linkClickedCallback());
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_handleRef);
	lua_pushlstring(L, url.c_str(), static_cast<size_t>(url.length() < LINK_URL_BYTES ? url.length() : LINK_URL_BYTES));
	int result = 1;
	if (lua_pcall(L, 2, 1, 0) != 0) {
		logError(L);
	} else {
		lua_Integer answer = lua_tointeger(L, -1);
		if (answer >= 0 && answer <= 2)
			result = static_cast<int>(answer);
		else
			lang::Debug::printf("WebView Lua: unknown return code from onLinkClicked()\n");
	}
	lua_settop(L, top);
	return result;
}

void WebViewLuaObserver::callLuaFunction(const lang::String& text) {
	Busy busy(*this);
	if (m_closed || m_namespace.empty())
		return;
	const lang::Array<lang::String> parts = m_namespace.split(".");
	const Call call = parseCall(text);
	if (!call.valid)
		return;
	lua_State* L = m_state->getState();
	if (!lua_checkstack(L, CALLBACK_STACK))
		return;
	int top = lua_gettop(L);
	PageCall pc = {&parts, &call, &m_namespace};
	if (lua_cpcall(L, &callInNamespace, &pc) != 0)
		logError(L);
	lua_settop(L, top);
}

WebViewLuaObserver::Call WebViewLuaObserver::parseCall(const lang::String& text) {
	Call call;
	const int open = text.indexOf('(');
	if (open <= 0)
		return call;
	const int closing = text.indexOf(')', open + 1);
	if (closing < 0 || closing != text.length() - 1)
		return call;
	call.name = text.substring(0, open);
	lang::Array<lang::String> pieces = text.substring(open + 1, closing).split(",");
	if (pieces.size() == 1 && pieces[0].empty())
		pieces.clear();
	for (const lang::String& piece : pieces) {
		lang::String argument = piece.trim();
		bool isNumber = true;
		if (!argument.empty() && isQuote(argument[0])) {
			argument = argument.substring(1);
			isNumber = false;
		}
		if (!argument.empty() && isQuote(argument[argument.length() - 1]))
			argument = argument.substring(0, argument.length() - 1);
		call.arguments.add(argument);
		call.isNumber.add(isNumber);
	}
	call.valid = true;
	return call;
}

} // namespace lua
