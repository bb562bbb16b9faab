// io::PathName on arbitrary text: the input is split at its first zero byte
// into a folder and a name. Parsing must end in a path or an io::IOException,
// and every part must fit in the path's buffer.
#include "io/IOException.h"
#include "io/PathName.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(const io::PathName& p) {
  if (p.used() > io::PathName::BUFFER_SIZE)
    std::abort();
  lang::String full = p.toString();
  lang::String name = p.filename();
  if (name.length() > full.length())
    std::abort();
  if (std::strcmp(full.c_str() + full.length() - name.length(), name.c_str()) != 0)
    std::abort();
  if (std::strchr(full.c_str(), '\\'))
    std::abort();
  io::PathName parent = p.parent();
  if (parent.toString().length() >= full.length() && full.length() > 0)
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t zero = text.find('\0');
  std::string first = text.substr(0, zero);
  std::string second = zero == std::string::npos ? std::string() : text.substr(zero + 1);
  second = second.substr(0, second.find('\0'));

  try {
    check(io::PathName(lang::String(first.c_str())));
  } catch (const io::IOException&) {
  }
  try {
    check(io::PathName(lang::String(first.c_str()), lang::String(second.c_str())));
  } catch (const io::IOException&) {
  }
  try {
    check(io::PathName(first.c_str(), second.c_str()));
  } catch (const io::IOException&) {
  }
  try {
    io::PathName a(first.c_str());
    io::PathName b(second.c_str());
    io::PathName joined(a, b);
    check(joined);
    io::PathName copy = joined;
    copy.parse(copy.c_str(), b.c_str());
    check(copy);
  } catch (const io::IOException&) {
  }
  return 0;
}
