/*
 * Checks how CLanePatterns turns the bytes of a section into lane, figure and connection patterns,
 * each looked up by an id that starts at 1. Sections are typed by hand or made by
 * mapwriter::EncodeLanePatterns, pass through the fixture's Load, and are read back with getters
 * that return a length and set a pointer. A length of 0 means no pattern and leaves the pointer as
 * it was. Damaged sections must fail with one logged error, and the last test reaches the same
 * patterns through a map file and CDBReader.
 */
#include <DBReader/LanePatterns.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/WorldMapWriter.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace LanePatterns_test {

using DBReader::CLanePatterns;
using Bytes = std::vector<uint8_t>;

// Two lane patterns ("ab", "c"), one figure pattern stored as 3, 1, 0, no connections; typed
// from the format.
const Bytes kGolden = {0x02, 0x00, 0x00, 0x00, 'a', 'b', 0x00, 'c', 0x00,
                       0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00};

class LanePatternsTest : public qortest::PlatformTest {
protected:
    // The tables live on the platform's heap: freed before it stops.
    void TearDown() override
    {
        m_Patterns.Reset();
        qortest::PlatformTest::TearDown();
    }
    bool Load(const Bytes& bytes)
    {
        // The member copy keeps the bytes valid until the next Load, so the patterns never depend
        // on a caller's temporary such as the writer's result.
        m_Bytes = bytes;
        return m_Patterns.Load(m_Bytes.data(), uint32(m_Bytes.size()));
    }
    // Declared before m_Patterns and so destroyed after it.
    Bytes m_Bytes;
    CLanePatterns m_Patterns;
};

