#include "FileTestUtil.h"
#include <Platform/IO/FileStreamLogger.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

namespace {
namespace FileStreamLogger_test {

using pz::shared_ptr;
using pz::StreamLogger;
using qortest::FileScratch;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

namespace {

class StreamLoggerTest : public qortest::PlatformTest {
protected:
    // A recorder on path, handed to fill, destroyed (flushed) before returning.
    template <class F> void Record(const std::string& path, F fill)
    {
        shared_ptr<StreamLogger> rec = StreamLogger::Create(U16(path).c_str(), false);
        ASSERT_TRUE(rec);
        fill(*rec);
    }
    static void Open(StreamLogger& rec, unsigned stream, const std::string& path, int mode, int extra = 0)
    {
        const std::u16string p = U16(path);
        rec.Add(stream, StreamLogger::eOpen, p.c_str(), mode, 0UL, 0, extra);
    }
    static shared_ptr<StreamLogger> Player(const std::string& log) { return StreamLogger::Create(U16(log).c_str(), true); }
    // Replays find their files under the two application folders.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        std::filesystem::create_directories(res);
        std::filesystem::create_directories(data);
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(U16(res).c_str(), false, U16(data).c_str(),
                                                                             true));
    }
    FileScratch dir;
    const std::string res = dir / "res";
    const std::string data = dir / "data";
};

TEST_F(StreamLoggerTest, RecorderWritesOneGroupPerOperationAndTheStatistics)
{
    const std::string log = dir / "ops.log";
    Record(log, [](StreamLogger& rec) {
        const char16_t* path = u"/d/f";
        rec.Add(0, StreamLogger::eOpen, path, 2, 0UL, 0, 0);
        rec.Add(0, StreamLogger::eRead, 100L);
        rec.Add(0, StreamLogger::eClose);
        EXPECT_EQ(rec.GetStats().m_nOpens, 1u);
        EXPECT_EQ(rec.GetStats().m_nBytesRead, 100u);
    });
    const std::string expected = std::string("\x03\x08\x02\x10\x00\x22\x04/d/f\x18\x04\x28\x00\x30\x00\x38\x00\x04", 20) +
                                 std::string("\x03\x08\x06\x10\x00\x18\xC8\x01\x04", 9) +
                                 std::string("\x03\x08\x0C\x10\x00\x04", 6);
    EXPECT_EQ(ReadText(log), expected);
    EXPECT_EQ(ReadText(dir / "ops.stats.txt"),
              "Opens: 1\r\nCloses: 1\r\nSeeks: 0\r\nReads: 1, 0.10 KB\r\nWrites: 0, 0.00 KB\r\nFlushes: 0\r\n");
}

TEST_F(StreamLoggerTest, RecordedFieldsOfSeekWriteAndFlush)
{
    const std::string log = dir / "ops";
    Record(log, [&](StreamLogger& rec) {
        rec.Add(1, StreamLogger::eSeek, -3L, 2);
        rec.Add(1, StreamLogger::eWrite, 0L, static_cast<const void*>(nullptr));
        rec.Add(1, StreamLogger::eWrite, 2L, static_cast<const void*>("hi"));
        rec.Add(1, StreamLogger::eFlush);
        rec.Add(2, static_cast<StreamLogger::POperation>(9));
        rec.Flush();
        EXPECT_EQ(ReadText(log + ".stats.txt"),
                  "Opens: 0\r\nCloses: 0\r\nSeeks: 1\r\nReads: 0, 0.00 KB\r\nWrites: 2, 0.00 KB\r\nFlushes: 1\r\n");
    });
    const std::string expected = std::string("\x03\x08\x04\x10\x01\x18\x05\x28\x02\x04", 10) +
                                 // a write of nothing carries no field 4
                                 std::string("\x03\x08\x08\x10\x01\x18\x00\x04", 8) +
                                 std::string("\x03\x08\x08\x10\x01\x18\x04\x22\x02hi\x04", 12) +
                                 std::string("\x03\x08\x0A\x10\x01\x04", 6) + std::string("\x03\x08\x12\x10\x02\x04", 6);
    EXPECT_EQ(ReadText(log), expected);
}

TEST_F(StreamLoggerTest, ReplayRepeatsTheOperationsOnTheFileFoundInTheApplicationFolders)
{
    const std::string bytes(300, 'x');
    WriteText(res + "/data.bin", bytes);
    const std::string log = dir / "ops.log";
    Record(log, [&](StreamLogger& rec) {
        Open(rec, 4, res + "/data.bin", 4);
        rec.Add(4, StreamLogger::eSeek, 10L, 0);
        rec.Add(4, StreamLogger::eRead, 100L);
        rec.Add(4, StreamLogger::eWrite, 3L, static_cast<const void*>("abc"));
        rec.Add(4, StreamLogger::eFlush);
        rec.Add(4, StreamLogger::eClose);
    });
    shared_ptr<StreamLogger> player = Player(log);
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->PlayAll());
    const StreamLogger::PStats& s = player->GetStats();
    EXPECT_EQ(s.m_nOpens, 1u);
    EXPECT_EQ(s.m_nSeeks, 1u);
    EXPECT_EQ(s.m_nReads, 1u);
    EXPECT_EQ(s.m_nBytesRead, 100u);
    EXPECT_EQ(s.m_nWrites, 1u);
    EXPECT_EQ(s.m_nBytesWritten, 3u);
    EXPECT_EQ(s.m_nFlushes, 1u);
    EXPECT_EQ(s.m_nCloses, 1u);
    EXPECT_EQ(ReadText(res + "/data.bin").substr(108, 5), "xxabc");

