/*
 * Acts as a web view without a browser: each load request is reported to the observer as failed
 * before the call returns, while showing, hiding and running scripts do nothing.
 */
#include <pf/common/WebViewImpl.h>

#include <pf/WebViewObserver.h>

namespace pf
{

WebViewImpl::WebViewImpl( int, int, int, int ) :
	m_observer(nullptr)
{
}

WebViewImpl::~WebViewImpl()
{
}

void WebViewImpl::loadUrl( const lang::String& )		{reportFailedLoad();}
void WebViewImpl::loadLocalUrl( const lang::String& )	{reportFailedLoad();}
void WebViewImpl::reload()								{reportFailedLoad();}
void WebViewImpl::show()								{}
void WebViewImpl::hide()								{}
// There is no result to point to, so callers must check for null.
lang::String* WebViewImpl::executeJavaScript( const lang::String& )	{return nullptr;}
void WebViewImpl::asyncExecuteJavaScript( const lang::String& )		{}
void WebViewImpl::setObserver( WebViewObserver* observer )			{m_observer = observer;}

void WebViewImpl::reportFailedLoad()
{
	// The reported url is empty, not the requested one. The observer may delete itself during this
	// call, as WebViewLuaObserver does when closed from its own callback, so it must not be used
	// afterwards.
	if (m_observer)
		m_observer->onUrlLoadCompleted(false, "", m_observer->webView());
}

} // pf
