// Outside bytes as a vector-graphics collection in memory: as it is, and as the deflated form
// whose inflated size the next two bytes give. Images of any nominal size are loaded at a target
// size; small ones at a rotated scale too.
#include "Platform/Graphics/CVGFuzzInput.h"
#include "support/FuzzPlatform.h"

#include <Platform/IO/MemStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 3)
        return 0;
    const qorfuzz::CvgOptions o = qorfuzz::CvgOptions::Parse(data[0]);
    const uint32_t inflated = uint32_t(data[1]) | uint32_t(data[2]) << 8;
    pz::BinMem source(const_cast<uint8_t*>(data + 3), size - 3, false);
    pz::CCVGMgr mgr;
    pz::Offscreen target = o.Target();
    mgr.LoadCVG(target, source, uint32_t(size - 3), o.index, o.Size(), o.sysImage);
    mgr.LoadCompressedCVG(target, source, inflated, o.index, o.Size(), o.sysImage);
    // The scaled forms only for collections whose selected image is small.
    pz::BinMem whole(const_cast<uint8_t*>(data + 3), size - 3, false);
    uint32_t offset, length;
    std::int8_t kind;
    if (mgr.ReadMvgHeader(whole, o.index, offset, length, kind)) {
        pz::BinMem image(const_cast<uint8_t*>(data + 3 + offset), length, false);
        float w = 0, h = 0;
        if (pz::CCVGMgr::ReadCVGSize(image, w, h) && qorfuzz::SmallNominalSize(w, h)) {
            pz::Offscreen turned = o.Target();
            mgr.LoadCVG(turned, source, uint32_t(size - 3), o.index, o.Scale(), o.sysImage);
        }
    }
    return 0;
}
