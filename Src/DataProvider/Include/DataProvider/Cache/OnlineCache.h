#pragma once
// The base of the online tile caches. For now it holds only the reading of the provider info
// record that chooses a cache's page size; the download side comes with the online caches.
#include <DataProvider/Cache/ICache.h>
#include <DataProvider/Cache/ProviderInfo.h>
#include <Platform/IO/MemStream.h>

namespace dp {
namespace cache {

class COnlineCache : public ICache {
public:
    // The storage unit times (the record's medium tile size / unit + 1); 0 keeps the cache's
    // page size (no custom block, no storage settings, or a size out of range).
    uint32 GetRecommendedPageSize(const pz::BinMem& info) const { return dp::GetRecommendedPageSize(info); }
};

} // namespace cache
} // namespace dp
