#ifndef PF_ALERTBOXLISTENER_H
#define PF_ALERTBOXLISTENER_H

namespace pf
{

class AlertBox;

/** Told when a modal alert box closes. */
class AlertBoxListener
{
public:
	/** Called once, with the box and its result code. */
	virtual void	alertBoxClosed( AlertBox* box, int result ) = 0;

protected:
	/** Listeners are not deleted through this interface. */
	~AlertBoxListener() {}
};

} // pf

#endif
