#ifndef PF_DEVICEID_H
#define PF_DEVICEID_H

#include <lang/Array.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class DeviceIDImpl;

/**
 * An identifier of the device. This platform has none: every device answers
 * the same 16 bytes 0x10, 0x20, ... 0xF0, 0xFF.
 */
class DeviceID : public lang::Object
{
public:
	DeviceID();
	~DeviceID() override;

	/** The 16 identifier bytes. */
	lang::Array<char>	getDeviceID();

	/** The identifier bytes as lower-case hexadecimal text (32 characters). */
	lang::String		getDeviceIDHash();

private:
	lang::Ptr<DeviceIDImpl>	m_impl;

	DeviceID( const DeviceID& );
	DeviceID& operator=( const DeviceID& );
};

} // pf

#endif
