/*
 * Checks the bytes a route computation request is made of. Some tests call one encoder of the
 * route directly and inflate its block. The others let Sent run SendRouteRequest with a callback
 * in the static CRouteSys::RequestSeam, which receives the finished stream in place of the
 * network. Sent strips the frame, and a small wire-format reader (Fields, Find, Numbers) or protoc
 * then takes the body apart, while golden tests compare it whole as hex. Because the seam is
 * shared static state, it is set back to null after use and again in TearDown. A second fixture
 * adds a service registry with traffic, navigation and roadblocks for the parts of the request
 * that depend on them.
 */
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/RouteDescriptionFixture.h"
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/IO/VarInt.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RoutingParams.h>
#include <Traffic/UserRoadblocks.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
namespace RouteSysRequest_test {

// Adds no data of its own. The using declarations make members of CRoutingEngine public under this
// type, so tests can set routing state directly instead of computing or navigating a route first.
// Open gives a route this view.
class RequestRoute : public CRouteSys {
public:
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_prefModule;
    using CRoutingEngine::m_routingInfo;
    using CRoutingEngine::m_waypoints;
};

RequestRoute& Open(const pz::shared_ptr<CRouteSys>& route) { return static_cast<RequestRoute&>(*route); }

// Two lower-case digits per byte without separators, so expected values can be written as adjacent
// string literals, one for each wire element.
std::string Hex(const std::string& bytes)
{
    std::string out;
    // Room for two digits and the terminator that snprintf writes.
    char two[3];
    // The loop variable must be unsigned: a plain char of 0x80 could be promoted to a negative int
    // and print as ffffff80, which would be cut off to "ff".
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Takes the length from the stream and not from a terminator, because the encoded blocks are full
// of zero bytes.
std::string Bytes(const pz::BinMem& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), size_t(stream.GetSize()));
}

// Raw inflate (no zlib or gzip header); "!" when the bytes do not inflate.
std::string Inflate(const std::string& deflated)
{
    // Negative window bits tell zlib to expect raw deflate data with no header and no checksum; 15
    // is the largest window, so it accepts data made with smaller ones too.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return "!";
    std::string out;
    char buffer[4096];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = uInt(deflated.size());
    int status = Z_OK;
    // Output is drained in pieces of up to 4096 bytes while zlib reports progress. Truncated or
    // empty input ends in Z_BUF_ERROR and broken input in Z_DATA_ERROR, so both leave the loop and
    // give "!", which cannot be mistaken for hex of a valid block.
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
    // For wire type 2 the payload is in bytes and value stays 0; for the numeric types value holds
    // the raw bits and bytes stays empty. Signed, zigzag and floating-point readings are left to
    // the test.
    uint32 number = 0;
    uint32 type = 0;
    uint64 value = 0;
    std::string bytes;
};

// Reads groups of seven bits, lowest first, and moves the position past the bytes it used. For
// example ac 02 gives 0x2c + (2 << 7) = 300. It fails when the input ends inside a number or when
// the tenth byte still announces another one.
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
        // The key holds the wire type in its low three bits. For example 0x3a is 58, so field 7
        // with type 2, and the two bytes e2 01 are 226, so field 28 with type 2.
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
            // Type 1 is eight bytes wide and type 5 four. Both are collected as little-endian bits
            // in value, whatever the byte order of the host, so a float ends up in the low 32 bits
            // and needs a memcpy to be read back.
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
        // The group types 3 and 4 and the undefined ones reject the whole body. An empty result
        // makes the later lookups fail, so a half-parsed message is not compared by accident.
        default:
            return {};
        }
        out.push_back(f);
    }
    return out;
}

// Keeps wire order and repeated numbers, which makes the order in which the request writes its
// fields part of what the tests check.
std::vector<uint32> Numbers(const std::vector<Field>& fields)
{
    std::vector<uint32> out;
    for (const Field& f : fields)
        out.push_back(f.number);
    return out;
}

// Gives the first field with that number, or null when there is none. The pointer leads into the
// vector passed in, so that vector has to be kept in a variable for as long as the result is used.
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
    // A writable array and not a string literal, because mkstemp replaces the six X characters in
    // place with the name it chose.
    char path[] = "/tmp/qor_request_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    FILE* file = fdopen(fd, "wb");
    std::fwrite(body.data(), 1, body.size(), file);
    // Closing flushes the buffered bytes before protoc opens the file, and it also closes the
    // descriptor that fdopen took over.
    std::fclose(file);
    const std::string command = std::string("protoc --decode_raw < ") + path + " 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        // A non-zero exit covers both a shell that cannot find protoc and a body that protoc
        // rejects; partial output is dropped in either case. The golden tests assert that the text
        // is not empty, so they need protoc on the path to pass.
        if (pclose(pipe) != 0)
            out.clear();
    }
    std::remove(path);
    return out;
}

// Base of all tests here. It builds routes without a computation and can attach a ready-made route
// description where an encoder needs links.
class RouteSysRequest : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        // A test that stops at a failed ASSERT may leave its callback behind, and those callbacks
        // capture locals by reference. Clearing the seam here keeps such a callback from being
        // called by the next test.
        CRouteSys::RequestSeam() = nullptr;
        CRouteSys::ReleaseStaticData();
        qortest::FakeSdkTest::TearDown();
    }
    // The empty third argument means that there is no previous route to better; Bettering in the
    // traffic fixture passes one in that place.
    static pz::shared_ptr<CRouteSys> MakeRoute(const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences())
    {
        return CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences, pz::shared_ptr<CRouteSys>(), false);
    }
    // A computed route over the text's description; links named in recalculation allow it.
    static void GiveRoute(const pz::shared_ptr<CRouteSys>& route, const std::string& text,
                          const std::vector<uint64>& recalculation)
    {
        const qortest::DescribedText described = qortest::DescriptionFromText(text);
        // A failed ASSERT returns from this helper alone. The calling test goes on with a route
        // that has no description attached, so expect follow-up failures after this one.
        ASSERT_TRUE(described.error.empty()) << described.error;
        pz::shared_ptr<CBaseRoute> base = pz::make_shared<CBaseRoute>();
        CRouteDescription& d = static_cast<CRouteDescription&>(*base->GetDescription());
        d.m_segments = described.description->m_segments;
        // The walk also meets items that are not links, which the cast filters out. The flag is
        // written for every link found, true or false, so the outcome does not depend on what the
        // description text set before.
        for (IRDIterRLEx it = d.beginRLEx(0, 1, 0); it != d.endRLEx(0); ++it)
            if (CRDRouteLink* link = dynamic_cast<CRDRouteLink*>(it.ptr().get()))
                link->m_recalculationAllowed =
                    std::find(recalculation.begin(), recalculation.end(), link->GetUUID()) != recalculation.end();
        Open(route).m_baseRoute = base;
    }
};

