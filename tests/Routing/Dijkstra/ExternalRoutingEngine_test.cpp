/*
 * Checks the external routing client in two layers. The first calls the downloader directly, with
 * no network: it compares the URLs it formats, then plays the transfer pool's part by passing
 * headers, body pieces and a completion code, and reads back status, error, routes and log lines.
 * The second runs the whole engine against a loopback server, whose scripted answers are matched
 * onto a small map shared by the answers and the fixture. Waypoints, preferences and server are
 * fixture state, and Compute may move the waypoints, so the tests place them before a run and look
 * at them after it.
 */
#include <Routing/Dijkstra/ExternalRoutingEngine.h>

#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Routing/Module/RCLink.h>

#include "support/CaptureLog.h"
#include "support/CommaLocale.h"
#include "support/CustomizationToolbox.h"
#include "support/DijkstraTestSupport.h"
#include "support/ExternalRouteAnswers.h"
#include "support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace qortest {
namespace ExternalRoutingEngine_test {

using Clock = std::chrono::steady_clock;

// Preferences with a settable server base and bike profile. The travel mode and the avoid flags
// the tests set come from SearchPrefs.
struct ClientPrefs : SearchPrefs {
    std::string url;
    unsigned bike = 0;
    unsigned GetBikeProfileId() const override { return bike; }
    pz::StringA GetChServerURL() const override { return pz::StringA(url.c_str()); }
};

// A waypoint at a place given in degrees, on no link.
void At(CRouteWaypoint& wp, double latitude, double longitude)
{
    CCoordinate c;
    c.SetLatitude(latitude);
    c.SetLongitude(longitude);
    wp.SetCoordinate(c);
}

// The URL of the two waypoints for prefs, as the calling thread formats it.
std::string Url(const ClientPrefs& prefs, double lat0, double lon0, double lat1, double lon1)
{
    CRouteWaypoint a(0), b(0);
    At(a, lat0, lon0);
    At(b, lat1, lon1);
    // The returned std::string is built from the temporary's characters before that temporary dies
    // at the end of the statement. A request that yields no URL shows up here as an empty string.
    return ExternalRouteDownloader::CreateCHUrl(&a, &b, prefs).GetString();
}

// For tests that drive the downloader by hand; it needs neither a server nor a map.
class ExternalRouteClient : public ApiThreadTest {};

// The whole table runs twice, first on the test's own thread and then on one whose locale writes a
// decimal comma, with the same expected text both times.
TEST_F(ExternalRouteClient, UrlTable)
{
    // One set of preferences and the URL it must give. The base is kept apart from the tail so
    // that the expected URL is simply the two joined.
    struct Case {
        const char* what;
        std::string base;
        int mode;
        unsigned bike;
        bool motorways, tolls, ferries;
        std::string tail; // after the base; empty: no URL at all
    };
    // Latitude comes before longitude, each with six decimals, so 46.5 becomes 46.500000 and
    // 151.2093 becomes 151.209300.
    const std::string pts = "/route/?point=46.500000,6.600000&point=-33.868800,151.209300";
    const std::vector<Case> cases = {
        {"car", "http://h:8989", 0, 0, false, false, false, pts + "&profile=car&instructions=false"},
        {"tolls and ferries", "http://h", 0, 0, false, true, true,
         pts + "&profile=car&ch.disable=true&avoid=toll;ferry&instructions=false"},
        {"all avoided", "https://h", 0, 0, true, true, true,
         pts + "&profile=car&ch.disable=true&avoid=motorway;toll;ferry&instructions=false"},
        {"motorways", "http://h", 1, 0, true, false, false,
         pts + "&profile=truck&ch.disable=true&avoid=motorway&instructions=false"},
        {"pedestrian", "http://h", 2, 0, false, false, false, pts + "&profile=pedestrian&instructions=false"},
        {"road bike", "http://h", 3, 0, false, false, false, pts + "&profile=roadbike&instructions=false"},
        {"cross bike", "http://h", 3, 1, false, false, false, pts + "&profile=crossbike&instructions=false"},
        {"city bike", "http://h", 3, 2, false, false, false, pts + "&profile=citybike&instructions=false"},
        {"mountain bike", "http://h", 3, 3, false, false, false, pts + "&profile=mountainbike&instructions=false"},
        {"unknown bike", "http://h", 3, 7, false, false, false, pts + "&profile=&instructions=false"},
        {"public transport", "http://h", 4, 0, false, false, false, ""},
        {"empty base", "", 0, 0, false, false, false, ""},
        {"other scheme", "file:///etc/passwd", 0, 0, false, false, false, ""},
        {"no scheme", "h:8989", 0, 0, false, false, false, ""},
    };
    auto check = [&](const char* where) {
        for (const Case& c : cases) {
            ClientPrefs prefs;
            prefs.url = c.base;
            prefs.mode = c.mode;
            prefs.bike = c.bike;
            prefs.avoidMotorways = c.motorways;
            prefs.avoidToll = c.tolls;
            prefs.avoidFerries = c.ferries;
            // An empty tail stands for "no URL", so the base must not be put in front of it: the
            // file: row expects an empty string, not its base.
            EXPECT_EQ(c.tail.empty() ? "" : c.base + c.tail, Url(prefs, 46.5, 6.6, -33.8688, 151.2093))
                << c.what << " " << where;
        }
    };
    // Run before the locale is looked up, so the table is still checked on a machine where the
    // rest is skipped.
    check("C locale");
    locale_t comma = CommaLocale();
    if (!comma)
        GTEST_SKIP() << "no comma locale (localedef missing)";
    // A locale writing ',' for the decimal point must not reach the URL.
    std::thread([&] {
        // The comma locale holds for this thread while scoped lives, so the test's own thread
        // keeps its locale. The join right after the thread starts keeps the captured references
        // valid.
        ScopedThreadLocale scoped(comma);
        check("comma locale");
    }).join();
}

// The widest doubles a coordinate can hold still give the whole URL; a refused heap request gives
// no URL rather than a part of one.
TEST_F(ExternalRouteClient, UrlOfTheWidestPointsIsWholeOrNone)
{
    // All three avoid options are on, so the longest option text is joined to the longest numbers.
    ClientPrefs prefs;
    prefs.url = "http://h";
    prefs.avoidMotorways = prefs.avoidToll = prefs.avoidFerries = true;
    const double wide = std::numeric_limits<double>::max();
    CRouteWaypoint a(0), b(0);
    At(a, -wide, -wide);
    At(b, wide, wide);
    // The largest double printed with %f takes 309 digits, a point and 6 decimals, 317 characters
    // with a minus sign. Two of them and a comma make 635, so 700 holds the text and its
    // terminator.
    char point[2][700];
    for (int i = 0; i < 2; ++i) {
        // Read back from the waypoint rather than taken from wide, so the expected text follows
        // whatever the coordinate really stored.
        const ICoordinate& c = (i ? b : a).GetCoordinate();
        std::snprintf(point[i], sizeof(point[i]), "%f,%f", c.GetLatitude(), c.GetLongitude());
    }
    const std::string whole = prefs.url + "/route/?point=" + point[0] + "&point=" + point[1] +
                              "&profile=car&ch.disable=true&avoid=motorway;toll;ferry&instructions=false";
    EXPECT_EQ(whole, ExternalRouteDownloader::CreateCHUrl(&a, &b, prefs).GetString());
    // Each step of the sweep formats the same URL again under another refusal. A URL cut short
    // would be a valid-looking request for another place, so nothing between empty and whole is
    // accepted.
    for (RefusalSweep sweep; sweep.Next();) {
        std::string url;
        {
            // Held in an inner block so that the refusals end before the check below, whose
            // comparison and message may need memory of their own.
            auto refusing = sweep.Refusing();
            url = ExternalRouteDownloader::CreateCHUrl(&a, &b, prefs).GetString();
        }
        EXPECT_TRUE(url.empty() || url == whole) << "request " << sweep.Step() << ": " << url;
    }
}

// ---------------------------------------------------------------------------------------------
// The completion over a scripted answer, fed as the pool would.

std::string Path(const std::vector<std::pair<int64_t, int64_t>>& points, const std::string& distance = "120.5",
                 const std::string& weight = "33.9", const std::string& nodes = "[11,12,13]")
{
    // Distance, weight and nodes are passed as JSON text, not as numbers, so a test can write
    // forms such as 3e9 or an empty list exactly as a server might.
    return ExternalRoutePath(points, distance, weight, nodes);
}

std::string Answer(const std::vector<std::string>& paths, unsigned took = 7)
{
    return ExternalRouteAnswer(paths, took);
}

// Plays one transfer in the pool's order: header, body, completion. With piece 0 the body goes in
// one call, otherwise in pieces of that size; an empty body makes no data call at all. The ASSERT
// leaves just this function, so after a refused piece the completion is not delivered, and a body
// meant to be refused has to be fed by hand.
void Feed(ExternalRouteDownloader& d, int status, const std::string& body, int code, size_t piece = 0)
{
    d.HttpHeaderReceived(pz::HttpEngineHeader(
        pz::StringA(("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\n\r\n")
                        .c_str()),
        false));
    for (size_t at = 0; at < body.size();) {
        // The last piece is whatever remains: a body of 10 bytes with piece 7 goes as 7 and then
        // 3.
        const size_t n = piece ? std::min(piece, body.size() - at) : body.size() - at;
        ASSERT_EQ(0, d.HttpDataReceived(reinterpret_cast<const signed char*>(body.data() + at), uint32(n)));
        at += n;
    }
    d.HttpRequestCompleted(code);
}

// Shows how the transfer's code and the HTTP status combine into one error. A failed transfer wins
// over the status: -31, -30 and -29 all become -29, while -27 passes through, even with status 200
// and a good body. With code 0, statuses 400 and 404 give -11, and 500 and 302 give -1.
TEST_F(ExternalRouteClient, CodesTable)
{
    const std::string good = Answer({Path({{4650000, 660000}, {4650010, 660020}})});
    // The first pair is what the transfer reports, code and status; error and routes are what the
    // downloader must make of it.
    struct Case {
        int code, status;
        std::string body;
        int error;
        size_t routes;
    };
    // The last three rows matter to callers: an unreadable, cut or empty answer with status 200
    // leaves the error at 0. Success therefore has to be judged by the routes as well, not by
    // GetError() alone.
    const std::vector<Case> cases = {
        {0, 200, good, 0, 1},
        {-31, 200, good, -29, 0},
        {-30, 0, "", -29, 0},
        {-29, 200, good, -29, 0},
        {0, 400, good, -11, 0},
        {0, 404, "", -11, 0},
        {0, 500, good, -1, 0},
        {0, 302, good, -1, 0},
        {-27, 200, good, -27, 0},
        {0, 200, "<html>busy</html>", 0, 0},
        {0, 200, good.substr(0, good.size() / 2), 0, 0},
        {0, 200, Answer({}), 0, 0},
    };
    for (const Case& c : cases) {
        ExternalRouteDownloader d;
        Feed(d, c.status, c.body, c.code);
        EXPECT_EQ(c.status, d.GetStatus()) << c.code << "/" << c.status;
        EXPECT_EQ(c.error, d.GetError()) << c.code << "/" << c.status;
        EXPECT_EQ(c.routes, d.GetRoutes().size()) << c.code << "/" << c.status;
    }
}

// The same body is read whole, byte by byte and in sevens, so numbers, keys and encoded points get
// split at many places and must still decode alike.
TEST_F(ExternalRouteClient, PathsDecodedInOrderWhateverThePieces)
{
    // Fractions are dropped, not rounded: 120.9 reads as 120 and 33.2 as 33. The second path
    // carries a distance above the 32-bit range, a negative weight, an empty node list and
    // negative coordinates.
    const std::string body =
        Answer({Path({{4650000, 660000}, {4650010, 660020}, {4650030, 660020}}, "120.9", "33.2", "[5,6,7,8]"),
                Path({{100, -200}, {150, -250}}, "3e9", "-4", "[]")});
    for (size_t piece : {size_t(0), size_t(1), size_t(7)}) {
        ExternalRouteDownloader d;
        Feed(d, 200, body, 0, piece);
        ASSERT_EQ(2u, d.GetRoutes().size()) << piece;
        const CDBTools::ExternalRoute& a = d.GetRoutes()[0];
        EXPECT_EQ(120, a.m_distance);
        EXPECT_EQ(33, a.m_weight);
        ASSERT_EQ(3u, a.m_points.size());
        // Latitude first in the text, (longitude, latitude) in engine units (1e-5 degree = 32).
        EXPECT_EQ(pz::Vec2<int>(660020 * 32, 4650030 * 32), a.m_points[2]);
        EXPECT_EQ(std::vector<unsigned long>({5, 6, 7, 8}),
                  std::vector<unsigned long>(a.m_osmNodes.begin(), a.m_osmNodes.end()));
        ASSERT_EQ(1u, a.m_lastEdgePoints.size());
        EXPECT_EQ(a.m_points[2], a.m_lastEdgePoints[0]);
        // Beyond the 32-bit range: clamped, not undefined.
        const CDBTools::ExternalRoute& b = d.GetRoutes()[1];
        EXPECT_EQ(0x7FFFFFFF, b.m_distance);
        EXPECT_EQ(0, b.m_weight);
        // The text's second point is latitude 150, longitude -250. Swapped and scaled, it becomes
        // x = -8000 and y = 4800.
        EXPECT_EQ(pz::Vec2<int>(-250 * 32, 150 * 32), b.m_points[1]);
    }
}

// Converting a double outside the integer's range is undefined in C++, so the clamp has to settle
// such values before the cast.
TEST(ExternalRouteClamp, Table)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Values in range lose their fraction, as 12.99 gives 12. Anything below zero gives 0, and so
    // does NaN, which fails every ordinary comparison and needs an answer of its own. From
    // 2147483647.0 up, infinity included, the result stays at the maximum.
    const std::vector<std::pair<double, int32>> cases = {
        {0.0, 0},          {12.99, 12},        {-0.5, 0},           {-1e12, 0},
        {2147483646.9, 2147483646}, {2147483647.0, 0x7FFFFFFF}, {1e300, 0x7FFFFFFF}, {inf, 0x7FFFFFFF},
        {-inf, 0},         {nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ExternalRouteDownloader::ClampToInt32(c.first)) << c.first;
}

// The limit is inclusive: sixteen pieces of 1 MiB, 16777216 bytes, are taken, and a single byte
// more gets a negative result. No header is fed, so the limit rests on the bytes received and not
// on an announced length.
TEST_F(ExternalRouteClient, BodyBeyondSixteenMiBStopsTheTransfer)
{
    ExternalRouteDownloader d;
    const std::string mib(1u << 20, ' ');
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(0, d.HttpDataReceived(reinterpret_cast<const signed char*>(mib.data()), uint32(mib.size()))) << i;
    EXPECT_GT(0, d.HttpDataReceived(reinterpret_cast<const signed char*>(mib.data()), 1));
}

TEST_F(ExternalRouteClient, UnusableAnswerIsLogged)
{
    // In place before the downloader works, since a capture begun later would miss the line.
    ScopedCaptureLog log;
    ExternalRouteDownloader d;
    Feed(d, 200, "[1,2", 0);
    bool seen = false;
    // Other lines may be logged around this one, so the message is looked for in all of them
    // instead of at a fixed position.
    for (const LogLine& l : log.Snapshot())
        seen |= LoggedMessage(l) ==
                "<Routing><ExternalRouteDownloader::ReadAnswer> GRAPHHOPPER --- Response JSON could not be processed. Exiting.";
    EXPECT_TRUE(seen);
}

// The answer's lines go by the log's level like any other: an info-level log takes the completion
// and "took" lines, a warning-level one only the error of an unusable answer, a silent one none.
TEST_F(ExternalRouteClient, AnswerLinesFollowTheLogLevel)
{
    const std::string good = Answer({Path({{4650000, 660000}, {4650010, 660020}}, "120.5", "33.9", "[11,12]")}, 42);
    // One log level and body with the lines that must get through, in order.
    struct Case {
        int level;
        const char* body;
        std::vector<std::string> lines; // the GRAPHHOPPER lines, up to their first digit
    };
    const std::string done = "<Routing><ExternalRouteDownloader::HttpRequestCompleted> GRAPHHOPPER --- HTTP request "
                             "completed in ";
    const std::string took = "<Routing><ExternalRouteDownloader::ReadAnswer> GRAPHHOPPER --- Server computed route in ";
    const std::string bad =
        "<Routing><ExternalRouteDownloader::ReadAnswer> GRAPHHOPPER --- Response JSON could not be processed. Exiting.";
    // An unusable body still produces the completion and "took" lines before its error, so the
    // second row expects all three. The error also passes at warning level, where the other two
    // are dropped.
    const Case cases[] = {
        {pz::Log::eInfo, good.c_str(), {done, took}},
        {pz::Log::eInfo, "[1,2", {done, took, bad}},
        {pz::Log::eWarning, good.c_str(), {}},
        {pz::Log::eWarning, "[1,2", {bad}},
        {pz::Log::kSilent, "[1,2", {}},
    };
    for (const Case& c : cases) {
        ScopedCaptureLog log(c.level);
        ExternalRouteDownloader d;
        Feed(d, 200, c.body, 0);
        std::vector<std::string> lines;
        for (const LogLine& l : log.Snapshot()) {
            const std::string m = LoggedMessage(l);
            // The time in the completion line differs from run to run, so each line is cut where
            // its first digit begins. The error line has no digit: the search gives npos and
            // substr keeps the line whole.
            if (m.find("GRAPHHOPPER") != std::string::npos)
                lines.push_back(m.substr(0, m.find_first_of("0123456789")));
        }
        EXPECT_EQ(c.lines, lines) << c.level << " " << c.body;
    }
}

// One reader serves answer after answer on a thread: whatever an answer left behind (a cut path,
// an array left open, routes of a document that failed later, its "took") must not reach the
// next one, in either order of good and bad.
TEST_F(ExternalRouteClient, NothingOfOneAnswerReachesTheNext)
{
    const std::vector<std::pair<int64_t, int64_t>> three = {{4650000, 660000}, {4650010, 660020}, {4650030, 660020}};
    const std::string enc = EncodePolyline(three);
    // No "info", no "distance" and no "osm_nodes": each must read as absent, not as before.
    const std::string bare = "{\"paths\":[{\"weight\":3,\"points\":\"" + enc + "\",\"last_edge_pts\":\"\"}]}";
    const std::string full = Answer({Path(three, "120.5", "33.9", "[11,12,13]")}, 42);
    // "info" stands before "paths", so its 99 has been read when the text breaks off inside the
    // node list. That leaves both a number and an open array behind for the next answer to trip
    // over.
    const std::string opened = "{\"info\":{\"took\":99},\"paths\":[{\"distance\":77,\"weight\":5,\"points\":\"" +
                               enc + "\",\"osm_nodes\":[1,2";
    // One answer and what must be seen after it. The distance and node count are compared when a
    // route is expected; a took of ~0u means that no "took" line may appear.
    struct Step {
        const char* what;
        std::string body;
        int code;
        bool oversized;
        size_t routes;
        unsigned took;
        int32 distance;
        size_t nodes;
    };
    // The order is the point: each kind of broken answer is followed by a bare or full one that
    // would show its leftovers. After the cut row, a stale reader could report 77, two nodes or
    // 99ms for the bare answer, which must give 0, none and 0ms. The row with a stray x holds a
    // complete path and still yields no route, so a document counts as a whole or not at all.
    const std::vector<Step> steps = {
        {"cut inside a node list", opened, 0, false, 0, 99, 0, 0},
        {"bare after cut", bare, 0, false, 1, 0, 0, 0},
        {"failed after a whole path", "{\"paths\":[{\"distance\":77,\"osm_nodes\":[1,2]}],\"info\":{\"took\":5}x",
         0, false, 0, 5, 0, 0},
        {"bare after failed", bare, 0, false, 1, 0, 0, 0},
        {"full", full, 0, false, 1, 42, 120, 3},
        {"oversized", std::string(), -3, true, 0, ~0u, 0, 0},
        {"bare after oversized", bare, 0, false, 1, 0, 0, 0},
        {"full again", full, 0, false, 1, 42, 120, 3},
        {"not JSON after good", "<html>busy</html>", 0, false, 0, 0, 0, 0},
        {"cut after good", full.substr(0, full.size() - 3), 0, false, 0, 42, 0, 0},
        {"full after cut", full, 0, false, 1, 42, 120, 3},
    };
    const std::string mib(1u << 20, ' ');
    // The second round repeats the steps with a newly made reader, as the idle one is released at
    // the end of each round.
    for (int round = 0; round < 2; ++round) {
        for (const Step& s : steps) {
            ScopedCaptureLog log;
            // Still alive when the idle readers are counted at the end of the step, so a count of
            // one shows that the completion gives the reader back, not the downloader's
            // destructor.
            ExternalRouteDownloader d;
            if (s.oversized) {
                // Fed by hand because Feed asserts that each piece is accepted. Sixteen pieces fit
                // the limit and the seventeenth must be refused; the loop stops at the first
                // refusal, and the transfer is then completed with an error code, as for a stopped
                // one.
                int32 refused = 0;
                for (int i = 0; i < 17 && refused == 0; ++i)
                    refused = d.HttpDataReceived(reinterpret_cast<const signed char*>(mib.data()), uint32(mib.size()));
                ASSERT_GT(0, refused) << s.what;
                d.HttpRequestCompleted(s.code);
            } else
                Feed(d, 200, s.body, s.code);
            // Has to end the test on a mismatch, since the first route is indexed right below.
            ASSERT_EQ(s.routes, d.GetRoutes().size()) << s.what;
            if (s.routes) {
                const CDBTools::ExternalRoute& r = d.GetRoutes()[0];
                EXPECT_EQ(s.distance, r.m_distance) << s.what;
                EXPECT_EQ(s.nodes, r.m_osmNodes.size()) << s.what;
                EXPECT_EQ(3u, r.m_points.size()) << s.what;
                // In these bodies the end-of-edge points come and go with the node list: full has
                // both, bare has an empty string and no nodes. A point left over from full would
                // show here.
                EXPECT_EQ(s.nodes ? 1u : 0u, r.m_lastEdgePoints.size()) << s.what;
            }
            std::vector<std::string> took;
            const std::string prefix = "<Routing><ExternalRouteDownloader::ReadAnswer> GRAPHHOPPER --- Server computed route in ";
            for (const LogLine& l : log.Snapshot())
                if (LoggedMessage(l).compare(0, prefix.size(), prefix) == 0)
                    took.push_back(LoggedMessage(l).substr(prefix.size()));
            if (s.took == ~0u)
                EXPECT_TRUE(took.empty()) << s.what;
            else
                EXPECT_EQ(std::vector<std::string>{std::to_string(s.took) + "ms"}, took) << s.what;
            // The same reader each time, or this shows nothing.
            EXPECT_EQ(1u, ExternalRouteAnswerReader::CountIdle()) << s.what;
        }
        // Let go, a new reader serves the next round.
        ExternalRouteAnswerReader::ReleaseIdle();
        EXPECT_EQ(0u, ExternalRouteAnswerReader::CountIdle());
    }
}

// ---------------------------------------------------------------------------------------------
// The whole leg against the loopback server, matched on a small map.

// The answers' map as a town, for the fixture's placing of waypoints on named links.
std::vector<TownLink> EastTown()
{
    // Built from the same roads the answers are drawn on, so a name such as w1 means the same link
    // to the fixture and to the expected paths.
    std::vector<TownLink> out;
    for (const ExternalRouteRoad& r : ExternalRouteRoads())
        out.push_back({r.name, r.length, {r.from, r.to}, r.start, r.end});
    return out;
}

// Runs the real engine with a map, a tile access, a loopback server and preferences that point to
// it.
class ExternalRoutingEngineTest : public DijkstraTest {
protected:
    void SetUp() override
    {
        // Goes first, because the map reader and the parameters used below belong to the base
        // fixture.
        DijkstraTest::SetUp();
        // The matching's candidate search reads tiles through a tile access.
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        ASSERT_TRUE(m_server.Start());
        m_client = pz::make_shared<ClientPrefs>();
        ASSERT_TRUE(m_client);
        m_client->params = m_params.get();
        // The base has no path of its own, so requests arrive at /route/, where the tests script
        // their replies.
        m_client->url = m_server.Url("");
    }
    void TearDown() override
    {
        // Undone in reverse: the server stops first, then the preferences go, which hold a plain
        // pointer into m_params, then the tile access closes. The map and the parameters must
        // outlast them, so the base comes last.
        m_server.Stop();
        m_client.reset();
        m_Toolbox.Close();
        DijkstraTest::TearDown();
    }
    std::vector<TownLink> Town() const override { return EastTown(); }
    std::string MapJson() const override { return ExternalRouteMapJson(); }

