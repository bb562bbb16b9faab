/*
 * Holds a path and its parts in one fixed buffer inside the object. parse joins an optional
 * directory and name, turns backslashes into slashes, folds dot segments and then stores
 * terminated copies of the drive, directory, base name and suffix behind the full path. The part
 * pointers refer to the object's own buffer, so copying goes through rebase, which moves them to
 * the new one. Running out of buffer throws an IOException.
 */
#include "io/PathName.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/printable.h"
#include "lang/throwError.h"

#include <cstring>

namespace io {

namespace {

// Removes "." and ".." segments in place, scanning once from the start.
void removeDotSegments(char* p) {
  size_t i = 0;
  while (p[i] != 0 && p[i + 1] != 0) {
    if (p[i] == '.' && p[i + 1] == '/') {
      // "./", or a segment ending in ".": remove from after the previous "/".
      long j = static_cast<long>(i);
      while (j >= 0 && p[j] != '/')
        --j;
      size_t from = static_cast<size_t>(j + 1);
      std::memmove(p + from, p + i + 2, std::strlen(p + i + 2) + 1);
      i = from;
    } else if (p[i] == '.' && p[i + 1] == '.' && p[i + 2] != 0) {
      // "a/b/../c" folds at i = 4: the segment "b/" and the "../" are removed, leaving "a/c", and
      // the scan goes on at index 2.
      if (i == 0)
        break; // a leading ".." cannot be folded: leave the rest as it is
      // Remove the segment before the "..", the ".." and the byte after it.
      long j = static_cast<long>(i) - 1;
      while (j >= 0 && p[j] != '/')
        --j;
      if (j >= 0) {
        --j;
        while (j >= 0 && p[j] != '/')
          --j;
      }
      size_t from = static_cast<size_t>(j + 1);
      std::memmove(p + from, p + i + 3, std::strlen(p + i + 3) + 1);
      i = from;
    } else {
      ++i;
    }
  }
}

size_t lengthOf(const lang::String& s) { return std::strlen(s.c_str()); }

} // namespace

// The other constructors, except the copy constructor, delegate here first, so the pointers and
// m_used are valid before the real parse or an error.
PathName::PathName() : m_path(nullptr), m_drive(nullptr), m_dir(nullptr), m_basename(nullptr), m_suffix(nullptr), m_used(0) {
  parse("", nullptr);
}

PathName::PathName(const char* path) : PathName() { parse(path, nullptr); }

PathName::PathName(const char* directory, const char* name) : PathName() { parse(directory, name); }

PathName::PathName(const lang::String& path) : PathName() {
  // Checked before parse so that the message can still show the path that was refused.
  if (lengthOf(path) > static_cast<size_t>(MAX_PATH_LENGTH))
    lang::throwError(IOException(lang::Format("Too long path name: \"{0}\"", lang::printable(path))));
  parse(path.c_str(), nullptr);
}

PathName::PathName(const lang::String& directory, const lang::String& name) : PathName() {
  size_t dirLen = lengthOf(directory);
  size_t nameLen = lengthOf(name);
  if (dirLen > static_cast<size_t>(MAX_PATH_LENGTH) || nameLen + dirLen > 252)
    lang::throwError(IOException(lang::Format("Too long path name: \"{0}\" and \"{1}\"", lang::printable(directory),
                                                  lang::printable(name))));
  parse(directory.c_str(), name.c_str());
}

PathName::PathName(const PathName& directory, const PathName& name) : PathName() {
  parse(directory.m_path, name.m_path);
}

PathName::PathName(const PathName& other) { rebase(other); }

PathName& PathName::operator=(const PathName& other) {
  if (this != &other)
    rebase(other);
  return *this;
}

// Each pointer is carried over as an offset into the buffer; copying the pointers themselves would
// leave them aimed at the other object. Only the bytes in use are copied.
void PathName::rebase(const PathName& other) {
  m_used = other.m_used;
  std::memcpy(m_buffer, other.m_buffer, static_cast<size_t>(other.m_used));
  m_path = m_buffer + (other.m_path - other.m_buffer);
  m_drive = m_buffer + (other.m_drive - other.m_buffer);
  m_dir = m_buffer + (other.m_dir - other.m_buffer);
  m_basename = m_buffer + (other.m_basename - other.m_buffer);
  m_suffix = m_buffer + (other.m_suffix - other.m_buffer);
}

// Takes a long long because the wanted total may not fit an int.
void PathName::overflow(long long wouldUse) const {
  lang::throwError(IOException(lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                                            wouldUse, lang::printable(m_path ? m_path : ""))));
}

