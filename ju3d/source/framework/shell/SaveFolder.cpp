#include <framework/shell/SaveFolder.h>

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/shortened.h>
#include <lang/throwError.h>
#include <platform/FileManager.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <stdint.h>
#include <string>
#include <vector>

namespace
{

/** 16 hexadecimal digits that another start is unlikely to draw. */
lang::String uniqueName()
{
	uint64_t bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
	try
	{
		std::random_device device;
		bits ^= (static_cast<uint64_t>(device()) << 32) ^ device();
	}
	catch (...)
	{
		// The clock alone.
	}
	char text[32];
	std::snprintf( text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits) );
	return text;
}

/** How many paths a line that lists left-out entries names; it tells how many more there are. */
const size_t LISTED = 5;

/**
 * How many bytes of a line a folder's name takes at most, an entry's that
 * a line lists, the reason why entries were left out, and the reason why
 * the old saves were not carried over: so that no line is longer than
 * SaveFolder::LINE_BYTES however deep and long the names are.
 */
const int FOLDER_BYTES = lang::PATH_BYTES;
const int ENTRY_BYTES = lang::ENTRY_BYTES;
const int ERROR_BYTES = 64;
const int REASON_BYTES = lang::REASON_BYTES;

/** The longest line: the one that tells why the game starts without the old saves (cannotCarryOver). */
const char CANNOT_CARRY_FROM[] = "Could not carry the old saves over from ";
const char CANNOT_CARRY_TO[] = " (left as it was) to ";
const char CANNOT_CARRY_WHY[] = ": ";
const char CANNOT_CARRY_MEND[] = ". The game starts without them; to carry them over, mend that, move ";
const char CANNOT_CARRY_END[] = " aside and start the game again.";
/** Its end where the save folder could not be made (shorter than the one above). */
const char CANNOT_CARRY_UNSAVED[] = ". The game starts without them and cannot save, as that folder could not be made; "
	"a start after that is mended carries them over.";

/** A folder's path as a line names it: escaped, and shortened when long. */
lang::String shownFolder( const lang::String& path )
{
	return lang::shortened( lang::printable(path), FOLDER_BYTES );
}

/**
 * The paths of entries below olderFolder, sorted, for a line: relative to
 * it and shortened, the first LISTED of them, then "and N more".
 */
lang::String listed( const lang::String& olderFolder, const std::vector<lang::String>& paths )
{
	const std::string prefix = std::string( olderFolder.c_str(), static_cast<size_t>(olderFolder.length()) ) + "/";
	std::vector<std::string> sorted;
	for (const lang::String& path : paths)
	{
		std::string name( path.c_str(), static_cast<size_t>(path.length()) );
		if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > prefix.size())
			name.erase( 0, prefix.size() );
		sorted.push_back( name );
	}
	std::sort( sorted.begin(), sorted.end() );
	lang::String names;
	for (size_t i = 0; i < sorted.size() && i < LISTED; ++i)
		names += (i > 0 ? ", " : "") +
			lang::shortened( lang::printable(lang::String(sorted[i].c_str(), int(sorted[i].size()))), ENTRY_BYTES );
	if (sorted.size() > LISTED)
		names += " and " + lang::String( std::to_string(sorted.size() - LISTED).c_str() ) + " more";
	return names;
}

/** The system's words for the error number err. */
lang::String reasonOf( int err )
{
	return std::strerror( err );
}

/**
 * Tells that the older folder's saves are not carried over, as the copy
 * failed for a reason that a later start meets again, and why: once. The
 * game starts on a new save folder, which this start made (made); where
 * it could not make it, the game cannot save (the first save says why),
 * and a later start carries the old saves over: nothing to move aside.
 */
void cannotCarryOver( const SaveFolder::Log& log, const lang::String& olderFolder, const lang::String& saveFolder,
	const lang::String& reason, bool made )
{
	const lang::String save = shownFolder( saveFolder );
	const lang::String told = CANNOT_CARRY_FROM + shownFolder(olderFolder) + CANNOT_CARRY_TO + save + CANNOT_CARRY_WHY +
		lang::shortened(reason, REASON_BYTES);
	if (made)
		log( told + CANNOT_CARRY_MEND + save + CANNOT_CARRY_END );
	else
		log( told + CANNOT_CARRY_UNSAVED );
}

/**
 * Ends the start, as the old saves could not be carried over for a
 * shortage that a later start need not meet (no file descriptor or memory
 * left, a full disk): the caller left nothing of the copy and made no save
 * folder, so the next start carries the old saves over.
 */
