// Icon pictures from outside bytes: decoded from memory as the icon database and the icon
// handles decode theirs (LoadPNG over the bytes) and as images of any signature are (Qt choosing
// the reader), at every depth, colour type and kind. A loaded image is whole and within the
// texture limit.
#include "Platform/Graphics/ImageFileFuzzInput.h"
#include "support/FuzzPlatform.h"
#include <Platform/Graphics/QtImage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    const qorfuzz::ImageFileOptions o = qorfuzz::ImageFileOptions::Parse(data[0]);
    const uint8_t* bytes = data + 1;
    const uint32_t n = uint32_t(size - 1);
    pz::Offscreen png;
    if (png.LoadPNG(bytes, n, o.type, o.depth, o.colourType, o.padding))
        qorfuzz::Check(qorfuzz::ImageFitsTexture(png));
    pz::Offscreen any;
    if (pz::qt::LoadImage(bytes, n, any, o.type, o.depth, o.colourType, o.padding))
        qorfuzz::Check(qorfuzz::ImageFitsTexture(any));
    return 0;
}