// The fields carry different values, so two swapped members would show. Floats travel as their
// IEEE bits, for instance 90.0f is 0x42b40000 and appears as 0000b442. The start link 0x500000003
// appears as its low word 3 followed by its tile 5, and -1 as eight ff bytes.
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
    // One track and the exact bytes it has to become. Counts and the first point are 32-bit
    // values, and later entries are varint differences to the one before.
    struct Case {
        const char* what;
        std::vector<pz::Vec2<int>> points;
        std::vector<uint32> controls;
        std::vector<float> elevations; // empty: none handed
        // Decides whether SetTrackData receives the elevation list or null; an empty list by
        // itself does not express that.
        bool withElevations;
        std::string expected;          // hex of the inflated block
    };
    // In the first case x goes from 99 to -200, a step of -299, which zigzag turns into 597 and
    // the varint into d5 04. Elevations count in hundredths of a metre, so 100.0 gives 10000,
    // zigzag 20000, bytes a0 9c 01. They have no count of their own. An empty track still writes
    // two zero counts, one for points and one for control points.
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
        // A new route for each case, so track data from the case before cannot reach this one.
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
        // The three lists are locals of the loop body, so they are still alive when the block is
        // encoded below.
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
    // One walk over the four links above. The case that starts at index 2 shows that differences
    // begin anew there: v = 1 << 3 | 1 | 2 = 11 gives 16, tile 7 gives 0e, then 73 - 11 = 62 gives
    // 7c and tile -2 gives 03.
    struct Case {
        const char* what;
        // Index of the link to start at. -1 starts at the first link, and 4, equal to the number
        // of links, does so too.
        int32 skip;
        // Takes part in matching the stop link: 2 matches the link travelled inverse, 1 does not,
        // and then the walk continues to the end.
        uint8 stopDirection;
        // The last link to send, itself included; -1 sets no stop. The value has the tile in the
        // high word and the link number in the low word.
        int64 stopLink;
        // Links whose flag GiveRoute turns on. With none of them the route has nothing to tell and
        // the block is left out, even though the links exist.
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
        // Leaving the block out also counts as success, so the size of the stream is what tells
        // the two outcomes apart. An empty stream would inflate to "!" and is therefore checked
        // separately.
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
    // Filled by the callback while SendRouteRequest runs, and still empty if the callback was not
    // reached.
    std::string body;
    // Copies the bytes out during the call, so nothing depends on the stream afterwards. Returning
    // 0 stands for a successful queueing.
    CRouteSys::RequestSeam() = [&body](const pz::shared_ptr<pz::BinMem>& stream) {
        body = Bytes(*stream);
        return 0;
    };
    const int r = route->SendRouteRequest();
    // The callback refers to the local body, so it has to be removed before this function returns.
    CRouteSys::RequestSeam() = nullptr;
    if (result)
        *result = r;
    // A request with a wrong frame gives the word "unframed" and not "", so that a framing error
    // is not taken for a request that was not sent.
    if (body.size() < 2 || body.front() != '\x03' || body.back() != '\x04')
        return body.empty() ? "" : "unframed";
    return body.substr(1, body.size() - 2);
}

// Appends a waypoint with two positions: the one asked for and the one on its link. A route that
// is not navigated sends the first, a navigated one the second, so tests give them different
// values to see which was used.
void AddWaypoint(const pz::shared_ptr<CRouteSys>& route, const pz::Vec2<int>& at, const pz::Vec2<int>& onLink,
                 uint32 customFlags = 0)
{
    TWayPoint waypoint(onLink);
    waypoint.SetCoordinate(at);
    // Zero leaves the flags of a new waypoint untouched. Values in use are 16 and 32, which are
    // sent in field 8, and 8, which keeps the waypoint out of the request.
    if (customFlags)
        waypoint.GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFlag(customFlags));
    Open(route).m_waypoints.InsertWaypoint(waypoint, Open(route).m_waypoints.GetCount(), false);
}

// A fixed departure time keeps field 9, and with it the golden bytes, the same on every run. The
// time class counts microseconds while the request carries seconds, hence the factor here.
qorImpl::CRoutePreferences At(int64 seconds)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetTimestamp(qorImpl::CTime(pz::Time(seconds * 1000000)));
    return preferences;
}

// Pieces the golden requests share. Waypoints 13.0 east 52.0 north and 13.1 east 52.1 north,
// latitude low (fields 7 and 8).
const std::string kWaypoints = "3a12" "80a0accf8080b1bd02" "80e4bfcf80c0e9bf02" "42020000";
// 9 the time stamp, 10 and 11 no languages.
const std::string kStampAndLanguages = "4880e2cfaa06" "5200" "5a00";
// 28 no roadblocks: their count 0.
const std::string kNoRoadblocks = "e2010100";
// 29 the transit settings' defaults: flags, departure -1, transfers 1 and 300 min, 5000 walk,
// all kinds, no group ids.
const std::string kTransitDefaults = "ea0121" "0000000000000000" "ffffffffffffffff" "01000000" "2c010000"
                                     "88130000" "00000000" "00";
// 30 31 48 without a computed route, 32 protocol 4, 40 full details.
const std::string kNoComputedRoute = "f00100" "f80100" "800300" "800204" "c00200";
// 34, the store's built-in values.
const std::string kPenalties = "08880e" "10c00c" "18b009" "2028" "28ac02"
                               "30a09902" "d002ac02" // 6 and 42: roadblock entering and inside
                               "3814" "900478" "9d0400000040";
// Written between the penalties and the common parameters. The numbers are not ascending; the
// order is the one the request uses, so it must be kept when editing.
const std::string kCarProfile = "f80400" "d80200" "a1040000000000000000"; // 79 43 68
// Shared by all transport modes; the public transport request reuses the same text without the car
// pieces around it.
const std::string kCommonParameters = "c00105" "cd010000003f" "d5010000403f" "d80146" // 24-27
                                      "e00114" "e8012d" "f00119" "800419" "8d040000003f" "c804b410" "d00414"
                                      "d8043c" "e004d00f" "e80464"; // track 28-30 64 65 73-77
// The mode's own record, which public transport does not have. The five bytes after f801 are the
// varint of 0xffffffff, and f403 is 0x74 + (3 << 7) = 500.
const std::string kCarRecord = "f801ffffffff0f" "800200" "8802f403" "f004f403"; // 31 32 33 78
// Closes field 34 for all modes: numbers 34 to 37 as varints, then 59 to 63 as four-byte floats.
const std::string kThresholdsAndEnvironment = "900219" "98021e" "a00246" "a80219" "dd030ae81c41" "e50380e6c547"
                                              "ed036d878f43" "f503cdcc0c3f" "fd030000a041";
// 9202 is the key of field 34 and a201 its length, 0x22 + 128 = 162. That is the sum of the
// pieces: 33 + 16 + 53 + 18 + 42 bytes. A change to the size of one piece means a new length here
// and in the public transport case.
const std::string kCarParameters =
    "9202a201" + kPenalties + kCarProfile + kCommonParameters + kCarRecord + kThresholdsAndEnvironment;
// 45 path algorithm, 49 freedom levels, 50 and 51 the departure heading.
const std::string kTail = "e80200" "880300" "9103000000000000f0bf" "99030000000000000000";

