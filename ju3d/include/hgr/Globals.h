#ifndef HGR_GLOBALS_H
#define HGR_GLOBALS_H

#include <hgr/ResourceManager.h>
#include <lang/Ptr.h>

namespace hgr
{

/**
 * The scene library's process-wide record, hung from the library's word of
 * lang::GlobalStorage::sm_instance (m_hgrGlobals); the word is null while the
 * library is not initialised. No lock: the application initialises the
 * library at launch and cleans it up at shutdown, on the context's thread.
 */
class Globals
{
public:
	/** The current resource manager (null when none). */
	lang::Ptr<ResourceManager>	m_resourceManager;

	/** Cleans up, then stores a new record without a manager in the library's word. */
	static void					init();

	/**
	 * Releases the current manager and deletes the record, then stores null
	 * in the library's word. Does nothing more when the library is not
	 * initialised.
	 */
	static void					cleanup();

	/** The record in the library's word, or null. */
	static Globals*				get();

private:
	Globals();
	~Globals();
	Globals( const Globals& );
	Globals& operator=( const Globals& );
};

} // hgr

#endif
