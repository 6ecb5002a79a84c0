#pragma once
// qorImpl::CInfoTool: the selection a map view keeps under its cursor. It stands for the selection
// tool of the map view that has not landed yet: the cursor only needs to ask it to select again.
#include <Platform/Alloc/MemMgr.h>

namespace qorImpl {

class CInfoTool : public pzAlloc {
public:
    virtual ~CInfoTool() = default;
    // Recomputes what lies under the cursor of the owning view.
    virtual void Select() {}
};

} // namespace qorImpl
