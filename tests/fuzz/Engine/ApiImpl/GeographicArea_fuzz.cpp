// Stored records from outside into coordinates and the four geographic areas: whatever loads must
// answer every query, save again and load back to an equal area (a circle centred on the globe
// equal to itself, too); a damaged count must fail before anything is reserved.
//
// Input: [kind 0-4: coordinates, circle, rectangle, polygon, tile collection] record bytes.
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace {

using namespace qorImpl;

void FuzzQueries(const qor::IGeographicArea& area, const CCoordinates& probe)
{
    volatile bool sink = area.ContainsCoordinates(probe);
    CRectangleGeographicArea box;
    area.GetBoundingBox(box);
    CCoordinates centre;
    area.GetCenterPoint(centre);
    sink = sink ^ area.IsEmpty() ^ area.Equals(area);
    CRectangleGeographicArea rect;
    area.Convert(rect);
    if (area.Type() != qor::EGAT_TilesCollection) {
        CPolygonGeographicArea polygon;
        area.Convert(polygon);
    }
    (void)sink;
}

template <class A> void FuzzRoundTrip(A& loaded)
{
    // A circle whose centre is on the globe keeps its box there, so it equals itself.
    if constexpr (std::is_same_v<A, CCircleGeographicArea>) {
        if (loaded.GetCentre().HasCoordinates() && !loaded.Equals(loaded))
            std::abort();
    }
    pz::BinMem out;
    if (!loaded.SaveTo(out))
        std::abort();
    out.SeekStart();
    A again;
    if (!again.LoadFrom(out) || (!again.Equals(loaded) && loaded.Equals(loaded)))
        std::abort();
}

// Loads one area; what loaded must answer and round-trip. maxItems bounds its list (vertices or
// ids) by what the record could hold.
template <class A, class N> void FuzzArea(pz::BinMem& in, const CCoordinates& probe, N itemsOf, size_t maxItems)
{
    A a;
    const bool loaded = a.LoadFrom(in);
    if (itemsOf(a) > maxItems)
        std::abort();
    if (loaded) {
        FuzzQueries(a, probe);
        FuzzRoundTrip(a);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    pz::BinMem in(const_cast<uint8_t*>(data + 1), static_cast<unsigned long>(size - 1), false);
    const CCoordinates probe(48.1, 11.2, 0);
    switch (data[0] % 5) {
    case 0: {
        CCoordinates c;
        if (c.LoadFrom(in)) {
            volatile double sink = c.GetAzimuth(probe) + c.GetDistance(probe);
            (void)sink;
            pz::BinMem out;
            if (!c.SaveTo(out) || out.GetSize() != 12)
                std::abort();
        }
        break;
    }
    case 1:
        FuzzArea<CCircleGeographicArea>(in, probe, [](const CCircleGeographicArea&) { return size_t(0); }, 0);
        break;
    case 2:
        FuzzArea<CRectangleGeographicArea>(in, probe, [](const CRectangleGeographicArea&) { return size_t(0); }, 0);
        break;
    case 3:
        // Eight bytes a vertex.
        FuzzArea<CPolygonGeographicArea>(in, probe, [](const CPolygonGeographicArea& a) { return a.GetVertices().size(); },
                                         size / 8);
        break;
    default:
        FuzzArea<CTileCollectionGeographicArea>(
            in, probe, [](const CTileCollectionGeographicArea& a) { return a.GetTilesList().size(); }, size);
        break;
    }
    return 0;
}
