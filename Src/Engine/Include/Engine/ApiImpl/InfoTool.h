#pragma once
// qorImpl::CInfoTool: the selection a map view keeps under its cursor. It stands for the selection
// tool of the map view that has not landed yet: the cursor only needs to ask it to select again.
#include <Platform/Alloc/MemMgr.h>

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
    // highlights land here.
    virtual int DeactivateHighlight(short id) { return (void)id, -11; }
    virtual void DeactivateHighlights() {}
    virtual int GetHighlightGroupItemIndex(int highlight, int item) const { return (void)highlight, (void)item, -11; }
    // pos relative to the view.
    virtual int HighlightHoveredMapLabel(int x, int y, bool highlight) { return (void)x, (void)y, (void)highlight, -11; }
};

} // namespace qorImpl
