// The launcher's URL check on arbitrary bytes (zero bytes included). A text
// it accepts must start with a letter, hold only URL characters and reach
// the opener byte for byte; a refused one must never reach it.
#include "lang/String.h"
#include "pf/Launcher.h"
#include "pf/common/LauncherImpl.h"

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

namespace {

bool allowed(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return true;
  return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

std::string g_opened;
int g_openerCalls = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = [] {
    pf::LauncherImpl::setOpener([](const lang::String& url) {
      ++g_openerCalls;
      g_opened.assign(url.c_str(), static_cast<size_t>(url.length()));
      return true;
    });
    return true;
  }();
  (void)installed;
  if (size > 4096)
    return 0;

  const lang::String text(reinterpret_cast<const char*>(data), static_cast<int>(size));
  g_openerCalls = 0;
  g_opened.clear();
  pf::Launcher launcher;
  const bool opened = launcher.openURL(text);
  const bool accepted = pf::LauncherImpl::isAbsoluteUrl(text);
  if (opened != accepted)
    std::abort();
  if (!accepted) {
    if (g_openerCalls != 0)
      std::abort();
    return 0;
  }
  if (g_openerCalls != 1)
    std::abort();
  if (g_opened.size() != size || std::memcmp(g_opened.data(), data, size) != 0)
    std::abort();
  if (!((data[0] >= 'a' && data[0] <= 'z') || (data[0] >= 'A' && data[0] <= 'Z')))
    std::abort();
  for (size_t i = 0; i < size; ++i)
    if (!allowed(data[i]))
      std::abort();
  // Every "%" opens an escape of two hexadecimal digits.
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '%' && (i + 2 >= size || !std::isxdigit(data[i + 1]) || !std::isxdigit(data[i + 2])))
      std::abort();
  if (std::memchr(data, ':', size) == nullptr)
    std::abort();
  return 0;
}