// Lane patterns "ab" and "c", with and without figures, typed from the format; no connections.
TEST_F(LanePatternsTest, GoldenSectionsBothWays)
{
    const Bytes lanesOnly = {0x02, 0x00, 0x00, 0x00, 'a', 'b', 0x00, 'c', 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        Bytes golden;
        // The decoded values: a stored value is one higher and a stored 0 ends the pattern, so 3,
        // 1, 0 reads as 2, 0.
        std::vector<std::vector<uint16>> figures;
    } cases[] = {{"with a figure pattern", kGolden, {{2, 0}}}, {"lanes only", lanesOnly, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(mapwriter::EncodeLanePatterns({"ab", "c"}, c.figures, {}), c.golden) << c.name;
        ASSERT_TRUE(Load(c.golden)) << c.name;
        char* bytes = nullptr;
        ASSERT_EQ(m_Patterns.GetLanePattern(1, bytes), 2) << c.name;
        EXPECT_EQ(std::string(bytes, 2), "ab") << c.name;
        ASSERT_EQ(m_Patterns.GetLanePattern(2, bytes), 1) << c.name;
        EXPECT_EQ(bytes[0], 'c') << c.name;
        uint16* values = nullptr;
        ASSERT_EQ(m_Patterns.GetLaneFigPattern(1, values), uint16(c.figures.empty() ? 0 : 2)) << c.name;
        if (!c.figures.empty()) {
            EXPECT_EQ(std::vector<uint16>(values, values + 2), c.figures[0]) << c.name;
        }
        // The figure read may have set the pointer; it starts from null again to show that the
        // connection read leaves it alone.
        values = nullptr;
        EXPECT_EQ(m_Patterns.GetLaneConPattern(1, values), 0) << c.name;
        EXPECT_EQ(values, nullptr) << c.name;
    }
}

TEST_F(LanePatternsTest, IdsOutsideTheTablesLeaveTheOutputAlone)
{
    ASSERT_TRUE(Load(mapwriter::EncodeLanePatterns({"ab", "c"}, {{2, 0}}, {{7, 8, 9}})));
    // The outputs start at known addresses instead of null, so a getter that clears the pointer is
    // caught as well as one that moves it.
    char marker = 'x';
    char* bytes = &marker;
    uint16 value = 42;
    uint16* values = &value;
    struct Case {
        const char* name;
        uint32 id;
    } cases[] = {{"id 0", 0}, {"past the count", 3}, {"far past the count", 0xFFFFFFFFu}};
    // With two lane patterns, 3 is the first id past the end; 0xFFFFFFFF would wrap to 0 in a
    // check that adds one to the id.
    for (const Case& c : cases) {
        EXPECT_EQ(m_Patterns.GetLanePattern(c.id, bytes), 0) << c.name;
        EXPECT_EQ(bytes, &marker) << c.name;
        EXPECT_EQ(m_Patterns.GetLaneFigPattern(c.id, values), 0) << c.name;
        EXPECT_EQ(values, &value) << c.name;
    }
    ASSERT_EQ(m_Patterns.GetLaneConPattern(1, values), 3);
    EXPECT_EQ(values[2], 9);
    // The successful read moved the pointer, so it is put back before trying id 2, the first past
    // the single connection pattern.
    values = &value;
    EXPECT_EQ(m_Patterns.GetLaneConPattern(2, values), 0);
    EXPECT_EQ(values, &value);
    // An empty section makes no tables.
    ASSERT_TRUE(Load({}));
    // Id 1 was "ab" until this load, so a load replaces the earlier patterns even when it brings
    // none.
    EXPECT_EQ(m_Patterns.GetLanePattern(1, bytes), 0);
}

TEST_F(LanePatternsTest, DamagedSectionsAreRefused)
{
    Bytes trailing = kGolden;
    trailing.push_back(0);
    Bytes unterminated = mapwriter::EncodeLanePatterns({"ab"}, {}, {});
    // Keeps the four-byte count and the letters a and b, but not the 0 that ends the string.
    unterminated.resize(6);
    Bytes figureCut = mapwriter::EncodeLanePatterns({}, {{1, 2}}, {});
    // 18 bytes become 12: the cut takes the four-byte connection count and the two-byte 0 that
    // closes the figure pattern, leaving the stored values 2 and 3 without an end.
    figureCut.resize(figureCut.size() - 6);
    Bytes connectionsCut = mapwriter::EncodeLanePatterns({}, {}, {{1, 2}});
    connectionsCut.resize(connectionsCut.size() - 1);
    // Counts no section can hold: refused before any table is made for them.
    const Bytes hugeLanes = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes hugeFigures = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 2, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {
        {"one trailing byte", trailing, "Corrupt lane patterns section"},
        {"unterminated lane pattern", unterminated, "Lane patterns parsing error"},
        {"short figure pattern", figureCut, "Direction patterns parsing error"},
        {"short connection pattern", connectionsCut, "Connection patterns parsing error"},
        {"huge lane count", hugeLanes, "Lane patterns parsing error"},
        {"huge figure count", hugeFigures, "Direction patterns parsing error"},
        {"shorter than its counts", {1, 0, 0}, "Lane patterns parsing error"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so the list below holds only the errors of its own Load.
        qortest::ScopedCaptureLog log;
        {
            // No table is sized by a count the section cannot hold.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
            EXPECT_FALSE(Load(c.bytes)) << c.name;
            // No refusals means that Load failed on its own checks and not because a large
            // allocation was turned down.
            EXPECT_EQ(faults.Refused(), 0u) << c.name;
        }
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{c.error}) << c.name;
        char* bytes = nullptr;
        EXPECT_EQ(m_Patterns.GetLanePattern(1, bytes), 0) << c.name;
    }
}

TEST_F(LanePatternsTest, ReaderHandsOutItsPatterns)
{
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues())).Section(5, kGolden);
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    char* bytes = nullptr;
    // Before Create the reader has no patterns, and asking for one must still answer 0.
    EXPECT_EQ(reader->GetLanePattern(1, bytes), 0);
    ASSERT_TRUE(reader->Create(folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr));
    EXPECT_EQ(reader->GetLanePattern(2, bytes), 1);
    uint16* values = nullptr;
    EXPECT_EQ(reader->GetLaneFigPattern(1, values), 2);
    EXPECT_EQ(reader->GetLaneConPattern(1, values), 0);
}

} // namespace LanePatterns_test
} // namespace
