#ifndef TESTS_SUPPORT_PF_RECORDINGREVUDEVENTSIMPL_H
#define TESTS_SUPPORT_PF_RECORDINGREVUDEVENTSIMPL_H

#include <RevudEvents/RevudEvents.h>
#include <RevudEvents/RevudEventsImpl.h>
#include <lang/HashtableIterator.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pftest
{

/**
 * An analytics client for tests: records every operation as text, the
 * parameters of logEvent sorted by key ("logEvent(level, score=3 stars=2)"),
 * and answers getPersistentAnonymousID from a settable value.
 *
 *   pftest::RecordingRevudEventsImpl* impl = new pftest::RecordingRevudEventsImpl;
 *   RevudEvents events(impl);
 */
class RecordingRevudEventsImpl : public RevudEventsImpl
{
public:
	std::vector<std::string>	calls;
	std::string					anonymousId;

	RecordingRevudEventsImpl() :
		RevudEventsImpl("", "", "", "", Parameters(), false) {}

	void startSession() override	{calls.push_back("startSession()");}
	void endSession() override		{calls.push_back("endSession()");}
	void flushEvents() override		{calls.push_back("flushEvents()");}

	void logEvent( const lang::String& name, const Parameters& parameters ) override
	{
		calls.push_back("logEvent(" + std::string(name.c_str(), size_t(name.length())) + ", " + sorted(parameters) + ")");
	}

	lang::String getPersistentAnonymousID() override
	{
		calls.push_back("getPersistentAnonymousID()");
		return lang::String(anonymousId.c_str(), int(anonymousId.size()));
	}

	/** "key=value" pairs sorted by key, separated by spaces. */
	static std::string sorted( const Parameters& parameters )
	{
		std::vector<std::string> pairs;
		for (auto it = parameters.begin(); it; ++it)
			pairs.push_back(std::string(it.key().c_str()) + "=" + it.value().c_str());
		std::sort(pairs.begin(), pairs.end());
		std::string t;
		for (size_t i = 0; i < pairs.size(); ++i)
			t += (i ? " " : "") + pairs[i];
		return t;
	}
};

} // pftest

#endif
