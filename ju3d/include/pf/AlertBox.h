#ifndef PF_ALERTBOX_H
#define PF_ALERTBOX_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class AlertBoxImpl;
class AlertBoxListener;

/**
 * Application-modal message box. The type chooses the buttons (the first is
 * the default) and the result code of each:
 *
 *   type 0: Ok (1)
 *   type 1: Ok (1), Cancel (2)
 *   type 2: Abort (3), Retry (4), Ignore (5)
 *   type 3: Yes (6), No (7)
 *   type 4: Retry (4), Cancel (2)
 *   other:  the system's default button (1)
 */
class AlertBox : public lang::Object
{
public:
	enum ResultType
	{
		RESULT_OK		= 1,
		RESULT_CANCEL	= 2,
		RESULT_ABORT	= 3,
		RESULT_RETRY	= 4,
		RESULT_IGNORE	= 5,
		RESULT_YES		= 6,
		RESULT_NO		= 7
	};

	AlertBox();
	~AlertBox() override;

	/**
	 * Shows the box with title as its message and text as its informative
	 * text, waits until the user answers, tells the listener (when not null)
	 * and returns the result code. Blocks the calling thread; call it on the
	 * main thread.
	 */
	int				show( const lang::String& title, const lang::String& text, int type, AlertBoxListener* listener = nullptr );

	AlertBoxImpl*	impl() const	{return m_impl;}

private:
	lang::Ptr<AlertBoxImpl>	m_impl;

	AlertBox( const AlertBox& );
	AlertBox& operator=( const AlertBox& );
};

} // pf

#endif
