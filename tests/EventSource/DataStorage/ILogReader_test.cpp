// The reader interface: storage type values, data sets, the slot order, the factory's kinds and
// its initialisation step, and the one-timestamp rule of data sets read through the interface.
#include <EventSource/DataStorage/ILogReader.h>

#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <support/DataSetChecks.h>
#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {
namespace ILogReader_test {

using namespace esm::datastorage;
using esm::datatypes::IData;

// Checks the reader interface with a small in-memory reader and the real factory. MemoryReader
// serves PositionAt records through the same virtual calls a file reader answers, FactoryStep
// opens the factory's initialisation step to the tests, and the factory itself is given files and
// kinds for which it must return nothing. Reading runs as in playback: Seek counts from the
// metadata's start, then ReadNextDataSet is called until it returns null. The cursor ties the two
// together, since Seek sets it and each read moves it on.
class LogReaderTest : public qortest::PlatformTest {};

pz::shared_ptr<IData> PositionAt(long timestamp)
{
    return pz::make_shared<esm::datatypes::Position>(timestamp, timestamp, esm::datatypes::ELocationProvider(1), 52.5, 13.4,
                                                     30.0, 1.0, 10.0, 5.0, 5.0, 1.0, 1.0, esm::datatypes::EFixQuality(3));
}

// A reader over records in memory that groups consecutive records of one timestamp, or, with
// mixing set, puts two records into every set whatever their times. Init answers as told and
// counts its calls; the reader notes its destruction.
class MemoryReader : public ILogReader {
public:
    // destroyed may be null, for tests that do not count; otherwise it has to outlive the reader,
    // whose destructor writes to it.
    MemoryReader(bool initAnswer, int* destroyed) : m_initAnswer(initAnswer), m_destroyed(destroyed) {}
    ~MemoryReader() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }

    bool Init(const pz::StringW& path) override
    {
        ++m_initCalls;
        m_path = path;
        return m_initAnswer;
    }
    TMetadata* GetMetadata() override { return &m_metadata; }
    bool Seek(int64 offsetMs) override
    {
        // Restarts at the first record, so the result does not depend on earlier reads. A seek
        // past the last record leaves the cursor at the end, and the next read returns null.
        m_cursor = 0;
        while (m_cursor < m_records.size() &&
               m_records[m_cursor]->GetAcquisitionTimestamp() < m_metadata.GetStartTimestampInMillis() + offsetMs)
            ++m_cursor;
        return m_cursor < m_records.size();
    }
    pz::shared_ptr<DataSet> ReadNextDataSet() override
    {
        if (m_cursor >= m_records.size())
            return pz::shared_ptr<DataSet>();
        pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
        set->m_timestamp = m_records[m_cursor]->GetAcquisitionTimestamp();
        // The first record goes in before the condition is tested, so a set is never empty. The
        // cursor has moved on by then, so its bound is checked before the next record is touched.
        // In mixing mode the size decides instead of the time.
        do
            set->m_data.push_back(m_records[m_cursor++]);
        while (m_cursor < m_records.size() &&
               (m_mixing ? set->m_data.size() < 2 : m_records[m_cursor]->GetAcquisitionTimestamp() == set->m_timestamp));
        return set;
    }
    uint64 GetUserDataCount() const override { return 0; }
    pz::shared_ptr<esm::datatypes::IUserData> GetUserData(uint64) override { return {}; }
    pz::StringW GetPath() const override { return m_path; }

    std::vector<pz::shared_ptr<IData>> m_records;
    bool m_mixing = false;
    int m_initCalls = 0;

private:
    bool m_initAnswer;
    int* m_destroyed;
    TMetadata m_metadata;
    pz::StringW m_path;
    std::size_t m_cursor = 0;
};

// Reaches the factory's initialisation step, which derived readers share.
struct FactoryStep : ILogReader {
    using ILogReader::Initialised;
};

TEST_F(LogReaderTest, StorageTypeValues)
{
    static_assert(std::is_same<std::underlying_type<EStorageType>::type, int32>::value, "32-bit storage type");
    EXPECT_EQ(static_cast<int32>(EStorageType::Binary), 1);
    EXPECT_EQ(static_cast<int32>(EStorageType::Simulation), 2);
    EXPECT_EQ(static_cast<int32>(EStorageType::Nmea), 3);
    EXPECT_EQ(static_cast<int32>(EStorageType::Gnss), 4);
    EXPECT_EQ(static_cast<int32>(EStorageType::Gpx), 5);
}

TEST_F(LogReaderTest, DataSetIsAPlainSharedRecordThatReleasesItsRecords)
{
    static_assert(std::is_aggregate<DataSet>::value, "no constructor of its own");
    DataSet layout;
    EXPECT_LT(reinterpret_cast<const char*>(&layout.m_timestamp), reinterpret_cast<const char*>(&layout.m_data));

    // The weak pointer watches the record without keeping it alive: once the set, its one owner,
    // leaves the block, the record must be gone.
    pz::weak_ptr<IData> record;
    {
        pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
        ASSERT_TRUE(set);
        EXPECT_EQ(set->m_timestamp, 0);
        EXPECT_TRUE(set->m_data.empty());
        set->m_data.push_back(PositionAt(7));
        record = set->m_data[0];
    }
    EXPECT_TRUE(record.expired());
}

