/*
 * Supplies the constructor and destructor of ResourceManager, both with empty bodies.
 */
#include <hgr/ResourceManager.h>

namespace hgr
{

ResourceManager::ResourceManager()
{
}

ResourceManager::~ResourceManager()
{
}

} // hgr
