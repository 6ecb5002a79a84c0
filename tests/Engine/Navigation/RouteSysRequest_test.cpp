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
#include <functional>
#include <unistd.h>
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


// One field of a message in wire format: its number, wire type, varint or fixed value, bytes.
struct Field {
    uint32 number = 0;
    uint32 type = 0;
    uint64 value = 0;
    std::string bytes;
};

bool ReadVarint(const std::string& in, size_t& at, uint64& out)
{
    out = 0;
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const uint8 b = uint8(in[at++]);
        out |= uint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The fields of a message body; empty when it does not parse.
std::vector<Field> Fields(const std::string& in)
{
    std::vector<Field> out;
    size_t at = 0;
    while (at < in.size()) {
        uint64 key = 0;
        if (!ReadVarint(in, at, key))
            return {};
        Field f;
        f.number = uint32(key >> 3);
        f.type = uint32(key & 7);
        uint64 length = 0;
        switch (f.type) {
        case 0:
            if (!ReadVarint(in, at, f.value))
                return {};
            break;
        case 1:
        case 5: {
            const size_t width = f.type == 1 ? 8 : 4;
            if (at + width > in.size())
                return {};
            for (size_t i = 0; i < width; ++i)
                f.value |= uint64(uint8(in[at + i])) << (8 * i);
            at += width;
            break;
        }
        case 2:
            if (!ReadVarint(in, at, length) || at + length > in.size())
                return {};
            f.bytes = in.substr(at, size_t(length));
            at += size_t(length);
            break;
        default:
            return {};
        }
        out.push_back(f);
    }
    return out;
}

std::vector<uint32> Numbers(const std::vector<Field>& fields)
{
    std::vector<uint32> out;
    for (const Field& f : fields)
        out.push_back(f.number);
    return out;
}

const Field* Find(const std::vector<Field>& fields, uint32 number)
{
    for (const Field& f : fields)
        if (f.number == number)
            return &f;
    return nullptr;
}

// protoc's reading of a message body, or "" when protoc is missing or refuses it.
std::string DecodeRaw(const std::string& body)
{
    char path[] = "/tmp/qor_request_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    FILE* file = fdopen(fd, "wb");
    std::fwrite(body.data(), 1, body.size(), file);
    std::fclose(file);
    const std::string command = std::string("protoc --decode_raw < ") + path + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        if (pclose(pipe) != 0)
            out.clear();
    }
    std::remove(path);
    return out;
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

// The request a route sends, without its 03 ... 04 frame; "" when it was not sent.
std::string Sent(const pz::shared_ptr<CRouteSys>& route, int* result = nullptr)
{
    std::string body;
    CRouteSys::RequestSeam() = [&body](const pz::shared_ptr<pz::BinMem>& stream) {
        body = Bytes(*stream);
        return 0;
    };
    const int r = route->SendRouteRequest();
    CRouteSys::RequestSeam() = nullptr;
    if (result)
        *result = r;
    if (body.size() < 2 || body.front() != '\x03' || body.back() != '\x04')
        return body.empty() ? "" : "unframed";
    return body.substr(1, body.size() - 2);
}

void AddWaypoint(const pz::shared_ptr<CRouteSys>& route, const pz::Vec2<int>& at, const pz::Vec2<int>& onLink,
                 uint32 customFlags = 0)
{
    TWayPoint waypoint(onLink);
    waypoint.SetCoordinate(at);
    if (customFlags)
        waypoint.GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFlag(customFlags));
    Open(route).m_waypoints.InsertWaypoint(waypoint, Open(route).m_waypoints.GetCount(), false);
}

qorImpl::CRoutePreferences At(int64 seconds)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetTimestamp(qorImpl::CTime(pz::Time(seconds * 1000000)));
    return preferences;
}

