// The GNSS log reader: the 65-byte big-endian position records, the scan over other bytes, the
// metadata from three records on; and the readers' common cursor: seeking and one record a set.
#include <EventSource/DataStorage/GNSSReader.h>

#include <support/GnssLogBytes.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogTest.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace GNSSReader_test {

using esm::datastorage::GNSSReader;
using qortest::GnssFix;
using qortest::GnssRecord;
using qortest::TempLog;

// Builds GNSS logs in memory, has the reader load them from a temporary file and compares the
// positions, metadata and cursor it gives back. At makes a fix and GnssRecord turns it into bytes;
// these go through the fixture's Read, which returns the records, or into a TempLog when a test
// drives Init, Seek and ReadNextDataSet itself. A record of time 0 gets the timestamp kEpochMs, so
// a fix at 5 s reads as kEpochMs + 5000.
constexpr int64 kEpochMs = 315957600000;

GnssFix At(int32_t seconds, int64_t latitude = 485000000000)
{
    GnssFix f;
    f.time = seconds;
    f.latitude = latitude;
    f.longitude = 112500000000;
    return f;
}

class GNSSReaderTest : public qortest::PositionLogTest<GNSSReader> {
protected:
    GNSSReaderTest() : PositionLogTest("log.gnss") {}
};

TEST_F(GNSSReaderTest, RecordFieldsAreBigEndianSignedInTheirUnits)
{
    GnssFix f;
    f.time = 0;
    f.fix = 0;
    f.latitude = -335000000000;
    f.longitude = 1511250000000;
    f.altitude = -1500;
    f.speed = 13890;
    f.course = 3599;
    f.verticalAccuracy = 4200;
    f.horizontalAccuracy = 2500;
    // A thousand million seconds is 10^12 ms, far past 32 bits, so the second record shows that
    // the conversion to milliseconds is done in 64 bits. Its fix value 7 gives FQ_Quality3, where
    // the first record's 0 gives FQ_Unknown.
    GnssFix g = At(1000000000);
    g.fix = 7;
    const auto records = Read(GnssRecord(f) + GnssRecord(g), true, "positions.bin");
    ASSERT_EQ(records.size(), 2u);
    const esm::datatypes::IPosition& p = *records[0];
    EXPECT_EQ(p.GetAcquisitionTimestamp(), kEpochMs);
    EXPECT_EQ(p.GetSatelliteTime(), kEpochMs);
    EXPECT_EQ(p.GetProvider(), esm::datatypes::LP_Provider1);
    EXPECT_DOUBLE_EQ(p.GetLatitude(), -33.5);
    EXPECT_DOUBLE_EQ(p.GetLongitude(), 151.125);
    // Altitude, speed and the two accuracies are stored in thousandths, the course in tenths:
    // -1500 reads as -1.5 and 3599 as 359.9.
    EXPECT_DOUBLE_EQ(p.GetAltitude(), -1.5);
    EXPECT_DOUBLE_EQ(p.GetSpeed(), 13.89);
    EXPECT_DOUBLE_EQ(p.GetCourse(), 359.9);
    EXPECT_DOUBLE_EQ(p.GetVerticalAccuracy(), 4.2);
    EXPECT_DOUBLE_EQ(p.GetHorizontalAccuracy(), 2.5);
    EXPECT_DOUBLE_EQ(p.GetSpeedAccuracy(), -1);
    EXPECT_DOUBLE_EQ(p.GetCourseAccuracy(), -1);
    EXPECT_EQ(p.GetFixQuality(), esm::datatypes::FQ_Unknown);
    EXPECT_EQ(records[1]->GetFixQuality(), esm::datatypes::FQ_Quality3);
    EXPECT_EQ(records[1]->GetAcquisitionTimestamp(), kEpochMs + 1000000000000);
    EXPECT_DOUBLE_EQ(records[1]->GetLatitude(), 48.5);
}

TEST_F(GNSSReaderTest, RecordsNeedMoreThanSixtyFourBytesAfterTheirTag)
{
    const std::string one = GnssRecord(At(5));
    ASSERT_EQ(one.size(), 65u);
    EXPECT_EQ(Read(one).size(), 1u);
    const esm::datastorage::TMetadata defaults;
    EXPECT_EQ(m_reader.GetMetadata()->m_storageType, defaults.m_storageType) << "fewer than three records";
    EXPECT_EQ(m_reader.GetMetadata()->m_startTimestamp, 0);
    EXPECT_TRUE(m_reader.GetMetadata()->m_dataTypes.empty());

    EXPECT_TRUE(Read(one.substr(0, 64)).empty());
    EXPECT_TRUE(Read("").empty());
    // Bytes of other records are crossed one by one; a cut record at the end is not read.
    const auto records = Read(std::string("\x01\x07\x00", 3) + GnssRecord(At(1)) + "junk" + GnssRecord(At(2)) +
                              one.substr(0, 40));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->GetAcquisitionTimestamp(), kEpochMs + 2000);

    GNSSReader missing;
    EXPECT_FALSE(missing.Init(pz::StringW(u"/nonexistent/folder/log.gnss")));
}

