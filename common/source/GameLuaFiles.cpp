// GameLua: the script and data files of the data folder, the level export
// and the persistent files of the save folder.
#include "GameLua.h"

#include "AtomicFile.h"
#include "Cipher.h"
#include "GameKeys.h"
#include "HostLog.h"
#include "ScriptFilePath.h"

#include <framework/App.h>
#include <io/AppDataInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

namespace
{

const unsigned char* bytesOf( const lang::Array<unsigned char>& a )
{
	return a.size() > 0 ? &a[0] : nullptr;
}

// Runs Lua-table text into table; false when the text fails (what it
// assigned before the failure stays).
bool readTableText( lua::LuaTable& table, const lang::Array<unsigned char>& text )
{
	io::ByteArrayInputStream in(bytesOf(text), text.size());
	try
	{
		table.read(&in);
		return true;
	}
	catch (const lua::LuaException&)
	{
		return false;
	}
}

// Copies the value under key of the table at src into the table at dst
// when it has exactly the Lua type type. src and dst are absolute indices.
void copyField( lua_State* L, int src, int dst, const char* key, int type )
{
	lua_pushstring(L, key);
	lua_rawget(L, src);
	if (lua_type(L, -1) == type)
	{
		lua_pushstring(L, key);
		lua_insert(L, -2);
		lua_rawset(L, dst);
	}
	else
	{
		lua_pop(L, 1);
	}
}

// The value under key of the table at index as a number (a numeric string
// converts), 0 otherwise.
float numberField( lua_State* L, int index, const char* key )
{
	lua_pushstring(L, key);
	lua_rawget(L, index);
	const float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.f;
	lua_pop(L, 1);
	return value;
}

// The value under key of the table at index as text (a number gives its
// text), "" otherwise. The value is converted on a copy.
lang::String stringField( lua_State* L, int index, const char* key )
{
	lua_pushstring(L, key);
	lua_rawget(L, index);
	lang::String value;
	if (lua_isstring(L, -1))
	{
		size_t length = 0;
		const char* text = lua_tolstring(L, -1, &length);
		value = lang::String(text, static_cast<int>(length));
	}
	lua_pop(L, 1);
	return value;
}

// A table file that did not load: its data path and the reason to the
// host's log, the reason printed as the loaders print their exceptions.
void reportLoadFailure( const lang::String& path, const lang::Exception& e )
{
	HostLog::write(lang::Format("Unable to load lua file {0}: {1}\n", path, e.getMessage().format()).format());
	e.showExceptionDialog();
}

} // namespace

lang::Array<unsigned char> GameLua::readAll( io::InputStream& in, int size )
{
	lang::Array<unsigned char> bytes;
	bytes.resize(size, 0);
	int done = 0;
	while (done < size)
	{
		const int got = in.read(&bytes[done], size - done);
		if (got <= 0)
			break;
		done += got;
	}
	bytes.resize(done, 0);
	return bytes;
}

lang::Array<unsigned char> GameLua::readDataFile( const lang::String& path )
{
	io::FileInputStream in(path);
	const lang::Array<unsigned char> data = readAll(in, in.regularFileSize(MAX_DATA_FILE_BYTES));
	lang::Array<unsigned char> plain;
	if (!decrypt(getStaticKey(), data, plain))
		lang::throwError(lang::Exception(lang::Format("{0} does not decrypt with the data key", path)));
	return plain;
}

lang::Array<unsigned char> GameLua::tableText( const lua::LuaTable& table )
{
	io::ByteArrayOutputStream out(0);
	table.write(&out, 0, false);
	return out.array();
}

void GameLua::loadLuaFile( lang::String path, lang::String key )
{
	try
	{
		const lang::Array<unsigned char> plain = readDataFile(dataFilePath(*m_app, path));
		io::ByteArrayInputStream text(bytesOf(plain), plain.size());
		if (key.length() > 0)
		{
			// Stored only once the whole text ran.
			lua::LuaTable table(m_state);
			table.read(&text);
			setTable(key, table);
		}
		else
		{
			read(&text);
		}
	}
	catch (const lang::Exception& e)
	{
		reportLoadFailure(path, e);
	}
}

