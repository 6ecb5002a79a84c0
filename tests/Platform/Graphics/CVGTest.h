#pragma once
// The fixture of the vector-graphics tests: the platform's renderer, images loaded from writer
// bytes, and a small drawing bench (a 32-bit target under a cairo manager, operands in a stream)
// for the elements on their own.
#include "GraphicsTest.h"
#include "support/CVGWriter.h"

#include <Platform/Graphics/CVGElements.h>
#include <Platform/Graphics/CVGImageStream.h>
#include <Platform/Graphics/CVGMgr.h>
#include <Platform/Graphics/CVGPathElement.h>
#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/Graphics/CairoMgr.h>

namespace qortest {

class CVGTest : public GraphicsTest {
protected:
    using Mgr = pz::CCVGMgr;

    static pz::CCVGRenderer& Renderer() { return *pz::Platform::GetPlatformData()->m_pCVGRenderer; }

    // A memory stream holding a copy of the bytes, at its start.
    static void Fill(pz::BinMem& stream, const Bytes& bytes)
    {
        stream.SetSize(0);
        stream.Write(bytes.data(), bytes.size());
        stream.SeekStart();
    }

    static bool LoadSized(Img& target, const Bytes& image, float w, float h, bool sysImage = false)
    {
        pz::BinMem stream;
        Fill(stream, image);
        Mgr mgr;
        return mgr.LoadCVG(target, stream, Mgr::TSize{w, h}, sysImage);
    }

    static bool LoadScaled(Img& target, const Bytes& image, float sx, float sy, double angle, bool sysImage = false)
    {
        pz::BinMem stream;
        Fill(stream, image);
        Mgr mgr;
        return mgr.LoadCVG(target, stream, Mgr::TScale{sx, sy}, Mgr::TRotate{angle}, sysImage);
    }

    // The 32-bit pixel word at (x, y).
    static uint32_t Pixel(const Img& img, int x, int y)
    {
        Img::PLock lock(img);
        uint32_t v;
        std::memcpy(&v, img.GetImage() + std::size_t(y) * img.GetStride() + 4 * x, 4);
        return v;
    }
};

// One element drawn on its own: a w x h 32-bit target (white, transparent) under a cairo
// manager, and the operands in a lite-coded stream.
class CVGBench {
public:
    explicit CVGBench(int w = 16, int h = 16, pz::Offscreen::PColorTypes type = pz::Offscreen::ctRGB)
    {
        m_Target.Create(w, h, pz::Offscreen::clrDepthRGBA, type, 0);
        pz::Offscreen::PLock lock(m_Target);
        std::memset(m_Target.GetImage(), 0, std::size_t(m_Target.GetStride()) * h);
        m_Cairo.CreateImage(m_Target.GetImage(), pz::CCairoMgr::ifARGB32,
                            type == pz::Offscreen::ctBGR ? pz::CCairoMgr::icBGR : pz::CCairoMgr::icRGB, w, h,
                            m_Target.GetStride());
        m_Elements.Init();
    }

    // The operand bytes (without a code byte where the element is rendered directly).
    void SetOperands(const std::vector<unsigned char>& bytes)
    {
        m_Stream.SetSize(0);
        m_Stream.Write(bytes.data(), bytes.size());
        m_Stream.SeekStart();
    }
    // The writer's image as held in memory, positioned after its header, so that references
    // (offsets from the header's first byte) resolve.
    void SetOperands(const CvgWriter& w)
    {
        SetOperands(w.Decoded());
        m_Stream.Seek(23, pz::Stream::eSeekStart);
    }

    // Runs the next operation; false when there is none or its element fails.
    bool Step()
    {
        uint8 code = 0;
        if (!m_Stream.Read(code))
            return false;
        pz::IElement* element = m_Elements.GetElement(static_cast<pz::IElement::ERenderOperation>(code));
        return element && element->Render(m_Cairo, m_Stream);
    }
    template <class T> T* Element(uint8 code)
    {
        return dynamic_cast<T*>(m_Elements.GetElement(static_cast<pz::IElement::ERenderOperation>(code)));
    }

    uint32_t Pixel(int x, int y)
    {
        cairo_surface_flush(m_Cairo.GetSurface());
        uint32_t v;
        pz::Offscreen::PLock lock(m_Target);
        std::memcpy(&v, m_Target.GetImage() + std::size_t(y) * m_Target.GetStride() + 4 * x, 4);
        return v;
    }

    pz::Offscreen m_Target;
    pz::CCairoMgr m_Cairo;
    pz::CElementsMgr m_Elements;
    pz::CLiteCompressedCVGImageStream m_Stream;
};

} // namespace qortest
