// The drawing of a signpost image: the adjustable render loop that lets the bitmap take the width
// the sign needs, and the render passes (measure, fit, draw) with the frame, the vertical
// placement of the rows and the walk over the items.
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Icon/BitmapImpl.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/IO/Log.h>
#include <Renderer/IFontRenderer.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qorImpl {

namespace {

// Thick-border pieces: top-left, top-right, bottom-left, bottom-right, top, bottom, left, right,
// centre.
constexpr unsigned kBorderPieces[9] = {24266, 24267, 24260, 24261, 24265, 24259, 24263, 24264, 24262};

// Asked until a primary screen answers, then kept for the process.
int g_nScreenDpi = 0;

// A density of the bitmap itself wins, then the one kept from the primary screen, then 96. The 96
// is not stored in g_nScreenDpi, so a later call asks for the screen again.
int ResolveDpi(const qor::IAdjustableBitmap& bitmap)
{
    const int own = bitmap.getDpi();
    if (own >= 1)
        return own;
    if (g_nScreenDpi < 1)
        if (const CScreen* screen = SDK::GetPrimaryScreen()) {
            const int dpi = screen->GetDPI();
            if (dpi >= 1)
                g_nScreenDpi = dpi;
        }
    return g_nScreenDpi >= 1 ? g_nScreenDpi : 96;
}

// The bitmap's pixels under the draw context for one drawing stage; detached and released on
// every way out.
class TDrawAccess {
public:
    TDrawAccess(qor::IBitmap& bitmap, pz::SoftDrawContext32& dc) : m_Bitmap(bitmap), m_Dc(dc) {}
    ~TDrawAccess()
    {
        // The context lets go of the pixels before end() closes the bitmap's access to them; the
        // other order would leave it attached to memory that has already been given back.
        if (m_bAttached)
            m_Dc.Detach(false);
        if (m_bBegun)
            m_Bitmap.end();
    }
    TDrawAccess(const TDrawAccess&) = delete;
    TDrawAccess& operator=(const TDrawAccess&) = delete;
    // False without pixels or when they cannot be taken in.
    bool Attach(pz::Offscreen::PColorDepth depth)
    {
        void* pixels = m_Bitmap.begin();
        // Set before the pixels are checked, so that the destructor pairs begin() with end() also
        // when Attach fails on a null pointer or an empty size.
        m_bBegun = true;
        const qor::SizeType<int> size = m_Bitmap.size();
        if (!pixels || size.width <= 0 || size.height <= 0)
            return false;
        const pz::Offscreen::POffscreenInfo info(size.width, size.height, depth,
                                                 icon::Service::getColorType(m_Bitmap), m_Bitmap.alignment(),
                                                 pz::Offscreen::POffscreenInfo::TableSizeOf(depth) > 0);
        m_bAttached = m_Dc.Attach(static_cast<const byte*>(pixels), info);
        // The pen and brush live in a saved state, which a fresh context lacks.
        return m_bAttached && m_Dc.Init() && m_Dc.Save();
    }

private:
    qor::IBitmap& m_Bitmap;
    pz::SoftDrawContext32& m_Dc;
    bool m_bBegun = false, m_bAttached = false;
};

// A colour's bytes in the memory order of colour type 0, alpha last.
void Bytes(uint32_t colour, float (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<float>((colour >> (8 * i)) & 0xFFu);
}

// Clamps to 0..255 and drops the fraction, so 254.9 becomes 254 and -3 becomes 0.
uint8_t Saturate(float v)
{
    return static_cast<uint8_t>(v <= 0.0f ? 0 : v >= 255.0f ? 255 : static_cast<int>(v));
}

} // namespace

// Fills a bitmap of fixed size: the bitmap is wrapped as adjustable, and symbolOnly makes the loop
// return after its first attempt, before adjustSize is reached.
int CSignpostIcon::Render(qor::IBitmap& bitmap) const
{
    icon::CAdjustableBitmapImpl adjustable(bitmap);
    TSignpostRenderParameters parameters;
    parameters.symbolOnly = true;
    return Render(adjustable, &parameters);
}

int CSignpostIcon::Render(qor::IAdjustableBitmap& bitmap, const void* parameters) const
{
    // The image lives in its record, never as a const object; a render only updates its layout.
    return const_cast<CSignpostIcon*>(this)->RenderAdjustable(bitmap, parameters);
}

// Measures at the bitmap's present size, asks the bitmap for the width found, and measures again
// while the answer changes the height. The last call of RenderSignpost then draws with the rows
// and text height that the last measurement left in the members. Returns 0 or a negative code.
int CSignpostIcon::RenderAdjustable(qor::IAdjustableBitmap& bitmap, const void* parameters)
{
    m_bCompactionAllowed = true;
    if (bitmap.size().height < 1)
        return -15;
    SetDpi(static_cast<unsigned>(ResolveDpi(bitmap)));
    bool symbolOnly = false;
    // What the untyped parameters point at depends on this flag: a uint32_t for road info, a
    // TSignpostRenderParameters otherwise. Null is accepted in both cases and gives 0 or the
    // defaults. The road info branch leaves the text heights alone; RenderSignpost fills them in
    // if they are still 0.
    if (m_bRoadInfo) {
        m_nRoadInfoValue = parameters ? *static_cast<const uint32_t*>(parameters) : 0;
    } else {
        const TSignpostRenderParameters defaults;
        const TSignpostRenderParameters& p =
            parameters ? *static_cast<const TSignpostRenderParameters*>(parameters) : defaults;
        SetBorderSizePx(p.borderWidth > 0 ? static_cast<double>(p.borderWidth) : 0.0, p.thickBorder, m_bNoBorder);
        m_nMaxRows = static_cast<unsigned char>(std::max(0, std::min(p.maxRows, 5)));
        m_nSecondTextHeight = static_cast<unsigned>(Mm(1.0f));
        m_nBaseTextHeight = m_nCurrentTextHeight = static_cast<unsigned>(Mm(2.5f));
        symbolOnly = p.symbolOnly;
    }

    // Every return after this point goes through here, so that no forced size outlives the call;
    // without one RenderSignpost falls back to the bitmap's own size. In the last call the drawing
    // runs as the argument, before the sizes are cleared.
    auto finish = [this](int result) {
        m_nForcedWidth = m_nForcedHeight = 0;
        return result;
    };
    qor::SizeType<int> size = bitmap.size();
    int adjustedWidth = 0, needed = 0;
    for (int cycle = 0;; ++cycle) {
        const int measuredHeight = size.height;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Zero is what makes RenderSignpost choose measuring over drawing, so it has to be
            // reset before each attempt.
            m_nNeededWidth = 0;
            m_nForcedWidth = size.width;
            m_nForcedHeight = size.height;
            m_Rows.clear();
            const int result = RenderSignpost(bitmap, symbolOnly);
            if (result != 0 || symbolOnly)
                return finish(result);
            // Only an attempt that switched compaction off is repeated, once, without it.
            if (m_bCompactionAllowed)
                break;
        }
        needed = m_nNeededWidth;
        if (needed == 0)
            return finish(-21);
        // The bitmap has already answered with this width, so it is not asked again and its
        // present size is taken.
        if (needed == adjustedWidth) {
            size = bitmap.size();
        } else {
            size = bitmap.adjustSize({needed, size.height});
            adjustedWidth = size.width;
        }
        // Rows and text height were worked out for measuredHeight. If the bitmap was 64 high and
        // answers with 48, they no longer hold and another cycle measures at 48; with the height
        // unchanged the layout can be drawn.
        if (size.height == measuredHeight || cycle + 1 >= kMaxRenderCycles)
            break;
    }
    // The last answered size, also when the cycles stopped at their bound.
    m_nForcedWidth = size.width;
    m_nForcedHeight = size.height;
    // A value other than 0 switches RenderSignpost to the draw stage. The bitmap may have granted
    // less than was asked: 300 needed and 240 answered gives 240.
    m_nNeededWidth = std::min(size.width, needed);
    return finish(RenderSignpost(bitmap, false));
}

