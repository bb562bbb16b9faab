-- Pelzor: the game's rules, flow and presentation.
--
-- This file runs with the game table as its environment: every global here
-- is a key of the game table, beside the host's natives and published
-- fields. The Lua libraries and the globals res and particles are reached
-- through _G. The top level only defines: updateValues, which the host
-- calls right after this file ran, fetches the libraries and sets the
-- fields that the host reads.
--
-- World: physics units times 20 are world pixels; y grows downward and the
-- ground's top is at world y = 0.

local math, string, table, pairs, ipairs, tostring, type, next
local res, particles

-- Physics units to world pixels.
local P2W = 20
-- Farthest pull of the sling's pouch, in physics units, and the launch speed per unit of pull.
local MAX_PULL = 3.2
local LAUNCH_POWER = 8.5
-- A bird waits in the band at its resting aim: pulled back and down, so it
-- would fly up towards the structure. A pull that the left button lets go
-- launches only when it is at least MIN_PULL long and sends the bird forwards.
local REST_X, REST_Y = -1.6, 0.9
local MIN_PULL = 0.5
-- The arrow keys: a press turns the pull by a step (radians) or stretches it
-- by a step (physics units) at once; holding the key goes on at a rate per second.
local TURN_STEP, TURN_RATE = 0.1, 1.2
local STRETCH_STEP, STRETCH_RATE = 0.3, 2
-- After a shot the level is at rest once no body in it moves faster than
-- REST_SPEED (physics units per second) for REST_TIME seconds; a level that
-- never comes to rest goes on after SETTLE_CAP seconds.
local REST_SPEED = 0.5
local REST_TIME = 0.5
local SETTLE_CAP = 15
-- The water's drag per second along it and across its surface. The tables
-- that waterUpdate reads hold the drawn poses, which lag the bodies by up to
-- a physics step: with that delay a weak drag on the bobbing feeds it
-- instead of calming it, and what floats would never come to rest.
local WATER_DRAG, WATER_BOB_DRAG = 1.5, 5
-- Where the ground line sits on the screen, as a fraction of its height.
local GROUND_ON_SCREEN = 0.82
-- The share of the screen's width that the title's lines leave free at each
-- side: the meadow's sun stands in the left one (blocks.lua), its right edge
-- at most at 12% of the width in the title's view, whatever the window's shape.
local TITLE_SIDE = 0.125
-- The sun's top edge stands 420 world pixels above the ground line (its
-- sprite's pivot in sky.json); the title's view keeps this many above the
-- ground line in sight, so the sun stays whole in the widest windows.
local TITLE_SKY = 440
-- The installed-games list checked offline at start (JSON text).
local OFFLINE_GAMES = '{"ttl": 86400, "gameCount": 2, "game_0": {"name": "Kitefold"}, "game_1": {"name": "Tumbleweed Rally"}}'
-- Levels in play order: the data path without ".lua", the key of its high
-- score, the text ids of its name and of its result's words.
local LEVELS = {
	{file = "levels/level1", key = "level1", title = "LEVEL_1", body = "RESULT_BODY_1", assets = "level1"},
	{file = "levels/level2", key = "level2", title = "LEVEL_2", body = "RESULT_BODY_2", assets = "level2"},
}
-- The result panel's inside where the window has room for it, and the
-- least space that the panel, the title's lines and the save line keep from
-- the window's edges and from each other.
local RESULT_WIDTH, RESULT_HEIGHT = 520, 320
local SCREEN_MARGIN = 4
-- The frame of the result box.
local BOX_STYLE = {
	topLeft = "BOX_TL", topMiddle = "BOX_T", topRight = "BOX_TR",
	left = "BOX_L", center = "BOX_C", right = "BOX_R",
	bottomLeft = "BOX_BL", bottomMiddle = "BOX_B", bottomRight = "BOX_BR",
}

-- The running game: flow state, view, level.
local state, stateTime, playSeconds
local view
local level, birdQueue, currentBird, aim, flight
local hitCooldown, sparkleTimer, restTime
local currentAssets
local result

-- Helpers ---------------------------------------------------------------

local function setState( name )
	state = name
	stateTime = 0
end

local function clamp( v, low, high )
	if v < low then return low end
	if v > high then return high end
	return v
end

local function clearTable( t )
	local k = next(t)
	while k ~= nil do
		t[k] = nil
		k = next(t)
	end
end

local function keyPressedNow( name )
	return keyPressed[name] == true
end

local function playSound( clip, volume, track )
	if settings.audioEnabled ~= false then
		res.playAudio(clip, volume, false, track)
	end
end

-- Where the dark copies of a text go around it: a font pixel's width
-- (SHADOW) to each side, which gives every edge of a stroke its dark border.
local SHADOW = 2
local SHADOW_OFFSETS = {{-SHADOW, 0}, {SHADOW, 0}, {0, -SHADOW}, {0, SHADOW}}

-- White text with a dark shadow all round it, which keeps it readable over
-- the sky, the sun and the clouds alike; group "" draws the text itself. It
-- goes to whole pixels: between two, the filtering would blur its edges.
local function shadowText( group, id, x, y, horizontal, vertical )
	x, y = math.floor(x + 0.5), math.floor(y + 0.5)
	res.useFont("FONT_DARK")
	for _, d in ipairs(SHADOW_OFFSETS) do
		res.drawString(group, id, x + d[1], y + d[2], vertical, horizontal)
	end
	res.useFont("FONT_BASIC")
	res.drawString(group, id, x, y, vertical, horizontal)
end

local function screenState()
	setRenderState(0, 0, 1, 1, 0, 0, 0, 1)
end

local function worldState()
	setRenderState(-view.left, -view.top, view.zoom, view.zoom, 0, 0, 0, 1)
end

-- The view: the ground line at a fixed height, the level's left edge at the
-- left, zoomed so the level's width fills the screen, times the wheel zoom.
-- The title's view does not zoom with the wheel (the player's zoom is the
-- levels'): its lines keep clear of the sun where this view puts it. In a
-- window too wide for TITLE_SKY to fit above the ground line, the title's
-- view zooms out to fit it.
local function updateView()
	local base = screenWidth / (view.width * P2W)
	local zoom
	if level then
		zoom = clamp(base * view.userZoom, 0.3, 4.0)
	else
		zoom = clamp(math.min(base, screenHeight * GROUND_ON_SCREEN / TITLE_SKY), 0.3, 4.0)
	end
	if zoom ~= view.zoom then
		view.zoom = zoom
		minWorldScale = 0.3
		setWorldScale(zoom)
	end
	view.left = view.x * P2W
	view.top = -(screenHeight * GROUND_ON_SCREEN) / zoom
	setTopLeft(view.left, view.top)
