#ifndef DYNAMICHANDLER_H
#define DYNAMICHANDLER_H

#include <lang/Array.h>
#include <lang/Hashtable.h>
#include <lang/String.h>
#include <lua/LuaObject.h>
#include <lua/LuaTable.h>

namespace game
{
class Resources;
}
namespace lua
{
class LuaState;
}

/**
 * Loads and releases sprite sheets and composite-sprite sets by need: the
 * scripts declare requirements (screens, situations), each a list of load
 * groups; their functions choose an asset profile for a group
 * (selectAssetProfile) and supply the group's file list for that profile
 * (loadLoadList, then loadlist[profile][group]). The handler counts how many
 * loaded groups use each file, creates a file on its first use (at once or
 * queued in the resource cache) and releases it when no loaded group uses it
 * any more, at once or at the next load.
 *
 * The scripts see the handler's table: the methods below, called with a dot
 * (no self), and `gamelua`, the game table whose functions it calls. A file's
 * path, its key here and its name for the resource cache, is
 * base path + "/" + profile + "/" + file name.
 *
 * Everything runs on the frame thread, inside script calls or the host's
 * destruction. The scripts must answer the same profile and file list when a
 * group is counted out as when it was counted in.
 */
class DynamicHandler : public lua::LuaObject
{
public:
	/** One file: how many loaded groups list it, and what it is. */
	struct Asset
	{
		/** Loaded groups that list the file. */
		int		count;
		/** 0 sprite sheet, 1 composite-sprite set, 2 counted only; -1 never described (released as 0). */
		int		type;

		Asset() : count(0), type(-1) {}
	};

	/** The value type of a table used as a set. */
	struct empty
	{
	};

	/**
	 * A handler over resources (not owned; it must outlive the handler) for
	 * the scripts of gameTable, with the image folder basePath. Writes
	 * "Initializing dynamic asset handler...\n" to the debug log.
	 */
	DynamicHandler( lua::LuaTable& gameTable, game::Resources& resources, const lang::String& basePath );

	/** Releases every file of the asset table (a failing release is skipped). */
	~DynamicHandler() override;

	// Methods of the handler's table ----------------------------------------

	/**
	 * load(requirements): makes each requirement current, releases every file
	 * that no loaded group needs, then creates everything queued. A
	 * requirement argument is one string or a table of strings or numbers.
	 */
	int				load( lua::LuaState* state );
	/** queueload(requirements): as load, but new files stay queued. */
	int				queueload( lua::LuaState* state );
	/**
	 * loadqueued([count]): creates up to count queued files (all without a
	 * count) and returns how many: the count itself when it is below the
	 * queue's size, so a negative count creates nothing and returns itself.
	 */
	int				loadqueued( lua::LuaState* state );
	/**
	 * release(requirements): no longer current; unused files are released
	 * now. (Named apart from lang::Object::release.)
	 */
	int				releaseNative( lua::LuaState* state );
	/** delayrelease(requirements): as release; the files go at the next load or queueload. */
	int				delayrelease( lua::LuaState* state );
	/** Every count to 0, every file released now, no requirement current. */
	void			clear();
	/** Every count to 0, no requirement current; the files go at the next load or queueload. */
	void			delayclear();
	/** Releases and creates again every file of the asset table, whatever its count. */
	void			reload();
	/** The current requirements to the debug log. */
	void			printloaded();
	/** addreq(table): appends the groups of each requirement id (key) of the table. */
	int				addreq( lua::LuaState* state );

	// Operations ------------------------------------------------------------

	/** Appends the strings (numbers as text) of groups[1], groups[2], ... to the requirement's list. */
	void			addRequirement( const lang::String& id, const lua::LuaTable& groups );
	/** Counts the requirement's groups in and makes it current (a known, not current one only). */
	void			addToCurrent( const lang::String& id );
	/** Counts the requirement's groups out and makes it not current (a current one only). */
	void			removeFromCurrent( const lang::String& id, bool delayed );
	/** Counts the files of a group in; a file at count 0 is queued for creation. */
	void			queueLoadGroup( const lang::String& group );
	/** Counts the files of a group out; a file whose count reaches 0 is released unless delayed. */
	void			releaseGroup( const lang::String& group, bool delayed );
	/** Releases every file whose count is 0. */
	void			releaseUnused();
	void			loadImpl( const lang::Array<lang::String>& ids, bool queued );
	void			releaseImpl( const lang::Array<lang::String>& ids, bool delayed );
	void			clearImpl( bool delayed );
	void			reloadAssets();
	void			printLoaded();
	/** The requirement table knows the id. */
	bool			validID( const lang::String& id ) const;

	/** The asset record of a path (a default record when there is none). */
	Asset			asset( const lang::String& path ) const			{return m_assets.get(path);}
	/** The group names of a requirement, in the order added. */
	lang::Array<lang::String>	requirement( const lang::String& id ) const	{return m_requirements.get(id);}
	/** The requirement is current. */
	bool			isCurrent( const lang::String& id ) const		{return m_current.containsKey(id);}

private:
	/** One entry of a group's file list. */
	struct FileEntry
	{
		lang::String	name;
		int				type;
	};

	game::Resources&											m_resources;
	lang::String												m_basePath;
	lang::Hashtable<lang::String, lang::Array<lang::String> >	m_requirements;
	lang::Hashtable<lang::String, Asset>						m_assets;
	lang::Hashtable<lang::String, empty>						m_current;

	/** The profile the scripts choose for a group. */
	lang::String	getProfile( const lang::String& group );

	/**
	 * The group's file list for the profile (after the scripts' loadLoadList);
	 * an empty handle, logged, when the list has no such group.
	 */
	lua::LuaTable	getFileList( const lang::String& profile, const lang::String& group );

	/**
	 * Entry i (from 1) of a file list; false past the last entry (the first
	 * that is not a table).
	 * @exception lang::Exception for a type outside 0..2, naming group,
	 *            profile, file and type.
	 */
	static bool		readEntry( const lua::LuaTable& list, int i, const lang::String& group, const lang::String& profile,
						FileEntry& entry );

	/** The file's path: base path + "/" + profile + "/" + name. */
	lang::String	pathOf( const lang::String& profile, const lang::String& name ) const;

	/** The game table, as the handler's table holds it under `gamelua`. */
	lua::LuaTable	gameLua() const;

	DynamicHandler( const DynamicHandler& );
	DynamicHandler& operator=( const DynamicHandler& );
};

#endif
