/*
 * Event sources under test call these engines through the real interfaces, and the test then reads
 * the journal for settings and queries and the posted list for data. Posted batches are not
 * journalled, so the order between posts and other calls is not recorded. GetData computes nothing
 * from what was posted: it answers with a fresh record of the requested kind and time. Members are
 * public and unguarded, to be set and read directly by the test.
 */
#pragma once
// Fusion and matching engines that journal what their event sources ask of them, for tests of
// those sources. The matching one keeps its settings as an engine does and follows a route it is
// given (a route index of -5 while it has none).
#include <EventSource/MapMatching/IMapMatch.h>
#include <EventSource/SensorFusion/ISensorFusion.h>

#include <support/EventSourceDoubles.h>
#include <support/LeastRecords.h>

#include <string>
#include <vector>

namespace qortest {

using EngineJournal = std::vector<std::string>;

// A data source whose kind, clock, storage type and playback speed a test sets.
class SteeredDataSource : public DescribedDataSource {
public:
    using DescribedDataSource::DescribedDataSource;
    int GetDataSourceType() override { return m_type; }
    int64 GetCurrentTimestampInMillis() override { return m_now; }
    int GetStorageType() override { return m_storage; }
    double GetPlaybackSpeed() override { return m_speed; }
    int m_type = 0;
    // The clock stands still until the test moves it, which makes timestamps exact.
    int64 m_now = 0;
    int m_storage = 0;
    double m_speed = 1.0;
};

// Journals the three mode switches and each query, while a reset and the state calls leave no
// trace. Loading and saving report success without touching the stream.
class JournalFusion : public esm::sf::ISensorFusion {
public:
    void SetSmartphoneMode(bool on) override { m_journal.push_back(std::string("smartphone:") + (on ? "1" : "0")); }
    void SetPrecisePositionMode(bool on) override { m_journal.push_back(std::string("precise:") + (on ? "1" : "0")); }
    void SetAlwaysFixedMountMode(bool on) override { m_journal.push_back(std::string("fixed:") + (on ? "1" : "0")); }
    void PostData(PBatch batch) override { m_posted.push_back(std::move(batch)); }
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType kind, long timeMs) override
    {
        // Written before the record is made, as kind and time: kind 1 at 250 gives "get:1,250".
        m_journal.push_back("get:" + std::to_string(kind) + "," + std::to_string(timeMs));
        return MakeRecord(kind, timeMs);
    }
    void ResetSensorFusion(bool) override {}
    bool SaveState(pz::Stream*) override { return true; }
    bool LoadState(pz::Stream*) override { return true; }

    EngineJournal m_journal;
    std::vector<PBatch> m_posted;
};

// Settings are stored as well as journalled, so the getters answer with the last value from
// Configure or from the single setters. The route is picked up only from posted data.
class JournalMapMatch : public esm::mm::IMapMatch {
public:
    // Negative, so it cannot be mistaken for the index of a link, which starts at 0.
    static constexpr int kNoRoute = -5;

    int AddListener(pz::shared_ptr<esm::mm::IMapMatchListener>) override { return 0; }
    int RemoveListener(esm::mm::IMapMatchListener*) override { return 1; }
    void Configure(int maxFreq, esm::datatypes::ETransportMode mode, bool computePath, bool alwaysOnRoute,
                   float minLength, float minLength2) override
    {
        // The flags become 1 or 0 and both lengths are cut to whole numbers, so 12.7 is written as
        // 12. The lengths go into the journal only and are not kept.
        m_journal.push_back("configure:" + std::to_string(maxFreq) + "," + std::to_string(mode) + "," +
                            (computePath ? "1" : "0") + "," + (alwaysOnRoute ? "1" : "0") + "," +
                            std::to_string(static_cast<int>(minLength)) + "," +
                            std::to_string(static_cast<int>(minLength2)));
        m_maxFreq = maxFreq;
        m_mode = mode;
        m_computePath = computePath;
        m_alwaysOnRoute = alwaysOnRoute;
    }
    void SetMaxFreq(int maxFreq) override
    {
        m_journal.push_back("maxFreq:" + std::to_string(maxFreq));
        m_maxFreq = maxFreq;
    }
    int GetMaxFreq() const override { return m_maxFreq; }
    // Integer division: the default frequency of 30 gives 33333 and 60 gives 16666. A zero or
    // negative frequency answers 33000, which also avoids dividing by zero.
    int GetMinPeriod() const override { return m_maxFreq > 0 ? 1000000 / m_maxFreq : 33000; }
    void SetDefTransportMode(esm::datatypes::ETransportMode mode) override
    {
        m_journal.push_back("mode:" + std::to_string(mode));
        m_mode = mode;
    }
    esm::datatypes::ETransportMode GetDefTransportMode() const override { return m_mode; }
    void SetSnapThreshold(int vehicle, int bike) override
    {
        m_journal.push_back("snap:" + std::to_string(vehicle) + "," + std::to_string(bike));
    }
    // Both thresholds are constants; SetSnapThreshold is journalled but does not change them.
    int GetSnapThresholdForAutomobile() const override { return 50; }
    int GetSnapThresholdForBike() const override { return 10; }
    void SetAlwaysPutOnRoute(bool on) override
    {
        m_journal.push_back(std::string("onRoute:") + (on ? "1" : "0"));
        m_alwaysOnRoute = on;
    }
    bool GetAlwaysPutOnRoute() const override { return m_alwaysOnRoute; }
    void SetPlaybackSpeedMultiplier(double multiplier) override
    {
        // std::to_string writes six decimals, so a multiplier of 2 reads "multiplier:2.000000".
        // The speed in GetData's entry has the same form.
        m_journal.push_back("multiplier:" + std::to_string(multiplier));
    }
    void PostData(const PBatch& batch) override
    {
        // The whole batch is kept, then searched for a route. The records must not be null, since
        // each is asked for its type. When several routes arrive the last one wins, and a batch
        // without a route leaves the current one in place.
        m_posted.push_back(batch);
        for (const pz::shared_ptr<esm::datatypes::IData>& record : batch)
            if (record->GetType() == esm::datatypes::DT_RouteObject)
                m_route = record;
    }
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType kind, long timeMs,
                                                  double playbackSpeed) override
    {
        m_journal.push_back("get:" + std::to_string(kind) + "," + std::to_string(timeMs) + "," +
                            std::to_string(playbackSpeed));
        return MakeRecord(kind, timeMs);
    }
    // Always answers -1 and does not set m_route. Unloading likewise answers 0 without clearing
    // it, so RouteIndex depends on PostData alone.
    int LoadPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>) override { return -1; }
    int UnloadPlannedRoute() override { return 0; }
    pz::shared_ptr<esm::datatypes::IMapAccessor> GetMapAccessor() const override
    {
        return pz::shared_ptr<esm::datatypes::IMapAccessor>();
    }
    int IsInCarMount(bool& inCar) override
    {
        inCar = false;
        return 0;
    }
    void SaveState(pz::Stream*) override {}
    void LoadState(pz::Stream*) override {}

    // The index of the route link followed; the route's first while it has one.
    int RouteIndex() const { return m_route ? 0 : kNoRoute; }

    EngineJournal m_journal;
    std::vector<PBatch> m_posted;
    int m_maxFreq = 30;
    esm::datatypes::ETransportMode m_mode = esm::datatypes::ETransportMode_Unknown;
    bool m_computePath = false;
    bool m_alwaysOnRoute = false;
    // Empty until a route object is posted. Nothing here resets it, so a test that wants to lose
    // the route clears it itself.
    pz::shared_ptr<esm::datatypes::IData> m_route;
};

} // namespace qortest