TEST_F(RouteSysRequest, PlainCarRouteGolden)
{
    pz::shared_ptr<CRouteSys> route = MakeRoute(At(1700000000));
    AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(41600010, 166400010));
    AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(0, 0));
    int result = -1;
    const std::string body = Sent(route, &result);
    EXPECT_EQ(result, 0);
    // 2 map version, 4 flags (bits 9 and 18), 5 not navigated, 7 two packed coordinates (latitude
    // low), 8 two flag words, 9 time stamp, 10 and 11 languages, 13 no alternatives, 30 31 48 no
    // computed route, 32 protocol 4, 40, 34 routing parameters, 45, 49, 50 and 51 the heading.
    const std::string expected = "1000" "20808410" "2800"
                                 "3a12" "80a0accf8080b1bd02" "80e4bfcf80c0e9bf02"
                                 "42020000" "4880e2cfaa06" "5200" "5a00" "6800"
                                 "f00100" "f80100" "800300" "800204" "c00200"
                                 "920255"
                                 "08880e" "10c00c" "18b009" "2028" "28ac02" "3814" "900478" "9d0400000040"
                                 "c00105" "cd010000003f" "d5010000403f" "d80146"
                                 "900219" "98021e" "a00246" "a80219"
                                 "dd030ae81c41" "e50380e6c547" "ed036d878f43" "f503cdcc0c3f" "fd030000a041"
                                 "e80200" "880300" "9103000000000000f0bf" "99030000000000000000";
    EXPECT_EQ(Hex(body), expected);
    const std::string decoded = DecodeRaw(body);
    ASSERT_FALSE(decoded.empty()) << "protoc reads the request";
    for (const char* line : {"2: 0\n", "4: 262656\n", "9: 1700000000\n", "32: 4\n", "34 {\n", "50: 0xbff0000000000000\n"})
        EXPECT_NE(decoded.find(line), std::string::npos) << line << " in\n" << decoded;
}

