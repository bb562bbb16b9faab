/*
 * Finds the files that match a wildcard pattern, in one folder or in all the folders below it too.
 * The whole search runs in Impl's constructor: the folders are collected in m_dirs, then each is
 * globbed and its matches are appended to one m_glob. Afterwards next only moves m_index along
 * that list and loads m_data through fill. An empty m_glob marks the end, which is what more
 * tests, so data is meaningful only while more returns true.
 */
#include "io/FindFile.h"

#include "lang/Array.h"
#include "lang/Debug.h"

#include <cerrno>
#include <cstring>
#include <glob.h>
#include <sys/stat.h>

namespace io {

namespace {

// A nonzero result would make glob stop at the first folder it cannot read.
int globErrorFunc(const char* path, int error) {
  lang::Debug::printf("error_func(%d): %s\n", error, path);
  return 0; // go on
}

// The first 249 characters of a search pattern.
lang::String cutPattern(const PathName& p) {
  lang::String s = p.toString();
  if (s.length() > PathName::MAX_PATH_LENGTH)
    s = lang::String(s.c_str(), PathName::MAX_PATH_LENGTH);
  return s;
}

// Must follow the failed call directly, before anything else can change errno; it leaves errno at
// 0 unless it was 0 already.
void reportErrno(const char* path) {
  switch (errno) {
  case 0:
    return;
  case ENOENT:
    lang::Debug::printf("Path has empty component: %s\n", path);
    break;
  case ENOMEM:
    lang::Debug::printf("Out of memory with: %s\n", path);
    break;
  case EACCES:
    lang::Debug::printf("Access denied: %s\n", path);
    break;
  case EFAULT:
    lang::Debug::printf("Bad address with: %s\n", path);
    break;
  case ENOTDIR:
    lang::Debug::printf("Path has invalid component: %s\n", path);
    break;
  case ELOOP:
    lang::Debug::printf("Too many symlinks with: %s\n", path);
    break;
  case ENAMETOOLONG:
    lang::Debug::printf("Name too long: %s\n", path);
    break;
  default:
    break;
  }
  errno = 0;
}

} // namespace

class FindFile::Impl : public lang::Object {
public:
  lang::String m_namePattern;
  lang::String m_currentDir;
  int m_flags;
  lang::Array<lang::String> m_dirs;
  Data m_data;
  int m_index;
  glob_t m_glob;
  int m_globFlags;

  Impl(const lang::String& pattern, int flags) : m_flags(flags), m_data(), m_index(0), m_glob(), m_globFlags(GLOB_MARK) {
    m_data.attributes = 0;
    m_data.time = 0;
    m_data.size = 0;
    PathName p(pattern);
    m_namePattern = p.filename();
    m_currentDir = p.parent().toString();
    // GLOB_MARK lasts only in a search without FLAG_RECURSIVE, because listSubdirectories ends in
    // resetGlob, which clears m_globFlags.
    if (flags & FLAG_RECURSIVE)
      listSubdirectories(m_currentDir);
    // Folders are taken from the end of m_dirs, so the starting folder, added last, is searched
    // first. With a/b, a/c and a/b/d below a, the list is a/b, a/c, a/b/d, a and the matches come
    // from a, a/b/d, a/c, a/b.
    m_dirs.add(m_currentDir);
    next();
  }

  ~Impl() override { freeMatches(); }

  // Zeroing the record makes a second call harmless and gives glob a fresh start without
  // GLOB_APPEND.
  void freeMatches() {
    if (m_glob.gl_pathv)
      globfree(&m_glob);
    std::memset(&m_glob, 0, sizeof(m_glob));
  }

  // Zeroes the glob record, flags included.
  void resetGlob() {
    freeMatches();
    m_globFlags = 0;
  }

