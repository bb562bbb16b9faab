// The installed-games list evaluation over arbitrary text, with a launcher
// check that opens some names (by their first byte) and fails for the name
// "!". The evaluation must never throw, must ask only about names of entry
// objects, and must answer exactly the names it was told can be opened, in
// the order asked, joined by ",", or "" for a malformed list.
#include "InstalledGames.h"

#include <lang/Exception.h>
#include <lang/Format.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> asked;
  std::string expected;
  bool failed = false;
  InstalledGamesAnswer answer;
  try {
    answer = evaluateInstalledGames(lang::String(text.data(), int(text.size())), [&](const lang::String& name) {
      const std::string n(name.c_str());
      asked.push_back(n);
      if (n == "!") {
        failed = true;
        throw lang::Exception(lang::Format("launcher failure"));
      }
      const bool open = !n.empty() && (static_cast<unsigned char>(n[0]) & 1);
      if (open) {
        if (!expected.empty())
          expected += ",";
        expected += n;
      }
      return open;
    });
  } catch (...) {
    std::abort(); // the evaluation never throws
  }

  const std::string names(answer.names.c_str());
  if (!answer.wellFormed && !names.empty())
    std::abort();
  if (answer.wellFormed && (names != expected || failed))
    std::abort();
  if (!answer.parsed && (answer.wellFormed || !asked.empty()))
    std::abort();
  // Every name asked about comes from an entry object of its own, besides
  // the list's object: no more names than objects in the text.
  size_t objects = 0;
  for (char c : text)
    objects += c == '{';
  if (!asked.empty() && asked.size() + 1 > objects)
    std::abort();
  return 0;
}
