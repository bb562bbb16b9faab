#ifndef PF_WEBVIEWIMPL_H
#define PF_WEBVIEWIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

class WebViewObserver;

/**
 * The platform's web view. The operations are virtual so that another
 * implementation (a real browser view, or a recording one in tests) can
 * take the placeholder's place; the placeholder shows nothing and reports
 * each load to the observer as failed, with an empty URL, before returning.
 */
class WebViewImpl : public lang::Object
{
public:
	/** The rectangle is not used by the placeholder. */
	WebViewImpl( int x, int y, int width, int height );
	~WebViewImpl() override;

	virtual void			loadUrl( const lang::String& url );
	virtual void			loadLocalUrl( const lang::String& path );
	virtual void			reload();
	virtual void			show();
	virtual void			hide();
	virtual lang::String*	executeJavaScript( const lang::String& script );
	virtual void			asyncExecuteJavaScript( const lang::String& script );

	/** Keeps the observer (not owned; WebView ignores null ones). */
	virtual void			setObserver( WebViewObserver* observer );

	WebViewObserver*		getObserver() const	{return m_observer;}

protected:
	WebViewObserver*	m_observer;

	/** Tells the observer, when there is one, of a failed load with url "". */
	void					reportFailedLoad();
};

} // pf

#endif
