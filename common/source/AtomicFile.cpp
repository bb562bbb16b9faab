#include "AtomicFile.h"

#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

void writeFileAtomically( const lang::String& path, const void* data, int size )
{
	const lang::String temporary = path + ".tmp";
	bool created = false;
	try
	{
		{
			io::FileOutputStream out(temporary);
			created = true;
			out.write(data, size);
		}
		struct stat info;
		if (::stat(temporary.c_str(), &info) != 0 || info.st_size != static_cast<off_t>(size))
			lang::throwError(io::IOException(lang::Format("Failed to write {1} bytes to {0}", temporary, size)));
		if (::rename(temporary.c_str(), path.c_str()) != 0)
		{
			const int err = errno;
			lang::throwError(io::IOException(lang::Format("Failed to replace {0} with errno {1}", path, err)));
		}
	}
	catch (...)
	{
		if (created)
			::unlink(temporary.c_str());
		throw;
	}
}