TEST_F(RouteSysRequest, PlainCarRouteGolden)
{
    // The simplest request: no computed route, no traffic, no track. The flags varint 80 84 10 is
    // (4 << 7) + (16 << 14) = 262656, which are the bits 9 and 18.
    pz::shared_ptr<CRouteSys> route = MakeRoute(At(1700000000));
    AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(41600010, 166400010));
    AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(0, 0));
    int result = -1;
    const std::string body = Sent(route, &result);
    EXPECT_EQ(result, 0);
    // 2 map version, 4 flags (bits 9 and 18), 5 not navigated, 7 two packed coordinates (latitude
    // low), 8 two flag words, 9 time stamp, 10 and 11 languages, 13 no alternatives, 28 29, 30 31
    // 48 no computed route, 32 protocol 4, 40, 34 routing parameters, 45, 49, 50 and 51 the heading.
    const std::string expected = "1000" "20808410" "2800" + kWaypoints + kStampAndLanguages + "6800" + kNoRoadblocks +
                                 kTransitDefaults + kNoComputedRoute + kCarParameters + kTail;
    EXPECT_EQ(Hex(body), expected);
    // A second reading by a tool that shares no code with the helpers here. Field 50 comes out as
    // the bits of the double -1.0.
    const std::string decoded = DecodeRaw(body);
    ASSERT_FALSE(decoded.empty()) << "protoc reads the request";
    for (const char* line : {"2: 0\n", "4: 262656\n", "9: 1700000000\n", "32: 4\n", "34 {\n", "50: 0xbff0000000000000\n"})
        EXPECT_NE(decoded.find(line), std::string::npos) << line << " in\n" << decoded;
}

TEST_F(RouteSysRequest, QueueingResultsMapToTheRequestsResult)
{
    // What the queue answers, and what SendRouteRequest has to make of it. Of the failures listed,
    // -24 has a result of its own, and the other two share 5.
    const struct {
        int queued;
        int expected;
    } cases[] = {{0, 0}, {-24, 17}, {-26, 5}, {-1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queued);
        pz::shared_ptr<CRouteSys> route = MakeRoute();
        int handed = 0;
        // The comma expression counts the call and then returns the queue's answer. The count must
        // end at 1 for failures as well, so a refused request is not handed over again.
        CRouteSys::RequestSeam() = [&handed, &c](const pz::shared_ptr<pz::BinMem>&) { return ++handed, c.queued; };
        EXPECT_EQ(route->SendRouteRequest(), c.expected);
        EXPECT_EQ(handed, 1);
        CRouteSys::RequestSeam() = nullptr;
    }
}

TEST_F(RouteSysRequest, FlagsWordBits)
{
    // One preference changed from the defaults and the bits it has to add to field 4.
    struct Case {
        const char* what;
        std::function<void(qorImpl::CRoutePreferences&)> set;
        uint64 bits; // beyond bit 18 and the defaults
    };
    // The bits a default car request has: 18, and 9 for the avoided turn-around.
    const uint64 base = (1u << 18) | (1u << 9);
    // The transport mode is a number that starts at bit 1, so bike appears as 3 << 1 and not as a
    // single bit. The other rows switch one bit each. The last one is inverted: turning accurate
    // matching off sets bit 19.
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
        // Bit 9 is taken from the preferences the finished route reports, because its default may
        // differ with the transport mode; bike, for one, need not share the car's default.
        const uint64 expected = c.bits | (1u << 18) | (route->GetPreferences().GetAvoidTurnAroundInstruction() ? 1u << 9 : 0);
        EXPECT_EQ(flags->value, expected);
        // The mask leaves bit 18 alone, so this states on its own that the bit is set whatever the
        // preference.
        EXPECT_EQ(flags->value & base & ~(1u << 9), uint64(1u) << 18);
    }
}

TEST_F(RouteSysRequest, NavigatedRouteSendsDepartureRecalculationAndWaypointsOnTheirLinks)
{
    // Three waypoints with different flags, a saved departure and one link open to recalculation,
    // so that each part reserved for navigated routes has something to send.
    pz::shared_ptr<CRouteSys> route = MakeRoute(At(1700000000));
    AddWaypoint(route, pz::Vec2<int>(10, 20), pz::Vec2<int>(11, 21), 16);
    AddWaypoint(route, pz::Vec2<int>(30, 40), pz::Vec2<int>(31, 41), 8);  // not sent
    AddWaypoint(route, pz::Vec2<int>(50, 60), pz::Vec2<int>(51, 61), 32 | 16);
    // Mode 1 makes the route count as navigated: field 5 becomes 1, fields 6, 12 and 35 appear,
    // and waypoints go out with their link positions.
    Open(route).m_routingInfo.m_updateMode = 1;
    // A negative longitude shows that it is cut to 32 bits before the shift: -5 becomes 0xfffffffb
    // in the high word and leaves the latitude 7 in the low word alone.
    Open(route).m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(-5, 7));
    GiveRoute(route, "W 0 0\nW 0 1\nS 0 1\nE 22\nE 10\nL 0x500000003\n", {0x500000003ull});
    const std::vector<Field> fields = Fields(Sent(route));
    ASSERT_FALSE(fields.empty());
    // Wire order, not numeric order: 48 comes right after 31, and 32 and 40 come before 34.
    EXPECT_EQ(Numbers(fields), std::vector<uint32>({2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 28, 29, 30, 31, 48, 32, 40, 34,
                                                    35, 45, 49, 50, 51}));
    EXPECT_EQ(Find(fields, 5)->value, 1u);
    EXPECT_EQ(Find(fields, 6)->value, (uint64(uint32(-5)) << 32) | 7u) << "latitude low, longitude high";
    // Field 7 packs its coordinates as varints with no count, so they are read until the bytes run
    // out. A broken varint also ends the loop, and the comparison below then finds too few values.
    std::string packed = Find(fields, 7)->bytes;
    size_t at = 0;
    std::vector<uint64> values;
    for (uint64 v = 0; at < packed.size() && ReadVarint(packed, at, v);)
        values.push_back(v);
    EXPECT_EQ(values, std::vector<uint64>({(uint64(11) << 32) | 21u, (uint64(51) << 32) | 61u}));
    EXPECT_EQ(Hex(Find(fields, 8)->bytes), "1030") << "flag 8 skipped in both lists";
    const std::string recalculation = Find(fields, 12)->bytes;
    // Two leading bytes, two directions, four floats and two 64-bit links: 2 + 2 + 16 + 16.
    EXPECT_EQ(recalculation.size(), 36u);
    EXPECT_EQ(Hex(recalculation.substr(0, 2)), "0010");
    EXPECT_EQ(Hex(Inflate(Find(fields, 35)->bytes)), "360a") << "v = 3 << 3 | 1 | 2, tile 5";
}