int GameLua::loadLuaFileToObject( lua::LuaState* state )
{
	const lang::String path = state->toString(1);
	lua::LuaTable target = state->toTable(2);
	const lang::String key = state->toString(3);
	try
	{
		const lang::Array<unsigned char> plain = readDataFile(dataFilePath(*m_app, path));
		io::ByteArrayInputStream text(bytesOf(plain), plain.size());
		if (key.length() > 0)
		{
			// A fresh object table, as the binding prepares one, that also
			// sees the game table; stored only once the whole text ran.
			lua::LuaTable object(m_state);
			object.setTable("_G", m_state->globals());
			object.setTable("this", object);
			object.setTable("gamelua", *this);
			object.read(&text);
			target.setTable(key, object);
		}
		else
		{
			target.read(&text);
		}
	}
	catch (const lang::Exception& e)
	{
		reportLoadFailure(path, e);
	}
	return 0;
}

void GameLua::loadParticleFile()
{
	loadLuaFile(getString("scriptPath") + "/particles.lua", "particleTable");
}

void GameLua::saveLevel( lang::String name )
{
	lang::Debug::printf(" --- saving level [%s]\n", name.c_str());
	const lang::String path = dataFilePath(*m_app, name, ".lua");

	lua::LuaTable level(m_state);
	lua::LuaTable world(m_state);
	{
		lua_State* L = m_state->getState();
		lua::LuaStackRestore restore(L);
		lua::LuaState::pushTable(L, &m_objectsTable);
		const int objects = lua_gettop(L);
		lua::LuaState::pushTable(L, &level);
		const int out = lua_gettop(L);

		static const struct
		{
			const char*	key;
			int			type;
		} FIELDS[] =
		{
			{"theme", LUA_TSTRING},
			{"birdCameraData", LUA_TTABLE},
			{"castleCameraData", LUA_TTABLE},
			{"physicsToWorld", LUA_TNUMBER},
			{"joints", LUA_TTABLE},
			{"counts", LUA_TTABLE},
			{"doNotWaitForMovingObjects", LUA_TBOOLEAN},
			{"themeSprites", LUA_TTABLE},
			{"levelParticles", LUA_TTABLE},
			{"worldGravity", LUA_TNUMBER},
			{"waterLevel", LUA_TNUMBER},
		};
		for (size_t i = 0; i < sizeof(FIELDS) / sizeof(FIELDS[0]); ++i)
			copyField(L, objects, out, FIELDS[i].key, FIELDS[i].type);

		// One entry per table of objects.world, under its key as text, with
		// the fields a level file needs.
		lua_pushstring(L, "world");
		lua_rawget(L, objects);
		if (lua_type(L, -1) == LUA_TTABLE)
		{
			const int source = lua_gettop(L);
			lua_pushnil(L);
			while (lua_next(L, source))
			{
				const int keyType = lua_type(L, -2);
				if (lua_type(L, -1) == LUA_TTABLE && (keyType == LUA_TSTRING || keyType == LUA_TNUMBER))
				{
					const int entry = lua_gettop(L);
					lua_pushvalue(L, -2);
					size_t length = 0;
					const char* keyText = lua_tolstring(L, -1, &length);
					const lang::String objectKey(keyText, static_cast<int>(length));
					lua_pop(L, 1);

					lua::LuaTable saved(m_state);
					saved.setNumber("angle", numberField(L, entry, "angle"));
					saved.setNumber("x", numberField(L, entry, "x"));
					saved.setNumber("y", numberField(L, entry, "y"));
					saved.setString("name", stringField(L, entry, "name"));
					saved.setString("definition", stringField(L, entry, "definition"));
					lua::LuaState::pushTable(L, &saved);
					const int savedIndex = lua_gettop(L);
					copyField(L, entry, savedIndex, "owner", LUA_TNUMBER);
					copyField(L, entry, savedIndex, "startNumber", LUA_TNUMBER);
					lua_pop(L, 1);
					world.setTable(objectKey, saved);
				}
				lua_pop(L, 1);
			}
		}
	}
	level.setTable("world", world);

	const lang::Array<unsigned char> text = tableText(level);
	writeFileAtomically(path, bytesOf(text), text.size());
}

