#include <pf/linux/AlertBoxMessage.h>

#include <cstdint>

namespace pf
{

namespace
{

// The message: a mark, then title, text, the button count, each button,
// the Return and the Escape button; a text is its length and its bytes,
// a number 4 bytes, least significant first.
const char MARK[] = "alert box 1\n";
const size_t MARK_SIZE = sizeof(MARK) - 1;

void putNumber( std::string* out, int32_t value )
{
	const uint32_t bits = uint32_t(value);
	for (int i = 0; i < 4; ++i)
		out->push_back(char((bits >> (8 * i)) & 0xFF));
}

void putText( std::string* out, const std::string& text )
{
	putNumber(out, int32_t(text.size()));
	out->append(text);
}

/** Reads what encode wrote, from a position on; each read fails once the bytes end. */
class Reader
{
public:
	explicit Reader( const std::string& bytes ) : m_bytes(bytes), m_at(0) {}

	bool number( int32_t* value )
	{
		if (m_bytes.size() - m_at < 4)
			return false;
		uint32_t bits = 0;
		for (int i = 0; i < 4; ++i)
			bits |= uint32_t(static_cast<unsigned char>(m_bytes[m_at + size_t(i)])) << (8 * i);
		m_at += 4;
		*value = int32_t(bits);
		return true;
	}

	bool text( std::string* value, size_t longest )
	{
		int32_t size = 0;
		if (!number(&size) || size < 0 || size_t(size) > longest || m_bytes.size() - m_at < size_t(size))
			return false;
		value->assign(m_bytes, m_at, size_t(size));
		m_at += size_t(size);
		return true;
	}

	bool mark()
	{
		if (m_bytes.compare(0, MARK_SIZE, MARK) != 0)
			return false;
		m_at = MARK_SIZE;
		return true;
	}

	bool atEnd() const	{return m_at == m_bytes.size();}

private:
	const std::string&	m_bytes;
	size_t				m_at;
};

/** The name of a button is as long as a title at most. */
const size_t MAX_BUTTON_NAME = AlertBoxMessage::MAX_TITLE;

} // namespace

std::string AlertBoxMessage::cut( const std::string& text, size_t size )
{
	if (text.size() <= size)
		return text;
	size_t end = size;
	// Back over continuation bytes (10xxxxxx) to the start of a character.
	while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
		--end;
	return text.substr(0, end);
}

std::string AlertBoxMessage::encode() const
{
	std::string out(MARK, MARK_SIZE);
	putText(&out, cut(title, MAX_TITLE));
	putText(&out, cut(text, MAX_TEXT));
	putNumber(&out, int32_t(buttons.size()));
	for (const std::string& button : buttons)
		putText(&out, cut(button, MAX_BUTTON_NAME));
	putNumber(&out, returnButton);
	putNumber(&out, escapeButton);
	return out;
}

bool AlertBoxMessage::decode( const std::string& bytes )
{
	Reader in(bytes);
	AlertBoxMessage read;
	int32_t count = 0;
	if (!in.mark() || !in.text(&read.title, MAX_TITLE) || !in.text(&read.text, MAX_TEXT) || !in.number(&count) ||
		count < 1 || count > MAX_BUTTONS)
		return false;
	read.buttons.resize(size_t(count));
	for (std::string& button : read.buttons)
		if (!in.text(&button, MAX_BUTTON_NAME))
			return false;
	int32_t returnButton = 0, escapeButton = 0;
	if (!in.number(&returnButton) || !in.number(&escapeButton) || !in.atEnd() ||
		returnButton < -1 || returnButton >= count || escapeButton < -1 || escapeButton >= count)
		return false;
	read.returnButton = returnButton;
	read.escapeButton = escapeButton;
	*this = read;
	return true;
}

bool AlertBoxMessage::answered( int exitStatus, int buttonCount, int* pressed )
{
	if (exitStatus < ANSWERED - 1 || exitStatus >= ANSWERED + buttonCount)
		return false;
	*pressed = exitStatus - ANSWERED;
	return true;
}

} // pf