TEST_F(RouteSysRequest, TrackAndRangeBlocksByResultType)
{
    {
        // A track gives field 37 and no range. Without elevations the block ends after the first
        // control point.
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
        // Ranges give field 38 and no track. The list is packed as 600 = d8 04 and 1200 = b0 09,
        // and the second argument 2 returns as its field 2.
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


// A route of the golden requests: the waypoints of kWaypoints, each 10 and 20 units off on its link.
pz::shared_ptr<CRouteSys> GoldenRoute(const qorImpl::CRoutePreferences& preferences)
{
    // Both waypoints have a link position that differs from the requested one, so the same route
    // serves the navigated case, which sends the link positions, and the others, which send the
    // requested ones.
    pz::shared_ptr<CRouteSys> route = CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences,
                                                        pz::shared_ptr<CRouteSys>(), false);
    AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(41600010, 166400010));
    AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(41920020, 166720020));
    return route;
}

TEST_F(RouteSysRequest, GoldenRequests)
{
    // A complete request per row: how to build it, its bytes, and two further readings that help
    // to find the cause when the bytes differ.
    struct Case {
        const char* what;
        // Called when the row is run. Preferences must be complete at this point, because the
        // route is created from them.
        std::function<qorImpl::CRoutePreferences()> preferences;
        // Runs after the waypoints are added and right before sending, for state that is set on
        // the route itself.
        std::function<void(const pz::shared_ptr<CRouteSys>&)> set;
        std::string expected;
        std::vector<std::string> decoded; // lines protoc prints
        // 0 means that the row has no deflated field to look into.
        uint32 block = 0;                 // a deflated field, and what it inflates to
        std::string inflated;
    };
    const auto plain = [] { return At(1700000000); };
    const Case cases[] = {
        {"navigated: departure, waypoints on their links, recalculation and route links",
         plain,
         [](const pz::shared_ptr<CRouteSys>& route) {
             // The end position and heading are 1e-5f, bits 0x3727c5ac, so all four bytes are
             // non-zero. They would show a value that was rounded or converted on the way, which 0
             // would hide.
             TRoutingInfo& info = Open(route).m_routingInfo;
             info.m_updateMode = 1;
             info.m_departureDirection = 1;
             info.nfMatchPositionOnLinkStart = 0.5f;
             info.nfMatchHeadingOnLinkStart = 90.0f;
             info.m_endPosition = 1e-5f;
             info.m_endHeading = 1e-5f;
             info.m_startLink = int64(0x500000003ull);
             info.m_endLink = -1;
             Open(route).m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(41600005, 166400005));
             // Two links of tile 5, of which the second allows recalculation. With no stop link
             // both are sent, giving 32 0a and 1a as in the links test.
             GiveRoute(route, "W 52.0 13.0\nW 52.1 13.1\nS 0 1\nE 22\nE 10\nL 0x500000003\nL 0x500000004 inv\n",
                       {0x500000004ull});
         },
         "1000" "20808410" "2801"
         "3085a0accfd080b1bd02"                                        // 6 the saved departure
         "3a12" "8aa0accfa081b1bd02" "94e4bfcfc0c2e9bf02" "42020000" // 7 on the links, 8
         + kStampAndLanguages +
         "6224" "0010" "01" "00" "0000003f" "0000b442" "acc52737" "acc52737" "0300000005000000" "ffffffffffffffff"
         "6800" + kNoRoadblocks + kTransitDefaults + kNoComputedRoute + kCarParameters +
         "9a0205" "33e2920200" // 35
         + kTail,
         {"5: 1\n", "6: 178670661154836485\n", "13: 0\n", "35: \"3\\342\\222\\002\\000\"\n"},
         35,
         "320a" "1a"},
        {"a track to follow",
         plain,
         [](const pz::shared_ptr<CRouteSys>& route) {
             // Two points, both control points. The steps +100 and +200 become zigzag 200 and 400,
             // bytes c8 01 and 90 03.
             TRouteTrackPoints points;
             points.push_back(pz::Vec2<int>(41600000, 166400000));
             points.push_back(pz::Vec2<int>(41600100, 166400200));
             TRouteIndexList controls;
             controls.push_back(0);
             controls.push_back(1);
             TRouteElevations elevations;
             elevations.push_back(100.0f);
             elevations.push_back(100.004f);
             Open(route).m_prefModule->SetTrackData(&points, &controls, &elevations, false);
         },
         "1000" "20808410" "2800" + kWaypoints + kStampAndLanguages + "6800" + kNoRoadblocks + kTransitDefaults +
             kNoComputedRoute + kCarParameters +
             "aa0219" "6362008223554c0c02af394f304e6066628000c60573181900" // 37
             + kTail,
         {"5: 0\n", "37: \"cb\\000\\202#UL\\014\\002\\2579O0N`fb\\200\\000\\306\\005s\\030\\031\\000\"\n"},
         37,
         "02000000" "00c47a02" "0010eb09" "c801" "9003" // two points: x, y, then +100, +200
         "02000000" "00000000" "01"                     // control points 0, 1
         "a09c01" "00"},                                // 100.0 m, then 0.004 m truncated
        {"a range",
         [] {
             // The range block follows the routing parameters and precedes the closing fields. Its
             // length byte 0a covers six bytes for the packed list and two for each of the two
             // numbers.
             qorImpl::CRoutePreferences preferences = At(1700000000);
             qorImpl::CListImpl<int, int> ranges;
             ranges.AppendItem(600);
             ranges.AppendItem(1200);
             preferences.SetRouteRanges(ranges, 2);
             return preferences;
         },
         [](const pz::shared_ptr<CRouteSys>&) {},
         "1000" "20808410" "2800" + kWaypoints + kStampAndLanguages + "6800" + kNoRoadblocks + kTransitDefaults +
             kNoComputedRoute + kCarParameters + "b2020a" "0a04d804b009" "1002" "1801" + kTail,
         {"38 {\n", "  2: 2\n", "  3: 1\n"},
         0,
         ""},
        {"public transport: mode 4, no vehicle profile and no mode record",
         [] {
             // Mode 4 at bit 1 adds 8 to the flags, 262656 to 262664. Field 34 shrinks to 33 + 53
             // + 42 = 128 bytes, length 80 01. The expected text with 34 directly after 77 shows
             // that no mode record lies between them.
             qorImpl::CRoutePreferences preferences = At(1700000000);
             preferences.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
             return preferences;
         },
         [](const pz::shared_ptr<CRouteSys>&) {},
         "1000" "20888410" "2800" + kWaypoints + kStampAndLanguages + "6800" + kNoRoadblocks + kTransitDefaults +
             kNoComputedRoute + "92028001" + kPenalties + kCommonParameters + kThresholdsAndEnvironment + kTail,
         {"4: 262664\n", "  77: 100\n  34: 25\n"},
         0,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CRouteSys> route = GoldenRoute(c.preferences());
        c.set(route);
        const std::string body = Sent(route);
        // Deflated fields are compared byte for byte as well, so the expected text depends on how
        // the deflate library compresses.
        EXPECT_EQ(Hex(body), c.expected);
        const std::string decoded = DecodeRaw(body);
        ASSERT_FALSE(decoded.empty()) << "protoc reads the request";
        for (const std::string& line : c.decoded)
            EXPECT_NE(decoded.find(line), std::string::npos) << line << " in\n" << decoded;
        // Looks at the content behind the compressed bytes. If the comparison above fails and this
        // one holds, the data is right and the compression came out differently.
        if (c.block) {
            const std::vector<Field> fields = Fields(body);
            const Field* block = Find(fields, c.block);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Hex(Inflate(block->bytes)), c.inflated);
        }
    }
}

