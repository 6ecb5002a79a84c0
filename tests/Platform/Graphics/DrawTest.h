#pragma once
// The fixture of the draw context and thick-line tests: contexts of every depth over sentinel
// pixels, a thick-line engine that records its coverages instead of writing them, and the pixels
// that differ from the sentinel.
#include "GraphicsTest.h"
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/Graphics/ThickLine.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace qortest {

using Pixel = std::pair<int, int>; // (x, y)
using PixelSet = std::set<Pixel>;
using CoverageMap = std::map<Pixel, int>;

// A thick-line engine whose scanline writer records the coverage of every pixel it is given.
class ProbeEngine : public pz::_PThickLineEngine {
public:
    explicit ProbeEngine(pz::Offscreen& image) : pz::_PThickLineEngine(image) {}
    void PrepareColor(int) override {}
    void DrawScanline(int x, int y, int count, int coverage) override
    {
        for (int i = 0; i < count; ++i) {
            int& c = m_Coverage[{x + i, y}];
            c = coverage;
            ++m_nWrites[{x + i, y}];
        }
    }
    // Items straight into the shared buffer (for sweep tests).
    void Push(uint32 item) { m_pCore->m_pItems[m_pCore->m_nItems++] = int32(item); }

    CoverageMap m_Coverage;
    std::map<Pixel, int> m_nWrites;
};

class DrawTest : public GraphicsTest {
protected:
    using Dc = pz::SoftDrawContext;

    // A memory context of depth (8, 16, 24 or 32) whose pixels all hold the sentinel byte.
    static std::unique_ptr<Dc> MakeDc(int depth, int w, int h, byte sentinel = 0xA5)
    {
        std::unique_ptr<Dc> dc;
        switch (depth) {
        case 8:
            dc.reset(new pz::SoftDrawContext8());
            break;
        case 16:
            dc.reset(new pz::SoftDrawContext16());
            break;
        case 24:
            dc.reset(new pz::SoftDrawContext24());
            break;
        default:
            dc.reset(new pz::SoftDrawContext32());
            break;
        }
        EXPECT_TRUE(dc->Create(w, h, pz::Offscreen::otMemory));
        EXPECT_TRUE(dc->Save());
        FillBytes(*dc, sentinel);
        return dc;
    }

    static void FillBytes(pz::Offscreen& img, byte value)
    {
        pz::Offscreen::PLock lock(img);
        std::memset(img.GetImage(), value, std::size_t(img.GetStride()) * img.GetHeight());
    }

    static const byte* PixelAt(const pz::Offscreen& img, int x, int y)
    {
        return img.GetImage() + std::size_t(y) * img.GetStride() + std::size_t(x) * (img.GetColorDepth() / 8);
    }

    static uint32 Word(const pz::Offscreen& img, int x, int y)
    {
        uint16 w;
        std::memcpy(&w, PixelAt(img, x, y), 2);
        return w;
    }

    // Pixels whose bytes differ from the sentinel.
    static PixelSet Changed(const pz::Offscreen& img, byte sentinel = 0xA5)
    {
        PixelSet out;
        const int bpp = img.GetColorDepth() / 8;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x) {
                const byte* p = PixelAt(img, x, y);
                for (int k = 0; k < bpp; ++k)
                    if (p[k] != sentinel) {
                        out.insert({x, y});
                        break;
                    }
            }
        return out;
    }

    static PixelSet Rect(int x0, int y0, int x1, int y1) // inclusive
    {
        PixelSet out;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                out.insert({x, y});
        return out;
    }

    static PixelSet Keys(const CoverageMap& m)
    {
        PixelSet out;
        for (const auto& e : m)
            out.insert(e.first);
        return out;
    }
};

} // namespace qortest
