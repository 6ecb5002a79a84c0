// Outside bytes as one vector-graphics image: its size, a load at a target size and a load at a
// rotated scale.
#include "Platform/Graphics/CVGFuzzInput.h"
#include "support/FuzzPlatform.h"

#include <Platform/IO/MemStream.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    const qorfuzz::CvgOptions o = qorfuzz::CvgOptions::Parse(data[0]);
    pz::BinMem stream(const_cast<uint8_t*>(data + 1), size - 1, false);
    float w = 0, h = 0;
    const bool sized = pz::CCVGMgr::ReadCVGSize(stream, w, h);
    pz::CCVGMgr mgr;
    pz::Offscreen target = o.Target();
    mgr.LoadCVG(target, stream, o.Size(), o.sysImage);
    if (sized && qorfuzz::SmallNominalSize(w, h)) {
        pz::Offscreen turned = o.Target();
        mgr.LoadCVG(turned, stream, o.Scale(), o.Rotate(), o.sysImage);
    }
    return 0;
}
