#ifndef TESTS_SUPPORT_PF_RECORDINGWEBVIEWIMPL_H
#define TESTS_SUPPORT_PF_RECORDINGWEBVIEWIMPL_H

#include <pf/WebView.h>
#include <pf/WebViewObserver.h>
#include <pf/common/WebViewImpl.h>
#include <lang/Ptr.h>

#include <string>
#include <vector>

namespace pftest
{

/**
 * A web-view implementation for tests: records every operation as text
 * ("loadUrl(http://x/)"), answers executeJavaScript from a settable value,
 * and plays the page's side through the observer (finishLoad, clickLink,
 * callFromPage). Use it directly (pf::WebView(new RecordingWebViewImpl))
 * or for every view made with a rectangle:
 *
 *   RecordingWebViewImpl::Install install;   // isWebViewSupported() is true meanwhile
 *   pf::WebView view(1, 2, 3, 4);
 *   RecordingWebViewImpl* impl = RecordingWebViewImpl::of(&view);
 *
 * The installed factory keeps every implementation it made (install.made),
 * so they can be inspected after their views are gone. With
 * reportLoadsAsFailed set, loads are also answered as the placeholder
 * answers them: a failed load with url "" reported before returning.
 */
class RecordingWebViewImpl : public pf::WebViewImpl
{
public:
	int							x, y, width, height;
	std::vector<std::string>	calls;
	/** executeJavaScript answers a new string with this text, or null when unset. */
	bool						hasScriptResult = false;
	std::string					scriptResult;
	/** loadUrl, loadLocalUrl and reload report a failed load, as the placeholder does. */
	bool						reportLoadsAsFailed = false;

	RecordingWebViewImpl( int x_ = 0, int y_ = 0, int width_ = 0, int height_ = 0 ) :
		pf::WebViewImpl(x_, y_, width_, height_), x(x_), y(y_), width(width_), height(height_) {}

	static RecordingWebViewImpl* of( pf::WebView* view )	{return static_cast<RecordingWebViewImpl*>(view->impl());}

	void loadUrl( const lang::String& url ) override		{calls.push_back("loadUrl(" + text(url) + ")"); loaded();}
	void loadLocalUrl( const lang::String& path ) override	{calls.push_back("loadLocalUrl(" + text(path) + ")"); loaded();}
	void reload() override									{calls.push_back("reload()"); loaded();}
	void show() override									{calls.push_back("show()");}
	void hide() override									{calls.push_back("hide()");}

	lang::String* executeJavaScript( const lang::String& script ) override
	{
		calls.push_back("executeJavaScript(" + text(script) + ")");
		return hasScriptResult ? new lang::String(scriptResult.c_str(), int(scriptResult.size())) : nullptr;
	}

	void asyncExecuteJavaScript( const lang::String& script ) override
	{
		calls.push_back("asyncExecuteJavaScript(" + text(script) + ")");
	}

	void setObserver( pf::WebViewObserver* observer ) override
	{
		calls.push_back("setObserver");
		pf::WebViewImpl::setObserver(observer);
	}

	// The page's side; nothing happens without an observer (clickLink then answers 1).
	void finishLoad( bool success, const std::string& url )
	{
		if (m_observer)
			m_observer->onUrlLoadCompleted(success, lang::String(url.c_str(), int(url.size())), m_observer->webView());
	}

	int clickLink( const std::string& url )
	{
		return m_observer ? m_observer->onLinkClicked(lang::String(url.c_str(), int(url.size())), m_observer->webView()) : 1;
	}

	void callFromPage( const std::string& call )
	{
		if (m_observer)
			m_observer->callLuaFunction(lang::String(call.c_str(), int(call.size())));
	}

	/**
	 * Installs the recording implementation for views made with a rectangle,
	 * for its lifetime; placeholderLoads sets reportLoadsAsFailed on each.
	 */
	struct Install
	{
		/** Every implementation made, in order (kept alive by the install). */
		std::vector<lang::Ptr<RecordingWebViewImpl> >	made;

		explicit Install( bool placeholderLoads = false )
		{
			pf::WebView::setImplFactory([this, placeholderLoads](int x_, int y_, int w, int h) -> pf::WebViewImpl*
			{
				RecordingWebViewImpl* impl = new RecordingWebViewImpl(x_, y_, w, h);
				impl->reportLoadsAsFailed = placeholderLoads;
				made.push_back(impl);
				return impl;
			});
		}
		~Install()	{pf::WebView::setImplFactory(nullptr);}
		Install( const Install& ) = delete;
		Install& operator=( const Install& ) = delete;
	};

private:
	static std::string text( const lang::String& s )	{return std::string(s.c_str(), size_t(s.length()));}

	void loaded()
	{
		if (reportLoadsAsFailed)
			reportFailedLoad();
	}
};

/** An observer that records what its view tells it; onLinkClicked answers linkAnswer. */
class RecordingWebViewObserver : public pf::WebViewObserver
{
public:
	struct Event
	{
		std::string		what;
		bool			success;
		std::string		url;
		pf::WebView*	view;
	};
	std::vector<Event>	events;
	int					linkAnswer = 1;

	void onUrlLoadCompleted( bool success, const lang::String& url, pf::WebView* view ) override
	{
		events.push_back({"onUrlLoadCompleted", success, std::string(url.c_str(), size_t(url.length())), view});
	}

	int onLinkClicked( const lang::String& url, pf::WebView* view ) override
	{
		events.push_back({"onLinkClicked", false, std::string(url.c_str(), size_t(url.length())), view});
		return linkAnswer;
	}

	void callLuaFunction( const lang::String& call ) override
	{
		events.push_back({"callLuaFunction", false, std::string(call.c_str(), size_t(call.length())), nullptr});
	}
};

} // pftest

#endif
