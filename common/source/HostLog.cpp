#include "HostLog.h"

#include <cstdio>

namespace
{

HostLog::Sink	s_sink = nullptr;
void*			s_sinkUser = nullptr;

} // namespace

void HostLog::write( const lang::String& text )
{
	if (s_sink)
	{
		s_sink(text.c_str(), s_sinkUser);
		return;
	}
	std::fwrite(text.c_str(), 1, static_cast<size_t>(text.length()), stderr);
	std::fflush(stderr);
}

void HostLog::setSink( Sink sink, void* user )
{
	s_sink = sink;
	s_sinkUser = user;
}
