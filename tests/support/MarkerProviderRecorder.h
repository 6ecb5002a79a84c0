#pragma once
// Marker providers that build nothing and record what the collection core and the markers tell
// them: every refreshed envelope (with the collection's tag and the provider kind, in order) and
// every flush. Tiles built count the markers and names they read, so loads can run against edits.
#include <DataProvider/DataProvider.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

namespace qortest {

struct MarkerRefresh {
    int collection;
    // 0 points, 1 polylines, 2 polygons.
    int kind;
    int left, top, right, bottom;

    bool operator==(const MarkerRefresh& o) const
    {
        return std::tie(collection, kind, left, top, right, bottom) ==
               std::tie(o.collection, o.kind, o.left, o.top, o.right, o.bottom);
    }
};

inline std::ostream& operator<<(std::ostream& out, const MarkerRefresh& r)
{
    return out << "{c" << r.collection << " k" << r.kind << " " << r.left << "," << r.top << "," << r.right << ","
               << r.bottom << "}";
}

struct MarkerRefreshLog {
    std::vector<MarkerRefresh> refreshes;
    int flushes = 0;
};

class MarkerRefreshListener : public dp::CDataProvider::IListener {
public:
    MarkerRefreshListener(MarkerRefreshLog& log, int collection, int kind)
        : m_log(log), m_collection(collection), m_kind(kind)
    {
    }
    void OnNewZoneData(const pz::Envelope<int>& e, bool, bool) override
    {
        m_log.refreshes.push_back({m_collection, m_kind, e.left, e.top, e.right, e.bottom});
    }
    void CleanAllDataset() override { ++m_log.flushes; }
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}

private:
    MarkerRefreshLog& m_log;
    int m_collection;
    int m_kind;
};

// What a build reads: every point of every marker and each marker's label.
inline long long ReadMarkersForTile(const qorImpl::CMarkerCollectionCore& core)
{
    long long read = 0;
    for (unsigned i = 0; i < core.GetMarkerCount(); ++i) {
        const qorImpl::CMarkerCore* marker = core.GetMarker(i)->GetCore();
        if (!marker)
            continue;
        for (const auto& part : marker->m_parts)
            for (unsigned k = 0; k < part.Size(); ++k)
                read += part.coordinates[k].x & 1;
        read += marker->m_changeCount & 1;
        pz::StringW text;
        if (core.GetPointText(1, core.GetMarker(i), text))
            read += text.GetLength();
        core.GetCurrentState(nullptr);
    }
    return read;
}

template <class Base> class RecordingMarkerProvider : public Base {
public:
    using Base::Base;
    dp::TTilePtr CreateTile(dp::TTileId id) override { return pz::make_shared<dp::ITile>(id); }
    mutable std::atomic<int> m_built{0};
    mutable std::atomic<long long> m_read{0};

protected:
    void BuildTile(const dp::TTilePtr&, const qorImpl::CMarkerCollectionCore& core) const override
    {
        ++m_built;
        m_read += ReadMarkersForTile(core);
    }
};

using RecordingPoints = RecordingMarkerProvider<qorImpl::CDataProvider_Points>;
using RecordingPolygons = RecordingMarkerProvider<qorImpl::CDataProvider_Polygons>;

class RecordingPolylines : public RecordingMarkerProvider<qorImpl::CDataProvider_Polylines> {
public:
    explicit RecordingPolylines(const pz::shared_ptr<qorImpl::CMarkerCollectionCore>& core)
        : RecordingMarkerProvider<qorImpl::CDataProvider_Polylines>(core, false)
    {
    }
};

// The providers a collection of its type has (points always, polylines for types 1 and 2,
// polygons for type 2), each recording into log under the collection's tag.
class RecordedProviders {
public:
    RecordedProviders(const pz::shared_ptr<qorImpl::CMarkerCollectionCore>& core, MarkerRefreshLog& log, int tag)
    {
        points = pz::make_shared<RecordingPoints>(core);
        Listen(*points, log, tag, 0);
        if (core->GetType() >= 1) {
            polylines = pz::make_shared<RecordingPolylines>(core);
            Listen(*polylines, log, tag, 1);
        }
        if (core->GetType() == 2) {
            polygons = pz::make_shared<RecordingPolygons>(core);
            Listen(*polygons, log, tag, 2);
        }
        core->SetProviders(points, polylines, polygons);
    }
    ~RecordedProviders()
    {
        for (auto& l : m_listeners)
            l.first->RemoveListener(l.second.get());
    }

    pz::shared_ptr<RecordingPoints> points;
    pz::shared_ptr<RecordingPolylines> polylines;
    pz::shared_ptr<RecordingPolygons> polygons;

private:
    void Listen(dp::CDataProvider& provider, MarkerRefreshLog& log, int tag, int kind)
    {
        m_listeners.emplace_back(&provider, std::make_unique<MarkerRefreshListener>(log, tag, kind));
        provider.AddListener(m_listeners.back().second.get());
    }
    std::vector<std::pair<dp::CDataProvider*, std::unique_ptr<MarkerRefreshListener>>> m_listeners;
};

} // namespace qortest
