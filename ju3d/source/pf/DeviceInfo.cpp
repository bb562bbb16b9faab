/*
 * Describes the operating system and the device as text from the platform implementation, which
 * may answer "Unknown", as the dummy one does.
 */
#include <pf/DeviceInfo.h>

#include <pf/common/DeviceInfoImpl.h>

namespace pf
{

DeviceInfo::DeviceInfo() :
	m_impl(new DeviceInfoImpl)
{
}

DeviceInfo::~DeviceInfo()
{
}

lang::String DeviceInfo::getOSName() const			{return m_impl->getOSName();}
lang::String DeviceInfo::getOSVersion() const		{return m_impl->getOSVersion();}
lang::String DeviceInfo::getModel() const			{return m_impl->getModel();}
lang::String DeviceInfo::getManufacturer() const	{return m_impl->getManufacturer();}

} // pf
