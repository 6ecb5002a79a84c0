// Outside bytes as a stored tile record and as a stored info record of both stored online caches:
// each is stored as it stands, then read back as payload, as hash and as custom block. Every run
// ends; nothing outside the record is read (the caches read their own copy, whose bounds the
// sanitizers watch); what comes out is a piece of the record: the payload and the custom block
// lie inside it, a hash is 32 bytes of it or nothing.
#include "support/FuzzPlatform.h"
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "../../Src/DataProvider/Src/VolatileOnlineCache/VolatileOnlineCache.h"
#include "support/FakeDataProviderSdk.h"
#include <DataProvider/DataProviderController.h>
#include <DataProvider/TileStamps.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using qorfuzz::Check;
using qttools::TTileIdOps64;

const uint64 kTile = TTileIdOps64::BuildID64(5, 3, 4);

// The piece the stream shows from its position to its end lies inside the record, byte for byte.
void CheckInside(const pz::BinMem& out, const uint8_t* data, size_t size)
{
    const long at = out.Tell();
    const long n = out.GetSize() - at;
    Check(at >= 0 && n >= 0 && uint64(at) + uint64(n) <= size);
    Check(n == 0 || std::memcmp(out.GetBuffer() + at, data + at, size_t(n)) == 0);
}

struct TCaches {
    TCaches()
    {
        qorfuzz::StartPlatform();
        const std::string folder = qorfuzz::ScratchPath("stored-tile");
        std::filesystem::create_directories(folder);
        locator.Locator().m_StoragePath = qorfuzz::ToU16(folder + "/");
        controller = dp::CDataProviderController::Produce();
        persistent = pz::make_shared<dp::cache::CPersistentOnlineCache>(6, 3, &TTileIdOps64::GetLevel64,
                                                                        &TTileIdOps64::BuildParentId64);
        Check(persistent && persistent->Init(&TTileIdOps64::BuildID64, &TTileIdOps64::UnbuildID64, 1024, 2, 17));
        volatileCache = pz::make_shared<dp::cache::CVolatileOnlineCache>(4, 3, 2, &dp::GetLevel_Id32Stamp32,
                                                                         &dp::GetParentId_Id32Stamp32);
        Check(volatileCache && volatileCache->Init(1024));
    }
    qortest::ScopedFakeLocator locator;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::cache::CPersistentOnlineCache> persistent;
    pz::shared_ptr<dp::cache::CVolatileOnlineCache> volatileCache;
};

void ReadBack(dp::cache::COnlineCache& cache, const uint8_t* data, size_t size)
{
    for (bool hashOnly : {false, true}) {
        pz::BinMem out;
        if (!cache.GetTile(kTile, 3, out, hashOnly))
            continue;
        Check(size > 0);
        if (hashOnly) {
            const long n = out.GetSize();
            Check(n == 0 || n == 32);
            Check(n == 0 || memmem(data, size, out.GetBuffer(), 32) != nullptr);
        } else {
            Check(out.GetSize() > out.Tell());
            CheckInside(out, data, size);
        }
    }
    pz::BinMem custom;
    if (cache.GetCustomInfo(custom))
        CheckInside(custom, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCaches caches;
    const pz::BinMem record(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    Check(caches.persistent->SaveTile(kTile, 1700000000, record));
    Check(caches.persistent->GetStorage().AddCachedTile(1, record, static_cast<uint32>(size), 1700000000));
    ReadBack(*caches.persistent, data, size);
    Check(caches.volatileCache->SaveTile(kTile, 1700000000, record));
    Check(caches.volatileCache->SaveStream(1, record, pz::Time(1700000000ll * 1000000)));
    ReadBack(*caches.volatileCache, data, size);
    return 0;
}
