#ifndef AUDIO_SCOPEDLOCK_H
#define AUDIO_SCOPEDLOCK_H

#include <lang/Mutex.h>

namespace audio
{

/** Holds a recursive lang::Mutex for one scope. */
class ScopedLock
{
public:
	explicit ScopedLock(lang::Mutex& m) : m_m(m) {m_m.lock();}
	~ScopedLock() {m_m.unlock();}
private:
	lang::Mutex& m_m;
	ScopedLock(const ScopedLock&);
	ScopedLock& operator=(const ScopedLock&);
};

} // namespace audio

#endif
