#ifndef IO_PATHNAME_H
#define IO_PATHNAME_H

#include "lang/String.h"

namespace io {

/**
 * A path value split into drive, directory, base name and suffix, kept in
 * one fixed 500-byte buffer (no heap allocation).
 *
 * Parsing joins an optional second part with "/", turns backslashes into
 * "/" and folds "." and ".." segments ("a/b/../c" is "a/c"; a leading ".."
 * stops the folding). The string constructors refuse paths of more than 249
 * characters, and the buffer limits a path of directory, base name and
 * suffix to 247 characters; both throw io::IOException. The messages name
 * the paths whole, escaped (lang::printable): a line that gives such a
 * message bounds it where it is written (lang::boundedLine).
 *
 * PathName is a path value, not a sandbox: joining a name onto a folder
 * does not keep the result inside that folder (".." segments climb out of
 * it; with an empty folder an absolute name stays absolute, and a drive
 * such as "c:" survives the join). Callers that join names from outside
 * the program (scripts, data files, network replies) onto a root must
 * refuse ".." segments and absolute names themselves.
 */
class PathName {
public:
  /** Size of the buffer from which all parts are carved. */
  static constexpr int BUFFER_SIZE = 500;
  /** Longest path the string constructors accept. */
  static constexpr int MAX_PATH_LENGTH = 249;

  /** All parts empty. */
  PathName();

  /** Parses path (limited only by the buffer). */
  explicit PathName(const char* path);

  /** Parses the join of directory and name (limited only by the buffer). */
  PathName(const char* directory, const char* name);

  /**
   * Parses path.
   * @exception io::IOException "Too long path name: \"{0}\"" beyond 249 characters.
   */
  PathName(const lang::String& path);

  /**
   * Parses the join of directory and name.
   * @exception io::IOException "Too long path name: \"{0}\" and \"{1}\"" when the
   *   directory has more than 249 characters or the name more than 252 minus
   *   the directory's length.
   */
  PathName(const lang::String& directory, const lang::String& name);

  /** Parses the join of the two full paths. */
  PathName(const PathName& directory, const PathName& name);

  PathName(const PathName& other);
  PathName& operator=(const PathName& other);

  /** The full path. */
  lang::String toString() const { return lang::String(m_path); }
  /** The drive ("c:"), empty when there is none. */
  lang::String drive() const { return lang::String(m_drive); }
  /** The directory with its trailing "/", empty when there is none. */
  lang::String directory() const { return lang::String(m_dir); }
  /** The file name without its suffix. */
  lang::String basename() const { return lang::String(m_basename); }
  /** The suffix with its ".", empty when there is none. */
  lang::String suffix() const { return lang::String(m_suffix); }
  /** Base name followed by suffix. */
  lang::String filename() const;

  /**
   * The full path with one trailing "/" removed, cut before its last "/"
   * (the empty path when it has none): the parent of a/b/c.png is a/b, of
   * a/b/ it is a, of c.png the empty path.
   */
  PathName parent() const;

  /** The full path as a C string (valid while the object lives unchanged). */
  const char* c_str() const { return m_path; }

  /** Parses first joined with second (second may be null). */
  void parse(const char* first, const char* second);

  /** Bytes of the buffer in use. */
  int used() const { return m_used; }

private:
  char* m_path;
  char* m_drive;
  char* m_dir;
  char* m_basename;
  char* m_suffix;
  int m_used;
  char m_buffer[BUFFER_SIZE];

  /** Carves bytes from the buffer; throws the buffer-overflow message when they do not fit. */
  char* allocate(int bytes);
  char* allocateCopy(const char* begin, const char* end);
  [[noreturn]] void overflow(long long wouldUse) const;
  void rebase(const PathName& other);
};

} // namespace io

#endif
