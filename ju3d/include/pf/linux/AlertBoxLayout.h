#ifndef PF_LINUX_ALERTBOXLAYOUT_H
#define PF_LINUX_ALERTBOXLAYOUT_H

#include <functional>
#include <string>
#include <vector>

namespace pf
{

/**
 * An alert box's text broken into lines that a width holds, so that the
 * box, which is as wide as its longest line, fits the screen.
 */
class AlertBoxLayout
{
public:
	/** The width of a line of text (UTF-8) in the box's font, in pixels. */
	typedef std::function<int(const std::string&)>	Measure;

	/** What ends a text that has more lines than the box holds. */
	static const char* const	MORE;

	/**
	 * The lines of text, each at most width pixels wide as measure tells,
	 * and at most maxLines of them (at least one). A line ends where the
	 * text has a line break ("\n", or "\r\n"); a longer one breaks at
	 * spaces (the space at a break goes), and a word that alone is wider
	 * (a long path, say) breaks within: after its last "/" that the line
	 * holds, else after its last character that the line holds (at least
	 * one). A text with more lines ends its last line with MORE.
	 */
	static std::vector<std::string>	lines( const std::string& text, int width, int maxLines,
		const Measure& measure );

	/** The lines joined with "\n". */
	static std::string				joined( const std::vector<std::string>& lines );
};

} // pf

#endif
