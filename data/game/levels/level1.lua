-- Level 1: the meadow. Positions in physics units (x to the right, y
-- downward, the ground's top at y = 0); angles in radians.
filename = "level1.lua"
theme = "meadow"
physicsToWorld = 20
worldGravity = 20
-- The view: the left edge and width of the world shown, in physics units.
castleCameraData = {left = -3, width = 56}
world = {
	sling = {name = "sling", definition = "SLING", x = 6, y = 0, angle = 0},
	bird1 = {name = "bird1", definition = "BIRD_RED", x = 3.4, y = -0.7, angle = 0, startNumber = 1},
	bird2 = {name = "bird2", definition = "BIRD_YELLOW", x = 1.8, y = -0.7, angle = 0, startNumber = 2},
	base = {name = "base", definition = "STONE_BASE", x = 30, y = -1, angle = 0},
	glass0 = {name = "glass0", definition = "GLASS_BOX", x = 24, y = -3, angle = 0},
	post1 = {name = "post1", definition = "WOOD_POST", x = 25.6, y = -4, angle = 0},
	post2 = {name = "post2", definition = "WOOD_POST", x = 31, y = -4, angle = 0},
	glass1 = {name = "glass1", definition = "GLASS_BOX", x = 27, y = -3, angle = 0},
	glass2 = {name = "glass2", definition = "GLASS_BOX", x = 29, y = -3, angle = 0},
	glass3 = {name = "glass3", definition = "GLASS_BOX", x = 28, y = -5, angle = 0},
	plank1 = {name = "plank1", definition = "WOOD_PLANK", x = 28, y = -6.3, angle = 0},
	wood1 = {name = "wood1", definition = "WOOD_BOX", x = 26, y = -7.6, angle = 0},
	wood2 = {name = "wood2", definition = "WOOD_BOX", x = 30, y = -7.6, angle = 0},
	plank2 = {name = "plank2", definition = "GLASS_PLANK", x = 28, y = -8.9, angle = 0},
	wood3 = {name = "wood3", definition = "WOOD_BOX", x = 28, y = -10.2, angle = 0},
	wood4 = {name = "wood4", definition = "WOOD_BOX", x = 35, y = -3, angle = 0},
	pivot = {name = "pivot", definition = "STONE_POST", x = 44, y = -1.5, angle = 0},
	seesaw = {name = "seesaw", definition = "WOOD_PLANK", x = 44, y = -3.3, angle = 0},
	ball = {name = "ball", definition = "STONE_BALL", x = 41.2, y = -4.5, angle = 0},
}
-- The seesaw turns on the post's top, at most about 20 degrees either way: the
-- ball on its left arm tips it and rolls down towards the tower.
joints = {
	seesawPin = {type = 3, name = "seesawPin", end1 = "pivot", end2 = "seesaw", x1 = 0, y1 = -1.8,
		limit = true, lowerLimit = -0.35, upperLimit = 0.35},
}
