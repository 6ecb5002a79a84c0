// Bubble texts: lines at line breaks, "%%" icon references, gaps and dropped references.
#include <Sphere/Labels/BubbleText.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>

namespace {
namespace BubbleText_test {

using BubbleTextTest = qortest::PlatformTest;

std::u16string Str(const pz::StringW& s) { return s.GetString() ? std::u16string(s.GetString()) : std::u16string(); }

// One character per segment kind: text as itself in brackets, an icon as #n, a gap as _.
std::u16string Describe(const TBubbleLine& line)
{
    std::u16string out;
    for (const TBubbleSegment& s : line.m_segments) {
        if (s.m_iconIndex == TBubbleSegment::kText)
            out += u"[" + Str(s.m_text) + u"]";
        else if (s.m_iconIndex == TBubbleSegment::kGap)
            out += u"_";
        else
            out += u"#" + std::u16string(1, char16_t(u'0' + s.m_iconIndex));
    }
    return out;
}

TEST_F(BubbleTextTest, EmptyLinesAndRunsOfBreaksAreDropped)
{
    struct Case {
        const char16_t* text;
        pz::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"\n\nA\n\nB\n", {u"A", u"B"}},
        {u"\n\n\n", {}},
        {u"", {}},
        {u"one", {u"one"}},
        {u" \n x", {u" ", u" x"}},
    };
    for (const Case& c : cases) {
        pz::vector<pz::StringW> lines;
        bubbletext::SplitLines(c.text, lines);
        ASSERT_EQ(lines.size(), c.lines.size()) << std::string(c.text, c.text + std::u16string(c.text).size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(Str(lines[i]), c.lines[i]);
    }
    pz::vector<pz::StringW> none;
    bubbletext::SplitLines(nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(BubbleTextTest, ReferencesGiveIconsGapsOrNothing)
{
    struct Case {
        const char16_t* line;
        int icons;
        const char16_t* segments;
    };
    const Case cases[] = {
        {u"a%%x%%b", 1, u"[a]#0[b]"},         // not a number reads 0
        {u"a%%x%%b", 0, u"[a][b]"},           // no icons: the reference goes
        {u"%%-1%%", 0, u"_"},                 // a gap needs no icon
        {u"%%0%% 12 min", 1, u"#0[ 12 min]"}, // a duration after its icon
        {u"%%2%%%%1%%", 3, u"#2#1"},
        {u"%%3%%", 3, u""},                   // past the last icon
        {u"%%-2%%", 3, u""},
        {u"%% 1%%", 2, u"#1"},                // white space before the number, as strtol
        {u"%%1z%%", 2, u"#1"},                // trailing junk ignored
        {u"%%99999999999999999999%%", 3, u""}, // saturates, out of range
        {u"a%%1", 2, u"[a][1]"},              // an unclosed reference stays text
        {u"%%", 2, u""},
        {u"100%", 0, u"[100%]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(bubbletext::ParseLine(pz::StringW(c.line), c.icons)), std::u16string(c.segments))
            << std::string(c.line, c.line + std::u16string(c.line).size());
}

} // namespace BubbleText_test
} // namespace
