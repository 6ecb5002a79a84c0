#pragma once
// qorImpl::CInfoTool: the selection a map view keeps under its cursor. It stands for the selection
// tool of the map view that has not landed yet: the cursor only needs to ask it to select again.
#include <API/Landmark.h>
#include <API/OverlayItem.h>
#include <API/RenderSettings.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>

namespace dp {
class CDataProvider;
}

namespace qorImpl {

class CInfoTool : public pzAlloc {
public:
    virtual ~CInfoTool() = default;
    // Recomputes what lies under the cursor of the owning view.
    virtual void Select() {}
    // The provider that draws the view's highlighted landmarks; null while nothing was ever
    // highlighted (always, until highlights land here).
    virtual const dp::CDataProvider* GetHighlightDataProvider() const { return nullptr; }
    // A route that left the view leaves the selection too (entry: the routes collection's).
    virtual void RemoveRouteFromSelection(const void* entry) { (void)entry; }
    // The highlights: 0 or the tool's error (-14: none could be built); nothing to undo until
    // highlights land here. Activation answers whether the highlight shows (none can be built
    // here yet); an unknown id reads -11 and an all-zero rectangle.
    virtual bool ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                                   unsigned short id)
    {
        return (void)items, (void)settings, (void)id, false;
    }
    virtual bool ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                                   unsigned short id)
    {
        return (void)items, (void)settings, (void)id, false;
    }
    virtual int GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const { return (void)out, (void)id, -11; }
    virtual pz::Envelope<int> GetHighlightRect(unsigned int id) const { return (void)id, pz::Envelope<int>(); }
    virtual int DeactivateHighlight(short id) { return (void)id, -11; }
    virtual void DeactivateHighlights() {}
    virtual int GetHighlightGroupItemIndex(int highlight, int item) const { return (void)highlight, (void)item, -11; }
    // pos relative to the view.
    virtual int HighlightHoveredMapLabel(int x, int y, bool highlight) { return (void)x, (void)y, (void)highlight, -11; }
};

} // namespace qorImpl