[[noreturn]] void endStart( const lang::String& olderFolder, const lang::String& saveFolder,
	const lang::String& reason )
{
	lang::throwError( lang::Exception(lang::Format(
		"Could not carry the old saves over from {0} to {1}: {2}. Nothing is lost: the old folder stays as it "
		"was, and a start after that is mended carries it over.",
		shownFolder(olderFolder), shownFolder(saveFolder), lang::shortened(reason, REASON_BYTES))) );
}

/** Tells what the copy left out: one line for the special entries, one for each reason why others could not be read. */
void leftOut( const SaveFolder::Log& log, const lang::String& olderFolder,
	const platform::FileManager::CopyReport& report )
{
	const lang::String from = "Left out of the old saves carried over from " + shownFolder( olderFolder );
	if (!report.skipped.empty())
		log( from + ", as neither files, folders nor links: " + listed(olderFolder, report.skipped) );
	std::map<std::string, std::vector<lang::String>> byReason;
	for (const platform::FileManager::LeftOut& entry : report.unreadable)
		byReason[entry.reason.c_str()].push_back( entry.path );
	for (const auto& reason : byReason)
		log( from + ", as they could not be read (" +
			lang::shortened(lang::printable(lang::String(reason.first.c_str(), int(reason.first.size()))), ERROR_BYTES) +
			"): " + listed(olderFolder, reason.second) );
}

/** What a kind of entry other than a folder is, for a line. */
const char* kindName( platform::FileManager::Kind kind )
{
	return kind == platform::FileManager::FILE ? "a file" : "a named pipe, a socket or a device";
}

/**
 * Whether the older folder is there to be carried over, as far as the
 * system lets it be seen: a folder, or a link that leads to one.
 */
bool isOlderFolderThere( platform::FileManager& files, const lang::String& olderFolder )
{
	typedef platform::FileManager FM;
	try
	{
		const FM::PathInfo older = files.lookAt( olderFolder );
		return older.kind == FM::FOLDER || (older.kind == FM::LINK && older.leadsTo == FM::FOLDER);
	}
	catch (const std::bad_alloc&)
	{
		return false;
	}
}

/**
 * Whether the older folder, as lookAt found it (older), is a folder to
 * carry over: a folder, or a link that leads to one. Anything else there
 * is nothing to carry over, told in one line (a link by where it leads);
 * where there is nothing, nothing is said.
 */
bool isFolderToCarry( const SaveFolder::Log& log, const lang::String& olderFolder,
	const platform::FileManager::PathInfo& older )
{
	typedef platform::FileManager FM;
	if (older.kind == FM::FOLDER || (older.kind == FM::LINK && older.leadsTo == FM::FOLDER))
		return true;
	if (older.kind == FM::NOTHING)
		return false;
	const lang::String from = "No old saves carried over from " + shownFolder( olderFolder ) + ": it is ";
	if (older.kind != FM::LINK)
		log( from + kindName(older.kind) + ", not a folder." );
	else if (older.leadsTo == FM::NOTHING)
		log( from + "a link to " + shownFolder(older.linkText) + ", which leads nowhere." );
	else
		log( from + "a link to " + shownFolder(older.linkText) + ", which leads to " + kindName(older.leadsTo) +
			", not a folder." );
	return false;
}

/**
 * Copies the older folder to the missing save folder, one start at a time:
 * under the older folder's lock, through a copy of a new name in the
 * folder beside the save folder, which holds nothing else and goes
 * afterwards. What a start cut short left there goes first. The copy is
 * opened before it is renamed into place: carried then holds the save
 * folder made (THERE, made, held open). False when stop ended the wait or
 * the copy: nothing of it is left, and the save folder is not to be made.
 * Throws lang::Exception (endStart) when the copy fails for a shortage
 * (FileManager::isShortage, or memory that runs out), leaving nothing of
 * it; any other failure is noted in notCarried (the reason, for
 * cannotCarryOver once the save folder is made), and the game starts
 * without the old saves (true). Where something took the save folder's
 * place while the copy was made (another start's carry), the copy goes,
 * without a word: making the save folder tells what is there.
 *
 * On a file system that offers no locks the copy is made without one:
 * what an earlier start left is then left alone (it may be another
 * start's copy under way).
 */
