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
 * How many bytes of a line a folder's name takes at most, and an entry's
 * that a line lists: so that a line stays a few hundred bytes long however
 * deep and long the names are.
 */
const int FOLDER_BYTES = 100;
const int ENTRY_BYTES = 48;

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

/**
 * Tells that the older folder's saves are not carried over, as it refuses
 * to be read, and why: once. The game starts on a new save folder.
 */
void cannotCarryOver( const SaveFolder::Log& log, const lang::String& olderFolder, const lang::String& saveFolder,
	const lang::String& reason )
{
	const lang::String save = shownFolder( saveFolder );
	log( "Could not carry the old saves over from " + shownFolder(olderFolder) + " (left as it was) to " + save +
		": " + reason + ". The game starts without them; to carry them over, mend that, remove " + save +
		" and start the game again." );
}

/**
 * Ends the start, as the copy failed for a reason that a later start need
 * not meet (no file descriptor or memory left, a disk error, a full disk):
 * nothing of the copy is left and no save folder is made, so the next
 * start carries the old saves over.
 */
[[noreturn]] void carryFailed( platform::FileManager& files, const lang::String& olderFolder,
	const lang::String& saveFolder, const lang::String& reason )
{
	files.remove( SaveFolder::copiesFolder(saveFolder) );
	lang::throwError( lang::Exception(lang::Format(
		"Could not carry the old saves over from {0} to {1}: {2}. Nothing is lost: the old folder stays as it "
		"was, and a start after that is mended carries it over.",
		shownFolder(olderFolder), shownFolder(saveFolder), reason)) );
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
		log( from + ", as they could not be read (" + reason.first.c_str() + "): " +
			listed(olderFolder, reason.second) );
}

/**
 * Copies the older folder to the missing save folder, one start at a time:
 * under the older folder's lock, through a copy of a new name in the
 * folder beside the save folder, which holds nothing else and goes
 * afterwards. What a start cut short left there goes first. False when
 * stop ended the wait or the copy: nothing of it is left, and the save
 * folder is not to be made. Throws lang::Exception (carryFailed) when the
 * copy fails for any reason but the older folder's own refusal.
 */
bool copyOlderFolder( platform::FileManager& files, const SaveFolder::Log& log, const lang::String& olderFolder,
	const lang::String& saveFolder, const SaveFolder::Stop& stop )
{
	// Once asked to stop, stopped for good.
	bool stopped = false;
	const platform::FileManager::Stop stopAsked = [&]
	{
		if (!stopped && stop && stop())
			stopped = true;
		return stopped;
	};
	const std::unique_ptr<platform::FileManager::Lock> lock = files.lockFolder( olderFolder, [&]
	{
		log( "Waiting to carry the old saves over from " + lang::printable(olderFolder) +
			": another process holds that folder's lock" );
	}, stopAsked );
	if (!lock)
	{
		const int err = errno;
		if (stopped)
			return false;
		const lang::String reason = lang::String( "that folder could not be locked (" ) + std::strerror( err ) + ")";
		if (err != EACCES && err != EPERM)
			carryFailed( files, olderFolder, saveFolder, reason );
		cannotCarryOver( log, olderFolder, saveFolder, reason );
		return true;
	}
	const lang::String copies = SaveFolder::copiesFolder( saveFolder );
	lang::String obstacle;
	if (!files.remove( copies, &obstacle ) && obstacle.length() > 0)
		carryFailed( files, olderFolder, saveFolder, "what an earlier start left in " + shownFolder(copies) +
			" could not be removed: " + obstacle );
	// Another start may have made it while this one waited.
	if (files.exists( saveFolder ))
		return true;
	const lang::String copy = copies + "/" + uniqueName();
	platform::FileManager::CopyReport report;
	if (!files.createFolder( copies, false ))
		carryFailed( files, olderFolder, saveFolder, "the folder " + shownFolder(copies) + " could not be made" );
	if (!files.copy( olderFolder, copy, &report, stopAsked ))
	{
		if (report.stopped || stopped)
		{
			files.remove( copies );
			return false;
		}
		const lang::String reason = report.failure.length() > 0 ? report.failure : lang::String("the copy failed");
		if (!report.refused)
			carryFailed( files, olderFolder, saveFolder, reason );
		files.remove( copies );
		cannotCarryOver( log, olderFolder, saveFolder, reason );
		return true;
	}
	if (!files.rename( copy, saveFolder ))
		carryFailed( files, olderFolder, saveFolder, "the copy " + shownFolder(copy) + " could not be renamed to it" );
	files.remove( copies );
	leftOut( log, olderFolder, report );
	return true;
}

} // namespace

lang::String SaveFolder::copiesFolder( const lang::String& saveFolder )
{
	return saveFolder + ".copying";
}

lang::String SaveFolder::prepare( platform::FileManager& files, const Log& log, const lang::String& dataFolder,
	const lang::String& identifier, const lang::String& publisher, const lang::String& product, const Stop& stop )
{
	if (dataFolder.length() == 0)
		return lang::String();
	const lang::String saveFolder = dataFolder + "/" + identifier;
	if (publisher.length() > 0 && product.length() > 0)
	{
		const lang::String olderFolder = dataFolder + "/" + publisher + "/" + product;
		if ((!files.exists( saveFolder ) || files.exists( copiesFolder(saveFolder) )) && files.exists( olderFolder ) &&
			!copyOlderFolder( files, log, olderFolder, saveFolder, stop ))
			return saveFolder;
	}
	if (!files.exists( saveFolder ))
		files.createFolder( saveFolder, true );
	return saveFolder;
}
