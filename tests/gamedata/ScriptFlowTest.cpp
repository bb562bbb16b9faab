// The demo game's scripts played through, from the title to the results of
// both levels and by the autoplay settings, on the script host with the
// built data, over recording stand-ins of the natives that draw, simulate
// and reach the platform (the host's own file natives and requestExit run
// for real). The stand-ins replace the real natives whatever is built, so
// this checks the scripts' flow and bookkeeping, not the engine: the
// physics happens here by hand (a block put into deadBlocks, a bird stopped
// or frozen). The game application's end-to-end run covers the rest.
#include "support/gamehost/GameHostFixture.h"

#include <game/BitmapFont.h>
#include <game/LuaResources.h>
#include <game/Resources.h>
#include <lang/Format.h>
#include <lang/Throwable.h>
#include <lang/shortened.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

using gamehosttest::GameHostFixture;
namespace fs = std::filesystem;

namespace
{

// Recording stand-ins: every call counts in calls[name]; the last arguments
// of some stay in last[name]. Objects live in objects.world as the real
// natives keep them; a static body has mass 0 only in bodies[name].static.
const char* const STAND_INS = R"LUA(
local G = _G
calls = {}
last = {}
bodies = {}
local function record( name, ... )
	calls[name] = (calls[name] or 0) + 1
	last[name] = {...}
end

-- A stand-in that takes its arguments as the native's typed dispatcher does:
-- the signature's letters are the Lua types of the arguments from position 1
-- (s string, n number, b boolean, t table; lower case required, upper case
-- optional), anything else is a script error naming the argument.
local TYPES = {s = "string", n = "number", b = "boolean", t = "table"}
local function checked( name, signature, body )
	return function( ... )
		local args = {...}
		for i = 1, #signature do
			local letter = signature:sub(i, i)
			local want = TYPES[letter:lower()]
			if not (letter ~= letter:lower() and args[i] == nil) and G.type(args[i]) ~= want then
				G.error(name .. ": argument " .. i .. " is a " .. G.type(args[i]) .. ", not a " .. want, 2)
			end
		end
		record(name, ...)
		if body then
			return body(...)
		end
	end
end
local function stand( name, signature, body )
	this[name] = checked(name, signature, body)
end
local SIGNATURES = {
	setWorldScale = "n", captureScreen = "s", setPhysicsSimulationScale = "n", setEditing = "b",
	checkJointLimits = "s", clearVertices = "", addVertex = "nn", applyImpulse = "snnnn", setAngularVelocity = "sn",
	setLinearDamping = "sn", setMaxTranslation = "n", setBGColor = "nnn", removeThemeSprite = "sn",
	modifyThemeSprite = "snnnnnn", setThemeRectColour = "nnnnn", setTopLeft = "nn", drawGameNative = "",
	drawBackgroundNative = "", drawLayer = "n", setSprite = "ss", setRollingSound = "ss", setTexture = "ss",
	drawForegroundNative = "", drawRect = "nnnnnnnnb", drawTexturedRect = "snnnnb", setRenderState = "nnNNNNNN",
	setAlpha = "n", drawLine2D = "nnnnnnnnn", drawRectLines = "nnnnnnnnn", drawSlingScopeNative = "nnn",
	startNewTrajectory = "", addToTrajectory = "nnn", addPuffToTrajectory = "nnn", setLevelLimits = "nnnn",
	drawBoxNative = "tnnnnssT", drawUITextNative = "tnnNNNN", clearParticles = "", drawLevelParticlesNative = "n",
	drawMenuParticlesInAdvance = "", drawParticlesNative = "", print = "s", setNotificationCallback = "s",
	setChannelCountLimit = "nn", setFullScreenMode = "b", captureMouse = "b", setGameOn = "b",
	createThemeSprite = "ssnnnnnnn", setTheme = "s", setWorldGravity = "nn", setSleeping = "sb",
	applyForceNative = "snnnn", setJointParameters = "t",
}
for name, signature in G.pairs(SIGNATURES) do
	stand(name, signature)
end
stand("isInFullScreenMode", "", function() return false end)
-- With the real resource library (realRes), the locale and the asset handler
-- do what the natives do: the locale "en_EN", the handler's sheets created as
-- images/<profile>/<file> from the scripts' load lists.
stand("getCurrentLocale", "", function()
	if realRes then
		G.res.loadLocale("TEXTS_BASIC", "en_EN")
		G.res.useLocale("en_EN")
	end
end)
stand("isPhysicsEnabled", "", function() return physicsOn == true end)
stand("setPhysicsEnabled", "b", function( on ) physicsOn = on end)
stand("checkForLuaFile", "s", function() return autoplayPresent == true end)
stand("checkInstalledAppsOffline", "s", function() setInstalledAppsOffline("") end)
stand("checkInstalledAppsOnline", "s")
-- The host's own word wrapping, for the tests that lay texts out in the real fonts.
hostClipText = clipText
stand("clipText", "ssn", function()
	clippedText.lines = {"first line", "second line"}
	clippedText.widestLine = 100
end)

local function newObject( kind, name, sprite, x, y, mass, z )
	objects.world[name] = {name = name, sprite = sprite, type = kind, x = x, y = y, angle = 0, xVel = 0, yVel = 0,
		mass = mass, z_order = z}
	bodies[name] = {static = mass == 0}
end
stand("createBox", "ssnnnnnnnbbn", function( name, sprite, x, y, w, h, density, friction, restitution, collide, isBird, z )
	newObject("box", name, sprite, x, y, density * w * h, z)
end)
stand("createCircle", "ssnnnnnnbn", function( name, sprite, x, y, radius, density, friction, restitution, isBird, z )
	newObject("circle", name, sprite, x, y, density * 3.14159 * radius * radius, z)
end)
stand("removeObject", "s", function( name ) bodies[name] = nil end)
stand("setPosition", "snn", function( name, x, y )
	local t = objects.world[name]
	if t then t.x, t.y = x, y end
end)
stand("setRotation", "sn", function( name, a )
	local t = objects.world[name]
	if t then t.angle = a end
end)
stand("setVelocity", "snn", function( name, vx, vy )
	local t = objects.world[name]
	if t then t.xVel, t.yVel = vx, vy end
end)
stand("setObjectParameter", "snn", function( name, index, value )
	if index == 2 and bodies[name] then bodies[name].static = value == 0 end
end)
stand("createJoint", "t", function( t )
	objects.joints[t.name] = {name = t.name, type = t.type, end1 = t.end1, end2 = t.end2}
end)
stand("destroyJoint", "s", function( name ) objects.joints[name] = nil end)
stand("loadLevel", "s", function( name )
	loadLuaFile(name .. ".lua", "levelFile")
	if levelFile and levelFile.filename == G.string.match(name, "[^/]*$") .. ".lua" then
		loadedObjects = levelFile
	end
end)
-- The asset handler's methods take their arguments from position 1 (a dot call).
stand("createDynamicHandler", "s", function( name )
	local handler = {}
	this[name] = handler
	local requirements = {}
	handler.addreq = checked("assets.addreq", "t", function( t )
		for id, groups in G.pairs(t) do requirements[id] = groups end
	end)
	for _, method in G.ipairs({"load", "queueload", "release", "delayrelease"}) do
		handler[method] = checked("assets." .. method, "s")
	end
	handler.loadqueued = checked("assets.loadqueued", "N")
	handler.clear = checked("assets.clear", "")
	if realRes then
		handler.load = checked("assets.load", "s", function( id )
			for _, group in G.ipairs(requirements[id]) do
				local profile = selectAssetProfile(group)
				loadLoadList(profile)
				for _, entry in G.ipairs(loadlist[profile][group]) do
					G.res.createSpriteSheet(imagePath .. "/" .. profile .. "/" .. entry[1])
				end
			end
		end)
	end
end)

local res = {}
local RES = {
	createSpriteSheet = "sB", createCompoSpriteSet = "sB", createBitmapFont = "sB", createTextGroupSet = "sB",
	createAudioOutput = "nnn", createAudio = "ssB", useFont = "s", drawSprite = "snnSSNN", drawString = "ssnnSS",
	stopAudio = "s", setMasterVolume = "n", startAudioOutput = "", stopAudioOutput = "", loadLocale = "ss",
	useLocale = "s", setClipRect = "nnnn",
}
for name, signature in G.pairs(RES) do
	res[name] = checked("res." .. name, signature)
end
res.playAudio = checked("res.playAudio", "sNBN", function() return 1 end)
res.getFontHeight = checked("res.getFontHeight", "", function() return 18 end)
res.getFontLeading = checked("res.getFontLeading", "", function() return 4 end)
res.getStringWidth = checked("res.getStringWidth", "s", function( text ) return 10 * #text end)
res.getString = checked("res.getString", "ss", function( group, id ) return id end)
res.getSpriteBounds = checked("res.getSpriteBounds", "s", function() return 16, 16 end)
res.getSpritePivot = checked("res.getSpritePivot", "s", function() return 8, 8 end)
if not realRes then
	G.res = res
end
G.particles = {
	addParticles = checked("particles.addParticles", "snnnnnnbb"),
	addLevelParticles = checked("particles.addLevelParticles", "snnnnnnb"),
	clear = checked("particles.clear", "s"),
}

-- Frames of the game: n frames of dt seconds, with keys pressed in the first.
function frames( n, dt, key )
	for i = 1, n do
		for k in G.pairs(keyPressed) do keyPressed[k] = false end
		for k in G.pairs(keyReleased) do keyReleased[k] = false end
		if key and i == 1 then keyPressed[key] = true end
		update(dt, dt)
	end
end

-- One frame of 1/60 s after the keys in down went down and those in up
-- came up (a key in both was pressed and released between two frames), as
-- the game application publishes them: keyHold holds what is down.
held = {}
function frame( down, up )
	for k in G.pairs(keyPressed) do keyPressed[k] = false end
	for k in G.pairs(keyReleased) do keyReleased[k] = false end
	for _, k in G.ipairs(down or {}) do
		keyPressed[k] = true
		held[k] = true
	end
	for _, k in G.ipairs(up or {}) do
		keyReleased[k] = true
		held[k] = nil
	end
	for k in G.pairs(keyHold) do keyHold[k] = false end
	for k in G.pairs(held) do keyHold[k] = true end
	update(1/60, 1/60)
end

-- The level that shows, played to its result: both birds launched, the
-- first breaking the block named (none when nil), both out of the level.
function playLevel( block )
	frames(80, 1/60)
	frames(1, 1/60, 'SPACE')
	if block then
		deadBlocks[block] = objects.world[block]
		removeBlocks()
	end
	objects.world.bird1.frozen = true
	hasMovingObjects = false
	frames(120, 1/60)
	frames(1, 1/60, 'SPACE')
	objects.world.bird2.frozen = true
	frames(120, 1/60)
end

-- What one frame says of a new best score: whether it draws RESULT_BEST, RESULT_BEST_UNSAVED.
function bestShown()
	local draw = G.res.drawString
	local drawn = {}
	G.res.drawString = function( group, id, ... )
		drawn[id] = true
		return draw(group, id, ...)
	end
	frames(1, 1/60)
	G.res.drawString = draw
	return G.tostring(drawn.RESULT_BEST) .. " " .. G.tostring(drawn.RESULT_BEST_UNSAVED)
end
)LUA";

class ScriptFlow : public GameHostFixture
{
protected:
	/** Runs a chunk in the game table; a script error fails the test with its text. */
	void run( const std::string& chunk )
	{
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

	std::string eval( const std::string& expression )
	{
		run("__result = _G.tostring(" + expression + ")");
		const lang::String value = m_host->getString("__result");
		return std::string(value.c_str(), static_cast<size_t>(value.length()));
	}

	/**
	 * The host on a copy of built; with realResources the scripts use the
	 * fixture's resource library res on the data folder, else a stand-in.
	 */
	void start( const std::string& built, bool autoplay, bool realResources = false )
	{
		fs::copy(built, dataPath(""), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
		m_res->setPath(m_app->path(""));
		makeHost();
		if (realResources)
			run("realRes = true");
		const char* const paths[][2] =
		{
			{"imagePath", "images"}, {"fontPath", "fonts"}, {"audioPath", "audio"},
			{"localizationPath", "localization"}, {"levelPath", "levels"}, {"scriptPath", "scripts"},
			{"commonScriptPath", "scripts_common"}, {"deviceModel", "osx"},
		};
		for (const auto& p : paths)
			m_host->setString(p[0], p[1]);
		m_host->setNumber("screenWidth", 1024);
		m_host->setNumber("screenHeight", 768);
		run(STAND_INS);
		run(std::string("autoplayPresent = ") + (autoplay ? "true" : "false"));
		run("loadLuaFile('scripts/starLimits.lua', 'starTable')");
		m_printed = printed([this] {
			m_host->compile(dataPath("scripts_common/gamelogic.lua").c_str());
			m_host->createAssets();
		});
		ASSERT_TRUE(GameLuaInspector::compiled(*m_host));
	}

	/** Runs chunk; fails when it printed anything (an exception of a file native). */
	void play( const std::string& chunk )
	{
		EXPECT_EQ(printed([&] {run(chunk);}), "") << chunk;
	}

	/** What f printed on standard output; the capture ends also when f throws. */
	template <class F>
	static std::string printed( F f )
	{
		testing::internal::CaptureStdout();
		try
		{
			f();
		}
		catch (const lang::Throwable& e)
		{
			const std::string out = testing::internal::GetCapturedStdout();
			ADD_FAILURE() << e.getMessage().format().c_str() << "\n" << out;
			throw;
		}
		catch (...)
		{
			testing::internal::GetCapturedStdout();
			throw;
		}
		return testing::internal::GetCapturedStdout();
	}

	std::string m_printed;
};

TEST_F(ScriptFlow, StartUpCreatesAudioFontsTextsAndChecksGames)
{
	start(JU_GAME_DATA, false);
	EXPECT_EQ(m_printed, "");
	EXPECT_EQ(eval("calls['res.createAudioOutput']"), "1");
	EXPECT_EQ(eval("last['res.createBitmapFont'][1] ~= nil and calls['res.createBitmapFont']"), "3");
	EXPECT_EQ(eval("calls['res.createTextGroupSet']"), "1");
	EXPECT_EQ(eval("calls.getCurrentLocale"), "1");
	EXPECT_EQ(eval("calls['res.createAudio']"), "3");
	EXPECT_EQ(eval("_G.type(particleTable.particles.DEBRIS_WOOD)"), "table");
	EXPECT_EQ(eval("calls.createDynamicHandler"), "1");
	EXPECT_EQ(eval("calls.checkInstalledAppsOffline"), "1");
	EXPECT_EQ(eval("calls.checkInstalledAppsOnline"), "nil");
	EXPECT_EQ(eval("installedGames"), "");
	EXPECT_EQ(eval("_G.type(blockTable.themes.meadow)"), "table");
	// Volume from the settings; no settings file gives 1.
	EXPECT_EQ(eval("last['res.setMasterVolume'][1]"), "1");
}

// Drawing the menu particles leaves the last particle's scale and turn in the
// 2D state: the title sets its screen state again before its own drawing.
TEST_F(ScriptFlow, TheTitleDrawsInTheScreenStateAfterTheMenuParticles)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		order = {}
		local function logged( name, f )
			return function( ... )
				order[#order + 1] = name
				return f(...)
			end
		end
		drawMenuParticlesInAdvance = logged("particles", drawMenuParticlesInAdvance)
		setRenderState = logged("state", setRenderState)
		G.res.drawSprite = logged("sprite", G.res.drawSprite)
		G.res.drawString = logged("string", G.res.drawString)
		frames(2, 1/60)
		order = {}
		frames(1, 1/60)
		local seen, problem = false, ""
		for i, name in G.ipairs(order) do
			if name == "particles" then
				seen = true
				if order[i + 1] ~= "state" then problem = "drawn after the particles: " .. G.tostring(order[i + 1]) end
			end
		end
		if not seen then problem = "no menu particles drawn" end
		problemText = problem
	)LUA");
	EXPECT_EQ(eval("problemText"), "");
}

TEST_F(ScriptFlow, BothLevelsPlayToTheirResultsAndTheScoresAreSaved)
{
	start(JU_GAME_DATA, false);
	// The title, with its theme loaded through the asset handler.
	play("frames(10, 1/60)");
	EXPECT_EQ(eval("last['assets.load'][1]"), "menu");
	EXPECT_EQ(eval("last.setTheme[1]"), "meadow");
	EXPECT_EQ(eval("calls.createThemeSprite"), "3");
	EXPECT_NE(eval("calls['particles.addParticles']"), "nil");

	// Level 1.
	play("frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level1");
	EXPECT_EQ(eval("last['assets.load'][1]"), "level1");
	EXPECT_EQ(eval("loadedObjects.filename"), "level1.lua");
	EXPECT_EQ(eval("_G.type(objects.world.glass1) == 'table' and objects.world.glass1.materialName"), "glass");
	EXPECT_EQ(eval("objects.world.bird1.damageFactors"), "BIRD_RED");
	EXPECT_EQ(eval("calls.createJoint"), "1");
	EXPECT_EQ(eval("last.setTexture ~= nil"), "true");
	EXPECT_EQ(eval("last.setRollingSound[2]"), "roll");
	EXPECT_EQ(eval("currentBirdName"), "bird1");
	EXPECT_EQ(eval("objects.world.bird1.x == rubberBandPos.x and objects.world.bird1.y == rubberBandPos.y"), "true");

	// The first bird: aimed with the keys, launched with SPACE.
	play("frames(80, 1/60); trajectoriesBefore = calls.startNewTrajectory or 0");
	play("frames(30, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.setVelocity[1]"), "bird1");
	EXPECT_EQ(eval("last.setVelocity[2] > 0 and last.setVelocity[3] < 0"), "true");
	EXPECT_EQ(eval("settings.birdsLaunched"), "1");
	EXPECT_EQ(eval("calls.startNewTrajectory - trajectoriesBefore"), "1");
	EXPECT_NE(eval("calls.addToTrajectory"), "nil");
	// It breaks a glass box, then stops.
	play("deadBlocks.glass1 = objects.world.glass1; removeBlocks()");
	EXPECT_EQ(eval("objects.world.glass1"), "nil");
	EXPECT_EQ(eval("scoreTable.blocks.score"), "300");
	EXPECT_EQ(eval("last['particles.addParticles'][1]"), "DEBRIS_GLASS");
	EXPECT_EQ(eval("last['res.playAudio'][1]"), "hit");
	play("birdCollision('bird1', 'glass2', 12, 0); objects.world.bird1.xVel = 0; objects.world.bird1.yVel = 0");
	EXPECT_EQ(eval("calls.addPuffToTrajectory"), "1");
	play("hasMovingObjects = false; frames(120, 1/60)");
	EXPECT_EQ(eval("objects.world.bird1"), "nil");
	EXPECT_EQ(eval("currentBirdName"), "bird2");

