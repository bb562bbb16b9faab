/*
 * Forwards web page operations to a WebViewImpl that is either made by the installed factory or
 * handed in ready-made. The factory is shared by the whole process and is read during
 * construction, so it must be set before the views that should use it are created. The two
 * callback fields start at -1, which WebViewLuaObserver reads as no Lua callback.
 */
#include <pf/WebView.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <pf/WebViewObserver.h>
#include <pf/common/WebViewImpl.h>

namespace pf
{

namespace
{

WebViewImpl* makeImpl( int x, int y, int width, int height, const WebView::ImplFactory& factory )
{
	WebViewImpl* impl = factory ? factory(x, y, width, height) : new WebViewImpl(x, y, width, height);
	// A factory may return null; failing here keeps the forwarding methods free of null checks.
	if (!impl)
		lang::throwError(lang::Exception(lang::Format("WebView: no implementation")));
	return impl;
}

} // namespace

WebView::WebView( int x, int y, int width, int height ) :
	m_impl(makeImpl(x, y, width, height, implFactory())),
	m_pageLoadedCallback(-1),
	m_linkClickedCallback(-1)
{
}

WebView::WebView( WebViewImpl* impl ) :
	m_impl(impl),
	m_pageLoadedCallback(-1),
	m_linkClickedCallback(-1)
{
	// This pointer does not pass through makeImpl(), so it needs its own null check.
	if (!impl)
		lang::throwError(lang::Exception(lang::Format("WebView: no implementation")));
}

WebView::~WebView()
{
}

void WebView::loadUrl( const lang::String& url )			{m_impl->loadUrl(url);}
void WebView::loadLocalUrl( const lang::String& path )		{m_impl->loadLocalUrl(path);}
void WebView::reload()										{m_impl->reload();}
void WebView::show()										{m_impl->show();}
void WebView::hide()										{m_impl->hide();}
WebViewObserver* WebView::getObserver() const				{return m_impl->getObserver();}
lang::String* WebView::executeJavaScript( lang::String script )	{return m_impl->executeJavaScript(script);}
void WebView::asyncExecuteJavaScript( lang::String script )	{m_impl->asyncExecuteJavaScript(script);}

void WebView::setObserver( WebViewObserver* observer )
{
	// Null leaves the current observer attached; WebViewLuaObserver detaches itself by calling
	// setObserver(nullptr) on the implementation instead.
	if (!observer)
		return;
	// Set before the implementation learns of the observer, so that a callback already finds its
	// view.
	observer->m_webView = this;
	m_impl->setObserver(observer);
}

bool WebView::isWebViewSupported()
{
	// True only while a factory is installed; the plain WebViewImpl that makeImpl() falls back to
	// does not count.
	return static_cast<bool>(implFactory());
}

void WebView::setImplFactory( const ImplFactory& factory )
{
	implFactory() = factory;
}

WebView::ImplFactory& WebView::implFactory()
{
	// Constructed on first use, so a factory can be installed even during static initialization.
	static ImplFactory factory;
	return factory;
}

} // pf
