-- Level 2: the lake. Positions in physics units (x to the right, y
-- downward, the lake's floor at y = 0); angles in radians. The water's
-- surface lies waterLevel world pixels above the floor.
filename = "level2.lua"
theme = "lake"
physicsToWorld = 20
worldGravity = 20
waterLevel = 70
castleCameraData = {left = -3, width = 56}
world = {
	pier = {name = "pier", definition = "STONE_BASE", x = 6, y = -4.5, angle = 0},
	pierPost1 = {name = "pierPost1", definition = "STONE_POST", x = 2, y = -2, angle = 0},
	pierPost2 = {name = "pierPost2", definition = "STONE_POST", x = 10, y = -2, angle = 0},
	sling = {name = "sling", definition = "SLING", x = 9, y = -5.5, angle = 0},
	bird1 = {name = "bird1", definition = "BIRD_YELLOW", x = 5.5, y = -6.27, angle = 0, startNumber = 1},
	bird2 = {name = "bird2", definition = "BIRD_RED", x = 3.8, y = -6.27, angle = 0, startNumber = 2},
	island = {name = "island", definition = "STONE_BASE", x = 34, y = -4.5, angle = 0},
	islandPost1 = {name = "islandPost1", definition = "STONE_POST", x = 29, y = -2, angle = 0},
	islandPost2 = {name = "islandPost2", definition = "STONE_POST", x = 39, y = -2, angle = 0},
	post1 = {name = "post1", definition = "WOOD_POST", x = 29, y = -7.67, angle = 0},
	post2 = {name = "post2", definition = "WOOD_POST", x = 35, y = -7.67, angle = 0},
	glass1 = {name = "glass1", definition = "GLASS_BOX", x = 30.85, y = -6.67, angle = 0},
	glass2 = {name = "glass2", definition = "GLASS_BOX", x = 33.15, y = -6.67, angle = 0},
	plank1 = {name = "plank1", definition = "WOOD_PLANK", x = 32, y = -10.14, angle = 0},
	wood1 = {name = "wood1", definition = "WOOD_BOX", x = 30, y = -11.61, angle = 0},
	wood2 = {name = "wood2", definition = "WOOD_BOX", x = 34, y = -11.61, angle = 0},
	glass3 = {name = "glass3", definition = "GLASS_BOX", x = 39, y = -6.67, angle = 0},
	ball = {name = "ball", definition = "STONE_BALL", x = 36.9, y = -6.47, angle = 0},
}
joints = {}
