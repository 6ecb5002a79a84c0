// Texture files from outside bytes: a file named .png loaded by path as the renderer loads its
// textures, which Qt's readers take by content (BMP, GIF, JPEG, PNG ...) at every depth, colour
// type and kind. A loaded image is whole and within the texture limit.
#include "Platform/Graphics/ImageFileFuzzInput.h"
#include "support/FuzzPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    const qorfuzz::ImageFileOptions o = qorfuzz::ImageFileOptions::Parse(data[0]);
    static const std::string path = qorfuzz::ScratchPath("texture.png");
    if (!qorfuzz::WriteFile(path, data + 1, size - 1))
        return 0;
    static const std::u16string wide = qorfuzz::ToU16(path);
    pz::Offscreen img;
    if (img.LoadPNG(wide.c_str(), o.type, o.depth, o.colourType, o.padding))
        qorfuzz::Check(qorfuzz::ImageFitsTexture(img));
    return 0;
}
