/*
 * Drives the entry points of CSSearchAround (around, in area, along route) through a subclass that
 * records each provider run instead of searching a map. A test sets fields of the shared request,
 * calls one entry point, then compares the recorded runs, their limit and controller, and the
 * progress positions with what it expects. The fixture installs an outer block allocator before
 * each test, so the tests can see that the driver works in its own arena and puts the outer one
 * back. Tests that call the driver repeatedly clear the recorded runs first, because the
 * controller's fields are captured only while that list is empty.
 */
#include "Search/SSearchAround/SearchAroundScripts.h"
#include "support/PlatformFixture.h"

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Utils/Platform.h>
#include <Routing/RoutingEngine.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace SSearchAroundEntry_test {

using qortest::RecordingProgress;

// The entry points with the real controllers; the provider runs only note what they were given
// (the streets' run goes on into the driver's own, to show its flag test).
class ProbeDriver : public CSSearchAround {
public:
    using CSSearchAround::CSSearchAround;

    struct TRun {
        std::string kind;
        unsigned limit;
        ISearchController* controller;
        bool arena; // the driver's arena was the thread's block allocator
    };
    std::vector<TRun> m_runs;
    // False makes the points of interest run report failure, which is how a test sees that the
    // driver then skips the streets and returns false.
    bool m_poiAnswer = true;
    // The controller's fields at the first run.
    pz::Vec2<int> m_refPos;
    pz::Envelope<int> m_envelope;
    CDBTools* m_controllerTools = nullptr;

    bool SearchLocations_POI(ISearchController* c, unsigned int limit) override
    {
        Note("POI", c, limit);
        return m_poiAnswer;
    }
    bool SearchLocations_Streets(ISearchController* c, unsigned int limit) override
    {
        // Noted before forwarding, so the run is recorded even when the base implementation fails,
        // as it does here without a map.
        Note("Streets", c, limit);
        return CSSearchAround::SearchLocations_Streets(c, limit);
    }
    bool SearchLocations_Extern(ISearchController* c, unsigned int limit) override
    {
        Note("Extern", c, limit);
        return true;
    }

private:
    void Note(const char* kind, ISearchController* c, unsigned limit)
    {
        // Clearing m_runs re-arms this capture. Later runs of the same search leave the fields
        // alone; ExpectRuns checks separately that they received the same controller.
        if (m_runs.empty()) {
            if (CArroundSearchController* around = dynamic_cast<CArroundSearchController*>(c)) {
                m_refPos = around->m_refPos;
                m_envelope = around->m_envelope;
                m_controllerTools = around->m_tools;
            } else if (CRouteSearchController* route = dynamic_cast<CRouteSearchController*>(c)) {
                m_controllerTools = route->m_tools;
            }
        }
        // The allocator is compared at the moment of the call, since the driver has already
        // switched back by the time a test can look.
        m_runs.push_back({kind, limit, c, pz::Platform::GetCurrentBlockAlloc() == &m_allocator});
    }
};

// A rectangle area of the request.
class RectangleArea : public TSearchInput::ISearchArea {
public:
    // Only the envelope carries information here; the type is a constant and Encode always reports
    // failure.
    explicit RectangleArea(const pz::Envelope<int>& envelope) : m_envelope(envelope) {}
    uint32 GetType() const override { return 0; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    bool Encode(pz::StructEncoder&) const override { return false; }

private:
    pz::Envelope<int> m_envelope;
};

class SearchAroundEntry : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pTools.reset(new CDBTools());
        m_pTools->SetWGS84Latitude(160000000); // 50 degrees north
        m_pInfo.reset(new TLocationSearchInfo());
        m_pResults.reset(new CSearchResults());
        m_pSink.reset(new RecordingProgress());
        m_progress.m_pProgress = m_pSink.get();
        m_pInfo->m_input.m_type = TSearchInput::eAround;
        // The driver gets raw pointers to objects the fixture owns, so TearDown destroys it before
        // the sink, results, request and tools.
        m_pDriver.reset(new ProbeDriver(m_pTools.get(), m_pInfo.get(), m_pResults.get(), &m_progress, nullptr, 0));
        m_pOuter.reset(new pz::BlockAllocMgr::PAllocator(false));
        // Makes m_pOuter the thread's current block allocator, the one ExpectRuns looks for after
        // a search. TearDown drops the selector before the allocator it refers to.
        m_pSelector.reset(new pz::BlockAllocMgr::PAllocatorSelector(m_pOuter.get()));
    }
    void TearDown() override
    {
        m_pSelector.reset();
        m_pOuter.reset();
        m_pDriver.reset();
        m_pSink.reset();
        m_pResults.reset();
        m_pInfo.reset();
        m_pTools.reset();
        qortest::PlatformTest::TearDown();
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> out;
        for (const ProbeDriver::TRun& r : m_pDriver->m_runs)
            out.push_back(r.kind);
        return out;
    }
    // Every run on one controller, with the limit, inside the driver's arena; the thread's own
    // arena back afterwards.
    void ExpectRuns(unsigned limit)
    {
        // With no runs the loop checks nothing, so callers also compare Kinds() with the expected
        // list, which fixes the number and order of runs.
        for (const ProbeDriver::TRun& r : m_pDriver->m_runs) {
            EXPECT_EQ(r.controller, m_pDriver->m_runs[0].controller);
            EXPECT_EQ(r.limit, limit);
            EXPECT_TRUE(r.arena);
        }
        EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), m_pOuter.get());
    }
    // The controllers hold the reference position in the pixel coordinates of the tools, while the
    // envelope stays as the request gave it; expected positions therefore need this conversion.
    pz::Vec2<int> Local(const pz::Vec2<int>& p) const { return m_pTools->GetWGS84Utils().TransformWGS84ToPixel(p); }

    std::unique_ptr<CDBTools> m_pTools;
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSearchResults> m_pResults;
    std::unique_ptr<RecordingProgress> m_pSink;
    CLocationsProgress m_progress;
    std::unique_ptr<ProbeDriver> m_pDriver;
    std::unique_ptr<pz::BlockAllocMgr::PAllocator> m_pOuter;
    std::unique_ptr<pz::BlockAllocMgr::PAllocatorSelector> m_pSelector;
};

