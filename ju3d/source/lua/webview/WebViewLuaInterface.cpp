/*
 * Gives Lua scripts a global table for creating and driving native web views through userdata
 * handles. Construction installs that table and a metatable of methods; each registered function
 * passes through dispatch, which forwards to the installed object and turns C++ exceptions into
 * Lua errors. newView pairs a view with an observer kept in m_observers and stores the raw view
 * pointer in the handle. The other methods recover that pointer with checkView, which refuses
 * foreign values and empty handles.
 */
#include "lua/WebViewLuaInterface.h"

#include "lang/Format.h"
#include "lang/Ptr.h"
#include "lang/String.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/WebViewLuaObserver.h"
#include "pf/WebView.h"

#include "lauxlib.h"

#include <limits.h>
#include <memory>

namespace lua {

const char* const WebViewLuaInterface::s_tableName = "WebView";
const char* const WebViewLuaInterface::s_metaTableName = "dunor.webview";
// The object that dispatch forwards to, set by the constructor that installs and cleared by that
// object's destructor. The Lua functions remain registered afterwards, so dispatch has to test it
// for null.
WebViewLuaInterface* WebViewLuaInterface::s_instance = nullptr;
framework::App* WebViewLuaInterface::s_app = nullptr;

namespace {

/** Set by the first installation; the library is installed once per process. */
bool s_installed = false;

/** A number read as an integer: truncated toward zero, clamped to the int range, NaN as 0. */
int toInt(lua_Number v) {
	// NaN is the one value unequal to itself. It would fail both range tests below and reach the
	// cast, whose result is then undefined.
	if (!(v == v))
		return 0;
	// The test is >= because a single-precision lua_Number rounds INT_MAX up to 2147483648, which
	// no int can hold. So 3e9 gives INT_MAX, while -2.7 passes both tests and is cast to -2.
	if (v >= static_cast<lua_Number>(INT_MAX))
		return INT_MAX;
	if (v <= static_cast<lua_Number>(INT_MIN))
		return INT_MIN;
	return static_cast<int>(v);
}

/** The string (or number, as text) at index; a Lua argument error for anything else. */
lang::String checkString(lua_State* L, int index) {
	size_t len = 0;
	const char* s = luaL_checklstring(L, index, &len);
	return lang::String(s, static_cast<int>(len));
}

} // namespace

WebViewLuaInterface::WebViewLuaInterface(framework::App* app, LuaState* state) : LuaObject(state) {
	s_app = app;
	// An object that returns here has still replaced s_app, but it never becomes s_instance and
	// receives no calls from Lua.
	if (!pf::WebView::isWebViewSupported() || s_installed)
		return;
	install();
	s_installed = true;
	s_instance = this;
}

WebViewLuaInterface::~WebViewLuaInterface() {
	// Each observer leaves the list before it is closed, so the list never offers a closing one.
	// The size is read afresh on every pass.
	while (!m_observers.empty()) {
		WebViewLuaObserver* observer = m_observers.last();
		m_observers.remove(m_observers.size() - 1);
		observer->close();
	}
	if (s_instance == this)
		s_instance = nullptr;
}

// Takes effect only once the installing object is gone; the next object constructed can then
// install into its own state.
void WebViewLuaInterface::resetInstallation() {
	if (!s_instance)
		s_installed = false;
}

void WebViewLuaInterface::install() {
	struct Method {
		const char* name;
		lua_CFunction function;
	};
	static const Method methods[] = {
			{"delete", &dispatch<&WebViewLuaInterface::deleteView>},
			{"show", &dispatch<&WebViewLuaInterface::show>},
			{"hide", &dispatch<&WebViewLuaInterface::hide>},
			{"loadPage", &dispatch<&WebViewLuaInterface::loadPage>},
			{"loadLocalPage", &dispatch<&WebViewLuaInterface::loadLocalPage>},
			{"reloadPage", &dispatch<&WebViewLuaInterface::reloadPage>},
			{"setOnPageLoadedCallback", &dispatch<&WebViewLuaInterface::setOnPageLoadedCallback>},
			{"setOnLinkClickedCallback", &dispatch<&WebViewLuaInterface::setOnLinkClickedCallback>},
			{"allowCallsFromJavaScript", &dispatch<&WebViewLuaInterface::allowCallsFromJavaScript>},
			{"executeJavaScript", &dispatch<&WebViewLuaInterface::executeJavaScript>},
			{"asyncExecuteJavaScript", &dispatch<&WebViewLuaInterface::asyncExecuteJavaScript>},
	};
	lua_State* L = m_state->getState();
	LuaStackRestore restore(L);

	// The handles' metatable, its own __index, holding the methods.
	luaL_newmetatable(L, s_metaTableName);
	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	for (const Method& m : methods) {
		lua_pushcfunction(L, m.function);
		lua_setfield(L, -2, m.name);
	}
	lua_pop(L, 1);

	// The name stays below the new table while the fields are set, so the final lua_rawset finds
	// the key and value in place.
	lua_pushstring(L, s_tableName);
	lua_newtable(L);
	lua_pushcfunction(L, &dispatch<&WebViewLuaInterface::newView>);
	lua_setfield(L, -2, "new");
	// These constants are strings, so in Lua a comparison such as LOAD_PAGE_INTO_WEBVIEW == 1 is
	// false.
	lua_pushstring(L, "0");
	lua_setfield(L, -2, "DONT_LOAD_PAGE");
	lua_pushstring(L, "1");
	lua_setfield(L, -2, "LOAD_PAGE_INTO_WEBVIEW");
	lua_pushstring(L, "2");
	lua_setfield(L, -2, "LOAD_PAGE_INTO_EXTERNAL_BROWSER");
	lua_rawset(L, LUA_GLOBALSINDEX);
}

// Each instantiation is a plain lua_CFunction with its member function fixed at compile time, so
// no upvalue is needed.
template <int (WebViewLuaInterface::*Method)(LuaState*)>
int WebViewLuaInterface::dispatch(lua_State* L) {
	{
		LuaState::DispatchScope scope(L);
		try {
			WebViewLuaInterface* self = s_instance;
			if (!self)
				lang::throwError(LuaException(lang::Format("WebView: the web-view library has been closed")));
			return (self->*Method)(scope.state());
		} catch (...) {
			// Lua's own errors (the argument errors) leave unchanged from here.
			scope.storeException();
		}
	}
	// Raised outside the inner block because lua_error does not return: the scope must already
	// have been destroyed.
	return lua_error(L);
}

// Compares metatables by identity before reading the userdata's memory as a view pointer. Both
// error calls leave the function, so a returned view is never null.
pf::WebView* WebViewLuaInterface::checkView(lua_State* L) {
	bool isHandle = false;
	if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
		luaL_getmetatable(L, s_metaTableName);
		isHandle = lua_rawequal(L, -1, -2) != 0;
		lua_pop(L, 2);
	}
	if (!isHandle)
		luaL_typerror(L, 1, s_metaTableName);
	pf::WebView* view = *static_cast<pf::WebView**>(lua_touserdata(L, 1));
	if (!view)
		luaL_argerror(L, 1, "the web view has been deleted");
	return view;
}

