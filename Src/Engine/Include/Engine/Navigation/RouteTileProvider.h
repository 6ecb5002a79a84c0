#pragma once
// What the route's tiled providers (geometry, traffic geometry, waypoints) share until their tiles
// land: the route they draw, held weakly, tiles that hold no item yet, and the count of tile-set
// builds, so that a caller can tell a rebuild from a flush. The owners of the three providers
// replace the bodies; the route data provider's calls stay as they are.
#include <DataProvider/PolylineDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Sphere/Layers/LayerCustomization.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>

class CRouteTileProvider : public dp::CPolylineDataProvider {
public:
    // A tile without items.
    class TTile : public dp::CPolylineDataProvider::CPolylineTile {
    public:
        using CPolylineTile::CPolylineTile;
        uint32 GetItemsCount(uint32 access) const override { return (void)access, 0u; }
        CPolyline* GetItemAt(uint32 index, uint32 access) override { return (void)index, (void)access, nullptr; }
    };

    // A layer customisation of one of the route's providers: its type name for the map style,
    // polylines.
    class CCustomization : public ILayerCustomization {
    public:
        CCustomization(const CRouteTileProvider& provider, const char* type) : m_provider(provider), m_type(type) {}
        pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override
        {
            return m_provider.weak_from_this().lock();
        }
        pz::StringA GetType() const override { return pz::StringA(m_type); }
        int GetDataType() const override { return 2; }

    private:
        const CRouteTileProvider& m_provider;
        const char* m_type;
    };

    explicit CRouteTileProvider(const pz::shared_ptr<CRouteSys>& route) : m_route(route) {}

    // Rebuilds the tile set from the route.
    virtual void BuildQtree() { ++m_builds; }
    // The tile-set builds so far.
    unsigned GetBuildCount() const { return m_builds; }

    dp::TTilePtr CreateTile(dp::TTileId id) override { return pz::make_shared<TTile>(id); }
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override { (void)tile, (void)data; }

protected:
    pz::weak_ptr<CRouteSys> m_route;

private:
    unsigned m_builds = 0;
};
