#ifndef SYSTEMERRORTEXT_H
#define SYSTEMERRORTEXT_H

#include <lang/String.h>

/** The system's words for an error number (strerror_r): "No such file or directory" for ENOENT. */
lang::String	systemErrorText( int err );

#endif