TEST_F(RouteSysRequest, QueueingResultsMapToTheRequestsResult)
{
    const struct {
        int queued;
        int expected;
    } cases[] = {{0, 0}, {-24, 17}, {-26, 5}, {-1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        pz::shared_ptr<CRouteSys> route = MakeRoute();
        int handed = 0;
        CRouteSys::RequestSeam() = [&handed, &c](const pz::shared_ptr<pz::BinMem>&) { return ++handed, c.queued; };
        EXPECT_EQ(route->SendRouteRequest(), c.expected);
        EXPECT_EQ(handed, 1);
        CRouteSys::RequestSeam() = nullptr;
    }
}

TEST_F(RouteSysRequest, FlagsWordBits)
{
    struct Case {
        const char* what;
        std::function<void(qorImpl::CRoutePreferences&)> set;
        uint64 bits; // beyond bit 18 and the defaults
    };
    const uint64 base = (1u << 18) | (1u << 9);
    const Case cases[] = {
        {"defaults: turn-around avoided by car, always bit 18", [](qorImpl::CRoutePreferences&) {}, 0},
        {"shortest", [](qorImpl::CRoutePreferences& p) { p.SetRouteType(qor::ERouteType_Shortest); }, 1u << 0},
        {"bike", [](qorImpl::CRoutePreferences& p) { p.SetTransportMode(qor::ERouteTransportMode_Bike); }, 3u << 1},
        {"motorways", [](qorImpl::CRoutePreferences& p) { p.SetAvoidMotorways(true); }, 1u << 4},
        {"toll roads", [](qorImpl::CRoutePreferences& p) { p.SetAvoidTollRoads(true); }, 1u << 5},
        {"ferries", [](qorImpl::CRoutePreferences& p) { p.SetAvoidFerries(true); }, 1u << 6},
        {"unpaved", [](qorImpl::CRoutePreferences& p) { p.SetAvoidUnpavedRoads(true); }, 1u << 11},
        {"carpools", [](qorImpl::CRoutePreferences& p) { p.SetAvoidCarpoolLanes(true); }, 1u << 12},
        {"terrain profile", [](qorImpl::CRoutePreferences& p) { p.SetBuildTerrainProfile(true, 0.0f); }, 1u << 13},
        {"accurate track match off", [](qorImpl::CRoutePreferences& p) { p.SetAccurateTrackMatch(false); }, 1u << 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorImpl::CRoutePreferences preferences = At(1700000000);
        c.set(preferences);
        pz::shared_ptr<CRouteSys> route = MakeRoute(preferences);
        AddWaypoint(route, pz::Vec2<int>(1, 2), pz::Vec2<int>(0, 0));
        const std::vector<Field> fields = Fields(Sent(route));
        const Field* flags = Find(fields, 4);
        ASSERT_NE(flags, nullptr);
        const uint64 expected = c.bits | (1u << 18) | (route->GetPreferences().GetAvoidTurnAroundInstruction() ? 1u << 9 : 0);
        EXPECT_EQ(flags->value, expected);
        EXPECT_EQ(flags->value & base & ~(1u << 9), uint64(1u) << 18);
    }
}

TEST_F(RouteSysRequest, NavigatedRouteSendsDepartureRecalculationAndWaypointsOnTheirLinks)
{
    pz::shared_ptr<CRouteSys> route = MakeRoute(At(1700000000));
    AddWaypoint(route, pz::Vec2<int>(10, 20), pz::Vec2<int>(11, 21), 16);
    AddWaypoint(route, pz::Vec2<int>(30, 40), pz::Vec2<int>(31, 41), 8);  // not sent
    AddWaypoint(route, pz::Vec2<int>(50, 60), pz::Vec2<int>(51, 61), 32 | 16);
    Open(route).m_routingInfo.m_updateMode = 1;
    Open(route).m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(-5, 7));
    GiveRoute(route, "W 0 0\nW 0 1\nS 0 1\nE 22\nE 10\nL 0x500000003\n", {0x500000003ull});
    const std::vector<Field> fields = Fields(Sent(route));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(Numbers(fields), std::vector<uint32>({2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 30, 31, 48, 32, 40, 34, 35, 45,
                                                    49, 50, 51}));
    EXPECT_EQ(Find(fields, 5)->value, 1u);
    EXPECT_EQ(Find(fields, 6)->value, (uint64(uint32(-5)) << 32) | 7u) << "latitude low, longitude high";
    std::string packed = Find(fields, 7)->bytes;
    size_t at = 0;
    std::vector<uint64> values;
    for (uint64 v = 0; at < packed.size() && ReadVarint(packed, at, v);)
        values.push_back(v);
    EXPECT_EQ(values, std::vector<uint64>({(uint64(11) << 32) | 21u, (uint64(51) << 32) | 61u}));
    EXPECT_EQ(Hex(Find(fields, 8)->bytes), "1030") << "flag 8 skipped in both lists";
    const std::string recalculation = Find(fields, 12)->bytes;
    EXPECT_EQ(recalculation.size(), 36u);
    EXPECT_EQ(Hex(recalculation.substr(0, 2)), "0010");
    EXPECT_EQ(Hex(Inflate(Find(fields, 35)->bytes)), "360a") << "v = 3 << 3 | 1 | 2, tile 5";
}

TEST_F(RouteSysRequest, TrackAndRangeBlocksByResultType)
{
    {
        pz::shared_ptr<CRouteSys> route = MakeRoute(At(1700000000));
        AddWaypoint(route, pz::Vec2<int>(1, 2), pz::Vec2<int>(0, 0));
        TRouteTrackPoints points;
        points.push_back(pz::Vec2<int>(1, 2));
        TRouteIndexList controls;
        controls.push_back(0);
        Open(route).m_prefModule->SetTrackData(&points, &controls, nullptr, false);
        const std::vector<Field> fields = Fields(Sent(route));
        ASSERT_NE(Find(fields, 37), nullptr);
        EXPECT_EQ(Hex(Inflate(Find(fields, 37)->bytes)), "01000000" "01000000" "02000000" "01000000" "00000000");
        EXPECT_EQ(Find(fields, 38), nullptr);
        EXPECT_EQ(Find(fields, 35), nullptr) << "not navigated";
    }
    {
        qorImpl::CRoutePreferences preferences = At(1700000000);
        qorImpl::CListImpl<int, int> ranges;
        ranges.AppendItem(600);
        ranges.AppendItem(1200);
        preferences.SetRouteRanges(ranges, 2);
        pz::shared_ptr<CRouteSys> route = MakeRoute(preferences);
        AddWaypoint(route, pz::Vec2<int>(1, 2), pz::Vec2<int>(0, 0));
        const std::vector<Field> fields = Fields(Sent(route));
        ASSERT_NE(Find(fields, 38), nullptr);
        EXPECT_EQ(Hex(Find(fields, 38)->bytes), "0a04d804b009" "1002" "1801");
        EXPECT_EQ(Find(fields, 37), nullptr);
    }
}

} // namespace RouteSysRequest_test
} // namespace