// Gives a piece of the thick border the sign's own two colours in place. Translucent pixels take
// the border colour, opaque ones a mix of border and background according to how near they are to
// either colour of the design. A piece without pixels or of another depth is left as it is.
void CSignpostIcon::RecolourBorderPiece(pz::Offscreen& piece, uint32_t border, uint32_t background)
{
    uint8_t* bits = piece.GetImage();
    if (!bits || piece.GetColorDepth() != pz::Offscreen::clrDepthRGBA)
        return;
    const bool swap = piece.GetColorType() != 0;
    float b[4], g[4];
    Bytes(border, b);
    Bytes(background, g);
    for (int y = 0; y < piece.GetHeight(); ++y) {
        uint8_t* p = bits + static_cast<ptrdiff_t>(y) * piece.GetStride();
        for (int x = 0; x < piece.GetWidth(); ++x, p += 4) {
            // The colour bytes are in the order of colour type 0; for the other types the first
            // and third channel of the pixel change places.
            const int r0 = swap ? 2 : 0, r2 = swap ? 0 : 2;
            const uint8_t alpha = p[3];
            if (alpha < 255) {
                p[r0] = static_cast<uint8_t>(b[0]);
                p[1] = static_cast<uint8_t>(b[1]);
                p[r2] = static_cast<uint8_t>(b[2]);
                // The pixel's own alpha scales the border's: 51 with a border alpha of 128 gives
                // 0.2 * 128 = 25.6, stored as 25. At 0 the pixel stays fully transparent, though
                // its colour has been replaced.
                if (alpha > 0)
                    p[3] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(alpha) / 255.0f * b[3]));
                continue;
            }
            const float c0 = p[r0], c1 = p[1], c2 = p[r2];
            // The share of the border colour, as the mean of three channel estimates. A design
            // pixel of 248, 240, 120 gives (1 + 1 + 1) / 3 = 1, pure border; 96, 40, 152 gives 0,
            // pure background.
            const float t = ((c0 - 96.0f) / 152.0f + (c1 - 40.0f) / 200.0f - (c2 - 152.0f) / 32.0f) / 3.0f;
            // Pixels far from the design's colours give t outside 0..1: each channel saturates
            // instead of wrapping round its byte.
            p[r0] = Saturate(b[0] * t + g[0] * (1.0f - t));
            p[1] = Saturate(b[1] * t + g[1] * (1.0f - t));
            p[r2] = Saturate(b[2] * t + g[2] * (1.0f - t));
            p[3] = Saturate(b[3] * t + g[3] * (1.0f - t));
        }
    }
}

