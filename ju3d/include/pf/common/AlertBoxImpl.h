#ifndef PF_ALERTBOXIMPL_H
#define PF_ALERTBOXIMPL_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

#include <functional>

namespace pf
{

/**
 * The platform's modal message box. The buttons of a type and their result
 * codes are fixed here; showing the box is the presenter's work, which the
 * platform provides and tests replace.
 */
class AlertBoxImpl : public lang::Object
{
public:
	/** What a presenter shows. */
	class Request
	{
	public:
		lang::String				title;
		lang::String				text;
		/** In the order they are added; empty for the system's default button. */
		lang::Array<lang::String>	buttons;
		/** Index of the default button (the one that Return presses). */
		int							defaultButton;
		/** Index of the button that Escape presses: the only one, or the one that cancels; -1 for none. */
		int							escapeButton;
		/** Whether the caller wrote the alert to the log itself (see setLoggedByCaller). */
		bool						loggedByCaller;

		Request() : defaultButton(0), escapeButton(-1), loggedByCaller(false) {}
	};

	/**
	 * Shows a request and waits: returns the index of the pressed button, or
	 * -1 when the box was closed without one or could not be shown.
	 */
	typedef std::function<int(const Request&)>	Presenter;

	AlertBoxImpl();
	~AlertBoxImpl() override;

	/**
	 * Shows the box through the presenter and returns the result code of
	 * the pressed button; -1 from the presenter (and any index outside the
	 * buttons) answers as the first button, 1 when the type adds none.
	 */
	int					show( const lang::String& title, const lang::String& text, int type );

	/**
	 * Whether the caller writes this box's alerts to the log itself: one
	 * that the platform cannot show is then not written again. False at
	 * first.
	 */
	void				setLoggedByCaller( bool logged );

	/**
	 * The buttons of a type and their result codes, in the order they are
	 * added; none for types outside 0..4.
	 */
	static void			getButtons( int type, lang::Array<lang::String>* names, lang::Array<int>* results );

	/**
	 * The index among a type's buttons of the one that Escape presses: the
	 * only one, or "Cancel"; -1 where there is none of them ("Yes" and "No",
	 * or "Abort", "Retry" and "Ignore"), and for types outside 0..4.
	 */
	static int			getEscapeButton( int type );

	/** Replaces the presenter of every box; an empty function restores the platform's own. */
	static void			setPresenter( const Presenter& presenter );

	/**
	 * Whether anybody is there to answer (true at first). Unattended (a
	 * program that plays by itself), the platform's own presenter shows no
	 * box: it writes the alert to standard error, unless the caller logged
	 * it, and answers at once as a box closed without a button.
	 */
	static void			setAttended( bool attended );

	/**
	 * The platform's way to tell whether the program was asked to end (a
	 * function that the showing thread calls; none at first): the platform's
	 * own presenter shows no box once it was, and answers as a box closed
	 * without a button. Null forgets it.
	 */
	static void			setEndAsked( bool (*asked)() );

	/**
	 * The platform's own presenter. On Linux the box shows in a process of
	 * its own, a program of its own (ju-alert-box, beside the running
	 * program's file) that is given the request and nothing of the program's
	 * but its standard input, output and error (see pf::ChildProgram); its
	 * text broken into lines so that the box lies within the screen. A
	 * termination signal (SIGTERM, SIGINT, SIGHUP) while the box shows
	 * closes it (as without a button; a box's program that does not close
	 * is ended, SIGTERM and then SIGKILL) and then goes to the signal's own
	 * handling: the program ends as the signal would end it, with the status
	 * that the caller's error gives where the handling leaves that to it.
	 * The box never outlives the program. A box that cannot show (no box
	 * program beside the program, no display, no file descriptors or
	 * processes left for it or for what closes it) does not: the alert goes
	 * to standard error.
	 */
	static int			presentWithSystem( const Request& request );

private:
	bool				m_loggedByCaller;

	/** The replacement presenter, empty when none is set. */
	static Presenter&	replacement();
};

} // pf

#endif
