/*
 * Checks RevudEvents from two sides. Objects built from an application name, default parameters
 * and a mode are read through impl(), to see which identity, endpoint and password the mode took
 * from the settings. An object built around a recording implementation shows that each operation
 * is passed on, in order, with its arguments. Parameter sets are compared as sorted text, so the
 * order in which entries were put does not matter.
 */
#include "support/pf/RecordingRevudEventsImpl.h"

#include <RevudEvents/RevudEvents.h>
#include <RevudEvents/RevudEventsImpl.h>
#include <lang/Exception.h>

#include <gtest/gtest.h>

using pftest::RecordingRevudEventsImpl;

namespace
{

RevudEvents::Parameters parameters( std::initializer_list<std::pair<const char*, const char*> > entries )
{
	RevudEvents::Parameters p;
	for (const auto& e : entries)
		p.put(e.first, e.second);
	return p;
}

} // namespace

TEST(RevudEvents, StartUpValuesPerMode)
{
	RevudEvents::Settings settings;
	settings.productionHost = "events.example.org";
	settings.productionPassword = "prod-password-16";
	settings.integrationHost = "integ.example.org:8080";
	settings.integrationPassword = "integ-password16";
	const RevudEvents::Parameters defaults = parameters({{"platform", "linux"}, {"version", "1.0"}});

	// The third argument picks the mode: true takes the production host and password, with https
	// and the plain user name; false takes the integration pair, with http and the user name
	// ending in -integ. The application id is the same in both.
	RevudEvents production("x", defaults, true, settings);
	const RevudEventsImpl* p = production.impl();
	EXPECT_EQ(p->applicationId(), "dunor/x");
	EXPECT_EQ(p->endpointUrl(), "https://events.example.org/events/v1");
	EXPECT_EQ(p->userName(), "dunor");
	EXPECT_EQ(p->password(), "prod-password-16");
	EXPECT_TRUE(p->production());
	EXPECT_EQ(RecordingRevudEventsImpl::sorted(p->defaultParameters()), "platform=linux version=1.0");

	RevudEvents integration("x", defaults, false, settings);
	const RevudEventsImpl* i = integration.impl();
	EXPECT_EQ(i->applicationId(), "dunor/x");
	EXPECT_EQ(i->endpointUrl(), "http://integ.example.org:8080/events/v1");
	EXPECT_EQ(i->userName(), "dunor-integ");
	EXPECT_EQ(i->password(), "integ-password16");
	EXPECT_FALSE(i->production());
}

TEST(RevudEvents, NoHostsOrPasswordsWithoutSettings)
{
	// With the settings left out the URL is still put together, only without a host between the
	// scheme and the path.
	RevudEvents production("game", RevudEvents::Parameters(), true);
	EXPECT_EQ(production.impl()->applicationId(), "dunor/game");
	EXPECT_EQ(production.impl()->endpointUrl(), "https:///events/v1");
	EXPECT_EQ(production.impl()->password(), "");
	RevudEvents integration("", RevudEvents::Parameters(), false);
	EXPECT_EQ(integration.impl()->applicationId(), "dunor/");
	EXPECT_EQ(integration.impl()->endpointUrl(), "http:///events/v1");
	EXPECT_EQ(integration.impl()->password(), "");
}

TEST(RevudEvents, PlaceholderDoesNothing)
{
	RevudEvents events("x", parameters({{"a", "b"}}), true);
	events.startSession();
	events.logEvent("level_complete", parameters({{"stars", "3"}}));
	events.logEvent("", RevudEvents::Parameters());
	events.flushEvents();
	events.endSession();
	// A second end without a start in between has to be harmless.
	events.endSession();
	EXPECT_EQ(events.getPersistentAnonymousID(), "");
	// Its start-up values are untouched by the calls.
	EXPECT_EQ(RecordingRevudEventsImpl::sorted(events.impl()->defaultParameters()), "a=b");
}

TEST(RevudEvents, GivenImplementationReceivesEveryOperation)
{
	// The test never deletes impl itself, and reads its call list only while events is still
	// alive.
	RecordingRevudEventsImpl* impl = new RecordingRevudEventsImpl;
	impl->anonymousId = "anon-1";
	RevudEvents events(impl);
	events.startSession();
	events.logEvent("score", parameters({{"stars", "3"}, {"level", "1-1"}}));
	events.flushEvents();
	EXPECT_EQ(events.getPersistentAnonymousID(), "anon-1");
	events.endSession();
	// The parameters of logEvent are recorded in sorted order: stars was given first, yet
	// level=1-1 comes before it.
	EXPECT_EQ(impl->calls, (std::vector<std::string>{"startSession()", "logEvent(score, level=1-1 stars=3)",
		"flushEvents()", "getPersistentAnonymousID()", "endSession()"}));
}

TEST(RevudEvents, MissingImplementationThrows)
{
	// The cast gives the null pointer the implementation's type, so that the constructor taking an
	// implementation is the one called.
	EXPECT_THROW(RevudEvents(static_cast<RevudEventsImpl*>(nullptr)), lang::Exception);
}
