/*
 * Pins down the cache interface and its listener: the order of their virtual functions and what
 * their default implementations do. One class overrides the cache operations and records each call
 * by name, except GetCustomInfo, which stays at its default. The listener class likewise leaves
 * GetDefaultData and RepackTileData alone. The first test reads slot numbers out of member
 * pointers and calls through the base reference to see which override answers; the others check
 * the three defaults by their results.
 */
#include <DataProvider/Cache/ICache.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {
namespace ICache_test {

using dp::TTileId;
using dp::cache::ICache;

// A cache that answers every operation by recording its name.
class RecordingCache : public ICache {
public:
    // Names in the order of the calls; the slot test looks at the last one after each call.
    std::vector<std::string> calls;
    void AddListener(pz::weak_ptr<IListener>, uint32) override { calls.push_back("AddListener"); }
    void RemoveListener(uint32) override { calls.push_back("RemoveListener"); }
    TTileId GetBestLoadableTileId(TTileId, uint32, uint32&, int) override
    {
        calls.push_back("GetBestLoadableTileId");
        return 0;
    }
    bool IsTileLoadable(TTileId, bool, bool, uint32&) override { return Record("IsTileLoadable"); }
    bool IsTileExpected(TTileId) const override { return Record("IsTileExpected"); }
    bool IsTileCached(TTileId, uint32&, uint32*) const override { return Record("IsTileCached"); }
    bool IsTileZoneCached(TTileId, uint64&, uint32&) const override { return Record("IsTileZoneCached"); }
    bool CheckTileDataValidity(TTileId) override { return Record("CheckTileDataValidity"); }
    bool GetTile(TTileId, uint32, pz::BinMem&, bool) const override { return Record("GetTile"); }
    pz::pair<uint64, uint64> TrimCache(const char16_t*, double, uint32) override
    {
        calls.push_back("TrimCache");
        return pz::pair<uint64, uint64>(0, 0);
    }
    pz::StringW GetCacheFileType() const override
    {
        Record("GetCacheFileType");
        return pz::StringW();
    }
    int64 GetCacheFileSize(const char16_t*) const override
    {
        Record("GetCacheFileSize");
        return -1;
    }
    bool GrabTiles(const pz::vector<TTileId>&, pz::function<void, dp::TAsyncOpStatus, int>,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>) override
    {
        return Record("GrabTiles");
    }
    void CancelAllRequests() override { calls.push_back("CancelAllRequests"); }
    bool IsDataExpected() const override { return Record("IsDataExpected"); }

private:
    // Const because many of the overrides are. Casting the const away is valid as long as the
    // cache object itself is not const, which holds for those created here. The fixed false lets
    // the bool operations record and return in one statement.
    bool Record(const char* name) const
    {
        const_cast<RecordingCache*>(this)->calls.push_back(name);
        return false;
    }
};

// A listener with only the operations it must give.
class PlainListener : public ICache::IListener {
public:
    void OnDatasetReady(bool) override {}
    void OnTileUpdated(TTileId) override {}
    void OutOfStorageSpace() override {}
};

// The virtual table slot a pointer to a virtual member names (the Itanium ABI stores 1 plus the
// slot's byte offset); the destructor takes slots 0 and 1.
template <class M> long SlotOf(M member)
{
    // Under this ABI a member pointer is two words, the function word and an adjustment of the
    // object pointer. Another size would mean another layout, and the decoding below would not
    // apply.
    static_assert(sizeof(M) == 2 * sizeof(std::uintptr_t), "a member function pointer");
    std::uintptr_t bits[2];
    // Copying the bytes reads the representation without a cast between unrelated pointer types.
    std::memcpy(bits, &member, sizeof bits);
    // A non-virtual member stores its address here, which is even, so the low bit tells the two
    // kinds apart.
    if ((bits[0] & 1) == 0)
        return -1; // not virtual
    // With 8-byte pointers a stored 17 means byte offset 16, which is slot 2.
    return static_cast<long>((bits[0] - 1) / sizeof(void*));
}

class ICacheTest : public qortest::PlatformTest {};

TEST_F(ICacheTest, OperationsTakeTheirSlotsInOrderAndReachTheOverride)
{
    static_assert(std::is_base_of<pzAlloc, ICache>::value && std::is_base_of<pzAlloc, ICache::IListener>::value,
                  "both come from the engine's heap");
    static_assert(std::has_virtual_destructor<ICache>::value && std::has_virtual_destructor<ICache::IListener>::value,
                  "both are deleted through the interface");
    RecordingCache cache;
    ICache& base = cache;
    pz::BinMem out;
    uint32 u = 0;
    uint64 zone = 0;
    // One operation with its slot and a call through the base reference. An empty call marks the
    // operation that the recording class does not override.
    struct Slot {
        const char* name;
        long slot;
        std::function<void()> call;
    };
    // The rows stand in the order the slots must have. An operation added or moved in the
    // interface shifts every slot after it, and each shifted row fails by name.
    const Slot cacheSlots[] = {
        {"AddListener", SlotOf(&ICache::AddListener), [&] { base.AddListener({}, 0); }},
        {"RemoveListener", SlotOf(&ICache::RemoveListener), [&] { base.RemoveListener(0); }},
        {"GetBestLoadableTileId", SlotOf(&ICache::GetBestLoadableTileId),
         [&] { base.GetBestLoadableTileId(1, 0, u, 0); }},
        {"IsTileLoadable", SlotOf(&ICache::IsTileLoadable), [&] { base.IsTileLoadable(1, false, false, u); }},
        {"IsTileExpected", SlotOf(&ICache::IsTileExpected), [&] { base.IsTileExpected(1); }},
        {"IsTileCached", SlotOf(&ICache::IsTileCached), [&] { base.IsTileCached(1, u, nullptr); }},
        {"IsTileZoneCached", SlotOf(&ICache::IsTileZoneCached), [&] { base.IsTileZoneCached(1, zone, u); }},
        {"CheckTileDataValidity", SlotOf(&ICache::CheckTileDataValidity), [&] { base.CheckTileDataValidity(1); }},
        {"GetCustomInfo", SlotOf(&ICache::GetCustomInfo), nullptr},
        {"GetTile", SlotOf(&ICache::GetTile), [&] { base.GetTile(1, 0, out, false); }},
        {"TrimCache", SlotOf(&ICache::TrimCache), [&] { base.TrimCache(u"x", 0.5, 10); }},
        {"GetCacheFileType", SlotOf(&ICache::GetCacheFileType), [&] { base.GetCacheFileType(); }},
        {"GetCacheFileSize", SlotOf(&ICache::GetCacheFileSize), [&] { base.GetCacheFileSize(u"x"); }},
        {"GrabTiles", SlotOf(&ICache::GrabTiles), [&] { base.GrabTiles({}, {}, {}); }},
        {"CancelAllRequests", SlotOf(&ICache::CancelAllRequests), [&] { base.CancelAllRequests(); }},
        {"IsDataExpected", SlotOf(&ICache::IsDataExpected), [&] { base.IsDataExpected(); }},
    };
    // Slots 0 and 1 belong to the destructor, so AddListener must be at 2 and IsDataExpected, the
    // sixteenth row, at 17.
    long expected = 2;
    for (const Slot& s : cacheSlots) {
        EXPECT_EQ(s.slot, expected) << s.name;
        // Counted before the skip below, because the default still takes its slot: GetCustomInfo
        // is at 10 and GetTile at 11.
        ++expected;
        if (!s.call)
            continue; // the default, checked below
        s.call();
        // Calling back() on an empty vector is undefined, so the test ends here if nothing was
        // recorded.
        ASSERT_FALSE(cache.calls.empty());
        EXPECT_EQ(cache.calls.back(), s.name);
    }
    // Sixteen rows less the default one: each call was recorded exactly once.
    EXPECT_EQ(cache.calls.size(), 15u);

    const std::pair<const char*, long> listenerSlots[] = {
        {"OnDatasetReady", SlotOf(&ICache::IListener::OnDatasetReady)},
        {"OnTileUpdated", SlotOf(&ICache::IListener::OnTileUpdated)},
        {"OutOfStorageSpace", SlotOf(&ICache::IListener::OutOfStorageSpace)},
        {"GetDefaultData", SlotOf(&ICache::IListener::GetDefaultData)},
        {"RepackTileData", SlotOf(&ICache::IListener::RepackTileData)},
    };
    // The listener has a table of its own, so counting starts again at 2 and ends with
    // RepackTileData at 6.
    expected = 2;
    for (const auto& s : listenerSlots)
        EXPECT_EQ(s.second, expected++) << s.first;
}

TEST_F(ICacheTest, DefaultCustomInfoAnswersFalseAndLeavesTheStream)
{
    RecordingCache cache;
    const ICache& base = cache;
    pz::BinMem out;
    ASSERT_EQ(out.Write("abcdef", 6), 6u);
    // Position 2 is neither the start nor the end, so a default that rewound, read or wrote the
    // stream would show in the checks below.
    ASSERT_TRUE(out.Seek(2, pz::Stream::eSeekStart));
    EXPECT_FALSE(base.GetCustomInfo(out));
    EXPECT_EQ(out.GetSize(), 6);
    EXPECT_EQ(out.Tell(), 2);
    EXPECT_EQ(std::memcmp(out.GetBuffer(), "abcdef", 6), 0);
}

TEST_F(ICacheTest, DefaultDataIsTheLevelZeroGridAppendedRowByRow)
{
    PlainListener listener;
    pz::vector<TTileId> ids;
    // An ID already in the list shows that the defaults are appended and do not replace what the
    // caller has.
    ids.push_back(7);
    listener.GetDefaultData(ids);
    // After the 7 come three rows of six: 0x80 to 0x85, 0x90 to 0x95 and 0xA0 to 0xA5, eighteen
    // IDs in that order.
    const std::vector<TTileId> want = {7,    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x90, 0x91, 0x92,
                                       0x93, 0x94, 0x95, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    EXPECT_EQ(std::vector<TTileId>(ids.begin(), ids.end()), want);
}

TEST_F(ICacheTest, DefaultRepackIsAStreamOverTheCallersBytes)
{
    PlainListener listener;
    pz::BinMem data;
    ASSERT_EQ(data.Write("tile bytes", 10), 10u);
    pz::pair<pz::BinMem, bool> repacked = listener.RepackTileData(data);
    EXPECT_TRUE(repacked.second);
    EXPECT_EQ(repacked.first.GetBuffer(), data.GetBuffer()) << "no copy";
    EXPECT_EQ(repacked.first.GetSize(), 10);
    EXPECT_EQ(repacked.first.Tell(), 0) << "readable from the first byte";
    // The result only borrows the buffer, so the caller's stream must outlive it.
    EXPECT_FALSE(repacked.first.IsOwned());

    // An empty stream counts as a success too and gives an empty result.
    pz::BinMem empty;
    pz::pair<pz::BinMem, bool> none = listener.RepackTileData(empty);
    EXPECT_TRUE(none.second);
    EXPECT_EQ(none.first.GetSize(), 0);
}

} // namespace ICache_test
} // namespace
