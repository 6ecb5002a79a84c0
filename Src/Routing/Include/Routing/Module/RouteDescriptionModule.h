#pragma once
// The pipeline's description module: describes the computed routes, or joins a reroute's new
// route to the old description. The route description implements it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

class IBaseRoute;
class IRouteDescription;
class IRTIndex;
struct TRouteStateVector;

class IRouteDescriptionModule : public pzAlloc {
public:
    // Empty on failure.
    static pz::shared_ptr<IRouteDescriptionModule> Produce();

    virtual ~IRouteDescriptionModule() = default;
    // False on failure with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) = 0;
    virtual bool DoMergeTransition(const pz::shared_ptr<TRouteStateVector>& state, IBaseRoute* newRoute,
                                   IRouteDescription* oldDescription, const IRTIndex& mergeIndex) = 0;
};
