// The vector-graphics renderer: image stream, render surface, operation loop, post-processing.
#include "CVGLog.h"

#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/Math/Geometry2D.h>

#include <cmath>

namespace pz {

namespace {
// Each thread has its own background colour. CreateRenderSurface paints it and PostProcessRows
// takes it out again, so it must not change between the two calls.
thread_local uint32 t_nBackground = CCVGRenderer::kBackground;
}

uint32 CCVGRenderer::GetBackground() { return t_nBackground; }
// The top byte is dropped, so the painted background has alpha 0.
void CCVGRenderer::SetBackground(uint32 rgb) { t_nBackground = rgb & 0xFFFFFF; }

CCVGRenderer::CCVGRenderer() : m_pCairoMgr(&m_StdCairoMgr) {}

CCVGRenderer::~CCVGRenderer()
{
    delete m_pImgStream;
    m_pImgStream = nullptr;
    m_StdCairoMgr.UnloadResources();
    m_ExCairoMgr.UnloadResources();
    m_Elements.UnloadElements();
}

bool CCVGRenderer::Init()
{
    if (!m_Elements.Init())
        return false;
    SetImgStream(2);
    SetCairoMgr(cmStandard, 0, 0);
    return true;
}

void CCVGRenderer::SetImgStream(std::int8_t kind)
{
    if (kind == m_nStreamKind && m_pImgStream)
        return;
    delete m_pImgStream;
    // Cleared at once, so that an unknown kind leaves a null pointer for the callers to test
    // rather than a deleted stream.
    m_pImgStream = nullptr;
    switch (kind) {
    case 0: m_pImgStream = new ICVGImageStream; break;
    case 1: m_pImgStream = new CLiteCompressedCVGImageStream; break;
    case 2: m_pImgStream = new CZlibCompressedCVGImageStream; break;
    default: PZ_ASSERT(false); break;
    }
    m_nStreamKind = m_pImgStream ? kind : -1;
}

void CCVGRenderer::SetCairoMgr(ECairoMgr which, uint32 fromColour, uint32 toColour)
{
    if (which == cmStandard) {
        m_pCairoMgr = &m_StdCairoMgr;
    } else if (which == cmReplacing) {
        m_ExCairoMgr.SetReplacement(fromColour & 0xFFFFFF, toColour & 0xFFFFFF);
        m_pCairoMgr = &m_ExCairoMgr;
    }
}

bool CCVGRenderer::ReadHeader(float& width, float& height) const
{
    std::int8_t kind;
    return m_pImgStream && CCVGMgr::ReadCVGHeader(*m_pImgStream, kind) && m_pImgStream->Read(width) &&
           m_pImgStream->Read(height);
}

namespace cvgrenderer_detail {
// Surfaces beyond what cairo's 16-bit sizes can hold are refused before the target is made.
inline bool FitsSurface(double w, double h)
{
    return std::isfinite(w) && std::isfinite(h) && w >= 0.0 && h >= 0.0 &&
           w <= CCairoMgr::kMaxSurfaceExtent / 4 && h <= CCairoMgr::kMaxSurfaceExtent;
}
} // namespace cvgrenderer_detail

template <class TImage>
bool CCVGRenderer::ReadHeader(TImage& target, const CCVGMgr::TScale& scale, const CCVGMgr::TRotate& rotate) const
{
    float w, h;
    if (!ReadHeader(w, h))
        return false;
    const float sw = scale.m_fXScale * w, sh = scale.m_fYScale * h;
    Envelope<float> box(0.0f, 0.0f, sw, sh, false);
    CCVGMgr::ComputeRotatedEnvelope(box, rotate.m_dAngle);
    const float W = std::fabs(box.right - box.left), H = std::fabs(box.bottom - box.top);
    // Checked as floating point before the casts, since converting a value outside the range of
    // int32 is undefined.
    if (!cvgrenderer_detail::FitsSurface(W + 0.5, H + 0.5) ||
        !CreateRenderSurface(target, static_cast<int32>(W + 0.5f), static_cast<int32>(H + 0.5f)))
        return false;
    // Puts the centre of the scaled image on the centre of the target. A 100 by 50 image at scale
    // 2, turned a quarter, has sw 200 and sh 100 but W 100 and H 200, so it is moved by (-50, 50).
    m_pCairoMgr->Translate((W - sw) * 0.5f, (H - sh) * 0.5f);
    m_pCairoMgr->Scale(scale.m_fXScale, scale.m_fYScale);
    // cairo applies the transform added last first: an image point is rotated about the image's
    // centre, then scaled, then moved.
    m_pCairoMgr->Rotate(static_cast<float>(rotate.m_dAngle), (w - 1) * 0.5f, (h - 1) * 0.5f);
    return true;
}

// The template's body lives in this source file, so the instance used by the manager has to be
// emitted here.
template bool CCVGRenderer::ReadHeader<Offscreen>(Offscreen&, const CCVGMgr::TScale&, const CCVGMgr::TRotate&) const;

bool CCVGRenderer::ReadSize(BinMem& source, float& width, float& height) const
{
    if (!source.GetBuffer())
        return false;
    const unsigned long size = static_cast<unsigned long>(source.GetSize());
    // The header holds no packed numbers, so this stream can parse it before the kind is known.
    CLiteCompressedCVGImageStream lite(source.GetBuffer(), size);
    std::int8_t kind;
    if (!CCVGMgr::ReadCVGHeader(lite, kind))
        return false;
    switch (kind) {
    case 0: {
        ICVGImageStream plain(source.GetBuffer(), size);
        // The new stream starts at 0 and has to be moved past the header that lite has read.
        plain.Seek(lite.Tell(), Stream::eSeekStart);
        return plain.Read(width) && plain.Read(height);
    }
    case 1:
        return lite.Read(width) && lite.Read(height);
    case 2: {
        CZlibCompressedCVGImageStream inflated;
        // Width and height lie in the deflated body, so the image is inflated into a local copy,
        // whose header is read once more to get to them.
        std::int8_t again;
        return inflated.CopyFrom(lite, 0, 0, size) && inflated.SeekStart() &&
               CCVGMgr::ReadCVGHeader(inflated, again) && inflated.Read(width) && inflated.Read(height);
    }
    default:
        return false;
    }
}

bool CCVGRenderer::CreateRenderSurface(Offscreen& target, int32 width, int32 height) const
{
    if (!cvgrenderer_detail::FitsSurface(width, height))
        return false;
    const bool made = m_bSysImage ? target.SysCreate(width, height, Offscreen::clrDepthRGBA)
                                  : target.Create(width, height, target.GetColorDepth(), target.GetColorType(),
                                                  target.GetInfo().GetPadding());
    if (!made)
        return false;
    Offscreen::PLock lock(target);
    byte* pixels = target.GetImage();
    const int32 stride = target.GetStride();
    const Offscreen::PColorTypes type = target.GetColorType();
    if (target.GetColorDepth() == Offscreen::clrDepthRGBA && pixels) {
        const uint32 rgb = t_nBackground;
        // The pixels start as the background with alpha 0, for cairo to blend over. ctBGR swaps
        // the outer colour bytes: 0x112233 becomes 0x332211.
        const uint32 word = type == Offscreen::ctBGR ? ((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF)) : rgb;
        for (int32 y = 0; y < height; ++y) {
            uint32* row = reinterpret_cast<uint32*>(pixels + std::size_t(y) * stride);
            for (int32 x = 0; x < width; ++x)
                row[x] = word;
        }
    }
    return m_pCairoMgr->CreateImage(pixels, OffscreenColorDepthToCVGImageFormat(target.GetColorDepth()),
                                    OffscreenColorTypeToCVGImageColor(type), width, height, stride);
}

bool CCVGRenderer::Render()
{
    if (!m_pImgStream)
        return false;
    ICVGImageStream& stream = *m_pImgStream;
    for (;;) {
        uint8 code = 0;
        if (!stream.Read(code) || code >= IElement::kOperationCount) {
            PZ_CVG_LOG_OPERATION(PZ_CVG_ERR_READING, code);
            return false;
        }
        IElement* element = m_Elements.GetElement(static_cast<IElement::ERenderOperation>(code));
        if (!element) {
            PZ_CVG_LOG_OPERATION(PZ_CVG_ERR_HANDLING, code);
            return false;
        }
        // Two ways out of the loop meet below: a failed operation, or the stream's end after a
        // good one. Either counts as success when code is roEof; an image that stops after another
        // operation is an error even if that operation was drawn.
        if (element->Render(*m_pCairoMgr, stream) && !stream.IsEOF())
            continue;
        if (code == IElement::roEof)
            return true;
        PZ_CVG_LOG_OPERATION(PZ_CVG_ERR_PARSING, code);
        return false;
    }
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a plain cast would give 2 and -2.
int32 CCVGRenderer::Round(float v) { return static_cast<int32>(v < 0 ? v - 0.5f : v + 0.5f); }

bool CCVGRenderer::PostProcess(Offscreen& target, const CCVGMgr::TSize& size) const
{
    if (target.GetWidth() != Round(size.m_fXSize) || target.GetHeight() != Round(size.m_fYSize))
        System::Assert(false,
                       "rOffscreen.GetWidth() == PZ_ROUND( rSize.m_fXSize ) && rOffscreen.GetHeight() == PZ_ROUND( "
                       "rSize.m_fYSize )",
                       ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
    if (target.GetColorDepth() != Offscreen::clrDepthRGBA)
        return false;
    Offscreen::PLock lock(target);
    if (byte* pixels = target.GetImage())
        // The image's own extent and stride: a size that disagrees must not walk off its rows.
        PostProcessRows(pixels, target.GetWidth(), target.GetHeight(), target.GetStride(),
                        OffscreenColorTypeToCVGImageColor(target.GetColorType()));
    return true;
}

bool CCVGRenderer::PostProcess(byte* pixels, const CCVGMgr::TSize& size) const
{
    // Raw pixels come without a stride: rows are taken as packed, four bytes a pixel, in the
    // colour order of the manager in use.
    const int32 w = Round(size.m_fXSize), h = Round(size.m_fYSize);
    PostProcessRows(pixels, w, h, w * 4, m_pCairoMgr->GetImageColor());
    return true;
}

void CCVGRenderer::PostProcessRows(byte* pixels, int32 width, int32 height, int32 stride,
                                   CCairoMgr::EImageColor colour) const
{
    int32 bg[3];
    const uint32 background = t_nBackground;
    // Puts the background into the byte order of the pixels, so that bg[k] matches p[k].
    for (int k = 0; k < 3; ++k)
        bg[k] = colour == CCairoMgr::icBGR ? int32(background >> (16 - 8 * k) & 0xFF)
                                           : int32(background >> (8 * k) & 0xFF);
    for (int32 y = 0; y < height; ++y) {
        byte* row = pixels + std::size_t(y) * stride;
        for (int32 x = 0; x < width; ++x) {
            byte* p = row + 4 * x;
            const int32 a = p[3];
            // Alpha 0 has no colour to recover and would divide by zero; at 255 no background
            // shows through, and the formula would return the value unchanged.
            if (a == 0 || a == 255)
                continue;
            // Undoes cairo's premultiplication and takes out the background it blended in.
            for (int k = 0; k < 3; ++k) {
                // Blending gave p = (c * a + bg * (255 - a)) / 255, solved here for c, with a / 2
                // to round. For a 128, c 200 and bg 100 the stored value is 150, and (38250 + 64 -
                // 12700) / 128 gives 200 back.
                const int32 v = (p[k] * 255 + a / 2 + bg[k] * (a - 255)) / a;
                // Rounding in the stored value can push the result outside 0 to 255, the more so
                // the smaller the alpha.
                p[k] = static_cast<byte>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            // Transparent neighbours take this colour, so that filtering the edge does not
            // pull in the background.
            byte* neighbours[4] = {x > 0 ? p - 4 : nullptr, x + 1 < width ? p + 4 : nullptr,
                                   y > 0 ? p - stride : nullptr, y + 1 < height ? p + stride : nullptr};
            // The neighbour's alpha stays 0, so the loop skips it when it gets there. With several
            // partly transparent pixels around it, the last one visited sets its colour.
            for (byte* n : neighbours)
                if (n && n[3] == 0)
                    n[0] = p[0], n[1] = p[1], n[2] = p[2];
        }
    }
}

CCairoMgr::EImageFormat CCVGRenderer::OffscreenColorDepthToCVGImageFormat(Offscreen::PColorDepth depth)
{
    return depth == Offscreen::clrDepthRGBA ? CCairoMgr::ifARGB32 : CCairoMgr::ifInvalid;
}

CCairoMgr::EImageColor CCVGRenderer::OffscreenColorTypeToCVGImageColor(Offscreen::PColorTypes type)
{
    // Types other than ctBGR count as RGB, the same split as in CreateRenderSurface's fill, so the
    // background is removed in the order it was painted.
    return type == Offscreen::ctBGR ? CCairoMgr::icBGR : CCairoMgr::icRGB;
}

} // namespace pz
