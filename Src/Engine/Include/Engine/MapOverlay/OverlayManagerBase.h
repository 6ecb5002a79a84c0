#pragma once
// What every overlay manager answers, the traffic manager's too: its tiles, the data still
// missing, map selection, the interface language, the alarm tiles, its description and its
// offline data grabber.
#include <Engine/MapOverlay/OverlayQuadtreeTile.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/stl_vector.h>

namespace qor {
class IOverlayInfo;
}
namespace dp {
class ITileObject;
}
class IOverlaySelection;

class IOverlayManagerBase : public pzAlloc {
public:
    virtual ~IOverlayManagerBase() = default;

    // Appends the overlay's tiles covering rect (engine units) and starts loading them; false
    // when they cannot be had. Here: true, nothing appended.
    virtual bool LoadTilesInRectangle(pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles,
                                      const pz::Envelope<int>& rect)
    {
        (void)tiles, (void)rect;
        return true;
    }
    virtual bool LoadTileData(TOverlayGeometryList& geometries, TOverlayItemIconList& icons,
                              COverlayQuadtreeTile* tile, bool flag) = 0;
    // Called on every tick of the service timer.
    virtual void RequestMissingData() = 0;
    virtual bool CanSelectIcons() const = 0;
    virtual bool CanSelectItems() const = 0;
    // Turns a selected map symbol into an overlay item of the selection.
    virtual bool AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, bool atFront,
                                    uint32 sourceId, uint32 paramId) = 0;
    // Adds the line and area items inside rect.
    virtual bool AddItemToSelection(IOverlaySelection& selection, const pz::Envelope<int>& rect) = 0;
    virtual void LanguageChanged() {}
    // The tiles the last alarm search used.
    virtual void AlarmTilesUpdated(const pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>& tiles) { (void)tiles; }
    virtual const qor::IOverlayInfo* GetOverlayInfo() const = 0;
    virtual int EnableOfflineDataGrabber(bool enable) = 0;
    virtual bool IsOfflineDataGrabberEnabled() const = 0;
    virtual bool IsOfflineDataGrabberSupported() const = 0;
};
