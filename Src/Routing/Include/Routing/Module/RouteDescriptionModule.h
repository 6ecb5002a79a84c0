#pragma once
// The pipeline's description module: describes the computed routes, or joins a reroute's new
// route to the old description.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

class CDBTools;
class IBaseRoute;
class IRouteDescription;
class IRTIndex;
struct TRouteStateVector;

class IRouteDescriptionModule : public pzAlloc {
public:
    // Empty on failure.
    static pz::shared_ptr<IRouteDescriptionModule> Produce();
    // Merges route into description from index on; false on failure with the state's error set.
    static bool DoMergeTransition(const pz::shared_ptr<TRouteStateVector>& state, IBaseRoute* route,
                                  IRouteDescription* description, const IRTIndex& index);

    virtual ~IRouteDescriptionModule() = default;
    // 0 idle, 1 building, 2 finished, 3 failed.
    virtual int32 GetState() const = 0;
    // False on failure with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) = 0;
};

class CRouteDescriptionModule : public IRouteDescriptionModule {
public:
    enum EState : int32 { eIdle = 0, eBuilding = 1, eFinished = 2, eFailed = 3 };

    CRouteDescriptionModule() = default;
    CRouteDescriptionModule(const CRouteDescriptionModule&) = delete;
    CRouteDescriptionModule& operator=(const CRouteDescriptionModule&) = delete;

    int32 GetState() const override { return m_nState; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) override;

private:
    int32 m_nState = eIdle;
    // The state of the last transition, kept until the module goes.
    pz::shared_ptr<TRouteStateVector> m_pState;
    // Taken from the state at the start of a transition.
    pz::shared_ptr<CDBTools> m_pDBTools;
};
