#pragma once
// Stand-ins for the traffic lines until traffic lands here: a line keeps its points and the slot
// for the points array its tile lends it while it is drawn; a detailed line knows no links yet, so
// it never lies on a shown route. Their owner replaces the bodies in this file.
#include <DataProvider/PolylineDataProvider.h>
#include <Engine/MapOverlay/OverlayIcon.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>

#include <atomic>

// One drawable traffic line.
class CTrafficItem : public IOverlayGeometry, public dp::CPolylineDataProvider::CPolylineTile::CPolyline {
public:
    using TPoints = pz::vector<pz::Vec2<int>>;

    ~CTrafficItem() override = default;

    // Replaces the points with a copy; null or 0 leaves none. False when memory runs out (then
    // there are no points).
    bool SetPoints(const pz::Vec2<int>* points, uint32 count)
    {
        m_points.clear();
        if (!points || count == 0)
            return true;
        m_points.reserve(count);
        for (uint32 i = 0; i < count; ++i)
            m_points.push_back(points[i]);
        if (m_points.size() != count) {
            m_points.clear();
            return false;
        }
        return true;
    }
    uint32 GetVerticesCount() const override { return uint32(m_points.size()); }
    const pz::Vec2<int>* GetVertices() const override { return m_points.empty() ? nullptr : &m_points[0]; }

    // The points array lent by the tile for one drawing pass (not owned); null outside it.
    void SetPointsArray(TPoints* points) { m_pointsArray = points; }
    TPoints* GetPointsArray() const { return m_pointsArray; }

protected:
    TPoints m_points;
    TPoints* m_pointsArray = nullptr;
};

// A traffic line made of map links, which can be cut around the routes shown.
class CTrafficItem_DetLevel : public CTrafficItem {
public:
    // Appends to pieces the parts of the line off the shown routes' links, each lent points; true
    // when some link of the line lies on such a route (the pieces are then drawn in its place).
    virtual bool SplitOverRouteTraffic(TOverlayGeometryList& pieces, TPoints* points) const
    {
        (void)pieces, (void)points;
        return false;
    }

    // 1 / the arc-cos median of the view prepared last: the horizontal scale of the lines and
    // icons. Written while a tile is prepared and read while items are drawn, by every render
    // thread: atomic, relaxed, as one value is shared by all views.
    static inline std::atomic<float> m_fInvArcCosMedian{1.0f};
};
