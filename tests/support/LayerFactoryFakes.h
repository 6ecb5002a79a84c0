#pragma once
// Fakes behind the layer factory's frame steps: a stash answering from a script of cached and
// loaded tiles and noting what it is asked, a data provider of chosen ids, a component that
// counts its builds (optionally held at a gate so that a build is still running), and a layer
// with a label collector and a post-render count.
#include <DataProvider/DataProvider.h>
#include <Sphere/Labels/ILabelCollector.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/RenderLayer.h>
#include <support/TileRenderFakes.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace qortest {

class IdProvider : public dp::CDataProvider {
public:
    static pz::shared_ptr<IdProvider> Make(dp::TSourceId source, dp::TParamId param)
    {
        pz::shared_ptr<IdProvider> made = pz::make_shared<IdProvider>();
        made->Init(source, param);
        return made;
    }
    void Process(dp::TTilePtr, const pz::BinMem&) const override {}
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
};

// Opened once; builds waiting on it go on.
class BuildGate {
public:
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

class CountingBuildComponent : public IGraphicComponent {
public:
    CountingBuildComponent() : IGraphicComponent(nullptr, pz::Envelope<int>()) {}
    void Upload() override {}
    void Render(int) override {}
    void Release(bool gpu) override
    {
        if (gpu)
            ++releases;
        if (building.load() != 0)
            ++releasesWhileBuilding;
    }
    void CreateBuffers() override
    {
        const int now = ++building;
        int seen = maxBuilding.load();
        while (now > seen && !maxBuilding.compare_exchange_weak(seen, now)) {
        }
        if (gate)
            gate->Wait();
        if (sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        ++builds;
        --building;
    }
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*) override
    {
        if (building.load() != 0)
            ++collectsWhileBuilding;
        ++collects;
    }
    // Notes the thread and how many collections had run by then.
    void PrepareLabelCollection() override
    {
        prepareThread = std::this_thread::get_id();
        collectsBeforePrepare = collects.load();
        ++prepares;
    }
    std::atomic<int> builds{0};
    std::atomic<int> building{0};
    std::atomic<int> maxBuilding{0};
    std::atomic<int> collects{0};
    std::atomic<int> releasesWhileBuilding{0};
    std::atomic<int> collectsWhileBuilding{0};
    int prepares = 0;
    int collectsBeforePrepare = -1;
    std::thread::id prepareThread;
    int releases = 0;
    BuildGate* gate = nullptr; // not owned; builds wait for it when set
    int sleepMs = 0;           // a slow build
};

// The tile render target's stash, answering from the script.
class ScriptStash : public TileStash {
public:
    bool IsTileCached(uint64 key, uint64& cacheId) override
    {
        if (record) {
            cacheAsks.push_back(key);
            if (provider)
                flagsSeen.push_back(provider->GetBestTileFlags());
        }
        auto found = best.find(key);
        cacheId = found == best.end() ? 0 : found->second;
        return cacheId != 0 && cacheId == key;
    }
    bool IsTileExpected(uint64 id) const override { return expected.count(id) != 0; }
    bool GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 id, bool noLoad) override
    {
        if (!noLoad && record)
            loads.push_back(id);
        auto given = preset.find(id);
        if (given != preset.end()) {
            out = given->second;
            return false;
        }
        if (noLoad && components.find(id) == components.end())
            return false;
        pz::shared_ptr<CountingBuildComponent>& c = components[id];
        if (!c) {
            c = pz::make_shared<CountingBuildComponent>();
            c->m_tileId = id;
            c->m_tile = pz::make_shared<dp::ITile>(id);
            c->gate = gate;
            c->sleepMs = sleepMs;
        }
        out = c;
        return !noLoad && fresh.count(id) != 0;
    }
    void CreateEmptyComponent(pz::shared_ptr<IGraphicComponent>& out, uint64 id) override
    {
        pz::shared_ptr<CountingBuildComponent>& c = empties[id];
        if (!c) {
            c = pz::make_shared<CountingBuildComponent>();
            c->m_tileId = id;
        }
        out = c;
    }
    bool IsComponentLoaded(uint64 id, bool releaseStale) override
    {
        if (record)
            loadedAsks.push_back({id, releaseStale});
        return !noneLoaded && loaded.count(id) != 0;
    }
    void CleanUnusedComponents() override { ++cleans; }

    std::map<uint64, uint64> best; // key -> best loadable id
    std::set<uint64> loaded;       // IsComponentLoaded answers true
    std::set<uint64> fresh;        // GetComponentS reports a new load
    std::set<uint64> expected;
    std::map<uint64, pz::shared_ptr<CountingBuildComponent>> components;
    std::map<uint64, pz::shared_ptr<CountingBuildComponent>> empties;
    std::map<uint64, pz::shared_ptr<IGraphicComponent>> preset; // answered as they are
    std::vector<uint64> cacheAsks;
    std::vector<int32> flagsSeen;
    std::vector<uint64> loads;
    std::vector<std::pair<uint64, bool>> loadedAsks;
    int cleans = 0;
    BuildGate* gate = nullptr;
    int sleepMs = 0;
    bool noneLoaded = false; // IsComponentLoaded answers false for every tile
    bool record = true;      // off: the asks are not written down (a benchmark's frames)
};

class NoLabels : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*,
                              pz::shared_ptr<dp::ITile>&, IRenderLayer*, bool) override
    {
    }
};

class ScriptLayer : public IRenderLayer {
public:
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
    void PostRenderOnScreen(C3DCameraView*, Camera*) override { ++postRenders; }
    void UpdateLayerDataFromStyle() override { ++styleUpdates; }
    ScriptStash& Stash() { return static_cast<ScriptStash&>(*m_pStash); }
    int postRenders = 0;
    int styleUpdates = 0;
};

} // namespace qortest

// Sets the factory's state the style and terrain operations will set.
class CLayerFactoryProbe {
public:
    static void SetLayerCount(CLayerFactory& f, int32 count) { f.m_layerCount = count; }
    static void SetElevationLayer(CLayerFactory& f, IRenderLayer* layer, bool is3D)
    {
        f.m_pElevationLayer = layer;
        f.m_b3DMap = is3D;
    }
    static void SetSatellite(CLayerFactory& f, bool satellite) { f.m_bSatelliteMap = satellite; }
    static IRenderLayer* ElevationLayer(const CLayerFactory& f) { return f.m_pElevationLayer; }
    static bool IsLoaded(const CLayerFactory& f) { return f.m_bLoaded; }
    // The collectors the factory hands the label layers, by kind.
    struct TCollectors {
        ILabelCollector* nodes;
        ILabelCollector* countries;
        ILabelCollector* symbols;
        ILabelCollector* bubbles;
        ILabelCollector* symbolGroups;
        ILabelCollector* dsSymbolGroups;
        ILabelCollector* turnArrows;
    };
    static TCollectors Collectors(const CLayerFactory& f)
    {
        return {f.m_nodesCollector.get(),  f.m_countriesCollector.get(),    f.m_symbolsCollector.get(),
                f.m_bubblesCollector.get(), f.m_symbolGroupsCollector.get(), f.m_dsSymbolGroupsCollector.get(),
                f.m_turnArrowsCollector.get()};
    }
};
