#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>
#include <pf/common/AlertBoxImpl.h>
#include <lang/printable.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using pf::AlertBox;
using pf::AlertBoxImpl;

namespace
{

// A presenter that records what it was given and presses a chosen button.
struct ScriptedPresenter
{
	struct Shown
	{
		std::string					title;
		std::string					text;
		std::vector<std::string>	buttons;
		int							defaultButton;
		int							escapeButton;
	};
	std::vector<Shown>	shown;
	int					answer = 0;

	ScriptedPresenter()
	{
		AlertBoxImpl::setPresenter([this](const AlertBoxImpl::Request& r)
		{
			Shown s{r.title.c_str(), r.text.c_str(), {}, r.defaultButton, r.escapeButton};
			for (int i = 0; i < r.buttons.size(); ++i)
				s.buttons.push_back(r.buttons[i].c_str());
			shown.push_back(s);
			return answer;
		});
	}
	~ScriptedPresenter()
	{
		AlertBoxImpl::setPresenter(nullptr);
	}
};

struct Listener : public pf::AlertBoxListener
{
	std::vector<std::pair<AlertBox*, int> > closed;
	void alertBoxClosed( AlertBox* box, int result ) override {closed.push_back({box, result});}
};

} // namespace

TEST(AlertBox, TypesButtonsAndResults)
{
	// Escape presses the only button, or "Cancel"; none where there is neither.
	struct Case { int type; std::vector<std::string> buttons; std::vector<int> results; int escape; };
	const Case cases[] =
	{
		{0, {"Ok"}, {1}, 0},
		{1, {"Ok", "Cancel"}, {1, 2}, 1},
		{2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}, -1},
		{3, {"Yes", "No"}, {6, 7}, -1},
		{4, {"Retry", "Cancel"}, {4, 2}, 1},
	};
	ScriptedPresenter presenter;
	AlertBox box;
	for (const Case& c : cases)
	{
		for (size_t button = 0; button < c.buttons.size(); ++button)
		{
			SCOPED_TRACE("type " + std::to_string(c.type) + " button " + std::to_string(button));
			presenter.shown.clear();
			presenter.answer = int(button);
			EXPECT_EQ(box.show("Title", "Text", c.type, nullptr), c.results[button]);
			ASSERT_EQ(presenter.shown.size(), 1u);
			EXPECT_EQ(presenter.shown[0].title, "Title");
			EXPECT_EQ(presenter.shown[0].text, "Text");
			EXPECT_EQ(presenter.shown[0].buttons, c.buttons);
			EXPECT_EQ(presenter.shown[0].defaultButton, 0);
			EXPECT_EQ(presenter.shown[0].escapeButton, c.escape);
			EXPECT_EQ(AlertBoxImpl::getEscapeButton(c.type), c.escape);
		}
	}
}

TEST(AlertBox, OtherTypesAddNoButtonAndReturnOk)
{
	ScriptedPresenter presenter;
	AlertBox box;
	for (int type : {9, -1, 5, 1000})
	{
		for (int answer : {0, -1, 3})
		{
			SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(answer));
			presenter.shown.clear();
			presenter.answer = answer;
			EXPECT_EQ(box.show("t", "x", type), 1);
			ASSERT_EQ(presenter.shown.size(), 1u);
			EXPECT_TRUE(presenter.shown[0].buttons.empty());
			// The system's own button, which the presenter adds, is Escape's.
			EXPECT_EQ(presenter.shown[0].escapeButton, -1);
		}
	}
}

TEST(AlertBox, ClosedWithoutAButtonAnswersTheFirst)
{
	ScriptedPresenter presenter;
	AlertBox box;
	presenter.answer = -1;
	EXPECT_EQ(box.show("t", "x", 0), 1);
	EXPECT_EQ(box.show("t", "x", 2), 3);
	EXPECT_EQ(box.show("t", "x", 3), 6);
	EXPECT_EQ(box.show("t", "x", 4), 4);
	// An index the box does not have answers the same way.
	presenter.answer = 7;
	EXPECT_EQ(box.show("t", "x", 1), 1);
}

