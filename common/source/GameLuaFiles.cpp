// GameLua: the script and data files of the data folder, the level export
// and the persistent files of the save folder.
#include "GameLua.h"

#include "AtomicFile.h"
#include "Cipher.h"
#include "GameKeys.h"
#include "HostLog.h"
#include "ScriptFilePath.h"
#include "SystemErrorText.h"

#include <framework/App.h>
#include <io/AppDataInputStream.h>
#include <io/ByteArrayInputStream.h>
#include <io/ByteArrayOutputStream.h>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/pathInFolder.h>
#include <lang/Debug.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/printable.h>
#include <lang/shortened.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>
#include <lua/LuaStackRestore.h>
#include <lua/LuaState.h>

#include <errno.h>
#include <exception>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace
{

const unsigned char* bytesOf( const lang::Array<unsigned char>& a )
{
	return a.size() > 0 ? &a[0] : nullptr;
}

// Runs Lua-table text into a new table of state and sets result to it;
// false with the error in failure when the text fails (result unchanged).
bool readTableText( lua::LuaState* state, lua::LuaTable& result, const lang::Array<unsigned char>& text,
	lang::String& failure )
{
	io::ByteArrayInputStream in(bytesOf(text), text.size());
	lua::LuaTable table(state);
	try
	{
		table.read(&in);
	}
	catch (const lua::LuaException& e)
	{
		// The error's first line: the call stack that may follow says nothing of the file.
		failure = e.getMessage().format();
		const int end = failure.indexOf('\n');
		if (end >= 0)
			failure = failure.substring(0, end);
		return false;
	}
	result = table;
	return true;
}

// The values of the persistent files that the game reads, by type: the
// scripts add to the counters of the settings, and a value of another type
// anywhere here stops them or is taken for no value. A key of nullptr
// stands for every entry (the high scores: a score by level key).
const struct
{
	const char*	file;
	const char*	key;
	int			type;
} PERSISTENT_VALUES[] =
{
	{"settings.lua", "audioEnabled", LUA_TBOOLEAN},
	{"settings.lua", "volume", LUA_TNUMBER},
	{"settings.lua", "birdsLaunched", LUA_TNUMBER},
	{"settings.lua", "blocksBroken", LUA_TNUMBER},
	{"settings.lua", "lastScore", LUA_TNUMBER},
	{"settings.lua", "playSeconds", LUA_TNUMBER},
	{"settings.lua", "installedAppsTtl", LUA_TNUMBER},
	{"highscores.lua", nullptr, LUA_TNUMBER},
};

// "" when the value at the top of the stack has the type, else what is wrong
// with the value named name.
lang::String typeProblem( lua_State* L, const lang::String& name, int type )
{
	const int found = lua_type(L, -1);
	if (found == LUA_TNIL || found == type)
		return lang::String();
	return lang::Format("{0} is a {1}, not a {2}", lang::printable(name), lua_typename(L, found),
		lua_typename(L, type)).format();
}

// The reason of a failed save in words: the system's words for the error of
// a file that was not replaced ({2} after the error number {1} of the
// message, see writeFileAtomically), else the whole message.
lang::String failureReason( const lang::Throwable& e )
{
	const lang::Format& message = e.getMessage();
	if (message.arguments() >= 3 && message.getArgument(1).type() == lang::Formattable::TYPE_NUMBER &&
		message.getArgument(2).type() == lang::Formattable::TYPE_STRING)
		return message.getArgument(2).stringValue();
	return message.format();
}

// Renames the file relative (below the folder open as folderFd; path is
// its full path) to a new name beside it that names nothing yet:
// path.unreadable-<date>-<time>, with -2, -3, ... after it when that is
// taken. The names go below the folder's descriptor, so a path longer than
// the system takes whole is no obstacle. Returns the new name's full path,
// or "" with the error number in err.
lang::String renameAside( int folderFd, const lang::String& relative, const lang::String& path, int& err )
{
	char stamp[32];
	const time_t now = ::time(nullptr);
	struct tm local;
	if (!::localtime_r(&now, &local) || ::strftime(stamp, sizeof(stamp), "%Y%m%d-%H%M%S", &local) == 0)
		stamp[0] = 0;
	const lang::String suffix = lang::String(".unreadable-") + stamp;
	for (int n = 1; n <= 1000; ++n)
	{
		const lang::String added = n == 1 ? suffix : suffix + lang::Format("-{0}", n).format();
		const lang::String aside = relative + added;
		if (::renameat2(folderFd, relative.c_str(), folderFd, aside.c_str(), RENAME_NOREPLACE) == 0)
			return path + added;
		err = errno;
		if (err == EINVAL || err == ENOSYS)
		{
			// A file system that cannot refuse to replace: the game's own
			// lock keeps other copies out, so looking first is enough.
			struct stat info;
			if (::fstatat(folderFd, aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
				err = EEXIST;
			else if (::renameat(folderFd, relative.c_str(), folderFd, aside.c_str()) == 0)
				return path + added;
			else
				err = errno;
		}
		if (err != EEXIST)
			return lang::String();
	}
	return lang::String();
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

// An error of the system in words: "errno 13, Permission denied".
lang::String errnoText( int err )
{
	return lang::Format("errno {0}, {1}", err, systemErrorText(err)).format();
}

// Reads the save file relative, below the folder open as folderFd (path,
// its full path, names it in the lines), whole into data, when it is a
// regular file of at most limit bytes. The file is found below the
// folder's descriptor: its whole path may be longer than the system takes.
// False when there is no file: nothing to read and nothing to say.
// Otherwise true, and when the file cannot be read, one of
// two reasons in words: fault, for what is wrong in the file itself (a
// file of another kind, also behind a link, too large, a link that leads
// to no file), or systemReason, for what kept the system from opening or
// reading it (no access, no descriptor left, an error of the disk), which
// says nothing of the file.
//
// What is no regular file is never opened, also behind a link: a pipe may
// wait for a writer, a terminal may become the game's, a device may do
// anything when it is opened. The open itself neither waits nor takes a
// terminal, for an entry swapped in after the look: what it opened is
// looked at once more and refused unless it is a regular file.
bool readSaveFile( int folderFd, const char* relative, const lang::String& path, int limit,
	lang::Array<unsigned char>& data, lang::String& fault, lang::String& systemReason )
{
	struct stat info;
	if (::fstatat(folderFd, relative, &info, AT_SYMLINK_NOFOLLOW) != 0)
	{
		const int err = errno;
		if (err == ENOENT || err == ENOTDIR)
			return false;
		systemReason = errnoText(err);
		return true;
	}
	const lang::String shown = lang::printable(path);
	const bool link = S_ISLNK(info.st_mode);
	if (link && ::fstatat(folderFd, relative, &info, 0) != 0)
	{
		const int err = errno;
		if (err == ENOENT || err == ENOTDIR || err == ELOOP)
			fault = lang::Format("{0} is a link that leads to no file it can read ({1})", shown, errnoText(err)).format();
		else
			systemReason = errnoText(err);
		return true;
	}
	const lang::String notRegular = lang::Format("{0} is not a regular file", shown).format();
	if (!S_ISREG(info.st_mode))
	{
		fault = notRegular;
		return true;
	}
	const int fd = ::openat(folderFd, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0)
	{
		const int err = errno;
		if (link && (err == ENOENT || err == ENOTDIR || err == ELOOP || err == ENXIO || err == ENODEV))
			fault = lang::Format("{0} is a link that leads to no file it can read ({1})", shown, errnoText(err)).format();
		else
			systemReason = errnoText(err);
		return true;
	}
	struct stat opened;
	int size = 0;
	if (::fstat(fd, &opened) != 0)
		systemReason = errnoText(errno);
	else if (!S_ISREG(opened.st_mode))
		fault = notRegular;
	else if (opened.st_size > limit)
		fault = lang::Format("{0} is larger than {1d} bytes", shown, limit).format();
	else
		size = static_cast<int>(opened.st_size);
	// Reads of the regular file wait as reads do.
	const int flags = ::fcntl(fd, F_GETFL);
	if (flags != -1)
		::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	data.resize(size, 0);
	int done = 0;
	while (fault.length() == 0 && systemReason.length() == 0 && done < size)
	{
		const ssize_t got = ::read(fd, &data[done], static_cast<size_t>(size - done));
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			systemReason = errnoText(errno);
		else if (got == 0)
			systemReason = lang::Format("it ended after {0} of {1} bytes, while it was read", done, size).format();
		else
			done += static_cast<int>(got);
	}
	::close(fd);
	return true;
}

// The plain text of an encrypted data file's bytes.
lang::Array<unsigned char> decryptDataFile( const lang::Array<unsigned char>& data, const lang::String& path )
{
	lang::Array<unsigned char> plain;
	if (!decrypt(getStaticKey(), data, plain))
		lang::throwError(lang::Exception(lang::Format("{0} does not decrypt with the data key", lang::printable(path))));
	return plain;
}

// A table file that did not load: its data path and the reason to the
// host's log, the reason printed as the loaders print their exceptions.
void reportLoadFailure( const lang::String& path, const lang::Exception& e )
{
	HostLog::write(lang::Format("Unable to load lua file {0}: {1}\n", lang::shownPath(path),
		lang::shownReason(e.getMessage().format())).format());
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
			lang::throwError(io::IOException(lang::Format("Read {1} of {2} bytes from {0}: the file ended early",
				lang::printable(in.toString()), done, size)));
		done += got;
	}
	return bytes;
}

lang::Array<unsigned char> GameLua::readDataFile( const lang::String& path )
{
	io::FileInputStream in(path);
	return decryptDataFile(readAll(in, in.regularFileSize(MAX_DATA_FILE_BYTES)), path);
}

lang::Array<unsigned char> GameLua::readDataFile( const ScriptFilePath& file )
{
	const int fd = file.openForReading();
	if (fd < 0)
	{
		const int err = errno;
		lang::throwError(io::IOException(lang::Format("Failed to open {0} with errno {1}",
			io::FileInputStream::messageName(file.path()), err)));
	}
	io::FileInputStream in(fd, file.path());
	return decryptDataFile(readAll(in, in.regularFileSize(MAX_DATA_FILE_BYTES)), file.path());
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
	const ScriptFilePath file = dataFilePath(*m_app, name, ".lua");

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
	file.replace(bytesOf(text), text.size());
}

void GameLua::saveLuaFile( lang::String file, lang::String key, bool encrypted )
{
	if (!isTable(key))
		return;
	lua::LuaTable table = getTable(key);
	if (!encrypted)
	{
		saveLuaTable(file, table, false);
		return;
	}
	// A name that leads out of the save folder is the script's error.
	const lang::String path = saveFilePath(file, m_saveFolderLock->folder(), m_saveFolderLock->unreachable()).path();
	try
	{
		saveLuaTable(file, table, true);
	}
	catch (const io::IOException& e)
	{
		saveFailed(path, e);
		return;
	}
	saveSucceeded(path);
}

void GameLua::saveFailed( const lang::String& path, const io::IOException& e )
{
	const lang::String folderPath = folderOf(path);
	// A save folder out of reach for this run: why, as its lock decided at the start.
	const lang::String unreachable = m_saveFolderLock->reason();
	const lang::String reason = unreachable.length() > 0 ? unreachable : failureReason(e);
	const lang::String line = lang::Format("Could not save in {0}: {1}", lang::shownPath(folderPath),
		lang::shownReason(reason)).format();
	bool told = false;
	for (lang::Hashtable<lang::String, lang::String>::Iterator it = m_saveFailures.begin(); it; ++it)
		told = told || it.value() == line;
	m_saveFailures.put(path, line);
	if (told)
		return;
	HostLog::write(line + "\n");
	setString("saveError", line);
}

void GameLua::saveSucceeded( const lang::String& path )
{
	m_saveFailures.remove(path);
	if (m_saveFailures.size() == 0 && isString("saveError"))
		remove("saveError");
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
	lang::String path;
	// The file is found below the descriptor of the save folder that its lock holds.
	const int folderFd = m_saveFolderLock->folder();
	const char* relative = nullptr;
	// What is wrong in the file itself: it is kept aside.
	lang::String fault;
	// Why the system could not read it: it stays as it is.
	lang::String systemReason;
	try
	{
		const lang::String& root = io::AppDataInputStream::m_rootPath;
		const lang::String folderPath = io::pathInFolder(root, lang::String());
		path = io::pathInFolder(root, name);
		relative = path.c_str() + ::strlen(folderPath.c_str());
		// A save folder out of reach: nothing can be read there (a save there says why).
		if (folderFd < 0)
			return result;
		lang::Array<unsigned char> data;
		if (!readSaveFile(folderFd, relative, path, MAX_SAVE_FILE_BYTES, data, fault, systemReason))
			return result;
		if (fault.length() == 0 && systemReason.length() == 0)
		{
			fault = readPersistentData(result, data, m_persistentKey, m_legacyKey);
			if (fault.length() == 0)
				fault = persistentValueProblem(name, result);
		}
	}
	catch (const lang::Throwable& e)
	{
		systemReason = e.getMessage().format();
	}
	catch (const std::exception& e)
	{
		systemReason = e.what();
	}
	if (fault.length() == 0 && systemReason.length() == 0)
		return result;
	if (path.length() > 0)
	{
		if (systemReason.length() > 0)
			leaveInPlace(path, systemReason);
		else
			keepAside(folderFd, relative, path, fault);
	}
	return lua::LuaTable(m_state);
}

void GameLua::leaveInPlace( const lang::String& path, const lang::String& reason )
{
	m_keptInPlace.put(path, "it could not be read");
	HostLog::write(lang::Format("Could not read {0} ({1}): the game starts without it and leaves it as it is\n",
		lang::shownPath(path), lang::shownReason(reason)).format());
}

void GameLua::keepAside( int folderFd, const char* relative, const lang::String& path, const lang::String& reason )
{
	int err = 0;
	const lang::String aside = renameAside(folderFd, relative, path, err);
	if (aside.length() > 0)
	{
		HostLog::write(lang::Format("Could not read {0} ({1}): it is kept as {2}, and the game starts without it\n",
			lang::shownPath(path), lang::shownReason(reason), lang::shownPath(aside)).format());
		return;
	}
	m_keptInPlace.put(path, "it could not be read nor kept aside");
	HostLog::write(lang::Format("Could not read {0} ({1}) nor keep it aside ({2}): the game starts "
		"without it and leaves it as it is\n", lang::shownPath(path), lang::shownReason(reason), errnoText(err)).format());
}

lang::String GameLua::persistentValueProblem( const lang::String& name, const lua::LuaTable& table )
{
	lua_State* L = m_state->getState();
	lua::LuaStackRestore restore(L);
	lua::LuaState::pushTable(L, &table);
	const int index = lua_gettop(L);
	for (size_t i = 0; i < sizeof(PERSISTENT_VALUES) / sizeof(PERSISTENT_VALUES[0]); ++i)
	{
		if (name != PERSISTENT_VALUES[i].file)
			continue;
		const int type = PERSISTENT_VALUES[i].type;
		if (PERSISTENT_VALUES[i].key)
		{
			lua_pushstring(L, PERSISTENT_VALUES[i].key);
			lua_rawget(L, index);
			const lang::String problem = typeProblem(L, PERSISTENT_VALUES[i].key, type);
			lua_pop(L, 1);
			if (problem.length() > 0)
				return problem;
			continue;
		}
		lua_pushnil(L);
		while (lua_next(L, index))
		{
			// The key's text from a copy: converting the key itself would confuse lua_next.
			lua_pushvalue(L, -2);
			const char* key = lua_tostring(L, -1);
			const lang::String keyText = key ? lang::String(key) : lang::String(lua_typename(L, lua_type(L, -1)));
			lua_pop(L, 1);
			const lang::String problem = typeProblem(L, keyText, type);
			if (problem.length() > 0)
				return problem;
			lua_pop(L, 1);
		}
	}
	return lang::String();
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

lang::String GameLua::readPersistentData( lua::LuaTable& result, const lang::Array<unsigned char>& data,
	const lang::Array<unsigned char>& key, const lang::Array<unsigned char>& legacyKey )
{
	lua::LuaState* state = result.luaState();
	lang::Array<unsigned char> plain;
	lang::String failure;
	if (decrypt(key, data, plain))
	{
		if (readTableText(state, result, plain, failure))
			return lang::String();
		// The current key decrypted the file but its text failed: an older
		// file that the legacy key may read.
		lang::String ignored;
		if (decrypt(legacyKey, data, plain) && readTableText(state, result, plain, ignored))
			return lang::String();
	}
	else if (!decrypt(legacyKey, data, plain))
	{
		return "it does not decrypt";
	}
	else if (readTableText(state, result, plain, failure))
	{
		return lang::String();
	}
	return "its text fails: " + failure;
}

void GameLua::saveLuaTable( const lang::String& name, lua::LuaTable& table, bool encrypted )
{
	const ScriptFilePath file = encrypted ?
		saveFilePath(name, m_saveFolderLock->folder(), m_saveFolderLock->unreachable()) : dataFilePath(*m_app, name);
	const lang::Array<unsigned char> text = tableText(table);
	if (encrypted)
	{
		if (m_keptInPlace.containsKey(file.path()))
			lang::throwError(io::IOException(lang::Format("{0} is not replaced: {1}", lang::printable(file.path()),
				m_keptInPlace.get(file.path()))));
		lang::Array<unsigned char> cipher;
		if (!encrypt(m_persistentKey, text, cipher))
			lang::throwError(io::IOException(lang::Format("Failed to encrypt {0}", lang::printable(file.path()))));
		// What could not be read back is not written: the old file stays.
		if (cipher.size() > MAX_SAVE_FILE_BYTES)
			lang::throwError(io::IOException(lang::Format("{0} is larger than {1d} bytes", lang::printable(file.path()),
				MAX_SAVE_FILE_BYTES)));
		file.replace(bytesOf(cipher), cipher.size());
	}
	else
	{
		file.replace(bytesOf(text), text.size());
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
