// The route terrain profile picture: the elevation chart with its height grid and climb sections,
// the surface, road-type and steepness strips under it, the summary, cursor or interval texts, and
// the highlight of the cursor's or interval's places; and the hit test over the same layout.
//
//   y 0        header: texts at y 20 and 40, climb slopes at y 50
//   B - C      chart top          (B = H - 90, C = ((H - 140) / 4) * 4)
//   B          baseline
//   H - 85     surface strip      to H - 60
//   H - 55     road-type strip    to H - 30
//   H - 25     steepness strip    to the bottom
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Coordinates.h>
#include <API/OpenGLContext.h>
#include <API/RenderSettings.h>
#include <API/RouteTerrainProfile.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Renderer/IFontRenderer.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qorImpl {

namespace {

// Below it the chart is less than 4 pixels high and its grid step 0.
constexpr int kMinProfileHeight = 144;
constexpr int kTextSize = 12;
constexpr unsigned int kProfileIcon = 6008;

constexpr int32 kBlack = int32(0xFF000000u);
constexpr int32 kChartGrey = int32(0xFF969696u);
constexpr int32 kHeaderText = int32(0xFF0000C8u);
// Alpha 0 writes opaquely: the cursor line is an opaque light grey.
constexpr int32 kCursorLine = int32(0x00C8C8C8u);
constexpr int32 kIntervalShade = int32(0x64C8C8C8u);

// ShowLandmark, Overlap and NoFading.
constexpr int kHighlightOptions = 0x19;

uint32_t ClimbColour(qor::EClimbGrade grade)
{
    switch (grade) {
    case qor::EClimbGrade::CategoryHC:
        return 0x640000FFu;
    case qor::EClimbGrade::Category1:
        return 0x64FF00FFu;
    case qor::EClimbGrade::Category2:
        return 0x6400AAFFu;
    case qor::EClimbGrade::Category3:
        return 0x6400FFFFu;
    case qor::EClimbGrade::Category4:
        return 0x6400FF00u;
    }
    return 0x00000000u;
}

struct TStripStyle {
    uint32_t fill;
    const char16_t* label;
};

constexpr TStripStyle kUnknownStrip = {0xFF000000u, u"Unknown"};

constexpr TStripStyle kSurfaceStyles[] = {
    {0xFF878787u, u"Asphalt"},
    {0xFFCDCDCDu, u"Paved"},
    {0xFF0052A4u, u"Unpaved"},
};

constexpr TStripStyle kRoadTypeStyles[] = {
    {0xFF0080FFu, u"Motorway"}, {0xFF00FAFAu, u"State road"}, {0xFF878787u, u"Road"},
    {0xFFC0C0C0u, u"Street"},   {0xFFFFFFFFu, u"Cycleway"},   {0xFF0055AAu, u"Path"},
    {0xFF003F7Du, u"Single track"},
};

// The texts name the classes of the ten boundaries -16, -10, -7, -4, -1, 1, 4, 7, 10, 16.
constexpr TStripStyle kSteepStyles[] = {
    {0xFF00A000u, u" < -16%"}, {0xFF00C800u, u"-16% -10%"}, {0xFF00EC00u, u"-10% -7%"}, {0xFF4FFF4Fu, u"-7% -4%"},
    {0xFF80FF80u, u"-4% -1%"}, {0xFFFF8000u, u"-1% 1%"},     {0xFFA0D2FFu, u"1% 4%"},     {0xFF0080FFu, u"4% 7%"},
    {0xFF006EDCu, u"7% 10%"},  {0xFF0000FAu, u"10% 16%"},   {0xFF0000B4u, u"> 16%"},
};

template <size_t N> const TStripStyle& StyleOf(const TStripStyle (&styles)[N], int32_t value)
{
    return value >= 0 && size_t(value) < N ? styles[value] : kUnknownStrip;
}

// The route's length in metres: both distance parts of its record.
uint32_t RouteLength(const qor::IRoute& route)
{
    const qor::TimeDistance td = route.GetTimeDistance(true);
    return td.unrestrictedDistance + td.restrictedDistance;
}

// The column of distance s on a picture Wv wide over a route of length L (not 0).
int SectionX(int32_t s, int viewportWidth, uint32_t L)
{
    const uint64_t x = uint64_t(uint32_t(s)) * uint64_t(uint32_t(viewportWidth)) / uint64_t(L);
    return x > uint64_t(INT_MAX) ? INT_MAX : int(x);
}

// The UTF-16 form of a printf text; the formats here make ASCII only.
pz::StringW Format(const char* format, ...)
{
    char buffer[160];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::u16string text;
    for (int i = 0; i < n && i < int(sizeof buffer) - 1; ++i)
        text.push_back(char16_t(static_cast<unsigned char>(buffer[i])));
    return pz::StringW(text.c_str());
}

// The chart's text pen: the view's text renderer at size 12, regular; without one no text is drawn.
class TProfileText {
public:
    TProfileText(pz::FontRenderer* font, pz::Offscreen& target) : m_font(font), m_target(target), m_restore(font)
    {
        if (!m_font)
            return;
        const pz::FontRenderer::PCachedFont* current = m_font->m_pCurFont;
        if (!current || current->nSize != kTextSize || current->nStyle != pz::FontRenderer::fsRegular)
            if (!m_font->SetFont(m_font->m_pCurFont, kTextSize, pz::FontRenderer::fsRegular))
                m_font = nullptr;
    }
    int Width(const pz::StringW& text) const
    {
        return m_font ? m_font->GetTextWidthFT_(text.GetPtr(), -1, -1, nullptr, nullptr, nullptr, nullptr) : 0;
    }
    // Baseline starting at (x, y).
    void Draw(const pz::StringW& text, int x, int y, int32 colour) const
    {
        if (m_font)
            m_font->DrawText(text.GetPtr(), x, y, 0.0f, m_target, colour, 0, 0, pz::Envelope<int>(0, 0, 0, 0, false),
                             false);
    }
    void Centred(const pz::StringW& text, int width, int y, int32 colour) const
    {
        Draw(text, (width - Width(text)) / 2, y, colour);
    }

private:
    pz::FontRenderer* m_font;
    pz::Offscreen& m_target;
    pz::FontRenderer::PFontRestore m_restore;
};

// The bitmap's pixels under the draw context while the picture is drawn; detached and released on
// every way out once taken.
class TProfileCanvas {
public:
    TProfileCanvas(qor::IBitmap& bitmap, pz::SoftDrawContext32& dc) : m_bitmap(bitmap), m_dc(dc) {}
    ~TProfileCanvas()
    {
        if (m_attached)
            m_dc.Detach(false);
        if (m_begun)
            m_bitmap.end();
    }
    TProfileCanvas(const TProfileCanvas&) = delete;
    TProfileCanvas& operator=(const TProfileCanvas&) = delete;
    bool Attach(int width, int height, pz::Offscreen::PColorTypes type)
    {
        void* pixels = m_bitmap.begin();
        m_begun = true;
        if (!pixels)
            return false;
        const pz::Offscreen::POffscreenInfo info(width, height, pz::Offscreen::clrDepthRGBA, type, 1, false);
        m_attached = m_dc.Attach(static_cast<const byte*>(pixels), info);
        return m_attached && m_dc.Init() && m_dc.SetClipRect(nullptr) && m_dc.Save();
    }

private:
    qor::IBitmap& m_bitmap;
    pz::SoftDrawContext32& m_dc;
    bool m_begun = false, m_attached = false;
};

void NullPen(pz::SoftDrawContext32& dc)
{
    dc.SetPen(pz::DrawContext::psNull, 0, 0, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
}

void SolidPen(pz::SoftDrawContext32& dc, int32 colour)
{
    dc.SetPen(pz::DrawContext::psSolid, 0, colour, pz::DrawContext::pcsRound, pz::DrawContext::pjsRound);
}

// The rectangle between two corners in any order, filled with the brush colour.
void FillBetween(pz::SoftDrawContext32& dc, int x0, int y0, int x1, int y1, uint32_t colour)
{
    dc.SetBrush(pz::DrawContext::bsSolid, int32(colour));
    dc.Rectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

// One strip: a rectangle from each section's start to the next one's (the last to Wv) between top
// and bottom; with a cursor at cursorX (startX = endX) the label of the section under it.
template <class TSection, size_t N>
void DrawStrip(pz::SoftDrawContext32& dc, const qor::IList<TSection>& sections, int32_t (*value)(const TSection&),
               const TStripStyle (&styles)[N], int top, int bottom, int viewportWidth, uint32_t L, bool cursor,
               int cursorX, const char16_t*& label)
{
    const int count = sections.GetCount();
    for (int i = 0; i < count; ++i) {
        const TSection* section = sections.GetItem(i);
        if (!section)
            continue;
        const int x0 = SectionX(section->startDistance, viewportWidth, L);
        const TSection* next = i + 1 < count ? sections.GetItem(i + 1) : nullptr;
        const int x1 = next ? SectionX(next->startDistance, viewportWidth, L) : viewportWidth;
        const TStripStyle& style = StyleOf(styles, value(*section));
        FillBetween(dc, x0, top, x1, bottom, style.fill);
        if (cursor && x0 <= cursorX && cursorX < x1)
            label = style.label;
    }
}

int32_t SurfaceValue(const qor::SurfaceSection& s) { return int32_t(s.type); }
int32_t RoadTypeValue(const qor::RoadTypeSection& s) { return int32_t(s.type); }
int32_t SteepValue(const qor::SteepSection& s) { return s.category; }

using TLandmarks = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;

// Appends the landmark of the route's place at distance; false when the route has no coordinate
// there or no landmark can be made.
bool AppendPlace(TLandmarks& list, const qor::IRoute& route, int distance, const char16_t* description)
{
    CCoordinates coordinates;
    if (route.GetCoordinateOnRoute(distance, coordinates) != 0)
        return false;
    qor::ILandmark* added = list.AddItem(-1);
    if (!added)
        return false;
    added->SetCoordinates(coordinates);
    if (CLandmark* engine = dynamic_cast<CLandmark*>(added)) {
        engine->SetCoordinates(coordinates);
        engine->SetDescription(qorImpl::CString(pz::StringW(description)));
        engine->SetIcon(icon::IconImpl(kProfileIcon));
    }
    return true;
}

// Sections handed over with one reference: the handle gives it back.
template <class T> qor::List<T> Adopt(qor::IList<T>* list)
{
    return qor::List<T>(list, qor::AdoptTag{});
}

// The start distances of the sections a profile handed over (none when it could not), in order.
template <class T> std::vector<int32_t> StartsOf(int result, qor::IList<T>* list)
{
    std::vector<int32_t> starts;
    if (result != 0 || !list)
        return starts;
    const qor::List<T> held = Adopt(list);
    for (int i = 0; i < list->GetCount(); ++i)
        if (const T* section = list->GetItem(i))
            starts.push_back(section->startDistance);
    return starts;
}

} // namespace

int CMapView::RenderRouteTerrainProfile(const qor::IRoute& route, qor::IBitmap& bitmap,
                                        const qor::IList<float>& steepCategories, int startDistance, int endDistance,
                                        int startX, int endX)
{
    const qor::SizeType<int> size = bitmap.size();
    const int W = size.width, H = size.height;
    const qor::IRouteTerrainProfile* profile = nullptr;
    if (const int result = route.GetTerrainProfile(profile))
        return result;
    if (!profile)
        return -11;
    // The grid's step is C / 4, which only a bitmap of 144 pixels or more makes positive.
    if (W <= 0 || H < kMinProfileHeight)
        return -15;
    // Section positions are divided by the route's length.
    const uint32_t L = RouteLength(route);
    if (L == 0)
        return -15;
    CListImpl<float, float> samples;
    float spacing = 0.0f;
    if (const int result = profile->GetElevationSamples(W, samples, spacing))
        return result;

    const int encoding = int(bitmap.encoding());
    if (encoding != 3 && encoding != 6)
        return -4;
    pz::SoftDrawContext32 dc;
    TProfileCanvas canvas(bitmap, dc);
    if (!canvas.Attach(W, H, encoding == 3 ? pz::Offscreen::PColorTypes(0) : pz::Offscreen::PColorTypes(1)))
        return -15;
    NullPen(dc);
    dc.SetBrush(pz::DrawContext::bsSolid, kChartGrey);
    dc.SetRenderQuality(pz::DrawContext::qEnhanced);

    const int B = H - 90;
    const int C = ((H - 140) / 4) * 4;
    const int Wv = bitmap.viewport().width;

    // Four equal steps, each a multiple of 100 m, from lo.
    const int m = RoundHalfAway(profile->GetMinElevation());
    const int M = RoundHalfAway(profile->GetMaxElevation());
    const int lo = (m / 100) * 100;
    const int hi = ((M - 1) / 100 + 1) * 100;
    const int q = int(float(hi - lo) * 0.25f);
    const int step = ((q - 1) / 100 + 1) * 100;
    const float R = float(4 * step);

    std::vector<pz::Vec2<int>> area;
    const int count = std::min(samples.GetCount(), W);
    area.reserve(size_t(count) + 3);
    area.emplace_back(0, B);
    for (int i = 0; i < count; ++i) {
        const float* e = samples.GetItem(i);
        area.emplace_back(i, B - int((*e - float(lo)) * float(C) / R));
    }
    area.emplace_back(W, B);
    area.emplace_back(0, B);
    // White is all ones in either byte order: the rows are set directly, which takes a fraction of
    // the context's per-pixel fill.
    for (int y = 0; y < H; ++y)
        std::memset(dc.GetImage() + size_t(y) * size_t(dc.GetStride()), 0xFF, size_t(W) * 4);
    dc.Polygon(area.data(), uint32(area.size()));

    renderer::IFontRenderer* shared = GetFontRenderer();
    pz::FontRenderer* font = shared ? shared->GetInternalFontRenderer() : SDK::GetFontRenderer();
    const TProfileText text(font, dc);

    qor::IList<qor::ClimbSection>* climbsOut = nullptr;
    if (profile->GetClimbSections(climbsOut) == 0 && climbsOut) {
        const qor::List<qor::ClimbSection> climbs = Adopt(climbsOut);
        NullPen(dc);
        for (int i = 0; i < climbsOut->GetCount(); ++i) {
            const qor::ClimbSection* climb = climbsOut->GetItem(i);
            if (!climb)
                continue;
            const int x0 = SectionX(climb->startDistance, Wv, L), x1 = SectionX(climb->endDistance, Wv, L);
            FillBetween(dc, x0, B - C, x1, H - 91, ClimbColour(climb->grade));
            const pz::StringW slope = Format("%.2f%%", double(climb->slope));
            text.Draw(slope, (std::min(x0, x1) + std::max(x0, x1) - text.Width(slope)) / 2, 50, kBlack);
        }
    }

    SolidPen(dc, kBlack);
    const int lineStep = C / 4;
    int label = lo;
    for (int y = H - 91, drawn = 0; drawn <= C; y -= lineStep, drawn += lineStep) {
        dc.Line(0, y, W, y);
        text.Draw(Format("%d hm", label), 0, y, kBlack);
        label += int(R * 0.25f);
    }
    dc.Line(0, 0, 0, B);

    const bool cursorColumn = startX == endX;
    const char16_t* surfaceLabel = nullptr;
    const char16_t* roadTypeLabel = nullptr;
    const char16_t* steepLabel = nullptr;
    NullPen(dc);
    qor::IList<qor::SurfaceSection>* surfacesOut = nullptr;
    if (profile->GetSurfaceSections(surfacesOut) == 0 && surfacesOut) {
        const qor::List<qor::SurfaceSection> held = Adopt(surfacesOut);
        DrawStrip(dc, *surfacesOut, &SurfaceValue, kSurfaceStyles, H - 85, H - 60, Wv, L, cursorColumn, startX,
                  surfaceLabel);
    }
    qor::IList<qor::RoadTypeSection>* roadTypesOut = nullptr;
    if (profile->GetRoadTypeSections(roadTypesOut) == 0 && roadTypesOut) {
        const qor::List<qor::RoadTypeSection> held = Adopt(roadTypesOut);
        DrawStrip(dc, *roadTypesOut, &RoadTypeValue, kRoadTypeStyles, H - 55, H - 30, Wv, L, cursorColumn, startX,
                  roadTypeLabel);
    }
    qor::IList<qor::SteepSection>* steepsOut = nullptr;
    if (profile->GetSteepSections(steepCategories, steepsOut) == 0 && steepsOut) {
        const qor::List<qor::SteepSection> held = Adopt(steepsOut);
        // Drawn past the bottom and clipped.
        DrawStrip(dc, *steepsOut, &SteepValue, kSteepStyles, H - 25, H + 25, Wv, L, cursorColumn, startX, steepLabel);
    }

    TLandmarks places;
    bool placed = false;
    if (startDistance == -1) {
        text.Centred(Format("UP %.2f hm DOWN %.2f hm", double(profile->GetTotalUp()), double(profile->GetTotalDown())),
                     W, 20, kHeaderText);
    } else if (startDistance == endDistance) {
        SolidPen(dc, kCursorLine);
        float elevation = 0.0f;
        if (profile->GetElevation(startDistance, elevation) == 0) {
            dc.Line(startX, B - C, startX, H - 1);
            text.Centred(Format("%.2f hm", double(elevation)), W, 20, kHeaderText);
            text.Centred(Format("%u m", unsigned(startDistance)), W, 40, kHeaderText);
        }
        const struct {
            const char16_t* label;
            int y;
        } labels[] = {{surfaceLabel, H - 67}, {roadTypeLabel, H - 37}, {steepLabel, H - 7}};
        for (const auto& l : labels) {
            if (!l.label || !*l.label)
                continue;
            const pz::StringW shown(l.label);
            const int width = text.Width(shown);
            text.Draw(shown, startX + width < W ? startX : startX - width, l.y, kBlack);
        }
        placed = AppendPlace(places, route, startDistance, u"Terrain profile");
    } else {
        NullPen(dc);
        FillBetween(dc, startX, B - C, endX, H - 1, uint32_t(kIntervalShade));
        float up = 0.0f, down = 0.0f;
        const int D = endDistance - startDistance;
        if (profile->GetTotalUp(startDistance, endDistance, up) == 0 &&
            profile->GetTotalDown(startDistance, endDistance, down) == 0)
            text.Centred(Format("UP %.2f hm ( %.2f %% ) DOWN %.2f hm ( %.2f %% )", double(up),
                                double(up) * 100.0 / D, double(down), double(down) * 100.0 / D),
                         W, 20, kHeaderText);
        text.Centred(Format("%u m", unsigned(D)), W, 40, kHeaderText);
        placed = AppendPlace(places, route, startDistance, u"Start profile") &&
                 AppendPlace(places, route, endDistance, u"End profile");
    }
    if (placed) {
        qor::RenderSettings<> settings;
        settings.options = kHighlightOptions;
        ActivateHighlight(places, settings, 0);
    }
    return 0;
}

int CMapView::TerrainProfileHitTest(const qor::IRoute& route, const qor::IList<float>& steepCategories,
                                    const qor::RectType<int>& rect, qor::XyType<int> point, int& index)
{
    index = 0;
    const qor::IRouteTerrainProfile* profile = nullptr;
    const int H = rect.height, y = point.y;
    if (route.GetTerrainProfile(profile) != 0 || !profile || y <= H - 90)
        return 1;
    // The distance under the point is divided by the width.
    if (y <= H - 85 || rect.width <= 0)
        return 0;
    int band = 0;
    std::vector<int32_t> starts;
    if (y <= H - 60) {
        band = 2;
        qor::IList<qor::SurfaceSection>* out = nullptr;
        const int result = profile->GetSurfaceSections(out);
        starts = StartsOf(result, out);
    } else if (y <= H - 55) {
        return 0;
    } else if (y <= H - 30) {
        band = 3;
        qor::IList<qor::RoadTypeSection>* out = nullptr;
        const int result = profile->GetRoadTypeSections(out);
        starts = StartsOf(result, out);
    } else if (y <= H - 25) {
        return 0;
    } else if (y <= H) {
        band = 4;
        qor::IList<qor::SteepSection>* out = nullptr;
        const int result = profile->GetSteepSections(steepCategories, out);
        starts = StartsOf(result, out);
    } else {
        return 0;
    }
    const uint64_t d = uint64_t(RouteLength(route)) * uint64_t(int64_t(point.x)) / uint64_t(int64_t(rect.width));
    // The first start at or past d: the point on a section's start belongs to the one before it.
    const auto at = std::lower_bound(starts.begin(), starts.end(), d,
                                     [](int32_t start, uint64_t distance) { return uint64_t(int64_t(start)) < distance; });
    const ptrdiff_t position = at - starts.begin();
    index = position > 0 ? int(position - 1) : 0;
    return band;
}

} // namespace qorImpl