TEST_F(GNSSReaderTest, ThreeRecordsFillTheMetadata)
{
    // The middle fix keeps latitude 48.5, so a start or end position taken from the wrong record
    // would not match 48.0 or 49.0.
    Read(GnssRecord(At(1, 480000000000)) + GnssRecord(At(2)) + GnssRecord(At(3, 490000000000)));
    const esm::datastorage::TMetadata* m = m_reader.GetMetadata();
    EXPECT_EQ(m->m_storageType, esm::datastorage::EStorageType::Gnss);
    EXPECT_STREQ(m->m_dataSourceDescription.GetString(), "GNSS log");
    ASSERT_EQ(m->m_dataTypes.size(), 1u);
    EXPECT_EQ(m->m_dataTypes[0].first, 1);
    EXPECT_STREQ(pz::StringA(m->m_dataTypes[0].second).GetString(), "GNSS position");
    EXPECT_EQ(m->m_startTimestamp, kEpochMs + 1000);
    EXPECT_EQ(m->m_endTimestamp, kEpochMs + 3000);
    // Positions in the metadata are pairs of longitude, then latitude.
    EXPECT_DOUBLE_EQ(m->m_startPosition.first, 11.25);
    EXPECT_DOUBLE_EQ(m->m_startPosition.second, 48.0);
    EXPECT_DOUBLE_EQ(m->m_endPosition.second, 49.0);
}

// The cursor shared by the file position readers.
TEST_F(GNSSReaderTest, SeekFindsTheFirstRecordAtOrAfterTheTargetWithinTwoToTheThirtyOneMilliseconds)
{
    // 2147484 s are 2147484000 ms, 352 more than 2^31, which puts the last record just out of a
    // seek's reach from the third.
    TempLog file(GnssRecord(At(10)) + GnssRecord(At(20)) + GnssRecord(At(30)) + GnssRecord(At(30 + 2147484)), "log.gnss");
    GNSSReader reader;
    ASSERT_TRUE(reader.Init(file.wide()));
    // Reads one set and gives its record's time in seconds after kEpochMs, or -1 once no position
    // comes back. Each call moves the cursor on.
    const auto next = [&] {
        const pz::shared_ptr<esm::datatypes::IPosition> p = qortest::PositionIn(reader.ReadNextDataSet());
        return p ? (p->GetAcquisitionTimestamp() - kEpochMs) / 1000 : -1;
    };
    EXPECT_EQ(next(), 10) << "the first record after Init";
    EXPECT_EQ(next(), 20);
    // Offsets count from the first record, at 10 s: 9999 means 19.999 s and finds the record at
    // 20, 10001 means 20.001 s and finds the one at 30. Where found is false, nextSecond is 20
    // because a failed seek leaves the cursor where it was.
    const struct {
        int64 offsetMs;
        bool found;
        int64 nextSecond;
    } cases[] = {
        {0, true, 10},
        {-5000, true, 10},
        {9999, true, 20},
        {10000, true, 20},
        {10001, true, 30},
        // Beyond the last but one: the last lies 2^31 ms or more further on, never a match.
        {20001, false, 20},
        {-1000000000000000000, false, 20},
        {INT64_MAX, false, 20},
        {INT64_MIN, false, 20},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(reader.Seek(10000)); // cursor on the second record
        EXPECT_EQ(reader.Seek(c.offsetMs), c.found) << c.offsetMs;
        EXPECT_EQ(next(), c.nextSecond) << c.offsetMs;
    }
    ASSERT_TRUE(reader.Seek(20000));
    EXPECT_EQ(next(), 30);
    EXPECT_EQ(next(), 30 + 2147484) << "read in order, even when no seek reaches it";
    EXPECT_EQ(next(), -1);
    EXPECT_FALSE(reader.ReadNextDataSet());

    GNSSReader empty;
    EXPECT_TRUE(empty.Init(TempLog("", "empty.gnss").wide())) << "the file opens";
    EXPECT_FALSE(empty.Seek(0));
    EXPECT_FALSE(empty.ReadNextDataSet());
}

// The storage type passed to the factory picks the reader; the .dat name plays no part. One record
// suffices, although the metadata needs three.
TEST_F(GNSSReaderTest, TheFactoryMakesTheReaderForGnssLogsWhateverTheExtension)
{
    TempLog file(GnssRecord(At(1)), "trip.dat");
    const pz::shared_ptr<esm::datastorage::ILogReader> reader =
        esm::datastorage::ILogReader::CreateReader(esm::datastorage::EStorageType::Gnss, file.wide(), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(qortest::PlayedRecords(*reader).size(), 1u);
    EXPECT_EQ(pz::StringA(reader->GetPath()).GetString(), file.path());
}

} // namespace GNSSReader_test
} // namespace
