#ifndef PF_DEVICEINFOIMPL_H
#define PF_DEVICEINFOIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

/** The platform's device description (a placeholder on this platform). */
class DeviceInfoImpl : public lang::Object
{
public:
	DeviceInfoImpl();
	~DeviceInfoImpl() override;

	lang::String	getOSName() const;
	lang::String	getOSVersion() const;
	lang::String	getModel() const;
	lang::String	getManufacturer() const;
};

} // pf

#endif
