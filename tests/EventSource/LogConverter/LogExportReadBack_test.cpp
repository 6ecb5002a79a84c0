// The exports of a 500-point trip read back: well-formed XML by xmllint, the same positions by
// gpsbabel (skipped where it is not installed) and by the project's own GPX, KML and GeoJSON
// decoders, within the precision each format prints.
#include <EventSource/GeoParser/GeographicFile.h>
#include <EventSource/LogConverter/LogExporters.h>

#include <Platform/IO/MemStream.h>
#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/ExportTrack.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace LogExportReadBack_test {

using namespace esm::logconverter;

// With 500 points a GPX export spans ten segments (51, then eight of 50, then 49), so the
// read-back also checks that order and count hold across segment breaks.
constexpr int kPoints = 500;

// The shell's "command -v" answers through its exit status, so its output is thrown away and only
// 0 counts as found. The name goes into the command unquoted and must be a plain program name.
bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The program's standard output; empty when it fails.
std::string OutputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        // A pipe may deliver fewer bytes than asked for, so reading goes on until fread returns 0.
        // Each piece is appended by length because the buffer has no terminating null.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        // pclose hands back the program's exit status. Partial text of a failed run is dropped, so
        // the caller's check for empty output covers failure as well.
        if (pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

class LogExportReadBackTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The address is a static setting of the exporters and goes into the head, which is
        // written at construction. It must therefore be set before any CreateExporter call.
        AbstractLogExporter::SetInformationAddress("https://maps.example.test/info");
    }
    void TearDown() override
    {
        // The static setting outlives the fixture, so it is put back to empty for whatever test
        // runs next in this process.
        AbstractLogExporter::SetInformationAddress("");
        qortest::PlatformTest::TearDown();
    }

    // The export of a recording of count synthetic points into a file of the folder; its path.
    std::string ExportFile(int count, EConverterType type, const char* extension)
    {
        // The count is part of the name, so the one-point and the 500-point export of one test do
        // not overwrite each other.
        const std::string name = "trip" + std::to_string(count);
        const recordingwriter::Result written =
            recordingwriter::WriteRecording(qortest::SyntheticTrackList(count, name.c_str()), m_folder.Path());
        // gtest's ASSERT macros return without a value and cannot be used in a function that
        // returns a string, hence EXPECT here.
        EXPECT_TRUE(written.m_ok && !written.m_path.empty()) << written.m_error;
        pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(written.m_path), type);
        pz::BinMem out;
        EXPECT_EQ(exporter->Export(out), 0);
        const std::string path = m_folder.Path() + "/" + name + "." + extension;
        // The unnamed ofstream is destroyed at the end of this statement, which flushes and closes
        // the file before an outside program opens the returned path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
        return path;
    }

    // Reads the file byte for byte; a file that cannot be opened gives an empty string rather than
    // an error.
    static std::string Text(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Holds both the recording and the exports made from it.
    qortest::RecordsFolder m_folder;
};

TEST_F(LogExportReadBackTest, GpxAndKmlExportsAreWellFormed)
{
    ASSERT_TRUE(Installed("xmllint")) << "xmllint (libxml2-utils, scripts/bootstrap) is missing";
    for (int count : {1, kPoints}) {
        for (const auto& kind : {std::make_pair(CT_Gpx, "gpx"), std::make_pair(CT_Kml, "kml")}) {
            const std::string path = ExportFile(count, kind.first, kind.second);
            // With --noout, xmllint only parses and reports through its exit status. The whole
            // document is shown on failure because its messages are discarded.
            EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>/dev/null").c_str()), 0) << Text(path);
        }
    }
}

TEST_F(LogExportReadBackTest, GpsbabelReadsTheSamePositions)
{
    if (!Installed("gpsbabel"))
        GTEST_SKIP() << "gpsbabel is not installed";
    // NMEA prints minutes with four decimals, so half a digit is 0.00005 / 60, about 8.3e-7
    // degrees. GPX and KML print eight decimals of a degree. GeoJSON prints ten, so gpsbabel's own
    // rounding outweighs the format's.
    const struct {
        EConverterType type;
        const char* format;
        double tolerance; // degrees: half the last printed digit, and gpsbabel's own nine decimals
    } cases[] = {
        {CT_Nmea, "nmea", 0.5e-4 / 60 + 1e-9},
        {CT_Gpx, "gpx", 0.5e-8 + 1e-9},
        {CT_Kml, "kml", 0.5e-8 + 1e-9},
        {CT_GeoJson, "geojson", 1e-9},
    };
    // Accepts waypoints, track points and route points alike, so the check does not depend on
    // which of them gpsbabel makes from an input format.
    const std::regex point("<(?:wpt|trkpt|rtept) lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\"");
    for (const auto& c : cases) {
        const std::string path = ExportFile(kPoints, c.type, c.format);
        const std::string gpx = OutputOf(std::string("gpsbabel -w -t -i ") + c.format + " -f " + path + " -o gpx -F -");
        ASSERT_FALSE(gpx.empty()) << c.format;
        int i = 0;
        for (std::sregex_iterator it(gpx.begin(), gpx.end(), point), end; it != end; ++it, ++i) {
            // Stops at a surplus point before asking for a synthetic point past the recording; the
            // count after the loop catches missing ones.
            ASSERT_LT(i, kPoints) << c.format;
            const qortest::TrackPoint p = qortest::SyntheticTrackPoint(i);
            EXPECT_NEAR(std::stod((*it)[1]), p.m_lat, c.tolerance) << c.format << " " << i;
            EXPECT_NEAR(std::stod((*it)[2]), p.m_lon, c.tolerance) << c.format << " " << i;
        }
        EXPECT_EQ(i, kPoints) << c.format;
    }
}

