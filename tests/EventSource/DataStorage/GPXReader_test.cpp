// The GPX log reader: records every 5 m and one second along the straight segments between the
// points of the tracks and then the waypoints, the drop near a segment's end, the clock's start,
// points that reset the sequence, broken documents, the cap on a track's records, and the points
// gpsbabel reads from the same file.
#include <EventSource/DataStorage/GPXReader.h>

#include <Platform/DateTime/Time.h>
#include <Platform/Math/Math.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogTest.h>
#include <support/ProgramOutput.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {
namespace GPXReader_test {

using esm::datastorage::GPXReader;
using qortest::TempLog;

// Writes small GPX documents as text, has the reader resample them and checks where and when the
// resulting records lie. Points and Gpx turn lists of Pt into a document, North places points a
// known number of metres apart, and Dist measures how far a record lies from a point. Expected
// times follow one clock: it starts at the first point's time and moves on one second for each
// point and for each record. The first point's own second is why the first record comes 2 s after
// the start, not 1 s.
struct Pt {
    double lat, lon;
    std::string time;
};

// Nine decimals of a degree are about 0.1 mm, so rounding in the text stays far below the 0.05 m
// the tests allow. A point with an empty time gets no time element.
std::string Points(const char* tag, const std::vector<Pt>& points)
{
    std::string out;
    char head[96];
    for (const Pt& p : points) {
        std::snprintf(head, sizeof head, "<%s lat=\"%.9f\" lon=\"%.9f\">", tag, p.lat, p.lon);
        out += head;
        if (!p.time.empty())
            out += "<time>" + p.time + "</time>";
        out += std::string("</") + tag + ">";
    }
    return out;
}

std::string Gpx(const std::vector<Pt>& track, const std::vector<Pt>& waypoints = {}, const std::vector<Pt>& route = {})
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    // Waypoints come before the track in the text, yet the reader takes them after it, so the
    // order in the file is not the order of the records.
    out += Points("wpt", waypoints);
    if (!route.empty())
        out += "<rte>" + Points("rtept", route) + "</rte>";
    if (!track.empty())
        out += "<trk><trkseg>" + Points("trkpt", track) + "</trkseg></trk>";
    return out + "</gpx>\n";
}

// Metres northwards of (48.1, 11.5) as a point, to within the GPX units.
Pt North(double metres, const std::string& time = "")
{
    return {48.1 + metres / 111200.0, 11.5, time};
}

double Dist(double lat1, double lon1, double lat2, double lon2)
{
    double d = 0;
    // Vec2 takes longitude first, the reverse of Dist's own parameters.
    pz::Math<double>::GetDistWGS84(pz::Vec2<double>(lon1, lat1), pz::Vec2<double>(lon2, lat2), d);
    return d;
}

int64 T0()
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = 10;
    // timegm reads the fields as UTC, matching the Z in the documents' times; mktime would shift
    // T0 by the machine's time zone.
    return static_cast<int64>(timegm(&t)) * 1000;
}

class GPXReaderTest : public qortest::PositionLogTest<GPXReader> {
protected:
    GPXReaderTest() : PositionLogTest("track.gpx") {}
    // Seconds after T0 of each record.
    static std::vector<int64> Seconds(const std::vector<pz::shared_ptr<esm::datatypes::IPosition>>& records)
    {
        std::vector<int64> out;
        for (const auto& r : records)
            out.push_back((r->GetAcquisitionTimestamp() - T0()) / 1000);
        return out;
    }
};

TEST_F(GPXReaderTest, TwelveMetresGiveRecordsAtZeroAndFiveMetres)
{
    const Pt a = North(0, "2024-01-01T10:00:00Z"), b = North(12);
    const auto records = Read(Gpx({a, b}));
    ASSERT_EQ(records.size(), 2u) << "the record at 10 m lies 2 m from the last point";
    // The first point takes second 1, the records at 0 m and 5 m take 2 and 3.
    EXPECT_EQ(Seconds(records), (std::vector<int64>{2, 3}));
    EXPECT_NEAR(Dist(records[0]->GetLatitude(), records[0]->GetLongitude(), a.lat, a.lon), 0, 0.05);
    EXPECT_NEAR(Dist(records[1]->GetLatitude(), records[1]->GetLongitude(), a.lat, a.lon), 5, 0.05);
    const esm::datatypes::IPosition& p = *records[0];
    EXPECT_EQ(p.GetSatelliteTime(), p.GetAcquisitionTimestamp());
    EXPECT_EQ(p.GetProvider(), esm::datatypes::LP_Provider1);
    EXPECT_DOUBLE_EQ(p.GetAltitude(), 0);
    EXPECT_DOUBLE_EQ(p.GetCourse(), -1);
    EXPECT_DOUBLE_EQ(p.GetSpeed(), -1);
    EXPECT_DOUBLE_EQ(p.GetHorizontalAccuracy(), 5);
    EXPECT_DOUBLE_EQ(p.GetVerticalAccuracy(), -1);
    EXPECT_DOUBLE_EQ(p.GetSpeedAccuracy(), 0);
    EXPECT_DOUBLE_EQ(p.GetCourseAccuracy(), 0);
    EXPECT_EQ(p.GetFixQuality(), esm::datatypes::FQ_Quality3);

    const esm::datastorage::TMetadata* m = m_reader.GetMetadata();
    EXPECT_EQ(m->m_storageType, esm::datastorage::EStorageType::Gpx);
    EXPECT_STREQ(m->m_dataSourceDescription.GetString(), "GPX log");
    ASSERT_EQ(m->m_dataTypes.size(), 1u);
    EXPECT_EQ(m->m_dataTypes[0].first, 1);
    EXPECT_STREQ(pz::StringA(m->m_dataTypes[0].second).GetString(), "GPX position");
    // The metadata spans the records, not the points: it begins with the first record's second,
    // not with the time in the document.
    EXPECT_EQ(m->m_startTimestamp, T0() + 2000);
    EXPECT_EQ(m->m_endTimestamp, T0() + 3000);
    EXPECT_DOUBLE_EQ(m->m_endPosition.first, records[1]->GetLongitude());
    EXPECT_DOUBLE_EQ(m->m_endPosition.second, records[1]->GetLatitude());
}

