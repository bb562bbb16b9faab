#ifndef LUA_WEBVIEWLUAOBSERVER_H
#define LUA_WEBVIEWLUAOBSERVER_H

#include "lang/Array.h"
#include "lang/Ptr.h"
#include "lang/String.h"
#include "pf/WebView.h"
#include "pf/WebViewObserver.h"

#include "lua.h"

namespace lua {

class LuaState;

/**
 * Hands what a script-made web view reports to the scripts: finished page
 * loads and clicked links go to the callbacks registered on the view's
 * handle (Lua registry references kept in the pf::WebView), and calls that
 * the page makes ("showScore(12, 'abc')") go to the functions of the one Lua
 * table the scripts allowed (the allowed namespace, a dotted path such as
 * "game.ui"; empty: the page may call nothing).
 *
 * Every callback runs in protected mode: a script error goes to the debug
 * log as "WebView Lua: <message>\n" and never leaves the observer, and the
 * Lua stack is left as it was found.
 *
 * The observer owns its view (the view lives as long as the observer) and
 * the registry reference of the view's handle, a full userdata holding the
 * pf::WebView pointer (lua::WebViewLuaInterface makes it). close() ends both.
 */
class WebViewLuaObserver : public pf::WebViewObserver {
public:
	/** A page's call text taken apart by parseCall. */
	struct Call {
		bool valid;
		lang::String name;
		lang::Array<lang::String> arguments;
		/** Per argument: true for a number, false for a string. */
		lang::Array<bool> isNumber;

		Call() : valid(false) {}
	};

	/** The observer of view on state, with an empty allowed namespace and no handle yet. */
	WebViewLuaObserver(pf::WebView* view, LuaState* state);
	/** Releases what close() releases; prefer close(), which is safe inside a callback. */
	~WebViewLuaObserver() override;

	/**
	 * Calls the view's page-loaded callback, when one is set, with (handle,
	 * success, url) and no results.
	 */
	void onUrlLoadCompleted(bool success, const lang::String& url, pf::WebView* view) override;

	/**
	 * 1 without a link-clicked callback. Otherwise calls it with (handle, the
	 * first 150 bytes of url) and reads its result as an integer (so the
	 * strings "0", "1", "2" count; no result or a non-number reads as 0):
	 * 0, 1 and 2 are returned as they are; any other value is logged as
	 * "WebView Lua: unknown return code from onLinkClicked()\n" and an error
	 * as "WebView Lua: %s\n", both giving 1.
	 */
	int onLinkClicked(const lang::String& url, pf::WebView* view) override;

	/**
	 * Calls a function of the allowed namespace as the call text says: the
	 * namespace's parts (split at ".", empty parts skipped) are looked up
	 * from the globals, each in the table found so far; a part that is
	 * missing or not a table ends the call with a log line. Arguments are
	 * numbers (strtod) or strings (see parseCall). Nothing happens without
	 * an allowed namespace or for an invalid call.
	 */
	void callLuaFunction(const lang::String& call) override;

	/**
	 * Takes a call text apart: the name is the text before the first "("
	 * (an empty name is invalid); the first ")" after it must be the last
	 * byte. The text between is split at every ","; one empty piece means no
	 * arguments. Each argument is trimmed of white space; a leading quote
	 * (" or ') makes it a string and is removed, otherwise it is a number;
	 * then a trailing quote of a non-empty argument is removed.
	 */
	static Call parseCall(const lang::String& call);

	/** The dotted path of the table whose functions the page may call ("" none). */
	const lang::String& allowedNamespace() const { return m_namespace; }
	void setAllowedNamespace(const lang::String& ns) { m_namespace = ns; }

	/** The view this observer was made for (null once closed). */
	pf::WebView* view() const { return m_view; }

	/** Registry reference of the view's handle (-1 none); the observer owns it. */
	int handleRef() const { return m_handleRef; }
	void setHandleRef(int ref) { m_handleRef = ref; }

	/**
	 * Ends the view: empties its handle (later calls on it are errors),
	 * releases the handle and callback references, detaches from the view so
	 * that nothing more reaches this observer, and deletes this observer with
	 * its view, at once or, when called from one of its own callbacks, as
	 * that callback returns. The Lua work is done on L (a thread of the
	 * observer's state; null: the state's own).
	 */
	void close(lua_State* L = nullptr);

private:
	class Busy;
	friend class Busy;

	lang::Ptr<pf::WebView> m_view;
	LuaState* m_state;
	lang::String m_namespace;
	int m_handleRef;
	/** Callbacks of this observer running now (they may nest). */
	int m_depth;
	bool m_closed;

	/** The releasing part of close(), on L; does nothing the second time. */
	void release(lua_State* L);

	WebViewLuaObserver(const WebViewLuaObserver&) = delete;
	WebViewLuaObserver& operator=(const WebViewLuaObserver&) = delete;
};

} // namespace lua

#endif
