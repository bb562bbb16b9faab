/*
 * Packs many files into one bundle file with a text index, and reads such an index back into a
 * lookup table. generateBundle appends the content of the found files one after another and writes
 * a line of bundle name, file name, offset and size for each. parseIndex turns those lines into
 * m_table entries through addFile, and the getters answer from that table by way of find. The
 * content itself is not read here: callers get the bundle path, offset and size to fetch it with.
 */
#include "io/FileBundle.h"

#include "io/DataCorruptedException.h"
#include "io/FileInputStream.h"
#include "io/FileOutputStream.h"
#include "io/FindFile.h"
#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/Integer.h"
#include "lang/throwError.h"

namespace io {

namespace {

[[noreturn]] void corrupted() { lang::throwError(DataCorruptedException(lang::Format("FileBundle corrupted"))); }

bool isSeparator(char c) { return c == ',' || c == '\n'; }

// The text of p with everything up to and including the first occurrence of root removed.
lang::String stripRoot(const lang::String& p, const lang::String& root) {
  int at = p.indexOf(root, 0);
  if (at < 0)
    return p;
  // With root "data/" the path "data/x.txt" becomes "x.txt": the match is at 0 and its length is
  // 5.
  return p.substring(at + root.length());
}

} // namespace

FileBundle::FileBundle() {}

FileBundle::~FileBundle() {}

// Splits the text in place and takes the tokens in groups of four. Both names are joined to
// directory, so lookups must use the joined, normalized path. A bad record throws, but the records
// before it are already in m_table.
void FileBundle::parseIndex(const lang::String& indexFile, const lang::String& directory) {
  lang::Array<char> text;
  {
    FileInputStream in(indexFile);
    int n = in.available();
    // One extra byte holds the terminator that the scan below stops at.
    text.resize(n + 1, 0);
    in.read(text.m_a, n);
    text.m_a[n] = 0;
  }

  // Tokens: runs of bytes between commas and line feeds, up to the first zero byte.
  lang::Array<const char*> tokens;
  // The tokens point into text, so text must not be resized while they are in use.
  char* p = text.m_a;
  for (;;) {
    // Runs of separators count as one, so an empty field yields no token and shifts the fields
    // after it.
    while (*p && isSeparator(*p))
      ++p;
    if (!*p)
      break;
    tokens.add(p);
    while (*p && !isSeparator(*p))
      ++p;
    if (!*p)
      break;
    *p++ = 0;
  }
  if (tokens.m_size == 0)
    corrupted();

  // An incomplete last group is an error: with 6 tokens, i = 4 needs token 7 and fails.
  for (int i = 0; i < tokens.m_size; i += 4) {
    if (i + 3 >= tokens.m_size)
      corrupted();
    lang::String bundle = PathName(directory, lang::String(tokens.m_a[i])).toString();
    lang::String name = PathName(directory, lang::String(tokens.m_a[i + 1])).toString();
    int offset = lang::Integer::parse(tokens.m_a[i + 2]);
    int size = lang::Integer::parse(tokens.m_a[i + 3]);
    if (offset < 0 || size < 0)
      corrupted();
    addFile(name, bundle, offset, size);
  }
}

void FileBundle::addFile(const lang::String& name, const lang::String& bundle, int offset, int size) {
  m_table.put(name, FileDescriptor(bundle, offset, size));
}

bool FileBundle::containsFile(const lang::String& name) const { return m_table.containsKey(name); }

// The single place where a missing name becomes an exception; the three getters rely on it. The
// name must equal the stored key exactly.
const FileDescriptor& FileBundle::find(const lang::String& name) const {
  if (!m_table.containsKey(name))
    lang::throwError(lang::Exception(lang::Format("File not found in bundle")));
  return m_table.get(name);
}

int FileBundle::getOffset(const lang::String& name) const { return find(name).offset; }

int FileBundle::getSize(const lang::String& name) const { return find(name).size; }

const lang::String& FileBundle::getBundle(const lang::String& name) const { return find(name).bundle; }

FileBundle::Iterator FileBundle::begin() const { return m_table.begin(); }

FileBundle::Iterator FileBundle::end() const { return m_table.end(); }

void FileBundle::generateBundle(const lang::String& indexFile, const lang::String& bundleFile,
                                const lang::String& searchPattern, const lang::String& rootPath,
                                const lang::Array<lang::String>& excluded) {
  // The two output files come first in the list, so that the bundle and index being written are
  // not packed into the bundle. Their names are compared without directories.
  lang::Array<lang::String> exclusions;
  exclusions.add(PathName(indexFile).filename().toLowerCase());
  exclusions.add(PathName(bundleFile).filename().toLowerCase());
  for (int i = 0; i < excluded.m_size; ++i)
    exclusions.add(PathName(excluded.m_a[i]).toString().toLowerCase());

  lang::String bundlePath = PathName(bundleFile).toString();
  lang::String root = PathName(rootPath).toString();
  FileOutputStream index(indexFile);
  FileOutputStream bundle(bundlePath);
  lang::String bundleName = stripRoot(bundlePath, root);

  lang::Array<char> buffer;
  int offset = 0;
  for (FindFile find(searchPattern, 3); find.more(); find.next()) {
    const FindFile::Data& data = find.data();
    if (data.attributes & (2 | FindFile::ATTRIB_OTHERS_WRITE | FindFile::ATTRIB_DIRECTORY))
      continue;
    lang::String path = data.path.toString();
    lang::String lower = path.toLowerCase();
    bool skip = false;
    // An exclusion matches anywhere in the lowercased path, so "tmp" also drops "a/tmpfile.txt".
    for (int i = 0; i < exclusions.m_size && !skip; ++i)
      skip = lower.indexOf(exclusions.m_a[i], 0) >= 0;
    if (skip)
      continue;

    int size;
    {
      FileInputStream in(path);
      int n = in.available();
      // The buffer is reused from file to file. An empty file adds no bytes but still gets an
      // index record with size 0.
      buffer.resize(n > 0 ? n : 0, 0);
      size = n > 0 ? in.read(buffer.m_a, n) : 0;
    }
    // The index is one comma-separated line per file: a name that would split a
    // record, or a bundle past the int offsets, could not be read back.
    lang::String name = stripRoot(path, root);
    for (int i = 0; i < name.length(); ++i)
      if (isSeparator(name.c_str()[i]) || name.c_str()[i] == '\r')
        lang::throwError(IOException(lang::Format("File name {0} cannot be stored in a bundle index", path)));
    // Written as a subtraction because offset + size could itself overflow int.
    if (size > 0x7FFFFFFF - offset)
      lang::throwError(IOException(lang::Format("Bundle {0} would grow past 2 GB", bundlePath)));
    bundle.write(buffer.m_a, size);
    lang::String record = lang::Format("{0},{1},{2d},{3d}\n", bundleName, name, offset, size).format();
    index.write(record.c_str(), record.length());
    // Advanced after the record is written, as a record holds the start of its file: sizes 10 and
    // 5 give offsets 0 and 10.
    offset += size;
  }
}

} // namespace io
