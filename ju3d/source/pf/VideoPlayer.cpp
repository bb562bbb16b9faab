/*
 * Starts fullscreen video through the platform implementation, handing it the observer and
 * returning its answer unchanged.
 */
#include <pf/VideoPlayer.h>

#include <pf/common/VideoPlayerImpl.h>

namespace pf
{

VideoPlayer::VideoPlayer() :
	m_impl(new VideoPlayerImpl)
{
}

VideoPlayer::~VideoPlayer()
{
}

bool VideoPlayer::playFullscreen( const lang::String& path, VideoPlayerObserver* observer )
{
	return m_impl->playFullscreen(path, observer);
}

} // pf
