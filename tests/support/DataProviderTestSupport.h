#pragma once
// Fakes for the data provider framework: a map cache that serves tiles from a table, counts what
// it is asked and reports updates as a download thread would; a tile and a provider over it that
// record their loads; a listener that journals what it hears.
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <QTreeTools/QTreeIdOps.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// The tile bytes a fake cache holds and what it was asked, shared between the cache the
// controller owns and the test.
struct FakeCacheState {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<uint64, std::string> tiles;
    // While closed, GetTile waits (a bounded wait) before answering.
    bool gateOpen = true;
    int gets = 0;
    int cancels = 0;
    // Run by CancelAllRequests, outside the mutex.
    std::function<void()> onCancel;
    std::vector<uint32> removedListeners;
    pz::weak_ptr<dp::cache::ICache::IListener> listener;
    bool dataExpected = false;
    // The ids IsTileExpected answers true for.
    std::set<uint64> expected;
    std::string fileType;
    // The custom information GetCustomInfo answers (a stamp record), while hasCustomInfo holds.
    bool hasCustomInfo = false;
    std::string customInfo;
    int customInfoReads = 0;
    // The last flags GetBestLoadableTileId was asked with.
    int bestFlags = -1;
    std::map<std::u16string, int64> fileSizes;
    std::map<std::u16string, std::pair<uint64, uint64>> trims;
    // Run by TrimCache before it answers, outside the mutex.
    std::function<void()> onTrim;

    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    // The cache's report of a changed tile, from the calling thread.
    void Report(uint64 cacheId)
    {
        pz::shared_ptr<dp::cache::ICache::IListener> heard;
        {
            std::lock_guard<std::mutex> lock(mutex);
            heard = listener.lock();
        }
        if (heard)
            heard->OnTileUpdated(cacheId);
    }
};

class FakeMapCache : public dp::cache::CMapCache {
public:
    explicit FakeMapCache(std::shared_ptr<FakeCacheState> state) : m_pState(std::move(state)) {}
    bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
    const DBReader::TTileData* GetTile(uint32, bool& found, DBReader::TDBAccessSlot) override
    {
        found = false;
        return nullptr;
    }
    bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }
    void NewTileFinished(uint32, bool, uint32) override {}
    void NewTileCancelled(uint32, bool) override {}
    void OutOfSpace() override {}
    bool CanDeleteZone(uint32) override { return true; }
    void ZoneDeleted(uint32) override {}
    void TileDiscarded(uint32) override {}

    void AddListener(pz::weak_ptr<IListener> listener, uint32) override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->listener = listener;
    }
    void RemoveListener(uint32 paramId) override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->removedListeners.push_back(paramId);
        m_pState->listener.reset();
    }
    bool GetTile(dp::TTileId cacheId, uint32, pz::BinMem& out, bool) const override
    {
        std::unique_lock<std::mutex> lock(m_pState->mutex);
        ++m_pState->gets;
        m_pState->changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_pState->gateOpen; });
        auto found = m_pState->tiles.find(cacheId);
        if (found == m_pState->tiles.end())
            return false;
        // A leading byte that is not the tile's: the stream is left at the payload.
        out.Write(static_cast<uint8>(0xEE));
        out.Write(found->second.data(), static_cast<unsigned long>(found->second.size()));
        out.Seek(1, pz::Stream::eSeekStart);
        return true;
    }
    // The id itself, else its nearest ancestor held in the table; 0 when none is.
    dp::TTileId GetBestLoadableTileId(dp::TTileId cacheId, uint32, uint32&, int flags) override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->bestFlags = flags;
        for (uint32 level = qttools::TTileIdOps64::GetLevel64(cacheId) + 1; level-- > 0;) {
            const dp::TTileId id = qttools::TTileIdOps64::BuildParentId64(cacheId, level);
            if (m_pState->tiles.count(id))
                return id;
        }
        return 0;
    }
    bool GetCustomInfo(pz::BinMem& out) const override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        ++m_pState->customInfoReads;
        if (!m_pState->hasCustomInfo)
            return false;
        out.Write(m_pState->customInfo.data(), static_cast<unsigned long>(m_pState->customInfo.size()));
        return true;
    }
    bool IsTileExpected(dp::TTileId id) const override
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        return m_pState->expected.count(id) != 0;
    }
    void CancelAllRequests() override
    {
        std::function<void()> onCancel;
        {
            std::lock_guard<std::mutex> lock(m_pState->mutex);
            ++m_pState->cancels;
            onCancel = m_pState->onCancel;
        }
        if (onCancel)
            onCancel();
    }
    bool IsDataExpected() const override { return m_pState->dataExpected; }
    pz::StringW GetCacheFileType() const override { return pz::StringW(m_pState->fileType.c_str()); }
    int64 GetCacheFileSize(const char16_t* path) const override
    {
        auto found = m_pState->fileSizes.find(path);
        return found == m_pState->fileSizes.end() ? -1 : found->second;
    }
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double, uint32) override
    {
        std::function<void()> onTrim;
        {
            std::lock_guard<std::mutex> lock(m_pState->mutex);
            onTrim = m_pState->onTrim;
        }
        if (onTrim)
            onTrim();
        auto found = m_pState->trims.find(path);
        return found == m_pState->trims.end() ? pz::pair<uint64, uint64>(0, 0)
                                              : pz::pair<uint64, uint64>(found->second.first, found->second.second);
    }

