/*
 * Checks how CUFUtils places a link within a shortcut: whether it is the first or last component,
 * and whether travel through it leads on into the rest of the shortcut. The answer comes from the
 * shortcut's component list or, for links above level 4, from a flag byte on the link itself. Both
 * ways need the buffer that SetInfo obtains, so the fixture calls it before any question is asked.
 * The remaining tests cover the list, the connection lookup and a refused buffer.
 */
#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>

#include <DBReader/LinkRoutingData.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoutingToolboxFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace UFUtils_test {

using DBReader::TLinkRoutingData;

class UFRelationshipTest : public qortest::RoutingToolboxTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since SetInfo is handed m_pTools.
        qortest::RoutingToolboxTest::SetUp();
        m_pUtils.reset(new CUFUtils);
        ASSERT_TRUE(m_pUtils->SetInfo(m_pTools.get()));
    }
    // Its buffer goes back before the platform stops.
    void TearDown() override
    {
        m_pUtils.reset();
        qortest::RoutingToolboxTest::TearDown();
    }
    struct TAnswer {
        bool result, isFirst, connected;
    };
    TAnswer Ask(TLinkRoutingData& link, bool enteredAtFirst, const char* shortcut)
    {
        uint64_t id = Id(shortcut);
        TAnswer a = {false, false, false};
        // Starts as the opposite of the direction, so an output left unwritten is noticed: for a
        // first component entered at its first node it begins false where true is expected, and
        // for a last component entered at its second node it begins true where false is expected.
        a.isFirst = !enteredAtFirst;
        a.result = m_pUtils->GetLinkUFRelationship(link, enteredAtFirst, id, a.isFirst, a.connected);
        return a;
    }
    // The toolbox's captured lines of a level, from their component on, without the position.
    static std::vector<std::string> Lines(const qortest::ScopedCaptureLog& log, int level)
    {
        std::vector<std::string> out;
        for (const qortest::LogLine& line : log.lines()) {
            const size_t from = line.text.find("<DBTools>");
            // Cuts at the last " [ ", where the position suffix begins. The "UF[ " and "Child[ "
            // inside messages have no blank before the bracket and so do not match.
            if (line.level == level && from != std::string::npos)
                out.push_back(line.text.substr(from, line.text.rfind(" [ ") - from));
        }
        return out;
    }

    std::unique_ptr<CUFUtils> m_pUtils;
};

// Connected means that the node the link is left by is the one where the next component joins. A
// component that is alone in its shortcut is connected both ways, and isFirst then simply follows
// the direction: true when entered at the first node, false otherwise.
TEST_F(UFRelationshipTest, FirstLastAndSingleComponents)
{
    auto a = Route("a"), c = Route("c"), s = Route("s");
    const struct {
        const char* name;
        TLinkRoutingData* link;
        bool enteredAtFirst;
        const char* shortcut;
        bool isFirst, connected;
    } cases[] = {
        // b joins a at a's second node, the one a is left by when entered at its first.
        {"first, forward", a.get(), true, "U1", true, true},
        {"first, backward", a.get(), false, "U1", true, false},
        // b joins c at c's first node.
        {"last, backward", c.get(), false, "U1", false, true},
        {"last, forward", c.get(), true, "U1", false, false},
        {"single, forward", s.get(), true, "S", true, true},
        {"single, backward", s.get(), false, "S", false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const TAnswer got = Ask(*k.link, k.enteredAtFirst, k.shortcut);
        EXPECT_TRUE(got.result);
        EXPECT_EQ(got.isFirst, k.isFirst);
        EXPECT_EQ(got.connected, k.connected);
    }
}

TEST_F(UFRelationshipTest, LinksThatAreNoEndOfTheirShortcut)
{
    // U1 consists of a, b and c, so b is a component but at neither end, which gives a warning and
    // a false result.
    auto b = Route("b"), a = Route("a");
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Ask(*b, true, "U1").result);
        // The expected text has the shortcut's high half before its low half, but the child's low
        // half first. All are printed as signed ints.
        const uint64 u1 = Id("U1"), id = Id("b");
        EXPECT_EQ(Lines(log, pz::Log::eWarning),
                  std::vector<std::string>{"<DBTools><CUFUtils::GetLinkUFRelationship> Can't Find Child component in UF Link UF[ " +
                                           std::to_string(int(uint32(u1 >> 32))) + " : " + std::to_string(int(uint32(u1))) +
                                           " ], Child[ " + std::to_string(int(uint32(id))) + " : " +
                                           std::to_string(int(uint32(id >> 32))) + " ]"});
    }
    {
        qortest::ScopedCaptureLog log;
        // A shortcut without components is reported as an error, not as the warning above.
        EXPECT_FALSE(Ask(*a, true, "U0").result);
        const uint64 u0 = Id("U0");
        EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"UF Link With 0 components: " +
                                                            std::to_string(int(uint32(u0 >> 32))) + ": " +
                                                            std::to_string(int(uint32(u0)))});
    }
    // A shortcut whose tile has no header reads as not available.
    uint64_t headerless = uint64(qttools::TTileIdOps::BuildID(1003, 500, 10)) << 32 | 1;
    bool isFirst = false, connected = false;
    EXPECT_FALSE(m_pUtils->GetLinkUFRelationship(*a, true, headerless, isFirst, connected));
}

