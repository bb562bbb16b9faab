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
	bird1 = {name = "bird1", definition = "BIRD_RED", x = 3.4, y = -0.77, angle = 0, startNumber = 1},
	bird2 = {name = "bird2", definition = "BIRD_YELLOW", x = 1.8, y = -0.77, angle = 0, startNumber = 2},
	base = {name = "base", definition = "STONE_BASE", x = 30, y = -1, angle = 0},
	glass0 = {name = "glass0", definition = "GLASS_BOX", x = 23.95, y = -3.17, angle = 0},
	post1 = {name = "post1", definition = "WOOD_POST", x = 25.6, y = -4.17, angle = 0},
	post2 = {name = "post2", definition = "WOOD_POST", x = 31.2, y = -4.17, angle = 0},
	glass1 = {name = "glass1", definition = "GLASS_BOX", x = 27.25, y = -3.17, angle = 0},
	glass2 = {name = "glass2", definition = "GLASS_BOX", x = 29.55, y = -3.17, angle = 0},
	glass3 = {name = "glass3", definition = "GLASS_BOX", x = 28.4, y = -5.34, angle = 0},
	plank1 = {name = "plank1", definition = "WOOD_PLANK", x = 28.4, y = -6.81, angle = 0},
	wood1 = {name = "wood1", definition = "WOOD_BOX", x = 26.4, y = -8.28, angle = 0},
	wood2 = {name = "wood2", definition = "WOOD_BOX", x = 30.4, y = -8.28, angle = 0},
	plank2 = {name = "plank2", definition = "GLASS_PLANK", x = 28.4, y = -9.75, angle = 0},
	wood3 = {name = "wood3", definition = "WOOD_BOX", x = 28.4, y = -11.22, angle = 0},
	wood4 = {name = "wood4", definition = "WOOD_BOX", x = 35, y = -3.17, angle = 0},
	pivot = {name = "pivot", definition = "STONE_POST", x = 44, y = -1.5, angle = 0},
	rest = {name = "rest", definition = "STONE_POST", x = 40.5, y = -1.5, angle = 0},
	seesaw = {name = "seesaw", definition = "WOOD_PLANK", x = 44, y = -3.47, angle = 0},
	ball = {name = "ball", definition = "STONE_BALL", x = 41.2, y = -4.74, angle = 0},
}
-- The seesaw turns on the post's top, at most about 20 degrees either way. Its
-- left end lies on a second post, so the ball on its left arm keeps it level
-- and stays put until something hits them.
joints = {
	seesawPin = {type = 3, name = "seesawPin", end1 = "pivot", end2 = "seesaw", x1 = 0, y1 = -1.97,
		limit = true, lowerLimit = -0.35, upperLimit = 0.35},
}