// Field 34 by transport mode: the vehicle's profile and the mode's record, the rest shared.
TEST_F(RouteSysRequest, RoutingParametersByTransportMode)
{
    // The parts of field 34 in the order they are written. 42 sits after 6 within the penalties,
    // as in the golden text.
    const std::vector<uint32> penalties = {1, 2, 3, 4, 5, 6, 42, 7, 66, 67};
    const std::vector<uint32> common = {24, 25, 26, 27, 28, 29, 30, 64, 65, 73, 74, 75, 76, 77};
    const std::vector<uint32> record = {31, 32, 33, 78};
    const std::vector<uint32> tail = {34, 35, 36, 37, 59, 60, 61, 62, 63};
    // Expected values and list fields are read from the same store the request uses, so this test
    // follows changed parameters, while the golden tests pin the values.
    const pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    ASSERT_TRUE(store);
    // The lists go only when the store has entries.
    auto listed = [](uint32 field, bool present) { return present ? std::vector<uint32>{field} : std::vector<uint32>{}; };
    const IRoutingParameters::TBikeParams& bike = store->GetBikeParams();
    const IRoutingParameters::TBikeProfileParams& mountain = store->GetBikeProfileParams(qor::EBikeProfile_Mountain);
    const IRoutingParameters::TPedestrianParams& pedestrian = store->GetPedestrianParams();
    // The number order of a bike request. Optional lists are inserted at their place: 48 comes
    // before 23, and the last two lists belong to the selected mountain profile and not to the
    // general bike parameters.
    std::vector<uint32> bikeFields = {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (const auto& l : {listed(19, !bike.m_slopes.empty()), listed(20, !bike.m_slopeSpeedFactors.empty()),
                          listed(21, !bike.m_slopeHillPenalties.empty()),
                          listed(22, !mountain.m_surfaceSpeedFactors.empty()),
                          listed(48, !mountain.m_rollingResistance.empty())})
        bikeFields.insert(bikeFields.end(), l.begin(), l.end());
    for (uint32 f : {23, 41, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 69, 70, 71})
        bikeFields.push_back(f);
    std::vector<uint32> pedestrianFields = {38};
    for (const auto& l : {listed(39, !pedestrian.m_slopes.empty()), listed(40, !pedestrian.m_slopeSpeedFactors.empty())})
        pedestrianFields.insert(pedestrianFields.end(), l.begin(), l.end());
    pedestrianFields.push_back(72);

    // The vehicle fields go between the penalties and the common part, and the record, where there
    // is one, between the common part and the tail.
    struct Case {
        qor::ERouteTransportMode mode;
        std::vector<uint32> vehicle;
        bool withRecord;
    };
    const Case cases[] = {
        {qor::ERouteTransportMode_Car, {79, 43, 68}, true},
        {qor::ERouteTransportMode_Truck, {79, 43, 44, 45, 46, 47, 68}, true},
        {qor::ERouteTransportMode_Pedestrian, pedestrianFields, true},
        {qor::ERouteTransportMode_Bike, bikeFields, true},
        {qor::ERouteTransportMode_PublicTransport, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        qorImpl::CRoutePreferences preferences = At(1700000000);
        preferences.SetTransportMode(c.mode);
        // Both profiles are set for every mode. The exact number lists therefore also show that
        // truck fields 44 to 47 stay out of a car request, and that neither profile reaches a
        // pedestrian or public transport request.
        qor::TruckProfile truck;
        truck.vehicleCode = 2;
        truck.mass = 7500;
        truck.maxSpeed = 25.0;
        truck.height = 400;
        truck.length = 1200;
        truck.width = 250;
        truck.axleLoad = 10000;
        preferences.SetTruckProfile(truck);
        // Type and biker mass are given and the other members stay zero, which lets one request
        // show both outcomes: a given value is sent, a zero one is replaced from the parameters.
        qor::ElectricBikeProfile eBike;
        eBike.type = 1;
        eBike.bikerMass = 80.0f; // the rest 0: the parameters' values
        preferences.SetBikeProfile(qor::EBikeProfile_Mountain, eBike);
        pz::shared_ptr<CRouteSys> route = MakeRoute(preferences);
        AddWaypoint(route, pz::Vec2<int>(1, 2), pz::Vec2<int>(0, 0));
        const std::vector<Field> fields = Fields(Sent(route));
        ASSERT_NE(Find(fields, 34), nullptr);
        const std::vector<Field> parameters = Fields(Find(fields, 34)->bytes);
        std::vector<uint32> expected = penalties;
        expected.insert(expected.end(), c.vehicle.begin(), c.vehicle.end());
        expected.insert(expected.end(), common.begin(), common.end());
        if (c.withRecord)
            expected.insert(expected.end(), record.begin(), record.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Numbers(parameters), expected);

        // A missing field reads as all ones, so a wrong request gives a failed comparison and not
        // a null access.
        const auto value = [&parameters](uint32 field) {
            const Field* f = Find(parameters, field);
            return f ? f->value : ~uint64(0);
        };
        // Fields keeps a four-byte value as bits, so it is copied into a float and not converted.
        // For a missing field the bits are a NaN, which equals nothing and fails the comparison.
        const auto single = [&value](uint32 field) {
            const uint32 bits = uint32(value(field));
            float v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        };
        if (c.mode == qor::ERouteTransportMode_Truck) {
            EXPECT_EQ(std::vector<uint64>({value(79), value(43), value(44), value(45), value(46), value(47)}),
                      std::vector<uint64>({2, 7500, 400, 1200, 250, 10000}));
            double speed;
            const uint64 bits = value(68);
            std::memcpy(&speed, &bits, sizeof speed);
            EXPECT_EQ(speed, 25.0);
        }
        if (c.mode == qor::ERouteTransportMode_Bike) {
            EXPECT_EQ(value(41), uint64(qor::EBikeProfile_Mountain));
            EXPECT_EQ(value(8), mountain.m_defaultSpeedKmh) << "the selected profile's";
            EXPECT_EQ(value(50), 1u);
            EXPECT_EQ(single(51), mountain.m_bikeMassKg) << "a zero member takes its default";
            EXPECT_EQ(single(52), 80.0f) << "a set member is kept";
            EXPECT_EQ(single(53), store->GetEBikeParams().m_auxPowerDayW);
            EXPECT_EQ(single(54), store->GetEBikeParams().m_auxPowerNightW);
            EXPECT_EQ(value(69), 1u);
        }
    }
}

// The traffic service's overlay with the coverage list the test gives (none while empty).
class CoveredTraffic : public CTrafficManager {
public:
    // Hands out a pointer into m_countries, valid until the list is next changed. With an empty
    // list it returns false and leaves both outputs as they were.
    bool GetCoverageCountryList(const uint8*& data, uint32& size) override
    {
        if (m_countries.empty())
            return false;
        data = m_countries.data();
        size = uint32(m_countries.size());
        return true;
    }
    std::vector<uint8> m_countries;
};

// A traffic service with a replaceable overlay; a null pointer stands for a service that has none.
class OverlayService : public qorImpl::CTraffic {
public:
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_overlay; }
    pz::shared_ptr<CTrafficManager> m_overlay;
};

// Navigates m_route (when set) with the vehicle at m_gps.
class VehicleNavigation : public CNavigationSys {
public:
    // Whether navigation has a route is derived from the same pointer, so setting or resetting
    // m_route changes both answers together.
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    bool IsNavigationWithRoute() const override { return bool(m_route); }
    pz::Vec2<int> GetGpsPos() const override { return m_gps; }
    bool IsGpsPosValid() const override { return m_gpsValid; }
    pz::shared_ptr<CRouteSys> m_route;
    pz::Vec2<int> m_gps;
    bool m_gpsValid = false;
};

// Files a roadblock on a single link for one transport mode and returns whether it was accepted.
// The link has its tile in the high word and its number in the low word.
class FiledRoadblocks : public CUserRoadblocks {
public:
    bool Add(uint32 id, uint32 mode, uint64 link)
    {
        TRoadblock r;
        r.m_id = id;
        r.m_transportMode = mode;
        r.m_links.push_back(link);
        return File(r);
    }
};

// Owns the navigation object, but only borrows the roadblocks: a test that sets the pointer must
// reset it before its roadblocks go out of scope.
class NavigationWithRoadblocks : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    CUserRoadblocks* GetUserRoadblocks() override { return m_roadblocks; }
    VehicleNavigation m_navigation;
    CUserRoadblocks* m_roadblocks = nullptr;
};

