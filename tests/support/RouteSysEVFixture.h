/*
 * Runs TSession::Collect over a made-up route and gathers the stations it reports. Link and LinkAt
 * add a fake link together with its end points; the session gets each link's start through
 * sources.readStart, which looks the points up by link id. FakeAccessor hands over the items lying
 * in the tile being read, and Run stores what the collector receives in stations. FakeWeather is
 * independent of the fixture: a test makes one with the kind of answer it wants. Positions are
 * laid out in plane points around origin and converted to engine units by At.
 */
#pragma once
// The electric-vehicle session's test world: fake calculation links with their geometry, an overlay
// accessor serving items by storage tile, a weather service answering at once, late, never, one
// short, with a failure or not at all, and a fixture running the station search over them.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Engine/Navigation/RouteSysEV.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteProgressData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace evtest {

using TSession = CRouteSys::TRoutingEVSession;
using TStation = IEVHelper::TStation;
using TWeather = qorImpl::weather::CService;

const double kUnknown = std::numeric_limits<double>::max();
// One entry in the plug list, although its count is 2.
const char* const kOnePlug = "info={\"plugs\":[{\"connection\":\"CCS (Type 2)\",\"count\":2,\"power\":50,"
                             "\"status\":\"Operational\"}]}";

class FakeLink : public CRCLink {
public:
    FakeLink(uint64 id, int32 turn, uint32 length, double speed, bool waypoint = false, bool inverse = false)
    {
        m_uuid = id;
        m_nTurnCost = turn;
        m_nLengthM = length;
        m_dSpeedMS = speed;
        m_bInverse = inverse;
        // A waypoint link gets index 0, whichever position it has on the route; others get
        // kNoWaypoint.
        m_nWaypointIndex = waypoint ? 0 : kNoWaypoint;
    }
};

// Serves every item for each tile it is asked to read, and records the calls.
class FakeAccessor : public IOverlayDataAccessor {
public:
    int PrepareDataAccess(const pz::vector<unsigned>& tileIds, pz::function<bool> cancel, const char* keys) override
    {
        prepared.assign(tileIds.begin(), tileIds.end());
        key = keys ? keys : "";
        // The abort comes before cancel is asked, so proceed holds what the session's callback
        // answers once an abort is under way.
        if (abortInPrepare)
            abortInPrepare->AbortOperation();
        proceed = cancel();
        return prepareResult;
    }
    bool ReadLocations(unsigned tileId, pz::function<bool, const TLocation&> accept) override
    {
        read.push_back(tileId);
        // An item is offered only for the tile that contains it at the current level, so reading
        // two different tiles does not offer it twice. kept counts the items the session accepted.
        for (const TLocation& item : items)
            if (qttools::CQTOps::m_QTDefs.GetTileId(item.m_Pos, int(level)) == tileId)
                kept += accept(item) ? 1 : 0;
        // Raised after the tile's items have been handed over, so a test can see whether the
        // session goes on to the next tile.
        if (abortAfterTile)
            abortAfterTile->AbortOperation();
        return true;
    }
    unsigned GetStorageTileLevel() const override { return level; }

    void Add(pz::Vec2<int> position, const char* text)
    {
        TLocation item;
        item.m_Pos = position;
        item.m_Details = pz::StringW(pz::StringA(text));
        items.push_back(item);
    }

    // Used both as the level reported to the session and for placing items in tiles, so the two
    // stay in step when a test changes it.
    unsigned level = 4;
    int prepareResult = 0;
    CRouteProgressData* abortInPrepare = nullptr;
    CRouteProgressData* abortAfterTile = nullptr;
    std::vector<TLocation> items;
    std::vector<unsigned> prepared;
    std::vector<unsigned> read;
    std::string key;
    bool proceed = false;
    int kept = 0;
};

// Failed delivers every forecast but completes with -12. Never returns 0 and does not complete;
// Refused returns -4 without completing.
enum class EAnswer { AtOnce, Late, Never, OneShort, Failed, Refused };

