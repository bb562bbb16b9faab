// The alert box's own program (ju-alert-box): a program started with its
// channel as descriptor 3 (pf::ChildProgram) reads one request there (a
// pf::AlertBoxMessage), shows the box on the X display and answers with its
// exit status. It ends as soon as anything more arrives on the channel or
// the program that started it ends, and so does SDL's own child of it.
#include "AlertBoxFocus.h"

#include <pf/linux/AlertBoxLayout.h>
#include <pf/linux/AlertBoxMessage.h>
#include <pf/linux/ChildProgram.h>

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using pf::AlertBoxLayout;
using pf::AlertBoxMessage;

const int CHANNEL = pf::ChildProgram::CHANNEL;

/** The longest request read: the longest that a message holds. */
const size_t MAX_REQUEST = 4096 + AlertBoxMessage::MAX_TITLE + AlertBoxMessage::MAX_TEXT +
	size_t(AlertBoxMessage::MAX_BUTTONS) * AlertBoxMessage::MAX_TITLE;

/** The font that SDL's box on X asks for, in which it lays out its lines. */
const char BOX_FONT[] = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
/** Where that font cannot be had: a width and height of a character to break lines by. */
const int NO_FONT_CHARACTER_WIDTH = 16;
const int NO_FONT_HEIGHT = 20;

/** The widest text line of a box, in pixels, however wide the screen. */
const int READING_WIDTH = 600;
/** What the box keeps free between itself and each edge of the screen (a window manager's frame). */
const int SCREEN_MARGIN = 32;

/**
 * The X library's I/O error handler, in this process and in SDL's child of
 * it: the display's connection was lost (the server went, or the box's
 * client was killed). The library's own prints its message and ends the
 * process; this one ends it quietly, as not shown, so that the program that
 * asked for the box writes the alert where it writes any box not answered.
 */
int connectionLost( Display* )
{
	::_exit(AlertBoxMessage::NOT_SHOWN);
}

/** This process, once it read its request; its children (SDL's) end with it. */
pid_t s_box = 0;

[[noreturn]] void notShown()
{
	::_exit(AlertBoxMessage::NOT_SHOWN);
}

/** In a child of this process (SDL's, which shows the box): it ends with this one. */
void childStarts()
{
	if (s_box == 0)
		return;
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	if (::getppid() != s_box)
		::_exit(AlertBoxMessage::NOT_SHOWN); // this process ended before the line above
}

/**
 * This process ends with the program that started it (the one at the other
 * end of the channel): false when that one ended already, or is not this
 * process's parent.
 */