// The request beside an online traffic service whose overlay covers two countries.
class RouteSysRequestTraffic : public RouteSysRequest {
protected:
    void SetUp() override
    {
        RouteSysRequest::SetUp();
        m_registry.reset(new qortest::ScopedRegistry());
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        // 5 is the entry the request looks up for the traffic service; taking it out makes the
        // service count as offline.
        m_online->m_Online.insert(5);
        m_overlay = pz::make_shared<CoveredTraffic>();
        // The fixture keeps its own reference to the overlay, so a case can take it away from the
        // service and the next one can put it back.
        m_overlay->m_countries = {3, 7};
        m_traffic = new OverlayService();
        m_traffic->m_overlay = m_overlay;
        m_registry->m_pTraffic.reset(m_traffic);
        m_navigation = new NavigationWithRoadblocks();
        m_registry->m_pNavigationService.reset(m_navigation);
    }
    void TearDown() override
    {
        // m_navigation belongs to the registry and is gone after the reset below, so its route has
        // to be released first.
        m_navigation->m_navigation.m_route.reset();
        m_registry.reset();
        m_overlay.reset();
        RouteSysRequest::TearDown();
    }
    static qorImpl::CRoutePreferences WithTraffic(qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car)
    {
        qorImpl::CRoutePreferences preferences = At(1700000000);
        preferences.SetTransportMode(mode);
        preferences.SetUseTraffic(true);
        return preferences;
    }
    // A navigated route whose path link 0 (tile 9, link 0x41, travelled inverse) lies ahead of the vehicle.
    pz::shared_ptr<CRouteSys> NavigatedRoute(int32 startLink, uint32 low = 0x41)
    {
        // Builds a route with one path link and registers it as the one being navigated. Index 0
        // is thus the one valid start link; tests pass -1 for none and 1 for one beyond the end.
        pz::shared_ptr<CRouteSys> navigated = MakeRoute(WithTraffic());
        TLinkPathData link;
        link.m_linkIdLow = int32(low);
        link.m_linkIdHigh = 9;
        link.m_inverse = true;
        Open(navigated).m_pathLinks.push_back(link);
        navigated->SetBetterRouteStartLink(startLink);
        m_navigation->m_navigation.m_route = navigated;
        return navigated;
    }
    // A route becomes a bettering one through its previous route, given at creation. It uses the
    // same traffic preferences as the navigated route.
    static pz::shared_ptr<CRouteSys> Bettering(const pz::shared_ptr<CRouteSys>& previous)
    {
        return CRouteSys::Create(qor::Listener<qor::IProgressListener>(), WithTraffic(), previous, false);
    }

public:
    // The cases of a table change these.
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    pz::shared_ptr<CoveredTraffic> m_overlay;
    OverlayService* m_traffic = nullptr;            // owned by the registry
    NavigationWithRoadblocks* m_navigation = nullptr; // owned by the registry
};

// Works on a copy and keeps the order of what remains, so the result can be compared with a
// request that lacks the dropped fields.
std::vector<uint32> Without(std::vector<uint32> numbers, const std::vector<uint32>& dropped)
{
    numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                 [&](uint32 n) { return std::count(dropped.begin(), dropped.end(), n) != 0; }),
                  numbers.end());
    return numbers;
}

// In the order of the wire: the two corner pairs 14, 15 and 24, 25 come first, then 16, 17 and 33.
const std::vector<uint32> kTrafficFields = {14, 15, 24, 25, 16, 17, 33};

TEST_F(RouteSysRequestTraffic, TrafficPartOnlyWhenEveryConditionHolds)
{
    // One condition changed from a request that qualifies. The part goes in as a whole or not at
    // all, so a row needs just a yes or no.
    struct Case {
        const char* what;
        std::function<void(RouteSysRequestTraffic&, qorImpl::CRoutePreferences&, pz::Vec2<int>&)> set;
        bool expected;
    };
    const Case cases[] = {
        {"car, online, covered", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences&, pz::Vec2<int>&) {}, true},
        {"truck", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences& p, pz::Vec2<int>&) {
             p.SetTransportMode(qor::ERouteTransportMode_Truck);
         }, true},
        {"pedestrian", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences& p, pz::Vec2<int>&) {
             p.SetTransportMode(qor::ERouteTransportMode_Pedestrian);
         }, false},
        {"public transport", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences& p, pz::Vec2<int>&) {
             p.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
         }, false},
        {"traffic not used", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences& p, pz::Vec2<int>&) {
             p.SetUseTraffic(false);
         }, false},
        {"traffic service offline", [](RouteSysRequestTraffic& t, qorImpl::CRoutePreferences&, pz::Vec2<int>&) {
             t.m_online->m_Online.erase(5);
         }, false},
        {"no overlay", [](RouteSysRequestTraffic& t, qorImpl::CRoutePreferences&, pz::Vec2<int>&) {
             t.m_traffic->m_overlay.reset();
         }, false},
        {"no coverage list", [](RouteSysRequestTraffic& t, qorImpl::CRoutePreferences&, pz::Vec2<int>&) {
             t.m_overlay->m_countries.clear();
         }, false},
        {"the departure at (0, 0)", [](RouteSysRequestTraffic&, qorImpl::CRoutePreferences&, pz::Vec2<int>& at) {
             at = pz::Vec2<int>(0, 0);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases change the online set, the overlay and its countries on the fixture itself.
        // Putting them back here makes the rows independent of their order.
        m_online->m_Online.insert(5);
        m_traffic->m_overlay = m_overlay;
        m_overlay->m_countries = {3, 7};
        qorImpl::CRoutePreferences preferences = WithTraffic();
        pz::Vec2<int> departure(41600000, 166400000);
        c.set(*this, preferences, departure);
        pz::shared_ptr<CRouteSys> route = MakeRoute(preferences);
        AddWaypoint(route, departure, pz::Vec2<int>(0, 0));
        AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(0, 0));
        int result = -1;
        const std::vector<uint32> numbers = Numbers(Fields(Sent(route, &result)));
        EXPECT_EQ(result, 0);
        // The request without its traffic fields serves as its own reference. If no part is
        // expected it must equal the full list; otherwise inserting the seven fields before 28
        // must restore that list.
        const std::vector<uint32> plain = Without(numbers, kTrafficFields);
        if (!c.expected) {
            EXPECT_EQ(numbers, plain);
            continue;
        }
        // Between the alternatives' count and the roadblocks, in this order.
        std::vector<uint32> expected = plain;
        const auto at = std::find(expected.begin(), expected.end(), 28u);
        expected.insert(at, kTrafficFields.begin(), kTrafficFields.end());
        EXPECT_EQ(numbers, expected);
    }
}

