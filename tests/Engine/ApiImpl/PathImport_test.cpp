/*
 * Checks that tracks turn into paths and paths back into bytes, for plain text, the decoded file
 * formats and the compact track records. Helper functions read a path back into plain vectors of
 * degrees, altitudes and waypoint indexes, and table-driven tests compare these with literal
 * expectations. Where a test makes a GeoCodecFakes, its points and results replace the real codecs
 * for as long as it lives; without one the real readers and writers run. Failures are checked for
 * their result code and for what they leave in the out pointer. Paths and buffers that a call
 * hands out carry a reference, which the test must release.
 */
#include "support/FakeSdkFixture.h"
#include "support/GeoCodecFakes.h"
#include "support/PlatformFixture.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace PathImport_test {

using qorImpl::CCoordinates;
using qorImpl::CPath;
using qortest::GeoCodecFakes;
using CoordinateList = CPath::TCoordinateList;

// Latitude comes first here, while engine points have longitude as x first. Latitude and longitude
// are in degrees.
struct Geo {
    double lat, lon, alt;
};

// A path without a coordinate list reads as empty, the same as one whose list holds nothing.
std::vector<Geo> Read(const qor::IPath& path)
{
    std::vector<Geo> out;
    const qor::IList<qor::ICoordinates>* list = path.GetCoordinates();
    for (int i = 0; list && i < list->GetCount(); ++i)
        out.push_back({list->GetItem(i)->GetLatitude(), list->GetItem(i)->GetLongitude(), list->GetItem(i)->GetAltitude()});
    return out;
}

// The values are indexes into the path's coordinates, not positions.
std::vector<int> Waypoints(const qor::IPath& path)
{
    std::vector<int> out;
    for (int i = 0; i < path.GetWayPoints().GetCount(); ++i)
        out.push_back(*path.GetWayPoints().GetItem(i));
    return out;
}

std::string Name(const qor::IPath& path) { return path.GetName()->ConvertToString(0, -1); }

// A failed size check leaves only this helper; the calling test goes on.
void ExpectPoints(const std::vector<Geo>& actual, const std::vector<Geo>& expected, double tolerance = 1e-9)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].lat, expected[i].lat, tolerance);
        EXPECT_NEAR(actual[i].lon, expected[i].lon, tolerance);
        EXPECT_NEAR(actual[i].alt, expected[i].alt, tolerance);
    }
}

// The synchronous import of bytes: its result, and the path when it made one.
int Import(const std::string& bytes, int format, CPath*& path)
{
    // The buffer can be local because this import is over when the call returns.
    const qorImpl::CDataBuffer data(bytes.data(), bytes.size());
    path = nullptr;
    return CPath::CreateFromTrack(data, format, path);
}

// A stand-in for what out held before a call; never dereferenced.
template <class T> T* Before() { return reinterpret_cast<T*>(uintptr_t(0x1000)); }

class PathImportTest : public qortest::FakeSdkTest {};