    // Recorded under the resource folder, the file is found at the same place in the data folder.
    std::filesystem::remove(res + "/data.bin");
    WriteText(data + "/data.bin", bytes);
    shared_ptr<StreamLogger> there = Player(log);
    EXPECT_TRUE(there->PlayAll());
    EXPECT_EQ(ReadText(data + "/data.bin").substr(108, 5), "xxabc");

    // Without the file the first record fails and nothing later is played.
    std::filesystem::remove(data + "/data.bin");
    shared_ptr<StreamLogger> missing = Player(log);
    EXPECT_FALSE(missing->PlayAll());
    EXPECT_EQ(missing->GetStats().m_nOpens, 0u);
    EXPECT_EQ(missing->GetStats().m_nSeeks, 0u);
}

TEST_F(StreamLoggerTest, StepwiseReplayEmptyLogAndUnopenedStream)
{
    const std::string empty = dir / "empty.log";
    Record(empty, [](StreamLogger&) {});
    shared_ptr<StreamLogger> player = Player(empty);
    EXPECT_TRUE(player->PlayAll());
    EXPECT_EQ(player->PlayNext(), pz::make_pair(true, false));
    EXPECT_EQ(player->GetStats().m_nOpens + player->GetStats().m_nReads, 0u);

    const std::string log = dir / "read.log";
    Record(log, [](StreamLogger& rec) { rec.Add(3, StreamLogger::eRead, 1L); });
    shared_ptr<StreamLogger> reader = Player(log);
    EXPECT_EQ(reader->PlayNext(), pz::make_pair(false, false));
    EXPECT_FALSE(reader->PlayAll());

    // A recorder plays nothing; a player records nothing.
    shared_ptr<StreamLogger> rec = StreamLogger::Create(U16(dir / "r.log").c_str(), false);
    EXPECT_FALSE(rec->PlayAll());
    EXPECT_EQ(rec->PlayNext(), pz::make_pair(false, false));
    reader->Add(1, StreamLogger::eClose);
    EXPECT_EQ(ReadText(log).size(), 8u);
}

TEST_F(StreamLoggerTest, PlayerWritesNoStatisticsAndMissingLogGivesNothing)
{
    const std::string log = dir / "p.log";
    Record(log, [](StreamLogger&) {});
    std::filesystem::remove(dir / "p.stats.txt");
    {
        shared_ptr<StreamLogger> player = Player(log);
        ASSERT_TRUE(player);
        player->Flush();
    }
    EXPECT_FALSE(qortest::Exists(dir / "p.stats.txt"));
    EXPECT_FALSE(Player(dir / "none.log"));
    EXPECT_FALSE(StreamLogger::Create(nullptr, true));
}

