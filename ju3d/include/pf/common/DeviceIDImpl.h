#ifndef PF_DEVICEIDIMPL_H
#define PF_DEVICEIDIMPL_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

/** The platform's device identifier (a fixed placeholder on this platform). */
class DeviceIDImpl : public lang::Object
{
public:
	DeviceIDImpl();
	~DeviceIDImpl() override;

	lang::Array<char>	getDeviceID();

	/** Lower-case hexadecimal text of getDeviceID(). */
	lang::String		getDeviceIDHash();
};

} // pf

#endif
