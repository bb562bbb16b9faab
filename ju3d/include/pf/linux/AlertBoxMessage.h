#ifndef PF_LINUX_ALERTBOXMESSAGE_H
#define PF_LINUX_ALERTBOXMESSAGE_H

#include <string>
#include <vector>

namespace pf
{

/**
 * What the program asks of the alert box's own program: the box's title,
 * text and buttons, as one message of bytes (encode) that the box's program
 * reads back (decode). Texts are UTF-8. The box's program answers with its
 * exit status.
 */
class AlertBoxMessage
{
public:
	/** The longest title and text sent; longer ones are cut (at a character's start). */
	static constexpr size_t	MAX_TITLE = 1024;
	static constexpr size_t	MAX_TEXT = 16384;
	/** The most buttons a box has. */
	static constexpr int		MAX_BUTTONS = 8;
	/** The box program's exit status where it showed no box (also where it could not read a message). */
	static constexpr int		NOT_SHOWN = 1;
	/** The box program's exit status for an answer: this plus the pressed button's index (-1: none). */
	static constexpr int		ANSWERED = 101;

	std::string					title;
	std::string					text;
	/** At least one, at most MAX_BUTTONS, in the order shown. */
	std::vector<std::string>	buttons;
	/** The button that Return presses; -1 for none. */
	int							returnButton;
	/** The button that Escape presses; -1 for none. */
	int							escapeButton;

	AlertBoxMessage() : returnButton(-1), escapeButton(-1) {}

	/** The message's bytes, title and text cut to their longest. */
	std::string		encode() const;

	/**
	 * Reads a message from bytes that encode made: false (and the message
	 * left as it was) when they are not one, whole.
	 */
	bool			decode( const std::string& bytes );

	/**
	 * Whether the box program's exit status answers a box of buttonCount
	 * buttons: ANSWERED plus the index of one of them, or ANSWERED - 1 (its
	 * close button, where no button cancels). pressed then gets the index
	 * (-1 for none). Any other status (NOT_SHOWN, the loader's 127 where a
	 * library of the program is missing, a crash's) answers nothing.
	 */
	static bool		answered( int exitStatus, int buttonCount, int* pressed );

	/** text cut to at most size bytes, at the start of a UTF-8 character. */
	static std::string	cut( const std::string& text, size_t size );
};

} // pf

#endif
