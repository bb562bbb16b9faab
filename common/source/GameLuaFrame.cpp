// GameLua: the frame. The world advances in fixed steps of 1/30 s from an
// accumulator, with the scripts' callbacks around every step; the drawn
// poses blend the two newest steps, so they lag the simulation by up to one
// step and never extrapolate.
#include "GameLua.h"

#include "Box2DCompat.h"
#include "GameAppState.h"
#include "Particles.h"

#include <audio/common/AudioOutput.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <game/Anchor.h>
#include <game/Resources.h>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <gr/RenderState2D.h>

#include <cmath>
#include <cstdio>

namespace
{

/** The physics step: the single-precision value of 1/30 s. */
const float STEP = 1.f / 30.f;
const int VELOCITY_ITERATIONS = 10;
const int POSITION_ITERATIONS = 10;
/** Drawn y below which a dynamic object has fallen out of the level. */
const float FALLEN_Y = 20.0f;
/** Squared speed above which an object moves. */
const float MOVING_SPEED_SQUARED = 9.0f;
/** Angular velocity (signed) above which an object without joints moves. */
const float MOVING_ANGULAR_VELOCITY = 0.1f;
/** Squared speed above which a non-bird object without joints moves above tolerance (compared in double). */
const double TOLERANCE_SPEED_SQUARED = 0.0005;
/** Divisor of the rolling volume. */
const double ROLLING_VOLUME_DIVISOR = 400.0;
const float PI = 3.14159265358979323846f;

} // namespace

void GameLua::update( float dt )
{
	// 1. Audio that the scripts switched on comes back after the output stopped.
	if (m_appState && m_appState->audioActive() && isTable("settings"))
	{
		const lua::LuaTable settings = getTable("settings");
		audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
		if (settings.isBoolean("audioEnabled") && settings.getBoolean("audioEnabled") && output &&
			!output->isStarted())
			m_resources->startAudioOutput();
	}

	// 2.
	m_localNotifications->checkForNotifications();

	// 3.
	setNumber("screenWidth", static_cast<float>(m_context->width()));
	setNumber("screenHeight", static_cast<float>(m_context->height()));

	// 4. Nothing here resets the zoom before the wheel step: the nudge
	// repeats every frame until the two are equal again.
	if (m_appState && m_appState->zoom() != m_appState->zoomAtWheel())
	{
		const float level = isNumber("zoomLevel") ? getNumber("zoomLevel") : 0.f;
		setNumber("zoomLevel", level + 0.5f * (m_appState->zoom() - m_appState->zoomAtWheel()));
	}

	// 5.
	m_menuParticlesDrawn = false;

	// 6.
	publishTouches();

	// 7.
	m_levelTime += dt;

	// 8.
	if (m_physicsEnabled)
		stepPhysics(dt);

	// 9.
	playRollingSounds();

	// 10. Nothing in this system sets the flag.
	if (m_latestVersionPending)
	{
		call("latestVersionNumberReceived", m_latestVersion, m_latestVersionExtra);
		m_latestVersionPending = false;
	}

	// 11.
	collectInstalledApps();

	// 12. Nothing in this system sets the flag.
	if (m_updateAvailablePending)
	{
		m_updateAvailablePending = false;
		call("updateAvailable", m_updateAvailable);
	}

	// 13.
	call("update", dt, dt);

	// 14.
	if (m_physicsEnabled)
	{
		wrapThemeSprites(dt);
		m_particles->update(dt, false);
		m_particles->updateLevelParticles(dt);
	}

	// 15.
	m_particles->update(dt, true);

	// 16. Unless the scripts drew the menu particles during their update.
	if (!m_menuParticlesDrawn)
	{
		gr::RenderState2D& state = m_context->getRenderState2D();
		state.m_translation = math::float2(0.f, 0.f);
		state.m_scale = math::float2(1.f, 1.f);
		m_particles->draw(m_context, true);
	}

	// 17. In a window, the resize handle in the bottom-right corner.
	if (windowed())
	{
		m_context->getRenderState2D() = gr::RenderState2D();
		if (m_resources)
		{
			m_resources->drawSprite("RESIZER", static_cast<float>(m_context->width()),
				static_cast<float>(m_context->height()), game::Anchor(game::Anchor::VPIVOT, game::Anchor::HPIVOT));
		}
	}
}

