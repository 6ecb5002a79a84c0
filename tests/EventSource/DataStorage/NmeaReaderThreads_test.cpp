// The NMEA reader under a process locale whose decimal point is ',': its numbers are still read
// with '.', and the process locale stays as it is while another thread formats numbers.
#include <EventSource/DataStorage/NmeaReader.h>

#include <support/CommaLocale.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {
namespace NmeaReaderThreads_test {

constexpr double kMin = 0.0166666666666667;

class NmeaReaderLocaleTest : public qortest::PlatformTest {};

TEST_F(NmeaReaderLocaleTest, InitReadsPointDecimalsWithoutTouchingTheProcessLocale)
{
    qortest::ScopedProcessCommaLocale comma;
    if (!comma.IsSet())
        GTEST_SKIP() << "no comma locale (localedef missing)";
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        const std::string time = std::to_string(100000 + i) + ".250";
        text += qortest::NmeaSentence("GPGGA," + time + ",5230.500,N,01322.250,E,1,07,1.2,35.5,M,44.0,M,,") + "\r\n";
        text += qortest::NmeaSentence("GPRMC," + time + ",A,5230.500,N,01322.250,E,022.4,084.4,230324,,") + "\r\n";
    }
    qortest::TempLog file(text, "locale.nmea");

    // The other thread formats numbers all along Init; under the process locale each has a ','.
    std::atomic<bool> stop{false}, started{false};
    std::atomic<int> points{0}, formatted{0};
    std::thread other([&] {
        char out[32];
        while (!stop.load() || formatted.load() < 100) {
            std::snprintf(out, sizeof out, "%.1f", 2.5);
            if (std::string(out) != "2,5")
                ++points;
            ++formatted;
            started = true;
        }
    });
    while (!started.load())
        std::this_thread::yield();
    esm::datastorage::NmeaReader reader;
    const bool initialised = reader.Init(file.wide());
    stop = true;
    other.join();

    ASSERT_TRUE(initialised);
    const auto records = qortest::PlayedRecords(reader);
    ASSERT_EQ(records.size(), 2000u);
    EXPECT_DOUBLE_EQ(records[0]->GetLatitude(), 52 + 30.5 * kMin);
    EXPECT_DOUBLE_EQ(records[0]->GetAltitude(), 35.5);
    EXPECT_DOUBLE_EQ(records[1999]->GetSpeed(), 22.4 * 0.5144439935684204);
    EXPECT_EQ(records[1]->GetAcquisitionTimestamp() - records[0]->GetAcquisitionTimestamp(), 1000);
    EXPECT_EQ(points.load(), 0) << "the other thread saw '.' in " << points.load() << " of " << formatted.load();
    char here[32];
    std::snprintf(here, sizeof here, "%.1f", 2.5);
    EXPECT_STREQ(here, "2,5") << "the process locale is left alone";
}

} // namespace NmeaReaderThreads_test
} // namespace
