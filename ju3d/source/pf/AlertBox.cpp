/*
 * Shows a message box through the platform implementation and gives the result to the optional
 * listener first, then to the caller.
 */
#include <pf/AlertBox.h>

#include <pf/AlertBoxListener.h>
#include <pf/common/AlertBoxImpl.h>

namespace pf
{

AlertBox::AlertBox() :
	m_impl(new AlertBoxImpl)
{
}

AlertBox::~AlertBox()
{
}

int AlertBox::show( const lang::String& title, const lang::String& text, int type, AlertBoxListener* listener )
{
	const int result = m_impl->show(title, text, type);
	if (listener)
		listener->alertBoxClosed(this, result);
	return result;
}

} // pf