TEST(AlertBox, TellsTheListenerOnce)
{
	ScriptedPresenter presenter;
	AlertBox box;
	Listener listener;
	presenter.answer = 1;
	EXPECT_EQ(box.show("Question", "Retry?", 3, &listener), 7);
	ASSERT_EQ(listener.closed.size(), 1u);
	EXPECT_EQ(listener.closed[0].first, &box);
	EXPECT_EQ(listener.closed[0].second, 7);
}

TEST(AlertBox, TextIsHandedOverUnchanged)
{
	ScriptedPresenter presenter;
	AlertBox box;
	const std::string text = "Line 1\nLine 2 with %s %n {0} and UTF-8 \xc3\xa4";
	box.show("Error while initializing", text.c_str(), 0);
	ASSERT_EQ(presenter.shown.size(), 1u);
	EXPECT_EQ(presenter.shown[0].title, "Error while initializing");
	EXPECT_EQ(presenter.shown[0].text, text);
}

namespace
{

/**
 * Without a display: the system presenter's answers and what it writes to
 * standard error, each alert's text compared whole; the number of alerts
 * that did otherwise (each said on standard error).
 */
int alertsWrittenOtherwiseWithoutADisplay()
{
	unsetenv("DISPLAY");
	unsetenv("WAYLAND_DISPLAY");
	const struct
	{
		const char*	title;
		const char*	text;
		const char*	written;
	} cases[] = {
		{"Error!", "Something broke", "Error!\nSomething broke\n"},
		{"Error!\x1b]0;owned\x07", "near '\x1b[31mRAW\xff\xe2\x80\xae\r'\nin /saves\\x1B[7m",
			"Error!\\x1B]0;owned\\x07\nnear '\\x1B[31mRAW\\xFF\\u{202E}\\r'\nin /saves\\x1B[7m\n"},
	};
	int otherwise = 0;
	for (const auto& c : cases)
	{
		AlertBoxImpl::Request request;
		request.title = c.title;
		request.text = c.text;
		request.buttons.add("Ok");
		// Standard error into a file of its own, to be compared whole.
		std::FILE* file = std::tmpfile();
		const int saved = ::dup(2);
		::dup2(::fileno(file), 2);
		const int pressed = AlertBoxImpl::presentWithSystem(request);
		std::fflush(stderr);
		::dup2(saved, 2);
		::close(saved);
		std::string written;
		std::rewind(file);
		for (int ch; (ch = std::fgetc(file)) != EOF;)
			written += static_cast<char>(ch);
		std::fclose(file);
		if (pressed != -1 || written != c.written)
		{
			std::fprintf(stderr, "pressed %d, written: %s\n", pressed, lang::printable(written.c_str()).c_str());
			++otherwise;
		}
	}
	return otherwise;
}

} // namespace

// Without a display the system presenter cannot show the box: it returns and
// writes the message to standard error, its lines as they are and what is
// still raw in them escaped (a script's text quoted as it came), names
// escaped already as they are. Runs in a child process of its own.
TEST(AlertBox, SystemPresenterWithoutADisplayWritesToStandardError)
{
	EXPECT_EXIT(std::exit(alertsWrittenOtherwiseWithoutADisplay()), ::testing::ExitedWithCode(0), "");
}

TEST(AlertBox, FacadeWithoutADisplayStillAnswers)
{
	EXPECT_EXIT(
		{
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			AlertBox box;
			const int result = box.show("Title", "Text", 1);
			std::exit(result == 1 ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "Title\nText\n");
}

// Once the program was asked to end (a termination signal came before the
// box), the system presenter shows nothing and writes nothing: it answers at
// once, as a box closed without a button, and the request ends the program.
TEST(AlertBox, OnceTheProgramWasAskedToEndTheSystemPresenterShowsNothing)
{
	EXPECT_EXIT(
		{
			// Without a display the box could not show either: it would write the alert instead.
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			AlertBoxImpl::setEndAsked([] {return true;});
			AlertBoxImpl::Request request;
			request.title = "Error!";
			request.text = "Something broke";
			request.buttons.add("Ok");
			const int pressed = AlertBoxImpl::presentWithSystem(request);
			std::exit(pressed == -1 ? 0 : 1);
		},
		::testing::ExitedWithCode(0), "^$");
}
