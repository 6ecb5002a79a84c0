#pragma once
// One computed route. For now only its identity: the search hands it to the path link array
// generation, which fills its calculation data once that lands.
#include <Platform/Alloc/MemMgr.h>

class IBaseRoute : public pzAlloc {
public:
    virtual ~IBaseRoute() = default;
};

class CBaseRoute : public IBaseRoute {
};
