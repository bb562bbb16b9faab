#ifndef PF_WEBVIEW_H
#define PF_WEBVIEW_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

#include <functional>

namespace pf
{

class WebViewImpl;
class WebViewObserver;

/**
 * A web page embedded in a rectangle of the window. This platform has no
 * web views: the placeholder implementation shows nothing and reports every
 * load as failed, at once, to the observer.
 *
 * Besides its implementation a view carries two integers for the scripts'
 * web-view library, the Lua registry references of its page-loaded and
 * link-clicked callbacks; -1 means none.
 */
class WebView : public lang::Object
{
public:
	/** Makes the implementation of a view with the given rectangle. */
	typedef std::function<WebViewImpl*(int x, int y, int width, int height)>	ImplFactory;

	/** A view over the platform's implementation (or the installed factory's). */
	WebView( int x, int y, int width, int height );

	/** A view over the given implementation (not null). */
	explicit WebView( WebViewImpl* impl );

	~WebView() override;

	/** Starts loading url; the placeholder reports a failed load with url "" before returning. */
	void			loadUrl( const lang::String& url );
	/** Starts loading a local file; the placeholder reports a failed load before returning. */
	void			loadLocalUrl( const lang::String& path );
	/** Loads the page again; the placeholder reports a failed load before returning. */
	void			reload();
	void			show();
	void			hide();

	/**
	 * Sets the observer, which from then on points at this view. A null
	 * observer is ignored. The observer is not owned.
	 */
	void			setObserver( WebViewObserver* observer );

	/** The observer, null when none is set. */
	WebViewObserver* getObserver() const;

	/**
	 * Runs a script in the page and returns its result as a new string that
	 * the caller deletes, or null (always, in the placeholder).
	 */
	lang::String*	executeJavaScript( lang::String script );

	/** Starts a script in the page without waiting. */
	void			asyncExecuteJavaScript( lang::String script );

	int				pageLoadedCallback() const				{return m_pageLoadedCallback;}
	void			setPageLoadedCallback( int reference )	{m_pageLoadedCallback = reference;}
	int				linkClickedCallback() const				{return m_linkClickedCallback;}
	void			setLinkClickedCallback( int reference )	{m_linkClickedCallback = reference;}

	WebViewImpl*	impl() const	{return m_impl;}

	/**
	 * True when web views can be shown: never on this platform itself, but
	 * while an implementation factory is installed.
	 */
	static bool		isWebViewSupported();

	/**
	 * Views constructed with a rectangle take their implementation from
	 * factory from now on (an embedding or a test provides a real one); an
	 * empty function restores the platform's own.
	 */
	static void		setImplFactory( const ImplFactory& factory );

private:
	lang::Ptr<WebViewImpl>	m_impl;
	int						m_pageLoadedCallback;
	int						m_linkClickedCallback;

	static ImplFactory&		implFactory();

	WebView( const WebView& );
	WebView& operator=( const WebView& );
};

} // pf

#endif
