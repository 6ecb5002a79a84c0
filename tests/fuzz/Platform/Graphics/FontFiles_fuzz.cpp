// The text renderer's loading on outside bytes: the first byte chooses whether the rest is the
// range cache file (beside the installed faces) or the regular slot's font file, served as a
// resource so that it is read into memory (beside a valid range cache); a loaded renderer then
// selects a font and measures a few characters.
#include "Platform/Graphics/FontFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 1)
        return 0;
    static const std::string folder = qorfuzz::FontFolder();
    static const std::string scratchCache = qorfuzz::ScratchPath("fuzz.chf");
    static qorfuzz::MemoryResource resource;
    pz::FontRenderer r;
    bool loaded;
    if (data[0] & 1) {
        resource.Serve("Font-2.sys", data + 1, size - 1);
        if (!resource.Served())
            return 0;
        loaded = qorfuzz::LoadRenderer(r, folder + "Fonts2.chf", u":/pzfuzz/Font.sys");
    } else {
        if (!qorfuzz::WriteFile(scratchCache, data + 1, size - 1))
            return 0;
        loaded = qorfuzz::LoadRenderer(r, scratchCache, qorfuzz::ToU16(folder + "Font.sys"));
    }
    if (loaded && r.SetFont(r.m_pCurFont, 11 + (data[0] >> 4), pz::FontRenderer::fsRegular)) {
        int widths[8];
        int fit = 0, top = 0, bottom = 0;
        r.GetTextWidthFT_(u"Ab\u0628\u1000 g", -1, 20, &fit, widths, &top, &bottom);
    }
    return 0;
}
