// Coordinate texts from outside through the map view's debug text readers and its polygon
// drawing. None may crash, leak or hang; a rectangle text gives at most one closed ring with its
// corners in order; a refused point ends the reading at once with false; every link id read has a
// tile in its high 32 bits; the view shows what it read and takes it all away again.
//
// Input: [selector: low 3 bits 0-3 polygon kinds, 4 link ids, else an unknown kind; bits 3-7 the
// point after which the sink refuses (31: never)] text.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/DebugCoordinateText.h>
#include <Engine/ApiImpl/MapViewImpl.h>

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
    void ClosePolygon() override { ++closed; }
    bool Refused() const { return m_refused; }

    int points = 0;
    int closed = 0;
    double ring[5][2] = {};

private:
    int m_refuseAfter;
    bool m_refused = false;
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
    CheckingSink sink(refuseAfter);
    const bool read = qorImpl::debug_text::ReadPolygons(text, length, selector, sink);
    if (read == sink.Refused())
        std::abort();
    if (selector == 2 || selector == 3)
        CheckRectangle(sink);
    if (selector > 4 && (sink.points != 0 || sink.closed != 0))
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