	// The second bird, launched with a click, flies out of the level: the result.
	play("frame({'LBUTTON'}); frame(nil, {'LBUTTON'})");
	EXPECT_EQ(eval("settings.birdsLaunched"), "2");
	play("objects.world.bird2.frozen = true; frames(120, 1/60)");
	EXPECT_EQ(eval("settings.lastScore"), "300");
	EXPECT_EQ(eval("settings.blocksBroken"), "1");
	EXPECT_EQ(eval("highscores.level1"), "300");
	EXPECT_EQ(eval("last.drawBoxNative ~= nil and last.clipText[2]"), "RESULT_BODY_1");
	const std::string settings = readSaveFile("settings.lua");
	EXPECT_NE(settings.find("lastScore = 300"), std::string::npos) << settings;
	EXPECT_NE(settings.find("birdsLaunched = 2"), std::string::npos) << settings;
	EXPECT_NE(settings.find("blocksBroken = 1"), std::string::npos) << settings;
	EXPECT_NE(readSaveFile("highscores.lua").find("level1 = 300"), std::string::npos);
	EXPECT_EQ(readFile(savePath("settings.lua")).size() % 16, 0u);

	// Level 2: water lifts what lies below its surface.
	play("frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level2");
	EXPECT_EQ(eval("objects.waterLevel"), "70");
	EXPECT_EQ(eval("last.setTheme[1]"), "lake");
	EXPECT_EQ(eval("last['assets.delayrelease'][1]"), "level1");
	play("objects.world.wood1.y = 0; waterUpdate()");
	EXPECT_EQ(eval("last.applyForceNative[1]"), "wood1");
	EXPECT_EQ(eval("last.applyForceNative[3] < 0"), "true");
	EXPECT_EQ(eval("last['particles.addParticles'][1]"), "SPLASH");

	// The wheel zooms; F switches full screen; ESC quits.
	play("zoomCalls = calls.setWorldScale; frames(1, 1/60)");
	EXPECT_EQ(eval("calls.setWorldScale == zoomCalls"), "true");
	play("cursor.wheelTriggered = true; cursor.wheel = 1; frames(1, 1/60); cursor.wheelTriggered = false");
	EXPECT_EQ(eval("calls.setWorldScale == zoomCalls + 1 and last.setWorldScale[1] > 1024 / (56 * 20)"), "true");
	play("frames(1, 1/60, 'F')");
	EXPECT_EQ(eval("last.setFullScreenMode[1]"), "true");
	EXPECT_FALSE(m_app->quitRequested());
	play("frames(1, 1/60, 'ESCAPE')");
	EXPECT_TRUE(m_app->quitRequested());

