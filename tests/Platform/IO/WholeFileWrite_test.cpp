// A whole-file replacement leaves the old content or the new one: each step that fails (the
// temporary's creation, its write, the move) keeps the old file, and only a whole temporary stays.
#include <Platform/IO/WholeFileWrite.h>
#include "FileTestUtil.h"
#include "support/PlatformFixture.h"
#include "support/ScopedFileSizeLimit.h"

#include <filesystem>
#include <string>

namespace {
namespace WholeFileWrite_test {

using qortest::Exists;
using qortest::ReadText;
using qortest::U16;
using qortest::WriteText;

class WholeFileWriteTest : public qortest::PlatformTest {
protected:
    qortest::FileScratch m_Tmp;
};

TEST_F(WholeFileWriteTest, EachFailedStepKeepsTheOldFile)
{
    const std::string kOld = "the last save";
    const std::string kNew(64, 'n');
    const struct {
        const char* name;
        const char* temp;   // relative to the scratch folder; null: the path + ".tmp"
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
        {"target a folder", nullptr, false, true, pz::eWholeFileMoveFailed, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = m_Tmp / "state.bin";
        const std::string temp = c.temp ? m_Tmp / c.temp : target + ".tmp";
        std::filesystem::remove_all(target);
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
        EXPECT_EQ(Exists(temp), c.tempStays);
        if (c.tempStays) {
            EXPECT_EQ(ReadText(temp), kNew) << "a temporary left behind is whole";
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

} // namespace WholeFileWrite_test
} // namespace
