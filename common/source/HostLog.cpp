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
	// The last pass, a net: texts from outside (a script's print, a reason)
	// were escaped as they went in and stay as they are; what is still raw
	// commands no terminal.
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
