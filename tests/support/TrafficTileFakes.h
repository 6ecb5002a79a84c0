#pragma once
// Doubles of the traffic tiles' tests: a manager with the road widths of the current view, event
// images by class and code, detailed lines that a shown route cuts into given pieces, and a
// route whose presentation answers the traffic tiles it crosses.
#include <Engine/MapOverlay/TrafficItem.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Icon/IconImpl.h>

#include <map>
#include <set>
#include <vector>

namespace qortest {

class WidthsTrafficManager : public CTrafficManager {
public:
    const float* GetCurrentMapViewLinkWidths(uint32 roadClass) const override
    {
        const auto it = m_Widths.find(roadClass);
        return it == m_Widths.end() ? nullptr : it->second.data();
    }
    std::map<uint32, std::vector<float>> m_Widths;
};

// Images keyed by class << 16 | code; the uid of (class, code) is class × 1000 + code.
class ImageTrafficParams : public CTrafficParamsEx {
public:
    ImageTrafficParams() : CTrafficParamsEx(TReplace{}) {}
    const icon::CProtofileIcon* GetIcon(uint32 eventClass, uint32 eventCode) const override
    {
        const auto it = m_Images.find(eventClass << 16 | eventCode);
        return it == m_Images.end() ? nullptr : &it->second;
    }
    uint32 GetIconId(uint32 eventClass, uint32 eventCode) const override { return eventClass * 1000 + eventCode; }
    std::map<uint32, icon::CProtofileIcon> m_Images;
};

using TPointList = std::vector<pz::Vec2<int>>;

// Off a route it is drawn whole; on one it gives its off-route pieces (none: wholly on it).
class CutLine : public CTrafficItem_DetLevel {
public:
    CutLine(const TPointList& points, bool onRoute, std::vector<TPointList> pieces)
        : m_OnRoute(onRoute), m_Pieces(std::move(pieces))
    {
        SetPoints(points.data(), uint32(points.size()));
    }
    bool SplitOverRouteTraffic(TOverlayGeometryList& out, TPoints* points) const override
    {
        if (!m_OnRoute)
            return false;
        for (const TPointList& piece : m_Pieces) {
            pz::shared_ptr<CTrafficItem_DetLevel> line = pz::make_shared<CTrafficItem_DetLevel>();
            line->SetPoints(piece.data(), uint32(piece.size()));
            line->SetPointsArray(points);
            out.push_back(line);
        }
        return true;
    }
    bool m_OnRoute;
    std::vector<TPointList> m_Pieces;
};

// A shown route whose presentation crosses the given traffic tiles.
class TileCrossingRoute : public CRouteSys {
public:
    class Presentation : public CRouteDataProvider {
    public:
        using CRouteDataProvider::CRouteDataProvider;
        bool IsTrafficRouteTile(unsigned tile) const override { return m_Tiles.count(tile) != 0; }
        std::set<unsigned> m_Tiles;
    };
    TileCrossingRoute() : m_Presentation(pz::shared_ptr<CRouteSys>()) {}
    CRouteDataProvider* GetDataProvider() const override { return m_HasPresentation ? &m_Presentation : nullptr; }
    mutable Presentation m_Presentation;
    bool m_HasPresentation = true;
};

} // namespace qortest