bool endsWithTheProgram()
{
	struct ucred peer;
	socklen_t size = sizeof(peer);
	if (::getsockopt(CHANNEL, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof(peer))
		return false;
	// No program that the libraries start (D-Bus's launcher) takes it along.
	if (::fcntl(CHANNEL, F_SETFD, FD_CLOEXEC) != 0)
		return false;
	::prctl(PR_SET_PDEATHSIG, SIGKILL);
	return ::getppid() == peer.pid;
}

/** The request: the channel's first packet; false when there is none (the program ended) or it is no request. */
bool receive( AlertBoxMessage* message )
{
	ssize_t size;
	while ((size = ::recv(CHANNEL, nullptr, 0, MSG_PEEK | MSG_TRUNC)) < 0 && errno == EINTR)
		;
	if (size <= 0 || size_t(size) > MAX_REQUEST)
		return false;
	std::string bytes(size_t(size), '\0');
	ssize_t read;
	while ((read = ::recv(CHANNEL, &bytes[0], bytes.size(), 0)) < 0 && errno == EINTR)
		;
	return read == size && message->decode(bytes);
}

/**
 * From here on, anything that arrives on the channel, or the program's end
 * going, ends this process (SIGKILL as the signal that the system sends the
 * channel's owner). False when that cannot be had, or it came already.
 */
bool endsOnTheChannel()
{
	const int flags = ::fcntl(CHANNEL, F_GETFL);
	if (flags < 0 || ::fcntl(CHANNEL, F_SETOWN, ::getpid()) != 0 || ::fcntl(CHANNEL, F_SETSIG, SIGKILL) != 0 ||
		::fcntl(CHANNEL, F_SETFL, flags | O_ASYNC) != 0)
		return false;
	// What came before the line above raised no signal: it is here.
	pollfd channel = {CHANNEL, POLLIN, 0};
	return ::poll(&channel, 1, 0) == 0;
}

/**
 * The text broken into lines such that the box lies within the first
 * display (where SDL puts it): at most READING_WIDTH wide, or as wide as
 * the display holds with the box's margins, and as many lines as its
 * height holds. The box is two line heights wider than its longest line
 * and as tall as its lines and two more, and four of the font's heights
 * for its buttons; a line is the font's height and two pixels.
 */
std::string laidOut( const std::string& text )
{
	SDL_Rect screen;
	if (SDL_GetDisplayBounds(0, &screen) != 0)
		return text;
	Display* display = XOpenDisplay(nullptr);
	if (!display)
		return text;
	char** missing = nullptr;
	int missingCount = 0;
	char* drawn = nullptr;
	XFontSet font = XCreateFontSet(display, BOX_FONT, &missing, &missingCount, &drawn);
	if (missing)
		XFreeStringList(missing);
	AlertBoxLayout::Measure measure;
	int fontHeight = NO_FONT_HEIGHT;
	if (font)
	{
		measure = [font] (const std::string& line)
		{
			XRectangle ink, logical;
			Xutf8TextExtents(font, line.data(), int(line.size()), &ink, &logical);
			return int(logical.width);
		};
		fontHeight = std::max(1, int(XExtentsOfFontSet(font)->max_logical_extent.height));
	}
	else
	{
		measure = [] (const std::string& line) {return int(line.size()) * NO_FONT_CHARACTER_WIDTH;};
	}
	const int lineHeight = fontHeight + 2;
	const int width = std::min(READING_WIDTH, screen.w - 2 * SCREEN_MARGIN - 2 * lineHeight);
	const int lines = (screen.h - 2 * SCREEN_MARGIN - 4 * fontHeight) / lineHeight - 2;
	const std::string broken = AlertBoxLayout::joined(AlertBoxLayout::lines(text, std::max(1, width),
		std::max(1, lines), measure));
	if (font)
		XFreeFontSet(display, font);
	XCloseDisplay(display);
	return broken;
}

} // namespace

int main( int, char** )
{
	AlertBoxMessage message;
	if (!endsWithTheProgram() || !receive(&message) || !endsOnTheChannel())
		notShown();
	s_box = ::getpid();
	if (::pthread_atfork(nullptr, nullptr, &childStarts) != 0)
		notShown();

	// The box as the game's own SDL showed it: on X, the program's
	// termination signals left at their default actions.
	SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
		notShown();
	XSetIOErrorHandler(&connectionLost);
	// The locale's characters, as the box reads them.
	std::setlocale(LC_ALL, "");
	const std::string text = laidOut(message.text);

	std::vector<SDL_MessageBoxButtonData> buttons;
	for (size_t i = 0; i < message.buttons.size(); ++i)
	{
		SDL_MessageBoxButtonData button = {};
		button.flags = (int(i) == message.returnButton ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0) |
			(int(i) == message.escapeButton ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
		button.buttonid = int(i);
		button.text = message.buttons[i].c_str();
		buttons.push_back(button);
	}
	// Title and message: the box's caption and its text.
	SDL_MessageBoxData data = {};
	data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
	data.window = nullptr;
	data.title = message.title.c_str();
	data.message = text.c_str();
	data.numbuttons = int(buttons.size());
	data.buttons = buttons.data();
	data.colorScheme = nullptr;
	int pressed = -1;
	bool shown;
	{
		// Without a window manager, the box takes the keys (and gives them back).
		pf::AlertBoxFocus focus(message.title);
		shown = SDL_ShowMessageBox(&data, &pressed) >= 0 && pressed >= -1 && pressed < int(buttons.size());
	}
	if (!shown)
		notShown();
	// Its close button (the window manager's) cancels, as Escape does,
	// where a button cancels; elsewhere it presses none.
	if (pressed == -1 && message.escapeButton >= 0)
		pressed = message.escapeButton;
	// Nothing to flush or close: the system takes the display's connection.
	::_exit(AlertBoxMessage::ANSWERED + pressed);
}