bool copyOlderFolder( platform::FileManager& files, const SaveFolder::Log& log, const lang::String& olderFolder,
	const lang::String& saveFolder, const SaveFolder::Stop& stop, lang::String& notCarried,
	platform::FileManager::SaveFolderState& carried )
{
	typedef platform::FileManager FM;
	// Once asked to stop, stopped for good.
	bool stopped = false;
	const FM::Stop stopAsked = [&]
	{
		if (!stopped && stop && stop())
			stopped = true;
		return stopped;
	};
	const std::unique_ptr<FM::Lock> lock = files.lockFolder( olderFolder, [&]
	{
		log( "Waiting to carry the old saves over from " + shownFolder(olderFolder) +
			": another process holds that folder's lock" );
	}, stopAsked );
	if (!lock)
	{
		const int err = errno;
		if (stopped)
			return false;
		const lang::String reason = "that folder could not be locked (" + reasonOf( err ) + ")";
		if (FM::isShortage( err ))
			endStart( olderFolder, saveFolder, reason );
		if (err != ENOLCK && err != EOPNOTSUPP)
		{
			notCarried = reason;
			return true;
		}
	}
	const lang::String copies = SaveFolder::copiesFolder( saveFolder );
	const lang::String copy = copies + "/" + uniqueName();
	// What of the copy goes when it fails: under the lock, the folder it is
	// made in, with whatever else is there; without, this start's own copy.
	const lang::String ownCopies = lock ? copies : copy;
	// Gives up the copy: ends the start for a shortage, else notes why the
	// game starts without the old saves.
	const auto failed = [&]( int err, const lang::String& reason )
	{
		files.remove( ownCopies );
		if (FM::isShortage( err ))
			endStart( olderFolder, saveFolder, reason );
		notCarried = reason;
		return true;
	};
	try
	{
		// What a start cut short left; a leftover that cannot go for a reason
		// that is no shortage stays beside the copy.
		lang::String obstacle;
		if (lock && !files.remove( copies, &obstacle ) && obstacle.length() > 0)
		{
			const int err = errno;
			if (FM::isShortage( err ))
				return failed( err, "what an earlier start left in " + shownFolder(copies) + " could not be removed: " +
					obstacle );
		}
		if (!files.createFolder( copies, false ))
		{
			const int err = errno;
			if (err != EEXIST || files.lookAt( copies ).kind != FM::FOLDER)
				return failed( err, "the folder " + shownFolder(copies) + " could not be made (" + reasonOf(err) + ")" );
		}
		FM::CopyReport report;
		if (!files.copy( olderFolder, copy, &report, stopAsked ))
		{
			if (report.stopped || stopped)
			{
				files.remove( ownCopies );
				return false;
			}
			return failed( report.error, report.failure.length() > 0 ? report.failure : lang::String("the copy failed") );
		}
		// The folder that becomes the save folder, held open as it moves.
		std::unique_ptr<FM::OpenFolder> opened = files.openFolder( copy );
		if (!opened)
		{
			const int err = errno;
			return failed( err, "the copy " + shownFolder(copy) + " could not be opened (" + reasonOf(err) + ")" );
		}
		if (!files.rename( copy, saveFolder ))
		{
			const int err = errno;
			if (err == EEXIST)
			{
				// Made meanwhile (another start carried the old saves over).
				files.remove( ownCopies );
				return true;
			}
			return failed( err, "the copy " + shownFolder(copy) + " could not be renamed to it (" + reasonOf(err) + ")" );
		}
		carried.kind = FM::THERE;
		carried.folder = std::move( opened );
		carried.made = true;
		// (Without the lock too: a start whose copy is under way there finds the save folder made.)
		lang::String stays;
		const bool removed = files.remove( copies, &stays ) || stays.length() == 0;
		leftOut( log, olderFolder, report );
		if (!removed)
			log( "What an earlier start left in " + shownFolder(copies) + " stays there, as it could not be removed: " +
				lang::shortened(stays, REASON_BYTES) );
		return true;
	}
	catch (const std::bad_alloc&)
	{
		// What was made of the copy goes while the lock is held.
		return failed( ENOMEM, reasonOf(ENOMEM) );
	}
}

} // namespace

static_assert( sizeof(CANNOT_CARRY_FROM) - 1 + FOLDER_BYTES + sizeof(CANNOT_CARRY_TO) - 1 + FOLDER_BYTES +
	sizeof(CANNOT_CARRY_WHY) - 1 + REASON_BYTES + sizeof(CANNOT_CARRY_MEND) - 1 + FOLDER_BYTES +
	sizeof(CANNOT_CARRY_END) - 1 <= size_t(lang::LINE_BYTES), "the longest line is within a line's bound" );

