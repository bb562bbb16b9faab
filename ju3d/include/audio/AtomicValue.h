#ifndef AUDIO_ATOMICVALUE_H
#define AUDIO_ATOMICVALUE_H

#include <atomic>

namespace audio
{

/**
 * A single value that two threads read and write whole without a lock
 * (voice flags and volumes, track volumes). Unlike std::atomic it can be
 * copied, so records holding it can live by value in lang::Array.
 * Accesses are relaxed: the values carry no other data with them.
 */
template <class T> class AtomicValue
{
public:
	AtomicValue() : m_v(T()) {}
	AtomicValue(T v) : m_v(v) {}
	AtomicValue(const AtomicValue& o) : m_v(o.get()) {}

	AtomicValue& operator=(const AtomicValue& o) {set(o.get()); return *this;}
	AtomicValue& operator=(T v) {set(v); return *this;}

	T get() const {return m_v.load(std::memory_order_relaxed);}
	void set(T v) {m_v.store(v, std::memory_order_relaxed);}
	operator T() const {return get();}

private:
	std::atomic<T> m_v;
};

} // audio

#endif
