#include <pf/linux/AlertBoxLayout.h>

namespace pf
{

const char* const AlertBoxLayout::MORE = "...";

namespace
{

/** The position after the UTF-8 character at at. */
size_t nextCharacter( const std::string& text, size_t at )
{
	++at;
	while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
		++at;
	return at;
}

/** The lines made so far, up to one more than the box holds (the rest is not needed). */
class Lines
{
public:
	Lines( int width, size_t maxLines, const AlertBoxLayout::Measure& measure ) :
		m_width(width), m_maxLines(maxLines), m_measure(measure)
	{
	}

	bool full() const	{return m_lines.size() > m_maxLines;}

	bool fits( const std::string& line ) const	{return m_measure(line) <= m_width;}

	void add( const std::string& line )
	{
		if (!full())
			m_lines.push_back(line);
	}

	/**
	 * Where a word that the width cannot hold breaks: after its last
	 * character that the line holds (at least the first), or after the
	 * last "/" before that where that keeps at least half of it.
	 */
	size_t breakIn( const std::string& word ) const
	{
		std::vector<size_t> ends;
		for (size_t at = 0; at < word.size(); )
			ends.push_back(at = nextCharacter(word, at));
		// The longest start that fits: ends[low] fits (or is the first).
		size_t low = 0, high = ends.size();
		while (high - low > 1)
		{
			const size_t middle = low + (high - low) / 2;
			if (fits(word.substr(0, ends[middle])))
				low = middle;
			else
				high = middle;
		}
		const size_t end = ends[low];
		const size_t slash = end > 1 ? word.rfind('/', end - 2) : std::string::npos;
		if (slash != std::string::npos && slash + 1 >= end / 2)
			return slash + 1;
		return end;
	}

	/** Starts a line with word, as much of it as the width holds on each line before. */
	std::string start( std::string word )
	{
		while (!full() && !fits(word) && nextCharacter(word, 0) < word.size())
		{
			const size_t end = breakIn(word);
			add(word.substr(0, end));
			word.erase(0, end);
		}
		return word;
	}

	/** A paragraph (a line of the text) broken at spaces. */
	void paragraph( const std::string& text )
	{
		std::string line;
		bool started = false, broken = false;
		size_t at = 0;
		for (;;)
		{
			const size_t space = text.find(' ', at);
			const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
			if (!started)
			{
				// The spaces at a break go; those that start the text's line stay.
				started = !broken || !word.empty();
				if (started)
					line = start(word);
			}
			else if (fits(line + " " + word))
			{
				line += " " + word;
			}
			else
			{
				add(line);
				broken = true;
				started = !word.empty();
				if (started)
					line = start(word);
			}
			if (space == std::string::npos || full())
				break;
			at = space + 1;
		}
		if (started)
			add(line);
	}

	std::vector<std::string> done()
	{
		if (!full())
			return m_lines;
		m_lines.resize(m_maxLines);
		std::string& last = m_lines.back();
		while (!last.empty() && !fits(last + AlertBoxLayout::MORE))
		{
			size_t start = last.size() - 1;
			while (start > 0 && (static_cast<unsigned char>(last[start]) & 0xC0) == 0x80)
				--start;
			last.erase(start);
		}
		last += AlertBoxLayout::MORE;
		return m_lines;
	}

private:
	const int						m_width;
	const size_t					m_maxLines;
	const AlertBoxLayout::Measure&	m_measure;
	std::vector<std::string>		m_lines;
};

} // namespace

std::vector<std::string> AlertBoxLayout::lines( const std::string& text, int width, int maxLines,
	const Measure& measure )
{
	Lines lines(width, maxLines < 1 ? 1 : size_t(maxLines), measure);
	size_t at = 0;
	while (!lines.full())
	{
		const size_t end = text.find('\n', at);
		std::string paragraph = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
		if (!paragraph.empty() && paragraph.back() == '\r')
			paragraph.pop_back();
		lines.paragraph(paragraph);
		if (end == std::string::npos)
			break;
		at = end + 1;
	}
	return lines.done();
}

std::string AlertBoxLayout::joined( const std::vector<std::string>& lines )
{
	std::string text;
	for (size_t i = 0; i < lines.size(); ++i)
		text += (i ? "\n" : "") + lines[i];
	return text;
}

} // pf
