#pragma once
// The small types every data provider, cache and consumer shares.
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace dp {

// The 64-bit tile id of the quadtree (for levels 0..12 the 32-bit tile grid id).
using TTileId = uint64;
// Names a provider together with its parameter; only the low 8 bits count. 1: the map database.
using TSourceId = uint32;
using TParamId = uint32;
using TTileLevel = uint8;
// The stamp of a dataset, in seconds; a tile stamped below its cache's current dataset is stale.
using TDatasetTimestamp = uint32;

// What an asynchronous provider or cache operation reports with an int to its progress callback.
enum TAsyncOpStatus : int32 {
    eAsyncOpStarted = 0,
    eAsyncOpProgress = 1, // the int is the completed percentage
    eAsyncOpFinished = 2, // the int is the completion code
};
using TAsyncOpCallback = pz::function<void, TAsyncOpStatus, int>;

} // namespace dp