TEST_F(RouteSysRequestTraffic, TrafficPartAroundTheDeparture)
{
    // One roadblock for the car and one for another mode, on different links of tile 9, to see
    // which of them reaches the request.
    FiledRoadblocks roadblocks;
    ASSERT_TRUE(roadblocks.Add(1, 0, 0x0000000900000083ull));
    ASSERT_TRUE(roadblocks.Add(2, 2, 0x0000000900000090ull)); // a pedestrian's: counted, not listed
    m_navigation->m_roadblocks = &roadblocks;
    pz::shared_ptr<CRouteSys> route = MakeRoute(WithTraffic());
    const pz::Vec2<int> departure(41600000, 166400000);
    AddWaypoint(route, departure, pz::Vec2<int>(0, 0));
    AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(0, 0));
    const std::vector<Field> fields = Fields(Sent(route));
    // The roadblocks are a local of this test. The pointer is cleared before the next ASSERT, so
    // an early return cannot leave it pointing at a destroyed object.
    m_navigation->m_roadblocks = nullptr;
    ASSERT_NE(Find(fields, 33), nullptr);

    // The rectangles come from the route's own calculation, so this test checks how they are sent
    // and not how large they are. They have to differ, or mixing up 14, 15 with 24, 25 would go
    // unnoticed.
    const pz::Envelope<int> area = route->GetRequestTrafficGridRect(departure, false, false);
    const pz::Envelope<int> blocked = route->GetRequestTrafficGridRect(departure, true, false);
    ASSERT_FALSE(area == blocked);
    // Packs a corner like the coordinates: x in the high word, y in the low word, each cut to 32
    // bits first.
    const auto corner = [](int x, int y) { return (uint64(uint32(x)) << 32) | uint32(y); };
    EXPECT_EQ(Find(fields, 14)->value, corner(area.left, area.top));
    EXPECT_EQ(Find(fields, 15)->value, corner(area.right, area.bottom));
    EXPECT_EQ(Find(fields, 24)->value, corner(blocked.left, blocked.top));
    EXPECT_EQ(Find(fields, 25)->value, corner(blocked.right, blocked.bottom));
    EXPECT_EQ(Hex(Find(fields, 16)->bytes), "0307");
    EXPECT_EQ(Find(fields, 17)->bytes, "TFCHD_v2");
    // Reference longitude and latitude zigzag-coded, the profile's tables, the update radius.
    EXPECT_EQ(Hex(Find(fields, 33)->bytes), "088090d627" "1080c0d89e01"
                                            "1a050a0a0a0a0a" "22056464646464"
                                            "28c0b802" "3000"
                                            "3a06904e00000000" "4206ac0200000000"
                                            "4a14" "0000003f" "00000000" "00000000" "00000000" "00000000");
    // The leading 02 counts both roadblocks, yet the only link listed is 0x83 of tile 9, low word
    // first.
    EXPECT_EQ(Hex(Find(fields, 28)->bytes), "02" "01" "8300000009000000") << "the car's roadblocks";
}

TEST_F(RouteSysRequestTraffic, ReferencePositionOfNavigatedAndBetteringRoutes)
{
    struct Case {
        const char* what;
        bool bettering; // else navigated
        bool gpsValid;
        pz::Vec2<int> expected;
    };
    // Vehicle, saved departure and first waypoint lie at three different places, so the reference
    // position tells which one was taken.
    const pz::Vec2<int> gps(41700000, 166500000), saved(41650000, 166450000);
    const Case cases[] = {
        {"navigated: the vehicle", false, true, gps},
        {"navigated without a fix: the saved departure", false, false, saved},
        {"bettering: the vehicle", true, true, gps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_navigation->m_navigation.m_gps = gps;
        m_navigation->m_navigation.m_gpsValid = c.gpsValid;
        pz::shared_ptr<CRouteSys> route = c.bettering ? Bettering(NavigatedRoute(0)) : MakeRoute(WithTraffic());
        // Marks the plain route as navigated. A bettering route is left as created, and still has
        // to use the vehicle's position.
        if (!c.bettering)
            Open(route).m_routingInfo.m_updateMode = 1;
        Open(route).m_gpsWaypoint.SetCoordinate(saved);
        AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(0, 0));
        AddWaypoint(route, pz::Vec2<int>(41920000, 166720000), pz::Vec2<int>(0, 0));
        const std::vector<Field> fields = Fields(Sent(route));
        ASSERT_NE(Find(fields, 33), nullptr);
        const std::vector<Field> profile = Fields(Find(fields, 33)->bytes);
        ASSERT_GE(profile.size(), 2u);
        // The first two fields of the profile are longitude and latitude, read by position; the
        // size check above guards these accesses.
        EXPECT_EQ(pz::ZigZagDecode<uint32>(uint32(profile[0].value)), c.expected.x);
        EXPECT_EQ(pz::ZigZagDecode<uint32>(uint32(profile[1].value)), c.expected.y);
        m_navigation->m_navigation.m_route.reset();
    }
}

