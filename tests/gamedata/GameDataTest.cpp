// The demo game's data folders as built (<build>/Pelzor/data and
// <build>/Pelzor-autoplay/data) against what the host reads of them: every
// script decrypts with the static key and reads, the main script defines
// every callback, every name the data and the scripts use exists, a level
// written by saveLevel reads back, and the scripts' flow runs to the result
// over recording stand-ins of the natives.
#include "support/gamehost/GameHostFixture.h"

#include <game/BitmapFont.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <game/TextGroup.h>
#include <game/TextGroupSet.h>
#include <lua/LuaException.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using gamehosttest::DebugLog;
using gamehosttest::GameHostFixture;
namespace fs = std::filesystem;

namespace
{

// The three folders come from macros set by the build: the data of the two bundles, with encrypted
// scripts, and the plain script sources they are compared with.
const std::string GAME_DATA = JU_GAME_DATA;
const std::string AUTOPLAY_DATA = JU_GAME_AUTOPLAY_DATA;
const std::string SOURCES = JU_GAME_SOURCES;

// Every function of the game table that the host calls.
const char* const CALLBACKS[] =
{
	"updateValues", "createStartUpAssets", "gameResumed", "gamePaused", "calculatePlaytime",
	"notifyEventManager", "applyForcesAtPhysicsStep", "waterUpdate", "removeBlocks", "clearLuaForceFunctions",
	"update", "setInstalledApps", "setInstalledAppsOffline", "latestVersionNumberReceived", "updateAvailable",
	"birdCollision", "blockCollision", "resolutionChanged", "selectAssetProfile", "loadLoadList",
	"onExpandableAdReady", "onExpandableAdRequestFailed", "onExpandableAdWillExpand", "onExpandableAdWasHidden",
	// The notification callback that createStartUpAssets names.
	"onNotification",
};

// The effects that the game application preloads on OpenGL 2.
const char* const EFFECTS[] =
{
	"2d-sprite-alpha-masked", "2d-sprite", "2d-sprite-alpha", "2d-vertexcolor-alpha", "2d-vertexcolor",
};

// Reads in binary mode, so ciphertext and WAV data come through unchanged. A file that cannot be
// opened gives an empty string and no error, so a caller that needs the file to exist has to check
// for that itself.
std::string readBytes( const std::string& path )
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths relative to folder of its files with the suffix, sorted.
std::vector<std::string> filesOf( const std::string& folder, const std::string& suffix )
{
	std::vector<std::string> out;
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
	{
		const std::string path = e.path().string();
		// The length is tested first because the sizes are unsigned: for a path shorter than the
		// suffix, the subtraction would wrap round to a huge position and compare would throw.
		if (e.is_regular_file() && path.size() >= suffix.size() &&
			path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
			out.push_back(fs::relative(e.path(), folder).string());
	}
	// Directory iteration has no fixed order, and callers compare the lists as whole vectors, so
	// they must be sorted.
	std::sort(out.begin(), out.end());
	return out;
}

// The size is passed along, so a zero byte in the key does not cut the string short. The key must
// have at least one byte, as its first element is addressed.
std::string keyText( const lang::Array<unsigned char>& key )
{
	return std::string(reinterpret_cast<const char*>(&key[0]), static_cast<size_t>(key.size()));
}

/**
 * The host on a copy of a built data folder (the fixture's bundle/data), with
 * the path fields the game application sets.
 */
class GameData : public GameHostFixture
{
protected:
	/** Runs a chunk in the game table; a script error fails the test with its text. */
	void run( const std::string& chunk )
	{
		// The Lua message is recorded as a failure here, where it is still at hand, and the
		// exception then goes on, so the rest of the test does not run on half-made tables.
		try
		{
			GameHostFixture::run(chunk);
		}
		catch (const lang::Throwable& e)
		{
			ADD_FAILURE() << e.getMessage().format().c_str();
			throw;
		}
	}

	// Stores the value as text in the field __result of the game table and reads it back from the
	// host. Since tostring is applied, results compare as strings: a boolean gives "true", an
	// absent field "nil". The chunk runs in the game table, so Lua's own functions are reached
	// through _G.
	std::string eval( const std::string& expression )
	{
		run("__result = _G.tostring(" + expression + ")");
		const lang::String value = m_host->getString("__result");
		return std::string(value.c_str(), static_cast<size_t>(value.length()));
	}

	void useData( const std::string& built )
	{
		// Tests work on a copy, so files they write, such as a saved level, never end up in the
		// built folder. The path fields below can be set only once makeHost has created the host.
		fs::copy(built, dataPath(""), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
		makeHost();
		const char* const paths[][2] =
		{
			{"imagePath", "images"}, {"fontPath", "fonts"}, {"audioPath", "audio"},
			{"localizationPath", "localization"}, {"levelPath", "levels"}, {"scriptPath", "scripts"},
			{"commonScriptPath", "scripts_common"}, {"deviceModel", "osx"},
		};
		for (const auto& p : paths)
			m_host->setString(p[0], p[1]);
		run("function calculatePlaytime() end");
	}

	/** loadLuaFile into key; fails the test when it printed anything. */
	void loadTable( const std::string& path, const std::string& key )
	{
		// The host reports some load problems by printing them instead of throwing, so the output
		// is captured and has to be empty.
		testing::internal::CaptureStdout();
		try
		{
			run("loadLuaFile('" + path + "', '" + key + "')");
		}
		catch (...)
		{
			// The capture has to be ended on this path too: GoogleTest allows only one at a time,
			// and the next CaptureStdout would abort the whole program.
			testing::internal::GetCapturedStdout();
			throw;
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
		EXPECT_EQ(eval("_G.type(" + key + ")"), "table") << path;
	}
};

TEST(GameDataFiles, EveryScriptDecryptsToItsSourceWithTheStaticKey)
{
	const std::vector<std::string> sources = filesOf(SOURCES, ".lua");
	ASSERT_FALSE(sources.empty());
	for (const std::string& folder : {GAME_DATA, AUTOPLAY_DATA})
	{
		// The whole list is compared, so a script missing from a bundle fails as much as an extra
		// one. Only the autoplay bundle may have scripts/autoplay.lua, which is why it is taken
		// off the list for the other.
		std::vector<std::string> expected = sources;
		if (folder == GAME_DATA)
			expected.erase(std::remove(expected.begin(), expected.end(), "scripts/autoplay.lua"), expected.end());
		EXPECT_EQ(filesOf(folder, ".lua"), expected) << folder;
		for (const std::string& name : expected)
		{
			const std::string cipher = readBytes(folder + "/" + name);
			EXPECT_EQ(cipher.size() % 16, 0u) << name;
			EXPECT_EQ(gamehosttest::decrypted(cipher, getStaticKey()), readBytes(SOURCES + "/" + name)) << name;
			// The counterpart of the check above: with the other key the result must not be
			// readable script text, which is tested by looking for a word that Lua sources are
			// full of.
			EXPECT_EQ(gamehosttest::decrypted(cipher, getVariableKey()).find("function"), std::string::npos) << name;
		}
	}
	// The comparison above only shows that the bundles agree with the sources. A script absent
	// from both would pass it, so the ones that must exist are named here.
	for (const char* name : {"scripts_common/gamelogic.lua", "scripts/blocks.lua", "scripts/starLimits.lua",
		"scripts/particles.lua", "levels/level1.lua", "levels/level2.lua"})
		EXPECT_TRUE(fs::exists(GAME_DATA + "/" + name)) << name;
}

TEST(GameDataFiles, NoKeyInSourcesOrData)
{
	// The keys are searched for as raw bytes in every regular file, binary ones included. The
	// bundles hold their scripts encrypted, so the plain text of the scripts is covered through
	// SOURCES.
	const std::string keys[] = {keyText(getStaticKey()), keyText(getVariableKey())};
	for (const std::string& folder : {SOURCES, GAME_DATA, AUTOPLAY_DATA})
		for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
			if (e.is_regular_file())
			{
				const std::string bytes = readBytes(e.path().string());
				for (const std::string& key : keys)
					EXPECT_EQ(bytes.find(key), std::string::npos) << e.path();
			}
}

TEST(GameDataFiles, EffectsSoundsAndFolders)
{
	for (const char* effect : EFFECTS)
		EXPECT_TRUE(fs::is_regular_file(GAME_DATA + "/shaders/GL2/" + effect + ".fx")) << effect;
	// 44-byte WAV headers: PCM, mono, 22050 Hz, 16 bits, as the audio output the scripts create.
	for (const char* sound : {"hit", "roll", "launch"})
	{
		const std::string wav = readBytes(GAME_DATA + "/audio/" + sound + ".wav");
		// More than 44 bytes means that at least some sample data follows the header. It is an
		// ASSERT because the lines below index into the header.
		ASSERT_GT(wav.size(), 44u) << sound;
		EXPECT_EQ(wav.substr(0, 4), "RIFF");
		EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
		// Header fields are little-endian, so the low byte comes first: 22050 is 0x5622, stored as
		// 0x22, 0x56, 0, and 0x22 + 0x56 * 256 = 34 + 22016 gives it back. Reading through
		// unsigned char keeps bytes above 127 from turning negative and spoiling the sum.
		const unsigned char* h = reinterpret_cast<const unsigned char*>(wav.data());
		EXPECT_EQ(h[20] | h[21] << 8, 1) << sound;
		EXPECT_EQ(h[22] | h[23] << 8, 1) << sound;
		EXPECT_EQ(h[24] | h[25] << 8 | h[26] << 16, 22050) << sound;
		EXPECT_EQ(h[34] | h[35] << 8, 16) << sound;
	}
	// The two bundles hold the same data but for the autoplay settings.
	std::vector<std::string> game, autoplay;
	// The two lists hold relative paths, folders included, so a file or folder that exists in only
	// one bundle shows up as a difference.
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(GAME_DATA))
		game.push_back(fs::relative(e.path(), GAME_DATA).string());
	for (const fs::directory_entry& e : fs::recursive_directory_iterator(AUTOPLAY_DATA))
		if (e.path().filename() != "autoplay.lua")
			autoplay.push_back(fs::relative(e.path(), AUTOPLAY_DATA).string());
	std::sort(game.begin(), game.end());
	std::sort(autoplay.begin(), autoplay.end());
	EXPECT_EQ(game, autoplay);
}

TEST_F(GameData, GamelogicInABareTableDefinesExactlyTheCallbacks)
{
	useData(GAME_DATA);
	lang::Array<unsigned char> plain;
	// Decrypted here and not loaded through the host, so that the table the script runs in has
	// none of the fields a host would have set.
	ASSERT_TRUE(decrypt(getStaticKey(), gamehosttest::bytes(readBytes(dataPath("scripts_common/gamelogic.lua"))), plain));
	lua::LuaTable bare(m_state);
	// The chunk runs with the bare table as its environment, so what it defines at top level lands
	// there. Top-level code that indexes a field of the host would find nil and raise an error.
	m_state->compile(reinterpret_cast<const char*>(&plain[0]), plain.size(), "gamelogic.lua", &bare);
	for (const char* name : CALLBACKS)
	{
		// pushMember leaves the value on the Lua stack and the pop takes it off again; without it
		// the stack would grow by one value per name.
		bare.pushMember(name);
		EXPECT_TRUE(m_state->isFunction(-1)) << name;
		m_state->pop(1);
	}
	// Its top level only defines: nothing but the callbacks.
	EXPECT_EQ(bare.size(), int(sizeof(CALLBACKS) / sizeof(CALLBACKS[0])));
}

TEST_F(GameData, TheHostCompilesGamelogicAndItsFieldsExistBeforeAnyLevel)
{
	useData(GAME_DATA);
	testing::internal::CaptureStdout();
	// This time the host itself loads the script, and the fields checked below must be there
	// straight after that, with no level loaded. An error would show as printed text.
	m_host->compile(dataPath("scripts_common/gamelogic.lua").c_str());
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_TRUE(GameLuaInspector::compiled(*m_host));
	const char* const tables[] = {"objects.world", "objects.joints", "deadBlocks", "scoreTable", "scoreTable.blocks",
		"rubberBandPos", "loadlist"};
	// The names are evaluated as Lua expressions, so "scoreTable.blocks" also needs its parent:
	// indexing a nil scoreTable raises an error, which run() reports.
	for (const char* t : tables)
		EXPECT_EQ(eval("_G.type(" + std::string(t) + ")"), "table") << t;
	for (const char* n : {"scoreTable.blocks.score", "g_menu_particle_scale", "physicsToWorld", "g_sling_scope_animation",
		"rubberBandPos.x", "rubberBandPos.y", "minWorldScale"})
		EXPECT_EQ(eval("_G.type(" + std::string(n) + ")"), "number") << n;
	EXPECT_EQ(eval("_G.type(currentBirdName)"), "string");
	EXPECT_EQ(eval("settings.audioEnabled"), "true");
	EXPECT_EQ(eval("selectAssetProfile('sky')"), "sd");
}

TEST_F(GameData, TablesReadAndNameOnlyWhatExists)
{
	// The autoplay bundle is used because it is the one that has scripts/autoplay.lua, loaded
	// below with the other tables.
	useData(AUTOPLAY_DATA);
	loadTable("scripts/blocks.lua", "blockTable");
	loadTable("scripts/starLimits.lua", "starTable");
	loadTable("scripts/particles.lua", "particleTable");
	loadTable("scripts/autoplay.lua", "autoplay");
	loadTable("levels/level1.lua", "level1");
	loadTable("levels/level2.lua", "level2");

	// Every sprite of every sheet, by name: {width, height, pivot x, pivot y}; sheet keys.
	lang::Ptr<testgr::FakeContext> context = m_context;
	// These tables are filled in C++ from the real assets and handed to the Lua chunk below as
	// sets of known names, so scripts are checked against what the loaders find and not against a
	// second list kept by hand.
	lua::LuaTable sprites(m_state), sheets(m_state), texts(m_state), fonts(m_state), keys(m_state);
	// Remembers the sheet each sprite came from. Scripts name a sprite without its sheet, so a
	// name may occur once over all sheets; emplace returns false for a second one, and the message
	// then shows both sheets.
	std::map<std::string, std::string> owner;
	for (const std::string& name : filesOf(dataPath("images"), ".dat"))
	{
		lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context, dataPath("images/" + name).c_str());
		ASSERT_NE(sheet->getImage(), nullptr) << name;
		// The key is the file name without folder and extension, the form in which blocks name
		// their texture: "images/X.dat" becomes "X".
		sheets.setBoolean(fs::path(name).stem().string().c_str(), true);
		const auto& table = sheet->getSprites();
		for (auto it = table.begin(); it != table.end(); ++it)
		{
			const std::string sprite = it.key().c_str();
			EXPECT_TRUE(owner.emplace(sprite, name).second) << sprite << " in " << name << " and " << owner[sprite];
			const game::Sprite* s = it.value();
			// The rectangle has to end inside the sheet: with x 90 and width 20, a sheet 100 wide
			// fails as 110 > 100.
			EXPECT_LE(s->getPositionInSheetX() + s->getWidth(), sheet->getWidth()) << sprite;
			EXPECT_LE(s->getPositionInSheetY() + s->getHeight(), sheet->getHeight()) << sprite;
			lua::LuaTable t(m_state);
			// The order of the four numbers is what the Lua chunk relies on: s[1] and s[2] are the
			// size, s[3] and s[4] the pivot.
			t.setNumber(1, float(s->getWidth()));
			t.setNumber(2, float(s->getHeight()));
			t.setNumber(3, float(s->getPivotX()));
			t.setNumber(4, float(s->getPivotY()));
			sprites.setTable(sprite.c_str(), t);
		}
	}
	// The texts: "en_EN" and one more locale, every id in each, drawable with the fonts.
	lang::Ptr<game::TextGroupSet> set = new game::TextGroupSet(dataPath("localization/TEXTS_BASIC.dat").c_str());
	// Needed before getLocales or loadTextGroup, as the constructor does not read the codes.
	set->loadLocaleCodes();
	ASSERT_EQ(set->getLocales().size(), 2);
	EXPECT_EQ(set->getLocales()[0], "en_EN");
	lang::Array<lang::String> ids;
	// The ids of "en_EN" are the measure for both locales, so an id that the other locale lacks is
	// found in the loop below.
	set->loadTextGroup("en_EN")->getIDs(ids);
	ASSERT_GT(ids.size(), 0);
	std::vector<lang::Ptr<game::BitmapFont>> loadedFonts;
	for (const std::string& name : filesOf(dataPath("fonts"), ".dat"))
	{
		loadedFonts.push_back(new game::BitmapFont(context, dataPath("fonts/" + name).c_str()));
		fonts.setBoolean(fs::path(name).stem().string().c_str(), true);
		// The "…" of a shortened name in the host's lines, and the stand-in
		// that shows a character the font lacks.
		EXPECT_TRUE(loadedFonts.back()->isCharacterSupported(short(0x2026))) << name;
		// 0xFFFD does not fit a signed 16-bit short and becomes -3, which has the same 16 bits.
		EXPECT_TRUE(loadedFonts.back()->isCharacterSupported(short(0xFFFD))) << name;
	}
	for (int l = 0; l < set->getLocales().size(); ++l)
	{
		const game::TextGroup* group = set->loadTextGroup(set->getLocales()[l]);
		ASSERT_NE(group, nullptr);
		for (int i = 0; i < ids.size(); ++i)
		{
			const lang::String text = group->get(ids[i]);
			// get returns the id itself when there is no text for it, so a text equal to its id
			// counts as missing. For the same reason a real text must not be spelled like its id.
			EXPECT_NE(text, ids[i]) << set->getLocales()[l].c_str() << " " << ids[i].c_str();
			// filter returns the text unchanged only if the font can show all of it, so each text
			// is tried with every font in the bundle.
			for (const lang::Ptr<game::BitmapFont>& font : loadedFonts)
				EXPECT_EQ(font->filter(text), text) << text.c_str();
			texts.setBoolean(ids[i].c_str(), true);
		}
	}
	// Takes the key names from the application's own enumeration, so a misspelt key in the main
	// script is caught by the name check below.
	for (int k = 0; k < framework::App::KEY_COUNT; ++k)
		keys.setBoolean(framework::App::toString(framework::App::KeyType(k)), true);
	m_host->setTable("knownSprites", sprites);
	m_host->setTable("knownSheets", sheets);
	m_host->setTable("knownTexts", texts);
	m_host->setTable("knownFonts", fonts);
	m_host->setTable("knownKeys", keys);
	lang::Array<unsigned char> plain;
	ASSERT_TRUE(decrypt(getStaticKey(), gamehosttest::bytes(readBytes(dataPath("scripts_common/gamelogic.lua"))), plain));
	// The main script goes in as text and is not run: the last check scans it for quoted words of
	// at least two characters that start with an upper-case letter and go on with upper-case
	// letters, digits or underscores, such as "HUD_SCORE". Each must be a known name, so a new
	// kind of name has to be added to that check.
	m_host->setString("gamelogicText", gamehosttest::text(plain).c_str());

	// Findings are added to a list instead of raising an error, so one run shows them all. Sprites
	// must have 20 pixels per unit of the body: a box 2 wide needs a sprite 40 wide with its pivot
	// at 20, and a circle or bird of radius 0.5 one that is 20 wide. Cloud layers count from 0
	// while Lua lists count from 1, so with 3 background layers 0 to 2 are valid. The first
	// foreground layer must have its pivot at its bottom edge.
	run(R"LUA(
		local G = _G
		local problems = {}
		local function problem( text ) problems[#problems + 1] = text end
		local function sprite( name, where )
			if G.type(name) ~= "string" or knownSprites[name] == nil then
				problem(where .. ": no sprite " .. G.tostring(name))
				return nil
			end
			return knownSprites[name]
		end

		-- The sprites the host draws by name.
		for _, name in G.ipairs({"PARTICLE_SLINGDOT", "TRAIL_WHITE_1", "TRAIL_WHITE_2", "TRAIL_WHITE_3", "BIRD_SPECIAL"}) do
			sprite(name, "host")
		end
		local resizer = sprite("RESIZER", "host")
		if resizer and (resizer[3] ~= resizer[1] or resizer[4] ~= resizer[2]) then
			problem("RESIZER: pivot not at its bottom-right")
		end

		-- Themes as setTheme reads them; foreground layer 0 stands on the ground line.
		for name, theme in G.pairs(blockTable.themes) do
			for _, c in G.ipairs({"color", "groundColor"}) do
				local t = theme[c]
				if G.type(t) ~= "table" or G.type(t.r) ~= "number" or G.type(t.g) ~= "number" or G.type(t.b) ~= "number" then
					problem(name .. ": " .. c)
				end
			end
			if G.type(theme.bgLayers) ~= "table" or G.type(theme.fgLayers) ~= "table" then
				problem(name .. ": layers")
			else
				for i, layer in G.ipairs(theme.bgLayers) do
					if G.type(layer.rect) ~= "table" then
						local s = sprite(layer[2], name .. " background layer " .. i)
						if s and s[1] <= 0 then problem(name .. ": layer sprite without width") end
					end
				end
				for i, layer in G.ipairs(theme.fgLayers) do
					local s = sprite(layer[2], name .. " foreground layer " .. i)
					if i == 1 and s and s[4] ~= s[2] then problem(name .. ": ground layer pivot not at its bottom") end
				end
			end
			for _, c in G.ipairs(theme.clouds or {}) do
				sprite(c.sprite, name .. " cloud " .. G.tostring(c.name))
				if G.type(c.layer) ~= "number" or c.layer < 0 or c.layer >= #theme.bgLayers then
					problem(name .. ": cloud layer " .. G.tostring(c.layer))
				end
			end
		end

		-- Damage rows, blocks and birds.
		for row, f in G.pairs(blockTable.damageFactors) do
			if G.type(f.damageMultiplier) ~= "table" or G.type(f.velocityMultiplier) ~= "table" then
				problem("damage row " .. row)
			end
		end
		for name, b in G.pairs(blockTable.blocks) do
			local s = sprite(b.sprite, "block " .. name)
			if s then
				local w = b.shape == "circle" and 2 * b.radius or b.width
				local h = b.shape == "circle" and 2 * b.radius or b.height
				if s[1] ~= w * 20 or s[2] ~= h * 20 or s[3] ~= s[1] / 2 or s[4] ~= s[2] / 2 then
					problem("block " .. name .. ": sprite size or pivot does not match its body")
				end
			end
			if G.type(b.material) ~= "string" then problem("block " .. name .. ": material") end
			if b.texture ~= nil and not knownSheets[b.texture] then problem("block " .. name .. ": no sheet " .. b.texture) end
			if b.rollingSound ~= nil and b.shape ~= "circle" then problem("block " .. name .. ": rolls but is not round") end
		end
		for name, b in G.pairs(blockTable.birds) do
			local s = sprite(b.sprite, "bird " .. name)
			if s and (s[1] ~= b.radius * 40 or s[3] ~= s[1] / 2) then problem("bird " .. name .. ": sprite size") end
			sprite(b.icon, "bird " .. name .. " icon")
			if G.type(b.damageFactors) ~= "string" or blockTable.damageFactors[b.damageFactors] == nil then
				problem("bird " .. name .. ": no damage row " .. G.tostring(b.damageFactors))
			end
		end

		-- Particles: sprites and exactly one emitter each.
		for name, p in G.pairs(particleTable.particles) do
			if G.type(p.sprites) ~= "table" or #p.sprites == 0 then problem("particles " .. name .. ": sprites") end
			for _, s in G.ipairs(p.sprites or {}) do sprite(s, "particles " .. name) end
			local emitters = 0
			for _, e in G.ipairs({"emitter_box", "emitter_circle", "emitter_bat"}) do
				if G.type(p[e]) == "table" then emitters = emitters + 1 end
			end
			if emitters ~= 1 then problem("particles " .. name .. ": " .. emitters .. " emitters") end
			if not (G.type(p.lifeTime) == "number" and p.lifeTime > 0) then problem("particles " .. name .. ": lifeTime") end
		end

		-- Levels: file names, themes, definitions, one sling, birds in order, joints between objects.
		for _, key in G.ipairs({"level1", "level2"}) do
			local level = this[key]
			if level.filename ~= key .. ".lua" then problem(key .. ": filename " .. G.tostring(level.filename)) end
			if blockTable.themes[level.theme] == nil then problem(key .. ": theme") end
			if G.type(starTable[key]) ~= "table" or #starTable[key] ~= 3 then problem(key .. ": star limits") end
			local slings, birds = 0, 0
			for name, e in G.pairs(level.world) do
				if e.name ~= name then problem(key .. ": " .. name .. " has the name " .. G.tostring(e.name)) end
				if G.type(e.x) ~= "number" or G.type(e.y) ~= "number" or G.type(e.angle) ~= "number" then
					problem(key .. ": " .. name .. " position")
				end
				if e.definition == "SLING" then
					slings = slings + 1
				elseif blockTable.birds[e.definition] then
					birds = birds + 1
				elseif blockTable.blocks[e.definition] == nil then
					problem(key .. ": " .. name .. " has no definition " .. G.tostring(e.definition))
				end
			end
			if slings ~= 1 or birds < 1 then problem(key .. ": " .. slings .. " slings, " .. birds .. " birds") end
			for name, j in G.pairs(level.joints or {}) do
				if j.name ~= name or level.world[j.end1] == nil or level.world[j.end2] == nil then
					problem(key .. ": joint " .. name)
				end
			end
		end
		if G.type(level2.waterLevel) ~= "number" then problem("level2: no water") end

		-- The autoplay settings.
		if G.type(autoplay.launchAfter) ~= "number" or G.type(autoplay.exitAfterResult) ~= "number" or
			G.type(autoplay.launchVelocity) ~= "table" or G.type(autoplay.launchVelocity.x) ~= "number" or
			G.type(autoplay.launchVelocity.y) ~= "number" or G.type(autoplay.installedGamesURL) ~= "string" then
			problem("autoplay settings")
		end

		-- Every upper-case name in the main script is a sprite, text, font, key,
		-- anchor, particle definition or definition of the level files.
		local anchors = {TOP = 1, VCENTER = 1, BOTTOM = 1, BASELINE = 1, VPIVOT = 1, LEFT = 1, HCENTER = 1, RIGHT = 1,
			HPIVOT = 1}
		for name in G.string.gmatch(gamelogicText, '"([A-Z][A-Z0-9_]+)"') do
			if not (knownSprites[name] or knownTexts[name] or knownFonts[name] or knownKeys[name] or anchors[name] or
				particleTable.particles[name] or blockTable.blocks[name] or blockTable.birds[name] or
				name == "SLING" or name == "TEXTS_BASIC") then
				problem("gamelogic.lua names " .. name)
			end
		end
		for _, id in G.ipairs({"HUD_SCORE", "RESULT_BODY_1", "RESULT_BODY_2", "TITLE_PLAY"}) do
			if not knownTexts[id] then problem("no text " .. id) end
		end
		if not knownFonts.FONT_BASIC then problem("no FONT_BASIC") end
		problemText = G.table.concat(problems, "\n")
	)LUA");
	// The findings are joined one per line, so a failure prints the full list as the actual value.
	EXPECT_EQ(std::string(m_host->getString("problemText").c_str()), "");
}

// A level as saveLevel writes it, encrypted and given its file name, loads
// back through loadLevel as the same objects.
TEST_F(GameData, SaveLevelOutputReadsBack)
{
	useData(GAME_DATA);
	for (const std::string level : {"level1", "level2"})
	{
		loadTable("levels/" + level + ".lua", "source");
		// Builds the objects as they would be in a running game: the fields of the level plus
		// strength, mass and materialName, which are not part of a level file. saveLevel has to
		// leave these out, and the comparison below would list them as extra fields. Keys that the
		// source level lacks are copied as nil, which also clears the value of the previous level.
		run(R"LUA(
			local G = _G
			objects.world = {}
			for name, e in G.pairs(source.world) do
				objects.world[name] = {name = e.name, definition = e.definition, x = e.x, y = e.y, angle = e.angle,
					startNumber = e.startNumber, strength = 5, mass = 2, materialName = "wood"}
			end
			for _, key in G.ipairs({"theme", "physicsToWorld", "joints", "castleCameraData", "worldGravity", "waterLevel"}) do
				objects[key] = source[key]
			end
			saveLevel("levels/roundtrip")
		)LUA");
		const std::string text = readFile(dataPath("levels/roundtrip.lua"));
		// readFile gives this marker for an absent file, so the test stops here if saveLevel wrote
		// nothing.
		ASSERT_NE(text, "<missing>");
		EXPECT_EQ(text.find("strength"), std::string::npos);
		// The text from saveLevel is written back to the same path with a file name added, which
		// is checked after loading.
		writeDataFile("levels/roundtrip.lua", text + "\nfilename = \"roundtrip.lua\"\n");
		testing::internal::CaptureStdout();
		// loadedObjects is cleared first. Otherwise a load that fails for level2 would leave the
		// objects of level1 in place, and they would be compared as if just read.
		run("loadedObjects = nil; loadLevel('levels/roundtrip'); back = loadedObjects");
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << level;
		// same() walks both tables: the first loop compares every value of the source, the second
		// finds keys that only the loaded level has. An x of 3 read back as 4 gives "world.NAME.x:
		// 3 / 4". A key absent on both sides counts as equal, so a level without water passes. If
		// nothing was loaded, an empty world takes its place, and the comparison runs on instead
		// of failing on nil.
		run(R"LUA(
			local G = _G
			local differences = {}
			if G.type(back) ~= "table" then back = {world = {}} differences[1] = "loadLevel loaded nothing" end
			local function same( a, b, where )
				if G.type(a) == "table" and G.type(b) == "table" then
					for k, v in G.pairs(a) do same(v, b[k], where .. "." .. G.tostring(k)) end
					for k, v in G.pairs(b) do if a[k] == nil then differences[#differences + 1] = where .. "." .. G.tostring(k) end end
				elseif a ~= b then
					differences[#differences + 1] = where .. ": " .. G.tostring(a) .. " / " .. G.tostring(b)
				end
			end
			same(source.world, back.world, "world")
			for _, key in G.ipairs({"theme", "physicsToWorld", "joints", "castleCameraData", "worldGravity", "waterLevel"}) do
				same(source[key], back[key], key)
			end
			if back.filename ~= "roundtrip.lua" then differences[#differences + 1] = "filename" end
			differenceText = G.table.concat(differences, "\n")
		)LUA");
		EXPECT_EQ(std::string(m_host->getString("differenceText").c_str()), "") << level;
	}
}

} // namespace
