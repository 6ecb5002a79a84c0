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
};

} // namespace qorImpl
