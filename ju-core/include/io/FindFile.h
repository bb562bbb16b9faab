#ifndef IO_FINDFILE_H
#define IO_FINDFILE_H

#include "io/PathName.h"
#include "lang/Object.h"
#include "lang/Ptr.h"
#include "lang/String.h"

namespace io {

/**
 * Enumerates the paths that match a wildcard pattern ("data/ *.png"),
 * optionally in every subdirectory of the pattern's folder at any depth.
 *
 *   for (io::FindFile f(pattern, 0); f.more(); f.next())
 *     use(f.data().path);
 *
 * Order: the pattern's own folder first, then the collected subdirectories
 * from the last collected to the first; within a folder, sorted. Missing or
 * unreadable folders give no matches; only a pattern or match too long for
 * io::PathName throws.
 */
class FindFile : public lang::Object {
public:
  /** Attribute bits of a match. */
  enum {
    ATTRIB_FILE = 1,
    ATTRIB_OTHERS_WRITE = 4,
    ATTRIB_DIRECTORY = 8
  };

  /** Flag bit 0: search every subdirectory too. */
  enum { FLAG_RECURSIVE = 1 };

  /** One match. */
  struct Data {
    int attributes; ///< ATTRIB_ bits
    int time;       ///< modification time, seconds since the epoch
    int size;       ///< size in bytes (low 32 bits)
    PathName path;  ///< the matched path
  };

  /** Starts the search; the first match, if any, is current on return. */
  FindFile(const lang::String& pattern, int flags);
  ~FindFile() override;

  /** True while there is a current match. */
  bool more() const;

  /** The current match. */
  const Data& data() const;

  /** Makes the following match current. */
  void next();

  /** Whether a search with these arguments finds anything. */
  static bool isFileExist(const lang::String& pattern, int flags);

  class Impl;

private:
  lang::Ptr<Impl> m_impl;
};

} // namespace io

#endif