    static pz::Vec2<int> P(double x, double y) { return ExternalRoutePoint(x, y); }
    // Points along a straight line, 1000 tile units apart: from 500 to 29500 that makes 30 of
    // them, both ends included.
    static std::vector<std::pair<int64_t, int64_t>> Along(std::pair<int, int> a, std::pair<int, int> b)
    {
        return ExternalRouteAlong(a, b);
    }
    // The waypoint at tile units (x, y), on no link.
    static void Put(CRouteWaypoint& wp, double x, double y)
    {
        CCoordinate c;
        c.AssignN(P(x, y));
        wp.SetCoordinate(c);
        // Overwrites any earlier link too, so a waypoint that a run has moved onto the map can be
        // placed afresh.
        wp.SetLinkUUID(~uint64(0));
    }
    // Algorithm 2 is the one that asks the server. The fixture's waypoints are passed by pointer,
    // and a successful run may move them onto the matched links.
    int Run(CExternalRoutingEngine& engine, int algorithm = 2)
    {
        return engine.Compute(algorithm, &m_start, &m_dest, m_client, 0);
    }
    // Splits a 64-bit link id into the form used in a path: the high half is the tile, the low
    // half the link, with the direction bit added for forward travel. Id 0x0000000500000003 gives
    // tile 5 and link 3.
    SEdgeDirID Entry(const char* name, bool forward) const
    {
        SEdgeDirID e;
        e.m_tileId = uint32(Id(name) >> 32);
        e.m_linkDir = uint32(Id(name)) | (forward ? SEdgeDirID::kDirBit : 0);
        return e;
    }
    // Turns a path into plain pairs, which the test library can compare and print. It is a
    // template so that the engine's own container and a std::vector can be set against each other.
    template <class C> static std::vector<std::pair<uint32, uint32>> Ids(const C& path)
    {
        std::vector<std::pair<uint32, uint32>> out;
        for (const SEdgeDirID& e : path)
            out.push_back({e.m_tileId, e.m_linkDir});
        return out;
    }

