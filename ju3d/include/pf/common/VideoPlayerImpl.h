#ifndef PF_VIDEOPLAYERIMPL_H
#define PF_VIDEOPLAYERIMPL_H

#include <lang/Object.h>
#include <lang/String.h>

namespace pf
{

class VideoPlayerObserver;

/** The platform's video player (none on this platform). */
class VideoPlayerImpl : public lang::Object
{
public:
	VideoPlayerImpl();
	~VideoPlayerImpl() override;

	bool	playFullscreen( const lang::String& path, VideoPlayerObserver* observer );
};

} // pf

#endif