WebViewLuaObserver* WebViewLuaInterface::observerOf(pf::WebView* view) const {
	for (WebViewLuaObserver* observer : m_observers)
		if (observer->view() == view)
			return observer;
	return nullptr;
}

// Returns the reference to store in place of ref, which is released here. Anything but a function
// at argument 2, including nil or nothing, clears the callback: with ref 7 and nil, 7 is freed and
// -1 returned.
int WebViewLuaInterface::replaceCallback(lua_State* L, int ref) {
	int replacement = -1;
	if (lua_type(L, 2) == LUA_TFUNCTION) {
		lua_pushvalue(L, 2);
		replacement = luaL_ref(L, LUA_REGISTRYINDEX);
	}
	if (ref >= 0)
		luaL_unref(L, LUA_REGISTRYINDEX, ref);
	return replacement;
}

int WebViewLuaInterface::newView(LuaState* state) {
	lua_State* L = state->getState();
	// All four arguments are checked before anything is created, so a bad one leaves nothing to
	// undo.
	const int x = toInt(luaL_checknumber(L, 1));
	const int y = toInt(luaL_checknumber(L, 2));
	const int width = toInt(luaL_checknumber(L, 3));
	const int height = toInt(luaL_checknumber(L, 4));

	// The handle first, empty, so that a failure below leaves nothing behind.
	pf::WebView** handle = static_cast<pf::WebView**>(lua_newuserdata(L, sizeof(pf::WebView*)));
	*handle = nullptr;
	luaL_getmetatable(L, s_metaTableName);
	lua_setmetatable(L, -2);
	lua_pushvalue(L, -1);
	// The registry reference keeps the handle from being collected. luaL_ref pops only the
	// duplicate, leaving the handle on top as the return value.
	const int handleRef = luaL_ref(L, LUA_REGISTRYINDEX);

	WebViewLuaObserver* observer = nullptr;
	try {
		lang::Ptr<pf::WebView> view(new pf::WebView(x, y, width, height));
		observer = new WebViewLuaObserver(view, m_state);
	} catch (...) {
		// Until setHandleRef hands it over, the reference belongs to this function and must be
		// released here; the later failure path only closes the observer.
		luaL_unref(L, LUA_REGISTRYINDEX, handleRef);
		throw;
	}
	observer->setHandleRef(handleRef);
	try {
		m_observers.add(observer);
	} catch (...) {
		observer->close();
		throw;
	}
	*handle = observer->view();
	observer->view()->setObserver(observer);
	return 1;
}