// A-B-C, about 20 m each (19.5 m, clear of the 20 m step): four records a segment, the last point
// none, and each point one more second.
TEST_F(GPXReaderTest, SegmentsOfTwentyMetresAndTheSecondAtEachPoint)
{
    const Pt a = North(0, "2024-01-01T10:00:00Z"), b = North(19.5, "2024-01-01T11:00:00Z"), c = North(39);
    // Point a takes second 1, its four records 2 to 5, point b second 6 and its records 7 to 10.
    // The hour that b's own time lies ahead leaves no trace.
    const std::vector<int64> expected = {2, 3, 4, 5, 7, 8, 9, 10};
    for (const std::string& text : {Gpx({a, b, c}), Gpx({a, b}, {c}), Gpx({a}, {b, c})}) {
        const auto records = Read(text);
        ASSERT_EQ(records.size(), 8u) << "waypoints continue the last track: " << text;
        EXPECT_EQ(Seconds(records), expected) << "the times of later points are ignored";
        for (int i = 0; i < 8; ++i) {
            // Records 0 to 3 are measured from a and 4 to 7 from b, since the 5 m step starts
            // afresh at each point: record 6 lies 10 m from b.
            const Pt& from = i < 4 ? a : b;
            EXPECT_NEAR(Dist(records[i]->GetLatitude(), records[i]->GetLongitude(), from.lat, from.lon), 5 * (i % 4), 0.05) << i;
        }
    }
}

TEST_F(GPXReaderTest, PointsThatYieldNoRecords)
{
    const Pt a = North(0, "2024-01-01T10:00:00Z"), b = North(12), c = North(30);
    // A point at (0, 0) is no previous point: nothing from it to the next.
    auto records = Read(Gpx({{0, 0, "2024-01-01T10:00:00Z"}, North(0), c}));
    // The 30 m from North(0) to c give records at 0, 5, 10, 15, 20 and 25 m.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(Seconds(records).front(), 3) << "the point at (0, 0) has its second too";
    // A repeated point yields nothing but its second.
    records = Read(Gpx({a, a, b}));
    // The two points at a take seconds 1 and 2, so the records towards b start at 3.
    EXPECT_EQ(Seconds(records), (std::vector<int64>{3, 4}));
    // Route points are not read.
    records = Read(Gpx({a, b}, {}, {North(100), North(200), North(300)}));
    EXPECT_EQ(records.size(), 2u);
    // With nothing but route points there is no record, and Init fails rather than opening an
    // empty log.
    EXPECT_TRUE(Read(Gpx({}, {}, {a, b, c}), false).empty());
    // No record at all: one point, or only a repeated one.
    EXPECT_TRUE(Read(Gpx({a}), false).empty());
    EXPECT_TRUE(Read(Gpx({a, a, a}), false).empty());
    EXPECT_FALSE(m_reader.Seek(0));
}

TEST_F(GPXReaderTest, WithoutAParsableFirstTimeTheClockStartsAtLocalTimeNow)
{
    // A missing time, a word and a date with month and day 0 all count as no time.
    for (const std::string& time : {std::string(), std::string("yesterday"), std::string("0000-00-00T00:00:00Z")}) {
        pz::Time before, after;
        before.SetLocalTime();
        const auto records = Read(Gpx({North(0, time), North(12)}));
        after.SetLocalTime();
        ASSERT_EQ(records.size(), 2u) << time;
        // The clock starts somewhere between before and after, and the first record lies 2 s
        // later, hence the 2000 on both bounds.
        EXPECT_GE(records[0]->GetAcquisitionTimestamp(), before.GetLongTimeStamp() + 2000) << time;
        EXPECT_LE(records[0]->GetAcquisitionTimestamp(), after.GetLongTimeStamp() + 2000) << time;
    }
}