// Answers every point i with a first conditions record holding a humidity, then the temperature
// 10 + i, then another temperature; a second record holds yet another.
class FakeWeather : public TWeather {
public:
    explicit FakeWeather(EAnswer a) : answer(a) {}
    ~FakeWeather() override
    {
        // Destroying a thread that is still joinable ends the program, and the late answer may
        // still be on its way.
        if (late.joinable())
            late.join();
    }
    int GetForecast(const pz::vector<qor::TimeDistanceCoordinate>& points, TForecastList& forecasts,
                    qor::Listener<qor::IProgressListener> listener, bool checkSize) override
    {
        // Recorded before the refusal, so a test can check the request for every kind of answer.
        requested.assign(points.begin(), points.end());
        sizeChecked = checkSize;
        if (answer == EAnswer::Refused)
            return -4;
        // The listener handle is copied but forecasts is held by reference: with a late answer the
        // caller's list must live until notifyComplete.
        auto fill = [this, &forecasts, listener](size_t n, int code) {
            for (size_t i = 0; i < n; ++i) {
                TLocationForecast f;
                TConditions first, second;
                // Humidity comes first so that the temperature has to be found by name. Point 3
                // should read 13.0; -50 or -60 shows that a later temperature or the second record
                // was taken.
                first.parameters.push_back({pz::StringA("Humidity"), 80.0});
                first.parameters.push_back({pz::StringA("Temperature"), 10.0 + double(i)});
                first.parameters.push_back({pz::StringA("Temperature"), -50.0});
                second.parameters.push_back({pz::StringA("Temperature"), -60.0});
                f.conditions.push_back(first);
                f.conditions.push_back(second);
                forecasts.push_back(f);
            }
            listener.getRawPointer()->notifyComplete(code, qor::String());
        };
        const size_t n = points.size();
        switch (answer) {
        case EAnswer::AtOnce: fill(n, 0); break;
        // Needs at least one point, as n - 1 would wrap around for none.
        case EAnswer::OneShort: fill(n - 1, 0); break;
        case EAnswer::Failed: fill(n, -12); break;
        case EAnswer::Late:
            // Good for one late request per object: assigning over a thread that is still joinable
            // ends the program.
            late = std::thread([fill, n] {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                fill(n, 0);
            });
            break;
        default: break;
        }
        return 0;
    }
    void Cancel(qor::Listener<qor::IProgressListener> listener) override
    {
        (void)listener;
        // Only counted; a late answer still arrives after a cancel.
        ++cancelled;
    }

    EAnswer answer;
    std::vector<qor::TimeDistanceCoordinate> requested;
    bool sizeChecked = true;
    int cancelled = 0;
    std::thread late;
};

class RouteSysEVTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        links.reset(new pz::deque<IRCLink*>());
        sources.utils.Init(kLatitude, 0.0);
        // Longitude 9.5 degrees: 9 * 3200000 + 1600000 = 30400000 engine units.
        origin = sources.utils.TransformWGS84ToPixel(pz::Vec2<int>(9 * 3200000 + 1600000, kLatitude));
        sources.accessor = &accessor;
        sources.readStart = [this](const IRCLink& link, pz::Vec2<int>& start) {
            // A link without stored points gives false and leaves start alone. An inverse link is
            // driven from its last point, so that one is its start.
            auto found = geometry.find(link.GetUUID());
            if (found == geometry.end() || found->second.empty())
                return false;
            start = link.GetInverse() ? found->second.back() : found->second.front();
            return true;
        };
    }

    // Engine units of a plane point around the origin (checked to come back exactly).
    pz::Vec2<int> At(int x, int y)
    {
        const pz::Vec2<int> plane = origin + pz::Vec2<int>(x, y);
        const pz::Vec2<int> engine = sources.utils.TransformPixelToWGS84(plane);
        EXPECT_EQ(sources.utils.TransformWGS84ToPixel(engine), plane) << x << "," << y;
        return engine;
    }
    pz::Vec2<int> Origin() { return sources.utils.TransformPixelToWGS84(origin); }

    // A link starting at plane point (x, y).
    IRCLink* Link(int x, int y, int32 turn = 0, uint32 length = 100, double speed = 10.0, bool waypoint = false)
    {
        // The end lies 50 plane units further along x; length is a separate value and is not
        // derived from the two points.
        return LinkAt(At(x, y), At(x + 50, y), turn, length, speed, waypoint);
    }
    IRCLink* LinkAt(pz::Vec2<int> start, pz::Vec2<int> end, int32 turn = 0, uint32 length = 100, double speed = 10.0,
                    bool waypoint = false)
    {
        // The low half is the link's index, which keeps ids distinct as long as links only grows:
        // the first link gets 0x700000000, the third 0x700000002.
        const uint64 id = (uint64(7) << 32) | uint64(links->size());
        geometry[id] = {start, end};
        owned.emplace_back(new FakeLink(id, turn, length, speed, waypoint));
        links->push_back(owned.back().get());
        return owned.back().get();
    }

    void TearDown() override
    {
        // Platform memory goes before the platform stops.
        accessor = FakeAccessor();
        // Drops the pointer to the accessor and the readStart function, which captures this
        // fixture.
        sources = TSession::TSources();
        // Goes before owned, as it holds plain pointers to the links that owned deletes.
        links.reset();
        owned.clear();
        stations.clear();
        PlatformTest::TearDown();
    }

    int32 Run(uint32 radius = 2000, uint32 offset = 0)
    {
        // Each run reports only its own stations. progress is not renewed here, so a test that
        // aborted one run should not expect a fresh state in the next.
        stations.clear();
        return TSession::Collect(sources, *links, radius, offset,
                                 IEVHelper::TCollector([this](const TStation& s) { stations.push_back(s); }), progress);
    }

    // Well inside one storage tile of level 4 with every point of the tests.
    static constexpr int kLatitude = 46 * 3200000;
    // In plane points, not engine units; Origin gives the converted position.
    pz::Vec2<int> origin;
    TSession::TSources sources;
    FakeAccessor accessor;
    CRouteProgressData progress;
    std::map<uint64, std::vector<pz::Vec2<int>>> geometry;
    std::vector<std::unique_ptr<FakeLink>> owned;
    // Made while the platform runs: a deque allocates as it is made.
    std::unique_ptr<pz::deque<IRCLink*>> links;
    std::vector<TStation> stations;
};

} // namespace evtest
