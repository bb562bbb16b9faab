/*
 * Keeps one Globals object in lang's global storage: init replaces an existing one, and after
 * cleanup get returns null until the next init.
 */
#include <hgr/Globals.h>

#include <lang/GlobalStorage.h>

namespace hgr
{

Globals::Globals()
{
}

Globals::~Globals()
{
}

void Globals::init()
{
	cleanup();
	lang::GlobalStorage::sm_instance.m_hgrGlobals = new Globals;
}

void Globals::cleanup()
{
	Globals* globals = get();
	if (globals)
	{
		globals->m_resourceManager = nullptr;
		delete globals;
	}
	lang::GlobalStorage::sm_instance.m_hgrGlobals = nullptr;
}

Globals* Globals::get()
{
	return static_cast<Globals*>( lang::GlobalStorage::sm_instance.m_hgrGlobals );
}

} // hgr
