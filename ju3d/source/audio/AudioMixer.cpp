/*
 * Mixes the playing clips into one block of 8- or 16-bit samples. playClip puts a new voice in
 * m_queue, and the next mix moves it to m_playing through prepareMix. Stopping only sets a flag:
 * the next flush moves the voice to m_finished, and a later control call deletes it in
 * releaseFinished. A voice is thus in one of the three lists at a time, and m_mutex guards its
 * moves between them. The mix loops themselves walk m_playing without the lock.
 */
#include <audio/AudioMixer.h>

#include "ScopedLock.h"

#include <audio/AudioClip.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/throwError.h>

#include <cstring>
#include <stdint.h>

namespace audio
{

namespace
{

// The index counts samples, not bytes. The copy avoids reading an int16_t through a byte pointer
// that may not be aligned for it.
inline int16_t sampleAt(const unsigned char* bytes, int index)
{
	int16_t s;
	std::memcpy(&s, bytes + 2 * index, 2);
	return s;
}

// Clamps instead of letting the cast wrap: a sum of 40000 becomes 32767, not -25536.
inline int16_t saturate16(int v)
{
	return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

/** Writes bytes / 2 accumulated samples as clamped 16-bit samples; an odd last byte becomes 0. */
void writeSaturated16(const int* acc, void* out, int bytes)
{
	unsigned char* o = static_cast<unsigned char*>(out);
	const int n = bytes / 2;
	for (int i = 0; i < n; ++i)
	{
		const int16_t s = saturate16(acc[i]);
		std::memcpy(o + 2 * i, &s, 2);
	}
	if (bytes & 1)
		o[bytes - 1] = 0;
}

} // namespace

AudioMixer::AudioMixer() :
	m_nextHandle(0),
	m_started(false)
{
	for (int i = 0; i < TRACK_COUNT; ++i)
	{
		m_trackVolumes[i] = 1.f;
		// Cast to unsigned in playClip, -1 is the largest value, so the track has no limit.
		m_clipCountLimits[i] = -1;
	}
}

AudioMixer::~AudioMixer()
{
	ScopedLock lock(m_mutex);
	m_started = false;
	// Stopped before the voices are deleted, because the mix loops use m_playing without holding
	// the lock.
	if (m_pump)
		m_pump->stop();
	for (int i = 0; i < m_playing.size(); ++i)
		delete m_playing[i];
	for (int i = 0; i < m_queue.size(); ++i)
		delete m_queue[i];
	m_playing.clear();
	m_queue.clear();
	releaseFinished();
}

float AudioMixer::clampVolume(float volume)
{
	if (!(volume > 0.f)) // NaN too
		return 0.f;
	return volume > 1.f ? 1.f : volume;
}

void AudioMixer::checkTrack(int track)
{
	if (track < 0 || track >= TRACK_COUNT)
		lang::throwError(lang::Exception(lang::Format("Track {0} out of bounds! Range [0-{1}]", track, TRACK_COUNT - 1)));
}

void AudioMixer::releaseFinished()
{
	// Frame thread, under the lock: the only place where finished voices drop
	// their clip and cursor references.
	for (int i = 0; i < m_finished.size(); ++i)
		delete m_finished[i];
	m_finished.clear();
}

void AudioMixer::start()
{
	ScopedLock lock(m_mutex);
	releaseFinished();
	m_started = true;
	if (m_pump)
		m_pump->start();
}

// Voices are not removed here. Until the next start, playClip refuses new ones.
void AudioMixer::stop()
{
	ScopedLock lock(m_mutex);
	releaseFinished();
	m_started = false;
	if (m_pump)
		m_pump->stop();
}

// Returns the handle of the new voice, counted up from 0, or -1 when the mixer is not started or
// the track is full. Volumes are clamped, and a bad track throws.
int AudioMixer::playClip(AudioClip* clip, float volume, bool loop, int track)
{
	checkTrack(track);
	ScopedLock lock(m_mutex);
	// Locks m_mutex a second time, which needs a recursive mutex. Counting and adding under one
	// lock keeps two callers from both taking the last free place.
	const int count = getPlayingClipCount(track);
	// With a limit of 2, a third voice is refused; a limit of 0 refuses all, and a negative one
	// becomes a huge unsigned number that refuses none.
	if (!m_started || unsigned(count) >= unsigned(m_clipCountLimits[track]))
		return -1;
	AudioClipInstance* voice = new AudioClipInstance;
	voice->m_clip = clip;
	voice->m_cursor = new AudioClipCursor;
	voice->m_volume = clampVolume(volume);
	voice->m_handle = m_nextHandle;
	voice->m_track = track;
	voice->m_loop = loop;
	try
	{
		m_queue.add(voice);
	}
	catch (...)
	{
		// The queue did not take the voice, so it is still owned here. Its handle is not used up
		// either, as m_nextHandle grows only after a successful add.
		delete voice;
		throw;
	}
	++m_nextHandle;
	return voice->m_handle;
}

// Counts queued voices as well, so clips started between two mixes count against the limit at
// once. Voices marked as stopped are left out before they are removed.
int AudioMixer::getPlayingClipCount(int track)
{
	checkTrack(track);
	ScopedLock lock(m_mutex);
	releaseFinished();
	int count = 0;
	for (int i = 0; i < m_playing.size(); ++i)
		if (m_playing[i]->m_track == track && !m_playing[i]->m_stopped)
			++count;
	for (int i = 0; i < m_queue.size(); ++i)
		if (m_queue[i]->m_track == track && !m_queue[i]->m_stopped)
			++count;
	return count;
}

// Runs ACTION on each voice v that meets COND. The queue is searched too, so a clip can be paused
// or stopped before its first mix. The lock is declared in the scope of the calling function and
// held to its end, so the macro fits only once in a scope.
#define AUDIO_FOR_EACH_VOICE(COND, ACTION) \
	ScopedLock lock(m_mutex); \
	releaseFinished(); \
	for (int i = 0; i < m_playing.size(); ++i) \
	{ \
		AudioClipInstance& v = *m_playing[i]; \
		if (COND) {ACTION;} \
	} \
	for (int i = 0; i < m_queue.size(); ++i) \
	{ \
		AudioClipInstance& v = *m_queue[i]; \
		if (COND) {ACTION;} \
	}

void AudioMixer::pauseClip(AudioClip* clip) {AUDIO_FOR_EACH_VOICE(v.m_clip.ptr() == clip, v.m_paused = true)}
void AudioMixer::pauseClip(int handle) {AUDIO_FOR_EACH_VOICE(v.m_handle == handle, v.m_paused = true)}
void AudioMixer::resumeClip(int handle) {AUDIO_FOR_EACH_VOICE(v.m_handle == handle, v.m_paused = false)}
void AudioMixer::stopClip(AudioClip* clip) {AUDIO_FOR_EACH_VOICE(v.m_clip.ptr() == clip, v.m_stopped = true)}
void AudioMixer::stopClip(int handle) {AUDIO_FOR_EACH_VOICE(v.m_handle == handle, v.m_stopped = true)}
void AudioMixer::pauseClips() {AUDIO_FOR_EACH_VOICE(true, v.m_paused = true)}
void AudioMixer::resumeClips() {AUDIO_FOR_EACH_VOICE(true, v.m_paused = false)}
void AudioMixer::stopClips() {AUDIO_FOR_EACH_VOICE(true, v.m_stopped = true)}

void AudioMixer::setClipVolume(AudioClip* clip, float volume)
{
	const float vol = clampVolume(volume);
	AUDIO_FOR_EACH_VOICE(v.m_clip.ptr() == clip, v.m_volume = vol)
}

void AudioMixer::setClipVolume(int handle, float volume)
{
	const float vol = clampVolume(volume);
	AUDIO_FOR_EACH_VOICE(v.m_handle == handle, v.m_volume = vol)
}

// A paused voice still counts as playing; only a stopped one does not.
bool AudioMixer::isClipPlaying(AudioClip* clip)
{
	bool playing = false;
	AUDIO_FOR_EACH_VOICE(v.m_clip.ptr() == clip && !v.m_stopped, playing = true)
	return playing;
}

bool AudioMixer::isClipPlaying(int handle)
{
	bool playing = false;
	AUDIO_FOR_EACH_VOICE(v.m_handle == handle && !v.m_stopped, playing = true)
	return playing;
}

#undef AUDIO_FOR_EACH_VOICE

// Gains are worked out anew in each mix, so this also changes voices that are already playing.
void AudioMixer::setTrackVolume(float volume, int track)
{
	checkTrack(track);
	m_trackVolumes[track] = clampVolume(volume);
}

float AudioMixer::getTrackVolume(int track) const
{
	checkTrack(track);
	return m_trackVolumes[track];
}

// Checked only when a clip starts: lowering the limit from 8 to 2 stops none of the 8 voices.
void AudioMixer::setClipCountLimit(int track, int limit)
{
	checkTrack(track);
	ScopedLock lock(m_mutex);
	m_clipCountLimits[track] = limit;
}

int AudioMixer::getClipCountLimit(int track) const
{
	checkTrack(track);
	ScopedLock lock(m_mutex);
	return m_clipCountLimits[track];
}

// The plain list size: unlike getPlayingClipCount, it includes voices marked as stopped that no
// flush has removed yet.
int AudioMixer::playingVoices()
{
	ScopedLock lock(m_mutex);
	return m_playing.size();
}

int AudioMixer::queuedVoices()
{
	ScopedLock lock(m_mutex);
	return m_queue.size();
}

void AudioMixer::flushQueueAndRemoveEndedClips()
{
	// Refill thread: moves pointers only; no reference count changes here.
	ScopedLock lock(m_mutex);
	for (int i = 0; i < m_queue.size(); ++i)
		m_playing.add(m_queue[i]);
	m_queue.clear();
	// Runs backwards, so that removing entry i does not shift entries still to be visited.
	for (int i = m_playing.size() - 1; i >= 0; --i)
	{
		if (m_playing[i]->m_stopped)
		{
			m_finished.add(m_playing[i]);
			m_playing.remove(i);
		}
	}
}

// Must run before a mix takes pointers to the buffers, since growing them can move their memory.
// They never shrink here, so only the entries in use are cleared.
void AudioMixer::prepareMix(int scratchBytes, int accumulatorEntries)
{
	if (m_scratch.size() < scratchBytes)
		m_scratch.resize(scratchBytes, 0);
	if (m_accumulator.size() < accumulatorEntries)
		m_accumulator.resize(accumulatorEntries, 0);
	if (accumulatorEntries > 0)
		std::memset(m_accumulator.data(), 0, sizeof(int) * size_t(accumulatorEntries));
	flushQueueAndRemoveEndedClips();
}

void AudioMixer::mixUnlimited16(const AudioConfiguration& format, void* out, int bytes)
{
	if (bytes <= 0)
		return;
	const int n = bytes / 2;
	prepareMix(bytes, n);
	unsigned char* scratch = m_scratch.data();
	int* acc = m_accumulator.data();

	const int voices = m_playing.size();
	for (int k = 0; k < voices; ++k)
	{
		AudioClipInstance& v = *m_playing[k];
		if (v.m_paused || v.m_stopped)
			continue;
		// Fixed-point gain with 4096 as full volume: clip 0.5 on track 0.5 gives 1024, and a
		// sample of 20000 becomes 20000 * 1024 >> 12 = 5000. Even at full gain the product fits an
		// int.
		const int gain = int(v.m_volume.get() * m_trackVolumes[v.m_track].get() * 4096.0);
		// A mono clip in a stereo mix needs half the bytes, as each of its samples goes to both
		// channels: for 4096 bytes, 2048 are fetched and their 1024 samples fill 2048 entries.
		const bool spread = format.channels == 2 && v.m_clip && v.m_clip->channels() == 1;
		// Fetched before the gain is tested, so a muted voice goes on taking its data, while a
		// paused one does not.
		const int got = v.fetchData(scratch, spread ? bytes / 2 : bytes);
		if (gain <= 0)
			continue;
		const int samples = got / 2;
		if (spread)
		{
			for (int i = 0; i < samples; ++i)
			{
				const int s = (gain * sampleAt(scratch, i)) >> 12;
				acc[2 * i] += s;
				acc[2 * i + 1] += s;
			}
		}
		else
		{
			for (int i = 0; i < samples; ++i)
				acc[i] += (gain * sampleAt(scratch, i)) >> 12;
		}
	}

	writeSaturated16(acc, out, bytes);
}

void AudioMixer::mixUnlimited8(const AudioConfiguration&, void* out, int bytes)
{
	if (bytes <= 0)
		return;
	prepareMix(bytes, bytes);
	unsigned char* scratch = m_scratch.data();
	int* acc = m_accumulator.data();

	const int voices = m_playing.size();
	for (int k = 0; k < voices; ++k)
	{
		AudioClipInstance& v = *m_playing[k];
		if (v.m_paused || v.m_stopped)
			continue;
		const int gain = int(v.m_volume.get() * m_trackVolumes[v.m_track].get() * 256.0);
		const int got = v.fetchData(scratch, bytes);
		if (gain <= 0 || got <= 0)
			continue;
		// 8-bit samples are unsigned with silence at 128, so they are centred on 0 before scaling.
		// At half volume (gain 128), 200 becomes 72 * 128 >> 8 = 36, written as 164 when it is the
		// only voice.
		for (int i = 0; i < got; ++i)
			acc[i] += ((int(scratch[i]) - 128) * gain) >> 8;
	}

	unsigned char* o = static_cast<unsigned char*>(out);
	for (int i = 0; i < bytes; ++i)
	{
		const int v = acc[i] + 128;
		o[i] = (unsigned char)(v < 0 ? 0 : (v > 255 ? 255 : v));
	}
}

void AudioMixer::mixUnlimited8to16(const AudioConfiguration& format, void* out, int bytes)
{
	if (bytes <= 0)
		return;
	const int n = bytes / 2;
	// Each source byte becomes a 16-bit sample, so half the output size is enough for the scratch
	// buffer.
	prepareMix(n, n);
	unsigned char* scratch = m_scratch.data();
	int* acc = m_accumulator.data();

	const int voices = m_playing.size();
	for (int k = 0; k < voices; ++k)
	{
		AudioClipInstance& v = *m_playing[k];
		if (v.m_paused || v.m_stopped)
			continue;
		const int gain = int(v.m_volume.get() * m_trackVolumes[v.m_track].get() * 256.0);
		const bool spread = format.channels == 2 && v.m_clip && v.m_clip->channels() == 1;
		const int got = v.fetchData(scratch, spread ? n / 2 : n);
		if (gain <= 0)
			continue;
		if (spread)
		{
			for (int i = 0; i < got; ++i)
			{
				// No shift follows: the gain of up to 256 also widens the sample to 16 bits, so at
				// full volume 0 gives -32768 and 255 gives 32512.
				const int s = (int(scratch[i]) - 128) * gain;
				acc[2 * i] += s;
				acc[2 * i + 1] += s;
			}
		}
		else
		{
			for (int i = 0; i < got; ++i)
				acc[i] += (int(scratch[i]) - 128) * gain;
		}
	}

	writeSaturated16(acc, out, bytes);
}

} // audio