private:
    std::shared_ptr<FakeCacheState> m_pState;
};

// Every map cache made in the scope is a FakeMapCache over State().
class ScopedFakeMapCache {
public:
    ScopedFakeMapCache()
    {
        auto state = m_pState;
        dp::cache::CMapCache::SetCreateCallback([state]() -> dp::cache::CMapCache* { return new FakeMapCache(state); });
    }
    ~ScopedFakeMapCache() { dp::cache::CMapCache::RemoveCreateCallback(); }
    FakeCacheState& State() { return *m_pState; }

private:
    std::shared_ptr<FakeCacheState> m_pState = std::make_shared<FakeCacheState>();
};

// A tile that keeps the bytes its provider processed.
class RecordingTile : public dp::ITile {
public:
    using ITile::ITile;
    std::string m_Data;
    std::atomic<int> m_nProcessed{0};
    // What the hit tests answer.
    double m_Distance = 1.7976931348623157e308;
    bool m_bSelected = false;
    double GetDistanceToNearestObject(pz::Envelope<int>) override { return m_Distance; }
    bool IsLayerSelected(pz::Envelope<int>, uint32) override { return m_bSelected; }
};

// A provider of RecordingTiles whose Process keeps the bytes.
class RecordingProvider : public dp::CDataProvider {
public:
    explicit RecordingProvider(bool discard = true) : m_bDiscard(discard) {}
    static pz::shared_ptr<RecordingProvider> Make(dp::TSourceId source, dp::TParamId param, bool discard = true)
    {
        pz::shared_ptr<RecordingProvider> made = pz::make_shared<RecordingProvider>(discard);
        if (made)
            made->Init(source, param);
        return made;
    }
    void Process(dp::TTilePtr tile, const pz::BinMem& data) const override
    {
        auto* recording = static_cast<RecordingTile*>(tile.get());
        recording->m_Data.assign(reinterpret_cast<const char*>(data.GetBuffer()), static_cast<size_t>(data.GetSize()));
        ++recording->m_nProcessed;
        ++m_nProcessCalls;
    }
    dp::TTilePtr CreateTile(dp::TTileId id) override
    {
        ++m_nCreated;
        if (m_bRefuseTiles)
            return dp::TTilePtr();
        return dp::TTilePtr(pz::make_shared<RecordingTile>(id));
    }
    bool DiscardDataOnTileUpdate() const override { return m_bDiscard; }

    bool m_bDiscard;
    bool m_bRefuseTiles = false;
    int m_nCreated = 0;
    mutable std::atomic<int> m_nProcessCalls{0};
};

