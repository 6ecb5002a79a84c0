/*
 * Supplies the fallback behaviour of the decoder interfaces: seeking is refused, the offset is 0,
 * the next image is a null pointer and the frame format is all zeros.
 */
#include <EventSource/DataTypes/MediaDecoder.h>

#include <EventSource/DataTypes/ImageData.h>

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

pz::shared_ptr<esm::datatypes::IImageData> IVideoDecoder::GetNextImage()
{
    return pz::shared_ptr<esm::datatypes::IImageData>();
}

void IVideoDecoder::GetFrameFormat(int32& width, int32& height, int32& rotation)
{
    width = height = rotation = 0;
}

} // namespace decoder
} // namespace esm