void GameLua::wrapThemeSprites( float dt )
{
	const float s = m_physicsSimulationScale;
	// The right edge of the visible world: finite also on a layer of width 0.
	const float screenWidth = static_cast<float>(m_context->width()) / m_minWorldScale;
	for (int i = 0; i < m_backgroundLayers.size(); ++i)
	{
		const ThemeLayerData& layer = m_backgroundLayers[i];
		for (int k = 0; k < layer.sprites.size(); ++k)
		{
			ThemeSpriteData& sprite = m_backgroundLayers[i].sprites[k];
			if (sprite.speed == 0.f)
				continue;
			// Composite and unknown sprites move with no pivot and no width.
			const float pivot = sprite.sprite ? static_cast<float>(sprite.sprite->getPivotX()) * sprite.scaleX : 0.f;
			const float width = sprite.sprite ? static_cast<float>(sprite.sprite->getWidth()) : 0.f;
			const float position = sprite.x * s - pivot;
			sprite.x += sprite.speed * dt;
			const float right = layer.x + screenWidth;
			const float left = layer.x - 0.5f * layer.scale * layer.width - 1.1f * width * sprite.scaleX;
			if (left > position && sprite.speed < 0.f)
				sprite.x = (right + pivot) / s;
			else if (position > right && sprite.speed > 0.f)
				sprite.x = (left + pivot) / s;
		}
	}
}

void GameLua::stepPhysics( float dt )
{
	// 8.1
	m_stepAccumulator += dt;
	while (m_stepAccumulator >= STEP)
	{
		call("applyForcesAtPhysicsStep");
		call("waterUpdate");

		stepWorld(STEP, VELOCITY_ITERATIONS, POSITION_ITERATIONS);
		m_stepAccumulator += -STEP;
		m_world->ClearForces();

		call("removeBlocks");

		for (int i = 0; i < m_birdObjects.size(); ++i)
		{
			RenderObjectData* bird = m_birdObjects[i];
			if (!bird->velocityOverridePending)
				continue;
			if (bird->body->GetType() != b2_staticBody)
				Box2DCompat::setLinearVelocity(bird->body, b2Vec2(bird->velocityOverride.x, bird->velocityOverride.y));
			bird->velocityOverridePending = false;
		}

		m_poseIndex = 1 - m_poseIndex;
		storePoses(m_stepAccumulator >= STEP);
	}

	// 8.2
	m_world->ClearForces();
	call("clearLuaForceFunctions");

	// 8.3 to 8.6
	interpolatePoses();
	runDestroyTimers(dt);
	summariseMotion();
	writeJointAnchors();
}

void GameLua::storePoses( bool moreSteps )
{
	// Between the steps of one frame the tables get the current state, so
	// that the next step's waterUpdate sees it; the pose buffers are left.
	const bool writeTables = moreSteps && !(isBoolean("g_waterUpdated") && getBoolean("g_waterUpdated"));
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		RenderObjectData* record = it.value();
		b2Body* body = record->body;
		const b2Vec2 position = body->GetPosition();
		const float angle = Box2DCompat::angle(body);
		const bool awake = body->IsAwake();
		if (writeTables)
		{
			const b2Vec2 velocity = body->GetLinearVelocity();
			lua::LuaTable& table = record->table;
			table.setNumber("x", position.x);
			table.setNumber("y", position.y);
			table.setNumber("xVel", velocity.x);
			table.setNumber("yVel", velocity.y);
			table.setNumber("angle", angle);
		}
		else if (awake)
		{
			RenderObjectData::Pose& pose = record->pose[m_poseIndex];
			pose.x = position.x;
			pose.y = position.y;
			pose.angle = angle;
		}
		if (awake && record->isBird && body->GetMass() != 0.f)
			body->SetBullet(true);
	}
}

void GameLua::interpolatePoses()
{
	const float alpha = m_stepAccumulator / STEP;
	const float beta = 1.f - alpha;
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		RenderObjectData* record = it.value();
		b2Body* body = record->body;
		if (!body->IsAwake())
			continue;
		const RenderObjectData::Pose& newest = record->pose[m_poseIndex];
		const RenderObjectData::Pose& previous = record->pose[1 - m_poseIndex];
		record->drawX = newest.x * alpha + previous.x * beta;
		record->drawY = newest.y * alpha + previous.y * beta;
		float previousAngle = previous.angle;
		// Across the -pi/pi seam the older angle moves a full turn towards the newer.
		if (!(std::fabs(newest.angle - previousAngle) < PI))
			previousAngle += newest.angle > previousAngle ? 2.f * PI : -2.f * PI;
		record->drawAngle = newest.angle * alpha + previousAngle * beta;

		const b2Vec2 velocity = body->GetLinearVelocity();
		lua::LuaTable& table = record->table;
		table.setNumber("x", record->drawX);
		table.setNumber("y", record->drawY);
		table.setNumber("xVel", velocity.x);
		table.setNumber("yVel", velocity.y);
		table.setNumber("angle", record->drawAngle);
	}
}

void GameLua::runDestroyTimers( float dt )
{
	for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
	{
		RenderObjectData* record = it.value();
		if (!record->destroyTimerActive)
			continue;
		record->destroyTimer -= dt;
		if (record->destroyTimer <= 0.f)
		{
			worldTableOf().getTable(record->name).setNumber("strength", 0.f);
			markDead(record);
			record->destroyTimerActive = false;
		}
	}
}