// Fills the whole width by height area, so it has to run before the items are drawn. The thin
// border is made of plain boxes, the thick one of nine stretched icons; false means that a piece
// could not be created or rendered, with the earlier pieces already drawn.
bool CSignpostIcon::DrawFrame(pz::SoftDrawContext32& dc, int width, int height, uint32_t border,
                              uint32_t background)
{
    const int b = m_nBorderWidth;
    if (!m_bThickBorder) {
        // With no room inside the border the whole area takes the border colour. This also keeps
        // the bands below from overlapping: they need a height of more than 2 * b.
        if (width - 2 * b <= 0 || height - 2 * b <= 0) {
            FillBox(dc, 0, 0, width, height, border);
            return true;
        }
        // Each pixel once: the four bands, then the inside.
        FillBox(dc, 0, 0, width, b, border);
        FillBox(dc, 0, height - b, width, height, border);
        // The side bands leave the corners to the top and bottom ones. At 100 by 50 with a border
        // of 4, this one covers x 0 to 4 and y 4 to 46.
        FillBox(dc, 0, b, b, height - b, border);
        FillBox(dc, width - b, b, width, height - b, border);
        FillBox(dc, b, b, width - b, height - b, background);
        return true;
    }
    const int innerW = width - 2 * b, innerH = height - 2 * b;
    struct TPlace {
        int x, y, w, h;
    } const places[9] = {
        {0, 0, b, b},          {width - b, 0, b, b}, {0, height - b, b, b}, {width - b, height - b, b, b},
        {b, 0, innerW, b},     {b, height - b, innerW, b}, {0, b, b, innerH}, {width - b, b, b, innerH},
        {b, b, innerW, innerH},
    };
    // The index ties each place to the icon at the same position in kBorderPieces, so the two
    // tables must keep one order. Edges and centre without a positive size are skipped.
    for (int i = 0; i < 9; ++i) {
        const TPlace& at = places[i];
        if (at.w <= 0 || at.h <= 0)
            continue;
        pz::Offscreen piece;
        // Created in the colour type of the target, which RecolourBorderPiece reads to find the
        // channels and the copy below relies on.
        if (!piece.Create(at.w, at.h, pz::Offscreen::clrDepthRGBA, dc.GetColorType(), dc.GetInfo().GetPadding()))
            return false;
        // The pieces are stretched to sizes that no other icon uses: caching them would only push
        // other icons out.
        m_pService->SetNoCache(true);
        const int drawn = m_pService->Render(piece, icon::IconImpl(kBorderPieces[i]));
        // Switched back before the result is looked at, so that a failed piece does not leave
        // caching off for the service's other icons.
        m_pService->SetNoCache(false);
        if (drawn != 0)
            return false;
        RecolourBorderPiece(piece, border, background);
        dc.BitBlt(at.x, at.y, at.w, at.h, piece, 0, 0, pz::Offscreen::ropCopy);
    }
    return true;
}

