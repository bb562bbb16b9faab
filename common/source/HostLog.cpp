#include "HostLog.h"

#include <lang/printable.h>

#include <cstdio>

namespace
{

HostLog::Sink	s_sink = nullptr;
void*			s_sinkUser = nullptr;

} // namespace

void HostLog::write( const lang::String& text )
{
	// The last pass: a script's print comes as the script wrote it, a reason
	// may quote a script's error or a file's text as they are; whatever is
	// raw in them commands no terminal. Names escaped before stay as they are.
	const lang::String line = lang::linesEscaped(text);
	if (s_sink)
	{
		s_sink(line.c_str(), s_sinkUser);
		return;
	}
	std::fwrite(line.c_str(), 1, static_cast<size_t>(line.length()), stderr);
	std::fflush(stderr);
}

void HostLog::setSink( Sink sink, void* user )
{
	s_sink = sink;
	s_sinkUser = user;
}
