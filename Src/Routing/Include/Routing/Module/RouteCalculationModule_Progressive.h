#pragma once
// The progressive calculation module (calculation type 2): several routes between pairs of
// waypoints in one request, with a cache of the legs already computed.
#include <Platform/Alloc/MemMgr.h>
#include <Routing/Module/RouteCalculationModule.h>

class CRouteCalculationModule_Progressive : public CRouteCalculationModule {
public:
    // The legs computed so far; their records come with the progressive calculation.
    class TRoutesCache : public pzAlloc {
    public:
        virtual ~TRoutesCache() = default;
    };

    CRouteCalculationModule_Progressive() = default;
    ~CRouteCalculationModule_Progressive() override;

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The base's Init; on success makes the routes cache unless the module has one.
    bool Init(pz::shared_ptr<TRouteStateVector> state) override;

    // Null until Init.
    TRoutesCache* GetRoutesCache() const { return m_pRoutesCache; }

private:
    // Owned.
    TRoutesCache* m_pRoutesCache = nullptr;
};
