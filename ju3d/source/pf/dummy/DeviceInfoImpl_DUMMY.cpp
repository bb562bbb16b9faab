/*
 * Answers "Unknown" to each question about the system and device, so callers get displayable text
 * rather than an empty string.
 */
#include <pf/common/DeviceInfoImpl.h>

namespace pf
{

DeviceInfoImpl::DeviceInfoImpl()
{
}

DeviceInfoImpl::~DeviceInfoImpl()
{
}

lang::String DeviceInfoImpl::getOSName() const			{return "Unknown";}
lang::String DeviceInfoImpl::getOSVersion() const		{return "Unknown";}
lang::String DeviceInfoImpl::getModel() const			{return "Unknown";}
lang::String DeviceInfoImpl::getManufacturer() const	{return "Unknown";}

} // pf
