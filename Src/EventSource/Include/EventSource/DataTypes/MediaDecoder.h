#pragma once
// The media decoders a recording reader holds beside the record decoders (one for the video, one
// for the audio of a recording). Seeking is optional: a decoder without it stays where it is.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace esm {
namespace datatypes {
class IImageData;
}

namespace decoder {

class IDecoder : public pzAlloc {
public:
    virtual ~IDecoder();
    // Moves to the given time in milliseconds from the start; false when seeking is not supported.
    virtual bool SeekTo(long offsetInMillis);
    // The position reached, in milliseconds from the start.
    virtual long GetOffsetInMillis();
};

class IVideoDecoder : public IDecoder {
public:
    // The next decoded picture; empty at the end of the video (and for a decoder that has none).
    virtual pz::shared_ptr<esm::datatypes::IImageData> GetNextImage();
    // Width and height of the pictures and their rotation in degrees; zeros when unknown.
    virtual void GetFrameFormat(int32& width, int32& height, int32& rotation);
};

class IAudioDecoder : public IDecoder {};

} // namespace decoder
} // namespace esm
