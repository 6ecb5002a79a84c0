#pragma once
// A turn arrow provider's tile for the layer tests: one polyline item per arrow, each with its
// points (map units) and link type (-1: not drawn).
#include <DataProvider/PolylineDataProvider.h>

#include <deque>
#include <vector>

namespace qortest {

class TurnArrowItem : public dp::CPolylineDataProvider::CPolylineTile::CPolyline {
public:
    TurnArrowItem(const std::vector<pz::Vec2<int>>& points, int linkType) : m_type(linkType)
    {
        m_points.assign(points.begin(), points.end());
    }
    uint32 GetVerticesCount() const override { return uint32(m_points.size()); }
    const pz::Vec2<int>* GetVertices() const override { return m_points.empty() ? nullptr : m_points.data(); }
    int GetLinkType() const override { return m_type; }

private:
    pz::vector<pz::Vec2<int>> m_points;
    int m_type;
};

class TurnArrowTile : public dp::CPolylineDataProvider::CPolylineTile {
public:
    explicit TurnArrowTile(const std::vector<TurnArrowItem>& arrows = {})
        : CPolylineTile(dp::TTileId(0)), items(arrows.begin(), arrows.end())
    {
    }
    uint32 GetItemsCount(uint32) const override { return uint32(items.size()); }
    CPolyline* GetItemAt(uint32 index, uint32) override { return index < items.size() ? &items[index] : nullptr; }

    std::deque<TurnArrowItem> items;
};

} // namespace qortest
