#include "SystemErrorText.h"

#include <string.h>

lang::String systemErrorText( int err )
{
	char buffer[256];
	// The GNU form: the text may be a constant of the library instead of buffer.
	return lang::String(::strerror_r(err, buffer, sizeof(buffer)));
}