end

local function screenToPhysics( sx, sy )
	return (sx / view.zoom + view.left) / P2W, (sy / view.zoom + view.top) / P2W
end

-- Theme -------------------------------------------------------------------

local function applyTheme( name )
	setTheme(name)
	local theme = blockTable.themes[name]
	for _, c in ipairs(theme.clouds or {}) do
		createThemeSprite(c.name, c.sprite, c.x, c.y, c.speed, c.scale, c.scale, 0, c.layer)
	end
end

-- Objects -------------------------------------------------------------------

local function removeWorldObject( name )
	removeObject(name)
	objects.world[name] = nil
end

local function removeAllObjects()
	local names = {}
	for name in pairs(objects.world) do
		names[#names + 1] = name
	end
	for _, name in ipairs(names) do
		removeWorldObject(name)
	end
	for name in pairs(objects.joints) do
		destroyJoint(name)
	end
	clearTable(objects.joints)
	clearTable(deadBlocks)
end

local function createGround()
	createBox("ground", "", 50, 2, 300, 4, 0, 0.9, 0.1, true, false, 0)
	objects.world.ground.materialName = "ground"
end

-- Creates the object a level entry describes; returns its table (nil for the sling).
local function createObject( e )
	local blocks, birds = blockTable.blocks, blockTable.birds
	if e.definition == "SLING" then
		level.sling = {x = e.x, y = e.y}
		return nil
	end
	local block = blocks[e.definition]
	local bird = birds[e.definition]
	local t
	if block then
		if block.shape == "circle" then
			createCircle(e.name, block.sprite, e.x, e.y, block.radius, block.density, block.friction, block.restitution, false, 1)
		else
			createBox(e.name, block.sprite, e.x, e.y, block.width, block.height, block.density, block.friction,
				block.restitution, true, false, 1)
		end
		t = objects.world[e.name]
		t.materialName = block.material
		t.strength = block.strength
		t.defence = block.defence
		t.points = block.points
		t.halfHeight = block.height and block.height * 0.5 or block.radius
		if block.texture then
			setTexture(e.name, block.texture)
		end
		if block.rollingSound then
			setRollingSound(e.name, block.rollingSound)
		end
	elseif bird then
		createCircle(e.name, bird.sprite, e.x, e.y, bird.radius, bird.density, bird.friction, bird.restitution, true, 2)
		t = objects.world[e.name]
		t.damageFactors = bird.damageFactors
		t.isBird = true
		t.halfHeight = bird.radius
		t.startNumber = e.startNumber or 99
	else
		print("Unknown definition " .. tostring(e.definition) .. " for " .. tostring(e.name) .. "\n")
		return nil
	end
	t.definition = e.definition
	if e.angle and e.angle ~= 0 then
		setRotation(e.name, e.angle)
	end
	return t
end

local function breakableCount()
	local n = 0
	for _, t in pairs(objects.world) do
		if type(t) == "table" and not t.isBird and type(t.strength) == "number" then
			n = n + 1
		end
	end
	return n
end

-- Level flow ------------------------------------------------------------------

-- Makes a requirement of the asset handler current; the previous one goes
-- at this load, except the files both share.
local function useAssets( requirement )
	if currentAssets and currentAssets ~= requirement then
		assets.delayrelease(currentAssets)
	end
	assets.load(requirement)
	currentAssets = requirement
end

-- Empties both kept flights, their trails and puffs: a new trajectory
-- empties the one of the two slots that it starts, and they alternate.
local function clearTrajectories()
	startNewTrajectory()
	startNewTrajectory()
end

local function startTitle()
	removeAllObjects()
	useAssets("menu")
	applyTheme("meadow")
	view = {x = -3, width = 56, userZoom = view and view.userZoom or 1, zoom = 0}
	level = nil
	currentBird = nil
	result = nil
	setPhysicsEnabled(true)
	-- Nothing of the last level stays: no flights, no dust or debris.
	clearTrajectories()
	clearParticles()
	setState("title")
end

-- The aim at rest: the bird back in the band's resting pull, not held.
local function restAim()
	aim.x, aim.y = REST_X, REST_Y
	aim.angle = math.atan2(REST_Y, REST_X)
	aim.pull = math.sqrt(REST_X * REST_X + REST_Y * REST_Y)
	aim.vx, aim.vy = -aim.x * LAUNCH_POWER, -aim.y * LAUNCH_POWER
	aim.held = nil
end

local function nextBird()
	currentBird = nil
	while #birdQueue > 0 do
		local name = table.remove(birdQueue, 1)
		if objects.world[name] then
			currentBird = name
			break
		end
	end
	currentBirdName = currentBird or ""
	if not currentBird then
		return false
	end
	local rb = rubberBandPos
	setObjectParameter(currentBird, 2, 0)
	setRotation(currentBird, 0)
	setPosition(currentBird, rb.x, rb.y)
	objects.world[currentBird].inSling = true
	-- The new bird waits at the resting aim, whatever the pointer does.
	aim = {}
	restAim()
	setState("aim")
	return true
end

local function startLevel( index )
	local info = LEVELS[index]
	removeAllObjects()
	setPhysicsEnabled(false)
	clearParticles()
	useAssets(info.assets)
	clearTable(deadBlocks)
	clearTable(objects.world)
	clearTable(objects.joints)
	loadLevel(info.file)
	if type(loadedObjects) ~= "table" or loadedObjects.filename ~= info.key .. ".lua" then
		print("Level " .. info.file .. " did not load\n")
		startTitle()
		return
	end
	local data = loadedObjects
	result = nil
	level = {index = index, info = info, data = data, water = data.waterLevel, birdsUsed = 0, broken = 0,
		sling = {x = 6, y = 0}}
	objects.theme = data.theme
	objects.physicsToWorld = data.physicsToWorld
	objects.waterLevel = data.waterLevel
	objects.worldGravity = data.worldGravity
	objects.castleCameraData = data.castleCameraData
	physicsToWorld = data.physicsToWorld or P2W
	setWorldGravity(0, data.worldGravity or 20)
	applyTheme(data.theme)
	createGround()
	birdQueue = {}
	local names = {}
	for name in pairs(data.world) do
		names[#names + 1] = name
	end
	table.sort(names)
	for _, name in ipairs(names) do
		local t = createObject(data.world[name])
		if t and t.isBird then
			birdQueue[#birdQueue + 1] = name
		end
	end
	table.sort(birdQueue, function( a, b ) return objects.world[a].startNumber < objects.world[b].startNumber end)
	for _, j in pairs(data.joints or {}) do
		local copy = {}
		for k, v in pairs(j) do
			copy[k] = v
		end
		createJoint(copy)
	end
	-- The level's objects lie where they come to rest, asleep until something
	-- touches them: nothing moves before the player launches.
	for _, name in ipairs(names) do
		if objects.world[name] then
			setSleeping(name, true)
		end
	end
	rubberBandPos = {x = level.sling.x, y = level.sling.y - 4.4}
	local camera = data.castleCameraData or {}
	view = {x = camera.left or -3, width = camera.width or 56, userZoom = view and view.userZoom or 1, zoom = 0}
	setLevelLimits(-25, 0, 130, 0)
	scoreTable.blocks.score = 0
	setPhysicsEnabled(true)
	nextBird()
	setState("intro")
end

local function launch( vx, vy )
	local name = currentBird
	local t = objects.world[name]
	t.inSling = false
	-- The pouch snaps back: the flight starts where the sling scope starts.
	setPosition(name, rubberBandPos.x, rubberBandPos.y)
	setObjectParameter(name, 2, 1)
	setVelocity(name, vx, vy)
	setSleeping(name, false)
	startNewTrajectory()
	playSound("launch", 0.8, 3)
	flight = {name = name, time = 0, trail = 0, hit = false, slow = 0}
	level.birdsUsed = level.birdsUsed + 1
	settings.birdsLaunched = (settings.birdsLaunched or 0) + 1
	currentBird = nil
	currentBirdName = ""
	setState("flying")
end

local function finishLevel()
	local key = level.info.key
	local cleared = breakableCount() == 0
	local bonus = 0
	if cleared then
		bonus = (#birdQueue + (currentBird and 1 or 0)) * 3000
		scoreTable.blocks.score = scoreTable.blocks.score + bonus
	end
	local score = math.floor(scoreTable.blocks.score)
	local best = highscores[key]
	-- A best is above 0. A first play stores its score all the same, 0 too:
	-- the stored entry tells that the level was played to its result.
	local newBest = score > 0 and (type(best) ~= "number" or score > best)
	if newBest or type(best) ~= "number" then
		highscores[key] = score
	end
	settings.lastScore = score
	settings.blocksBroken = (settings.blocksBroken or 0) + level.broken
	settings.birdsLaunched = settings.birdsLaunched or 0
	-- The host keeps saveError while any save fails, until every file that
	-- failed has saved again: without it after the high scores' save, or
	-- after both, the high scores are kept. Otherwise they may not be, and
	-- the result does not say that the new best is.
	saveLuaFile("highscores.lua", "highscores", true)
	local bestKept = type(saveError) ~= "string"
	saveLuaFile("settings.lua", "settings", true)
	bestKept = bestKept or type(saveError) ~= "string"
	local stars = 0
	for i, limit in ipairs(starTable[key] or {}) do
		if score >= limit then
			stars = i
		end
	end
	result = {cleared = cleared, score = score, newBest = newBest, bestKept = bestKept, stars = stars,
		last = level.index == #LEVELS}
	setState("result")
end

-- Per-state frame logic -------------------------------------------------------

-- How far an arrow key moves the aim this frame: a step when it was just
-- pressed (a tap shows), then the rate for as long as it is held.
local function keyMove( name, dt, step, rate )
	if keyPressed[name] == true then
		return step
	elseif keyHold[name] == true then
		return dt * rate
	end
	return 0
end

-- Where the pointer is in physics units; nil when it is not known.
local function pointerInPhysics()
	if type(cursor.x) ~= "number" or type(cursor.y) ~= "number" then
		return nil
	end
	return screenToPhysics(cursor.x, cursor.y)
end

-- The pull (dx, dy) as the aim, no longer than MAX_PULL.
local function setPull( dx, dy )
	local length = math.sqrt(dx * dx + dy * dy)
	if length > MAX_PULL then
		dx, dy = dx / length * MAX_PULL, dy / length * MAX_PULL
	end
	aim.x, aim.y = dx, dy
	aim.angle = math.atan2(dy, dx)
	aim.pull = math.min(length, MAX_PULL)
end

-- The left button takes hold of the bird where it is: from now on the pull
-- is this aim plus the pointer's movement since, in the world.
local function takeHold()
	local px, py = pointerInPhysics()
	aim.held = {x = aim.x, y = aim.y, px = px, py = py}
end

local function updateAim( dt )
	local rb = rubberBandPos
	-- The view of this frame's screen: the pointer's position means what it shows.
	updateView()
	-- Only a press while this bird waits takes hold: a button that went down
	-- before (the click that started the level) launches nothing as it comes up.
	if keyPressedNow("LBUTTON") then
		takeHold()
	end
	-- Held, the pointer's movement since the press pulls. Without the button
	-- the pointer leaves the aim alone.
	local held = aim.held
	if held and held.px then
		local px, py = pointerInPhysics()
		if px then
			setPull(held.x + px - held.px, held.y + py - held.py)
		end
	end
	-- Keys turn and stretch the pull; a pull that the button holds goes on
	-- from the keys' aim.
	local turn = keyMove("LEFT", dt, TURN_STEP, TURN_RATE) - keyMove("RIGHT", dt, TURN_STEP, TURN_RATE)
	local stretch = keyMove("UP", dt, STRETCH_STEP, STRETCH_RATE) - keyMove("DOWN", dt, STRETCH_STEP, STRETCH_RATE)
	if turn ~= 0 or stretch ~= 0 then
		aim.angle = aim.angle + turn
		aim.pull = clamp(aim.pull + stretch, 0.3, MAX_PULL)
		aim.x = math.cos(aim.angle) * aim.pull
		aim.y = math.sin(aim.angle) * aim.pull
		if held then
			takeHold()
		end
	end
	local vx, vy = -aim.x * LAUNCH_POWER, -aim.y * LAUNCH_POWER
	if autoplay and autoplay.launchVelocity then
		vx, vy = autoplay.launchVelocity.x, autoplay.launchVelocity.y
		aim.x, aim.y = -vx / LAUNCH_POWER, -vy / LAUNCH_POWER
	end
	aim.vx, aim.vy = vx, vy
	-- The release launches along the path shown (also in the frame of the
	-- press: a click), unless the pull would send the bird backwards or is
	-- too short to mean one: then the bird goes back to its rest.
	-- SPACE launches at once.
	local letGo = aim.held and keyReleased.LBUTTON == true
	local autoLaunch = autoplay and stateTime >= (autoplay.launchAfter or 1.5)
	if letGo and not keyPressedNow("SPACE") and not autoLaunch and (vx < 0 or aim.pull < MIN_PULL) then
		restAim()
		vx, vy = aim.vx, aim.vy
		letGo = false
	end
	setPosition(currentBird, rb.x + aim.x, rb.y + aim.y)
	g_sling_scope_animation = (g_sling_scope_animation or 0) + dt * 2
	if keyPressedNow("SPACE") or letGo or autoLaunch then
		launch(vx, vy)
	end
end

-- The flight is over: wait for the level to come to rest.
local function startSettle()
	restTime = 0
	setState("settle")
end

local function updateFlight( dt )
	flight.time = flight.time + dt
	local t = objects.world[flight.name]
	if not t then
		startSettle()
		return
	end
	flight.trail = flight.trail + dt
	if flight.trail >= 0.04 and not flight.hit then
		flight.trail = 0
		addToTrajectory(1, t.x * P2W, t.y * P2W)
	end
	local speed2 = (t.xVel or 0) ^ 2 + (t.yVel or 0) ^ 2
	if flight.hit and speed2 < 1.0 then
		flight.slow = flight.slow + dt
	else
		flight.slow = 0
	end
	if t.frozen or flight.slow > 0.6 or flight.time > 7 then
		startSettle()
	end
end

-- The speed of the fastest body still in the level (frozen ones left it). The
-- host writes the speeds of the awake bodies every frame; a body that fell
-- asleep keeps the last, slow one.
local function fastestSpeed()
	local fastest = 0
	for _, t in pairs(objects.world) do
		if type(t) == "table" and not t.frozen and type(t.xVel) == "number" and type(t.yVel) == "number" then
			fastest = math.max(fastest, t.xVel * t.xVel + t.yVel * t.yVel)
		end
	end
	return math.sqrt(fastest)
end

-- After a shot: the next bird, or the result, once the level is at rest.
local function updateSettle( dt )
	if fastestSpeed() > REST_SPEED then
		restTime = 0
	else
		restTime = restTime + dt
	end
	if (restTime >= REST_TIME and stateTime > 0.8) or stateTime > SETTLE_CAP then
		if flight and objects.world[flight.name] then
			local t = objects.world[flight.name]
			particles.addParticles("DUST", 8, t.x * P2W, t.y * P2W, 20, 20, 0, false, false)
			removeWorldObject(flight.name)
		end
		flight = nil
		if breakableCount() == 0 or not nextBird() then
			finishLevel()
		end
	end
end

local function removeFrozen()
	for name, t in pairs(objects.world) do
		if type(t) == "table" and t.frozen and name ~= "ground" and not (flight and flight.name == name) then
			if type(t.strength) == "number" and not t.isBird then
				level.broken = level.broken + 1
				scoreTable.blocks.score = scoreTable.blocks.score + (t.points or 0)
			end
			deadBlocks[name] = nil
			removeWorldObject(name)
		end
	end
end

-- Drawing -----------------------------------------------------------------------

local function drawWorld()
	drawBackgroundNative()
	if level then
		worldState()
		res.drawSprite("SLING", level.sling.x * P2W, level.sling.y * P2W)
	end
	drawGameNative()
	if level and state == "aim" and currentBird and objects.world[currentBird] then
		worldState()
		local t = objects.world[currentBird]
		local bx, by = t.x * P2W, t.y * P2W
		local sx, sy = level.sling.x * P2W, level.sling.y * P2W
		drawLine2D(sx - 12, sy - 88, bx, by, 4, 70, 36, 20, 255)
		drawLine2D(sx + 12, sy - 88, bx, by, 4, 90, 46, 26, 255)
		drawSlingScopeNative(aim.vx, aim.vy, 0)
	end
	drawForegroundNative()
end

-- A text of TEXTS_BASIC in lines no wider than width (in the current
-- font), broken between its phrases, each of which ends at one of the
-- characters of ends: as many whole phrases to a line as fit, a phrase
-- wider than a line wrapped by its words. Kept per text id for the text
-- and the width they were made for.
local linesKept = {}
local function phraseLines( id, width, ends )
	local text = res.getString("TEXTS_BASIC", id)
	local kept = linesKept[id]
	if kept and kept.text == text and kept.width == width then
		return kept.lines
	end
	local lines, line = {}, nil
	for phrase in string.gmatch(text, "[^" .. ends .. "]+[" .. ends .. "]*") do
		phrase = string.match(phrase, "^%s*(.-)%s*$")
		if phrase ~= "" then
			local joined = line and line .. " " .. phrase or phrase
			if res.getStringWidth(joined) < width then
				line = joined
			else
				if line then
					lines[#lines + 1] = line
				end
				line = phrase
				if res.getStringWidth(phrase) >= width then
					clipText("", phrase, width)
					for i, part in ipairs(clippedText.lines) do
						if i < #clippedText.lines then
							lines[#lines + 1] = part
						else
							line = part
						end
					end
				end
			end
		end
	end
	lines[#lines + 1] = line
	linesKept[id] = {text = text, width = width, lines = lines}
	return lines
end

-- The birds' icons under the score (in waiting, the birds still to fly,
-- in launch order): the name of each and where it stands.
local function iconAt( waiting, i )
	local bird = blockTable.birds[level.data.world[waiting[i]].definition]
	return bird.icon, 28 + (i - 1) * 20, 78
end

-- The top corners of a level's screen as rectangles {x0, y0, x1, y1}: the
-- left one with the score's texts (with their shadows) and the birds'
-- icons, the right one with the best score's texts.
local function hudCorners( waiting )
	local w = screenWidth
	res.useFont("FONT_BASIC")
	local foot = 40 + res.getFontHeight() + SHADOW
	local best = highscores[level.info.key]
	local left = math.max(res.getStringWidth(res.getString("TEXTS_BASIC", "HUD_SCORE")),
		res.getStringWidth(tostring(math.floor(scoreTable.blocks.score))))
	local right = math.max(res.getStringWidth(res.getString("TEXTS_BASIC", "HUD_BEST")),
		res.getStringWidth(tostring(type(best) == "number" and best or 0)))
	local leftCorner = {20 - SHADOW, 16 - SHADOW, 20 + left + SHADOW, foot}
	for i = 1, #waiting do
		local icon, x, y = iconAt(waiting, i)
		local iconWidth, iconHeight = res.getSpriteBounds(icon)
		local pivotX, pivotY = res.getSpritePivot(icon)
		leftCorner[3] = math.max(leftCorner[3], x - pivotX + iconWidth)
		leftCorner[4] = math.max(leftCorner[4], y - pivotY + iconHeight)
	end
	return leftCorner, {w - 20 - right - SHADOW, 16 - SHADOW, w - 20 + SHADOW, foot}
end

-- Whether two rectangles {x0, y0, x1, y1} overlap.
local function overlap( a, b )
	return a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]
end

-- The level's score, best score and birds to fly; under a result (panel:
-- its rectangle with its frame) a top corner that the panel reaches is not
-- drawn, rather than shown in slivers beside the panel's frame.
local function drawHud( panel )
	screenState()
	local w = screenWidth
	-- The birds still to fly, in launch order, each by the icon of its kind.
	local waiting = {}
	if currentBird and (state == "aim" or state == "intro") then
		waiting[1] = currentBird
	end
	for _, name in ipairs(birdQueue) do
		waiting[#waiting + 1] = name
	end
	local showLeft, showRight = true, true
	if panel then
		local leftCorner, rightCorner = hudCorners(waiting)
		showLeft, showRight = not overlap(panel, leftCorner), not overlap(panel, rightCorner)
	end
	if showLeft then
		shadowText("TEXTS_BASIC", "HUD_SCORE", 20, 16, "LEFT", "TOP")
		shadowText("", tostring(math.floor(scoreTable.blocks.score)), 20, 40, "LEFT", "TOP")
		for i = 1, #waiting do
			res.drawSprite(iconAt(waiting, i))
		end
	end
	if showRight then
		local best = highscores[level.info.key]
		shadowText("TEXTS_BASIC", "HUD_BEST", w - 20, 16, "RIGHT", "TOP")
		shadowText("", tostring(type(best) == "number" and best or 0), w - 20, 40, "RIGHT", "TOP")
	end
	if state == "aim" and not autoplay then
		-- The hint breaks after a full stop or a semicolon, into lines within
		-- the score's margins; its last line stands where the hint always did.
		res.useFont("FONT_BASIC")
		local lines = phraseLines("HUD_AIM", w - 40, "%.;")
		local lineHeight = res.getFontHeight() + res.getFontLeading()
		local y = screenHeight - 24 - (#lines - 1) * lineHeight
		for _, line in ipairs(lines) do
			shadowText("", line, w * 0.5, y, "HCENTER", "BOTTOM")
			y = y + lineHeight
		end
	end
	if state == "intro" then
		res.useFont("FONT_BIG")
		res.drawString("TEXTS_BASIC", level.info.title, w * 0.5, screenHeight * 0.3, "VCENTER", "HCENTER")
	end
end

-- A column of rows, top down, each {gap = g, least = l, turn = t, height =
-- h}: the space above the row where there is room for it, the least it
-- shrinks to, the turn in which it shrinks (1 first), and the row's height.
-- The height the rows take: with their gaps, or with their least gaps.
local function heightOf( rows, least )
	local h = 0
	for _, row in ipairs(rows) do
		h = h + (least and row.least or row.gap) + row.height
	end
	return h
end

-- Sets each row's top (from the column's top, in top): the gaps as they
-- are where the rows fit in room, else the gaps shrink in turn, each to its
-- least at most, until the rows fit.
local function layOut( rows, room )
	local over = heightOf(rows) - room
	for _, row in ipairs(rows) do
		row.given = 0
	end
	for turn = 1, #rows do
		for _, row in ipairs(rows) do
			if row.turn == turn and over > 0 then
				row.given = math.min(over, math.max(0, row.gap - row.least))
				over = over - row.given
			end
		end
	end
	local y = 0
	for _, row in ipairs(rows) do
		y = y + row.gap - row.given
		row.top = y
		y = y + row.height
	end
end

-- The result's panel, top down: the outcome, the stars, the words, the
-- score's rows, the prompt, and the padding below it. Each gap gives way in
-- its turn: first the room under the score's rows (the panel's inside is
-- RESULT_HEIGHT high at least), then the top padding, the spaces below the
-- outcome, below the stars and below the words, and the bottom padding.
local RESULT_ROWS = {
	{turn = 2, gap = 16, least = 8},
	{turn = 3, gap = 14, least = 4},
	{turn = 4, gap = 14, least = 4},
	{turn = 5, gap = 8, least = 2},
	{turn = 1, gap = 0, least = 0},
	{turn = 6, gap = 12, least = 8, height = 0},
}
local OUTCOME, STARS, WORDS, SCORES, PROMPT = 1, 2, 3, 4, 5

-- Where the result's panel stands, as {x0, y0, x1, y1} with its frame, and
-- its rows laid out (RESULT_ROWS): its inside RESULT_WIDTH wide and at least
-- RESULT_HEIGHT high, centred at 45% of the height, where the window has
-- room for it with its frame SCREEN_MARGIN from the window's sides and from
-- foot (the save line's top, or the window's foot). In a window with less
-- room it narrows, moves up and gets lower, its gaps shrinking in turn, so
-- that none of its lines lies over another.
local function placeResult( foot )
	res.useFont("FONT_DARK")
	local fontHeight = res.getFontHeight()
	local lineHeight = fontHeight + res.getFontLeading()
	local _, edge = res.getSpriteBounds("BOX_T")
	local _, starHeight = res.getSpriteBounds("STAR_FULL")
	local w = math.min(RESULT_WIDTH, screenWidth - 2 * (edge + SCREEN_MARGIN))
	local textWidth = math.min(RESULT_WIDTH - 48, w - 32)
	clipText("TEXTS_BASIC", level.info.body, textWidth)
	local rows = RESULT_ROWS
	rows.body = clippedText.lines
	rows[OUTCOME].height = fontHeight
	rows[STARS].height = starHeight
	rows[WORDS].height = #rows.body * lineHeight
	rows[SCORES].height = (result.newBest and 3 or 2) * lineHeight
	rows[PROMPT].gap = 0
	rows[PROMPT].height = fontHeight
	rows[PROMPT].gap = math.max(0, RESULT_HEIGHT - heightOf(rows))
	local h = math.max(math.min(heightOf(rows), foot - 2 * (SCREEN_MARGIN + edge)), heightOf(rows, true))
	layOut(rows, h)
	local x = screenWidth * 0.5
	local y = math.max(SCREEN_MARGIN + edge + h * 0.5,
		math.min(screenHeight * 0.45, foot - SCREEN_MARGIN - edge - h * 0.5))
	rows.x, rows.y, rows.w, rows.h, rows.textWidth = x, y, w, h, textWidth
	return {x - w * 0.5 - edge, y - h * 0.5 - edge, x + w * 0.5 + edge, y + h * 0.5 + edge}
end

-- The result's panel as placeResult placed it.
local function drawResult()
	screenState()
	local rows = RESULT_ROWS
	local x, y, w, h = rows.x, rows.y, rows.w, rows.h
	drawBoxNative(BOX_STYLE, x, y, w, h, "HCENTER", "VCENTER")
	res.useFont("FONT_DARK")
	local lineHeight = res.getFontHeight() + res.getFontLeading()
	local _, starPivot = res.getSpritePivot("STAR_FULL")
	local top = y - h * 0.5
	local left, right = x - rows.textWidth * 0.5, x + rows.textWidth * 0.5
	res.drawString("TEXTS_BASIC", result.cleared and "RESULT_CLEARED" or "RESULT_OUT", x, top + rows[OUTCOME].top,
		"TOP", "HCENTER")
	for i = 1, 3 do
		res.drawSprite(i <= result.stars and "STAR_FULL" or "STAR_EMPTY", x + (i - 2) * 34,
			top + rows[STARS].top + starPivot)
	end
	local ly = top + rows[WORDS].top
	for _, line in ipairs(rows.body) do
		res.drawString("", line, left, ly, "TOP", "LEFT")
		ly = ly + lineHeight
	end
	ly = top + rows[SCORES].top
	res.drawString("TEXTS_BASIC", "HUD_SCORE", left, ly, "TOP", "LEFT")
	res.drawString("", tostring(result.score), right, ly, "TOP", "RIGHT")
	ly = ly + lineHeight
	res.drawString("TEXTS_BASIC", "RESULT_BLOCKS", left, ly, "TOP", "LEFT")
	res.drawString("", tostring(level.broken), right, ly, "TOP", "RIGHT")
	if result.newBest then
		ly = ly + lineHeight
		res.drawString("TEXTS_BASIC", result.bestKept and "RESULT_BEST" or "RESULT_BEST_UNSAVED", x, ly, "TOP", "HCENTER")
	end
	res.drawString("TEXTS_BASIC", result.last and "RESULT_AGAIN" or "RESULT_NEXT", x,
		top + rows[PROMPT].top + rows[PROMPT].height, "BOTTOM", "HCENTER")
end

-- The title, top down: the logo, the prompt to play, the help and the best
-- scores, where they always stood (the logo at 22% of the height, the
-- prompt at 36%) when they end above foot (the save line's top, or the
-- window's foot) with SCREEN_MARGIN to spare. Else they move up: the scores
-- first, to a least space below the help, then all of them, as far as the
-- logo keeps SCREEN_MARGIN from the top, then the help and the prompt close
-- up to the logo.
local TITLE_ROWS = {
	{turn = 2, least = SCREEN_MARGIN},
	{turn = 4, least = 8},
	{turn = 3, gap = 22, least = 8},
	{turn = 1},
}
local LOGO, PLAY, HELP, SCORES_ROW = 1, 2, 3, 4
-- The best scores' rows lie this far apart.
local SCORE_ROW = 24

local function drawTitle( foot )
	screenState()
	drawMenuParticlesInAdvance()
	-- The particles leave the last one's scale and turn in the drawing state.
	screenState()
	res.useFont("FONT_BASIC")
	local fontHeight = res.getFontHeight()
	local lineHeight = fontHeight + res.getFontLeading()
	local width = math.min(700, screenWidth * (1 - 2 * TITLE_SIDE) - 24)
	-- The help breaks after a full stop, a semicolon or a comma.
	local help = phraseLines("TITLE_HELP", width, "%.;,")
	-- The levels with a best score, a row each; a level never played, or
	-- played to no score (a best of 0, also from an older file), has none.
	local scores = {}
	for _, info in ipairs(LEVELS) do
		local best = highscores[info.key]
		if type(best) == "number" and best > 0 then
			scores[#scores + 1] = {info.title, best}
		end
	end
	-- The logo's top and foot lie this far above and below where it is drawn.
	local _, above = res.getSpritePivot("LOGO")
	local _, below = res.getSpriteBounds("LOGO")
	below = below - above
	local logoY, playY = screenHeight * 0.22, screenHeight * 0.36
	local rows = TITLE_ROWS
	rows[LOGO].gap, rows[LOGO].height = logoY - above, above + below
	rows[PLAY].gap, rows[PLAY].height = playY - logoY - below, fontHeight
	rows[HELP].height = (#help - 1) * lineHeight + fontHeight
	-- The scores' space above them: 40 pixels down to 12.
	rows[SCORES_ROW].gap = #scores > 0 and 40 or 0
	rows[SCORES_ROW].least = #scores > 0 and 12 or 0
	rows[SCORES_ROW].height = #scores > 0 and (#scores - 1) * SCORE_ROW + fontHeight or 0
	layOut(rows, foot - SCREEN_MARGIN - SHADOW)
	local x = screenWidth * 0.5
	res.drawSprite("LOGO", x, rows[LOGO].top + above)
	shadowText("TEXTS_BASIC", "TITLE_PLAY", x, rows[PLAY].top, "HCENTER", "TOP")
	local y = rows[HELP].top
	for _, line in ipairs(help) do
		shadowText("", line, x, y, "HCENTER", "TOP")
		y = y + lineHeight
	end
	for row, score in ipairs(scores) do
		y = rows[SCORES_ROW].top + (row - 1) * SCORE_ROW
		shadowText("TEXTS_BASIC", score[1], x - 10, y, "RIGHT", "TOP")
		shadowText("", tostring(score[2]), x + 10, y, "LEFT", "TOP")
	end
end

-- The most lines that the save line takes on the screen: above five the
-- smallest window (512x384) keeps the title and the result's panel whole.
local SAVE_LINES = 5
-- The start of the host's save line, "Could not save in <folder>: <reason>".
local SAVE_START = "Could not save in "

-- The characters of a text, in order, each a string: a character of UTF-8,
-- or an escape the host wrote for one ("\x1B", "\u{202E}", "\\").
local function charactersOf( text )
	local characters, i = {}, 1
	while i <= #text do
		local c = string.match(text, "^\\x%x%x", i) or string.match(text, "^\\u{%x+}", i) or
			string.match(text, "^\\.", i) or string.match(text, "^[%z\1-\127\194-\244][\128-\191]*", i) or
			string.sub(text, i, i)
		characters[#characters + 1] = c
		i = i + #c
	end
	return characters
end

-- The save line in at most SAVE_LINES lines within width (clipText's
-- lines, in the current font): whole where it fits; else with "…" in place
-- of as few characters as must go, from the middle of the folder that a
-- line of the host's form names (beyond the folder into the reason, from
-- its start, where that is not enough), or of a line in another form.
-- Standard error has the line whole.
local function saveLinesWithin( text, width )
	clipText("", text, width)
	if #clippedText.lines <= SAVE_LINES then
		return clippedText.lines
	end
	local characters = charactersOf(text)
	local first, folderEnd = 1, #characters + 1
	if string.sub(text, 1, #SAVE_START) == SAVE_START then
		first = #SAVE_START + 1
		for i = first, #characters - 1 do
			if characters[i] == ":" and characters[i + 1] == " " then
				folderEnd = i
				break
			end
		end
	end
	local middle = math.floor((first + folderEnd) / 2)
	local function without( count )
		local from = math.max(first, math.min(middle - math.floor(count / 2), #characters + 1 - count))
		return table.concat(characters, "", 1, from - 1) .. "\226\128\166" ..
			table.concat(characters, "", from + count, #characters)
	end
	-- Too many lines with none gone; with all after the start gone, one.
	local low, high = 0, #characters + 1 - first
	while high - low > 1 do
		local count = math.floor((low + high) / 2)
		clipText("", without(count), width)
		if #clippedText.lines <= SAVE_LINES then
			high = count
		else
			low = count
		end
	end
	clipText("", without(high), width)
	return clippedText.lines
end

-- A save that failed: the host's line (saveError) in lines within the
-- screen's margins, and the top of the first, where its lines stand at the
-- foot of the screen; nothing when no save failed.
local saveShown = {}
local function saveLines()
	if type(saveError) ~= "string" then
		return nil
	end
	res.useFont("FONT_BASIC")
	local width = screenWidth - 40
	if saveShown.text ~= saveError or saveShown.width ~= width then
		saveShown.text, saveShown.width = saveError, width
		saveShown.lines = saveLinesWithin(saveError, width)
	end
	local lineHeight = res.getFontHeight() + res.getFontLeading()
	return saveShown.lines, screenHeight - 12 - #saveShown.lines * lineHeight
end

local function drawSaveError( lines, y )
	screenState()
	res.useFont("FONT_BASIC")
	local lineHeight = res.getFontHeight() + res.getFontLeading()
	for _, line in ipairs(lines) do
		shadowText("", line, screenWidth * 0.5, y, "HCENTER", "TOP")
		y = y + lineHeight
	end
end

local function drawCursor()
	if type(cursor.x) == "number" and type(cursor.y) == "number" and not autoplay then
		screenState()
		res.drawSprite("CURSOR", cursor.x, cursor.y)
	end
end

-- Callbacks of the host -------------------------------------------------------------

-- Runs right after this file: libraries, and the fields the host reads.
function updateValues()
	math, string, table = _G.math, _G.string, _G.table
	pairs, ipairs, tostring, type, next = _G.pairs, _G.ipairs, _G.tostring, _G.type, _G.next
	res, particles = _G.res, _G.particles
	objects.world = {}
	objects.joints = {}
	deadBlocks = {}
	scoreTable = {blocks = {score = 0}}
	g_menu_particle_scale = 1
	g_sling_scope_animation = 0
	physicsToWorld = P2W
	rubberBandPos = {x = 6, y = -4.4}
	currentBirdName = ""
	minWorldScale = 0.3
	loadlist = {}
	installedGames = ""
	playSeconds = 0
	hitCooldown = 0
	sparkleTimer = 0
	restTime = 0
	setState("boot")
	if type(settings.audioEnabled) ~= "boolean" then
		settings.audioEnabled = true
	end
end

-- Audio output and its volume, fonts and texts, sheets and sounds, the
-- dynamic asset handler, the autoplay settings and the games check.
function createStartUpAssets()
	res.createAudioOutput(2, 16, 22050)
	res.setMasterVolume(type(settings.volume) == "number" and settings.volume or 1.0)
	res.createBitmapFont(fontPath .. "/FONT_BASIC.dat")
	res.createBitmapFont(fontPath .. "/FONT_DARK.dat")
	res.createBitmapFont(fontPath .. "/FONT_BIG.dat")
	res.useFont("FONT_BASIC")
	res.createTextGroupSet(localizationPath .. "/TEXTS_BASIC.dat")
	getCurrentLocale()
	res.createSpriteSheet(imagePath .. "/menu.dat")
	res.createSpriteSheet(imagePath .. "/particles.dat")
	res.createSpriteSheet(imagePath .. "/level_objects.dat")
	res.createSpriteSheet(imagePath .. "/stone_tile.dat")
	res.createAudio(audioPath .. "/hit.wav", "hit", false)
	res.createAudio(audioPath .. "/roll.wav", "roll", false)
	res.createAudio(audioPath .. "/launch.wav", "launch", false)
	loadParticleFile()
	createDynamicHandler("assets")
	assets.addreq({menu = {"sky", "meadow"}, level1 = {"sky", "meadow"}, level2 = {"sky", "lake"}})
	setNotificationCallback("onNotification")
	if checkForLuaFile(scriptPath .. "/autoplay.lua") then
		loadLuaFile(scriptPath .. "/autoplay.lua", "autoplay")
	end
	checkInstalledAppsOffline(OFFLINE_GAMES)
	if type(autoplay) == "table" and type(autoplay.installedGamesURL) == "string" then
		checkInstalledAppsOnline(autoplay.installedGamesURL)
	end
end

function gameResumed()
end

-- Losing focus keeps the settings safe. A pull that the left button holds
-- as the game stops is let go without a launch, as a pull refused is: the
-- bird goes back to its resting aim, and the button's release, which the
-- game takes in when it resumes, launches nothing behind its back. An aim
-- that the keys set, not held, stays.
function gamePaused()
	if aim and aim.held then
		restAim()
	end
	saveLuaFile("settings.lua", "settings", true)
end

-- At shutdown: adds this run's play time to the settings (which the host then saves).
function calculatePlaytime()
	settings.playSeconds = math.floor((settings.playSeconds or 0) + (playSeconds or 0))
end

function notifyEventManager( name, data )
end

function applyForcesAtPhysicsStep()
end

-- Buoyancy and drag for what lies below the water's surface.
function waterUpdate()
	if not level or type(level.water) ~= "number" then
		return
	end
	local surface = -level.water / P2W
	for name, t in pairs(objects.world) do
		if type(t) == "table" and type(t.mass) == "number" and t.mass > 0 and not t.inSling and type(t.y) == "number" then
			local half = t.halfHeight or 0.5
			local depth = t.y + half - surface
			if depth > 0 then
				local part = math.min(1, depth / (2 * half))
				local m = t.mass
				applyForceNative(name, -(t.xVel or 0) * m * WATER_DRAG * part,
					-m * 20 * 1.7 * part - (t.yVel or 0) * m * WATER_BOB_DRAG * part, t.x, t.y)
				if not t.splashed then
					t.splashed = true
					particles.addParticles("SPLASH", 8, t.x * P2W, surface * P2W - 2, 24, 4, 0, false, false)
				end
			end
		end
	end
end

-- Broken blocks: debris, a knock, points, and the object goes. Once the
-- result shows, what still breaks counts no more: the result stands.
function removeBlocks()
	local name, t = next(deadBlocks)
	while name ~= nil do
		deadBlocks[name] = nil
		if objects.world[name] then
			local kind = t.materialName == "glass" and "DEBRIS_GLASS" or "DEBRIS_WOOD"
			particles.addParticles(kind, 12, t.x * P2W, t.y * P2W, 30, 30, t.angle or 0, false, false)
			playSound("hit", 0.9, 1)
			if level and not result then
				level.broken = level.broken + 1
				scoreTable.blocks.score = scoreTable.blocks.score + (t.points or 0)
			end
			removeWorldObject(name)
		end
		name, t = next(deadBlocks)
	end
end

function clearLuaForceFunctions()
end

-- The frame: flow, then drawing.
function update( dt, frameTime )
	playSeconds = playSeconds + dt
	stateTime = stateTime + dt
	hitCooldown = math.max(0, hitCooldown - dt)
	if keyPressedNow("ESCAPE") then
		requestExit()
	end
	if keyPressedNow("F") then
		setFullScreenMode(not isInFullScreenMode())
	end
	-- The wheel zooms a level; the title keeps its own view, and the next
	-- level opens at the zoom last chosen in a level.
	if cursor.wheelTriggered and type(cursor.wheel) == "number" and view and level then
		view.userZoom = clamp(view.userZoom * (cursor.wheel > 0 and 1.1 or 1 / 1.1), 0.5, 2.5)
	end

	if state == "boot" then
		startTitle()
	end
	if state == "title" then
		sparkleTimer = sparkleTimer + dt
		while sparkleTimer > 0.08 do
			sparkleTimer = sparkleTimer - 0.08
			particles.addParticles("MENU_SPARKLE", 1, screenWidth * 0.5, screenHeight * 0.95, screenWidth, 10, 0, false, true)
		end
		local auto = autoplay and stateTime >= (autoplay.startAfter or 1)
		if keyPressedNow("SPACE") or keyPressedNow("LBUTTON") or keyPressedNow("RETURN") or auto then
			startLevel(1)
		end
	elseif state == "intro" then
		if stateTime > 1.2 then
			setState("aim")
		end
	elseif state == "aim" then
		updateAim(dt)
	elseif state == "flying" then
		updateFlight(dt)
	elseif state == "settle" then
		updateSettle(dt)
	elseif state == "result" then
		-- The host adds the damage of the blocks that still collide: the score
		-- shown stays the one of the result, which the high score saved.
		scoreTable.blocks.score = result.score
		if autoplay and stateTime >= (autoplay.exitAfterResult or 3) then
			requestExit()
		elseif keyPressedNow("SPACE") or keyPressedNow("LBUTTON") or keyPressedNow("RETURN") then
			if result.last then
				startTitle()
			else
				startLevel(level.index + 1)
			end
		end
	end
	if level and (state == "flying" or state == "settle" or state == "aim") then
		removeFrozen()
	end

	updateView()
	drawWorld()
	-- The title and the result keep above the save line, which they show.
	local saveLine, saveTop
	if state == "title" or state == "result" then
		saveLine, saveTop = saveLines()
	end
	local foot = saveLine and saveTop - SHADOW or screenHeight
	if state == "title" then
		drawTitle(foot)
	elseif level then
		local panel = state == "result" and placeResult(foot)
		drawHud(panel)
		if panel then
			drawResult()
		end
	end
	if saveLine then
		drawSaveError(saveLine, saveTop)
	end
	drawCursor()
end

-- The online games check answered: keep how long the answer holds.
function setInstalledApps( names, ttl, json )
	installedGames = names
	settings.installedAppsTtl = ttl
	saveLuaFile("settings.lua", "settings", true)
end

function setInstalledAppsOffline( names )
	installedGames = names
end

function latestVersionNumberReceived( version, extra )
end

function updateAvailable( available )
end

-- A bird hit something: the first hit ends its trail with a puff and a knock.
function birdCollision( bird, other, value, applied )
	if flight and flight.name == bird and not flight.hit then
		flight.hit = true
		local t = objects.world[bird]
		if t then
			addPuffToTrajectory(1, t.x * P2W, t.y * P2W)
		end
	end
	if value > 2 and hitCooldown <= 0 then
		hitCooldown = 0.08
		playSound("hit", math.min(1, value / 20), 1)
	end
end

function blockCollision( a, b, damage, damaged )
	if damaged and damage > 4 and hitCooldown <= 0 then
		hitCooldown = 0.1
		playSound("hit", math.min(0.8, damage / 30), 1)
	end
end

function resolutionChanged( width, height )
	if view then
		view.zoom = 0
	end
end

-- Dynamic assets: one profile, "sd"; its load groups.
function selectAssetProfile( group )
	return "sd"
end

function loadLoadList( profile )
	if loadlist[profile] == nil then
		loadlist[profile] = {
			sky = {{"sky.dat", 0}},
			meadow = {{"theme_meadow.dat", 0}},
			lake = {{"theme_lake.dat", 0}},
		}
	end
end

function onNotification( id )
end

function onExpandableAdReady()
end

function onExpandableAdRequestFailed()
end

function onExpandableAdWillExpand()
end

function onExpandableAdWasHidden()
end
