/*
 * Supplies a fixed 16-byte identifier, the same on each device, and its hexadecimal text.
 */
#include <pf/common/DeviceIDImpl.h>

namespace pf
{

DeviceIDImpl::DeviceIDImpl()
{
}

DeviceIDImpl::~DeviceIDImpl()
{
}

lang::Array<char> DeviceIDImpl::getDeviceID()
{
	// No identifier on this platform: 0x10, 0x20, ... 0xF0, then 0xFF.
	lang::Array<char> id;
	for (int i = 1; i < 16; ++i)
		id.add(static_cast<char>(i * 0x10));
	id.add(static_cast<char>(0xFF));
	return id;
}

lang::String DeviceIDImpl::getDeviceIDHash()
{
	static const char HEX[] = "0123456789abcdef";
	// The text is the identifier itself in hex, not a digest: 32 characters, from "1020" to
	// "f0ff".
	const lang::Array<char> id = getDeviceID();
	lang::String hash;
	for (int i = 0; i < id.size(); ++i)
	{
		// Unsigned first: where char is signed, 0xF0 would be negative and give a negative index
		// after the shift.
		const unsigned char byte = static_cast<unsigned char>(id[i]);
		hash.append(HEX[byte >> 4]);
		hash.append(HEX[byte & 15]);
	}
	return hash;
}

} // pf
