// A recording writer killed at random moments while records come in: each time the temporary
// folder holds a metadata part that decodes, and a sensors part that holds, whole, every record
// that metadata part indexes or lists as user data.
#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <support/BinaryLogWriterFixture.h>
#include <support/KilledWriter.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace {
namespace BinaryLogWriterKill_test {

using namespace esm::datastorage;
using qortest::KilledWriter;
using qortest::LittleU64;
using qortest::ReadFileBytes;
using qortest::WriteFileBytes;
using qortest::RecordsFolder;
namespace fs = std::filesystem;

class BinaryLogWriterKillTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_folder = KilledWriter::NewFolder("qor-recording-kill");
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        qortest::PlatformTest::TearDown();
    }
    // What the parts of the recording "trip" hold; empty when sound.
    std::string Problem() const
    {
        const std::string meta = m_folder + "/temp/trip.meta";
        const std::string sensors = m_folder + "/temp/trip.sensors";
        if (!BinaryLogReaderUtils::IsValidMetadataFile(RecordsFolder::Wide(meta)))
            return "the metadata part does not decode";
        const std::string joined = m_folder + "/joined.xq";
        WriteFileBytes(joined, ReadFileBytes(meta) + ReadFileBytes(sensors) +
                                                    LittleU64(0));
        BinaryLogReader reader;
        if (!reader.Init(RecordsFolder::Wide(joined), true))
            return "the parts do not read";
        // The start of every whole record.
        std::set<uint64> starts;
        for (;;) {
            const int64 at = reader.GetPosition() - reader.GetSensorsStart();
            if (!reader.GetNextData())
                break;
            starts.insert(static_cast<uint64>(at));
        }
        const TMetadata& metadata = *reader.GetMetadata();
        for (const auto& entry : metadata.m_sensorOffsets) {
            if (!starts.count(entry.second))
                return "an index entry at " + std::to_string(entry.second) + " names no whole record";
        }
        for (uint64 offset : metadata.m_userDataOffsets) {
            if (!starts.count(offset))
                return "user data at " + std::to_string(offset) + " is no whole record";
        }
        return std::string();
    }

    std::string m_folder;
};

TEST_F(BinaryLogWriterKillTest, AWriterKilledAtRandomMomentsLeavesPartsThatAgree)
{
    std::unique_ptr<qortest::ClockedLogWriter> writer;
    const KilledWriter::TStep step = [&](int i) {
        if (!writer) {
            writer.reset(new qortest::ClockedLogWriter);
            BinaryInitConfiguration config;
            BinaryInitConfiguration::TDataTypes types;
            types.push_back(pz::pair<esm::datatypes::EDataType, pz::StringW>(esm::datatypes::DT_Position, pz::StringW(u"Position")));
            config.SetMandatoryParameters(RecordsFolder::Wide(m_folder), types, false);
            config.m_logName = pz::StringW(u"trip");
            if (!writer->Init(config))
                return false;
        }
        // Many minutes of records in a few steps, so that the index grows, and a batch every
        // other step.
        for (int k = 0; k < 20; ++k) {
            const long t = 61000L * i + 3000L * k;
            writer->WriteData(qortest::PositionRecordAt(t));
            if (k % 7 == 0)
                writer->WriteData(qortest::UserDataRecordAt(t + 1, static_cast<unsigned long>(k), std::string(300, 'u')));
        }
        writer->m_now += 600;
        return true;
    };
    std::string first;
    const int broken = KilledWriter::KillAtRandom(
        m_folder, 60, 1, 20000, 478, step, [&](int, int) { return Problem(); },
        [&] {
            std::error_code ec;
            fs::remove_all(m_folder + "/temp", ec);
        },
        first);
    EXPECT_EQ(broken, 0) << broken << " of 60 kills left parts that disagree; first: " << first;
}

} // namespace BinaryLogWriterKill_test
} // namespace
