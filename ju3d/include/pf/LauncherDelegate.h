#ifndef PF_LAUNCHERDELEGATE_H
#define PF_LAUNCHERDELEGATE_H

namespace pf
{

/** Receiver of a launcher's notices; this platform sends none. */
class LauncherDelegate
{
protected:
	/** Delegates are not deleted through this interface. */
	~LauncherDelegate() {}
};

} // pf

#endif
