// GameLua: level loading. The current level goes first, whatever the new
// file holds; contacts do no damage while the level changes.
#include "GameLua.h"

#include "Box2DCompat.h"
#include "Particles.h"
#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/ByteArrayInputStream.h>
#include <io/PathName.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/throwError.h>

namespace
{

/** The largest distance a body moves per step, as a level starts. */
const float LEVEL_MAX_TRANSLATION = 2.0f;
/** The particle limits a level starts with: the soft limit with its factor, and the hard limit. */
const float LEVEL_PARTICLE_SOFT_LIMIT = 40.f;
const float LEVEL_PARTICLE_SOFT_FACTOR = 0.5f;
const float LEVEL_PARTICLE_HARD_LIMIT = 125.f;

/** Raises a flag for the scope; lowered on every way out. */
class FlagScope
{
public:
	explicit FlagScope( bool& flag ) : m_flag(flag)	{m_flag = true;}
	~FlagScope()									{m_flag = false;}

private:
	bool&	m_flag;

	FlagScope( const FlagScope& );
	FlagScope& operator=( const FlagScope& );
};

} // namespace

void GameLua::loadLevel( lang::String name )
{
	// Removing the level destroys bodies, which the world refuses while it steps.
	Box2DCompat::checkUnlocked("loadLevel", m_world.get());

	// 1.
	m_birdObjects.clear();
	m_levelTime = 0.f;
	m_stepAccumulator = 0.f;
	const FlagScope loading(m_loadingLevel);
	lang::Debug::printf("Loading blocks...\n");

	// 2. Each reports its own failure.
	loadLuaFile(getString("scriptPath") + "/blocks.lua", "blockTable");
	loadParticleFile();

	// 3. objects.world must be a table; without deadBlocks or blockTable the
	// handle stays unbound, which the contacts and timers report when used.
	m_worldTable = m_objectsTable.getTable("world");
	m_deadBlocksTable = isTable("deadBlocks") ? getTable("deadBlocks") : lua::LuaTable();
	m_blockTable = isTable("blockTable") ? getTable("blockTable") : lua::LuaTable();

	// 4.
	Box2DCompat::setMaxTranslation(LEVEL_MAX_TRANSLATION);
	lang::Debug::printf("Removing physics objects...\n");

	// 5. The world destroys the joints on each body with it.
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		RenderObjectData* record = it.value();
		m_world->DestroyBody(record->body);
		delete record;
		it.value() = nullptr;
	}
	m_joints.clear();
	m_plainJoints.clear();
	m_objects.clear();
	m_contactError = nullptr;
	m_particles->clearAll();
	m_particles->setSoftLimit(LEVEL_PARTICLE_SOFT_LIMIT, LEVEL_PARTICLE_SOFT_FACTOR);
	m_particles->setHardLimit(LEVEL_PARTICLE_HARD_LIMIT);
	for (int i = 0; i < 6; ++i)
	{
		m_trajectoryPoints[i].clear();
		m_trajectoryPuffs[i].clear();
	}
	lang::Debug::printf("Loading level from file...\n");

	// 6 to 9. The level is taken only when its filename entry names this
	// very file, byte for byte.
	try
	{
		lua::LuaTable level(m_state);
		const io::PathName path(dataFilePath(*m_app, name, ".lua"));
		const lang::Array<unsigned char> plain = readDataFile(path.toString());
		io::ByteArrayInputStream text(plain.size() > 0 ? &plain[0] : nullptr, plain.size());
		level.read(&text);
		if (!level.isString("filename") || level.getString("filename") != path.filename())
			lang::throwError(lang::Exception());
		setTable("loadedObjects", level);
	}
	catch (...)
	{
		lang::Debug::printf("Unable to load level.\n");
	}
	// 10. The loading flag goes down with the scope.
}
