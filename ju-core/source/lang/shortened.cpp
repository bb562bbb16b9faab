#include "lang/shortened.h"

#include "lang/printable.h"

#include <vector>

namespace lang {

namespace {

/** "…" in UTF-8. */
const char ELLIPSIS[] = "\xe2\x80\xa6";
const int ELLIPSIS_BYTES = 3;

/** The length of the character or escape that begins at p (printable's output: never past end). */
int unitAt(const unsigned char* p, const unsigned char* end) {
  int n = 1;
  if (p[0] == '\\' && end - p >= 2) {
    if (p[1] == 'x')
      n = 4;
    else if (p[1] == 'u') {
      n = 2;
      while (p + n < end && p[n - 1] != '}')
        ++n;
    } else
      n = 2;
  } else if (p[0] >= 0xf0) {
    n = 4;
  } else if (p[0] >= 0xe0) {
    n = 3;
  } else if (p[0] >= 0xc0) {
    n = 2;
  }
  return end - p < n ? int(end - p) : n;
}

} // namespace

String shortened(const String& printableText, int limit) {
  const int length = printableText.length();
  if (length <= limit)
    return printableText;
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(printableText.c_str());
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
  String out(printableText.c_str(), headBytes);
  out.append(ELLIPSIS, ELLIPSIS_BYTES);
  out.append(printableText.c_str() + tailFrom, length - tailFrom);
  return out;
}

String shownPath(const String& path) {
  return shortened(printable(path), PATH_BYTES);
}

String shownReason(const String& reason) {
  return shortened(reason, REASON_BYTES);
}

} // namespace lang
