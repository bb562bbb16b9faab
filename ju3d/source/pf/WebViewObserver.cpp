/*
 * Defines the observer interface's destructor, which has nothing to release.
 */
#include <pf/WebViewObserver.h>

namespace pf
{

WebViewObserver::~WebViewObserver()
{
}

} // pf
