/*
 * Runs a callback on demand while an atomic flag is set, and reports start, stop and destruction
 * to the owning platform.
 */
#include "platform/FakeDisplayLink.h"

#include "platform/FakePlatform.h"

namespace platformtest
{

FakeDisplayLink::FakeDisplayLink(FakePlatform& platform, int number, std::function<void()> callback) :
	m_platform(platform),
	m_number(number),
	m_callback(std::move(callback)),
	m_running(false),
	m_ticks(0)
{
}

FakeDisplayLink::~FakeDisplayLink()
{
	m_platform.record(name() + ".destroy", true);
	m_platform.removeDisplayLink(this);
}

std::string FakeDisplayLink::name() const
{
	return "link" + std::to_string(m_number);
}

void FakeDisplayLink::start()
{
	m_platform.record(name() + ".start", false);
	m_running = true;
}

void FakeDisplayLink::stop()
{
	m_platform.record(name() + ".stop", false);
	m_running = false;
}

bool FakeDisplayLink::isRunning() const
{
	return m_running.load();
}

bool FakeDisplayLink::tick()
{
	// Held while the callback runs, so ticks from several threads queue up. The callback must not
	// call tick() itself, but stop() does not need this mutex.
	std::lock_guard<std::mutex> lock(m_tickMutex);
	if (!m_running.load())
		return false;
	++m_ticks;
	if (m_callback)
		m_callback();
	return true;
}

} // platformtest
