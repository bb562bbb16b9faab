/*
 * Calls captureMouse at once on the main thread, otherwise through post, and passes its result to
 * done when given.
 */
#include <platform/Platform.h>

#include <utility>

namespace platform
{

void Platform::requestMouseCapture(bool capture, std::function<void(bool)> done)
{
	if (isMainThread())
	{
		const bool ok = captureMouse(capture);
		if (done)
			done(ok);
		return;
	}
	post([this, capture, done = std::move(done)]()
	{
		const bool ok = captureMouse(capture);
		if (done)
			done(ok);
	});
}

} // platform