  // Without a match at i, m_data keeps its former values. When stat fails, as for a dangling link,
  // the path is still set, with zero attributes, time and size.
  void fill(size_t i) {
    if (m_glob.gl_pathc == 0 || i >= m_glob.gl_pathc)
      return;
    const char* match = m_glob.gl_pathv[i];
    struct stat st;
    if (stat(match, &st) == 0) {
      int attrib = (st.st_mode & S_IWOTH) ? ATTRIB_OTHERS_WRITE : 0;
      if (S_ISREG(st.st_mode))
        attrib += ATTRIB_FILE;
      else if (S_ISDIR(st.st_mode))
        attrib += ATTRIB_DIRECTORY;
      m_data.attributes = attrib;
      m_data.time = static_cast<int>(st.st_mtime);
      m_data.size = static_cast<int>(static_cast<unsigned long long>(st.st_size) & 0xFFFFFFFFu);
    } else {
      m_data.attributes = 0;
      m_data.time = 0;
      m_data.size = 0;
    }
    m_data.path = PathName(lang::String(match));
  }

  void next() {
    // Later calls end here while matches remain. On the last match the list is freed below, and as
    // m_dirs is empty by then, more turns false.
    if (m_glob.gl_pathc > 0 && static_cast<size_t>(m_index) + 1 < m_glob.gl_pathc) {
      ++m_index;
      fill(static_cast<size_t>(m_index));
      return;
    }
    if (static_cast<size_t>(m_index) + 1 == m_glob.gl_pathc)
      freeMatches();
    while (m_dirs.m_size > 0) {
      m_currentDir = m_dirs.m_a[m_dirs.m_size - 1];
      m_dirs.resize(m_dirs.m_size - 1);
      lang::String pattern = cutPattern(PathName(m_currentDir, m_namePattern));
      // Appending is allowed only onto a list that an earlier glob has filled. m_index is still 0
      // during this loop, so fill loads the first match of the joined list.
      if (m_glob.gl_pathc > 0)
        m_globFlags |= GLOB_APPEND;
      int flags = m_globFlags;
      if (!(flags & GLOB_APPEND) && m_glob.gl_pathv)
        freeMatches(); // an empty list from a failed search
      glob(pattern.c_str(), flags, globErrorFunc, &m_glob);
      fill(static_cast<size_t>(m_index));
    }
  }

  void listSubdirectories(const lang::String& dir) {
    lang::String pattern = cutPattern(PathName(dir, lang::String("*")));
    int rc = glob(pattern.c_str(), m_globFlags, nullptr, &m_glob);
    if (rc != 0 && rc != GLOB_NOMATCH) {
      resetGlob();
      return;
    }
    // Deeper calls add to the same m_dirs, so first and last fence off the folders found at this
    // level; without them a grandchild would be visited twice.
    int first = m_dirs.m_size;
    for (size_t i = 0; i < m_glob.gl_pathc; ++i) {
      const char* match = m_glob.gl_pathv[i];
      // Only a failed stat has an errno of its own; one left from earlier calls is not this entry's.
      struct stat st;
      if (stat(match, &st) != 0)
        reportErrno(match);
      else if (S_ISDIR(st.st_mode))
        m_dirs.add(PathName(lang::String(match)).toString());
    }
    // The recursion below globs into the same m_glob, so this level's matches must be released
    // first.
    freeMatches();
    errno = 0;
    int last = m_dirs.m_size;
    for (int i = first; i < last; ++i) {
      // Copied because the recursive call adds to m_dirs, which may move its elements.
      lang::String sub = m_dirs.m_a[i];
      listSubdirectories(sub);
    }
    resetGlob();
  }
};

FindFile::FindFile(const lang::String& pattern, int flags) : m_impl(new Impl(pattern, flags)) {}

FindFile::~FindFile() {}

bool FindFile::more() const { return m_impl->m_glob.gl_pathc > 0; }

const FindFile::Data& FindFile::data() const { return m_impl->m_data; }

void FindFile::next() { m_impl->next(); }

bool FindFile::isFileExist(const lang::String& pattern, int flags) { return FindFile(pattern, flags).more(); }

} // namespace io
