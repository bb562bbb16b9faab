#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/AppDataOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>

namespace
{

bool isSeparator( char c )
{
	return c == '/' || c == '\\';
}

[[noreturn]] void refuse( const lang::String& name, const char* reason )
{
	lang::throwError(io::IOException(lang::Format("Refused file name \"{0}\": {1}", name, reason)));
}

/** The name without its leading separators, up to its first zero byte, followed by suffix; never empty. */
lang::String relativeName( const lang::String& name, const char* suffix )
{
	const char* text = name.c_str();
	while (isSeparator(*text))
		++text;
	if (*text == 0)
		refuse(name, "it names no file");
	lang::String relative(text);
	relative.append(suffix);
	return relative;
}

/**
 * path, checked to lie below folder: folder is the folder joined with ""
 * (so it ends in "/"; empty for the working directory), path the joined name.
 */
lang::String checkedPath( const lang::String& folder, const lang::String& path, const lang::String& name )
{
	const size_t prefix = std::strlen(folder.c_str());
	const char* full = path.c_str();
	if (std::strncmp(full, folder.c_str(), prefix) != 0 || isSeparator(full[prefix]))
		refuse(name, "it leads out of its folder");

	// The depth below the folder, segment by segment, as the system resolves it.
	int depth = 0;
	for (const char* p = full + prefix; *p;)
	{
		const char* end = p;
		while (*end && !isSeparator(*end))
			++end;
		const size_t length = static_cast<size_t>(end - p);
		if (length == 2 && p[0] == '.' && p[1] == '.')
		{
			if (--depth < 0)
				refuse(name, "it leads out of its folder");
		}
		else if (length > 0 && !(length == 1 && p[0] == '.'))
		{
			++depth;
		}
		p = *end ? end + 1 : end;
	}
	if (depth == 0)
		refuse(name, "it names no file");
	return path;
}

} // namespace

lang::String dataFilePath( const framework::App& app, const lang::String& name, const char* suffix )
{
	return checkedPath(app.path(""), app.path(relativeName(name, suffix)), name);
}

lang::String saveFilePath( const lang::String& name )
{
	const lang::String& root = io::AppDataOutputStream::m_rootPath;
	return checkedPath(io::PathName(root, lang::String()).toString(), io::PathName(root, relativeName(name, "")).toString(),
		name);
}
