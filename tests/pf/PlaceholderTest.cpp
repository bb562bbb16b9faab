#include "support/pf/RecordingWebViewImpl.h"

#include <lang/Exception.h>
#include <pf/AppSettings.h>
#include <pf/DeviceID.h>
#include <pf/DeviceInfo.h>
#include <pf/LocalNotifications.h>
#include <pf/LocalNotificationsListener.h>
#include <pf/Locale.h>
#include <pf/VideoPlayer.h>
#include <pf/VideoPlayerObserver.h>
#include <pf/WebView.h>
#include <pf/WebViewObserver.h>
#include <pf/common/WebViewImpl.h>

#include <gtest/gtest.h>

#include <string>

using pftest::RecordingWebViewImpl;
using pftest::RecordingWebViewObserver;

TEST(Placeholders, LocaleIsEnglish)
{
	pf::Locale locale;
	const lang::Array<lang::String> languages = locale.getPreferedLanguages();
	ASSERT_EQ(languages.size(), 1);
	EXPECT_EQ(languages[0], "en_EN");
}

TEST(Placeholders, DeviceInfoIsUnknown)
{
	const pf::DeviceInfo info;
	EXPECT_EQ(info.getOSName(), "Unknown");
	EXPECT_EQ(info.getOSVersion(), "Unknown");
	EXPECT_EQ(info.getModel(), "Unknown");
	EXPECT_EQ(info.getManufacturer(), "Unknown");
}

TEST(Placeholders, DeviceIDAndItsHash)
{
	pf::DeviceID id;
	const lang::Array<char> bytes = id.getDeviceID();
	ASSERT_EQ(bytes.size(), 16);
	// Bytes 0 to 14 follow the formula, from 0x10 at i = 0 to 0xF0 at i = 14. At i = 15 it would
	// give 0x100, which no byte can hold, so the last byte is checked on its own.
	for (int i = 0; i < 15; ++i)
		EXPECT_EQ(static_cast<unsigned char>(bytes[i]), (i + 1) * 0x10) << i;
	EXPECT_EQ(static_cast<unsigned char>(bytes[15]), 0xFF);
	EXPECT_EQ(id.getDeviceIDHash(), "102030405060708090a0b0c0d0e0f0ff");

	// The hash is the lower-case hexadecimal text of the bytes.
	std::string hex;
	// Two digits and the terminating zero.
	char pair[3];
	for (int i = 0; i < bytes.size(); ++i)
	{
		// Without the cast, a byte such as 0x80 would be negative where char is signed and widen
		// to ffffff80, of which the three-byte buffer would keep only "ff".
		std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned char>(bytes[i]));
		hex += pair;
	}
	EXPECT_EQ(std::string(id.getDeviceIDHash().c_str()), hex);
}

TEST(Placeholders, AppSettingsHoldNothingAndTheGettersThrow)
{
	const pf::AppSettings settings;
	for (const char* key : {"notifications", "", "volume"})
	{
		EXPECT_FALSE(settings.isBoolean(key));
		EXPECT_FALSE(settings.isNumber(key));
		EXPECT_FALSE(settings.isString(key));
	}
	struct Getter { const char* message; std::function<void()> call; };
	const Getter getters[] =
	{
		{"AppSettings::getBoolean not supported", [&settings]() {settings.getBoolean("notifications");}},
		{"AppSettings::getString not supported", [&settings]() {settings.getString("notifications");}},
		{"AppSettings::getNumber not supported", [&settings]() {settings.getNumber("notifications");}},
	};
	for (const Getter& g : getters)
	{
		try
		{
			g.call();
			// Reached only when the getter returned normally. The failure is recorded without
			// leaving the loop, so the remaining getters are still tried.
			ADD_FAILURE() << g.message << ": nothing thrown";
		}
		catch (const lang::Exception& e)
		{
			EXPECT_EQ(e.getMessage().format(), g.message);
		}
	}
}

namespace
{

struct NotificationListener : public pf::LocalNotificationsListener
{
	int received = 0;
	void notificationReceived( const lang::String& ) override {++received;}
};

struct VideoObserver : public pf::VideoPlayerObserver
{
	int ended = 0;
	void videoPlayEnded() override {++ended;}
};

} // namespace

