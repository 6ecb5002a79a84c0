#pragma once
// The tiled providers through which a marker collection reaches the map: points (source 8,
// parameter 12), polylines (8, 1) and polygons (8, 2). Stands in until the point and the line and
// polygon tiles come: here is what the collection core and the markers need of them, the weak
// hold on the core and the read hold around each tile build.
//
// Layers and tiles keep providers alive after their collection is gone, so a provider holds its
// core weakly: a tile built after that stays empty.
#include <DataProvider/PolylineDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

template <class Base> class TMarkerDataProvider : public Base {
public:
    explicit TMarkerDataProvider(const pz::shared_ptr<CMarkerCollectionCore>& core) : m_core(core) {}

    // A refreshed tile is rebuilt, never dropped.
    bool DiscardDataOnTileUpdate() const override { return false; }
    // Builds the tile from the core under its read hold; nothing once the core is gone.
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override
    {
        (void)data;
        const pz::shared_ptr<CMarkerCollectionCore> core = m_core.lock();
        if (!core || !tile)
            return;
        CMarkerCollectionCore::TReadHold hold(*core);
        BuildTile(tile, *core);
    }
    // Empty once the core is gone.
    pz::shared_ptr<CMarkerCollectionCore> GetCore() const { return m_core.lock(); }

protected:
    // Fills the tile from the markers; the core is held and read-locked for the call.
    virtual void BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const = 0;

private:
    pz::weak_ptr<CMarkerCollectionCore> m_core;
};

class CDataProvider_Points : public TMarkerDataProvider<dp::CSymbolDataProvider> {
public:
    using TMarkerDataProvider<dp::CSymbolDataProvider>::TMarkerDataProvider;
};

class CDataProvider_Polylines : public TMarkerDataProvider<dp::CPolylineDataProvider> {
public:
    CDataProvider_Polylines(const pz::shared_ptr<CMarkerCollectionCore>& core, bool isPaths)
        : TMarkerDataProvider<dp::CPolylineDataProvider>(core), m_isPaths(isPaths)
    {
    }
    bool IsPaths() const { return m_isPaths; }

private:
    bool m_isPaths;
};

class CDataProvider_Polygons : public TMarkerDataProvider<dp::CPolylineDataProvider> {
public:
    using TMarkerDataProvider<dp::CPolylineDataProvider>::TMarkerDataProvider;
};

} // namespace qorImpl
