/*
 * Supplies the cursor's destructor, whose body has nothing to do.
 */
#include <audio/AudioClipCursor.h>

namespace audio
{

AudioClipCursor::~AudioClipCursor()
{
}

} // audio