	// Shutting down adds the play time to the settings.
	play("calculatePlaytime()");
	EXPECT_EQ(eval("_G.type(settings.playSeconds)"), "number");
}

TEST_F(ScriptFlow, AutoplayLaunchesByItselfAndQuitsAfterTheResult)
{
	start(JU_GAME_AUTOPLAY_DATA, true);
	EXPECT_EQ(m_printed, "");
	EXPECT_EQ(eval("_G.type(autoplay)"), "table");
	EXPECT_EQ(eval("last.checkInstalledAppsOnline[1]"), "http://127.0.0.42/games.json");
	play("setInstalledApps('', 3600, '{}')");
	EXPECT_EQ(eval("settings.installedAppsTtl"), "3600");

	// The title starts level 1 by itself, the bird flies by itself.
	play("frames(80, 1/60)");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level1");
	play("frames(200, 1/60)");
	EXPECT_EQ(eval("last.setVelocity[1]"), "bird1");
	EXPECT_EQ(eval("last.setVelocity[2] == autoplay.launchVelocity.x and last.setVelocity[3] == autoplay.launchVelocity.y"),
		"true");
	play("deadBlocks.wood1 = objects.world.wood1; removeBlocks(); objects.world.bird1.frozen = true; "
		"hasMovingObjects = false; frames(120, 1/60)");
	EXPECT_EQ(eval("currentBirdName"), "bird2");
	play("frames(200, 1/60); objects.world.bird2.frozen = true; frames(120, 1/60)");
	EXPECT_EQ(eval("settings.lastScore"), "500");
	EXPECT_EQ(eval("highscores.level1"), "500");
	EXPECT_FALSE(m_app->quitRequested());
	play("frames(300, 1/60)");
	EXPECT_TRUE(m_app->quitRequested());
}

// The title lists the levels that have a best score, a row each from the
// first: a level never played, or whose best is 0 (played to no score, or
// an older file's 0), shows neither its name nor a score.
TEST_F(ScriptFlow, TheTitleListsTheLevelsThatHaveABestScore)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		local draw = G.res.drawString
		drawn = {}
		G.res.drawString = function( group, id, x, y, ... )
			if id ~= drawn[#drawn] then drawn[#drawn + 1] = id end
			drawn[id] = y
			return draw(group, id, x, y, ...)
		end
		-- The level names and numbers that one title frame shows, in order.
		function rows()
			drawn = {}
			frames(1, 1/60)
			local shown = {}
			for _, id in G.ipairs(drawn) do
				if id == "LEVEL_1" or id == "LEVEL_2" or G.tonumber(id) then shown[#shown + 1] = id end
			end
			return G.table.concat(shown, " ")
		end
		frames(10, 1/60)
		highscores.level1, highscores.level2 = 2310, 1850
		bothRows = rows()
		firstRowAt = drawn.LEVEL_1
	)LUA");
	EXPECT_EQ(eval("bothRows"), "LEVEL_1 2310 LEVEL_2 1850");
	struct Case
	{
		const char*	scores;
		const char*	rows;
	};
	const Case CASES[] = {
		{"nil, nil", ""},
		{"0, nil", ""},
		{"0, 0", ""},
		{"2310, 0", "LEVEL_1 2310"},
		{"0, 1850", "LEVEL_2 1850"},
		{"nil, 1850", "LEVEL_2 1850"},
	};
	for (const Case& c : CASES)
	{
		play(std::string("highscores.level1, highscores.level2 = ") + c.scores);
		EXPECT_EQ(eval("rows()"), c.rows) << c.scores;
		if (std::string(c.rows).find("LEVEL_2") == 0)
		{
			EXPECT_EQ(eval("drawn.LEVEL_2 == firstRowAt"), "true") << c.scores;
		}
	}
}

// A save folder that takes no saves (a disk too full for the high scores):
// the level ends in its result as ever, the failure is told once on standard
// error and shown as one line at the foot of the result, whose new best
// score says it is not saved, and the next level starts. Once the folder
// takes saves again (room made), the next result's new best is saved and
// says so, and the line goes.
TEST_F(ScriptFlow, SavesThatFailLeaveThePlayGoingAndShowOneLine)
{
	start(JU_GAME_DATA, false);
	const std::string folder = savePath("");
	const std::string save = folder.substr(0, folder.size() - 1);
	// High scores larger than the room left (the settings fit).
	play("for i = 1, 200 do highscores['pad' .. i] = i end");
	std::string told;
	{
		gamehosttest::FileSizeLimit full(1000);
		testing::internal::CaptureStderr();
		// The wrapping of texts from the result on: the save line's first,
		// the result's words after; the save line's lines are kept for the
		// frames after (the result's words are wrapped each frame).
		play(R"LUA(
			local G = _G
			local wrap = clipText
			clipped = {}
			clipText = function( ... )
				clipped[#clipped + 1] = G.table.concat({...}, " ")
				return wrap(...)
			end
			frames(10, 1/60); frames(1, 1/60, 'SPACE'); playLevel('glass1')
			gamePaused()
			frames(1, 1/60)
			clipText = wrap
		)LUA");
		told = testing::internal::GetCapturedStderr();
	}
	const std::string line = "Could not save in " + save + ": File too large";
	EXPECT_EQ(told, line + "\n");
	EXPECT_EQ(eval("highscores.level1"), "300");
	EXPECT_EQ(eval("last.drawBoxNative ~= nil"), "true");
	EXPECT_EQ(eval("saveError"), line);
	EXPECT_EQ(eval("clipped[1]"), " " + line + " 984");
	EXPECT_EQ(eval("clipped[2]"), "TEXTS_BASIC RESULT_BODY_1 472");
	EXPECT_EQ(eval("clipped[#clipped] == clipped[2] and clipped[#clipped - 1] == clipped[2]"), "true");
	EXPECT_EQ(eval("last['res.drawString'][1] .. ' ' .. last['res.drawString'][2]"), " second line");
	EXPECT_EQ(eval("bestShown()"), "nil true");

	play("frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level2");

	// Room made before level 2's result.
	play("playLevel('wood1')");
	EXPECT_EQ(eval("saveError"), "nil");
	EXPECT_EQ(eval("bestShown()"), "true nil");
	const std::string highscores = gamehosttest::decrypted(readFile(savePath("highscores.lua")), getVariableKey());
	EXPECT_NE(highscores.find("level2 = 500"), std::string::npos) << highscores;
}

// A best score is above 0: a play that scores 0 is never a new best, though a
// first one stores its 0 (the level was played to its result); a play that
// beats the stored best is a new best and stored. The levels in turn, back to
// the first through the title.
TEST_F(ScriptFlow, ANewBestScoreIsAboveZeroAndAboveTheLastOne)
{
	start(JU_GAME_DATA, false);
	struct Case
	{
		const char*	best;		// stored before the play
		const char*	block;		// broken: level 1's glass1 scores 300, level 2's wood1 500
		const char*	shown;		// bestShown() at the result
		const char*	stored;
	};
	const Case CASES[] = {
		{"nil", "nil", "nil nil", "0"},
		{"nil", "'wood1'", "true nil", "500"},
		{"0", "nil", "nil nil", "0"},
		{"0", "'wood1'", "true nil", "500"},
		{"300", "'glass1'", "nil nil", "300"},
		{"600", "'wood1'", "nil nil", "600"},
		{"200", "'glass1'", "true nil", "300"},
		{"500", "nil", "nil nil", "500"},
	};
	play("frames(10, 1/60)");
	int i = 0;
	for (const Case& c : CASES)
	{
		const std::string key = i % 2 == 0 ? "level1" : "level2";
		const std::string note = key + ", best " + c.best + ", broken " + c.block;
		// From level 2's result to the title.
		if (i > 0 && i % 2 == 0)
			play("frames(1, 1/60, 'SPACE'); frames(10, 1/60)");
		play("highscores." + key + " = " + c.best + "; frames(1, 1/60, 'SPACE'); playLevel(" + c.block + ")");
		EXPECT_EQ(eval("bestShown()"), c.shown) << note;
		EXPECT_EQ(eval("highscores." + key), c.stored) << note;
		EXPECT_NE(readSaveFile("highscores.lua").find(key + " = " + c.stored), std::string::npos) << note;
		++i;
	}
}

// The same start-up and a level, drawing through the resource library itself:
// the fonts, texts, sheets and sounds load from the built folder, and every
// call of res that the scripts make is one the library takes.
// Texts broken into lines, in the real font and texts: clipText stands in
// for the native as it wraps by words in the current font; what one frame
// draws, and what is wrong with lines, if anything.
const char* const LINE_HELPERS = R"LUA(
	local G = _G
	function clipText( group, id, width )
		last.clipText = {group, id, width}
		local text = group == "" and id or G.res.getString(group, id)
		local lines, line = {}, nil
		for word in G.string.gmatch(text, "%S+") do
			local joined = line and line .. " " .. word or word
			if line and G.res.getStringWidth(joined) >= width then
				lines[#lines + 1] = line
				line = word
			else
				line = joined
			end
		end
		lines[#lines + 1] = line
		clippedText.lines = lines
	end
	-- The distinct texts that one frame at width w draws, in order; the
	-- arguments of its last drawString in lastDrawn.
	function drawnAt( w )
		screenWidth = w
		resolutionChanged(w, screenHeight)
		local draw = G.res.drawString
		local drawn = {}
		G.res.drawString = function( group, id, ... )
			if id ~= drawn[#drawn] then drawn[#drawn + 1] = id end
			lastDrawn = {group, id, ...}
			return draw(group, id, ...)
		end
		frames(1, 1/60)
		G.res.drawString = draw
		return drawn
	end
	-- "" when lines, from index first of drawn on, hold the text of id whole
	-- in FONT_BASIC, each narrower than limit, and break only after one of
	-- the characters of ends (any break where ends is nil); else what is wrong.
	function linesProblem( drawn, first, id, limit, ends )
		local lines = {}
		for i = first, #drawn do lines[#lines + 1] = drawn[i] end
		G.res.useFont("FONT_BASIC")
		for i, line in G.ipairs(lines) do
			if G.res.getStringWidth(line) >= limit then return "too wide: " .. line end
			if ends and i < #lines and not G.string.find(line, "[" .. ends .. "]$") then
				return "broken inside a phrase: " .. line
			end
		end
		if G.table.concat(lines, " ") ~= G.res.getString("TEXTS_BASIC", id) then
			return "not the whole text: " .. G.table.concat(lines, " | ")
		end
		return ""
	end
)LUA";

// The title's help at window widths from 800 to 3072 (the lines' width: at
// most 700, and the share of the window that the sun leaves): its lines
// hold the whole text, each no wider than the width, and break only
// between its phrases (after a full stop, a semicolon or a comma), never
// inside one. The help's lines follow TITLE_PLAY.
TEST_F(ScriptFlow, TheTitlesHelpBreaksBetweenItsPhrases)
{
	start(JU_GAME_DATA, false, true);
	play(LINE_HELPERS);
	play(R"LUA(
		function helpProblem( w )
			return linesProblem(drawnAt(w), 2, "TITLE_HELP", _G.math.min(700, w * 0.75 - 24), "%.;,")
		end
		frames(10, 1/60)
	)LUA");
	for (int width : {800, 1024, 1280, 1536, 1920, 3072})
		EXPECT_EQ(eval("helpProblem(" + std::to_string(width) + ")"), "") << width;
}

// The aiming hint, in both languages, at the widths of the windows the game
// opens, down to the smallest (80% of a 640x480 screen: 512) and one of a
// portrait screen 768 pixels wide (614): its lines hold the whole hint
// within the score's margins of 20 pixels, broken only after a full stop
// or a semicolon; one line where it fits. In a window narrower than a
// phrase, the phrase wraps by its words and the hint is still whole. Its
// last line stands 24 pixels above the foot, where the hint always stood.
// The hint's lines follow the score's four texts.
TEST_F(ScriptFlow, TheAimingHintFitsInEveryWindowBrokenBetweenItsPhrases)
{
	start(JU_GAME_DATA, false, true);
	play(LINE_HELPERS);
	play(R"LUA(
		function hintProblem( w )
			local drawn = drawnAt(w)
			local problem = linesProblem(drawn, 5, "HUD_AIM", w - 40, w >= 512 and "%.;" or nil)
			if problem ~= "" then return problem end
			if #drawn > 5 and _G.res.getStringWidth(_G.res.getString("TEXTS_BASIC", "HUD_AIM")) < w - 40 then
				return "broken though it fits: " .. #drawn - 4 .. " lines"
			end
			if lastDrawn[4] ~= screenHeight - 24 or lastDrawn[5] ~= "BOTTOM" then
				return "the last line at " .. lastDrawn[4] .. " " .. lastDrawn[5]
			end
			return "lines: " .. #drawn - 4
		end
		frames(10, 1/60); frames(1, 1/60, 'SPACE'); frames(80, 1/60)
	)LUA");
	ASSERT_EQ(eval("currentBirdName"), "bird1");
	struct Case
	{
		int				width;
		const char*		english;
		const char*		finnish;
	};
	const Case cases[] = {
		{320, "lines: 3", "lines: 3"}, {512, "lines: 2", "lines: 2"}, {614, "lines: 2", "lines: 2"},
		{640, "lines: 2", "lines: 2"}, {742, "lines: 2", "lines: 1"}, {800, "lines: 1", "lines: 1"},
		{1024, "lines: 1", "lines: 1"}, {1920, "lines: 1", "lines: 1"},
	};
	for (const char* locale : {"en_EN", "fi_FI"})
	{
		play(std::string("_G.res.loadLocale('TEXTS_BASIC', '") + locale + "'); _G.res.useLocale('" + locale + "')");
		for (const Case& c : cases)
			EXPECT_EQ(eval("hintProblem(" + std::to_string(c.width) + ")"),
				std::string(locale) == "en_EN" ? c.english : c.finnish) << locale << " at " << c.width;
	}
}

// The line of a save that failed, as the title draws it in FONT_BASIC with
// the real fonts: a folder whose name the host shortens shows the "…" of
// the shortening (its glyph drawn once), a character the font lacks shows
// as the font's stand-in (the glyph of U+FFFD), and a short name of the
// font's own characters (its capitals with marks too) shows neither.
// Standard error has the line as the host wrote it, the "…" in it.
TEST_F(ScriptFlow, TheSaveLineShowsItsShorteningAndEveryCharacter)
{
	writeFile(m_root + "/plainfile", "x");
	struct Case
	{
		const char*		name;
		std::string		folder;
		int				ellipses;
		bool			standsIn;
	};
	const Case cases[] = {
		{"a short folder", "save", 0, false},
		{"a long folder", "save-" + std::string(120, 'a'), 1, false},
		{"a folder of a letter the font lacks", "stra\xC3\x9F" "e", 0, true},
		{"a folder of the font's capitals with marks", "P\xC3\xA4ivi \xC3\x96hman/\xC3\x84\xC3\xA4nekoski/\xC3\x85land", 0,
			false},
		{"a long folder of letters the font lacks", "\xE6\x97\xA5\xE6\x9C\xAC-" + std::string(120, 'b'), 1, true},
	};
	for (const Case& c : cases)
	{
		// A host of its own that starts on the save folder (the one before
		// goes; its last save fails as it told already).
		destroyHost();
		setSaveRoot(m_root + "/plainfile/" + c.folder);
		start(JU_GAME_DATA, false, true);
		play(LINE_HELPERS);
		play("frames(10, 1/60)");
		game::Resources* cache = m_res->getResources();
		cache->useFont("FONT_BASIC");
		const game::BitmapFont* font = dynamic_cast<const game::BitmapFont*>(cache->getFont());
		ASSERT_NE(font, nullptr);
		const void* glyphImage = font->getGlyphSheet()->getImage();
		const game::Sprite* ellipsis = font->getGlyphSheet()->getSprite("8230");
		const game::Sprite* standIn = font->getGlyphSheet()->getSprite("65533");
		ASSERT_TRUE(ellipsis && standIn);
		testing::internal::CaptureStderr();
		play("gamePaused()");
		const std::string told = testing::internal::GetCapturedStderr();
		EXPECT_EQ(told.find("\xE2\x80\xA6") != std::string::npos, c.ellipses > 0) << c.name << ": " << told;
		m_context->clearLog();
		play("frames(1, 1/60)");
		int ellipses = 0, standIns = 0;
		for (const testgr::Call* call : m_context->calls("Image::draw"))
		{
			if (call->object != glyphImage)
				continue;
			const math::float2* tc = nullptr;
			for (const game::Sprite* glyph : {ellipsis, standIn})
			{
				tc = glyph->getTextureCoordinates();
				if (call->args[4] == tc[0].x && call->args[5] == tc[0].y)
					++(glyph == ellipsis ? ellipses : standIns);
			}
		}
		EXPECT_EQ(ellipses, c.ellipses) << c.name << ": " << eval("saveError");
		EXPECT_EQ(standIns > 0, c.standsIn) << c.name << ": " << eval("saveError");
	}
}

// The title and the result as one frame draws them, in the real fonts and
// texts, wrapped by the host: where each text, the panel with its frame,
// the logo and the stars lie on the screen.
const char* const LAYOUT_HELPERS = R"LUA(
	local G = _G
	local res = G.res
	clipText = hostClipText
	-- What one frame at w x h draws, in order, each as {name, x0, y0, x1,
	-- y1, x = x, y = y}: its texts (in the font each is drawn in, named by
	-- their text), the panel with its frame (its inside in inside), the
	-- logo, the stars and the birds' icons (by their sprite's name), with
	-- where they were drawn.
	function placesAt( w, h )
		screenWidth, screenHeight = w, h
		resolutionChanged(w, h)
		local drawn = {}
		local drawString, drawSprite, drawBox = res.drawString, res.drawSprite, drawBoxNative
		res.drawString = function( group, id, x, y, vertical, horizontal )
			local text = group == "" and id or res.getString(group, id)
			local tw, th = res.getStringWidth(text), res.getFontHeight()
			local x0 = horizontal == "RIGHT" and x - tw or horizontal == "HCENTER" and x - G.math.floor(tw / 2) or x
			local y0 = vertical == "BOTTOM" and y - th or vertical == "VCENTER" and y - G.math.floor(th / 2) or y
			drawn[#drawn + 1] = {text, x0, y0, x0 + tw, y0 + th, x = x, y = y}
			return drawString(group, id, x, y, vertical, horizontal)
		end
		res.drawSprite = function( name, x, y, ... )
			if name == "LOGO" or name == "STAR_FULL" or name == "STAR_EMPTY" or G.string.find(name, "^ICON_") then
				local sw, sh = res.getSpriteBounds(name)
				local px, py = res.getSpritePivot(name)
				drawn[#drawn + 1] = {name, x - px, y - py, x - px + sw, y - py + sh, x = x, y = y}
			end
			return drawSprite(name, x, y, ...)
		end
		drawBoxNative = function( style, x, y, bw, bh, horizontal, vertical, ... )
			local _, edge = res.getSpriteBounds(style.topMiddle)
			local x0, y0 = x - bw / 2, y - bh / 2
			drawn[#drawn + 1] = {"panel", x0 - edge, y0 - edge, x0 + bw + edge, y0 + bh + edge, x = x, y = y,
				w = bw, h = bh, inside = {"inside", x0, y0, x0 + bw, y0 + bh}}
			return drawBox(style, x, y, bw, bh, horizontal, vertical, ...)
		end
		frames(1, 1/60)
		res.drawString, res.drawSprite, drawBoxNative = drawString, drawSprite, drawBox
		return drawn
	end
	local function overlap( a, b )
		return a[2] < b[4] and b[2] < a[4] and a[3] < b[5] and b[3] < a[5]
	end
	local function within( a, b )
		return a[2] >= b[2] and a[4] <= b[4] and a[3] >= b[3] and a[5] <= b[5]
	end
	local function named( a )
		return G.string.format("%s [%g %g %g %g]", a[1], a[2], a[3], a[4], a[5])
	end
	-- "" when nothing that one frame at w x h shows lies over another and all
	-- of it lies in the window, else what does. A shadow's copies go with
	-- their text; what the panel covers whole, drawn before it, is hidden,
	-- and nothing drawn before it lies partly under it; the panel's own
	-- lines lie in its inside.
	function layoutProblem( w, h )
		local shown, problems = {}, {}
		for _, d in G.ipairs(placesAt(w, h)) do
			local copy = false
			for i, s in G.ipairs(shown) do
				if d[1] == "panel" and overlap(s, d) then
					if not within(s, d) then
						problems[#problems + 1] = named(s) .. " partly under " .. named(d)
					end
					shown[i] = false
				elseif s and s[1] == d[1] and overlap(s, d) then
					s[2], s[3] = G.math.min(s[2], d[2]), G.math.min(s[3], d[3])
					s[4], s[5] = G.math.max(s[4], d[4]), G.math.max(s[5], d[5])
					copy = true
				end
			end
			local kept = {}
			for _, s in G.ipairs(shown) do
				if s then kept[#kept + 1] = s end
			end
			shown = kept
			if not copy then
				shown[#shown + 1] = {d[1], d[2], d[3], d[4], d[5], inside = d.inside}
			end
		end
		for i, a in G.ipairs(shown) do
			if not within(a, {"window", 0, 0, w, h}) then
				problems[#problems + 1] = named(a) .. " out of the window"
			end
			for j = i + 1, #shown do
				local b = shown[j]
				local inPanel = a.inside and within(b, a.inside)
				if overlap(a, b) and not inPanel then
					problems[#problems + 1] = named(b) .. " over " .. named(a)
				end
			end
		end
		return G.table.concat(problems, "; ")
	end
	local function indexOf( drawn, name )
		for i, d in G.ipairs(drawn) do
			if d[1] == name then return i end
		end
		return #drawn + 1
	end
	local function differs( what, d, x, y )
		if not d then return what .. " not drawn; " end
		if d.x ~= x or d.y ~= y then
			return G.string.format("%s at %g %g, not %g %g; ", what, d.x, d.y, x, y)
		end
		return ""
	end
	-- "" when one frame at w x h draws the result where it always stood: its
	-- panel 520 x 320 centred at 45% of the height, the outcome 16 pixels
	-- into it, the stars 44 below that, the words 70 below, the score 8
	-- below the words, the prompt 12 above the panel's foot; else what is
	-- elsewhere.
	function resultAsBefore( w, h )
		local drawn = placesAt(w, h)
		local x, y = w * 0.5, h * 0.45
		local top = y - 160 + 16
		local p = indexOf(drawn, "panel")
		local words = 0
		while drawn[p + 5 + words] and drawn[p + 5 + words][1] ~= res.getString("TEXTS_BASIC", "HUD_SCORE") do
			words = words + 1
		end
		local problem = differs("the panel", drawn[p], x, y)
		if drawn[p] and (drawn[p].w ~= 520 or drawn[p].h ~= 320) then
			problem = problem .. "the panel " .. drawn[p].w .. " x " .. drawn[p].h .. "; "
		end
		problem = problem .. differs("the outcome", drawn[p + 1], x, top)
		problem = problem .. differs("the last star", drawn[p + 4], x + 34, top + 44)
		problem = problem .. differs("the words", drawn[p + 5], x - 236, top + 70)
		problem = problem .. differs("the score", drawn[p + 5 + words], x - 236, top + 70 + words * 22 + 8)
		local prompt = G.math.min(indexOf(drawn, res.getString("TEXTS_BASIC", "RESULT_NEXT")),
			indexOf(drawn, res.getString("TEXTS_BASIC", "RESULT_AGAIN")))
		return problem .. differs("the prompt", drawn[prompt], x, y + 160 - 12)
	end
	-- "" when one frame at w x h draws the title where it always stood: the
	-- logo at 22% of the height, the prompt to play at 36%, the help 40
	-- pixels below it, the first score a line and 36 pixels below the
	-- help's last line (texts at whole pixels, the fifth of the five copies
	-- that give a text its shadow); else what is elsewhere.
	function titleAsBefore( w, h )
		local drawn = placesAt(w, h)
		local x, playY = G.math.floor(w * 0.5 + 0.5), G.math.floor(h * 0.36 + 0.5)
		local problem = differs("the logo", drawn[1], w * 0.5, h * 0.22)
		problem = problem .. differs("the prompt to play", drawn[6], x, playY)
		problem = problem .. differs("the help", drawn[11], x, playY + 40)
		local row = indexOf(drawn, res.getString("TEXTS_BASIC", "LEVEL_1"))
		if drawn[row] then
			problem = problem .. differs("the first score", drawn[row + 4], x - 10, drawn[row - 1].y + 22 + 36)
		end
		return problem
	end
	-- The lines of the save line that one frame at w x h shows, in order:
	-- the last white texts, a line apart up from the foot's margin.
	function saveLinesShown( w, h )
		local drawn = placesAt(w, h)
		res.useFont("FONT_BASIC")
		local lineHeight = res.getFontHeight() + res.getFontLeading()
		local lines, y = {}, h - 12 - lineHeight
		for i = #drawn, 1, -1 do
			local d = drawn[i]
			if d.x == G.math.floor(w * 0.5 + 0.5) and d.y == y then
				G.table.insert(lines, 1, d[1])
				y = y - lineHeight
			end
		end
		return lines
	end
	local function spaceless( text )
		return (G.string.gsub(text, " ", ""))
	end
	local ELLIPSIS = "\226\128\166"
	-- "" when the save line that one frame at width w shows is saveError
	-- in five lines at most: whole, in the host's lines, where those are
	-- five at most; else its start and its end (kept: a text that the end
	-- keeps whole) with "…" between them, in five lines, its characters and
	-- escapes whole; else what is not.
	function saveLineProblem( w, kept )
		local lines = saveLinesShown(w, 768)
		hostClipText("", saveError, w - 40)
		local whole = clippedText.lines
		if #whole <= 5 then
			return G.table.concat(lines, "|") == G.table.concat(whole, "|") and "" or
				"not the host's lines: " .. G.table.concat(lines, "|")
		end
		if #lines ~= 5 then
			return #lines .. " lines: " .. G.table.concat(lines, "|")
		end
		local shown, text = spaceless(G.table.concat(lines)), spaceless(saveError)
		local cut = false
		local at = G.string.find(shown, ELLIPSIS, 1, true)
		while at and not cut do
			local start, ending = G.string.sub(shown, 1, at - 1), G.string.sub(shown, at + #ELLIPSIS)
			cut = #start + #ending < #text and G.string.sub(text, 1, #start) == start and
				G.string.sub(text, #text - #ending + 1) == ending and
				G.string.find(ending, spaceless(kept), 1, true) ~= nil
			at = G.string.find(shown, ELLIPSIS, at + 1, true)
		end
		if not cut then
			return "not the line's start and end, the end keeping " .. kept .. ": " .. G.table.concat(lines, "|")
		end
		local broken = G.string.gsub(G.string.gsub(shown, "\\x%x%x", ""), "\\u{%x+}", "")
		broken = G.string.gsub(G.string.gsub(broken, "\\[^xu]", ""), "[\194-\223][\128-\191]", "")
		broken = G.string.gsub(G.string.gsub(broken, "[\224-\239][\128-\191][\128-\191]", ""),
			"[\240-\244][\128-\191][\128-\191][\128-\191]", "")
		if G.string.find(broken, "[\\\128-\255]") then
			return "a character or an escape cut: " .. G.table.concat(lines, "|")
		end
		return ""
	end
)LUA";

// The line of a save that failed as the host makes it, "Could not save in
// {folder}: {reason}", with the folder and the reason each as a line shows
// them (escaped, and shortened within their bounds).
std::string hostSaveLine( const std::string& folder, const std::string& reason )
{
	const lang::String line = lang::Format("Could not save in {0}: {1}", lang::shownPath(folder.c_str()),
		lang::shownReason(reason.c_str())).format();
	return std::string(line.c_str(), static_cast<size_t>(line.length()));
}

// The save lines of the tests below: a data folder that is a file (four
// lines in the smallest window), a save folder whose path the host
// shortens (five lines there), a data folder that is a link to itself at
// the end of a path of 300 characters (six), and the longest that the host
// makes (320 bytes): its folder and its reason each at their bounds, of the
// font's widest glyphs (twelve pixels a byte), without a space to break at
// (ten lines there) or in words of twenty glyphs that waste the most of a
// line there (twelve), a failure whose reason names the file.
const std::string DATA_FOLDER_A_FILE = "Could not save in "
	"/tmp/ju-gameplay-data-Ab12Cd/a_data_folder_that_is_a_file/com.dunor.pelzor-autoplay: that folder could not be "
	"made (Not a directory)";
const std::string SHORTENED_FOLDER = "Could not save in /home/p\xC3\xA4ivi.\xC3\xB6hman/\xC3\x84\xC3\xA4nekoski/"
	"tallennukset/kansio_jonka_nimi_on_pitk\xC3\xA4\xE2\x80\xA6ra-saves/com.dunor.pelzor: that folder could not be "
	"made (Permission denied)";
const std::string NOT_A_DIRECTORY = "that folder could not be made (Not a directory)";
const std::string A_LOOP = "that folder could not be made (Too many levels of symbolic links)";
const std::string LONG_PATH_TO_A_LOOP = "/tmp/ju-gameplay-data-Ab12Cd/" + std::string(100, 'a') + "/" +
	std::string(100, 'b') + "/" + std::string(100, 'c') + "/a_loop/com.dunor.pelzor-autoplay";
std::string wideFolder( size_t word )
{
	std::string folder = "/";
	while (folder.size() < 283)
		folder += (folder.size() + 2) % (word + 1) == word ? ' ' : 'W';
	return folder + "/com.dunor.pelzor";
}
const std::string LONGEST_WIDE = hostSaveLine(wideFolder(1000),
	wideFolder(1000) + "/highscores.lua is not replaced: it does not decrypt");
const std::string LONGEST_IN_WORDS = hostSaveLine(wideFolder(20), "Failed to encrypt " + wideFolder(20) + "/highscores.lua");

// The title (without scores and with both) and the results of both levels
// (each a new best: three rows), in both languages, in the windows the game
// opens, from the smallest (80% of a 640x480 screen: 512x384) through a
// portrait one to a whole 1920x1080 screen, without a save line and with
// the save lines above, up to the longest the host makes: nothing lies over
// another, all lies in the window, and nothing that the result's panel
// covers shows beside it (the score's corners). Where they always fitted,
// the title and the result stand where they always did: from 600x450 up,
// but where a save line lay over them (the result in a 640x480 window
// under a line of five lines there, the title under the longest; both at
// 600x450 under a line).
TEST_F(ScriptFlow, TheTitleAndTheResultKeepClearOfTheSaveLineInEveryWindow)
{
	start(JU_GAME_DATA, false, true);
	play(LAYOUT_HELPERS);
	struct Window
	{
		int		width;
		int		height;
		bool	asBefore;
	};
	const Window windows[] = {
		{512, 384, false}, {600, 450, true}, {614, 819, true}, {640, 480, true}, {819, 614, true}, {1024, 819, true},
		{1536, 864, true}, {1920, 1080, true},
	};
	struct SaveLine
	{
		std::string	text;
		/** The host's lines of the whole line in the smallest window. */
		const char*	linesAt512;
		/** The result's panel, and the title, lay over the line in windows up to these heights: there they move. */
		int			overResultUpTo;
		int			overTitleUpTo;
	};
	const SaveLine saveLines[] = {
		{"", "0", 0, 0}, {DATA_FOLDER_A_FILE, "4", 450, 450}, {SHORTENED_FOLDER, "5", 480, 450},
		{hostSaveLine(LONG_PATH_TO_A_LOOP, A_LOOP), "6", 480, 450}, {LONGEST_WIDE, "10", 480, 480},
		{LONGEST_IN_WORDS, "12", 480, 480},
	};
	ASSERT_EQ(LONGEST_WIDE.size(), 320u);
	ASSERT_EQ(LONGEST_IN_WORDS.size(), 320u);
	const auto setSaveError = [&]( const std::string& text )
	{
		if (text.empty())
			play("saveError = nil");
		else
			m_host->setString("saveError", lang::String(text.c_str()));
	};
	for (const SaveLine& line : saveLines)
	{
		setSaveError(line.text);
		EXPECT_EQ(eval("(function() clipText('', saveError or '', 472) return #clippedText.lines end)()"),
			line.linesAt512) << line.text;
	}
	const auto everyWindow = [&]( const char* screen, const char* asBefore, bool result )
	{
		for (const char* locale : {"en_EN", "fi_FI"})
		{
			play(std::string("_G.res.loadLocale('TEXTS_BASIC', '") + locale + "'); _G.res.useLocale('" + locale + "')");
			for (const Window& window : windows)
			{
				const std::string size = std::to_string(window.width) + ", " + std::to_string(window.height);
				for (const SaveLine& line : saveLines)
				{
					setSaveError(line.text);
					EXPECT_EQ(eval("layoutProblem(" + size + ")"), "") << screen << ", " << locale << " at " << size <<
						", save line " << line.text;
					if (window.asBefore && window.height > (result ? line.overResultUpTo : line.overTitleUpTo))
					{
						EXPECT_EQ(eval(std::string(asBefore) + "(" + size + ")"), "") << screen << ", " << locale <<
							" at " << size << ", save line " << line.text;
					}
				}
			}
		}
		play("_G.res.loadLocale('TEXTS_BASIC', 'en_EN'); _G.res.useLocale('en_EN'); saveError = nil; "
			"screenWidth, screenHeight = 1024, 768");
	};
	play("frames(10, 1/60)");
	everyWindow("the title", "titleAsBefore", false);
	play("frames(1, 1/60, 'SPACE'); playLevel('glass1')");
	ASSERT_EQ(eval("highscores.level1"), "300");
	everyWindow("level 1's result", "resultAsBefore", true);
	play("frames(1, 1/60, 'SPACE'); highscores.level2 = nil; playLevel('wood1')");
	ASSERT_EQ(eval("highscores.level2"), "500");
	everyWindow("level 2's result", "resultAsBefore", true);
	play("frames(1, 1/60, 'SPACE'); frames(10, 1/60)");
	everyWindow("the title with both scores", "titleAsBefore", false);
}

// The save line on the screen, in the host's wrapping at the widths of the
// smallest window and larger ones: a line of five lines or fewer shows
// whole; a longer one in five, its start and its end with "…" between
// them in place of the middle of its folder, the reason whole, where that
// is enough, and otherwise of the folder and of the reason's start; a line
// of another form loses its middle. No character and no escape is cut.
// Standard error has the line whole (the host's own test).
TEST_F(ScriptFlow, TheSaveLineShowsInFiveLinesAtMostItsFolderShortenedFirst)
{
	start(JU_GAME_DATA, false, true);
	play(LAYOUT_HELPERS);
	play("frames(10, 1/60)");
	// A folder of escapes and letters of two bytes throughout.
	std::string marked = "/";
	while (marked.size() < 280)
		marked += "\x01\xC3\xA4";
	marked += "/com.dunor.pelzor";
	std::string prose;
	while (prose.size() < 600)
		prose += "words of another form, ";
	struct Case
	{
		const char*	name;
		std::string	line;
		/** What the line's end keeps whole. */
		std::string	kept;
		/** The host's lines of the whole line in the smallest window. */
		const char*	linesAt512;
	};
	const Case cases[] = {
		{"a data folder that is a file", DATA_FOLDER_A_FILE, NOT_A_DIRECTORY, "4"},
		{"a folder the host shortens", SHORTENED_FOLDER, "(Permission denied)", "5"},
		{"a data folder that is a link to itself at the end of a long path", hostSaveLine(LONG_PATH_TO_A_LOOP, A_LOOP),
			": " + A_LOOP, "6"},
		{"a folder of escapes and letters of two bytes", hostSaveLine(marked, "Failed to encrypt " + marked +
			"/highscores.lua"), "highscores.lua", "8"},
		{"the longest, of the widest glyphs", LONGEST_WIDE, "decrypt", "10"},
		{"the longest, in words", LONGEST_IN_WORDS, "highscores.lua", "12"},
		{"a line of another form", prose, "form,", "16"},
	};
	for (const Case& c : cases)
	{
		m_host->setString("saveError", lang::String(c.line.c_str()));
		EXPECT_EQ(eval("(function() hostClipText('', saveError, 472) return #clippedText.lines end)()"), c.linesAt512) <<
			c.name;
		for (int width : {512, 640, 1024, 1920})
			EXPECT_EQ(eval("saveLineProblem(" + std::to_string(width) + ", [[" + c.kept + "]])"), "") << c.name <<
				" at " << width;
	}
	// The longest lose their folder whole in the smallest window.
	for (const std::string& line : {LONGEST_WIDE, LONGEST_IN_WORDS})
	{
		m_host->setString("saveError", lang::String(line.c_str()));
		EXPECT_EQ(eval("_G.string.sub(_G.table.concat(saveLinesShown(512, 384), ' '), 1, 21)"),
			"Could not save in \xE2\x80\xA6") << line;
	}
}

TEST_F(ScriptFlow, TheResourceLibraryLoadsTheAssetsAndTakesEveryCall)
{
	start(JU_GAME_DATA, false, true);
	EXPECT_EQ(m_printed, "");
	game::Resources* cache = m_res->getResources();
	EXPECT_NE(cache->getAudioOutput(), nullptr);
	EXPECT_EQ(cache->getFontName(), "FONT_BASIC");
	EXPECT_EQ(cache->getLocale(), "en_EN");
	EXPECT_EQ(cache->getString("TEXTS_BASIC", "LEVEL_1"), "Meadow");
	for (const char* clip : {"hit", "roll", "launch"})
		EXPECT_NE(cache->getAudioClip(clip), nullptr) << clip;
	for (const char* sprite : {"RESIZER", "PARTICLE_SLINGDOT", "TRAIL_WHITE_1", "BIRD_SPECIAL", "BIRD_RED", "LOGO"})
		EXPECT_NE(cache->getSprite(sprite), nullptr) << sprite;
	EXPECT_NE(cache->getSpriteSheet("stone_tile"), nullptr);

	play("frames(10, 1/60)");
	EXPECT_NE(cache->getSprite("BG_HILLS"), nullptr);
	EXPECT_NE(cache->getSprite("CLOUD_1"), nullptr);
	EXPECT_EQ(cache->getSprite("FG_WATER"), nullptr);
	const long drawsOnTitle = m_context->m_imageDraws;
	EXPECT_GT(drawsOnTitle, 0);
	play("frames(1, 1/60, 'SPACE'); frames(80, 1/60); frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("settings.birdsLaunched"), "1");
	play("objects.world.bird1.frozen = true; hasMovingObjects = false; frames(120, 1/60)");
	play("frames(1, 1/60, 'SPACE'); objects.world.bird2.frozen = true; frames(120, 1/60)");
	EXPECT_EQ(eval("settings.lastScore"), "0");
	EXPECT_EQ(eval("last.clipText[2]"), "RESULT_BODY_1");
	// Level 2 brings the lake's sheet.
	play("frames(1, 1/60, 'SPACE'); frames(10, 1/60)");
	EXPECT_NE(cache->getSprite("FG_WATER"), nullptr);
	EXPECT_GT(m_context->m_imageDraws, drawsOnTitle);
}

// At the result the score stands: blocks that still break, and the damage
// the host adds for blocks that still collide, change neither the score
// display nor the result box, which show the score saved as the high score
// (as "Best" does). The next level scores from 0, and its result has words
// of its own.
TEST_F(ScriptFlow, TheResultStandsAndEachLevelHasItsOwnWords)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		local draw = G.res.drawString
		numbers = {}
		G.res.drawString = function( group, id, ... )
			if group == "" and G.tonumber(id) then numbers[id] = true end
			return draw(group, id, ...)
		end
		-- The numbers that one frame draws, each once, from the smallest.
		function numbersOf()
			numbers = {}
			frames(1, 1/60)
			local list = {}
			for n in G.pairs(numbers) do list[#list + 1] = n end
			G.table.sort(list, function( a, b ) return G.tonumber(a) < G.tonumber(b) end)
			return G.table.concat(list, " ")
		end
		frames(10, 1/60)
		frames(1, 1/60, 'SPACE')
		playLevel("glass1")
	)LUA");
	EXPECT_EQ(eval("highscores.level1"), "300");
	EXPECT_EQ(eval("numbersOf()"), "1 300");
	EXPECT_EQ(eval("last.clipText[2]"), "RESULT_BODY_1");

	play("deadBlocks.glass2 = objects.world.glass2; removeBlocks(); "
		"scoreTable.blocks.score = scoreTable.blocks.score + 10");
	EXPECT_EQ(eval("objects.world.glass2"), "nil");
	EXPECT_EQ(eval("numbersOf()"), "1 300");
	EXPECT_EQ(eval("scoreTable.blocks.score"), "300");
	EXPECT_EQ(eval("settings.lastScore"), "300");
	EXPECT_EQ(eval("settings.blocksBroken"), "1");
	EXPECT_NE(readSaveFile("highscores.lua").find("level1 = 300"), std::string::npos);

	play("frames(1, 1/60, 'SPACE'); playLevel('wood1')");
	EXPECT_EQ(eval("loadedObjects.filename"), "level2.lua");
	EXPECT_EQ(eval("highscores.level2"), "500");
	EXPECT_EQ(eval("numbersOf()"), "1 500");
	EXPECT_EQ(eval("last.clipText[2]"), "RESULT_BODY_2");
}

// A bird waits at its resting aim whatever the pointer does without the
// button, also when the view changes under it. A pull that the button holds
// is the aim at the press plus the pointer's movement since, in the world:
// when the view changes under a pointer that stays put (the window's size,
// the wheel's zoom), the pull follows at once, to where moving the pointer
// away and back puts it. An aim the keys set stays. The next bird waits at
// rest, wherever the pointer is.
TEST_F(ScriptFlow, TheBirdWaitsAtRestAndAHeldPullFollowsThePointerWhenTheViewChanges)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		-- The bird's pull from the rubber band, as text.
		function pull()
			local t = objects.world[currentBirdName]
			return G.string.format("%.3f %.3f", t.x - rubberBandPos.x, t.y - rubberBandPos.y)
		end
		-- The pull once the pointer moved to (x, y) by way of a point beside it.
		function pullAt( x, y )
			cursor.x, cursor.y = x + 7, y
			frames(1, 1/60)
			cursor.x, cursor.y = x, y
			frames(1, 1/60)
			return pull()
		end
		-- The view changes, the pointer stays.
		function resize( w, h )
			screenWidth, screenHeight = w, h
			resolutionChanged(w, h)
		end
		function zoomIn()
			cursor.wheelTriggered = true
			cursor.wheel = 1
			frames(1, 1/60)
			cursor.wheelTriggered = false
		end
		cursor.x, cursor.y = 700, 300
		frames(10, 1/60)
		frames(1, 1/60, 'SPACE')
		frames(80, 1/60)
	)LUA");
	ASSERT_EQ(eval("currentBirdName"), "bird1");
	const std::string rest = "-1.600 0.900";

	// Without the button: the pointer's moves, and changes of the view under it.
	const char* const UNHELD[] = {"pullAt(140, 560)", "pullAt(900, 100)", "resize(1280, 800); frames(1, 1/60)",
		"zoomIn()", "resize(1024, 768); frames(1, 1/60)"};
	for (const char* step : UNHELD)
	{
		play(step);
		EXPECT_EQ(eval("pull()"), rest) << step;
	}

	// Held: the pull follows a change of the view at once.
	play("pullAt(200, 500); frame({'LBUTTON'}); heldPull = pullAt(180, 520)");
	EXPECT_NE(eval("heldPull"), rest);
	struct Case
	{
		const char*	change;
		const char*	restore;
	};
	const Case CASES[] = {
		{"resize(1280, 800)", "resize(1024, 768)"},
		{"zoomIn()", "resize(1024, 768)"},
	};
	for (const Case& c : CASES)
	{
		const std::string before = eval("pullAt(180, 520)");
		play(std::string(c.change) + "; frames(1, 1/60); changed = pull()");
		const std::string changed = eval("changed");
		EXPECT_NE(changed, before) << c.change;
		EXPECT_EQ(changed, eval("pullAt(180, 520)")) << c.change;
		play(c.restore);
	}
	play("frame(nil, {'LBUTTON'})");
	ASSERT_EQ(eval("settings.birdsLaunched"), "1");

	// The next bird waits at rest, wherever the pointer is.
	play("objects.world.bird1.frozen = true; hasMovingObjects = false");
	for (int i = 0; i < 180 && eval("currentBirdName") != "bird2"; ++i)
		play("frames(1, 1/60)");
	ASSERT_EQ(eval("currentBirdName"), "bird2");
	play("frames(1, 1/60)");
	EXPECT_EQ(eval("pull()"), rest);

	// The keys aim last: the pointer's moves and a change of the view leave their aim.
	play("keyHold.LEFT = true; frames(10, 1/60, 'LEFT'); keyHold.LEFT = false; keyed = pull(); "
		"pullAt(300, 400); resize(1280, 800); frames(1, 1/60)");
	EXPECT_NE(eval("keyed"), rest);
	EXPECT_EQ(eval("pull()"), eval("keyed"));
}

// The arrow keys turn (LEFT, RIGHT) and stretch (UP, DOWN) the pull: a press
// moves it by a step at once, also when the key was up again before the
// frame (a tap), and holding the key moves it on from there.
TEST_F(ScriptFlow, AnArrowKeyTapMovesTheAimByAStepAndHoldingMovesItOn)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		-- The bird's pull from the rubber band: its angle and its length.
		function pullOf()
			local t = objects.world[currentBirdName]
			local dx, dy = t.x - rubberBandPos.x, t.y - rubberBandPos.y
			return G.math.atan2(dy, dx), G.math.sqrt(dx * dx + dy * dy)
		end
		-- The change of the pull's angle and length over one frame with key
		-- pressed, the key held down in that frame or not.
		function change( key, held )
			local a0, l0 = pullOf()
			keyHold[key] = held
			frames(1, 1/60, key)
			keyHold[key] = false
			local a1, l1 = pullOf()
			return hundredths(a1 - a0) .. " " .. hundredths(l1 - l0)
		end
		-- A number to two places, 0 without a sign.
		function hundredths( x )
			local v = G.math.floor(x * 100 + 0.5) / 100
			return G.string.format("%.2f", v == 0 and 0 or v)
		end
		frames(10, 1/60)
		frames(1, 1/60, 'SPACE')
		frames(80, 1/60)
	)LUA");
	ASSERT_EQ(eval("currentBirdName"), "bird1");
	struct Case
	{
		const char*	key;
		const char*	change;
	};
	const Case CASES[] = {
		{"LEFT", "0.10 0.00"},
		{"RIGHT", "-0.10 0.00"},
		{"UP", "0.00 0.30"},
		{"DOWN", "0.00 -0.30"},
	};
	for (const Case& c : CASES)
	{
		EXPECT_EQ(eval(std::string("change('") + c.key + "', false)"), c.change) << c.key << ", a tap";
		EXPECT_EQ(eval(std::string("change('") + c.key + "', true)"), c.change) << c.key << ", pressed and held";
	}
	// Held on for half a second, the pull turns on at 1.2 radians a second.
	play("a0 = pullOf(); keyHold.RIGHT = true; frames(1, 1/60, 'RIGHT'); a1 = pullOf(); frames(30, 1/60); "
		"keyHold.RIGHT = false; a2 = pullOf()");
	EXPECT_EQ(eval("hundredths(a1 - a0) .. ' ' .. hundredths(a2 - a1)"), "-0.10 -0.60");
}

// After the last shot the result waits until no body of the level moves
// faster than half a physics unit a second for half a second, however long
// that takes (a body that left the level does not count), and shows after 15
// seconds at most; so does the next bird. Then the score stands.
TEST_F(ScriptFlow, TheResultWaitsForTheLevelToComeToRest)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		function results() return calls.drawBoxNative or 0 end
		frames(10, 1/60)
		frames(1, 1/60, 'SPACE')
		frames(80, 1/60)
		frames(1, 1/60, 'SPACE')
		objects.world.bird1.frozen = true
		frames(120, 1/60)
		frames(1, 1/60, 'SPACE')
		objects.world.bird2.frozen = true
		objects.world.bird2.xVel = 30
		objects.world.glass2.yVel = -0.6
	)LUA");
	ASSERT_EQ(eval("currentBirdName"), "");
	play("frames(60 * 6, 1/60)");
	EXPECT_EQ(eval("results()"), "0") << "a block moves";
	play("objects.world.glass2.yVel = 0.4; frames(20, 1/60)");
	EXPECT_EQ(eval("results()"), "0") << "at rest for a third of a second";
	play("frames(20, 1/60)");
	EXPECT_NE(eval("results()"), "0");
	const std::string score = eval("scoreTable.blocks.score");
	play("deadBlocks.glass1 = objects.world.glass1; removeBlocks(); frames(1, 1/60)");
	EXPECT_EQ(eval("objects.world.glass1"), "nil");
	EXPECT_EQ(eval("scoreTable.blocks.score"), score);
	EXPECT_EQ(eval("settings.lastScore"), score);

	// Level 2 never comes to rest: the next bird and the result come after 15 seconds.
	play("frames(1, 1/60, 'SPACE'); frames(80, 1/60); frames(1, 1/60, 'SPACE'); objects.world.bird1.frozen = true; "
		"objects.world.wood1.xVel = 2; frames(60 * 14, 1/60)");
	EXPECT_EQ(eval("currentBirdName"), "");
	play("frames(60 * 2, 1/60)");
	EXPECT_EQ(eval("currentBirdName"), "bird2");
	play("shown = results(); frames(1, 1/60, 'SPACE'); objects.world.bird2.frozen = true; frames(60 * 14, 1/60)");
	EXPECT_EQ(eval("results() - shown"), "0");
	play("frames(60 * 2, 1/60)");
	EXPECT_NE(eval("results() - shown"), "0");
}

// The score display shows one icon per bird still to fly, in launch order,
// each of its kind: level 1 starts with a red bird, level 2 with a yellow one.
TEST_F(ScriptFlow, TheBirdIconsFollowTheKindsOfTheBirdsStillToFly)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		local G = _G
		local draw = G.res.drawSprite
		G.res.drawSprite = function( name, ... )
			if G.string.sub(name, 1, 5) == "ICON_" then icons[#icons + 1] = name end
			return draw(name, ...)
		end
		-- The icons one frame draws, or the keys a frame presses.
		function iconsOf( key )
			icons = {}
			frames(1, 1/60, key)
			return G.table.concat(icons, " ")
		end
		frames(10, 1/60)
	)LUA");
	const std::string RED = "ICON_BIRD_RED", YELLOW = "ICON_BIRD_YELLOW";
	EXPECT_EQ(eval("iconsOf('SPACE')"), RED + " " + YELLOW);
	play("frames(80, 1/60)");
	EXPECT_EQ(eval("iconsOf()"), RED + " " + YELLOW);
	EXPECT_EQ(eval("iconsOf('SPACE')"), YELLOW);
	play("objects.world.bird1.frozen = true; hasMovingObjects = false; frames(120, 1/60)");
	EXPECT_EQ(eval("currentBirdName"), "bird2");
	EXPECT_EQ(eval("iconsOf()"), YELLOW);
	EXPECT_EQ(eval("iconsOf('SPACE')"), "");

	// Level 2.
	play("objects.world.bird2.frozen = true; frames(120, 1/60); frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level2");
	EXPECT_EQ(eval("iconsOf()"), YELLOW + " " + RED);
	play("frames(80, 1/60)");
	EXPECT_EQ(eval("iconsOf('SPACE')"), RED);
}

// The left button as the aiming hint says ("Hold the left button, pull back
// and let go"): the bird waits at its resting aim whatever the pointer does
// without the button; a press takes hold of the bird where it is and
// launches nothing, while held the pull is that aim plus the pointer's
// movement since, and the release launches along the path shown, unless the
// pull would send the bird backwards or is shorter than the least pull: then
// nothing flies and the bird is back at rest. Beside it, as before: SPACE
// launches at once, a click launches along the path shown, and a button
// whose press the game did not see while the bird waited (the click that
// started the level or went on from a result, the click that only resumed
// the stopped game) launches nothing as it comes up; neither does a pull
// held as the game stopped.
struct ButtonCase
{
	const char*	name;
	/** Brings the game to where the case starts. */
	const char*	reach;
	/** Sets steps, a function per frame. */
	const char*	act;
	/** The steps after which a bird had been launched ("none": no step). */
	const char*	launches;
	/** An expression and its value after the steps. */
	const char*	check;
	const char*	checked;
};

const char* const BUTTON_HELPERS = R"LUA(
	local G = _G
	-- World physics units to the screen, by the view of the last frame.
	function toScreen( px, py )
		local zoom = last.setWorldScale[1]
		return (px * 20 - last.setTopLeft[1]) * zoom, (py * 20 - last.setTopLeft[2]) * zoom
	end
	-- The bird's pull from the rubber band.
	function pull()
		local t = objects.world[currentBirdName]
		return t.x - rubberBandPos.x, t.y - rubberBandPos.y
	end
	-- The pull as text: "<x> <y>".
	function pullText()
		local x, y = pull()
		return G.string.format("%.2f %.2f", x, y)
	end
	-- Steps that move the pointer by (dx, dy) screen pixels over n frames.
	function addMoves( n, dx, dy )
		for i = 1, n do
			steps[#steps + 1] = function() cursor.x, cursor.y = cursor.x + dx / n, cursor.y + dy / n; frame() end
		end
	end
	-- The pull before the launch, and how the launch's velocity differs
	-- from the sling's (8.5 times the pull, backwards): "<pull> <dvx> <dvy>".
	function launchedWith()
		local px, py = pullBefore[1], pullBefore[2]
		local v = last.setVelocity
		-- To two places, without the sign of a rounding's zero.
		local function two( x )
			local text = G.string.format("%.2f", x)
			return text == "-0.00" and "0.00" or text
		end
		return two(G.math.sqrt(px * px + py * py)) .. " " .. two(v[2] + 8.5 * px) .. " " .. two(v[3] + 8.5 * py)
	end
	function stepsLaunching()
		local out = {}
		for i, step in G.ipairs(steps) do
			local before = settings.birdsLaunched or 0
			if currentBirdName ~= "" then
				pullBefore = {pull()}
			end
			step()
			if (settings.birdsLaunched or 0) > before then
				out[#out + 1] = G.tostring(i)
			end
		end
		return #out == 0 and "none" or G.table.concat(out, " ")
	end
	function add( n, f )
		for i = 1, n do steps[#steps + 1] = f end
	end
	function press() frame({'LBUTTON'}) end
	function release() frame(nil, {'LBUTTON'}) end
	function idle() frame() end
	-- The pointer on the bird that waits in the sling (which it aims).
	function onTheBird()
		cursor.x, cursor.y = toScreen(rubberBandPos.x, rubberBandPos.y)
		frame()
	end
)LUA";

const char* const AIMING = "frames(10, 1/60); frames(1, 1/60, 'SPACE'); frames(80, 1/60); onTheBird()";

const ButtonCase BUTTON_CASES[] = {
	{"press on the bird, pull 60 px back over 0.6 s, release", AIMING,
		"local x, y = cursor.x, cursor.y; steps = {press}; "
		"for i = 1, 36 do steps[#steps + 1] = function() cursor.x, cursor.y = x - 50 * i / 36, y + 33 * i / 36; "
		"frame() end end; steps[#steps + 1] = release",
		"38", "launchedWith()", "3.20 0.00 0.00"},
	{"the pointer moved about without a button", AIMING,
		"steps = {}; addMoves(20, 300, -200); addMoves(20, -500, 300); addMoves(10, 0, 120)",
		"none", "pullText()", "-1.60 0.90"},
	{"press, pull 60 px forward, release: nothing, the bird back at rest", AIMING,
		"steps = {press}; addMoves(12, 60, 0); steps[#steps + 1] = release",
		"none", "pullText()", "-1.60 0.90"},
	{"press, pull the bird onto the band, release: nothing, the bird back at rest", AIMING,
		"steps = {press}; addMoves(12, 1.6 * 20 * last.setWorldScale[1], -0.9 * 20 * last.setWorldScale[1]); "
		"steps[#steps + 1] = release",
		"none", "pullText()", "-1.60 0.90"},
	{"a forward pull let go, then a click: it launches along the resting aim", AIMING,
		"steps = {press}; addMoves(12, 60, 0); steps[#steps + 1] = release; steps[#steps + 1] = press; "
		"steps[#steps + 1] = release",
		"16", "launchedWith()", "1.84 0.00 0.00"},
	{"a click without moving", AIMING,
		"cursor.x, cursor.y = cursor.x - 30, cursor.y + 20; steps = {idle, press, release}",
		"3", "launchedWith()", "1.84 0.00 0.00"},
	{"a click between two frames", AIMING,
		"cursor.x, cursor.y = cursor.x - 30, cursor.y + 20; steps = {idle, function() frame({'LBUTTON'}, {'LBUTTON'}) end}",
		"2", "launchedWith()", "1.84 0.00 0.00"},
	{"SPACE", AIMING,
		"cursor.x, cursor.y = cursor.x - 30, cursor.y + 20; steps = {idle, function() frame({'SPACE'}) end, "
		"function() frame(nil, {'SPACE'}) end}",
		"2", "launchedWith()", "1.84 0.00 0.00"},
	{"SPACE while the button is held", AIMING,
		"steps = {press, function() frame({'SPACE'}) end}; add(3, idle); steps[#steps + 1] = release",
		"2", "currentBirdName", ""},
	{"the release of a press the game did not see (the click that resumed it), then a click", AIMING,
		"steps = {release}; add(30, idle); steps[#steps + 1] = press; steps[#steps + 1] = release",
		"33", "settings.birdsLaunched", "1"},
	{"a pull held while the game stopped and resumed, released after, then a click", AIMING,
		"steps = {press, idle, function() gamePaused(); gameResumed(); frame() end, release, press, release}",
		"6", "settings.birdsLaunched", "1"},
	{"a pull 60 px back held while the game stopped: the bird back at rest, its release launches nothing", AIMING,
		"steps = {press}; addMoves(12, -50, 33); steps[#steps + 1] = function() gamePaused(); gameResumed(); frame() end; "
		"steps[#steps + 1] = release",
		"none", "pullText()", "-1.60 0.90"},
	{"a pull 60 px back held while the game stopped, released after, then a click: along the resting aim", AIMING,
		"steps = {press}; addMoves(12, -50, 33); steps[#steps + 1] = function() gamePaused(); gameResumed(); frame() end; "
		"steps[#steps + 1] = release; steps[#steps + 1] = press; steps[#steps + 1] = release",
		"17", "launchedWith()", "1.84 0.00 0.00"},
	{"the keys' aim, not held, while the game stopped: it stays", AIMING,
		"steps = {function() frame({'LEFT'}) end, function() frame(nil, {'LEFT'}) end, "
		"function() gamePaused(); gameResumed(); frame() end}",
		"none", "pullText()", "-1.68 0.74"},
	{"the title's click, held into the aim and released, then a click", "frames(10, 1/60)",
		"steps = {press}; add(90, idle); steps[#steps + 1] = release; steps[#steps + 1] = press; "
		"steps[#steps + 1] = release",
		"94", "last.loadLevel[1]", "levels/level1"},
	{"the title's click released in the level's intro", "frames(10, 1/60)",
		"steps = {press, release}; add(90, idle)",
		"none", "last.loadLevel[1] .. ' ' .. currentBirdName", "levels/level1 bird1"},
	{"the result's click, held into the next level's aim and released",
		"frames(10, 1/60); frames(1, 1/60, 'SPACE'); playLevel(nil)",
		"steps = {press}; add(90, idle); steps[#steps + 1] = release",
		"none", "last.loadLevel[1] .. ' ' .. currentBirdName", "levels/level2 bird1"},
};

void PrintTo( const ButtonCase& c, std::ostream* out )
{
	*out << c.name;
}

class LeftButton : public ScriptFlow, public testing::WithParamInterface<ButtonCase>
{
};

TEST_P(LeftButton, LaunchesAsTheAimingHintSays)
{
	const ButtonCase& c = GetParam();
	start(JU_GAME_DATA, false);
	play(BUTTON_HELPERS);
	play(c.reach);
	play(c.act);
	EXPECT_EQ(eval("stepsLaunching()"), c.launches) << c.name;
	EXPECT_EQ(eval(c.check), c.checked) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LeftButton, testing::ValuesIn(BUTTON_CASES));

// The wheel zooms a level, not the title: a step on the title changes
// neither the title's view nor the zoom that the next level opens with,
// which is the zoom last chosen in a level.
TEST_F(ScriptFlow, TheWheelZoomsALevelAndTheNextLevelOpensAtItsZoom)
{
	start(JU_GAME_DATA, false);
	play(R"LUA(
		-- n wheel steps of sign, a frame each.
		function wheel( n, sign )
			for i = 1, n do
				cursor.wheelTriggered = true
				cursor.wheel = sign
				frames(1, 1/60)
				cursor.wheelTriggered = false
			end
			frames(1, 1/60)
		end
		-- The view's zoom over the zoom that fills the screen with the level's width.
		function zoomOverBase()
			local camera = loadedObjects.castleCameraData or {}
			local base = screenWidth / ((camera.width or 56) * 20)
			return _G.string.format("%.3f", last.setWorldScale[1] / base)
		end
		frames(10, 1/60)
		titleZoom = last.setWorldScale[1]
		zoomCalls = calls.setWorldScale
		wheel(5, 1)
		wheel(2, -1)
	)LUA");
	EXPECT_EQ(eval("calls.setWorldScale == zoomCalls and last.setWorldScale[1] == titleZoom"), "true");

	// Level 1 opens at its own zoom; the wheel zooms it.
	play("frames(1, 1/60, 'SPACE'); frames(80, 1/60)");
	EXPECT_EQ(eval("zoomOverBase()"), "1.000");
	play("wheel(2, 1)");
	EXPECT_EQ(eval("zoomOverBase()"), "1.210");

	// Level 2 opens at the zoom chosen in level 1.
	play("frames(1, 1/60, 'SPACE'); objects.world.bird1.frozen = true; frames(120, 1/60); "
		"frames(1, 1/60, 'SPACE'); objects.world.bird2.frozen = true; frames(120, 1/60); frames(1, 1/60, 'SPACE')");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level2");
	play("frames(2, 1/60)");
	EXPECT_EQ(eval("zoomOverBase()"), "1.210");

	// Back on the title after level 2, the wheel changes nothing there nor
	// for level 1, which opens at the zoom chosen in level 1.
	play("wheel(1, -1); frames(80, 1/60); frames(1, 1/60, 'SPACE'); objects.world.bird1.frozen = true; "
		"frames(120, 1/60); frames(1, 1/60, 'SPACE'); objects.world.bird2.frozen = true; frames(120, 1/60); "
		"frames(1, 1/60, 'SPACE'); frames(10, 1/60)");
	EXPECT_EQ(eval("last.setTheme[1]"), "meadow");
	EXPECT_EQ(eval("last.setWorldScale[1] == titleZoom"), "true");
	play("wheel(5, -1)");
	EXPECT_EQ(eval("last.setWorldScale[1] == titleZoom"), "true");
	play("frames(1, 1/60, 'SPACE'); frames(2, 1/60)");
	EXPECT_EQ(eval("last.loadLevel[1]"), "levels/level1");
	EXPECT_EQ(eval("zoomOverBase()"), "1.100");
}

} // namespace
