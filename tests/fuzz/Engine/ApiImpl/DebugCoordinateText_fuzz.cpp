// Coordinate texts from outside through the map view's debug text readers, its polygon drawing
// and its sketch markers. None may crash, leak or hang; a rectangle text gives at most one closed
// ring with its corners in order; a refused point ends the reading at once with false; every link
// id read has a tile in its high 32 bits; the view shows what it read and takes it all away again.
// The sketch form reads the same polygons as the debug form, whatever units each rule gives, and
// its marker holds exactly them, one part a polygon with points.
//
// Input: [selector: low 3 bits 0-3 polygon kinds, 4 link ids, 5 the sketch form, else an unknown
// kind; bits 3-7 the point after which the sink refuses (31: never), or for the sketch form bits
// 3-5 its kind and bits 6-7 its marker type (3: none such)] text.
#include "support/FakeSdk.h"
#include <API/MarkerCollectionRenderSettings.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/DebugCoordinateText.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerSketches.h>

#include <cstdint>
#include <cstdlib>

namespace {

class FuzzView : public qorImpl::CMapView {
public:
    FuzzView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

class CheckingSink : public qorImpl::debug_text::IPolygonSink {
public:
    explicit CheckingSink(int refuseAfter) : m_refuseAfter(refuseAfter) {}
    bool AddPoint(double latitude, double longitude) override
    {
        if (m_refused)
            std::abort(); // the reading went on after a refusal
        if (m_refuseAfter >= 0 && points == m_refuseAfter) {
            m_refused = true;
            return false;
        }
        if (points < 5) {
            ring[points][0] = latitude;
            ring[points][1] = longitude;
        }
        ++points;
        return true;
    }
    void ClosePolygon() override
    {
        ++closed;
        if (points > m_pointsAtClose)
            ++filled;
        m_pointsAtClose = points;
    }
    bool Refused() const { return m_refused; }
    // The polygons with points, the last one still open counted.
    int Filled() const { return filled + (points > m_pointsAtClose ? 1 : 0); }

    int points = 0;
    int closed = 0;
    int filled = 0;
    double ring[5][2] = {};

private:
    int m_refuseAfter;
    bool m_refused = false;
    int m_pointsAtClose = 0;
};

void CheckRectangle(const CheckingSink& sink)
{
    if (sink.closed != 0 || (sink.points != 0 && sink.points != 5 && !sink.Refused()))
        std::abort();
    if (sink.points != 5)
        return;
    const double(&r)[5][2] = sink.ring;
    if (r[0][0] != r[4][0] || r[0][1] != r[4][1] || r[0][0] != r[1][0] || r[2][0] != r[3][0] || r[1][1] != r[2][1] ||
        r[0][1] != r[3][1])
        std::abort();
    // Ordered corners, unless a number was no number at all.
    if (r[0][0] == r[0][0] && r[2][0] == r[2][0] && r[0][0] > r[2][0])
        std::abort();
    if (r[0][1] == r[0][1] && r[1][1] == r[1][1] && r[0][1] > r[1][1])
        std::abort();
}

int SketchCount(FuzzView& view, int type)
{
    const qorImpl::CMarkerSketches* sketches = view.MarkerCollections().FindSketches(type);
    return sketches ? sketches->GetCount() : 0;
}

// The sketch form: kinds 0 and 1 alone, one marker of every polygon with points, in the
// collection of its type, and nothing left once hidden.
void CheckSketch(const char* text, size_t length, int kind, int type)
{
    using qorImpl::debug_text::EPairUnits;
    CheckingSink withDot(-1), byValue(-1);
    if (!qorImpl::debug_text::ReadPolygons(text, length, kind, withDot, EPairUnits::eDegreesWithDot) ||
        !qorImpl::debug_text::ReadPolygons(text, length, kind, byValue, EPairUnits::eDegreesBelow180))
        std::abort();
    if (withDot.points != byValue.points || withDot.closed != byValue.closed)
        std::abort(); // the unit rule changed what was read, not only its values

    qortest::ScopedFakeSdk sdk;
    FuzzView view;
    qorImpl::CDataBuffer buffer;
    buffer.SetData(text, int(length));
    const qor::String name("fuzz");
    const bool pairs = kind == 0 || kind == 1;
    const bool shown = view.DisplayCustomMarkers_Polygon(qor::MarkerRenderSettings(), buffer,
                                                         static_cast<qor::IMapDebugDetails::TPolyType>(kind), name, type);
    if (shown != (pairs && withDot.points > 0 && type < 3))
        std::abort();
    for (int t = 0; t < 3; ++t)
        if (SketchCount(view, t) != (shown && t == type ? 1 : 0))
            std::abort();
    if (shown) {
        qorImpl::CMarkerSketches* sketches = view.MarkerCollections().FindSketches(type);
        const qorImpl::CMarker* marker = dynamic_cast<const qorImpl::CMarker*>(sketches->GetMarker(0));
        const qorImpl::CMarkerCore* core = marker ? marker->GetCore() : nullptr;
        if (!core || int(core->m_parts.size()) != withDot.Filled())
            std::abort();
        int held = 0;
        for (const qorImpl::CMarkerCore::TPart& part : core->m_parts)
            held += int(part.Size());
        if (held != withDot.points)
            std::abort();
    }
    view.HideCustomMarkers(name);
    for (int t = 0; t < 3; ++t)
        if (SketchCount(view, t) != 0)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int selector = data[0] & 7;
    const int refuseAfter = data[0] >> 3 == 31 ? -1 : data[0] >> 3;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    if (selector == 4) {
        for (const uint64_t id : qorImpl::debug_text::ReadLinkIds(text, length))
            if ((id >> 32) == 0)
                std::abort();
        return 0;
    }
    if (selector == 5) {
        CheckSketch(text, length, (data[0] >> 3) & 7, data[0] >> 6);
        return 0;
    }
    CheckingSink sink(refuseAfter);
    const bool read = qorImpl::debug_text::ReadPolygons(text, length, selector, sink);
    if (read == sink.Refused())
        std::abort();
    if (selector == 2 || selector == 3)
        CheckRectangle(sink);
    if (selector > 5 && (sink.points != 0 || sink.closed != 0))
        std::abort();

    qortest::ScopedFakeSdk sdk;
    {
        FuzzView view;
        qorImpl::CDataBuffer buffer;
        buffer.SetData(text, int(length));
        const auto kind = static_cast<qor::IMapDebugDetails::TPolyType>(selector);
        if (!view.LoadAndDisplayPolygons(buffer, true, kind) || !view.LoadAndDisplayPolygons(buffer, false, kind))
            std::abort();
        view.RemoveDisplayPolygons();
        if (view.PathCollection()->GetCount() != 0)
            std::abort();
    }
    return 0;
}
