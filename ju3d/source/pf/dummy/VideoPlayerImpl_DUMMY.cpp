/*
 * Plays nothing: it returns false at once and never calls the observer.
 */
#include <pf/common/VideoPlayerImpl.h>

namespace pf
{

VideoPlayerImpl::VideoPlayerImpl()
{
}

VideoPlayerImpl::~VideoPlayerImpl()
{
}

bool VideoPlayerImpl::playFullscreen( const lang::String&, VideoPlayerObserver* )
{
	return false;
}

} // pf
