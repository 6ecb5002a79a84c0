#include <EventSource/DataTypes/MediaDecoder.h>

namespace esm {
namespace decoder {

IDecoder::~IDecoder() = default;

bool IDecoder::SeekTo(long)
{
    return false;
}

long IDecoder::GetOffsetInMillis()
{
    return 0;
}

} // namespace decoder
} // namespace esm