// Hands out the next free bytes of the buffer. Nothing is released singly; parse starts over by
// setting m_used to 0.
char* PathName::allocate(int bytes) {
  if (bytes < 0 || bytes > BUFFER_SIZE - m_used)
    overflow(static_cast<long long>(m_used) + bytes);
  char* p = m_buffer + m_used;
  m_used += bytes;
  return p;
}

// The parts need copies of their own because each must end in a zero, which cannot be put into the
// middle of the full path.
char* PathName::allocateCopy(const char* begin, const char* end) {
  int n = static_cast<int>(end - begin);
  char* p = allocate(n + 1);
  std::memcpy(p, begin, static_cast<size_t>(n));
  p[n] = 0;
  return p;
}

void PathName::parse(const char* first, const char* second) {
  // Parts of this very object are copied out first: the buffer is rebuilt below.
  char firstCopy[BUFFER_SIZE];
  char secondCopy[BUFFER_SIZE];
  if (first && first >= m_buffer && first < m_buffer + BUFFER_SIZE) {
    std::strncpy(firstCopy, first, BUFFER_SIZE - 1);
    firstCopy[BUFFER_SIZE - 1] = 0;
    first = firstCopy;
  }
  if (second && second >= m_buffer && second < m_buffer + BUFFER_SIZE) {
    std::strncpy(secondCopy, second, BUFFER_SIZE - 1);
    secondCopy[BUFFER_SIZE - 1] = 0;
    second = secondCopy;
  }
  if (!first)
    first = "";

  size_t len = std::strlen(first);
  // A leading separator of the name is dropped if there is a directory, so "a/" and "/b" give
  // "a/b". Without a directory "/b" stays as it is.
  if (len > 0 && second && (second[0] == '/' || second[0] == '\\'))
    ++second;

  m_used = 0;
  m_path = nullptr;
  // The first byte of the buffer is a shared empty string. Parts that the path lacks keep pointing
  // at it, so they read as "" and are never null.
  char* empty = allocate(1);
  *empty = 0;
  m_path = m_drive = m_dir = m_basename = m_suffix = empty;

  size_t n = second ? std::strlen(second) : 0;
  // The 2 covers a joining slash and the terminator: "a" and "b" need 4 bytes for "a/b". The sum
  // is tested as size_t before it is narrowed to int.
  size_t need = len + n + 2;
  if (need > static_cast<size_t>(BUFFER_SIZE - m_used))
    overflow(static_cast<long long>(m_used) + static_cast<long long>(need));
  char* full = allocate(static_cast<int>(need));
  std::memcpy(full, first, len);
  size_t at = len;
  if (second) {
    if (len > 0 && first[len - 1] != '/' && first[len - 1] != '\\')
      full[at++] = '/';
    std::memcpy(full + at, second, n);
    at += n;
  }
  full[at] = 0;
  for (char* c = full; *c; ++c)
    if (*c == '\\')
      *c = '/';
  removeDotSegments(full);
  m_path = full;

  // Cuts from the left: the drive ends with the first colon, the directory with the last slash,
  // and the suffix starts at the last dot. "c:/a/b.txt" gives "c:", "/a/", "b" and ".txt".
  const char* rest = full;
  const char* end = full + std::strlen(full);
  if (const char* colon = std::strchr(rest, ':')) {
    m_drive = allocateCopy(rest, colon + 1);
    rest = colon + 1;
  }
  if (const char* slash = std::strrchr(rest, '/')) {
    m_dir = allocateCopy(rest, slash + 1);
    rest = slash + 1;
  }
  if (const char* dot = std::strrchr(rest, '.')) {
    // For a name such as ".cfg" the base name stays empty and the whole name is the suffix.
    if (dot > rest)
      m_basename = allocateCopy(rest, dot);
    m_suffix = allocateCopy(dot, end);
  } else if (rest < end) {
    m_basename = allocateCopy(rest, end);
  }
}

// The suffix still has its dot, so joining the two parts restores the name.
lang::String PathName::filename() const {
  lang::String s(m_basename);
  s.append(m_suffix);
  return s;
}

// One trailing slash is ignored before the last segment is cut: "a/b/" gives "a". A path with no
// other slash gives an empty path, as does "/a".
PathName PathName::parent() const {
  // Room for any full path the buffer can hold.
  char path[BUFFER_SIZE];
  size_t len = std::strlen(m_path);
  if (len >= sizeof(path))
    len = sizeof(path) - 1;
  std::memcpy(path, m_path, len);
  path[len] = 0;
  if (len > 0 && path[len - 1] == '/')
    path[--len] = 0;
  char* slash = std::strrchr(path, '/');
  if (slash)
    *slash = 0;
  else
    path[0] = 0;
  return PathName(static_cast<const char*>(path));
}

} // namespace io