    // The toolbox keeps ownership, so an engine made from this pointer must not outlive the open
    // toolbox.
    CDBTools* Tools() { return m_Toolbox.m_pTools.get(); }

    CustomizationToolbox m_Toolbox;
    HttpTestServer m_server;
    pz::shared_ptr<ClientPrefs> m_client;
};

TEST_F(ExternalRoutingEngineTest, TwoPathsMatchedWithTheirLogLines)
{
    // One path along the chain, one along the single link n1 (which gets a second copy).
    m_server.Reply("/route/", 200,
                   Answer({Path(Along({500, 10000}, {29500, 10000})), Path(Along({1000, 30000}, {29000, 30000}))}, 42),
                   {}, "application/json");
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    ScopedCaptureLog log;
    CExternalRoutingEngine engine(Tools());
    ASSERT_EQ(0, Run(engine));
    ASSERT_EQ(2, engine.GetRoutesCount());
    // All three links of the chain must come out in travel order and in the forward direction.
    EXPECT_EQ(Ids(std::vector<SEdgeDirID>{Entry("w1", true), Entry("w2", true), Entry("w3", true)}),
              Ids(engine.GetPaths()[0]));
    EXPECT_EQ(Ids(std::vector<SEdgeDirID>{Entry("n1", true), Entry("n1", true)}), Ids(engine.GetPaths()[1]));

    // The request as the server read it.
    ASSERT_EQ(1u, m_server.RequestCount());
    const SeenRequest seen = m_server.Last();
    EXPECT_EQ("GET", seen.method);
    const std::string url = ExternalRouteDownloader::CreateCHUrl(&m_start, &m_dest, *m_client).GetString();
    // A server sees the target without scheme and host, so the comparison starts at /route/. The
    // raw URL will do here because it holds nothing that encoding would change.
    EXPECT_EQ(url.substr(url.find("/route/")), seen.target);

    std::vector<std::string> lines;
    for (const LogLine& l : log.Snapshot())
        if (LoggedMessage(l).find("GRAPHHOPPER") != std::string::npos)
            lines.push_back(LoggedMessage(l));
    // One line for the completion, one for "took" and one for each of the two paths. The check
    // must stop the test on another count, as the lines are then read by index.
    ASSERT_EQ(4u, lines.size());
    const std::string done = "<Routing><ExternalRouteDownloader::HttpRequestCompleted> GRAPHHOPPER --- HTTP request "
                             "completed in ";
    // The measured time sits between the two compared parts and is left out.
    EXPECT_EQ(done, lines[0].substr(0, done.size()));
    EXPECT_NE(std::string::npos, lines[0].find(" ms with ERROR_CODE: 0 and STATUS_CODE: 200")) << lines[0];
    EXPECT_EQ("<Routing><ExternalRouteDownloader::ReadAnswer> GRAPHHOPPER --- Server computed route in 42ms", lines[1]);
    // Counts come from the answer: 500 to 29500 in steps of 1000 is 30 points, 1000 to 29000 is
    // 29, and the 3 nodes are the default list of Path.
    EXPECT_EQ("<Routing><CExternalRoutingEngine::MatchRoutes> GRAPHHOPPER --- Matching route 1 of 2 (30 coordinates and "
              "3 nodes)",
              lines[2]);
    EXPECT_EQ("<Routing><CExternalRoutingEngine::MatchRoutes> GRAPHHOPPER --- Matching route 2 of 2 (29 coordinates and "
              "3 nodes)",
              lines[3]);

    // Each matched path makes the links of a route.
    pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
    ASSERT_EQ(0, engine.GetRoute(0, route));
    EXPECT_EQ(3u, route->GetRCData()->m_links.size());
    route->ReleaseRouteCalculationData();
}

// The base is the integrator's and may hold characters to escape; the request goes out as the
// whole URL encoded, whatever the options add to it.
TEST_F(ExternalRoutingEngineTest, SentUrlIsTheWholeUrlEncoded)
{
    struct Case {
        const char* suffix;
        bool avoid;
        const char* startOfTarget; // empty: only compared with the encoded URL
    };
    // A percent sign in the base is itself escaped, so %7e goes out as %257e: the base is taken as
    // plain text, not as already encoded. The two UTF-8 bytes of one letter are escaped one by
    // one.
    const Case cases[] = {
        {"", false, "/route/?point="},
        {"/a b", true, "/a%20b/route/?point="},
        {"/\xC3\xBC%7e+\"<>", false, "/%C3%BC%257e%2B%22%3C%3E/route/?point="},
        {"/x;y=1&z,!*'()~_-.@:$", true, ""},
    };
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    // Cut off the encoded URL below to leave the target, which works because encoding leaves
    // scheme, host and port as they are.
    const std::string host = m_server.Url("");
    for (const Case& c : cases) {
        m_client->url = host + c.suffix;
        m_client->avoidMotorways = m_client->avoidFerries = c.avoid;
        pz::StringA encoded;
        ASSERT_TRUE(pz::StringA::UrlEncode(
            ExternalRouteDownloader::CreateCHUrl(&m_start, &m_dest, *m_client), encoded));
        const size_t before = m_server.RequestCount();
        CExternalRoutingEngine engine(Tools());
        // No reply is scripted and the result is ignored; what counts is the single request that
        // reached the server.
        Run(engine);
        ASSERT_EQ(before + 1, m_server.RequestCount()) << c.suffix;
        const std::string target = m_server.Last().target;
        EXPECT_EQ(std::string(encoded.GetString()).substr(host.size()), target) << c.suffix;
        // For the last row the start is empty, and a search for an empty string finds it at 0, so
        // the check passes and the comparison above does the work.
        EXPECT_EQ(0u, target.find(c.startOfTarget)) << target;
    }
}

TEST_F(ExternalRoutingEngineTest, WaypointsReseatedOntoTheMatchedEnds)
{
    m_server.Reply("/route/", 200, Answer({Path(Along({2500, 10000}, {25000, 10000}))}), {}, "application/json");
    // The start lies 300 units north of w1, unmatched; the destination already sits on w3.
    Put(m_start, 2500, 10300);
    Place(m_dest, "w3", 0.5);
    // A value the matching would hardly arrive at, so finding it again after the run shows that a
    // destination already on the matched link is left alone.
    m_dest.SetHeadingOnLink(123.0);
    CCoordinate destBefore;
    // Taken as a copy before the run, since the engine is handed the waypoint itself.
    destBefore = m_dest.GetCoordinate();
    CExternalRoutingEngine engine(Tools());
    ASSERT_EQ(0, Run(engine));
    ASSERT_EQ(1, engine.GetRoutesCount());

    EXPECT_EQ(Id("w1"), m_start.GetLinkUUID());
    // The path starts at 2500 along w1, a quarter of its 10000 units.
    EXPECT_NEAR(0.25, m_start.GetPositionOnLink(), 0.01);
    // The foot of the perpendicular on w1, not the asked point.
    const pz::Vec2<int> foot = P(2500, 10000), onLink = m_start.GetCoordinateOnLink().Vec2iN();
    // A difference of 2 engine units, a sixteenth of 1e-5 degree, allows for rounding in the
    // projection.
    EXPECT_NEAR(foot.x, onLink.x, 2);
    EXPECT_NEAR(foot.y, onLink.y, 2);
    EXPECT_TRUE(m_start.GetCoordinateOnLink().IsValid());
    EXPECT_FALSE(m_start.GetCoordinateOnLink().HasAltitude());
    EXPECT_NE(-1.0, m_start.GetHeadingOnLink());

    EXPECT_EQ(Id("w3"), m_dest.GetLinkUUID());
    EXPECT_EQ(123.0, m_dest.GetHeadingOnLink());
    EXPECT_EQ(0.5, m_dest.GetPositionOnLink());
    EXPECT_EQ(destBefore.GetLatitude(), m_dest.GetCoordinate().GetLatitude());
    EXPECT_EQ(destBefore.GetLongitude(), m_dest.GetCoordinate().GetLongitude());
}

TEST_F(ExternalRoutingEngineTest, ResultsTable)
{
    struct Case {
        const char* what;
        int status;
        std::string body;
        int result;
    };
    // Whatever goes wrong at the server, in the text or in the matching, the caller sees the same
    // result 1 and no routes. The last row is a well-formed answer whose path runs far from every
    // road, so it fails in the matching alone.
    const std::vector<Case> cases = {
        {"404", 404, "no", 1},
        {"400", 400, "{}", 1},
        {"500", 500, "{}", 1},
        {"not JSON", 200, "<html/>", 1},
        {"no paths", 200, Answer({}), 1},
        {"off the map", 200, Answer({Path(Along({0, 200000}, {20000, 200000}))}), 1},
    };
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    for (const Case& c : cases) {
        m_server.Reply("/route/", c.status, c.body, {}, "application/json");
        CExternalRoutingEngine engine(Tools());
        EXPECT_EQ(c.result, Run(engine)) << c.what;
        EXPECT_EQ(0, engine.GetRoutesCount()) << c.what;
    }
    // Kept so that the runs below can be shown to add no request.
    const size_t asked = m_server.RequestCount();
    // Nothing is sent for algorithm 1, public transport or an empty base.
    {
        CExternalRoutingEngine engine(Tools());
        EXPECT_EQ(-11, Run(engine, 1));
    }
    m_client->mode = 4;
    {
        CExternalRoutingEngine engine(Tools());
        EXPECT_EQ(1, Run(engine));
    }
    // Set back first, so that the empty base alone is to blame for the next result.
    m_client->mode = 0;
    m_client->url.clear();
    {
        CExternalRoutingEngine engine(Tools());
        EXPECT_EQ(1, Run(engine));
    }
    EXPECT_EQ(asked, m_server.RequestCount());
}

TEST_F(ExternalRoutingEngineTest, UnresolvedHostIsANetworkFailure)
{
    // The .invalid domain is reserved and does not resolve, so the failure comes before any
    // connection. Its result 17 differs from the 1 given for a bad answer.
    m_client->url = "http://qor-client-test.invalid";
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    CExternalRoutingEngine engine(Tools());
    engine.SetWaitLimitMs(10000);
    EXPECT_EQ(17, Run(engine));
}

TEST_F(ExternalRoutingEngineTest, GetRouteBeyondThePathsReadsNothing)
{
    m_server.Reply("/route/", 200, Answer({Path(Along({500, 10000}, {9500, 10000}))}), {}, "application/json");
    Put(m_start, 500, 10000);
    Put(m_dest, 9500, 10000);
    CExternalRoutingEngine engine(Tools());
    ASSERT_EQ(0, Run(engine));
    ASSERT_EQ(1, engine.GetRoutesCount());
    pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>();
    // One path makes 0 the sole valid index: 1 is just past the end, 2 further out, and -1 must
    // not slip through a check of the upper bound. The same route object is reused, so links added
    // by any of them would show.
    for (int index : {1, 2, -1}) {
        EXPECT_EQ(2, engine.GetRoute(index, route)) << index;
        EXPECT_EQ(0u, route->GetRCData()->m_links.size()) << index;
    }
    // The index is valid here, so the missing route object alone causes the refusal.
    EXPECT_EQ(2, engine.GetRoute(0, pz::shared_ptr<CBaseRoute>()));
}

// A server that never answers must not hold the routing worker: the abort flag or the time limit
// ends the wait, the request is cancelled and the leg fails.
TEST_F(ExternalRoutingEngineTest, SilentServerReleasedByAbortOrTimeLimit)
{
    m_server.Silent("/route/");
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    {
        // Declared before the engine, which keeps its address, so it is destroyed after it.
        CRouteProgressData progress;
        CExternalRoutingEngine engine(Tools());
        engine.SetProgressData(&progress);
        // Raised once the server holds the request, so that the transfer is under way.
        std::thread raiser([&] {
            // Waits at most 500 times 10 ms and then aborts anyway, so the engine is released even
            // if no request arrives.
            for (int i = 0; i < 500 && m_server.RequestCount() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            progress.AbortOperation();
        });
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(1, Run(engine));
        // The thread uses progress by reference and must end before the block does.
        raiser.join();
        EXPECT_EQ(1u, m_server.RequestCount());
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    }
    {
        CExternalRoutingEngine engine(Tools());
        engine.SetWaitLimitMs(300);
        const Clock::time_point t0 = Clock::now();
        EXPECT_EQ(1, Run(engine));
        const Clock::duration took = Clock::now() - t0;
        // The lower bound shows that the engine really waited out its limit and did not fail early
        // for another reason.
        EXPECT_GE(took, std::chrono::milliseconds(300));
        EXPECT_LT(took, std::chrono::seconds(5));
    }
    // Within 300 ms the second request may or may not have been counted, so just the first is
    // certain.
    EXPECT_LE(1u, m_server.RequestCount());
    // The cancelled requests left the pool: an answering server is served at once.
    m_server.Reply("/route/", 200, Answer({Path(Along({500, 10000}, {29500, 10000}))}), {}, "application/json");
    CExternalRoutingEngine engine(Tools());
    EXPECT_EQ(0, Run(engine));
}

// A pool that cannot take the request (one engine, busy, and no waiting room) gives 16.
TEST_F(ExternalRoutingEngineTest, RequestRefusedByThePool)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    ASSERT_TRUE(pool);
    // Set before any request of this test, so the first engine takes the single place there is.
    pool->SetMaxConnections(1, 1, 0);
    m_server.Silent("/route/");
    Put(m_start, 500, 10000);
    Put(m_dest, 29500, 10000);
    CRouteProgressData progress;
    // Not a result the test expects from any run, so it would show if the thread had not stored
    // one.
    int first = -100;
    std::thread busy([&] {
        // Own copies, because a run may write to its waypoints while the main thread uses the
        // fixture's. They are made before the request goes out, so once the server has counted it
        // the copying is over.
        CRouteWaypoint start(m_start), dest(m_dest);
        CExternalRoutingEngine engine(Tools());
        engine.SetProgressData(&progress);
        first = engine.Compute(2, &start, &dest, m_client, 0);
    });
    // The second run may start when the server holds the first request; earlier, it could take the
    // free place itself.
    for (int i = 0; i < 500 && m_server.RequestCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(1u, m_server.RequestCount());
    {
        CExternalRoutingEngine engine(Tools());
        EXPECT_EQ(16, Run(engine));
    }
    // The silent server would otherwise keep the first run waiting. After the join, first can be
    // read without a race, and it holds 1, the result of an aborted wait.
    progress.AbortOperation();
    busy.join();
    EXPECT_EQ(1, first);
}

} // namespace ExternalRoutingEngine_test
} // namespace qortest