void GameLua::summariseMotion()
{
	bool moving = false;
	bool awakeObjects = false;
	bool movingAboveTolerance = false;
	if (m_objects.size() > 0)
	{
		for (lang::Hashtable<lang::String, float>::Iterator it = m_rollingVolumes.begin(); it; ++it)
			it.value() = 0.f;

		for (lang::Hashtable<lang::String, RenderObjectData*>::Iterator it = m_objects.begin(); it; ++it)
		{
			RenderObjectData* record = it.value();
			b2Body* body = record->body;
			const bool awake = body->IsAwake();
			if (awake || record->wasAwake)
			{
				const float mass = body->GetMass();
				if (mass > 0.f && (record->drawY > FALLEN_Y || record->drawX < static_cast<float>(m_levelLimitLeft) ||
					record->drawX > static_cast<float>(m_levelLimitRight)))
					record->table.setBoolean("frozen", true);

				const bool jointed = body->GetJointList() != nullptr;
				const float speedSquared = body->GetLinearVelocity().LengthSquared();
				if (static_cast<double>(speedSquared) > TOLERANCE_SPEED_SQUARED && !record->isBird && !jointed)
					movingAboveTolerance = true;
				// The signed angular velocity: a clockwise spin does not count.
				if (speedSquared > MOVING_SPEED_SQUARED ||
					(body->GetAngularVelocity() > MOVING_ANGULAR_VELOCITY && !jointed))
					moving = true;
				awakeObjects = true;

				if (record->isRound && !record->isBird && record->rollingSound.length() > 0)
				{
					const double volume = std::fabs(body->GetAngularVelocity()) * record->radius /
						ROLLING_VOLUME_DIVISOR * mass;
					float& current = m_rollingVolumes[record->rollingSound];
					const float capped = static_cast<float>(volume < 1.0 ? volume : 1.0);
					if (capped > current)
						current = capped;
				}
			}
			record->wasAwake = awake;
		}
	}
	setBoolean("hasMovingObjects", moving);
	setBoolean("hasAwakeObjects", awakeObjects);
	setBoolean("hasMovingObjectsAboveTolerance", movingAboveTolerance);
}

void GameLua::writeJointAnchors()
{
	if (m_joints.size() == 0)
		return;
	const lua::LuaTable joints = jointsTableOf();
	for (int i = 0; i < m_joints.size(); ++i)
	{
		const jointData& joint = m_joints[i];
		const b2Vec2 a = joint.joint->GetAnchorA();
		const b2Vec2 b = joint.joint->GetAnchorB();
		if (joint.coordType == 2)
			continue;
		lua::LuaTable table = joints.getTable(joint.name);
		table.setNumber("x1", a.x);
		table.setNumber("y1", a.y);
		table.setNumber("x2", b.x);
		table.setNumber("y2", b.y);
	}
}

void GameLua::playRollingSounds()
{
	// Without an audio output every play would throw, every frame, and end
	// the game; the sounds are skipped instead.
	audio::AudioOutput* output = m_resources ? m_resources->getAudioOutput() : nullptr;
	if (output)
	{
		for (lang::Hashtable<lang::String, float>::Iterator it = m_rollingVolumes.begin(); it; ++it)
		{
			const lang::String& name = it.key();
			const float volume = it.value();
			if (name.length() == 0)
				continue;
			if (volume > 0.f)
			{
				if (m_resources->isAudioPlaying(name))
					output->setClipVolume(m_resources->getAudioClip(name), volume);
				else
					m_resources->playAudio(name, volume, true, 2);
			}
			else
			{
				m_resources->stopAudio(name);
			}
		}
	}
	m_rollingVolumes.clear();
}

void GameLua::publishTouches()
{
	lua::LuaTable touches(m_state);
	const lang::Array<framework::TouchEvent>& list = m_app->touches();
	for (int i = 0; i < list.size(); ++i)
	{
		const framework::TouchEvent& touch = list[i];
		char key[16];
		std::snprintf(key, sizeof(key), "%d", touch.id);
		lua::LuaTable point(m_state);
		point.setNumber("x", static_cast<float>(touch.x));
		point.setNumber("y", static_cast<float>(touch.y));
		touches.setTable(key, point);
	}
	setTable("touches", touches);
	setNumber("touchcount", static_cast<float>(list.size()));
}

bool GameLua::windowed() const
{
	const framework::OSInterface* os = m_app->getOSInterface();
	return !(os && os->isFullscreen());
}

void GameLua::setPhysicsSimulationScale( float scale )
{
	m_physicsSimulationScale = scale;
}

void GameLua::setPhysicsEnabled( bool enabled )
{
	m_physicsEnabled = enabled;
}

bool GameLua::isPhysicsEnabled()
{
	return m_physicsEnabled;
}

void GameLua::setEditing( bool editing )
{
	m_editing = editing;
}

void GameLua::registerFrameNatives()
{
	registerMethod("setPhysicsSimulationScale", this, &GameLua::setPhysicsSimulationScale);
	registerMethod("setPhysicsEnabled", this, &GameLua::setPhysicsEnabled);
	registerMethod("isPhysicsEnabled", this, &GameLua::isPhysicsEnabled);
	registerMethod("setEditing", this, &GameLua::setEditing);
}
