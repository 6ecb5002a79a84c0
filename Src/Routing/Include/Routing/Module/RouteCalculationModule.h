#pragma once
// The calculation step of the route pipeline: one of six modules, chosen by the calculation type
// of the state's preferences and nothing else, computes the routes into the state's route
// collection. A module lives for one calculation on the routing worker thread.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Routing/Module/OrigRouteData.h>

class CDBTools;
struct TRouteStateVector;

class IRouteCalculationModule : public pzAlloc {
public:
    typedef ::TOrigRouteData TOrigRouteData;

    // Calculation types of the preferences.
    enum ECalculationType : int32 {
        eRegular = 0,
        eManyToMany = 1,
        eProgressive = 2,
        eOverTrack = 3,
        eRanges = 4,
        eRegularEV = 5,
    };

    // The module for the state's calculation type, already initialised; empty for a type
    // outside 0 to 5 (the state's error is left as it was) or when Init fails.
    static pz::shared_ptr<IRouteCalculationModule> Produce(const pz::shared_ptr<TRouteStateVector>& state);
    // Range routes are never calculated on board: the route object sends them online.
    static bool CanCalculateRangeRoutes() { return false; }

    virtual ~IRouteCalculationModule() = default;
    // Computes the routes into the state's collection. original: the route a reroute starts
    // from, or null. False on failure with the state's error set.
    virtual bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) = 0;
    // Whether the last DoTransition's routes may be used; true unless a module says otherwise.
    virtual bool IsValidResult(const pz::shared_ptr<TRouteStateVector>&) { return true; }
    virtual void SetVerbose(unsigned char verbose) = 0;
    // Binds the module to state; false for a null state.
    virtual bool Init(pz::shared_ptr<TRouteStateVector> state) = 0;
};

// What every calculation module shares: the state, its toolbox and the verbose flag.
class CRouteCalculationModule : public IRouteCalculationModule {
public:
    CRouteCalculationModule() = default;
    ~CRouteCalculationModule() override;
    CRouteCalculationModule(const CRouteCalculationModule&) = delete;
    CRouteCalculationModule& operator=(const CRouteCalculationModule&) = delete;

    void SetVerbose(unsigned char verbose) override { m_nVerbose = verbose; }
    // Keeps state and its toolbox, then marks the calculation unfinished (error 8), empties the
    // collection's routes and resets the progress to owner 0, type 0, 0 percent.
    bool Init(pz::shared_ptr<TRouteStateVector> state) override;

    const pz::shared_ptr<TRouteStateVector>& GetRouteState() const { return m_routeState; }
    CDBTools* GetDBTools() const { return m_pDBTools; }
    unsigned char GetVerbose() const { return m_nVerbose; }

protected:
    pz::shared_ptr<TRouteStateVector> m_routeState;
    // The state's toolbox; kept alive by m_routeState.
    CDBTools* m_pDBTools = nullptr;
    // Handed as the first argument to every route the modules create.
    unsigned char m_nVerbose = 0;
};