// Both strings are measured with the font as it is set now. On equal widths the earlier string
// stays.
void CSignpostIcon::KeepWidestRowString(pz::FontRenderer* font)
{
    if (GetTextWidth(m_RowString, font) > GetTextWidth(m_WidestRowString, font))
        m_WidestRowString = m_RowString;
}

// One run of the loop: in the draw stage a single pass onto the bitmap, otherwise a measure pass
// and a fit pass that leave the result in m_nNeededWidth and m_Rows. Returns -11 without signpost,
// icon service or font, -15 for a bitmap it cannot use or a drawing without filled rows, and -36
// when an item or the symbol fails.
int CSignpostIcon::RenderSignpost(qor::IBitmap& bitmap, bool symbolOnly)
{
    const eRenderStage stage = m_nNeededWidth != 0 ? eDraw : eMeasure;
    pz::FontRenderer* font = nullptr;
    if (CMapView* view = SDK::GetPrimaryMapView())
        if (renderer::IFontRenderer* shared = view->GetFontRenderer()) {
            font = shared->GetInternalFontRenderer();
            if (!font)
                return -11;
        }
    if (!font)
        font = SDK::GetFontRenderer();
    if (!m_pSignpost || !m_pService || !font)
        return -11;

    const qor::SizeType<int> size = bitmap.size();
    // The forced size counts only when both sides are set; it lets the layout be worked out for a
    // size other than the bitmap's.
    const int w = m_nForcedWidth != 0 && m_nForcedHeight != 0 ? m_nForcedWidth : size.width;
    const int h = m_nForcedWidth != 0 && m_nForcedHeight != 0 ? m_nForcedHeight : size.height;
    const pz::Envelope<int> area(0, 0, w, h, false);
    const pz::Offscreen::PColorDepth depth = icon::Service::getColorDepth(bitmap);
    if (depth == 0)
        return -15;
    pz::FontRenderer::PFontRestore restore(font);

    // Only measuring starts again from the base text height. Drawing must keep the height that the
    // measurement settled on, or the text would no longer match the row widths.
    if (stage != eDraw) {
        if (m_nBaseTextHeight == 0) {
            m_nSecondTextHeight = static_cast<unsigned>(Mm(1.0f));
            m_nBaseTextHeight = static_cast<unsigned>(Mm(2.5f));
        }
        if (m_nBorderWidth == 0 && !m_bNoBorder)
            SetBorderSizePx(0.0, m_bThickBorder, false);
        m_nCurrentTextHeight = m_nBaseTextHeight;
    }
    font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));

    if (stage != eDraw) {
        m_Rows.clear();
        // At 32 high and 65 wide the rows are planned; anything smaller leaves them empty, so a
        // later draw stage finds k == 0 and returns -15.
        if (h >= 32 && w > 64) {
            ClearRowString();
            m_WidestRowString = pz::StringW();
            // The record is put in order before the space is divided, and the flag keeps that from
            // being repeated for each attempt.
            CSignpostDetails* record = const_cast<CSignpostDetails*>(m_pSignpost);
            if (!record->IsNormalized())
                record->Normalize();
            ProcessAvailableSpace(area, font, m_Rows);
        }
    }

    pz::SoftDrawContext32 dc;
    // Declared after dc and therefore destroyed before it, so that the detaching still finds a
    // living context.
    TDrawAccess access(bitmap, dc);
    if (stage == eDraw || symbolOnly) {
        if (!access.Attach(depth))
            return -15;
        // The layout size may be larger than the real bitmap; the clip ends at the smaller of the
        // two, so nothing is drawn past the pixels.
        pz::Envelope<int> clip(0, 0, std::min(w, size.width), std::min(h, size.height), false);
        dc.SetClipRect(&clip);
        dc.SetInterpolationQuality(pz::DrawContext::PQuality(1));
    } else if (!dc.pz::Offscreen::Create(1, 1, pz::Offscreen::clrDepthRGBA, icon::Service::getColorType(bitmap),
                                         bitmap.alignment()) ||
               !dc.Init() || !dc.Save()) {
        // Measuring draws nothing; the pictures the fit stage renders take this colour order.
        return -15;
    }
    if (symbolOnly) {
        pz::Offscreen picture;
        if (!picture.Create(w, h, pz::Offscreen::clrDepthRGBA, dc.GetColorType(), dc.GetInfo().GetPadding()) ||
            m_pService->Render(picture, icon::IconImpl(kSymbolIcon)) != 0)
            return -36;
        dc.AlphaBlendBlt(0, 0, w, h, picture, 0, 0, 1.0f);
        return 0;
    }

    const int m = GetMargin();
    int fitPasses = 1;
    bool extraSpread = false;
    // The bound is read anew each time round: normally measure then fit, and when the fit pass
    // below turns into a measuring one, fitPasses becomes 2 and a third pass fits again.
    for (int pass = 0; pass < (stage == eDraw ? 1 : 1 + fitPasses); ++pass) {
        eRenderStage passStage = stage == eDraw ? eDraw : pass == 0 ? eMeasure : eFit;
        const uint32_t border = m_pSignpost->HasBorderColor() ? m_pSignpost->GetBorderColor() : kBlack;
        const uint32_t background = m_pSignpost->HasBackgroundColor() ? m_pSignpost->GetBackgroundColor() : kWhite;
        m_nBackgroundColor = background;
        if (passStage == eDraw && !m_bNoBorder)
            DrawFrame(dc, w, h, border, background);

        int zero = 0;
        // The height of the rows with no extra spacing. The spacing is passed as a variable
        // because the call takes a reference and may change it.
        const int h0 = AdjustLineHeight(font, m_Rows, zero);
        int y = m;
        if (passStage != eMeasure) {
            int k = 0;
            for (TSIRowDescriptor& row : m_Rows) {
                if (row.plainItemKind == 1 && row.roadCodes == 0)
                    row.plainItemKind = 0;
                k += row.IsEmpty() ? 0 : 1;
            }
            const int rest = std::abs(h) - (h0 + 2 * m);
            // Each row has the spread above and below it, and the spare height goes to the k - 1
            // gaps between rows, two spreads to a gap. With 30 spare pixels three rows get 30 / 4
            // = 7. A single row would divide by zero and gets 30 / 2 = 15 instead.
            int spread = std::max(0, k == 0 ? rest / -2 : rest / (k == 1 ? 2 : 2 * k - 2));
            if (passStage == eDraw && k == 0)
                return -15;
            const int before = spread;
            const int h1 = AdjustLineHeight(font, m_Rows, spread);
            if (passStage == eFit || std::abs(h) >= 2 * m + h1) {
                y = std::max(0, std::abs(h) / 2 - h1 / 2);
            } else {
                // Not all rows fit: centred on those that do, from the top.
                int p = m, s = 0;
                for (const TSIRowDescriptor& row : m_Rows) {
                    if (row.IsEmpty())
                        continue;
                    // Example with h 100, margin 5, rows 30 high, no gap below and a spacing of 2:
                    // p is 39 and then 73, where another 30 would pass 100. The walk stops with s
                    // at 64, and y becomes 50 - 32 = 18. The next row is assumed to be as high as
                    // the present one.
                    p += row.height + row.gapBelow + 2 * row.spacing;
                    s += row.height + row.gapBelow + row.spacing;
                    if (std::abs(h) < p + row.height + row.gapBelow)
                        break;
                }
                y = std::max(0, std::abs(h) / 2 - s / 2);
            }
            if (passStage == eFit && spread != before && !extraSpread) {
                // The rows grew into the spare height: measured again at it, then fitted again.
                extraSpread = true;
                passStage = eMeasure;
                ++fitPasses;
            }
        }

        int sides = 0;
        bool done = false;
        const int result = RenderItems(dc, font, area, y, passStage, sides, done);
        // When done is set in a measuring stage the needed width is not brought up to date; the
        // caller sees that compaction was switched off and starts the attempt again.
        if (done || passStage == eDraw)
            return result;

        const int dot = GetTextWidth(pz::StringW(u"."), font);
        const int q = Mm(0.25f);
        int widest = 0;
        for (TSIRowDescriptor& row : m_Rows) {
            if (row.contentWidth > 0) {
                // Turns the last pen position into a width by taking off the start of the row and
                // the gap after the last item, then adds the side insets back. A pen at 215 with a
                // dot of 3 and a left edge of 12 gives 200, and 204 for side 1 with q at 2.
                row.contentWidth = std::max(0, row.contentWidth - dot - row.innerLeft) +
                                   (row.side == 1 ? 2 * q : row.side == 3 ? q : 0);
            }
            widest = std::max(widest, row.contentWidth);
        }
        m_nNeededWidth = widest + 2 * m;
        // Only after measuring, so that the fit pass that follows works with the final text
        // height.
        if (passStage == eMeasure)
            ShrinkText(font, area, sides);
    }
    // Measuring leaves the needed width for the loop; the next call of the loop resets it.
    return 0;
}