// Every coordinate our decoder hands over, in order, whatever item carries it.
std::vector<geoparser::TCoordinate> Decoded(const std::string& text, geoparser::EFileType type)
{
    std::vector<geoparser::TCoordinate> points;
    geoparser::DecoderSettings settings;
    settings.m_readExtraData = true;
    settings.m_trackPointsAsPoints = true;
    settings.m_tracksAsList = false;
    pz::shared_ptr<geoparser::IGeographicFileDecoder> decoder = geoparser::IGeographicFileDecoder::CreateDecoder(
        [&points](geoparser::EGenericType kind, void* item, int) {
            // The item arrives as an untyped pointer, and the kind alone decides which type it may
            // be cast to. Kinds outside these three add nothing.
            if (kind == geoparser::Point)
                points.push_back(static_cast<geoparser::TPoint*>(item)->m_coordinate);
            else if (kind == geoparser::Track)
                points.insert(points.end(), static_cast<geoparser::TTrack*>(item)->m_coordinates.begin(),
                              static_cast<geoparser::TTrack*>(item)->m_coordinates.end());
            else if (kind == geoparser::CoordinateList)
                points.insert(points.end(), static_cast<geoparser::TCoordinateList*>(item)->m_coordinates.begin(),
                              static_cast<geoparser::TCoordinateList*>(item)->m_coordinates.end());
            return true;
        },
        type, settings);
    EXPECT_TRUE(decoder);
    if (!decoder)
        return points;
    // The stream is given a pointer to writable memory, so the const text is copied first; the
    // copy lives until decoding is done.
    std::string copy = text;
    pz::BinMem in(&copy[0], static_cast<unsigned long>(copy.size()), false);
    pz::StringA error;
    EXPECT_TRUE(decoder->Decode(in, &error)) << error.GetString();
    return points;
}

TEST_F(LogExportReadBackTest, OurDecodersReadTheExportsBack)
{
    // The flags tell which extra values are compared for a format. For GeoJSON the decoder's
    // m_hdop is held against the accuracy in m_hacc.
    const struct {
        EConverterType type;
        const char* extension;
        geoparser::EFileType file;
        bool speed, horizontalAccuracy;
    } cases[] = {
        {CT_GeoJson, "geojson", geoparser::GeoJSON, false, true},
        {CT_Gpx, "gpx", geoparser::GPX, true, false},
        {CT_Kml, "kml", geoparser::KML, false, false},
    };
    for (const auto& c : cases) {
        const std::vector<geoparser::TCoordinate> points = Decoded(Text(ExportFile(kPoints, c.type, c.extension)), c.file);
        // Must stop the test on a mismatch, since the loop below indexes points up to kPoints.
        ASSERT_EQ(points.size(), size_t(kPoints)) << c.extension;
        for (int i = 0; i < kPoints; ++i) {
            const qortest::TrackPoint p = qortest::SyntheticTrackPoint(i);
            const geoparser::TCoordinate& got = points[size_t(i)];
            // Engine units of 1/3,200,000 degree: the printed digits are finer.
            EXPECT_NEAR(got.m_position.y, geoparser::DegreesToUnits(p.m_lat), 1) << c.extension << " " << i;
            EXPECT_NEAR(got.m_position.x, geoparser::DegreesToUnits(p.m_lon), 1) << c.extension << " " << i;
            if (c.speed) {
                // The extra data hangs on a pointer, so its presence is asserted before it is
                // read. The tolerance is half of the fifth printed decimal.
                ASSERT_TRUE(got.m_extraData) << i;
                EXPECT_NEAR(got.m_extraData->m_speed, p.m_speed, 0.5e-5) << i;
            }
            if (c.horizontalAccuracy) {
                ASSERT_TRUE(got.m_dilution) << i;
                EXPECT_NEAR(got.m_dilution->m_hdop, p.m_hacc, 0.5e-5) << i;
            }
        }
    }
}

} // namespace LogExportReadBack_test
} // namespace