int WebViewLuaInterface::deleteView(LuaState* state) {
	lua_State* L = state->getState();
	pf::WebView* view = checkView(L);
	WebViewLuaObserver* observer = observerOf(view);
	if (!observer)
		luaL_argerror(L, 1, "the web view has been deleted");
	// Removed first, so observerOf cannot find the observer while it closes.
	m_observers.remove(m_observers.indexOf(observer));
	observer->close(L);
	return 0;
}

int WebViewLuaInterface::show(LuaState* state) {
	// The Ptr shares ownership for the length of the call, so the view outlives a deletion that
	// happens during it.
	lang::Ptr<pf::WebView> view(checkView(state->getState()));
	view->show();
	return 0;
}

int WebViewLuaInterface::hide(LuaState* state) {
	lang::Ptr<pf::WebView> view(checkView(state->getState()));
	view->hide();
	return 0;
}

int WebViewLuaInterface::loadPage(LuaState* state) {
	lua_State* L = state->getState();
	lang::Ptr<pf::WebView> view(checkView(L));
	view->loadUrl(checkString(L, 2));
	return 0;
}

int WebViewLuaInterface::loadLocalPage(LuaState* state) {
	lua_State* L = state->getState();
	lang::Ptr<pf::WebView> view(checkView(L));
	view->loadLocalUrl(checkString(L, 2));
	return 0;
}

int WebViewLuaInterface::reloadPage(LuaState* state) {
	lang::Ptr<pf::WebView> view(checkView(state->getState()));
	view->reload();
	return 0;
}

int WebViewLuaInterface::setOnPageLoadedCallback(LuaState* state) {
	lua_State* L = state->getState();
	pf::WebView* view = checkView(L);
	// The old reference is already freed when the setter runs, so the result must be stored even
	// when it is -1.
	view->setPageLoadedCallback(replaceCallback(L, view->pageLoadedCallback()));
	return 0;
}

int WebViewLuaInterface::setOnLinkClickedCallback(LuaState* state) {
	lua_State* L = state->getState();
	pf::WebView* view = checkView(L);
	view->setLinkClickedCallback(replaceCallback(L, view->linkClickedCallback()));
	return 0;
}

int WebViewLuaInterface::allowCallsFromJavaScript(LuaState* state) {
	lua_State* L = state->getState();
	pf::WebView* view = checkView(L);
	const lang::String ns = checkString(L, 2);
	if (WebViewLuaObserver* observer = observerOf(view))
		observer->setAllowedNamespace(ns);
	return 0;
}

int WebViewLuaInterface::executeJavaScript(LuaState* state) {
	lua_State* L = state->getState();
	lang::Ptr<pf::WebView> view(checkView(L));
	// The returned string is owned here and freed on return; a null result reaches the script as
	// an empty string.
	std::unique_ptr<lang::String> result(view->executeJavaScript(checkString(L, 2)));
	if (result)
		LuaState::pushString(L, *result);
	else
		lua_pushstring(L, "");
	return 1;
}

int WebViewLuaInterface::asyncExecuteJavaScript(LuaState* state) {
	lua_State* L = state->getState();
	lang::Ptr<pf::WebView> view(checkView(L));
	view->asyncExecuteJavaScript(checkString(L, 2));
	return 0;
}

} // namespace lua
