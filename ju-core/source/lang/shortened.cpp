#include "lang/shortened.h"

#include "lang/printable.h"

#include <vector>

namespace lang {

namespace {

/** "…" in UTF-8. */
const char ELLIPSIS[] = "\xe2\x80\xa6";
const int ELLIPSIS_BYTES = 3;

bool isHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

/**
 * The length of the escape that begins at p ("\\", "\n", "\x1B", "\u{202E}"),
 * 1 for a backslash that begins none (controlsEscaped lets backslashes pass):
 * an escape is ASCII throughout, so a unit never ends within a character.
 */
int escapeAt(const unsigned char* p, const unsigned char* end) {
  const long left = end - p;
  if (left >= 4 && p[1] == 'x' && isHexDigit(p[2]) && isHexDigit(p[3]))
    return 4;
  if (left >= 4 && p[1] == 'u' && p[2] == '{') {
    int n = 3;
    while (n < left && isHexDigit(p[n]))
      ++n;
    if (n > 3 && n < left && p[n] == '}')
      return n + 1;
  }
  if (left >= 2 && (p[1] == '\\' || p[1] == 'n' || p[1] == 'r' || p[1] == 't'))
    return 2;
  return 1;
}

/** The length of the character or escape that begins at p (escaped text: never past end). */
int unitAt(const unsigned char* p, const unsigned char* end) {
  if (p[0] == '\\')
    return escapeAt(p, end);
  int n = 1;
  if (p[0] >= 0xf0) {
    n = 4;
  } else if (p[0] >= 0xe0) {
    n = 3;
  } else if (p[0] >= 0xc0) {
    n = 2;
  }
  return end - p < n ? int(end - p) : n;
}

} // namespace

String shortened(const String& escapedText, int limit) {
  const int length = escapedText.length();
  if (length <= limit)
    return escapedText;
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(escapedText.c_str());
  const unsigned char* const end = begin + length;
  std::vector<int> starts;
  for (const unsigned char* p = begin; p < end; p += unitAt(p, end))
    starts.push_back(int(p - begin));
  const int room = limit > ELLIPSIS_BYTES ? limit - ELLIPSIS_BYTES : 0;
  // The whole units of the first half of the room, and of the rest from the end.
  size_t head = 0;
  while (head + 1 < starts.size() && starts[head + 1] <= room / 2)
    ++head;
  const int headBytes = starts[head];
  size_t tail = starts.size();
  while (tail > head && length - starts[tail - 1] <= room - headBytes)
    --tail;
  const int tailFrom = tail < starts.size() ? starts[tail] : length;
  String out(escapedText.c_str(), headBytes);
  out.append(ELLIPSIS, ELLIPSIS_BYTES);
  out.append(escapedText.c_str() + tailFrom, length - tailFrom);
  return out;
}

String shownPath(const String& path) {
  return shortened(printable(path), PATH_BYTES);
}

String shownReason(const String& reason) {
  return shortened(controlsEscaped(reason), REASON_BYTES);
}

String boundedLine(const String& prefix, const String& escapedMessage) {
  const int room = LINE_BYTES - prefix.length();
  return prefix + shortened(escapedMessage, room > 0 ? room : 0);
}

} // namespace lang
