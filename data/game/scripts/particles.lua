-- Particle definitions (read into particleTable by loadParticleFile).
-- Velocities and gravity are in pixels per second; scales are sprite scales.
particles = {
	-- Sparkles that rise over the title screen (menu list, screen pixels).
	MENU_SPARKLE = {
		sprites = {"SPARK_1", "SPARK_2", "SPARK_3"},
		lifeTime = 3.0,
		emitter_box = {minVelX = -12, maxVelX = 12, minVelY = -70, maxVelY = -30},
		gravityX = 0, gravityY = -6,
		minAngleVel = -2, maxAngleVel = 2,
		minScaleBegin = 0.8, maxScaleBegin = 1.6, minScaleEnd = 0.1, maxScaleEnd = 0.3,
	},
	-- Chips of a broken wooden block.
	DEBRIS_WOOD = {
		sprites = {"WOOD_CHIP_1", "WOOD_CHIP_2", "WOOD_CHIP_3"},
		lifeTime = 1.2,
		emitter_circle = {minVel = 60, maxVel = 220, minAngleEmitter = 180, maxAngleEmitter = 360},
		gravityX = 0, gravityY = 420,
		minAngleVel = -8, maxAngleVel = 8,
		minScaleBegin = 1.0, maxScaleBegin = 1.8, minScaleEnd = 0.6, maxScaleEnd = 1.0,
	},
	-- Shards of a broken glass block.
	DEBRIS_GLASS = {
		sprites = {"GLASS_SHARD_1", "GLASS_SHARD_2", "GLASS_SHARD_3"},
		lifeTime = 1.0,
		emitter_circle = {minVel = 80, maxVel = 260, minAngleEmitter = 180, maxAngleEmitter = 360},
		gravityX = 0, gravityY = 480,
		minAngleVel = -10, maxAngleVel = 10,
		minScaleBegin = 0.8, maxScaleBegin = 1.5, minScaleEnd = 0.4, maxScaleEnd = 0.8,
	},
	-- A puff of dust where a bird lands.
	DUST = {
		sprites = {"DUST_1", "DUST_2"},
		lifeTime = 0.8,
		emitter_circle = {minVel = 10, maxVel = 40, minAngleEmitter = 200, maxAngleEmitter = 340},
		gravityX = 0, gravityY = -20,
		minAngleVel = -1, maxAngleVel = 1,
		minScaleBegin = 1.0, maxScaleBegin = 1.5, minScaleEnd = 2.0, maxScaleEnd = 3.0,
	},
	-- Drops flying up when something falls into the water.
	SPLASH = {
		sprites = {"TRAIL_WHITE_1", "TRAIL_WHITE_2"},
		lifeTime = 0.9,
		emitter_circle = {minVel = 80, maxVel = 200, minAngleEmitter = 230, maxAngleEmitter = 310},
		gravityX = 0, gravityY = 400,
		minAngleVel = 0, maxAngleVel = 0,
		minScaleBegin = 0.8, maxScaleBegin = 1.4, minScaleEnd = 0.4, maxScaleEnd = 0.8,
	},
	-- Fireflies drifting towards the middle of the screen on the lake (a bat emitter).
	FIREFLY = {
		sprites = {"SPARK_3"},
		lifeTime = 6.0,
		emitter_bat = {targetX = 0.5, targetY = 0.3},
		gravityX = 0, gravityY = 0,
		minAngleVel = 0, maxAngleVel = 0,
		minScaleBegin = 0.6, maxScaleBegin = 1.0, minScaleEnd = 0.2, maxScaleEnd = 0.4,
		randomizeBirthPosition = true,
	},
}
