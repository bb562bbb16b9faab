// GameLua: the scripts' dynamic asset handler.
#include "GameLua.h"

#include "DynamicHandler.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

// Lets scripts create the single dynamic asset handler and reach it as a table under the name they
// pass, once registerDynamicAssetNatives has registered the call.
void GameLua::createDynamicHandler( lang::String name )
{
	// A second call throws even with a different name, so the first handler stays.
	if (m_dynamicHandler)
		lang::throwError(lang::Exception(lang::Format("Dynamic asset handler already initialized")));
	// Checked before the next statement dereferences the pointer.
	if (!m_resources)
		lang::throwError(lang::Exception(lang::Format("Dynamic asset handler needs a resource cache")));
	m_dynamicHandler = new DynamicHandler(*this, *m_resources, getString("imagePath"));
	setTable(name, m_dynamicHandler.ptr());
}

void GameLua::registerDynamicAssetNatives()
{
	registerMethod("createDynamicHandler", this, &GameLua::createDynamicHandler);
}
