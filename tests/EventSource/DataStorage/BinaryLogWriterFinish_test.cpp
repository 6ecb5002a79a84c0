// The last metadata part of a recording whose records are all written before FlushAll (none at
// all, or a batch without hold-back): it still takes what FlushAll and the callers added.
#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <support/BinaryLogWriterFixture.h>
#include <support/RecordingRecords.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace BinaryLogWriterFinish_test {

using namespace esm::datastorage;
using namespace esm::datatypes;
using qortest::ClockedLogWriter;
using qortest::RecordsFolder;

// Finishes recordings whose records are already on disk and checks that the joined file still
// holds what was added last. Both cases take a writer through Init, WriteData, WriteCachedData,
// AddUserMetadata and FlushAll in that order, then read the final file back. The fixture's folder
// is shared by the two cases.
class BinaryLogWriterFinishTest : public qortest::PlatformTest {
protected:
    RecordsFolder m_folder;
};

TEST_F(BinaryLogWriterFinishTest, FlushAllWritesTheMetadataPartEvenWithNothingCached)
{
    const struct {
        const char* name;
        std::vector<pz::shared_ptr<IData>> records;
        std::vector<EDataType> types;
        TCoord end;
    } cases[] = {
        {"no record", {}, {DT_DeviceRotationRate}, TCoord(0.0, 0.0)},
        {"all written without hold-back",
         {qortest::PositionRecordAt(1000, 52.5, 13.4), qortest::UserDataRecordAt(2000, 3, "u"), qortest::PositionRecordAt(3000, 52.6, 13.5)},
         {DT_DeviceRotationRate, DT_UserData},
         TCoord(13.5, 52.6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClockedLogWriter writer;
        BinaryInitConfiguration config;
        BinaryInitConfiguration::TDataTypes types;
        // Rotation is listed instead of position, because FlushAll deletes a recording that lists
        // positions and got none.
        types.push_back(pz::pair<EDataType, pz::StringW>(DT_DeviceRotationRate, pz::StringW(u"Rotation")));
        config.SetMandatoryParameters(m_folder.Wide(), types, false);
        // The records span 2000 ms at most, so under the default minimum duration FlushAll would
        // delete the file.
        config.m_minDurationMs = 0;
        ASSERT_TRUE(writer.Init(config));
        for (const auto& record : c.records)
            writer.WriteData(record);
        // A hold-back of 0 writes even the newest record, at 3000, which leaves FlushAll nothing
        // to write.
        writer.WriteCachedData(writer.m_now, 0);
        writer.AddUserMetadata(pz::StringA("driver"), "ann", 3);
        writer.FlushAll();
        const qortest::ReadBackParts parts = qortest::ReadRecording(RecordsFolder::Narrow(writer.GetFinalLogPath()));
        ASSERT_TRUE(parts.m_ok);
        EXPECT_EQ(parts.m_records.size(), c.records.size());
        EXPECT_EQ(parts.m_metadata.m_userMetadata.size(), 1u);
        ASSERT_FALSE(parts.m_metadata.m_route.empty());
        // TCoord has the longitude first: the record made from 52.6, 13.5 ends the route as (13.5,
        // 52.6).
        EXPECT_EQ(parts.m_metadata.m_route.back(), c.end);
        const pz::vector<EDataType> stored = parts.m_metadata.GetAvailableDataTypes();
        EXPECT_EQ(std::vector<EDataType>(stored.begin(), stored.end()), c.types);
    }
}

} // namespace BinaryLogWriterFinish_test
} // namespace
