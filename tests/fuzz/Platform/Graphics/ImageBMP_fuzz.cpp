// The BMP reader on a memory stream over outside bytes, at every depth, colour type and kind; what
// loads is saved and read back at its own depth.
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
    if (!img.LoadBMP(mem, o.type, o.depth, o.colourType, o.padding))
        return 0;
    if (!qorfuzz::ImageIsWhole(img))
        std::abort();
    pz::BinMem out(0);
    if (img.SaveBMP(out)) {
        pz::Offscreen back;
        if (!out.SeekStart() || !back.LoadBMP(out, pz::Offscreen::otMemory, img.GetColorDepth(), pz::Offscreen::ctBGR, 4) ||
            back.GetWidth() != img.GetWidth() || back.GetHeight() != img.GetHeight())
            std::abort();
    }
    return 0;
}