TEST_F(GPXReaderTest, ADocumentBrokenPartWayKeepsTheRecordsBeforeAndLogsTheError)
{
    qortest::ScopedCaptureLog log;
    std::string text = Gpx({North(0, "2024-01-01T10:00:00Z"), North(12), North(24)});
    // Cuts the text ahead of the closing trkseg and adds a point whose closing tag does not match,
    // so the parser fails after three good points.
    text = text.substr(0, text.find("</trkseg>")) + "<trkpt lat=\"48.2\" lon=\"11.5\"></wrong></trkseg></trk></gpx>";
    const auto records = Read(text);
    // Two segments of 12 m give two records each. The point at 48.2, some 11 km on, adds none:
    // reaching it would have meant over 2000 more.
    EXPECT_EQ(records.size(), 4u);
    const auto lines = log.Matching("GPX file decoded in part: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eWarning);
    const std::string message = qortest::LoggedMessage(lines[0]);
    EXPECT_GT(message.size(), message.find(": ") + 2) << "with the decoder's text: " << message;

    // Broken before any record: no reader.
    EXPECT_TRUE(Read("<gpx><trk><trkseg><trkpt lat=\"48.1\"", false).empty());
}

TEST_F(GPXReaderTest, OnlyTheLowerCaseExtensionAndReadableFiles)
{
    const std::string text = Gpx({North(0, "2024-01-01T10:00:00Z"), North(12)});
    EXPECT_TRUE(Read(text, false, "track.GPX").empty());
    EXPECT_EQ(Read(text, true, "track.gpx").size(), 2u);
    GPXReader missing;
    EXPECT_FALSE(missing.Init(pz::StringW(u"/nonexistent/folder/track.gpx")));

    TempLog file(text, "trip.gpx");
    const pz::shared_ptr<esm::datastorage::ILogReader> reader =
        esm::datastorage::ILogReader::CreateReader(esm::datastorage::EStorageType::Gpx, file.wide(), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(qortest::PlayedRecords(*reader).size(), 2u);
    EXPECT_EQ(pz::StringA(reader->GetPath()).GetString(), file.path());
}

// 15,000 km in one segment would be 3 million records; resampling stops where a second each still
// fits the recording's 32-bit duration.
TEST_F(GPXReaderTest, ResamplingStopsAtTheMostRecordsWhoseDurationFits)
{
    qortest::ScopedCaptureLog log;
    // 135 degrees along the equator at 5 m a record make 3 million seconds, while 2^31 - 1 ms hold
    // about 2,147,483.
    const auto records = Read(Gpx({{0.001, -60, "2024-01-01T10:00:00Z"}, {0.001, 75, ""}}));
    EXPECT_EQ(records.size(), GPXReader::kMaxRecords);
    EXPECT_EQ(log.Matching("resampling stopped").size(), 1u);
    EXPECT_TRUE(log.Matching("decoded in part").empty());
    // A duration that had overflowed would show up here as a negative number.
    EXPECT_GE(m_reader.GetMetadata()->GetDurationInMillis(), 0);
}

// gpsbabel reads the points of the same file; each but the last starts a segment with a record on it.
TEST_F(GPXReaderTest, GpsbabelReadsTheSamePoints)
{
    const std::vector<Pt> track = {{48.137154, 11.576124, "2024-05-01T06:00:00Z"}, {48.137301, 11.576400, ""},
                                   {48.137050, 11.576980, ""}, {48.136500, 11.577010, ""}, {48.136480, 11.576200, ""}};
    const std::string text = Gpx(track);
    // gpsbabel gets the document on standard input and writes its points as CSV to standard
    // output; no output is taken to mean that the program is absent.
    const std::string csv = qortest::ProgramOutput("gpsbabel -t -i gpx -f - -o unicsv -F -", text);
    if (csv.empty())
        GTEST_SKIP() << "gpsbabel is not installed";
    const auto records = Read(text);
    const auto points = qortest::UnicsvPositions(csv);
    ASSERT_EQ(points.size(), track.size());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // 1e-6 degrees are about 0.1 m, far less than the 5 m step, so a match means a record on
        // the point itself, not a neighbour.
        bool found = false;
        for (const auto& r : records)
            found = found || (std::fabs(r->GetLatitude() - points[i].first) < 1e-6 &&
                              std::fabs(r->GetLongitude() - points[i].second) < 1e-6);
        EXPECT_TRUE(found) << "point " << i;
    }
    for (const auto& r : records) {
        const bool onLast = std::fabs(r->GetLatitude() - points.back().first) < 1e-6 &&
                            std::fabs(r->GetLongitude() - points.back().second) < 1e-6;
        EXPECT_FALSE(onLast) << "the last point never becomes a record";
    }
}

} // namespace GPXReader_test
} // namespace
