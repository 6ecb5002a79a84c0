// The areas of a search in an area: a rectangle, a circle, a polygon or a set of tiles in map units.
#include <Engine/Searching/AtomicSearchObj.h>

#include <Platform/STL/shared_ptr.h>

#include <new>

namespace {

// No online form of an area is defined yet: encoding one fails, so that an online request with an
// area is refused rather than sent without its area.
class CSearchAreaBase : public TSearchInput::ISearchArea {
public:
    // Shared by the four areas below, none of which overrides it.
    bool Encode(pz::StructEncoder&) const override { return false; }
};

class CRectangleSearchArea final : public CSearchAreaBase {
public:
    explicit CRectangleSearchArea(const pz::Envelope<int>& envelope) : m_envelope(envelope) {}
    // The four classes answer 0 to 3, the numbers eRectangle to eTiles have in SearchArea.cpp.
    uint32 GetType() const override { return 0; }
    pz::Envelope<int> GetEnvelope() const override { return m_envelope; }

private:
    pz::Envelope<int> m_envelope;
};

// Holds centre and radius exactly as given and does not override GetEnvelope, so a caller gets
// whatever the interface answers there.
class CCircleSearchArea final : public CSearchAreaBase {
public:
    CCircleSearchArea(const pz::Vec2<int>& centre, unsigned radius) : m_centre(centre), m_radius(radius) {}
    uint32 GetType() const override { return 1; }
    pz::Vec2<int> GetCenter() const override { return m_centre; }
    uint32 GetRadius() const override { return m_radius; }

private:
    pz::Vec2<int> m_centre;
    uint32 m_radius;
};

class CPolygonSearchArea final : public CSearchAreaBase {
public:
    // The points are kept as passed: an open ring is not closed, and repeated points stay.
    explicit CPolygonSearchArea(pz::vector<pz::Vec2<int>> points) : m_points(std::move(points)) {}
    uint32 GetType() const override { return 2; }
    pz::Envelope<int> GetEnvelope() const override
    {
        // Worked out anew on each call and returned by value. The empty list is handled apart, so
        // no envelope is built from zero points.
        return m_points.empty() ? pz::Envelope<int>() : pz::Envelope<int>(m_points.data(), unsigned(m_points.size()));
    }
    // Points into this area, so it is valid only as long as the area lives.
    const pz::vector<pz::Vec2<int>>* GetContour() const override { return &m_points; }

private:
    pz::vector<pz::Vec2<int>> m_points;
};

// Known by its ids alone, kept in the order given, duplicates included; like the circle it has no
// envelope of its own.
class CTilesSearchArea final : public CSearchAreaBase {
public:
    explicit CTilesSearchArea(pz::vector<uint32> ids) : m_ids(std::move(ids)) {}
    uint32 GetType() const override { return 3; }
    const pz::vector<uint32>* GetCoveredTiles() const override { return &m_ids; }

private:
    pz::vector<uint32> m_ids;
};

// Builds the area and hands it out as the interface. Running out of memory becomes an empty
// pointer, which callers have to test for; other exceptions pass through.
template <class T, class... A> pz::shared_ptr<TSearchInput::ISearchArea> Make(A&&... args)
{
    try {
        return pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<T>(std::forward<A>(args)...));
    } catch (const std::bad_alloc&) {
        return pz::shared_ptr<TSearchInput::ISearchArea>();
    }
}

} // namespace

pz::shared_ptr<TSearchInput::ISearchArea> TSearchInput::ISearchArea::ProduceRectangleArea(const pz::Envelope<int>& envelope)
{
    return Make<CRectangleSearchArea>(envelope);
}

pz::shared_ptr<TSearchInput::ISearchArea> TSearchInput::ISearchArea::ProduceCircleArea(const pz::Vec2<int>& centre,
                                                                                       unsigned radius)
{
    return Make<CCircleSearchArea>(centre, radius);
}

pz::shared_ptr<TSearchInput::ISearchArea> TSearchInput::ISearchArea::ProducePolygonArea(pz::vector<pz::Vec2<int>> points)
{
    // The list is taken by value and moved on into the area. A caller's copy is made while the
    // parameter is filled, before the try in Make is entered.
    return Make<CPolygonSearchArea>(std::move(points));
}

pz::shared_ptr<TSearchInput::ISearchArea> TSearchInput::ISearchArea::ProduceTilesArea(pz::vector<unsigned> ids)
{
    return Make<CTilesSearchArea>(std::move(ids));
}
