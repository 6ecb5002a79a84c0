// Load(Stream&) on outside bytes: detection by signature, then Qt's JPEG, PNG and GIF readers (and
// the BMP reader), at every depth, colour type and kind. Then LoadJPG(Stream&), which leaves the
// stream past the image's end marker: never past the stream's end.
#include "Platform/Graphics/ImageFileFuzzInput.h"
#include "support/FuzzPlatform.h"
#include <Platform/IO/MemStream.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    const qorfuzz::ImageFileOptions o = qorfuzz::ImageFileOptions::Parse(data[0]);
    pz::BinMem mem(const_cast<uint8_t*>(data + 1), size - 1, false);
    pz::Offscreen img;
    if (img.Load(mem, o.type, o.depth, o.colourType, o.padding) && !qorfuzz::ImageIsWhole(img))
        std::abort();
    mem.Seek(0, pz::Stream::eSeekStart);
    pz::Offscreen jpg;
    if (jpg.LoadJPG(mem, o.type, o.depth, o.colourType, o.padding) &&
        (!qorfuzz::ImageIsWhole(jpg) || mem.Tell() < 0 || mem.Tell() > long(size - 1)))
        std::abort();
    return 0;
}