// Walks the items in order, opens the next row descriptor when the row number changes, and hands
// each item to the method for its type. y is the top of the first row. done tells the caller to
// stop at once with the returned code; sides reports the widest inset that any row asked for.
int CSignpostIcon::RenderItems(pz::SoftDrawContext32& dc, pz::FontRenderer* font, const pz::Envelope<int>& area,
                               int y, eRenderStage stage, int& sides, bool& done)
{
    const int w = area.right - area.left, h = std::abs(area.bottom - area.top);
    const int m = GetMargin();
    const int q = Mm(0.25f);
    const int dot = GetTextWidth(pz::StringW(u"."), font);
    const uint32_t textColour = m_pSignpost->HasTextColor() ? m_pSignpost->GetTextColor() : kBlack;
    const qor::IList<qor::ISignpostItem>& items = m_pSignpost->GetItems();
    // Rows this pass set up: only their pen positions say anything of their width.
    std::vector<bool> visited(m_Rows.size(), false);
    int current = -1, rowNumber = -1, shown = 0;
    bool mergedOpen = false;
    int roadCodes = 0, pictograms = 0, exitNumbers = 0, texts = 0;
    for (int i = 0; i < items.GetCount(); ++i) {
        const qor::ISignpostItem* item = items.GetItem(i);
        if (!item || item->GetType() == 5)
            continue;
        // A merged row takes in items of several row numbers, so a change of number does not end
        // it while mergedOpen holds.
        if (current < 0 || (item->GetRow() != rowNumber && !mergedOpen)) {
            if (current >= 0) {
                const TSIRowDescriptor& previous = m_Rows[static_cast<size_t>(current)];
                // Rows are marked as placed in the fit and draw stages only. While measuring, y
                // therefore stays put and each row is tested against the full height by itself.
                if (previous.placed)
                    y += previous.height + previous.gapBelow + 2 * previous.spacing;
                if (!previous.IsEmpty())
                    ++shown;
                if (shown >= m_nMaxRows || shown >= static_cast<int>(m_Rows.size()))
                    break;
            }
            // The sign has more rows than were planned. The rest is left out and logged, and the
            // pass still counts as a success.
            if (current + 1 >= static_cast<int>(m_Rows.size())) {
                pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "SDK")
                    .LogA("<%s><%s> Signpost icon layout problem. Bitmap size: %d, %d, text %s", "SDK", PZ_FUNC_NAME,
                          w, h, pz::StringA(pz::StringW(item->GetText().GetData())).GetPtr());
                break;
            }
            ++current;
            roadCodes = pictograms = exitNumbers = texts = 0;
            TSIRowDescriptor& row = m_Rows[static_cast<size_t>(current)];
            visited[static_cast<size_t>(current)] = true;
            mergedOpen = row.merged;
            if (stage == eMeasure)
                row.iconHeight = 0;
            if (stage != eDraw) {
                row.textColor = textColour;
                row.highlightFillColor = kWhite;
                row.contentWidth = 0;
            }
            row.rowLeft = row.innerLeft = m;
            row.rowRight = row.innerRight = w - m;
            // Uses the width kept from the last measurement, which is why drawing does not clear
            // it above. With w 400, a margin of 10 and content of 300, the row moves in by (380 -
            // 300) / 2 = 40 on both sides.
            if (stage == eDraw && row.contentWidth < w - 2 * m) {
                const int centre = ((w - 2 * m) - row.contentWidth) / 2;
                row.innerLeft += centre;
                row.innerRight -= centre;
            }
            if (row.side == 1) {
                row.innerLeft += q;
                row.innerRight -= q;
            } else if (row.side == 3) {
                row.innerRight -= q;
            }
            row.penX = row.innerLeft;
            row.iconsPlaced = 0;
            row.placed = false;
            // Cleared only after the insets above have used the value of the previous pass. The
            // fit stage keeps it for the drawing that follows.
            if (stage != eFit)
                row.side = 0;
            if (stage == eDraw) {
                // A row that would pass the lower edge is not started, and it ends the pass:
                // drawing returns with what is already there, the other stages leave the loop and
                // go on to the clean-up below.
                if (h < y + row.height + row.gapBelow) {
                    done = true;
                    return 0;
                }
            } else {
                // The string still holds the previous row here, so it is compared before it is
                // cleared. The last row has no successor and is compared in ShrinkText.
                KeepWidestRowString(font);
                ClearRowString();
                if (h < y + row.height + row.gapBelow)
                    break;
            }
        }
        rowNumber = item->GetRow();
        TSIRowDescriptor& row = m_Rows[static_cast<size_t>(current)];
        font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
        const int penBefore = row.penX;
        const int type = item->GetType();
        // Points at the row's counter for the item's kind, and stays null when the row has no
        // place left for that kind, in which case the item is passed over.
        uint8_t* count = nullptr;
        bool ok = true;
        if (type == 2) {
            if (roadCodes < row.roadCodes) {
                ++roadCodes;
                count = &row.roadCodes;
                ok = RenderRoadCode(*item, y, area, row, dc, font, stage);
            }
        } else if (type == 6) {
            if (pictograms < row.pictograms) {
                ++pictograms;
                count = &row.pictograms;
                ok = RenderPictogram(*item, y, area, row, dc, font, stage);
            }
        } else if (type == 4) {
            if (exitNumbers < row.exitNumbers) {
                ++exitNumbers;
                count = &row.exitNumbers;
                ok = RenderExitNumber(*item, y, area, row, m_nBackgroundColor, dc, font, stage);
            }
        } else if (texts < row.texts) {
            ++texts;
            count = &row.texts;
            ok = RenderText(*item, y, area, row, dc, font, stage);
        }
        if (!ok) {
            done = true;
            return -36;
        }
        // A pen that has not moved means that the item found no room. In the fit stage it is then
        // taken off the row's counter, so the draw stage attempts one item fewer of that kind.
        const bool advanced = row.penX != penBefore;
        if (count && stage == eFit && !advanced) {
            *count = static_cast<uint8_t>(*count - 1);
            const bool isText = count == &row.texts;
            if ((!isText && type == 2 && row.merged && mergedOpen && row.texts > 0) ||
                (isText && row.merged && row.texts == 0)) {
                // The merged row cannot show what it took in: measured again without merging.
                m_bCompactionAllowed = false;
                done = true;
                return 0;
            }
        }
        // A merged row closes with its first text, or, when it has no texts at all, once all its
        // icons have been taken. The next item with another row number then opens a new row.
        if (mergedOpen) {
            if (count == &row.texts)
                mergedOpen = false;
            else if (row.textTotal == 0 && roadCodes + pictograms + exitNumbers >= row.iconTotal)
                mergedOpen = false;
        }
        if (advanced) {
            row.penX += dot;
            if (stage != eMeasure)
                row.placed = true;
        } else {
            font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
        }
        if (stage != eDraw) {
            // Side 1 insets both edges and side 3 only the right one, so 1 outranks 3 and is not
            // overwritten by a later row.
            if (row.side == 1)
                sides = 1;
            else if (row.side == 3 && sides == 0)
                sides = 3;
            m_RowString = m_RowString + u".";
            // A pen position that still includes the left edge and the closing gap; RenderSignpost
            // takes both off after the walk.
            row.contentWidth = std::max(row.contentWidth, row.penX);
        }
    }
    for (size_t r = 0; r < m_Rows.size(); ++r)
        if (!visited[r] && stage != eDraw)
            m_Rows[r].contentWidth = 0;
    return 0;
}

