// A whole-file replacement leaves the old content or the new one: each step that fails (the
// temporary's creation, its write, the move) keeps the old file, and only a whole temporary stays.
#include <Platform/IO/WholeFileWrite.h>
#include "FileTestUtil.h"
#include "support/PlatformFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace WholeFileWrite_test {

using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

class WholeFileWriteTest : public qortest::PlatformTest {
protected:
    // The names in the scratch folder.
    std::set<std::string> Listing() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Tmp.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    qortest::FileScratch m_Tmp;
};

TEST_F(WholeFileWriteTest, EachFailedStepKeepsTheOldFile)
{
    const std::string kOld = "the last save";
    const std::string kNew(64, 'n');
    const struct {
        const char* name;
        const char* temp;   // relative to the scratch folder; null: one of its own beside the file
        bool limitSize;     // writes beyond 8 bytes fail
        bool targetIsFolder; // the move has no file to replace
        pz::EWholeFileWrite result;
        const char* after;  // the target's content; null: what the case set up
        bool tempStays;
    } cases[] = {
        {"written", nullptr, false, false, pz::eWholeFileWritten, "new", false},
        {"named temporary", "other.part", false, false, pz::eWholeFileWritten, "new", false},
        {"temporary in a missing folder", "no/such/file.tmp", false, false, pz::eWholeFileOpenFailed, nullptr, false},
        {"disk full in the write", nullptr, true, false, pz::eWholeFileWriteFailed, nullptr, false},
        {"target a folder", "other.part", false, true, pz::eWholeFileMoveFailed, nullptr, true},
        // Nobody looks for an own temporary that could not be moved: it goes.
        {"target a folder, own temporary", nullptr, false, true, pz::eWholeFileMoveFailed, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = m_Tmp / "state.bin";
        const std::string temp = c.temp ? m_Tmp / c.temp : std::string();
        std::filesystem::remove_all(target);
        if (c.temp)
            std::filesystem::remove_all(temp);
        if (c.targetIsFolder) {
            std::filesystem::create_directories(target + "/inside");
        } else {
            WriteText(target, kOld);
        }
        pz::EWholeFileWrite result;
        {
            qortest::ScopedFileSizeLimit limit(c.limitSize ? 8 : RLIM_INFINITY);
            ASSERT_TRUE(limit.IsSet());
            result = c.temp ? pz::WriteWholeFile(U16(target).c_str(), U16(temp).c_str(), kNew.data(), kNew.size())
                            : pz::WriteWholeFile(U16(target).c_str(), kNew.data(), kNew.size());
        }
        EXPECT_EQ(result, c.result);
        if (c.targetIsFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
        } else {
            EXPECT_EQ(ReadText(target), c.after ? kNew : kOld);
        }
        // Nothing but the target, and a named temporary that could not be moved.
        std::set<std::string> expected{"state.bin"};
        if (c.tempStays)
            expected.insert(c.temp);
        EXPECT_EQ(Listing(), expected);
        if (c.tempStays) {
            EXPECT_EQ(ReadText(temp), kNew) << "a temporary left behind is whole";
            std::filesystem::remove_all(temp);
        }
    }
}

TEST_F(WholeFileWriteTest, EmptyContentAndPathsWithoutAName)
{
    const std::string target = m_Tmp / "empty.bin";
    WriteText(target, "old");
    EXPECT_EQ(pz::WriteWholeFile(U16(target).c_str(), "", 0), pz::eWholeFileWritten);
    EXPECT_TRUE(Exists(target));
    EXPECT_EQ(ReadText(target), "");
    EXPECT_EQ(pz::WriteWholeFile(nullptr, "x", 1), pz::eWholeFileOpenFailed);
    EXPECT_EQ(pz::WriteWholeFile(u"", "x", 1), pz::eWholeFileOpenFailed);
    EXPECT_EQ(pz::WriteWholeFile(U16(target).c_str(), u"", "x", 1), pz::eWholeFileOpenFailed);
    EXPECT_EQ(ReadText(target), "");
}

// Writers of one file on several threads (a camera saving its state from two views, say) never
// share a temporary: each replacement answers written, a reader only ever finds one writer's
// content whole, and no temporary is left. Contents differ in length, so a truncated or mixed
// copy shows.
TEST_F(WholeFileWriteTest, WritersOfOneFileEachReplaceItWhole)
{
    const std::string target = m_Tmp / "shared.bin";
    const int kWriters = 4, kWrites = 150;
    std::vector<std::string> contents;
    for (int i = 0; i < kWriters; ++i)
        contents.push_back(std::string(16 + 700 * i, char('a' + i)));
    WriteText(target, contents[0]);
    std::atomic<int> failed{0}, running{kWriters}, badReads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < kWrites; ++k)
                if (pz::WriteWholeFile(U16(target).c_str(), contents[i].data(), contents[i].size()) != pz::eWholeFileWritten)
                    ++failed;
            --running;
        });
    threads.emplace_back([&] {
        while (running > 0) {
            const std::string seen = ReadText(target);
            bool whole = false;
            for (const std::string& content : contents)
                whole = whole || seen == content;
            if (!whole)
                ++badReads;
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(Listing(), std::set<std::string>{"shared.bin"});
}

} // namespace WholeFileWrite_test
} // namespace