TEST_F(StreamLoggerTest, UnsupportedRecordsAreAssertions)
{
    WriteText(res + "/f.bin", "abc");
    struct Case {
        int extra;
        int operation;
        const char* line;
    };
    const Case cases[] = {
        {1, StreamLogger::eClose, "FileStreamLogger:85"},
        {0, 9, "FileStreamLogger:133"},
        {0, 0, "FileStreamLogger:133"},
    };
    for (const Case& c : cases) {
        const std::string log = dir / "a.log";
        Record(log, [&](StreamLogger& rec) {
            Open(rec, 1, res + "/f.bin", 2, c.extra);
            rec.Add(1, static_cast<StreamLogger::POperation>(c.operation));
        });
        qortest::ScopedCaptureLog capture;
        shared_ptr<StreamLogger> player = Player(log);
        EXPECT_FALSE(player->PlayAll()) << c.line;
        const auto lines = capture.Matching("<RUNTIME ASSERTION><pz::StreamLogger::POperationDecoder::Execute> false ( "
                                            "Src/Platform/Src/IO/FileStreamLogger");
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_NE(lines[0].text.find(c.line), std::string::npos) << lines[0].text;
    }
}

// Recorded paths that would lead a replay out of the application folders fail, and the file
// outside is untouched.
TEST_F(StreamLoggerTest, ReplayNeverWritesOutsideTheApplicationFolders)
{
    const std::string outside = dir / "outside";
    std::filesystem::create_directories(res + "/sub");
    std::filesystem::create_directories(outside);
    WriteText(outside + "/victim.txt", "original");
    std::filesystem::create_directory_symlink(outside, res + "/link");
    const std::string cases[] = {
        res + "/../outside/victim.txt",
        "../outside/victim.txt",
        "sub/../../outside/victim.txt",
        "sub\\..\\..\\outside\\victim.txt",
        "link/victim.txt",
        outside + "/victim.txt", // absolute elsewhere: looked for below the application folders
    };
    for (const std::string& recorded : cases) {
        const std::string log = dir / "evil.log";
        Record(log, [&](StreamLogger& rec) {
            Open(rec, 1, recorded, 4);
            rec.Add(1, StreamLogger::eWrite, 5L, static_cast<const void*>("PWNED"));
            rec.Add(1, StreamLogger::eClose);
        });
        shared_ptr<StreamLogger> player = Player(log);
        EXPECT_FALSE(player->PlayAll()) << recorded;
        EXPECT_EQ(player->GetStats().m_nWrites, 0u) << recorded;
        EXPECT_EQ(ReadText(outside + "/victim.txt"), "original") << recorded;
    }
}

TEST_F(StreamLoggerTest, TruncatedOrUndecodableLogFailsTheReplay)
{
    WriteText(res + "/f.bin", std::string(64, 'z'));
    const std::string log = dir / "good.log";
    Record(log, [&](StreamLogger& rec) {
        Open(rec, 1, res + "/f.bin", 2);
        rec.Add(1, StreamLogger::eRead, 8L);
        rec.Add(1, StreamLogger::eClose);
    });
    const std::string good = ReadText(log);
    ASSERT_GT(good.size(), 10u);
    struct Case {
        const char* name;
        std::string bytes;
        unsigned replayed; // records replayed before the failure
    };
    const Case cases[] = {
        {"last byte cut", good.substr(0, good.size() - 1), 2},
        {"cut inside a key", good + "\x03\x80", 3},
        {"start key alone", good + "\x03", 3},
        {"garbage after", good + "\xFF\xFF", 3},
        {"over-long var-int", good + std::string("\x03\x08") + std::string(11, '\x80') + "\x01\x04", 3},
        {"bytes longer than the log", good + "\x03\x08\x08\x10\x01\x22\x7F" "ab", 3},
    };
    for (const Case& c : cases) {
        const std::string bad = dir / "bad.log";
        WriteText(bad, c.bytes);
        shared_ptr<StreamLogger> player = Player(bad);
        ASSERT_TRUE(player) << c.name;
        EXPECT_FALSE(player->PlayAll()) << c.name;
        const StreamLogger::PStats& s = player->GetStats();
        EXPECT_EQ(s.m_nOpens + s.m_nReads + s.m_nCloses, c.replayed) << c.name;
        // Stepwise the same: the end is never reported for a broken rest.
        player->PlayAll();
        EXPECT_EQ(player->PlayNext(), pz::make_pair(false, false)) << c.name;
    }
}

} // namespace

} // namespace FileStreamLogger_test
} // namespace
