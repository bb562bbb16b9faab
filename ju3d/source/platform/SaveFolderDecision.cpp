/*
 * Keeps at most one folder state, with its path, for a later caller in the process to pick up
 * once. hand replaces what is waiting, take moves it out for the same path, and drop discards it,
 * each under the same mutex.
 */
#include <platform/SaveFolderDecision.h>

#include <mutex>
#include <utility>

namespace platform
{

namespace
{

/** The decision not yet taken, for the path it is about. */
struct Handed
{
	std::mutex					mutex;
	bool						there = false;
	lang::String				path;
	FileManager::SaveFolderState	state;
};

Handed& handed()
{
	static Handed h;
	return h;
}

} // namespace

void SaveFolderDecision::hand(const lang::String& path, FileManager::SaveFolderState state)
{
	Handed& h = handed();
	// Declared before the lock, so the replaced state is destroyed only after the mutex is
	// released.
	FileManager::SaveFolderState replaced;
	std::lock_guard<std::mutex> lock(h.mutex);
	replaced = std::move(h.state);
	h.state = std::move(state);
	h.path = path;
	h.there = true;
}

bool SaveFolderDecision::take(const lang::String& path, FileManager::SaveFolderState& state)
{
	Handed& h = handed();
	std::lock_guard<std::mutex> lock(h.mutex);
	// Another path leaves the waiting decision in place.
	if (!h.there || h.path != path)
		return false;
	state = std::move(h.state);
	h.state = FileManager::SaveFolderState();
	h.there = false;
	return true;
}

void SaveFolderDecision::drop()
{
	Handed& h = handed();
	FileManager::SaveFolderState dropped;
	std::lock_guard<std::mutex> lock(h.mutex);
	dropped = std::move(h.state);
	h.state = FileManager::SaveFolderState();
	h.there = false;
}

} // platform
