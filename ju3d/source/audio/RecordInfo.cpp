/*
 * Defines the destructor of RecordInfo, which has nothing to do itself.
 */
#include <audio/RecordInfo.h>

namespace audio
{

RecordInfo::~RecordInfo()
{
}

} // audio