TEST(Placeholders, LocalNotificationsScheduleNothing)
{
	EXPECT_FALSE(pf::LocalNotifications::isAvailable());
	pf::LocalNotifications notifications;
	NotificationListener listener;
	notifications.addListener(&listener);
	// Neither a zero nor a negative delay makes the notification fire at once: both are refused,
	// and the listener's count stays at 0.
	EXPECT_FALSE(notifications.addNotificationAfter("id", 0.f, "text"));
	EXPECT_FALSE(notifications.addNotificationAfter("id", -1.f, ""));
	EXPECT_FALSE(notifications.removeNotification("id"));
	notifications.removeAllNotifications();
	notifications.checkForNotifications();
	notifications.removeListener(&listener);
	notifications.removeListener(nullptr);
	EXPECT_EQ(listener.received, 0);
}

TEST(Placeholders, VideoPlayerPlaysNothing)
{
	pf::VideoPlayer player;
	VideoObserver observer;
	// The refusal is told by the return value alone; the observer gets no end event for a video
	// that never started.
	EXPECT_FALSE(player.playFullscreen("data/intro.m4v", &observer));
	EXPECT_FALSE(player.playFullscreen("", nullptr));
	EXPECT_EQ(observer.ended, 0);
}

TEST(Placeholders, WebViewStartsWithoutCallbacksOrObserver)
{
	EXPECT_FALSE(pf::WebView::isWebViewSupported());
	pf::WebView view(1, 2, 3, 4);
	EXPECT_EQ(view.pageLoadedCallback(), -1);
	EXPECT_EQ(view.linkClickedCallback(), -1);
	EXPECT_EQ(view.getObserver(), nullptr);
	view.setPageLoadedCallback(5);
	view.setLinkClickedCallback(6);
	EXPECT_EQ(view.pageLoadedCallback(), 5);
	EXPECT_EQ(view.linkClickedCallback(), 6);
}

TEST(Placeholders, WebViewWithoutObserverIgnoresLoads)
{
	pf::WebView view(0, 0, 100, 100);
	view.loadUrl("http://example.com/");
	view.loadLocalUrl("page.html");
	view.reload();
	view.show();
	view.hide();
	view.asyncExecuteJavaScript("f()");
	EXPECT_EQ(view.executeJavaScript("1+1"), nullptr);
	// A null observer is ignored.
	view.setObserver(nullptr);
	EXPECT_EQ(view.getObserver(), nullptr);
}

TEST(Placeholders, WebViewReportsEveryLoadAsFailedBeforeReturning)
{
	pf::WebView view(0, 0, 100, 100);
	RecordingWebViewObserver observer;
	EXPECT_EQ(observer.webView(), nullptr);
	view.setObserver(&observer);
	EXPECT_EQ(view.getObserver(), &observer);
	EXPECT_EQ(observer.webView(), &view);

	view.loadUrl("http://example.com/");
	// Counting straight after each call, with no event loop run in between, is what shows that the
	// report arrives before the load returns.
	ASSERT_EQ(observer.events.size(), 1u);
	view.loadLocalUrl("page.html");
	ASSERT_EQ(observer.events.size(), 2u);
	view.reload();
	ASSERT_EQ(observer.events.size(), 3u);
	for (const RecordingWebViewObserver::Event& e : observer.events)
	{
		EXPECT_EQ(e.what, "onUrlLoadCompleted");
		EXPECT_FALSE(e.success);
		// The report carries an empty URL, whatever address was asked for.
		EXPECT_EQ(e.url, "");
		EXPECT_EQ(e.view, &view);
	}
	view.show();
	view.hide();
	EXPECT_EQ(observer.events.size(), 3u);

	// Setting null later keeps the observer.
	view.setObserver(nullptr);
	EXPECT_EQ(view.getObserver(), &observer);
	view.reload();
	EXPECT_EQ(observer.events.size(), 4u);
}

TEST(Placeholders, WebViewObserverMovesToTheViewItIsSetOn)
{
	pf::WebView first(0, 0, 1, 1);
	pf::WebView second(0, 0, 1, 1);
	RecordingWebViewObserver observer;
	first.setObserver(&observer);
	second.setObserver(&observer);
	EXPECT_EQ(observer.webView(), &second);
	// The first view still keeps it and reports its view as the observer's.
	first.loadUrl("x:y");
	// The observer holds one view, the last it was set on, while each view holds its own observer.
	// So the load on the first view still reaches the observer, but the event names the second.
	ASSERT_EQ(observer.events.size(), 1u);
	EXPECT_EQ(observer.events[0].view, &second);
}

