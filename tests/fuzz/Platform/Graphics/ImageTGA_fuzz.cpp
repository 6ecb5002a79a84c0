// The TGA reader on outside bytes written to a scratch file, at every depth, colour type and kind.
#include "Platform/Graphics/ImageFileFuzzInput.h"
#include "support/FuzzPlatform.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    static const std::string path = qorfuzz::ScratchPath("fuzz.tga");
    static const std::u16string wide = qorfuzz::ToU16(path);
    if (!qorfuzz::WriteFile(path, data + 1, size - 1))
        return 0;
    const qorfuzz::ImageFileOptions o = qorfuzz::ImageFileOptions::Parse(data[0]);
    pz::Offscreen img;
    if (pz::LoadTGA(wide.c_str(), img, o.type, o.depth, o.colourType, o.padding) && !qorfuzz::ImageIsWhole(img))
        std::abort();
    return 0;
}