TEST_F(LogReaderTest, OperationsFollowTheInterfaceSlotOrder)
{
    using qortest::SlotOf;
    // Slots 0 and 1 are the destructors.
    EXPECT_EQ(SlotOf(&ILogReader::Init), 2u);
    // Compiled callers reach a virtual method by its slot number, so adding or moving one shifts
    // those after it and breaks callers that were not rebuilt.
    EXPECT_EQ(SlotOf(&ILogReader::GetId), 3u);
    EXPECT_EQ(SlotOf(&ILogReader::GetMetadata), 4u);
    EXPECT_EQ(SlotOf(&ILogReader::Seek), 5u);
    EXPECT_EQ(SlotOf(&ILogReader::ReadNextDataSet), 6u);
    EXPECT_EQ(SlotOf(&ILogReader::GetUserDataCount), 7u);
    EXPECT_EQ(SlotOf(&ILogReader::GetUserData), 8u);
    EXPECT_EQ(SlotOf(&ILogReader::GetPath), 9u);

    MemoryReader reader(true, nullptr);
    const ILogReader& base = reader;
    // MemoryReader does not override GetId, so the 0 comes from the interface's own version.
    EXPECT_EQ(base.GetId(), 0u);
}

TEST_F(LogReaderTest, FactoryMakesNoReaderForOtherKindsAndLeavesTheFileAlone)
{
    const std::string path = ::testing::TempDir() + "reader_factory_" + std::to_string(::getpid()) + ".xq";
    {
        std::ofstream out(path, std::ios::binary);
        out << "recorded bytes";
    }
    const pz::StringW widePath(pz::StringA(path.c_str()));
    // 2 is Simulation, a named kind for which the factory still makes no reader; the others lie
    // outside the values 1 to 5 checked above.
    for (int32 type : {0, 2, 6, -1, 100})
        EXPECT_FALSE(ILogReader::CreateReader(static_cast<EStorageType>(type), widePath, nullptr)) << type;
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "recorded bytes");
    std::remove(path.c_str());

    // A log that is not there gives no reader, whatever its kind.
    const pz::StringW missing(u"/nonexistent/folder/trip.xq");
    for (int32 type : {1, 3, 4, 5})
        EXPECT_FALSE(ILogReader::CreateReader(static_cast<EStorageType>(type), missing, nullptr)) << type;
}

TEST_F(LogReaderTest, FactoryReleasesAReaderThatCannotInitialise)
{
    // Declared first so that it outlives the readers: result still holds one when the test ends,
    // and its destructor adds to this counter.
    int destroyed = 0;
    pz::shared_ptr<MemoryReader> failing = pz::make_shared<MemoryReader>(false, &destroyed);
    // Moving the pointer in leaves the test without a reference, so the reader dies as soon as the
    // step drops it.
    pz::shared_ptr<ILogReader> result = FactoryStep::Initialised(std::move(failing), pz::StringW(u"/logs/a.nmea"));
    EXPECT_FALSE(result);
    EXPECT_EQ(destroyed, 1);

    pz::shared_ptr<MemoryReader> working = pz::make_shared<MemoryReader>(true, &destroyed);
    MemoryReader* raw = working.get();
    // working is passed as a copy and reset after the call, which leaves result as the sole owner;
    // the counter staying at 1 shows the reader was not destroyed.
    result = FactoryStep::Initialised(working, pz::StringW(u"/logs/b.nmea"));
    working.reset();
    ASSERT_TRUE(result);
    EXPECT_EQ(result.get(), raw);
    EXPECT_EQ(raw->m_initCalls, 1);
    EXPECT_STREQ(pz::StringA(result->GetPath()).GetPtr(), "/logs/b.nmea");
    EXPECT_EQ(destroyed, 1);

    EXPECT_FALSE(FactoryStep::Initialised(pz::shared_ptr<ILogReader>(), pz::StringW(u"/logs/c.nmea")));
}

TEST_F(LogReaderTest, DataSetsThroughTheInterfaceKeepOneTimestamp)
{
    MemoryReader reader(true, nullptr);
    for (long t : {1000, 1000, 1200, 1500, 1500, 1500, 1600})
        reader.m_records.push_back(PositionAt(t));
    reader.GetMetadata()->m_startTimestamp = 1000;
    ILogReader& log = reader;

    ASSERT_TRUE(log.Seek(0));
    std::size_t sets = 0;
    EXPECT_TRUE(qortest::DataSetsKeepOneTimestamp(log, &sets));
    // 1000 twice, 1200 once, 1500 three times and 1600 once make four sets.
    EXPECT_EQ(sets, 4u);

    // Seek counts from the metadata's start.
    ASSERT_TRUE(log.Seek(300));
    // The target is 1000 + 300 = 1300, and the first record at or after it is at 1500.
    pz::shared_ptr<DataSet> set = log.ReadNextDataSet();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->m_timestamp, 1500);
    EXPECT_EQ(set->m_data.size(), 3u);
    // The target 1601 lies one past the last record; an offset of 600 would still have found it.
    EXPECT_FALSE(log.Seek(601));

    // The check itself catches a reader that mixes times.
    reader.m_mixing = true;
    ASSERT_TRUE(log.Seek(0));
    EXPECT_FALSE(qortest::DataSetsKeepOneTimestamp(log)); // 1000 and 1000, then 1200 with 1500
}

} // namespace ILogReader_test
} // namespace
