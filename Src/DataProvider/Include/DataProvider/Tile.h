#pragma once
// A tile of a data provider, the items inside it, and the tile that carries several kinds of
// items. Tiles are held through TTilePtr: the provider's table shares them with its consumers.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadsPool.h>

namespace dp {

class ITile : public pzAlloc {
public:
    // The internal pixel format of raster tiles, assigned per source by the controller.
    enum EInternalFormat : int32 { eFormatNone = 0, eFormat1 = 1, eFormat2 = 2, eFormat3 = 3 };

    explicit ITile(TTileId id) : m_id(id) {}
    virtual ~ITile() = default;
    ITile(const ITile&) = delete;
    ITile& operator=(const ITile&) = delete;

    // In map units; the largest finite double when the tile has no item.
    virtual double GetDistanceToNearestObject(pz::Envelope<int> envelope);
    virtual bool IsLayerSelected(pz::Envelope<int> envelope, uint32 value);
    virtual bool IsCombo() const { return false; }
    virtual bool IsUpdateNeeded() const { return m_updateNeeded; }
    virtual void MarkUpdateNeeded(bool needed) { m_updateNeeded = needed; }

    // Blocks until the last load started for the tile has run; at once when none was started.
    void WaitForLoad() const;
    pz::Envelope<int> GetTileEnvelope() const;

    const TTileId m_id;
    // The worker-pool session of the last load started for the tile.
    pz::shared_ptr<pz::ThreadsPool::TSession> m_loadSession;
    bool m_updateNeeded = false;
    // Set once a load has filled the tile, cleared while it is loaded again; read and written only
    // under the provider's table lock, whose release publishes the load's writes to the queries.
    bool m_published = false;
};

using TTilePtr = pz::shared_ptr<ITile>;

// An item inside a tile.
class ITileObject : public pzAlloc {
public:
    virtual ~ITileObject() = default;
};

// A tile that hands out its own polyline, polygon and symbol sub-tiles (null: none of that kind).
class IComboTile : public ITile {
public:
    using ITile::ITile;
    bool IsCombo() const override { return true; }
    virtual ITile* ToPolylineTile() = 0;
    virtual ITile* ToPolygonTile() = 0;
    virtual ITile* ToSymbolTile() = 0;
};

} // namespace dp
