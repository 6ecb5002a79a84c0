#include "support/FakeSdkFixture.h"
#include "support/RouteDescriptionFixture.h"
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace RouteSysRequest_test {

class RequestRoute : public CRouteSys {
public:
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_waypoints;
};

RequestRoute& Open(const pz::shared_ptr<CRouteSys>& route) { return static_cast<RequestRoute&>(*route); }

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

std::string Bytes(const pz::BinMem& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetSize()));
}

// Raw inflate (no zlib or gzip header); "!" when the bytes do not inflate.
std::string Inflate(const std::string& deflated)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return "!";
    std::string out;
    char buffer[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = uInt(deflated.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : "!";
}

class RouteSysRequest : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        CRouteSys::RequestSeam() = nullptr;
        CRouteSys::ReleaseStaticData();
        qortest::FakeSdkTest::TearDown();
    }
    static pz::shared_ptr<CRouteSys> MakeRoute(const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences())
    {
        return CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>(), false);
    }
    // A computed route over the text's description; links named in recalculation allow it.
    static void GiveRoute(const pz::shared_ptr<CRouteSys>& route, const std::string& text,
                          const std::vector<uint64>& recalculation)
    {
        const qortest::DescribedText described = qortest::DescriptionFromText(text);
        ASSERT_TRUE(described.error.empty()) << described.error;
        pz::shared_ptr<CBaseRoute> base = pz::make_shared<CBaseRoute>();
        CRouteDescription& d = static_cast<CRouteDescription&>(*base->GetDescription());
        d.m_segments = described.description->m_segments;
        for (IRDIterRLEx it = d.beginRLEx(0, 1, 0); it != d.endRLEx(0); ++it)
            if (CRDRouteLink* link = dynamic_cast<CRDRouteLink*>(it.ptr().get()))
                link->m_recalculationAllowed =
                    std::find(recalculation.begin(), recalculation.end(), link->GetUUID()) != recalculation.end();
        Open(route).m_baseRoute = base;
    }
};

TEST_F(RouteSysRequest, RecalculationBlockIsLittleEndianInItsOrder)
{
    pz::shared_ptr<CRouteSys> route = MakeRoute();
    TRoutingInfo& info = Open(route).m_routingInfo;
    info.m_departureDirection = 1;
    info.m_destinationDirection = 2;
    info.nfMatchPositionOnLinkStart = 0.5f;
    info.nfMatchHeadingOnLinkStart = 90.0f;
    info.m_endPosition = 0.25f;
    info.m_endHeading = -1.0f;
    info.m_startLink = int64(0x0000000500000003ull);
    info.m_endLink = -1;
    pz::BinMem stream;
    ASSERT_TRUE(route->EncodeRoutingInfo(stream));
    EXPECT_EQ(Hex(Bytes(stream)), "0010"
                                  "01"
                                  "02"
                                  "0000003f"
                                  "0000b442"
                                  "0000803e"
                                  "000080bf"
                                  "0300000005000000"
                                  "ffffffffffffffff");
}

// The track block: counts, first values, zigzag point deltas, plain control deltas, elevations.
TEST_F(RouteSysRequest, TrackBlockInflatesToTheDeltaCodedTrack)
{
    struct Case {
        const char* what;
        std::vector<pz::Vec2<int>> points;
        std::vector<uint32> controls;
        std::vector<float> elevations; // empty: none handed
        bool withElevations;
        std::string expected;          // hex of the inflated block
    };
    const Case cases[] = {
        {"points, control points, elevations",
         {{100, 200}, {99, 203}, {-200, 203}},
         {0, 2},
         {100.0f, 100.004f, 99.0f},
         true,
         "03000000"
         "64000000"
         "c8000000"
         "0106"   // -1, +3
         "d50400" // -299, 0
         "02000000"
         "00000000"
         "02"       // +2
         "a09c01"   // zigzag(10000)
         "00"       // zigzag(0): 0.004 m truncated
         "c701"},   // zigzag(-100)
        {"no elevations handed", {{1, 1}}, {0}, {}, false, "01000000010000000100000001000000" "00000000"},
        {"an empty track list: its count alone", {}, {}, {}, false, "00000000" "00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CRouteSys> route = MakeRoute();
        TRouteTrackPoints points;
        TRouteIndexList controls;
        TRouteElevations elevations;
        for (const pz::Vec2<int>& p : c.points)
            points.push_back(p);
        for (uint32 i : c.controls)
            controls.push_back(i);
        for (float e : c.elevations)
            elevations.push_back(e);
        Open(route).m_prefModule->SetTrackData(&points, &controls, c.withElevations ? &elevations : nullptr, false);
        pz::BinMem stream;
        ASSERT_TRUE(route->EncodeRouteTrack(stream));
        EXPECT_EQ(Hex(Inflate(Bytes(stream))), c.expected);
    }
}

TEST_F(RouteSysRequest, RouteLinksBlockWalksFromTheCurrentLink)
{
    // Links: tile 5 twice, tile 7, tile 5 again; the second allows recalculation.
    const std::string links = "W 52.0 13.0\nW 52.1 13.1\nS 0 1\nE 22\nE 10\n"
                              "L 0x500000003\nL 0x500000004 inv\nE 10\nL 0x700000001\nL 0x5e0000009\n";
    struct Case {
        const char* what;
        int32 skip;
        uint8 stopDirection;
        int64 stopLink;
        std::vector<uint64> recalculation;
        std::string expected; // hex of the inflated block; empty: no block
    };
    // v = low << 3 | new tile 1 | recalculation 2 | inverse 4, differences zigzag-coded.
    // 0x500000003: v = 0x19 -> 32; tile 5 -> 0a
    // 0x500000004: v = 0x26 (0x20 | 2 | 4), +13 -> 1a
    // 0x700000001: v = 0x09, -29 -> 39; tile +2 -> 04
    // 0x5e0000009: low 0xe0000009 << 3 = 0x00000048, | 1 -> 0x49, +64 -> 8001; tile -2 -> 03
    const Case cases[] = {
        {"the whole first leg", -1, 0, -1, {0x500000004ull}, "320a" "1a" "3904" "800103"},
        {"none allows recalculation: no block", -1, 0, -1, {}, ""},
        {"from the current link index", 2, 0, -1, {0x700000001ull}, "160e" "7c03"},
        {"an index at the end starts again at the first", 4, 0, -1, {0x500000004ull}, "320a" "1a" "3904" "800103"},
        {"stops after the stop link travelled inverse", -1, 2, 0x500000004ll, {0x500000004ull}, "320a" "1a"},
        {"a stop link in the other direction is passed", -1, 1, 0x500000004ll, {0x500000004ull},
         "320a" "1a" "3904" "800103"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CRouteSys> route = MakeRoute();
        GiveRoute(route, links, c.recalculation);
        Open(route).m_routingInfo.m_startLinkSkipCount = c.skip;
        Open(route).m_routingInfo.m_destinationDirection = c.stopDirection;
        Open(route).m_routingInfo.m_endLink = c.stopLink;
        pz::BinMem stream;
        ASSERT_TRUE(route->EncodeRouteLinks(stream));
        if (c.expected.empty())
            EXPECT_EQ(stream.GetSize(), 0);
        else
            EXPECT_EQ(Hex(Inflate(Bytes(stream))), c.expected);
    }
}

} // namespace RouteSysRequest_test
} // namespace
