#ifndef PF_LINUX_ALERTBOX_ALERTBOXFOCUS_H
#define PF_LINUX_ALERTBOX_ALERTBOXFOCUS_H

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <thread>

namespace pf
{

/**
 * The keyboard focus for the box on an X display where no window manager
 * runs: nothing there gives a new window the focus, so the keys meant for
 * the box would go to the window that has it (the game's). While the object
 * lives, a thread of its own watches the screen's top-level windows on a
 * connection of its own, and the first one titled as the box that a client
 * maps from then on takes the focus (reverting to its parent, the root,
 * once it goes). When the object goes, the window that had the focus before
 * gets it back, if it still exists and the focus went nowhere else. Where a
 * window manager runs, which gives the focus as it sees fit, or where the
 * display cannot be had, it does nothing.
 */
class AlertBoxFocus
{
public:
	/** Starts watching for the box titled title (its WM_NAME or _NET_WM_NAME). */
	explicit AlertBoxFocus( const std::string& title );
	/** Stops watching, and gives the focus back. */
	~AlertBoxFocus();

private:
	std::string			m_title;
	Display*			m_display;
	/** An eventfd that ends the watch. */
	int					m_stop;
	std::thread			m_watch;
	::Window			m_previous;
	int					m_previousRevert;
	/** The box's window once it took the focus; 0 before. */
	std::atomic<::Window>	m_box;

	void	watch();
	bool	isTheBox( ::Window window );

	AlertBoxFocus( const AlertBoxFocus& ) = delete;
	AlertBoxFocus& operator=( const AlertBoxFocus& ) = delete;
};

} // pf

#endif
