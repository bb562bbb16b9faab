/*
 * Hands out the device identifier, as raw bytes or as text, from the platform implementation.
 */
#include <pf/DeviceID.h>

#include <pf/common/DeviceIDImpl.h>

namespace pf
{

DeviceID::DeviceID() :
	m_impl(new DeviceIDImpl)
{
}

DeviceID::~DeviceID()
{
}

lang::Array<char> DeviceID::getDeviceID()	{return m_impl->getDeviceID();}
lang::String DeviceID::getDeviceIDHash()	{return m_impl->getDeviceIDHash();}

} // pf
