// A caller that writes its alerts to the log itself (the shell's error
// alerts) says so, and an alert that cannot be shown is then not written to
// standard error a second time; any other alert still is (AlertBoxTest).
#include <pf/AlertBox.h>
#include <pf/common/AlertBoxImpl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using pf::AlertBox;
using pf::AlertBoxImpl;

TEST(AlertBox, ThePresenterLearnsWhetherTheCallerLoggedTheAlert)
{
	std::vector<bool> logged;
	AlertBoxImpl::setPresenter([&](const AlertBoxImpl::Request& r)
	{
		logged.push_back(r.loggedByCaller);
		return 0;
	});
	AlertBox box;
	box.show("t", "x", 0);
	box.impl()->setLoggedByCaller(true);
	box.show("t", "x", 0);
	box.impl()->setLoggedByCaller(false);
	box.show("t", "x", 0);
	AlertBoxImpl::setPresenter(nullptr);
	EXPECT_EQ((std::vector<bool>{false, true, false}), logged);
}

TEST(AlertBox, WithoutADisplayAnAlertTheCallerLoggedIsNotWrittenAgain)
{
	EXPECT_EXIT(
		{
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			AlertBox box;
			box.impl()->setLoggedByCaller(true);
			const int result = box.show("Error while initializing", "Failed to open", 0);
			std::exit(result == 1 ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "^$");
}

TEST(AlertBox, UnattendedNoBoxShowsAndTheAlertGoesToStandardErrorOnce)
{
	// A program that plays by itself: nobody would answer a box, also where
	// a display could show one; the answer comes at once, as a box closed
	// without a button.
	const struct
	{
		bool loggedByCaller;
		const char* written;
	} cases[] = {{false, "^Error while initializing\nFailed to open\n$"}, {true, "^$"}};
	for (const auto& c : cases)
		EXPECT_EXIT(
			{
				AlertBoxImpl::setAttended(false);
				AlertBox box;
				box.impl()->setLoggedByCaller(c.loggedByCaller);
				const int result = box.show("Error while initializing", "Failed to open", 1);
				std::exit(result == AlertBox::RESULT_OK ? 0 : 1);
			},
			::testing::ExitedWithCode(0), c.written) << "logged by the caller: " << c.loggedByCaller;
}