const int SaveFolder::LINE_BYTES = lang::LINE_BYTES;

lang::String SaveFolder::copiesFolder( const lang::String& saveFolder )
{
	return saveFolder + ".copying";
}

SaveFolder::Prepared SaveFolder::prepare( platform::FileManager& files, const Log& log, const lang::String& dataFolder,
	const lang::String& identifier, const lang::String& publisher, const lang::String& product, const Stop& stop )
{
	Prepared prepared;
	if (dataFolder.length() == 0)
		return prepared;
	typedef platform::FileManager FM;
	const lang::String saveFolder = dataFolder + "/" + identifier;
	prepared.path = saveFolder;
	const bool carries = publisher.length() > 0 && product.length() > 0;
	const lang::String olderFolder = carries ? dataFolder + "/" + publisher + "/" + product : lang::String();
	// What the save folder is: the run's one look at it (FileManager::
	// saveFolderState), which the carry, the making and the game's lock go
	// by as it is.
	FM::SaveFolderState& save = prepared.state;
	save = files.saveFolderState( saveFolder, false );
	// Something that is no folder in its way (a file, a link to one, a link
	// that leads nowhere, as to a drive not mounted): nothing is copied or
	// made through it; the game's lock of its save folder says what it is.
	if (save.kind == FM::IN_THE_WAY)
		return prepared;
	// Not even looked at, for a shortage: where old saves are there to be
	// carried over, the start ends, naming them, so that no later step
	// makes the save folder without them; else the game's lock names the
	// save folder's shortage.
	if (save.kind == FM::SHORTAGE)
	{
		if (carries && isOlderFolderThere( files, olderFolder ))
			endStart( olderFolder, saveFolder, "the save folder could not be looked at (" + reasonOf(save.error) + ")" );
		return prepared;
	}
	if (save.kind == FM::THERE)
	{
		// What a start cut short after its copy was in place left beside it
		// (a start that still copies finds this folder made, and ends its
		// copy quietly).
		if (files.exists( copiesFolder(saveFolder) ))
			files.remove( copiesFolder(saveFolder) );
		return prepared;
	}
	// Why the old saves are not carried over, for a reason that a later start meets again; "" when they are.
	lang::String notCarried;
	// The save folder that the carry made, held open.
	FM::SaveFolderState carried;
	if (carries)
	{
		try
		{
			const FM::PathInfo older = files.lookAt( olderFolder );
			// Nothing there: nothing at its path, or a file on the way. Where the
			// system refuses the save folder's path as too long as well, the game
			// cannot save, and the first save says why.
			const bool nothingThere = older.kind == FM::NOTHING && (older.error == ENOENT ||
				older.error == ENOTDIR || older.error == 0 ||
				(older.error == ENAMETOOLONG && save.kind == FM::OUT_OF_REACH && save.error == ENAMETOOLONG));
			if (older.kind == FM::NOTHING && !nothingThere)
			{
				const lang::String reason = "that folder could not be looked at (" + reasonOf( older.error ) + ")";
				if (FM::isShortage( older.error ))
					endStart( olderFolder, saveFolder, reason );
				notCarried = reason;
			}
			else if (isFolderToCarry( log, olderFolder, older ) &&
				!copyOlderFolder( files, log, olderFolder, saveFolder, stop, notCarried, carried ))
				return prepared;
		}
		catch (const std::bad_alloc&)
		{
			// Before the copy began (or while it was given up): nothing of it to remove here.
			endStart( olderFolder, saveFolder, reasonOf(ENOMEM) );
		}
	}
	if (carried.kind == FM::THERE)
	{
		save = std::move( carried );
		return prepared;
	}
	// Where it cannot be made (a data folder the game may not write), the
	// game plays without saving, and its first save says why. Where it was
	// out of reach at the look, it stays so for the run.
	if (save.kind == FM::MISSING)
		save = files.makeSaveFolder( saveFolder );
	if (notCarried.length() == 0)
		return prepared;
	// Told where this start made the save folder empty, or could not make
	// it for good; not where another start made it meanwhile (it carried
	// them over), nor where what now stands there or a shortage stops the
	// start (the game's lock names it; the next start carries them over).
	if (save.kind == FM::THERE && save.made)
		cannotCarryOver( log, olderFolder, saveFolder, notCarried, true );
	else if (save.kind == FM::OUT_OF_REACH)
		cannotCarryOver( log, olderFolder, saveFolder, notCarried, false );
	return prepared;
}