// Lowers the text height in steps of q until the widest row string and all row heights fit the
// area inside the margins, but not below the base height. The result stays in m_nCurrentTextHeight
// and in the font for the passes that follow.
void CSignpostIcon::ShrinkText(pz::FontRenderer* font, const pz::Envelope<int>& area, int sides)
{
    KeepWidestRowString(font);
    if (m_nCurrentTextHeight <= m_nBaseTextHeight)
        return;
    const int m = GetMargin();
    const int q = Mm(0.25f);
    const int available = std::abs(area.right - area.left) - 2 * m - (sides == 1 ? 2 * q : sides == 3 ? q : 0);
    const int height = std::abs(area.bottom - area.top) - 2 * m;
    auto fits = [&]() {
        int zero = 0;
        return GetTextWidth(m_WidestRowString, font) <= available && AdjustLineHeight(font, m_Rows, zero) <= height;
    };
    if (fits() && sides == 0)
        return;
    for (;;) {
        // A step can jump over the base height, so it is put back here: from 15 with q at 2 and a
        // base of 10 the heights are 13, 11 and 9, and the text ends at 10.
        if (m_nBaseTextHeight >= m_nCurrentTextHeight) {
            m_nCurrentTextHeight = m_nBaseTextHeight;
            break;
        }
        if (fits())
            break;
        // The height is unsigned: taking 2 from 1 would wrap to a huge value, so it stops at 0.
        m_nCurrentTextHeight = m_nCurrentTextHeight > static_cast<unsigned>(q) ? m_nCurrentTextHeight - q : 0;
        font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
    }
    // Needed for the way out at the base height, where the font was last set to the smaller height
    // of the step before.
    font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
}

} // namespace qorImpl