// The first two tokens of a line make a point and the rest is ignored. Format 4 reads latitude
// first, 5 longitude first. Only if both values are out of range are they engine units: in format
// 5 "320 960" gives longitude 320 / 3200000 = 0.0001 and latitude 0.0003, while "200;45" stays in
// degrees because 45 is a valid latitude.
TEST_F(PathImportTest, TextTracksReadOnePairALine)
{
    const struct {
        const char* name;
        // Spaces, commas, semicolons and both slashes separate tokens, in runs of any length. A
        // line of separators alone counts as blank and is skipped, but a single token or a value
        // that is not finite fails the whole import, even between good lines.
        std::string text;
        int format;
        int result;
        std::vector<Geo> points;
    } cases[] = {
        {"latitude first", "48.5;2.25\n48.51;2.26", 4, 0, {{48.5, 2.25, 0}, {48.51, 2.26, 0}}},
        {"longitude first", "48.5;2.25\n48.51;2.26", 5, 0, {{2.25, 48.5, 0}, {2.26, 48.51, 0}}},
        {"engine units when both are out of range", "320 960\n640,1280", 5, 0,
         {{0.0003, 0.0001, 0}, {0.0004, 0.0002, 0}}},
        {"degrees when only the longitude is out", "200;45\n181;-46", 5, 0, {{45, 200, 0}, {-46, 181, 0}}},
        {"degrees when only the latitude is out", "95;10\n-91;11", 4, 0, {{95, 10, 0}, {-91, 11, 0}}},
        {"separator runs, leading ones, blank lines, extra tokens",
         " ,;48.5//\\2.25 x 7\r\n\r\n ;;, \n\n48.6 \\ 2.35;", 4, 0, {{48.5, 2.25, 0}, {48.6, 2.35, 0}}},
        {"a single token fails it all", "48.5;2.25\n12.5\n48.6;2.35", 4, -15, {}},
        {"one valid line is too few", "48.5;2.25\n", 4, -15, {}},
        {"a value that is no finite number", "48.5;2.25\nnan;2.3\n48.6;2.35", 4, -15, {}},
        {"an infinite value", "48.5;2.25\n48.55;1e400\n48.6;2.35", 5, -15, {}},
        {"nothing at all", "", 5, -15, {}},
        {"format 6", "48.5;2.25\n48.6;2.35", 6, -4, {}},
        {"format -1", "48.5;2.25\n48.6;2.35", -1, -4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPath* path = nullptr;
        ASSERT_EQ(Import(c.text, c.format, path), c.result);
        if (c.result != 0) {
            // No half-read path is handed out when a later line fails.
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        ExpectPoints(Read(*path), c.points);
        // Text has no waypoints of its own, so the first and last points are marked as such.
        EXPECT_EQ(Waypoints(*path), (std::vector<int>{0, static_cast<int>(c.points.size()) - 1}));
        EXPECT_EQ(Name(*path), c.format == 4 ? "LatLonTxt Track" : "LonLatTxt Track");
        path->Release();
    }
}

// Track points, waypoints and route points in this order, each as x, y, altitude and percentage.
// Every kind lies at its own whole degrees, so the result shows which one was used: the track
// starts at latitude 3, longitude 1, the waypoint at 4, 2 and the route at 5, 3. An altitude of
// -2000 is expected to come back as 0.
const GeoCodecFakes::TFile kGpx = {
    {{3200000, 9600000, 120.5, 20}, {3200320, 9600640, -2000, 40}},
    {{6400000, 12800000, 7, 60}},
    {{9600000, 16000000, 8, 80}, {9600320, 16000320, 9, 100}},
};

// Packs the switches into a vector, so that one comparison covers a whole decoder pass and a
// failure prints them all.
std::vector<int> Flags(const geoparser::DecoderSettings& s)
{
    return {s.m_readExtraData, s.m_tracksAsList, s.m_waypointsAsPoints, s.m_trackPointsAsPoints, s.m_waypointsAsList,
            s.m_routes};
}

// GPX is decoded once if it has track points. Otherwise a second pass asks for routes, and if that
// finds none the waypoints are used, although the second pass does not ask for them. The other
// formats get a single pass.
TEST_F(PathImportTest, DecodedFormatsAskTheirCodecForTheirPoints)
{
    const std::vector<Geo> track = {{3, 1, 120.5}, {3.0002, 1.0001, 0}};
    const std::vector<Geo> routes = {{5, 3, 8}, {5.0001, 3.0001, 9}};
    // In the order of Flags, the first pass asks for extra data, waypoints and track points, the
    // second for extra data and routes, and the KML pass for extra data and track points.
    const std::vector<int> first = {1, 0, 1, 1, 0, 0}, second = {1, 0, 0, 0, 0, 1}, kml = {1, 0, 0, 1, 0, 0};
    GeoCodecFakes::TFile onlyRoutes = kGpx, onlyWaypoints = kGpx;
    onlyRoutes.trackPoints.clear();
    onlyRoutes.waypoints.clear();
    onlyWaypoints.trackPoints.clear();
    onlyWaypoints.routePoints.clear();
    // A path needs two points, so the waypoint-only file gets a second one.
    onlyWaypoints.waypoints.push_back({6400320, 12800320, -2000, 90});
    const struct {
        const char* name;
        int format;
        GeoCodecFakes::TFile file;
        geoparser::EFileType type;
        std::vector<std::vector<int>> passes;
        const char* trackName;
        std::vector<Geo> points;
    } cases[] = {
        {"GPX with a track ignores waypoints and routes", 0, kGpx, geoparser::GPX, {first}, "GPX Track", track},
        {"GPX of route points only", 0, onlyRoutes, geoparser::GPX, {first, second}, "GPX Track", routes},
        {"GPX of waypoints only", 0, onlyWaypoints, geoparser::GPX, {first, second}, "GPX Track",
         {{4, 2, 7}, {4.0001, 2.0001, 0}}},
        {"KML track points", 1, kGpx, geoparser::KML, {kml}, "KML Track", track},
        {"NMEA", 2, kGpx, geoparser::NMEA, {first}, "NMEA Track", track},
        {"GeoJSON", 3, kGpx, geoparser::GeoJSON, {first}, "GeoJSON Track", track},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the recorded passes belong to this import alone.
        GeoCodecFakes codecs;
        codecs.m_File = c.file;
        CPath* path = nullptr;
        ASSERT_EQ(Import("<file/>", c.format, path), 0);
        // Stops the test on a wrong number of passes, because the loop below indexes both lists.
        ASSERT_EQ(codecs.m_Decodes.size(), c.passes.size());
        for (size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(codecs.m_Decodes[i].type, c.type);
            EXPECT_EQ(Flags(codecs.m_Decodes[i].settings), c.passes[i]) << "pass " << i;
        }
        ExpectPoints(Read(*path), c.points);
        EXPECT_EQ(Name(*path), c.trackName);
        EXPECT_EQ(Waypoints(*path), (std::vector<int>{0, static_cast<int>(c.points.size()) - 1}));
        path->Release();
    }
}

// A decoder failure and a file with too few points give the same result, -15, so the number of
// passes is what tells the cases apart.
TEST_F(PathImportTest, DecoderFailuresAndTooFewPointsFailTheImport)
{
    GeoCodecFakes::TFile onlyRoutes = kGpx;
    onlyRoutes.trackPoints.clear();
    GeoCodecFakes::TFile onePoint = kGpx;
    onePoint.trackPoints.resize(1);
    const struct {
        const char* name;
        int format;
        GeoCodecFakes::TFile file;
        // One result per pass, in order; where the list is empty the passes succeed. {true, false}
        // lets the first pass through and fails the second.
        std::vector<bool> results;
        size_t decodes;
    } cases[] = {
        {"first pass fails", 0, kGpx, {false}, 1},
        {"second pass fails", 0, onlyRoutes, {true, false}, 2},
        {"KML fails", 1, kGpx, {false}, 1},
        {"one point", 2, onePoint, {}, 1},
        {"nothing in the file", 0, {}, {}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeoCodecFakes codecs;
        codecs.m_File = c.file;
        codecs.m_DecodeResults = c.results;
        CPath* path = nullptr;
        EXPECT_EQ(Import("<file/>", c.format, path), -15);
        EXPECT_EQ(path, nullptr);
        // A failed first pass ends the import: no second pass may run after it. A file that is
        // merely empty does get both.
        EXPECT_EQ(codecs.m_Decodes.size(), c.decodes);
    }
}

// The same choices over the real GPX reader: track points first, else route points, else the
// waypoints; a file without points or with a broken point imports nothing.
TEST_F(PathImportTest, GpxFilesImportThroughTheGpxReader)
{
    // The second point has no elevation, which reads as altitude 0.
    const std::string track = "<trk><trkseg><trkpt lat=\"1\" lon=\"3\"><ele>120.5</ele></trkpt>"
                              "<trkpt lat=\"1.0001\" lon=\"3.0002\"/></trkseg></trk>";
    const std::string waypoints = "<wpt lat=\"2\" lon=\"4\"><ele>7</ele></wpt><wpt lat=\"2.0001\" lon=\"4.0001\"/>";
    const std::string route = "<rte><rtept lat=\"3\" lon=\"5\"><ele>8</ele></rtept>"
                              "<rtept lat=\"3.0001\" lon=\"5.0001\"><ele>9</ele></rtept></rte>";
    // Wraps the parts in a GPX document. In the first case the track comes last, so it is chosen
    // by kind and not by its place in the file.
    const auto gpx = [](const std::string& body) { return "<?xml version=\"1.0\"?><gpx version=\"1.1\">" + body + "</gpx>"; };
    const struct {
        const char* name;
        std::string text;
        int result;
        std::vector<Geo> points;
    } cases[] = {
        {"a track beside waypoints and a route", gpx(waypoints + route + track), 0, {{1, 3, 120.5}, {1.0001, 3.0002, 0}}},
        {"route points only", gpx(route), 0, {{3, 5, 8}, {3.0001, 5.0001, 9}}},
        {"waypoints only", gpx(waypoints), 0, {{2, 4, 7}, {2.0001, 4.0001, 0}}},
        {"no points", "<gpx/>", -15, {}},
        {"a track point without lon", gpx("<trk><trkseg><trkpt lat=\"1\"/></trkseg></trk>" + route), -15, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPath* path = nullptr;
        // In the last case the broken track point fails the import, although the route beside it
        // would be enough for a path.
        ASSERT_EQ(Import(c.text, 0, path), c.result);
        if (c.result != 0) {
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        // Wider than the default tolerance: one engine unit is about 3.1e-7 degrees, so positions
        // rounded to whole units still pass.
        ExpectPoints(Read(*path), c.points, 1e-6);
        EXPECT_EQ(Name(*path), "GPX Track");
        path->Release();
    }
}

// The points the path's marker draws (its part 0), in degrees.
std::vector<Geo> MarkerPoints(const CPath& path)
{
    std::vector<Geo> out;
    const qorImpl::CMarker* marker = path.GetMarker();
    const qorImpl::CMarkerCore* core = marker ? marker->GetCore() : nullptr;
    // A path without a marker, or a marker without geometry, gives an empty result, which then
    // fails the comparison with a filled list.
    if (core && !core->m_parts.empty())
        for (unsigned i = 0, n = core->m_parts[0].Size(); i < n; ++i) {
            // x is longitude and y latitude. The altitude is set to 0, which matches the text
            // tracks this is used with.
            const pz::Vec2<int>& p = core->m_parts[0].coordinates[i];
            out.push_back({p.y / 3200000.0, p.x / 3200000.0, 0});
        }
    return out;
}

// Each request of an import refused in turn: a path handed out is whole as a path (its marker
// draws what its list holds, and it has the track's name), or there is none.
TEST_F(PathImportTest, AnImportShortOfMemoryHandsOutAWholePathOrNone)
{
    const std::string text = "48.5;2.25\n48.51;2.26\n48.52;2.27";
    const qorImpl::CDataBuffer data(text.data(), text.size());
    qortest::RefusalSweep sweep;
    // Each turn runs the same import with another memory request refused, until the sweep has no
    // more steps.
    while (sweep.Next()) {
        SCOPED_TRACE("refused request " + std::to_string(sweep.Step()));
        CPath* path = nullptr;
        int result;
        {
            // The refusal ends with this block, so the checks below can allocate freely.
            auto refusing = sweep.Refusing();
            result = CPath::CreateFromTrack(data, 4, path);
        }
        // Which failure code comes back is left open; only the missing path is required.
        if (result != 0) {
            EXPECT_EQ(path, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        const std::vector<Geo> listed = Read(*path);
        // The number of points is not checked, only that there are some and that the marker draws
        // the same ones.
        EXPECT_FALSE(listed.empty());
        ExpectPoints(MarkerPoints(*path), listed, 1e-6);
        EXPECT_EQ(Name(*path), "LatLonTxt Track");
        path->Release();
    }
    // Without this the test would pass even if no request had ever been refused.
    EXPECT_GT(sweep.RefusedSteps(), 0u);
}

// Keeps the percentages alone, since the test calls ImportTrack directly and looks at nothing
// else.
class HeardProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { m_Progress.push_back(progress); }
    void notifyComplete(int, qor::String) override {}
    std::vector<int> m_Progress;
};

// The points carry 0, 10, 10, 50, 50 and 100, and 10, 50 and 100 are told: the opening 0 is no
// change, and repeats are skipped.
TEST_F(PathImportTest, ProgressIsToldOncePerChangeOfThePercentage)
{
    GeoCodecFakes codecs;
    codecs.m_File.trackPoints = {{0, 0, 0, 0}, {1, 1, 0, 10}, {2, 2, 0, 10}, {3, 3, 0, 50}, {4, 4, 0, 50}, {5, 5, 0, 100}};
    HeardProgress heard;
    // The list counts its references, so the shared pointer must give its own back through Release
    // instead of deleting the list.
    pz::shared_ptr<CoordinateList> list(new CoordinateList(), [](CoordinateList* l) { l->Release(); });
    qorImpl::CString name;
    // Left empty, because the fake codecs supply the points.
    pz::BinMem data;
    const qorImpl::SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&heard)};
    ASSERT_EQ(CPath::ImportTrack(list, name, data, 0, notifier), 0);
    EXPECT_EQ(heard.m_Progress, (std::vector<int>{10, 50, 100}));
    EXPECT_EQ(list->GetCount(), 6);
    EXPECT_EQ(name.ConvertToString(0, -1), "GPX Track");
}

// ---- Waypoint track records ---------------------------------------------------------------------

struct TRecord {
    // The first longitude and latitude are absolute, the later ones differences to the point
    // before. Altitudes work the same way, in centimetres, while waypoints are plain indexes.
    std::vector<int> longitudes, latitudes, waypoints, altitudes;
};

// Writes the four lists under the keys 1 to 4. An empty list adds no bytes, which is how a record
// without altitudes or waypoints is made.
std::string Encode(const TRecord& r)
{
    auto mem = pz::make_shared<pz::BinMem>();
    {
        // The encoder lives in a block of its own, so it is finished and gone before the buffer is
        // read.
        pz::StructEncoder e(mem);
        e.begin();
        e.encode(1, r.longitudes.data(), r.longitudes.data() + r.longitudes.size());
        e.encode(2, r.latitudes.data(), r.latitudes.data() + r.latitudes.size());
        e.encode(3, r.waypoints.data(), r.waypoints.data() + r.waypoints.size());
        e.encode(4, r.altitudes.data(), r.altitudes.data() + r.altitudes.size());
        e.end();
    }
    return std::string(reinterpret_cast<const char*>(mem->GetBuffer()), size_t(mem->GetSize()));
}

bool Decode(const std::string& bytes, qor::IPath*& out)
{
    pz::BinMem mem(const_cast<char*>(bytes.data()), bytes.size(), false);
    return qorImpl::DecodeTrackData(mem, out);
}

// Turns the degrees back into whole units, so positions can be compared exactly instead of within
// a tolerance.
std::vector<pz::Vec2<int>> Units(const qor::IPath& path)
{
    std::vector<pz::Vec2<int>> out;
    for (const Geo& g : Read(path))
        out.emplace_back(qorImpl::DegreesToUnits(g.lon), qorImpl::DegreesToUnits(g.lat));
    return out;
}

TEST_F(PathImportTest, TrackRecordsSumTheirDifferences)
{
    // Longitudes 100, 5, -3 and latitudes 200, 1, 1, zig-zag packed, framed by the group keys.
    const std::string golden = {'\x03', '\x0A', '\x04', '\xC8', '\x01', '\x0A', '\x05',
                                '\x12', '\x04', '\x90', '\x03', '\x02', '\x02', '\x04'};
    // Ties the encoder to fixed bytes, so the decoder is not tested only against whatever the
    // encoder happens to write.
    ASSERT_EQ(Encode({{100, 5, -3}, {200, 1, 1}, {}, {}}), golden);
    // Longitudes add up as 100, 100 + 5 = 105, 105 - 3 = 102, and latitudes as 200, 201, 202.
    const std::vector<pz::Vec2<int>> expected = {{100, 200}, {105, 201}, {102, 202}};
    const struct {
        const char* name;
        std::string bytes;
        // Running sums divided by 100: 12345 gives 123.45, then 12345 - 45 = 12300 gives 123.0,
        // then 12400 gives 124.0. Without altitudes in the record every point gets 0.
        std::vector<double> altitudes;
        std::vector<int> waypoints;
    } cases[] = {
        {"golden, no altitudes", golden, {0, 0, 0}, {}},
        {"altitudes in centimetres and waypoints copied", Encode({{100, 5, -3}, {200, 1, 1}, {0, 2, 1}, {12345, -45, 100}}),
         {123.45, 123.0, 124.0}, {0, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qor::IPath* path = nullptr;
        ASSERT_TRUE(Decode(c.bytes, path));
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(Units(*path), expected);
        const std::vector<Geo> read = Read(*path);
        for (size_t i = 0; i < read.size(); ++i)
            EXPECT_NEAR(read[i].alt, c.altitudes[i], 1e-9);
        // The indexes are taken over in their order, 0, 2, 1. Unlike the track import, a record
        // without waypoints does not get its ends marked.
        EXPECT_EQ(Waypoints(*path), c.waypoints);
        path->Release();
    }
}

// Altitudes may be left out altogether, but if there are any they must cover every point: one
// altitude for three points is refused.
TEST_F(PathImportTest, TrackRecordsWithoutEnoughValuesAreRefused)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no longitudes", Encode({{}, {200, 1}, {}, {}})},
        {"fewer latitudes", Encode({{100, 5, -3}, {200, 1}, {}, {}})},
        {"fewer altitudes", Encode({{100, 5, -3}, {200, 1, 1}, {}, {5}})},
        {"empty", ""},
        {"cut short", Encode({{100, 5, -3}, {200, 1, 1}, {}, {}}).substr(0, 9)},
        {"not a record", "__Track__"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused record must leave the out pointer as it was, so it starts as a pattern that
        // can be recognised afterwards.
        qor::IPath* path = Before<qor::IPath>();
        EXPECT_FALSE(Decode(c.bytes, path));
        EXPECT_EQ(path, Before<qor::IPath>());
    }
}

// ---- Export -------------------------------------------------------------------------------------

CPath* MakePath(const std::vector<Geo>& points, const char* name = "Morning run")
{
    // This list dies with the function, so the path cannot go on using it and has to keep points
    // of its own.
    CoordinateList list;
    for (const Geo& g : points)
        list.AppendItem(CCoordinates(g.lat, g.lon, g.alt));
    CPath* path = new CPath(list, nullptr, false);
    path->SetName(qorImpl::CString(name, -1));
    return path;
}

// Goes by the buffer's size, so an embedded zero byte would not cut the text short.
std::string Bytes(const qor::IDataBuffer& buffer)
{
    return std::string(static_cast<const char*>(buffer.GetBytes()), size_t(buffer.GetSize()));
}

// Each point, the last one too, ends with a carriage return and line feed. Values have six
// decimals, and the altitude, 30 in the first point, is not written.
TEST_F(PathImportTest, TextExportWritesOnePairALine)
{
    CPath* path = MakePath({{48.5, 2.25, 30}, {48.51, 2.26, 0}});
    const struct {
        int format;
        std::string text;
    } cases[] = {
        {4, "48.500000, 2.250000\r\n48.510000, 2.260000\r\n"},
        {5, "2.250000, 48.500000\r\n2.260000, 48.510000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        qor::IDataBuffer* out = nullptr;
        ASSERT_EQ(path->Export(out, c.format), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Bytes(*out), c.text);
        out->Release();
    }
    path->Release();

    // A path that was set with no points is still a path: the export succeeds with a buffer of
    // size 0.
    CPath* empty = MakePath({});
    qor::IDataBuffer* out = nullptr;
    ASSERT_EQ(empty->Export(out, 4), 0);
    EXPECT_EQ(out->GetSize(), 0);
    out->Release();
    empty->Release();
}

// A path that never got a list fails with -15, unlike one with an empty list.
TEST_F(PathImportTest, ExportOfAPathNeverSetTouchesNothing)
{
    CPath path;
    qor::IDataBuffer* out = Before<qor::IDataBuffer>();
    EXPECT_EQ(path.Export(out, 4), -15);
    EXPECT_EQ(out, Before<qor::IDataBuffer>());
    EXPECT_FALSE(path.IsValid());
}

// No fakes here: the real encoders and decoders must agree with each other.
TEST_F(PathImportTest, GpxAndGeoJsonPathsGoOutAndBackThroughTheCodecs)
{
    // Covers both signs of latitude and longitude, and points without altitude before the first
    // one that has it.
    const std::vector<Geo> points = {{48.5, 2.25, 0}, {48.51, 2.26, 0}, {48.52, 2.27, 120}, {-33.25, -70.5, 640.5}};
    const struct {
        int format;
        const char *head, *name;
    } cases[] = {
        {0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx", "GPX Track"},
        {3, "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\"", "GeoJSON Track"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPath* path = MakePath(points);
        qor::IDataBuffer* out = nullptr;
        ASSERT_EQ(path->Export(out, c.format), 0);
        const std::string text = Bytes(*out);
        out->Release();
        path->Release();
        // Only the head of the text is fixed; the rest is checked by reading it back.
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;

        CPath* back = nullptr;
        ASSERT_EQ(Import(text, c.format, back), 0);
        ASSERT_NE(back, nullptr);
        ExpectPoints(Read(*back), points, 1e-6);
        // The exported name is not taken over: MakePath calls the path "Morning run", but the
        // import names it after the format.
        EXPECT_EQ(Name(*back), c.name);
        back->Release();
    }
}

// Unknown formats such as 7 and -1 are written as GPX, whereas the import refuses unknown numbers
// with -4.
TEST_F(PathImportTest, EncodedExportHandsTheEncoderOneTrack)
{
    CPath* path = MakePath({{48.5, 2.25, 0}, {48.51, 2.26, 0}, {48.52, 2.27, 120}, {48.53, 2.28, 0}});
    const struct {
        int format;
        geoparser::EFileType type;
    } cases[] = {{0, geoparser::GPX}, {1, geoparser::KML},  {2, geoparser::NMEA},
                 {3, geoparser::GeoJSON}, {7, geoparser::GPX}, {-1, geoparser::GPX}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        GeoCodecFakes codecs;
        qor::IDataBuffer* out = nullptr;
        ASSERT_EQ(path->Export(out, c.format), 0);
        // The fake writes the same text for every type, so the type is checked from what it
        // recorded.
        EXPECT_EQ(Bytes(*out), "<gpx/>");
        out->Release();
        ASSERT_EQ(codecs.m_Written.size(), 1u);
        const GeoCodecFakes::TWritten& w = codecs.m_Written[0];
        EXPECT_EQ(w.type, c.type);
        EXPECT_EQ(w.name, "Morning run");
        ASSERT_EQ(w.points.size(), 4u);
        // 2.25 degrees times 3200000 is 7200000, and 48.5 times 3200000 is 155200000.
        EXPECT_EQ(w.points[0].m_position, pz::Vec2<int>(7200000, 155200000));
        EXPECT_EQ(w.points[3].m_position, pz::Vec2<int>(7296000, 155296000));
        // Elevation from the first non-zero altitude on, zeros after it included.
        EXPECT_FALSE(w.points[0].m_extraData);
        EXPECT_FALSE(w.points[1].m_extraData);
        ASSERT_TRUE(w.points[2].m_extraData);
        EXPECT_EQ(w.points[2].m_extraData->m_altitude, 120.0);
        // Extra data is there for the altitude alone; the speed must stay marked as not set.
        EXPECT_EQ(w.points[2].m_extraData->m_speed, geoparser::kNotSetDouble);
        ASSERT_TRUE(w.points[3].m_extraData);
        EXPECT_EQ(w.points[3].m_extraData->m_altitude, 0.0);
    }
    path->Release();
}

TEST_F(PathImportTest, EncodedExportFailuresLeaveOutUnset)
{
    CPath* path = MakePath({{48.5, 2.25, 0}, {48.51, 2.26, 0}});
    {
        // Runs before the fakes exist, so this goes through the real encoder.
        qor::IDataBuffer* out = nullptr;
        EXPECT_EQ(path->Export(out, 2), 0) << "the NMEA encoder writes";
        ASSERT_TRUE(out);
        out->Release();
    }
    GeoCodecFakes codecs;
    codecs.m_HaveEncoder = false;
    // Both failures below must leave this pattern in place, so a caller never gets a half-written
    // buffer.
    qor::IDataBuffer* out = Before<qor::IDataBuffer>();
    EXPECT_EQ(path->Export(out, 1), -14);
    EXPECT_EQ(out, Before<qor::IDataBuffer>());
    // The encoder is back, so the second failure can only come from writing: -1 instead of the -14
    // for a missing encoder.
    codecs.m_HaveEncoder = true;
    codecs.m_WriteResult = false;
    EXPECT_EQ(path->Export(out, 3), -1);
    EXPECT_EQ(out, Before<qor::IDataBuffer>());
    path->Release();
}

// Six decimals turn 48.12345678 into 48.123457 and -33.0000004 into -33.0. Altitudes do not
// survive: 250 comes back as 0.
TEST_F(PathImportTest, TextExportReadsBackRoundedToSixDecimals)
{
    const std::vector<Geo> points = {{48.12345678, 2.98765432, 250}, {-33.0000004, -70.5555557, 3}, {0, 0, 0}};
    const std::vector<Geo> rounded = {{48.123457, 2.987654, 0}, {-33.0, -70.555556, 0}, {0, 0, 0}};
    CPath* path = MakePath(points);
    for (int format : {4, 5}) {
        SCOPED_TRACE(format);
        qor::IDataBuffer* out = nullptr;
        ASSERT_EQ(path->Export(out, format), 0);
        CPath* back = nullptr;
        ASSERT_EQ(CPath::CreateFromTrack(*out, format, back), 0);
        out->Release();
        // Far tighter than one engine unit, so the list has to keep the degrees as they were read
        // and not round them to whole units.
        ExpectPoints(Read(*back), rounded, 1e-12);
        EXPECT_EQ(Name(*back), format == 4 ? "LatLonTxt Track" : "LonLatTxt Track");
        back->Release();
    }
    path->Release();
}

} // namespace PathImport_test
} // namespace