TEST(WebViewSeam, GivenImplementationReceivesEveryOperation)
{
	// The raw pointer is kept to inspect the calls and to play the page's part later; the test
	// itself never deletes it.
	RecordingWebViewImpl* impl = new RecordingWebViewImpl(1, 2, 3, 4);
	pf::WebView view(impl);
	EXPECT_EQ(view.impl(), impl);
	EXPECT_EQ(view.pageLoadedCallback(), -1);
	RecordingWebViewObserver observer;
	view.setObserver(&observer);
	view.loadUrl("http://a/");
	view.loadLocalUrl("b.html");
	view.reload();
	view.show();
	view.hide();
	view.asyncExecuteJavaScript("go()");
	EXPECT_EQ(view.executeJavaScript("x"), nullptr);
	// Until this is set, the recorder answers scripts with null, as the call above expects.
	impl->hasScriptResult = true;
	impl->scriptResult = "42";
	lang::String* result = view.executeJavaScript("y");
	ASSERT_NE(result, nullptr);
	EXPECT_EQ(*result, "42");
	// The script's result belongs to the caller.
	delete result;
	EXPECT_EQ(impl->calls, (std::vector<std::string>{"setObserver", "loadUrl(http://a/)", "loadLocalUrl(b.html)",
		"reload()", "show()", "hide()", "asyncExecuteJavaScript(go())", "executeJavaScript(x)", "executeJavaScript(y)"}));
	// No placeholder reports: the implementation decides.
	EXPECT_TRUE(observer.events.empty());

	// From here the events run the other way, from the implementation through the view to the
	// observer. The observer's answer to a link click, 2, must come back to the implementation.
	impl->finishLoad(true, "http://a/");
	observer.linkAnswer = 2;
	EXPECT_EQ(impl->clickLink("http://b/"), 2);
	impl->callFromPage("f(1)");
	ASSERT_EQ(observer.events.size(), 3u);
	EXPECT_EQ(observer.events[0].what, "onUrlLoadCompleted");
	EXPECT_TRUE(observer.events[0].success);
	EXPECT_EQ(observer.events[0].view, &view);
	EXPECT_EQ(observer.events[1].what, "onLinkClicked");
	EXPECT_EQ(observer.events[1].url, "http://b/");
	// For a call from the page, the event's url field holds the call's text.
	EXPECT_EQ(observer.events[2].url, "f(1)");
}

TEST(WebViewSeam, InstalledFactoryMakesViewsSupported)
{
	EXPECT_FALSE(pf::WebView::isWebViewSupported());
	{
		// The factory is in place only for this block; the checks after it show that support ends
		// and new views no longer get the recorder.
		RecordingWebViewImpl::Install install;
		EXPECT_TRUE(pf::WebView::isWebViewSupported());
		pf::WebView view(10, 20, 300, 400);
		RecordingWebViewImpl* impl = RecordingWebViewImpl::of(&view);
		EXPECT_EQ(impl->x, 10);
		EXPECT_EQ(impl->y, 20);
		EXPECT_EQ(impl->width, 300);
		EXPECT_EQ(impl->height, 400);
		view.loadUrl("http://a/");
		EXPECT_EQ(impl->calls, (std::vector<std::string>{"loadUrl(http://a/)"}));
	}
	EXPECT_FALSE(pf::WebView::isWebViewSupported());
	pf::WebView placeholder(0, 0, 1, 1);
	EXPECT_EQ(dynamic_cast<RecordingWebViewImpl*>(placeholder.impl()), nullptr);
}

TEST(WebViewSeam, MissingImplementationThrows)
{
	// The typed null selects the constructor that takes an implementation.
	EXPECT_THROW(pf::WebView(static_cast<pf::WebViewImpl*>(nullptr)), lang::Exception);
	pf::WebView::setImplFactory([](int, int, int, int) -> pf::WebViewImpl* {return nullptr;});
	EXPECT_THROW(pf::WebView(0, 0, 1, 1), lang::Exception);
	// Left installed, the null-returning factory would make later views in this process throw. The
	// checks above are EXPECT, not ASSERT, so a failed one still gets here.
	pf::WebView::setImplFactory(nullptr);
}
