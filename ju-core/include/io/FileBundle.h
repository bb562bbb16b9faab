#ifndef IO_FILEBUNDLE_H
#define IO_FILEBUNDLE_H

#include "lang/Array.h"
#include "lang/HashTable.h"
#include "lang/Object.h"
#include "lang/String.h"

namespace io {

/** Where one packed file lives: its bundle file, offset and size there. */
struct FileDescriptor {
  lang::String bundle;
  int offset;
  int size;

  FileDescriptor() : bundle(), offset(0), size(0) {}
  FileDescriptor(const lang::String& b, int o, int s) : bundle(b), offset(o), size(s) {}
};

/**
 * A table of files packed into bundle files, read from a text index of
 * records "bundle,name,offset,size" (separated by commas and line feeds).
 * Set io::FileInputStream::sm_fileBundle to a loaded bundle to have every
 * listed name read from its bundle file.
 */
class FileBundle : public lang::Object {
public:
  typedef lang::Hashtable<lang::String, FileDescriptor, lang::Hash<lang::String>> Table;
  typedef lang::HashtableIterator<lang::String, FileDescriptor> Iterator;

  /** An empty table. */
  FileBundle();
  ~FileBundle() override;

  /**
   * Reads indexFile and adds its records; bundle and file names are joined
   * onto directory with io::PathName.
   * @exception io::DataCorruptedException "FileBundle corrupted" for an index
   *   without any token, one that ends inside a record, or a negative offset
   *   or size; the records before the fault stay in the table.
   */
  void parseIndex(const lang::String& indexFile, const lang::String& directory);

  /** Lists name at offset and size of bundle, replacing an earlier entry of name. */
  void addFile(const lang::String& name, const lang::String& bundle, int offset, int size);

  /** Whether name is listed (exact, case-sensitive). */
  bool containsFile(const lang::String& name) const;

  /** @exception lang::Exception "File not found in bundle" */
  int getOffset(const lang::String& name) const;
  /** @exception lang::Exception "File not found in bundle" */
  int getSize(const lang::String& name) const;
  /** @exception lang::Exception "File not found in bundle" */
  const lang::String& getBundle(const lang::String& name) const;

  /** Iteration over the table (hash-table order); end() has no entry. */
  Iterator begin() const;
  Iterator end() const;

  /**
   * Packs the regular files matching searchPattern (its folder and all
   * sub-folders) into bundleFile and writes their records to indexFile.
   * Names are the normalised paths with everything up to and including the
   * first occurrence of rootPath removed. Skipped: folders, files others may
   * write, and paths whose lower-cased text contains the index's or the
   * bundle's file name or any of excluded (lower-cased).
   */
  static void generateBundle(const lang::String& indexFile, const lang::String& bundleFile,
                             const lang::String& searchPattern, const lang::String& rootPath,
                             const lang::Array<lang::String>& excluded);

private:
  Table m_table;

  const FileDescriptor& find(const lang::String& name) const;
};

} // namespace io

#endif
