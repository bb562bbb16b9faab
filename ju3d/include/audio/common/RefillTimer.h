#ifndef AUDIO_COMMON_REFILLTIMER_H
#define AUDIO_COMMON_REFILLTIMER_H

#include <chrono>

namespace audio
{

/**
 * Decides how long the output's refill thread sleeps: until the source will
 * have played two more buffers (a refill is due then), judged by how far it
 * has played, instead of looking at a fixed rate.
 *
 * The device reports the play position in steps (one mixing update at a
 * time) and some time after the sound it stands for was due, so one look
 * says little about when a buffer ends. The timer keeps a view of the
 * source's clock: the earliest moment it could have started to play all it
 * has played, from every look. The thread looks a poll period before the
 * due time by that view and a margin after it, then every poll period until
 * the buffers are played; a look that finds them not played at the due time
 * moves the view to that moment (the device runs late). Where the device
 * has become earlier than the view, by up to two poll periods, the look
 * before the due time finds the buffers played, and that look makes the
 * view earlier. So a refill comes at most about a poll period after the
 * device reports the buffers played, with two or three looks per refill.
 *
 * Used by one thread; the times are passed in, so that it can be driven
 * without a device.
 */
class RefillTimer
{
public:
	typedef std::chrono::steady_clock Clock;

	/** Added to a due time for the look after it: the device may report a buffer played a little later. */
	enum {MARGIN_MICROS = 1000};

	/**
	 * @param bufferFrames Frames in each queued buffer.
	 * @param framesPerSecond Playing rate of the source.
	 * @param pollPeriod How long before a due time the thread looks first,
	 *        and the wait while the due time has passed or is not known.
	 */
	RefillTimer(int bufferFrames, int framesPerSecond, std::chrono::microseconds pollPeriod);

	/** Forgets the source's progress: it is played from the start of its queue again. */
	void restart();

	/** Counts buffers taken off the source's queue (to be refilled). */
	void unqueued(int buffers);

	/**
	 * How long to sleep after seeing the source at the given time, with the
	 * processed buffers still in its queue and its play offset in frames
	 * (read in that order: the offset may count from the start of the queue
	 * or of the playing buffer). The wait is positive and at most two
	 * buffers' playing time.
	 */
	std::chrono::microseconds next(Clock::time_point now, int processed, long long offset);

private:
	long long m_bufferFrames;
	long long m_framesPerSecond;
	std::chrono::microseconds m_pollPeriod;
	/** Buffers taken off the queue since the source last started playing. */
	long long m_unqueued;
	/** Whether m_start holds a view of the source. */
	bool m_known;
	/** The earliest moment the source could have started playing, from what was seen. */
	Clock::time_point m_start;

	std::chrono::microseconds playingTime(long long frames) const;
};

} // audio

#endif
