#pragma once
// The media decoders a recording reader holds beside the record decoders (one for the video, one
// for the audio of a recording). Seeking is optional: a decoder without it stays where it is.
#include <Platform/Alloc/MemMgr.h>

namespace esm {
namespace decoder {

class IDecoder : public pzAlloc {
public:
    virtual ~IDecoder();
    // Moves to the given time in milliseconds from the start; false when seeking is not supported.
    virtual bool SeekTo(long offsetInMillis);
    // The position reached, in milliseconds from the start.
    virtual long GetOffsetInMillis();
};

class IVideoDecoder : public IDecoder {};

class IAudioDecoder : public IDecoder {};

} // namespace decoder
} // namespace esm
