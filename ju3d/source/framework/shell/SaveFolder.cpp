#include <framework/shell/SaveFolder.h>

#include <lang/printable.h>
#include <platform/FileManager.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

/** The paths, sorted, for a line: the first LISTED of them, then "and N more". */
lang::String listed( const std::vector<lang::String>& paths )
{
	std::vector<std::string> sorted;
	for (const lang::String& path : paths)
		sorted.push_back( std::string(path.c_str(), static_cast<size_t>(path.length())) );
	std::sort( sorted.begin(), sorted.end() );
	lang::String names;
	for (size_t i = 0; i < sorted.size() && i < LISTED; ++i)
		names += (i > 0 ? ", " : "") + lang::printable( lang::String(sorted[i].c_str(), int(sorted[i].size())) );
	if (sorted.size() > LISTED)
		names += " and " + lang::String( std::to_string(sorted.size() - LISTED).c_str() ) + " more";
	return names;
}

/** Tells that the older folder's saves are not carried over, and why: once a start. */
void cannotCarryOver( const SaveFolder::Log& log, const lang::String& olderFolder, const lang::String& saveFolder,
	const lang::String& reason )
{
	const lang::String save = lang::printable( saveFolder );
	log( "Could not carry the old saves over from " + lang::printable(olderFolder) + " (left as it was) to " + save +
		": " + reason + ". The game starts without them; to carry them over, mend that, remove " + save +
		" and start the game again." );
}

/** Tells what the copy left out: one line for the special entries, one for each reason why others could not be read. */
void leftOut( const SaveFolder::Log& log, const lang::String& olderFolder,
	const platform::FileManager::CopyReport& report )
{
	const lang::String from = "Left out of the old saves carried over from " + lang::printable( olderFolder );
	if (!report.skipped.empty())
		log( from + ", as neither files, folders nor links: " + listed(report.skipped) );
	std::map<std::string, std::vector<lang::String>> byReason;
	for (const platform::FileManager::LeftOut& entry : report.unreadable)
		byReason[entry.reason.c_str()].push_back( entry.path );
	for (const auto& reason : byReason)
		log( from + ", as they could not be read (" + reason.first.c_str() + "): " + listed(reason.second) );
}

/**
 * Copies the older folder to the missing save folder, one start at a time:
 * under the older folder's lock, through a copy of a new name in the
 * folder beside the save folder, which holds nothing else and goes
 * afterwards. What a start cut short left there goes first. False when
 * stop ended the wait or the copy: nothing of it is left, and the save
 * folder is not to be made.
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
		if (stopped)
			return false;
		cannotCarryOver( log, olderFolder, saveFolder, lang::String("that folder could not be locked") );
		return true;
	}
	const lang::String copies = SaveFolder::copiesFolder( saveFolder );
	files.remove( copies );
	// Another start may have made it while this one waited.
	if (files.exists( saveFolder ))
		return true;
	const lang::String copy = copies + "/" + uniqueName();
	platform::FileManager::CopyReport report;
	bool carried = false;
	if (!files.createFolder( copies, false ))
		cannotCarryOver( log, olderFolder, saveFolder, "the folder " + lang::printable(copies) + " could not be made" );
	else if (!files.copy( olderFolder, copy, &report, stopAsked ))
	{
		if (report.stopped || stopped)
		{
			files.remove( copies );
			return false;
		}
		cannotCarryOver( log, olderFolder, saveFolder, report.failure.length() > 0 ? report.failure :
			lang::String("the copy failed") );
	}
	else if (!files.rename( copy, saveFolder ))
		cannotCarryOver( log, olderFolder, saveFolder,
			"the copy " + lang::printable(copy) + " could not be renamed to it" );
	else
		carried = true;
	files.remove( copies );
	if (carried)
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
