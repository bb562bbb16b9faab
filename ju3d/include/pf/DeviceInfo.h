#ifndef PF_DEVICEINFO_H
#define PF_DEVICEINFO_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class DeviceInfoImpl;

/** Description of the device; "Unknown" for every item on this platform. */
class DeviceInfo : public lang::Object
{
public:
	DeviceInfo();
	~DeviceInfo() override;

	lang::String	getOSName() const;
	lang::String	getOSVersion() const;
	lang::String	getModel() const;
	lang::String	getManufacturer() const;

private:
	lang::Ptr<DeviceInfoImpl>	m_impl;

	DeviceInfo( const DeviceInfo& );
	DeviceInfo& operator=( const DeviceInfo& );
};

} // pf

#endif
