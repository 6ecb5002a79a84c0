#pragma once
// The items of one overlay in one quadtree tile, and the alarm test of its icons.
#include <Engine/MapOverlay/OverlayIcon.h>
#include <Platform/STL/stl_set.h>

namespace dp {
class ITile;
}

class IOverlayManagerBase;

class COverlayQuadtreeTile : public pzAlloc {
public:
    explicit COverlayQuadtreeTile(uint32 tileId) : m_tileId(tileId) {}
    virtual ~COverlayQuadtreeTile() = default;

    // The data provider tile behind this one; empty here.
    virtual pz::shared_ptr<dp::ITile> ToDataProviderTile() const { return pz::shared_ptr<dp::ITile>(); }

    // A shared tile with empty lists; empty when memory is short.
    static pz::shared_ptr<COverlayQuadtreeTile> CreateTile(uint32 tileId);
    // Fills the lists from the manager's data; its answer.
    bool LoadTileData(IOverlayManagerBase* manager, bool flag);
    // Hands every alarming icon in the alarm area (of the chosen categories; null: any) whose
    // distance is within its impact radius plus the alarm distance to the alarm service. Always true.
    bool SearchAlarms(qorImpl::IAlarmServiceCore* alarmService, const pz::set<int>* categories) const;

    uint32 m_tileId;
    TOverlayGeometryList m_geometries;
    TOverlayItemIconList m_icons;
};
