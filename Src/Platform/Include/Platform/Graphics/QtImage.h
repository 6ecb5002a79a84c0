#pragma once
// The adapter between Qt's image classes and pz::Offscreen: decoding into an image of the requested
// depth, colour type and row alignment, and encoding an image into a file, a buffer or a stream.
// 16-bit images keep the image's own 5-6-5 layout: ctBGR words are Qt's RGB16 as they are, ctRGB
// words its red/blue swap, as the converters have them.
#include <Platform/Graphics/Offscreen.h>

namespace pz {

class Stream;

namespace qt {
bool LoadImage(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
               Offscreen::PColorTypes colourType, int32 padding);
// Qt recognises the format itself.
bool LoadImage(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
               Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding);
} // namespace qt

namespace jpeg {
bool LoadJPGFromFile(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
                     Offscreen::PColorTypes colourType, int32 padding);
bool LoadJPGFromBuffer(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
                       Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding);
// No JPEG header reader: always false.
bool LoadJPGHeaderFromFile(const char16_t* path, Offscreen::POffscreenInfo& info);
bool LoadJPGHeaderFromBuffer(const byte* data, uint32 size, Offscreen::POffscreenInfo& info);
bool SaveJPGToFile(const char16_t* path, const Offscreen& image, int32 quality);
// size: the capacity on entry, the full encoded length on return (larger when the output was cut).
bool SaveJPGToBuffer(byte* buffer, uint32& size, const Offscreen& image, int32 quality);
bool SaveJPGToStream(Stream& stream, const Offscreen& image, int32 quality);
} // namespace jpeg

namespace png {
bool LoadPNG(const char16_t* path, Offscreen& image, Offscreen::PTypes type, Offscreen::PColorDepth depth,
             Offscreen::PColorTypes colourType, int32 padding);
bool LoadMemPNG(const byte* data, uint32 size, Offscreen& image, Offscreen::PTypes type,
                Offscreen::PColorDepth depth, Offscreen::PColorTypes colourType, int32 padding);
// Decodes the whole image (32 bits, ctBGR, padding 1) for its description.
bool LoadPNGHeaderFromBuffer(const byte* data, uint32 size, Offscreen::POffscreenInfo& info);
bool SavePNG(const char16_t* path, const Offscreen& image);
bool SaveMemPNG(byte* buffer, uint32& size, const Offscreen& image);
bool SaveMemPNG(Stream& stream, const Offscreen& image);
} // namespace png

} // namespace pz
