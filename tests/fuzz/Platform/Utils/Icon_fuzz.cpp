// Icons over outside bytes: any bytes under each of the four known blob types, measured and
// rendered into 16-, 24- and 32-bit targets of a few sizes.
#include "support/FixedIconSource.h"
#include "support/FuzzPlatform.h"
#include <Platform/Graphics/Icon.h>
#include <Platform/Graphics/Offscreen.h>

// Byte 0: blob type (bits 0-1), byScale (bit 2); byte 1: target width and height (nibbles, 1 to 16
// and 0 for an empty target); the rest is the blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 2)
        return 0;
    static const pz::BlobData::TBlobType kTypes[4] = {pz::BlobData::eBlobCVG, pz::BlobData::eBlobJPEG,
                                                      pz::BlobData::eBlobPNG, pz::BlobData::eBlobEmpty};
    const pz::BlobData::TBlobType type = kTypes[data[0] & 3];
    const bool byScale = (data[0] & 4) != 0;
    const int w = data[1] & 15, h = data[1] >> 4;
    const pz::Icon icon = qortest::FixedBytesIcon(data + 2, unsigned(size - 2), type);
    icon.GetSize();
    for (pz::Offscreen::PColorDepth depth :
         {pz::Offscreen::clrDepth64k, pz::Offscreen::clrDepthRGB, pz::Offscreen::clrDepthRGBA}) {
        pz::Offscreen target;
        // A size that cannot be created leaves the empty image, which is rendered too.
        target.Create(w, h, depth, pz::Offscreen::ctBGR, 4);
        icon.Render(target, byScale);
    }
    return 0;
}