void GameLua::saveLuaFile( lang::String file, lang::String key, bool encrypted )
{
	if (!isTable(key))
		return;
	lua::LuaTable table = getTable(key);
	saveLuaTable(file, table, encrypted);
}

void GameLua::createDirectory( lang::String name )
{
}

bool GameLua::checkDirectory( lang::String name )
{
	return false;
}

lua::LuaTable GameLua::loadPersistentFile( const lang::String& name )
{
	lua::LuaTable result(m_state);
	try
	{
		io::AppDataInputStream in(name);
		const lang::Array<unsigned char> data = readAll(in, in.regularFileSize(MAX_SAVE_FILE_BYTES));
		readPersistentData(result, data, m_persistentKey, m_legacyKey);
	}
	catch (...)
	{
		// A missing or unreadable file reads as what was read so far.
	}
	return result;
}

lang::Array<unsigned char> GameLua::makeLegacyKey( const lang::String& uniqueID,
	const lang::Array<unsigned char>& staticKey )
{
	lang::Array<unsigned char> key;
	key.resize(32, 0);
	for (int i = 0; i < uniqueID.length() && i < staticKey.size() && i < key.size(); ++i)
		key[i] = static_cast<unsigned char>(static_cast<unsigned char>(uniqueID.charAt(i)) ^ staticKey[i]);
	return key;
}

void GameLua::readPersistentData( lua::LuaTable& result, const lang::Array<unsigned char>& data,
	const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& legacyKey )
{
	lang::Array<unsigned char> plain;
	if (decrypt(key, data, plain))
	{
		if (readTableText(result, plain))
			return;
		// The current key decrypted the file but its text failed: an older
		// file that the legacy key may read.
		if (decrypt(legacyKey, data, plain))
			readTableText(result, plain);
	}
	else if (decrypt(legacyKey, data, plain))
	{
		readTableText(result, plain);
	}
}

void GameLua::saveLuaTable( const lang::String& name, lua::LuaTable& table, bool encrypted )
{
	const lang::String path = encrypted ? saveFilePath(name) : dataFilePath(*m_app, name);
	const lang::Array<unsigned char> text = tableText(table);
	if (encrypted)
	{
		lang::Array<unsigned char> cipher;
		if (!encrypt(m_persistentKey, text, cipher))
			lang::throwError(io::IOException(lang::Format("Failed to encrypt {0}", path)));
		// What could not be read back is not written: the old file stays.
		if (cipher.size() > MAX_SAVE_FILE_BYTES)
			lang::throwError(io::IOException(lang::Format("{0} is larger than {1d} bytes", path, MAX_SAVE_FILE_BYTES)));
		writeFileAtomically(path, bytesOf(cipher), cipher.size());
	}
	else
	{
		writeFileAtomically(path, bytesOf(text), text.size());
	}
}

void GameLua::registerFileNatives()
{
	registerMethod("loadParticleFile", this, &GameLua::loadParticleFile);
	registerMethod("loadLevel", this, &GameLua::loadLevel);
	registerMethod("saveLevel", this, &GameLua::saveLevel);
	registerMethod("saveLuaFile", this, &GameLua::saveLuaFile);
	registerMethod("createDirectory", this, &GameLua::createDirectory);
	registerMethod("checkDirectory", this, &GameLua::checkDirectory);
	registerMethod("loadLuaFile", this, &GameLua::loadLuaFile);
	registerLuaMethod("loadLuaFileToObject", this, &GameLua::loadLuaFileToObject);
}
