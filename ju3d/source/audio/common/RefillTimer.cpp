#include <audio/common/RefillTimer.h>

namespace audio
{

RefillTimer::RefillTimer(int bufferFrames, int framesPerSecond, std::chrono::microseconds pollPeriod) :
	m_bufferFrames(bufferFrames > 0 ? bufferFrames : 1),
	m_framesPerSecond(framesPerSecond > 0 ? framesPerSecond : 1),
	m_pollPeriod(pollPeriod),
	m_unqueued(0),
	m_known(false),
	m_start()
{
}

void RefillTimer::restart()
{
	m_unqueued = 0;
	m_known = false;
}

void RefillTimer::unqueued(int buffers)
{
	if (buffers > 0)
		m_unqueued += buffers;
}

std::chrono::microseconds RefillTimer::playingTime(long long frames) const
{
	return std::chrono::microseconds(frames * 1000000 / m_framesPerSecond);
}

std::chrono::microseconds RefillTimer::next(Clock::time_point now, int processed, long long offset)
{
	// Two played buffers are refilled at once; with fewer, the refill is
	// due when the source has played up to the end of the second.
	if (processed < 0 || processed >= 2 || offset < 0)
		return m_pollPeriod;

	const long long played = (m_unqueued + processed) * m_bufferFrames + offset % m_bufferFrames;
	const Clock::time_point start = now - playingTime(played);
	if (!m_known || start < m_start)
	{
		m_start = start;
		m_known = true;
	}
	const long long dueFrames = (m_unqueued + 2) * m_bufferFrames;
	const Clock::time_point due = m_start + playingTime(dueFrames);
	if (now >= due)
	{
		// Due, yet not played: the source plays later than it was seen to.
		m_start = now - playingTime(dueFrames);
		return m_pollPeriod;
	}
	const std::chrono::microseconds margin(MARGIN_MICROS);
	std::chrono::microseconds wait = std::chrono::duration_cast<std::chrono::microseconds>(due - now);
	const std::chrono::microseconds longest = playingTime(2 * m_bufferFrames);
	if (wait > longest)
		wait = longest;
	if (wait > m_pollPeriod + margin)
		return wait - m_pollPeriod;
	return wait + margin;
}

} // audio