// A provider as a layer stash sees it: loads finish at once on the pool without a cache, the
// cache answers, the expected flag and the reduce level are the test's, each validity check is
// noted (onCheck, when set, runs inside it, as a provider that notifies its listeners would), and
// the test can have it tell its listeners of a tile.
class StashProvider : public RecordingProvider {
public:
    static pz::shared_ptr<StashProvider> Make(dp::TSourceId source, dp::TParamId param)
    {
        pz::shared_ptr<StashProvider> made = pz::make_shared<StashProvider>();
        if (made)
            made->Init(source, param);
        return made;
    }
    void SyncLoadTile(dp::TTilePtr tile, LoadFinishCallback loaded) override
    {
        ++m_nLoads;
        if (loaded)
            loaded(tile, true);
    }
    bool IsTileCached(dp::TTileId id, dp::TTileId& best) override
    {
        best = id + 1;
        return m_bCached;
    }
    bool IsTileExpected(dp::TTileId) override { return m_bExpected; }
    dp::TTileLevel GetReduceLevel() override { return m_reduceLevel; }
    void CheckTileDataValidity(dp::ITile& tile) override
    {
        m_checked.push_back(tile.m_id);
        if (m_onCheck)
            m_onCheck(tile);
    }
    void CancelAllRequests() override { ++m_nCancels; }
    const pz::vector<IListener*>& Listeners() const { return GetListeners(); }
    // Tells every listener of new data for the tile, as a refresh would.
    void TellTile(dp::TTileId id, bool discard, bool quiet)
    {
        for (IListener* listener : GetListeners())
            listener->OnNewTileData(id, discard, quiet);
    }

    bool m_bCached = false;
    bool m_bExpected = false;
    dp::TTileLevel m_reduceLevel = 17;
    std::atomic<int> m_nLoads{0};
    int m_nCancels = 0;
    std::vector<dp::TTileId> m_checked;
    std::function<void(dp::ITile&)> m_onCheck;
};

// A provider whose fan-out calls are journalled under its name ("cancel N", "cleanup N",
// "grab N"), whose cache answers are set by the test, and whose cleanup then runs m_OnCleanup.
class FanOutProvider : public RecordingProvider {
public:
    FanOutProvider(std::vector<std::string>* journal, std::string name) : m_pJournal(journal), m_Name(std::move(name)) {}
    static pz::shared_ptr<FanOutProvider> Make(std::vector<std::string>* journal, std::string name, dp::TSourceId source,
                                               dp::TParamId param)
    {
        pz::shared_ptr<FanOutProvider> made = pz::make_shared<FanOutProvider>(journal, std::move(name));
        made->Init(source, param);
        return made;
    }
    void CancelAllRequests() override { m_pJournal->push_back("cancel " + m_Name); }
    bool IsDataExpected() const override { return m_bExpected; }
    void CleanupExpiredData() override
    {
        m_pJournal->push_back("cleanup " + m_Name);
        m_OnCleanup();
    }
    bool GrabOfflineData(const pz::Envelope<int>&, TProgress progress, TTransfer) override
    {
        m_pJournal->push_back("grab " + m_Name);
        m_Progress = progress;
        return m_bGrab;
    }
    std::vector<std::string>* m_pJournal;
    std::string m_Name;
    std::atomic<bool> m_bExpected{false};
    bool m_bGrab = true;
    TProgress m_Progress;
    std::function<void()> m_OnCleanup = [] {};
};

// Journals what a provider tells its listeners: "tile ID discard flag", "zone", "clean", "ready B".
class JournalListener : public dp::CDataProvider::IListener {
public:
    explicit JournalListener(std::string name, std::vector<std::string>* journal) : m_Name(std::move(name)), m_pJournal(journal) {}
    void OnNewTileData(dp::TTileId id, bool discarded, bool flag) override
    {
        Add("tile " + std::to_string(id) + " " + std::to_string(discarded) + " " + std::to_string(flag));
    }
    void OnNewZoneData(const pz::Envelope<int>&, bool discarded, bool flag) override
    {
        Add("zone " + std::to_string(discarded) + " " + std::to_string(flag));
    }
    void OnDatasetReady(bool ready) override { Add("ready " + std::to_string(ready)); }
    void CheckDataValidity() override {}
    void CleanAllDataset() override { Add("clean"); }

private:
    void Add(const std::string& line) { m_pJournal->push_back(m_Name + ": " + line); }
    std::string m_Name;
    std::vector<std::string>* m_pJournal;
};

} // namespace qortest