TEST_F(SearchAroundEntry, AroundRunsPointsOfInterestThenStreetsOrTheExternalSourceAlone)
{
    struct Case {
        const char* what;
        bool external;
        bool streets;
        bool poiAnswer;
        std::vector<std::string> runs;
        bool result;
        bool streetRunRead; // the streets' run went through the candidate loop
    } cases[] = {
        {"street flag off", false, false, true, {"POI", "Streets"}, true, false},
        // The toolbox has no map: the streets' link collection fails, with no error code.
        {"street flag on", false, true, true, {"POI", "Streets"}, false, true},
        {"points of interest failed", false, true, false, {"POI"}, false, false},
        {"external source", true, true, true, {"Extern"}, true, false},
    };
    // Both coordinate sums are odd, which pins the rounding of the centre: 2050005 / 2 gives
    // 1025002 and 4050001 / 2 gives 2025000, before the conversion to pixels.
    const pz::Envelope<int> rect(1000001, 2000000, 1050004, 2050001, false);
    int source = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pDriver->m_runs.clear();
        m_pSink->m_positions.clear();
        m_pDriver->m_poiAnswer = c.poiAnswer;
        // Any non-null pointer selects the external run. The address of a plain int will do
        // because the overridden run never reads through it.
        m_pInfo->m_input.m_externalSource = c.external ? reinterpret_cast<IExternalLocation*>(&source) : nullptr;
        m_pInfo->m_input.m_searchAddresses = c.streets;
        m_pInfo->m_input.m_refPosition = pz::Vec2<int>(0, 0); // not the reference of an around search
        EXPECT_EQ(m_pDriver->SearchLocationsAround(rect), c.result);
        EXPECT_EQ(Kinds(), c.runs);
        ExpectRuns(0xFFFFFFFF);
        EXPECT_EQ(m_pDriver->m_refPos, Local(pz::Vec2<int>((1000001 + 1050004) / 2, (2000000 + 2050001) / 2)));
        EXPECT_EQ(m_pDriver->m_envelope, rect);
        EXPECT_EQ(m_pDriver->m_controllerTools, m_pTools.get());
        // Fatal on failure, because the next check indexes the first position.
        ASSERT_FALSE(m_pSink->m_positions.empty());
        EXPECT_EQ(m_pSink->m_positions[0], 10);
        // The streets' run reads (from 20 on) only with the flag on.
        EXPECT_EQ(m_pSink->m_positions.size() > 1, c.streetRunRead);
        if (c.streetRunRead) {
            EXPECT_EQ(m_pSink->m_positions[1], 20);
            EXPECT_EQ(m_pInfo->GetError(), 0u);
        }
    }
}