TEST_F(RouteSysRequestTraffic, BetterRouteNeedsTheNavigatedPreviousRouteAndItsStartLink)
{
    // Which requirement is broken, and the result: 5 where the better-route part cannot be built,
    // 0 where the request goes out. The row without an overlay succeeds with no start link because
    // that part is not attempted.
    struct Case {
        const char* what;
        int32 startLink;
        bool navigatedIsPrevious;
        bool overlay;
        int expected;
    };
    const Case cases[] = {
        {"no start link", -1, true, true, 5},
        {"the previous route is no longer navigated", 0, false, true, 5},
        {"a start link beyond the path links", 1, true, true, 5},
        {"without an overlay there is no better-route part", -1, true, false, 0},
        {"bettering the navigated route", 0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_traffic->m_overlay = c.overlay ? m_overlay : pz::shared_ptr<CoveredTraffic>();
        // The local reference keeps the previous route alive even when another route takes its
        // place in navigation just below.
        pz::shared_ptr<CRouteSys> previous = NavigatedRoute(c.startLink);
        if (!c.navigatedIsPrevious)
            m_navigation->m_navigation.m_route = MakeRoute(WithTraffic());
        pz::shared_ptr<CRouteSys> route = Bettering(previous);
        AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(0, 0));
        int handed = 0;
        CRouteSys::RequestSeam() = [&handed](const pz::shared_ptr<pz::BinMem>&) { return ++handed, 0; };
        EXPECT_EQ(route->SendRouteRequest(), c.expected);
        CRouteSys::RequestSeam() = nullptr;
        // A request that fails while being built must not reach the queue, so the callback has to
        // stay unused for result 5.
        EXPECT_EQ(handed, c.expected == 0 ? 1 : 0) << "nothing is sent on failure";
        m_navigation->m_navigation.m_route.reset();
    }
}

TEST_F(RouteSysRequestTraffic, BetterRouteFields)
{
    // How the filters and the start link of the previous route shape fields 19 to 44.
    struct Case {
        const char* what;
        uint32 travelTime, delay;
        uint32 low;
        bool header;
        std::vector<std::pair<uint32, uint64>> expected; // (field, value) of the part in order; 39 by presence
    };
    // Three rules in three rows. A delay of 0xffffffff also replaces the travel time 120 in field
    // 19. A delay of 0 leaves out field 26. A low word of 0 leaves out field 21, while the tile in
    // 22 is still sent. The values 300 and 60 are not set by the test and stay the same.
    const Case cases[] = {
        {"a closed delay filter", 120, 0xFFFFFFFFu, 0x41, false,
         {{19, 0xFFFFFFFFu}, {26, 0xFFFFFFFFu}, {27, 300}, {36, 60}, {21, 0x41}, {22, 9}, {23, 2}, {42, 3}, {43, 4000},
          {44, 0xC0FFEE}}},
        {"no delay filter: the travel-time filter alone", 120, 0, 0x41, false,
         {{19, 120}, {27, 300}, {36, 60}, {21, 0x41}, {22, 9}, {23, 2}, {42, 3}, {43, 4000}, {44, 0xC0FFEE}}},
        {"a delay filter, a link of low word 0 and the header links", 120, 45, 0, true,
         {{19, 120}, {26, 45}, {27, 300}, {36, 60}, {22, 9}, {23, 2}, {39, 0}, {42, 3}, {43, 4000}, {44, 0xC0FFEE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_overlay->m_countries.clear(); // no traffic part: the better-route part stands alone
        pz::shared_ptr<CRouteSys> route = Bettering(NavigatedRoute(0, c.low));
        AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(0, 0));
        // The last three arguments return unchanged in fields 42, 43 and 44.
        Open(route).m_prefModule->SetRouteFilter(c.travelTime, c.delay, 3, 4000, 0xC0FFEE);
        if (c.header) {
            pz::BinMem header;
            header.Write(static_cast<unsigned char>(0x2a));
            TRouteHeaderLinks links;
            links.push_back(pz::make_pair(uint64(0x2a), uint32(0)));
            Open(route).m_prefModule->SetHeaderLinks(header, links);
        }
        const std::vector<Field> fields = Fields(Sent(route));
        ASSERT_FALSE(fields.empty());
        std::vector<std::pair<uint32, uint64>> part;
        // Collects from field 19 up to the roadblocks in 28, which follow this part. Should 19 be
        // missing, nothing is collected and the comparison fails.
        bool inPart = false;
        for (const Field& f : fields) {
            inPart = inPart || f.number == 19;
            if (f.number == 28)
                break;
            if (inPart)
                part.emplace_back(f.number, f.number == 39 ? 0 : f.value);
        }
        EXPECT_EQ(part, c.expected);
        if (c.header) {
            EXPECT_EQ(Hex(Find(fields, 39)->bytes), "2a");
        }
        m_navigation->m_navigation.m_route.reset();
    }
}

TEST_F(RouteSysRequestTraffic, BetterRouteGolden)
{
    m_overlay->m_countries.clear(); // no traffic part
    // The same settings as the last table row, but with the start link's low word 0x41, so field
    // 21 is present too and the part is complete.
    pz::shared_ptr<CRouteSys> route = Bettering(NavigatedRoute(0));
    AddWaypoint(route, pz::Vec2<int>(41600000, 166400000), pz::Vec2<int>(0, 0));
    Open(route).m_prefModule->SetRouteFilter(120, 45, 3, 4000, 0xC0FFEE);
    pz::BinMem header;
    header.Write(static_cast<unsigned char>(0x2a));
    TRouteHeaderLinks links;
    links.push_back(pz::make_pair(uint64(0x2a), uint32(0)));
    Open(route).m_prefModule->SetHeaderLinks(header, links);
    const std::string body = Sent(route);
    // The flags 80 8c 10 are (12 << 7) + (16 << 14), which is bit 10 on top of the 9 and 18 of a
    // plain car request. The time stamp is spelled out because field 11 is not empty here, unlike
    // in kStampAndLanguages. The check value ee ff 83 06 is 110 + 16256 + 49152 + 12582912 =
    // 12648430, or 0xC0FFEE.
    const std::string expected = "1000" "20808c10" "2800"            // flags: traffic avoidance bit 0 too
                                 "3a09" "80a0accf8080b1bd02" "420100" // the one waypoint
                                 "4880e2cfaa06" "5200"
                                 "5a0b" "2d5a5a5a2d4c61746e2d30" // the SDK settings' map language
                                 "6800"
                                 "980178"       // 19 the travel-time filter
                                 "d0012d"       // 26 the delay filter
                                 "d801ac02"     // 27 time gain 300 s
                                 "a0023c"       // 36 least time gain 60 s
                                 "a80141"       // 21 the start link's low word
                                 "b00109"       // 22 its tile
                                 "b80102"       // 23 travelled inverse
                                 "ba02012a"     // 39 the header links
                                 "d00203"       // 42 link count
                                 "d802a01f"     // 43 distance 4000
                                 "e002eeff8306" // 44 the check value
                                 + kNoRoadblocks + kTransitDefaults + kNoComputedRoute + kCarParameters + kTail;
    EXPECT_EQ(Hex(body), expected);
    const std::string decoded = DecodeRaw(body);
    ASSERT_FALSE(decoded.empty()) << "protoc reads the request";
    for (const char* line : {"19: 120\n", "26: 45\n", "21: 65\n", "22: 9\n", "23: 2\n", "39: \"*\"\n", "44: 12648430\n"})
        EXPECT_NE(decoded.find(line), std::string::npos) << line << " in\n" << decoded;
}

} // namespace RouteSysRequest_test
} // namespace
