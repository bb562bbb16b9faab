#ifndef PF_VIDEOPLAYER_H
#define PF_VIDEOPLAYER_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <lang/String.h>

namespace pf
{

class VideoPlayerImpl;
class VideoPlayerObserver;

/** Full-screen video playback; not available on this platform. */
class VideoPlayer : public lang::Object
{
public:
	VideoPlayer();
	~VideoPlayer() override;

	/**
	 * Plays the video file at path over the whole screen and tells the
	 * observer when it ends. False when nothing plays (always, on this
	 * platform; the observer is then never called).
	 */
	bool	playFullscreen( const lang::String& path, VideoPlayerObserver* observer );

private:
	lang::Ptr<VideoPlayerImpl>	m_impl;

	VideoPlayer( const VideoPlayer& );
	VideoPlayer& operator=( const VideoPlayer& );
};

} // pf

#endif
