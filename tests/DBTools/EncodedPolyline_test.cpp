#include <DBTools/DBTools.h>

#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"
#include "support/PolylineEncoder.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace EncodedPolyline_test {

using V = pz::Vec2<int>;
using Route = CDBTools::ExternalRoute;
// The foundation vectors and strings need the platform running.
using EncodedPolyline = qortest::PlatformTest;

std::vector<V> Decode(const std::string& text, std::vector<V> before = {})
{
    pz::vector<V> points;
    for (const V& v : before)
        points.push_back(v);
    pz::StringA s;
    s.SetString(text.data(), uint32(text.size()));
    Route::DecodePolyline(s, points);
    std::vector<V> out;
    for (size_t i = 0; i < points.size(); ++i)
        out.push_back(points[i]);
    return out;
}

// The published example: (38.5, -120.2), (40.7, -120.95), (43.252, -126.453).
const char* const kExample = "_p~iF~ps|U_ulLnnqC_mqNvxq`@";
const std::vector<V> kExamplePoints = {V(-384640000, 123200000), V(-387040000, 130240000), V(-404649600, 138406400)};

TEST_F(EncodedPolyline, DecodesPairs)
{
    struct TCase {
        std::string text;
        std::vector<V> points;
    };
    const TCase cases[] = {
        {"", {}},
        // Latitude +1 (code 2), longitude -2 (code 3), in 1e-5 degree.
        {"AB", {V(-64, 32)}},
        // A first pair at 0, 0 adds nothing.
        {"??AB", {V(-64, 32)}},
        // Zero deltas repeat the point: added once.
        {"AB??", {V(-64, 32)}},
        {kExample, kExamplePoints},
        // Characters outside the alphabet end a value with their low five bits (' ' - 63 = -31: 1).
        {"  ", {V(-32, -32)}},
        // Latitudes of +1000 and -1000 degrees are held at the ends of the 32-bit range.
        {"_oov}D?", {V(0, 2147483647)}},
        {"~nov}D?", {V(0, -2147483647 - 1)}},
        // The eighth chunk of a value lands at shift 35, taken modulo 32: 2 << 3, latitude 8e-5.
        {"_______A?", {V(0, 256)}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.points, Decode(c.text)) << c.text;
}

TEST_F(EncodedPolyline, IncompleteFinalPairIsDropped)
{
    // After the latitude, inside the latitude, inside the longitude: the text's end stops it.
    for (const char* tail : {"A", "_", "A_", "_p~iF~ps|"})
        EXPECT_EQ(std::vector<V>{V(-64, 32)}, Decode(std::string("AB") + tail)) << tail;
}

TEST_F(EncodedPolyline, ExistingPointsStayInFront)
{
    EXPECT_EQ(std::vector<V>({V(1, 2), V(-64, 32)}), Decode("AB", {V(1, 2)}));
}

TEST_F(EncodedPolyline, DecodeCoordinateAdvances)
{
    pz::StringA s;
    s.SetString(kExample);
    unsigned long position = 0;
    EXPECT_DOUBLE_EQ(38.5, Route::DecodeCoordinate(s, position));
    EXPECT_EQ(5u, position);
    EXPECT_DOUBLE_EQ(-120.2, Route::DecodeCoordinate(s, position));
    EXPECT_EQ(10u, position);
    // A value cut by the text's end: the position stops at the end.
    s.SetString("_p~");
    position = 0;
    Route::DecodeCoordinate(s, position);
    EXPECT_EQ(3u, position);
    Route::DecodeCoordinate(s, position);
    EXPECT_EQ(3u, position);
}

// The whole text's points get one block. When it is refused they are added one by one: a refused
// growth then drops that point only, the running values advance and decoding goes on; the flag
// tells of the last growth.
TEST_F(EncodedPolyline, RefusedGrowthSetsTheFlagAndGoesOn)
{
    using Faults = qortest::ScopedHeapFaults;
    struct TCase {
        const char* name;
        pz::MemMgr::PFaultPlan plan;
        std::vector<V> kept;
        bool flag;
        uint64 requests;
    };
    const std::vector<V>& all = kExamplePoints;
    const TCase cases[] = {
        {"nothing refused", Faults::CountOnly(), all, false, 1},
        {"block refused", Faults::Kth(1), all, false, 4},
        {"block and first point refused", Faults::KthAndItsRetry(1), {all[1], all[2]}, false, 4},
        {"everything refused", Faults::AtLeast(0), {}, true, 4},
    };
    for (const TCase& c : cases) {
        pz::vector<V> points;
        pz::StringA s;
        s.SetString(kExample);
        uint64 requests = 0;
        {
            Faults faults(c.plan);
            Route::DecodePolyline(s, points);
            requests = faults.Requests();
        }
        EXPECT_EQ(c.flag, points.is_alloc_failed()) << c.name;
        EXPECT_EQ(c.kept, std::vector<V>(points.begin(), points.end())) << c.name;
        EXPECT_EQ(c.requests, requests) << c.name;
    }
}

// Random tracks: python3-polyline's texts equal the tests' encoder's, and decode to its points.
TEST_F(EncodedPolyline, AgreesWithPythonPolyline)
{
    std::mt19937 random(82);
    std::uniform_int_distribution<int> step(-150000, 150000);
    std::vector<std::vector<std::pair<int64_t, int64_t>>> tracks;
    std::ostringstream input;
    for (int t = 0; t < 40; ++t) {
        std::vector<std::pair<int64_t, int64_t>> track;
        int64_t lat = 4000000 + step(random) * 20, lon = -12000000 + step(random) * 20;
        const int n = 1 + int(random() % 30);
        for (int i = 0; i < n; ++i) {
            // Steps of every size, a repeated point now and then.
            const int scale = i % 7 == 3 ? 0 : 1 + int(random() % 3) * 40;
            const int64_t dLat = scale ? step(random) / scale : 0, dLon = scale ? step(random) / scale : 0;
            lat = std::max<int64_t>(-9000000, std::min<int64_t>(9000000, lat + dLat));
            lon = std::max<int64_t>(-18000000, std::min<int64_t>(18000000, lon + dLon));
            track.emplace_back(lat, lon);
        }
        for (const auto& p : track)
            input << p.first << ' ' << p.second << ' ';
        input << '\n';
        tracks.push_back(track);
    }
    const char* const script = R"(
import sys, polyline
for line in sys.stdin:
    v = [int(x) for x in line.split()]
    pts = [(v[i] / 1e5, v[i + 1] / 1e5) for i in range(0, len(v), 2)]
    print(polyline.encode(pts, 5))
)";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script});
    ASSERT_TRUE(python.waitForStarted(60000));
    python.write(QByteArray::fromStdString(input.str()));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(0, python.exitCode()) << python.readAllStandardError().toStdString();
    const QStringList texts = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(int(tracks.size()), texts.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const std::string text = texts[int(t)].toStdString();
        EXPECT_EQ(qortest::EncodePolyline(tracks[t]), text) << t;
        std::vector<V> expected;
        for (const auto& p : tracks[t]) {
            const V v(int(p.second * 32), int(p.first * 32));
            if (expected.empty() || !(expected.back() == v))
                expected.push_back(v);
        }
        EXPECT_EQ(expected, Decode(text)) << t << " " << text;
    }
}

} // namespace EncodedPolyline_test
} // namespace
