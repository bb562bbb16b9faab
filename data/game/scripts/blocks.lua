-- Themes, damage factors and the definitions of blocks and birds
-- (read into blockTable). Sizes are in physics units: one unit is 20 world
-- pixels, which is how the sprites are drawn.

-- Themes, built by setTheme. Background layer: {name, sprite, parallax,
-- scale, tiled, x, v = speed}; foreground layer: {name, sprite, parallax,
-- scale, water = boolean, v = speed, scaleWobbleY = amount}. The ground line
-- (world y = 0) is where foreground layer 0 stands: its sprites have their
-- pivots at their bottom edge.
themes = {
	meadow = {
		color = {r = 146, g = 204, b = 238},
		groundColor = {r = 104, g = 74, b = 46},
		bgLayers = {
			-- Left of the title's lines in every window: its right edge at most
			-- at 12% of the width in the title's view (gamelogic.lua keeps that side free).
			{"sun", "BG_SUN", 0.05, 1.0, false, 100},
			{"mountains", "BG_MOUNTAINS", 0.2, 1.5},
			{"hills", "BG_HILLS", 0.5, 1.0},
		},
		fgLayers = {
			{"grass", "FG_GRASS", 1.0, 1.0},
		},
		-- Drifting clouds on the mountains layer (combined layer index 1).
		clouds = {
			{name = "cloud1", sprite = "CLOUD_1", x = 60, y = -330, speed = 14, scale = 1.0, layer = 1},
			{name = "cloud2", sprite = "CLOUD_2", x = 420, y = -260, speed = 22, scale = 1.2, layer = 1},
			{name = "cloud3", sprite = "CLOUD_1", x = 780, y = -380, speed = 9, scale = 0.8, layer = 1},
		},
	},
	lake = {
		color = {r = 120, g = 176, b = 222},
		groundColor = {r = 60, g = 84, b = 96},
		bgLayers = {
			{"sun", "BG_SUN", 0.05, 1.0, false, 300},
			{"mountains", "BG_MOUNTAINS", 0.2, 1.5},
			{"forest", "BG_FOREST", 0.6, 1.0},
		},
		fgLayers = {
			{"shore", "FG_SHORE", 1.0, 1.0},
			{"water", "FG_WATER", 1.0, 1.0, water = true, v = 18, scaleWobbleY = 0.01},
		},
		clouds = {
			{name = "cloud1", sprite = "CLOUD_2", x = 200, y = -300, speed = 16, scale = 1.0, layer = 1},
			{name = "cloud2", sprite = "CLOUD_1", x = 640, y = -360, speed = 11, scale = 0.9, layer = 1},
		},
	},
}

-- Per bird row: damage multiplier and kept-speed factor by material.
damageFactors = {
	BIRD_RED = {
		damageMultiplier = {wood = 1.0, glass = 2.0, stone = 0.2},
		velocityMultiplier = {wood = 0.8, glass = 0.95, stone = 0.4},
	},
	BIRD_YELLOW = {
		damageMultiplier = {wood = 1.6, glass = 1.4, stone = 0.3},
		velocityMultiplier = {wood = 0.9, glass = 0.95, stone = 0.5},
	},
}

-- Level objects by definition name. shape: "box" or "circle"; density 0
-- makes a static body; strength nil makes an object that never breaks.
-- texture names a sheet whose image is laid over the sprite's shape.
blocks = {
	WOOD_BOX = {sprite = "WOOD_BOX", shape = "box", width = 2, height = 2, density = 1.0, friction = 0.7,
		restitution = 0.1, material = "wood", strength = 10, defence = 1, points = 500},
	GLASS_BOX = {sprite = "GLASS_BOX", shape = "box", width = 2, height = 2, density = 0.8, friction = 0.3,
		restitution = 0.05, material = "glass", strength = 6, defence = 0, points = 300},
	WOOD_POST = {sprite = "WOOD_POST", shape = "box", width = 0.8, height = 4, density = 1.0, friction = 0.7,
		restitution = 0.1, material = "wood", strength = 9, defence = 1, points = 400},
	WOOD_PLANK = {sprite = "WOOD_PLANK", shape = "box", width = 8, height = 0.6, density = 1.0, friction = 0.7,
		restitution = 0.1, material = "wood", strength = 11, defence = 1, points = 600},
	GLASS_PLANK = {sprite = "GLASS_PLANK", shape = "box", width = 6, height = 0.6, density = 0.8, friction = 0.3,
		restitution = 0.05, material = "glass", strength = 5, defence = 0, points = 300},
	STONE_BASE = {sprite = "STONE_BASE", shape = "box", width = 14, height = 2, density = 0, friction = 0.9,
		restitution = 0.0, material = "stone", texture = "stone_tile"},
	STONE_POST = {sprite = "STONE_POST", shape = "box", width = 1, height = 3, density = 0, friction = 0.9,
		restitution = 0.0, material = "stone", texture = "stone_tile"},
	STONE_BALL = {sprite = "BALL_STONE", shape = "circle", radius = 0.9, density = 6.0, friction = 0.9,
		restitution = 0.1, material = "stone", rollingSound = "roll"},
}

-- Birds by definition name: round bodies that the sling launches; icon is
-- the sprite that stands for a bird still to fly in the score display.
birds = {
	BIRD_RED = {sprite = "BIRD_RED", icon = "ICON_BIRD_RED", radius = 0.7, density = 5.0, friction = 0.6,
		restitution = 0.3, damageFactors = "BIRD_RED"},
	BIRD_YELLOW = {sprite = "BIRD_YELLOW", icon = "ICON_BIRD_YELLOW", radius = 0.7, density = 3.5, friction = 0.6,
		restitution = 0.3, damageFactors = "BIRD_YELLOW"},
}
