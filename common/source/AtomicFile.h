#ifndef ATOMICFILE_H
#define ATOMICFILE_H

#include <lang/String.h>

/**
 * Replaces the file at path with size bytes of data, or leaves it as it was.
 *
 * The bytes go to a new temporary file beside it, of a name no other writer
 * uses (path, a dot, 16 random hexadecimal digits and ".tmp"), created
 * exclusively: an existing file or link of that name is never opened or
 * followed. The file is written, flushed to the disk and closed, then
 * renamed over path, and the folder is flushed so that the rename lasts.
 * Readers of path see the old or the new bytes, never a mixture, also while
 * other processes replace the same file; the last rename wins. Leftovers of
 * a writer that was killed keep their own names: nothing reads them and
 * they block no later write.
 *
 * A failure before the rename removes the temporary file and throws
 * io::IOException naming path (io::FileNotFoundException when the
 * temporary file cannot be created). Each names the failure of the system
 * too: the message's arguments are path ({0}, as lang::printable shows
 * it), the error number ({1}) and the system's words for it ({2}), as in
 * "Failed to open a temporary file for {0} with errno {1} ({2})". Once the
 * file is replaced nothing throws:
 * a folder that cannot be flushed is written to the debug log ("Failed to
 * flush the folder of {0} with errno {1} ({2})").
 *
 * While the bytes are written, SIGXFSZ is blocked in the writing thread, so
 * a write beyond the process's file-size limit fails with EFBIG like any
 * other write instead of ending the process; the signal that write raised is
 * taken before the thread's mask is put back. The signal's disposition is
 * left alone: other threads, and the programs the process starts, keep it.
 */
void	writeFileAtomically( const lang::String& path, const void* data, int size );

/**
 * The same for the file name (a name without a folder) of the folder open
 * as folderFd (a descriptor of the folder, O_PATH will do): the temporary
 * file, the rename and the folder's flush all go through that descriptor,
 * whatever becomes of the folder's path meanwhile. path names the file in
 * messages.
 */
void	writeFileAtomically( int folderFd, const lang::String& name, const lang::String& path, const void* data,
			int size );

/**
 * True when name (a file name without its folder) has the form of the
 * temporary files of writeFileAtomically: a name of at least one
 * character, a dot, exactly 16 lower-case hexadecimal digits and ".tmp".
 */
bool	isAtomicTemporaryName( const char* name );

/**
 * Removes what killed writers left in the folder open as folderFd (a
 * descriptor that may read it; it stays open): the regular files in it (not
 * in its sub-folders) whose names isAtomicTemporaryName accepts. Links,
 * folders and other files of such names stay, and no link is followed.
 * Only for a folder that no writer uses meanwhile, such as a save folder
 * whose lock is held. Returns how many were removed; a folder that cannot
 * be read, or no descriptor (-1), removes nothing.
 */
int		removeAtomicTemporaryFiles( int folderFd );

/** The folder that holds path, as writeFileAtomically flushes it ("." for a bare name). */
lang::String	folderOf( const lang::String& path );

#endif