TEST_F(SearchAroundEntry, AreaSearchMeasuresFromTheRequestsReferenceAndReadsNoStreets)
{
    const pz::Envelope<int> envelope(1000000, 2000000, 1100000, 2100000, false);
    // Lies outside the envelope, whose centre is (1050000, 2050000), so a controller measuring
    // from the centre could not pass.
    const pz::Vec2<int> reference(900000, 1900000);
    int source = 0;
    for (bool external : {false, true}) {
        SCOPED_TRACE(external ? "external source" : "map");
        m_pDriver->m_runs.clear();
        m_pSink->m_positions.clear();
        m_pInfo->m_input.m_type = TSearchInput::eInArea;
        m_pInfo->m_input.m_area = pz::make_shared<RectangleArea>(envelope);
        m_pInfo->m_input.m_refPosition = reference;
        // Switched on deliberately: an area search must still record no streets run.
        m_pInfo->m_input.m_searchAddresses = true;
        m_pInfo->m_input.m_externalSource = external ? reinterpret_cast<IExternalLocation*>(&source) : nullptr;
        EXPECT_TRUE(m_pDriver->SearchLocationsInArea());
        EXPECT_EQ(Kinds(), std::vector<std::string>({external ? "Extern" : "POI"}));
        ExpectRuns(0xFFFFFFFF);
        EXPECT_EQ(m_pDriver->m_refPos, Local(reference));
        EXPECT_EQ(m_pDriver->m_envelope, envelope);
        EXPECT_EQ(m_pSink->m_positions, std::vector<int>({10}));
    }
    m_pInfo->m_input.m_area.reset();
}

TEST_F(SearchAroundEntry, RouteSearchLimitIsTheDistancePlusTheCorridor)
{
    CRoutingEngine route(nullptr);
    for (int i = 0; i < 3; ++i) {
        TLinkPathData link;
        link.m_envelope = pz::Envelope<int>(1000000 + i * 1000, 2000000, 1001000 + i * 1000, 2000100, false);
        link.m_length = 100;
        link.m_linkIdLow = 10 + i;
        link.m_linkIdHigh = int32(0x80000000u | 5);
        // The links go straight into the engine's path, so no route has to be calculated.
        // Neighbouring envelopes share an edge, the first ending at x 1001000 where the second
        // begins.
        route.GetPathLinkObj()->push_back(link);
    }
    // A second toolbox, distinct from the driver's, so that the pointer comparison below can tell
    // which one the controller took.
    CDBTools other;
    struct Case {
        uint32 distance;
        int32 corridor;
        unsigned limit;
    } cases[] = {{0xFFFFFFFF, 30, 0xFFFFFFFF}, {150, 30, 180}, {0, 25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        m_pDriver->m_runs.clear();
        m_pSink->m_positions.clear();
        m_pInfo->m_input.m_type = TSearchInput::eAlongRoute;
        m_pInfo->m_input.m_routeStartLink = -1;
        m_pInfo->m_input.m_routeDistance = c.distance;
        m_pInfo->m_input.m_routeCorridor = c.corridor;
        EXPECT_TRUE(m_pDriver->SearchLocationsAlongRoute(&route, &other));
        EXPECT_EQ(Kinds(), std::vector<std::string>({"POI"}));
        ExpectRuns(c.limit);
        // The controller works with the driver's tools, not the argument.
        EXPECT_EQ(m_pDriver->m_controllerTools, m_pTools.get());
        EXPECT_EQ(m_pSink->m_positions, std::vector<int>({10}));
    }

    // The request's domain is the route controller's over the request's route range.
    m_pInfo->m_input.m_routingEngine = &route;
    // The start link -1 and the corridor 25 are still set from the last case of the loop; the
    // direct call below has to repeat those values.
    m_pInfo->m_input.m_routeDistance = 150;
    pz::vector<unsigned> viaDriver, direct;
    // Both vectors start with the same element, so a difference in how existing contents are
    // treated would show as well.
    viaDriver.push_back(7);
    direct.push_back(7);
    CSSearchAround::GetSearchDomain(m_pTools.get(), m_pInfo->m_input, 12, viaDriver);
    CRouteSearchController_Client::GetSearchDomain(m_pTools.get(), &route, -1, 150, 25, 12, direct);
    // Rules out two untouched vectors comparing equal.
    EXPECT_GT(direct.size(), 1u);
    ASSERT_EQ(viaDriver.size(), direct.size());
    for (size_t i = 0; i < direct.size(); ++i)
        EXPECT_EQ(viaDriver[i], direct[i]);

    // A route without links: error 10, nothing run, the arena restored.
    m_pDriver->m_runs.clear();
    m_pInfo->m_input.m_routeDistance = 0xFFFFFFFF;
    CRoutingEngine empty(nullptr);
    EXPECT_FALSE(m_pDriver->SearchLocationsAlongRoute(&empty, m_pTools.get()));
    EXPECT_EQ(m_pInfo->GetError(), 10u);
    // The last case of the loop left a run behind, so this check depends on the clear above.
    EXPECT_TRUE(m_pDriver->m_runs.empty());
    EXPECT_EQ(pz::Platform::GetCurrentBlockAlloc(), m_pOuter.get());
}

} // namespace SSearchAroundEntry_test
} // namespace
