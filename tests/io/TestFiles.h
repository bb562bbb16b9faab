// Temporary folders and files for the io tests.
#ifndef TESTS_IO_TESTFILES_H
#define TESTS_IO_TESTFILES_H

#include "lang/String.h"
#include "lang/Throwable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testfiles {

/** A fresh folder below the system's temporary folder, removed with everything in it. */
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ju-io-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the string's own buffer. It
    // returns null on failure, and m_path is then empty.
    char* made = mkdtemp(&tmpl[0]);
    m_path = made ? made : "";
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing, which a destructor must not do; an
    // empty path means no folder was made and nothing is removed.
    std::error_code ec;
    if (!m_path.empty())
      std::filesystem::remove_all(m_path, ec);
  }
  const std::string& path() const { return m_path; }
  /** path() + "/" + name */
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
  // Owned by this object alone. Copies are deleted because the first one destroyed would remove
  // the folder the other still names.
  std::string m_path;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Creates missing parent folders, replaces an earlier file and writes by length in binary mode, so
// zero bytes and line ends stay as given. The stream closes on return, so the caller can open the
// complete file at once.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns an empty string for a file that cannot be opened as well as for an empty one.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/** The formatted message of an exception. */
inline std::string message(const lang::Throwable& e) { return e.getMessage().format().c_str(); }

// Copies by length, so a zero byte inside the text does not end it.
inline std::string str(const lang::String& s) { return std::string(s.c_str(), static_cast<size_t>(s.length())); }

} // namespace testfiles

/** Runs stmt, expects exception type T with exactly the message text. */
#define EXPECT_THROW_MSG(stmt, T, text)                                                                                \
  do {                                                                                                                 \
    bool thrown_ = false;                                                                                              \
    try {                                                                                                              \
      stmt;                                                                                                            \
    } catch (const T& e_) {                                                                                            \
      thrown_ = true;                                                                                                  \
      EXPECT_EQ(testfiles::message(e_), std::string(text));                                                            \
    }                                                                                                                  \
    EXPECT_TRUE(thrown_) << "expected " #T;                                                                            \
  } while (0)

#endif
