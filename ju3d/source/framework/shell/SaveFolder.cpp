#include <framework/shell/SaveFolder.h>

#include <platform/FileManager.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdint.h>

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

/** Tells that the older folder's saves are not carried over, and why: once a start. */
void cannotCarryOver( const SaveFolder::Log& log, const lang::String& olderFolder, const lang::String& saveFolder,
	const lang::String& reason )
{
	log( "Could not carry the old saves over from " + olderFolder + " (left as it was) to " + saveFolder + ": " +
		reason + ". The game starts without them; to carry them over, mend that, remove " + saveFolder +
		" and start the game again." );
}

/**
 * Copies the older folder to the missing save folder, one start at a time:
 * under the older folder's lock, through a copy of a new name in the
 * folder beside the save folder, which holds nothing else and goes
 * afterwards. What a start cut short left there goes first.
 */
void copyOlderFolder( platform::FileManager& files, const SaveFolder::Log& log, const lang::String& olderFolder,
	const lang::String& saveFolder )
{
	const std::unique_ptr<platform::FileManager::Lock> lock = files.lockFolder( olderFolder, [&]
	{
		log( "Waiting to carry the old saves over from " + olderFolder + ": another process holds that folder's lock" );
	} );
	if (!lock)
	{
		cannotCarryOver( log, olderFolder, saveFolder, lang::String("that folder could not be locked") );
		return;
	}
	const lang::String copies = SaveFolder::copiesFolder( saveFolder );
	files.remove( copies );
	// Another start may have made it while this one waited.
	if (files.exists( saveFolder ))
		return;
	const lang::String copy = copies + "/" + uniqueName();
	platform::FileManager::CopyReport report;
	bool carried = false;
	if (!files.createFolder( copies, false ))
		cannotCarryOver( log, olderFolder, saveFolder, "the folder " + copies + " could not be made" );
	else if (!files.copy( olderFolder, copy, &report ))
		cannotCarryOver( log, olderFolder, saveFolder, report.failure.length() > 0 ? report.failure :
			lang::String("the copy failed") );
	else if (!files.rename( copy, saveFolder ))
		cannotCarryOver( log, olderFolder, saveFolder, "the copy " + copy + " could not be renamed to it" );
	else
		carried = true;
	files.remove( copies );
	if (carried && !report.skipped.empty())
	{
		lang::String names;
		for (const lang::String& name : report.skipped)
			names += (names.length() > 0 ? ", " : "") + name;
		log( "Left out of the old saves carried over from " + olderFolder +
			", as neither files, folders nor links: " + names );
	}
}

} // namespace

lang::String SaveFolder::copiesFolder( const lang::String& saveFolder )
{
	return saveFolder + ".copying";
}

lang::String SaveFolder::prepare( platform::FileManager& files, const Log& log, const lang::String& dataFolder,
	const lang::String& identifier, const lang::String& publisher, const lang::String& product )
{
	if (dataFolder.length() == 0)
		return lang::String();
	const lang::String saveFolder = dataFolder + "/" + identifier;
	if (publisher.length() > 0 && product.length() > 0)
	{
		const lang::String olderFolder = dataFolder + "/" + publisher + "/" + product;
		if ((!files.exists( saveFolder ) || files.exists( copiesFolder(saveFolder) )) && files.exists( olderFolder ))
			copyOlderFolder( files, log, olderFolder, saveFolder );
	}
	if (!files.exists( saveFolder ))
		files.createFolder( saveFolder, true );
	return saveFolder;
}