// Above level 4 the link's own shortcut flag byte answers: 0x01 first, 0x04 last, 0x02 the
// first's neighbour at its first node, 0x08 the last's neighbour at its second node.
TEST_F(UFRelationshipTest, FlagByteAboveLevelFour)
{
    // 0x05 is first and last at once, so it is connected both ways. 0x01 alone has its neighbour
    // at the second node and connects when entered at the first; adding 0x02 (0x03) turns that
    // round. Likewise 0x04 connects when entered at the second node and 0x0C when entered at the
    // first. 0x00 and 0x0A have neither end bit, so the call fails, and their last two columns are
    // not checked.
    const struct {
        uint8 flags;
        bool enteredAtFirst, result, isFirst, connected;
    } cases[] = {
        {0x05, true, true, true, true},   {0x05, false, true, false, true},  {0x01, true, true, true, true},
        {0x01, false, true, true, false}, {0x03, true, true, true, false},   {0x03, false, true, true, true},
        {0x04, true, true, false, false}, {0x04, false, true, false, true},  {0x0C, true, true, false, true},
        {0x0C, false, true, false, false}, {0x00, true, false, false, false}, {0x0A, true, false, false, false},
    };
    auto link = Route("a");
    // With class 5 the byte decides even though U1 is still passed: a is U1's first component, yet
    // 0x04 makes it the last.
    link->nbRoadClass = 5;
    for (const auto& k : cases) {
        // Gives each row its own number, e.g. 0x05 entered at the first node is 11.
        SCOPED_TRACE(int(k.flags) * 2 + int(k.enteredAtFirst));
        link->nbUFRefLow = k.flags;
        qortest::ScopedCaptureLog log;
        const TAnswer got = Ask(*link, k.enteredAtFirst, "U1");
        EXPECT_EQ(got.result, k.result);
        if (!k.result) {
            ASSERT_EQ(Lines(log, pz::Log::eWarning).size(), 1u);
            EXPECT_NE(Lines(log, pz::Log::eWarning)[0].find("Can't Find UF Child component in UF Link UF[ "),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(got.isFirst, k.isFirst);
        EXPECT_EQ(got.connected, k.connected);
    }
}

TEST_F(UFRelationshipTest, ComponentListAndConnections)
{
    auto u1 = Route("U1"), b = Route("b");
    ASSERT_EQ(m_pUtils->ReadUFComponents(*u1), 3u);
    EXPECT_EQ((std::vector<uint64>(m_pUtils->m_components, m_pUtils->m_components + 3)),
              (std::vector<uint64>{Id("a"), Id("b"), Id("c")}));
    EXPECT_EQ(m_pUtils->ReadUFComponents(*Route("U0")), 0u);
    // b: a at its first node, c at its second.
    EXPECT_EQ(CUFUtils::FindConnection(*b, Id("a")), 0);
    // The result is an index into b's connections, where those of the second node follow the
    // nbConnStartCount ones of the first. -1 means no connection.
    EXPECT_EQ(CUFUtils::FindConnection(*b, Id("c")), int(b->nbConnStartCount));
    EXPECT_EQ(CUFUtils::FindConnection(*b, Id("d")), -1);
}

TEST_F(UFRelationshipTest, RefusedComponentBufferIsLogged)
{
    // A separate object is needed because the fixture's own already holds its buffer. It is
    // created before the faults start, so that only SetInfo meets them.
    std::unique_ptr<CUFUtils> owned(new CUFUtils);
    CUFUtils& utils = *owned;
    {
        qortest::ScopedCaptureLog log;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64));
        EXPECT_FALSE(utils.SetInfo(m_pTools.get()));
        EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"Failed to allocate 64 bytes for storing UF Components"});
    }
    auto a = Route("a");
    uint64_t id = Id("U1");
    bool isFirst = false, connected = false;
    EXPECT_FALSE(utils.GetLinkUFRelationship(*a, true, id, isFirst, connected));
    // Nor does a link's own flag byte answer, nor a component list come back.
    a->nbRoadClass = 5;
    // 0x05 answers true in the flag byte test, so the refusal here comes from the missing buffer.
    a->nbUFRefLow = 0x05;
    EXPECT_FALSE(utils.GetUfLinkUFRelationship(*a, true, isFirst, connected));
    // Differs from 0, which stands for a shortcut that was read and has no components.
    EXPECT_EQ(utils.ReadUFComponents(*Route("U1")), 0xFFFFFFFFu);
    // The buffer is taken once, on the first call that gets it.
    ASSERT_TRUE(utils.SetInfo(m_pTools.get()));
    // With faults from one byte up, a second allocation in SetInfo would make it fail.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_TRUE(utils.SetInfo(m_pTools.get()));
}

} // namespace UFUtils_test
} // namespace
