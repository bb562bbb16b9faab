#ifndef LUA_WEBVIEWLUAINTERFACE_H
#define LUA_WEBVIEWLUAINTERFACE_H

#include "lang/Array.h"
#include "lua/LuaObject.h"

#include "lua.h"

namespace framework {
class App;
}

namespace pf {
class WebView;
}

namespace lua {

class LuaState;
class WebViewLuaObserver;

/**
 * The scripts' web-view library: the global table WebView with the
 * function new(x, y, width, height), which makes a web view and returns its
 * handle, and the link-click answers DONT_LOAD_PAGE ("0"),
 * LOAD_PAGE_INTO_WEBVIEW ("1") and LOAD_PAGE_INTO_EXTERNAL_BROWSER ("2").
 * Handles take methods with a colon:
 *
 *   local view = WebView.new(0, 0, 320, 240)
 *   view:setOnPageLoadedCallback(function(view, success, url) end)
 *   view:setOnLinkClickedCallback(function(view, url) return WebView.LOAD_PAGE_INTO_WEBVIEW end)
 *   view:allowCallsFromJavaScript("game.ui")
 *   view:loadPage("http://example.org/"); view:show()
 *   local result = view:executeJavaScript("document.title")
 *   view:delete()
 *
 * The methods are delete, show, hide, loadPage(url), loadLocalPage(path),
 * reloadPage, setOnPageLoadedCallback(f), setOnLinkClickedCallback(f)
 * (a non-function clears the callback), allowCallsFromJavaScript(namespace),
 * executeJavaScript(script) (the result text, "" when none) and
 * asyncExecuteJavaScript(script).
 *
 * A handle is a full userdata holding the pf::WebView pointer, with the
 * registry metatable "dunor.webview"; a value without that metatable, or a
 * handle after its delete, is a Lua argument error. delete ends the view
 * and its lua::WebViewLuaObserver; views the scripts did not delete end
 * with the interface.
 *
 * The library is installed only where web views are supported
 * (pf::WebView::isWebViewSupported()) and only once in a process: later
 * interfaces store the application and install nothing. Destroy the
 * interface before its lua::LuaState.
 */
class WebViewLuaInterface : public LuaObject {
public:
	/** "WebView", the name of the global table. */
	static const char* const s_tableName;
	/** "dunor.webview", the registry name of the handles' metatable. */
	static const char* const s_metaTableName;
	/** The installed interface; null when none is (or it was destroyed). */
	static WebViewLuaInterface* s_instance;
	/** The application given to the last constructor. */
	static framework::App* s_app;

	/** Stores app in s_app; installs the library when supported and not installed before. */
	WebViewLuaInterface(framework::App* app, LuaState* state);
	/** Ends the views still alive and clears s_instance (when it is this interface). */
	~WebViewLuaInterface() override;

	/**
	 * Forgets that the library was installed in this process, so that the
	 * next interface (on a new lua::LuaState) installs it again. For test
	 * programs, whose cases each make their own state in one process. Does
	 * nothing while an interface is installed (s_instance is not null).
	 */
	static void resetInstallation();

private:
	/** The observers of the live views the scripts made. */
	lang::Array<WebViewLuaObserver*> m_observers;

	void install();

	/** Runs method on s_instance for a native call (a Lua error when the library is gone). */
	template <int (WebViewLuaInterface::*Method)(LuaState*)>
	static int dispatch(lua_State* L);

	/** The view of the handle at position 1, raising a Lua argument error for anything else. */
	static pf::WebView* checkView(lua_State* L);
	/** The observer of one of the live views (null when it is none). */
	WebViewLuaObserver* observerOf(pf::WebView* view) const;
	/** Releases the callback reference ref; a new reference to the value at position 2 when it is a function, else -1. */
	static int replaceCallback(lua_State* L, int ref);

	int newView(LuaState* state);
	int deleteView(LuaState* state);
	int show(LuaState* state);
	int hide(LuaState* state);
	int loadPage(LuaState* state);
	int loadLocalPage(LuaState* state);
	int reloadPage(LuaState* state);
	int setOnPageLoadedCallback(LuaState* state);
	int setOnLinkClickedCallback(LuaState* state);
	int allowCallsFromJavaScript(LuaState* state);
	int executeJavaScript(LuaState* state);
	int asyncExecuteJavaScript(LuaState* state);

	WebViewLuaInterface(const WebViewLuaInterface&) = delete;
	WebViewLuaInterface& operator=(const WebViewLuaInterface&) = delete;
};

} // namespace lua

#endif
