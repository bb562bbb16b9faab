#ifndef PF_WEBVIEWOBSERVER_H
#define PF_WEBVIEWOBSERVER_H

#include <lang/String.h>

namespace pf
{

class WebView;

/**
 * Receives what happens in a web view: finished page loads, clicked links,
 * and calls that the page's scripts make into the program.
 * WebView::setObserver makes the observer point at its view.
 */
class WebViewObserver
{
public:
	WebViewObserver() : m_webView(nullptr) {}
	virtual ~WebViewObserver();

	/** A page load finished (success false: it failed; url may then be ""). */
	virtual void	onUrlLoadCompleted( bool success, const lang::String& url, WebView* view ) = 0;

	/**
	 * The user clicked a link: 0 keeps the page, 1 loads the link in the
	 * view, 2 opens it in the system's browser.
	 */
	virtual int		onLinkClicked( const lang::String& url, WebView* view ) = 0;

	/** The page asks to call a function of the program, given as call text. */
	virtual void	callLuaFunction( const lang::String& call ) = 0;

	/** The web view this observer observes (null until set on one). */
	WebView*		webView() const	{return m_webView;}

private:
	friend class WebView;
	WebView*	m_webView;

	WebViewObserver( const WebViewObserver& );
	WebViewObserver& operator=( const WebViewObserver& );
};

} // pf

#endif
