#ifndef PLATFORM_VIEWLISTENER_H
#define PLATFORM_VIEWLISTENER_H

#include <platform/KeyEvent.h>
#include <platform/ModifierEvent.h>
#include <platform/MouseEvent.h>
#include <platform/ScrollEvent.h>
#include <platform/Touch.h>

namespace platform
{

/**
 * Receives the input of a view and the changes of its frame. Every call comes
 * on the main thread from the platform's run loop. The base does nothing.
 *
 * Only the left mouse button reaches mouseDown and mouseUp; the other buttons
 * are ignored. mouseMoved comes only while the window accepts mouse-moved
 * events (Window::setAcceptsMouseMovedEvents); mouseDragged is a movement with
 * the left button held. Movements with only other buttons held are ignored.
 */
class ViewListener
{
public:
	virtual ~ViewListener() {}

	virtual void keyDown(const KeyEvent& event) {}
	virtual void keyUp(const KeyEvent& event) {}
	/** A modifier key went down or up; modifier keys give no keyDown or keyUp. */
	virtual void flagsChanged(const ModifierEvent& event) {}

	virtual void mouseDown(const MouseEvent& event) {}
	virtual void mouseUp(const MouseEvent& event) {}
	virtual void mouseMoved(const MouseEvent& event) {}
	virtual void mouseDragged(const MouseEvent& event) {}
	virtual void scrollWheel(const ScrollEvent& event) {}

	/** One finger began, moved, ended or was cancelled; one call per finger. */
	virtual void touch(const Touch& touch) {}

	/** The view's frame moved or changed size (also through full-screen changes). */
	virtual void frameChanged() {}

	/**
	 * Parts of the view that the window system did not keep (another window
	 * covered them, or the view showed again) need their picture again. Once
	 * per batch of the window system's events, after frameChanged.
	 */
	virtual void exposed() {}
};

} // platform

#endif
