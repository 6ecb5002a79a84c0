// The log utilities over a folder of recordings of the recording writer and other files.
#include <EventSource/DataStorage/LogUtils.h>

#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace LogUtils_test {

using esm::datastorage::LogUtils;
using qortest::RecordsFolder;

class LogUtilsTest : public qortest::PlatformTest {
protected:
    std::string Record(const std::string& name)
    {
        const recordingwriter::Result result = recordingwriter::WriteRecording(
            "name " + name + "\nmin-duration 0\ntype 1 Position\ntrack 0 3000 1000 52.5 13.4 0.0005 0\n", m_folder.Path());
        EXPECT_TRUE(result.m_ok) << result.m_error;
        return result.m_path;
    }
    std::string Plain(const std::string& name)
    {
        std::filesystem::create_directories(m_folder.Path());
        const std::string path = m_folder.Path() + "/" + name;
        std::ofstream(path) << "bytes";
        return path;
    }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    RecordsFolder m_folder;
};

TEST_F(LogUtilsTest, LogsAreTheRecordingFilesNewestFirstSortedWithWhatTheVectorHeld)
{
    pz::vector<pz::StringW> logs;
    logs.push_back(RecordsFolder::Wide("/held/2024-01-02_12-00-00_000.xq"));
    EXPECT_FALSE(LogUtils::GetLogs(m_folder.Wide(), logs));
    ASSERT_EQ(logs.size(), 1u);

    const std::string xq = Record("2024-01-02_10-00-00_000");
    const std::string mp4 = Plain("2024-01-03_09-00-00_000.mp4");
    const std::string clip = Plain("clip.MP4");
    Plain("notes.txt");
    EXPECT_TRUE(LogUtils::GetLogs(m_folder.Wide(), logs));
    std::vector<std::string> got;
    for (const pz::StringW& path : logs)
        got.push_back(RecordsFolder::Narrow(path));
    EXPECT_EQ(got, (std::vector<std::string>{clip, mp4, xq, "/held/2024-01-02_12-00-00_000.xq"}));
}

TEST_F(LogUtilsTest, MarksRewriteOnlyTheMetadataAndNeedARecording)
{
    const std::string trip = Record("trip");
    const std::string plain = Plain("plain.xq");
    EXPECT_FALSE(LogUtils::GetLogMetadata(RecordsFolder::Wide(plain)));
    EXPECT_FALSE(LogUtils::GetLogMetadata(RecordsFolder::Wide(m_folder.Path() + "/none.xq")));
    EXPECT_FALSE(LogUtils::MarkProtected(RecordsFolder::Wide(plain)));
    EXPECT_FALSE(LogUtils::MarkUploaded(RecordsFolder::Wide(plain)));
    EXPECT_EQ(Bytes(plain), "bytes");

    const std::string before = Bytes(trip);
    ASSERT_TRUE(LogUtils::MarkProtected(RecordsFolder::Wide(trip)));
    const std::string once = Bytes(trip);
    EXPECT_EQ(once.size(), before.size());
    pz::shared_ptr<esm::datastorage::TMetadata> metadata = LogUtils::GetLogMetadata(RecordsFolder::Wide(trip));
    ASSERT_TRUE(metadata);
    EXPECT_TRUE(metadata->IsProtected());
    EXPECT_FALSE(metadata->IsUploaded());
    // Already protected: the file stays byte for byte.
    EXPECT_TRUE(LogUtils::MarkProtected(RecordsFolder::Wide(trip)));
    EXPECT_EQ(Bytes(trip), once);
    ASSERT_TRUE(LogUtils::MarkUploaded(RecordsFolder::Wide(trip)));
    metadata = LogUtils::GetLogMetadata(RecordsFolder::Wide(trip));
    ASSERT_TRUE(metadata);
    EXPECT_TRUE(metadata->IsUploaded());
    EXPECT_TRUE(metadata->IsProtected());
}

} // namespace LogUtils_test
} // namespace
