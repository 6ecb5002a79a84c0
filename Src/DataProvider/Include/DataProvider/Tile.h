#pragma once
// A tile of a data provider as its users hold it: loaded by the provider's workers, shared by
// everyone who asked for it. Until the providers land here a tile is loaded when made; each
// provider's tile kind overrides what it keeps.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace dp {

// The stages an asynchronous operation reports: 0 started, 2 finished with a result code.
enum TAsyncOpStatus : int {
    eAsyncOpStarted = 0,
    eAsyncOpFinished = 2,
};
using TAsyncOpCallback = pz::function<void, TAsyncOpStatus, int>;

class ITile : public pzAlloc {
public:
    explicit ITile(uint64 tileId) : m_TileId(tileId) {}
    virtual ~ITile() = default;
    ITile(const ITile&) = delete;
    ITile& operator=(const ITile&) = delete;

    // Blocks until the tile is loaded.
    virtual void WaitForLoad() const {}
    uint64 GetTileId() const { return m_TileId; }

private:
    uint64 m_TileId;
};

// What a tile's loader tells when it ends (the tile's id); empty: nobody.
using TTileLoadCallback = pz::function<void, uint64>;

} // namespace dp
