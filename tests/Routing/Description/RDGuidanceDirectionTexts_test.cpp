// A guidance direction's short text through the map tools, from a translations resource written by
// the resource writer with the British English texts of the short-name ids.
#include <Routing/Description/RDGuidanceDirection.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/TranslatedMapTools.h"
#include "support/TranslationsResource.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RDGuidanceDirectionTexts_test {

using Direction = IRDGuidanceDirection::EDirection;

// Takes a plain number, so a case can use one beyond the text table, such as 30. Only the
// direction is written; the other fields stay as the default constructor left them.
CRDGuidanceDirection Of(uint32 direction)
{
    CRDGuidanceDirection d;
    d.m_eDirection = Direction(direction);
    return d;
}

std::string Utf8(const pz::StringWBase& text) { return QString::fromUtf16(text.GetString()).toStdString(); }

// The short-name texts of the resource, British English; 0x93E4B982 and 0x54B195D8 have none.
resourcewriter::TTranslations ShortNameTexts()
{
    // The spelling is mixed on purpose for the checks below: "bear left." has to come out as "Bear
    // left", while "Turn left" passes unchanged. The two escaped entries are the UTF-8 bytes of
    // U+00BB and U+00AB.
    std::vector<std::pair<uint32_t, std::string>> texts = {
        {0xEBAEE91Au, "Turn left"},      {0x3680C9DEu, "Turn sharp left"},
        {0x48AD4640u, "turn slightly left."}, {0x59D07587u, "bear left."},
        {0xD30E8ABBu, "go straight ahead."},  {0xE0949C9Cu, "bear right."},
        {0xCD51E303u, "turn slightly right."}, {0x8A849B69u, "Turn right"},
        {0x99EED325u, "Turn sharp right"},     {0xE908D801u, "Make a U-Turn"},
        {0xE9D92992u, "Continue on the roundabout"}, {0x41D7866Bu, "Take the exit"},
        {0xA80446A7u, "take the ferry."},      {0xA8CF3795u, "take the train."},
        {0xC6D9E12Eu, "\xc2\xbb"},             {0x066A21B6u, "\xc2\xab"},
        {0x93E4B982u, ""},                     {0x54B195D8u, ""},
    };
    // Pairs compare by id first and the ids are distinct, so the order is by id alone: 0x066A21B6
    // moves from near the end to the front.
    std::sort(texts.begin(), texts.end());
    resourcewriter::TTranslations r;
    resourcewriter::TTranslation eng{"eng", "English - British", {}};
    // Ids and strings grow in the same pass, so a text belongs to the id at the same index. Empty
    // texts are pushed too; skipping one would shift the texts after it onto wrong ids.
    for (const auto& t : texts) {
        r.ids.push_back(t.first);
        eng.strings.push_back(t.second);
    }
    // The list takes a copy of the language, so this has to follow the loop that fills it.
    r.translations = {eng};
    return r;
}

class GuidanceShortName : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform comes up before the map tools are built and goes down after they are
        // released; keep TearDown the mirror image of this.
        qortest::PlatformTest::SetUp();
        m_pTexts.reset(new qortest::TranslatedMapTools(m_Scratch / "Translations.proto", ShortNameTexts(), "eng"));
        m_pTools = m_pTexts->Tools();
        // A fatal failure here makes gtest skip the test body, so the tests can use the pointer
        // without checking it.
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        // Obtained from m_pTexts and not deleted here, so it is cleared before the object it came
        // from goes.
        m_pTools = nullptr;
        m_pTexts.reset();
        qortest::PlatformTest::TearDown();
    }

    // Declared before m_pTexts, so it is destroyed after it.
    qortest::FileScratch m_Scratch;
    std::unique_ptr<qortest::TranslatedMapTools> m_pTexts;
    CDBTools* m_pTools = nullptr;
};

TEST_F(GuidanceShortName, TextUpperCasedWithoutTrailingDots)
{
    // The direction picks the text, not always through the id that GetDirectionLegacy returns: for
    // 4 that is 0x1007C084, which has no entry in this resource, yet "Turn left" is expected.
    const struct {
        uint32 direction;
        const char* before;
        const char* text;
    } cases[] = {
        {1, "", "Turn left"},          {4, "", "Turn left"},         {5, "", "Turn slightly left"},
        {6, "", "Bear left"},          {7, "", "Go straight ahead"}, {9, "", "Turn slightly right"},
        {13, "", "Turn right"},        {14, "", "Make a U-Turn"},    {15, "", "Continue on the roundabout"},
        {19, "", "Take the exit"},     {20, "", "Take the ferry"},   {21, "", "Take the train"},
        {23, "", "\xc2\xbb"},          {24, "", "\xc2\xab"},
        // A previous text is replaced; beyond 25 the name keeps it, upper-cased and trimmed.
        {12, "old", "Turn sharp right"}, {30, "keep me..", "Keep me"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        // A fresh capture for each case keeps one direction's assertion from being counted against
        // the next.
        qortest::ScopedCaptureLog log;
        pz::StringW name;
        name.SetString(c.before);
        Of(c.direction).GetShortName(name, m_pTools, 1);
        // Compared as UTF-8, so the two-byte literals for 23 and 24 match names of a single
        // character.
        EXPECT_EQ(Utf8(name), c.text);
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
}

TEST_F(GuidanceShortName, AnEmptyTextAsserts)
{
    // 0 and 16 have no English text; 27 keeps an empty name; without map tools there is no text.
    const struct {
        uint32 direction;
        bool tools;
    } cases[] = {{0, true}, {16, true}, {27, true}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        qortest::ScopedCaptureLog log;
        pz::StringW name;
        name.SetString("stale");
        // Beyond 25 the name keeps what it holds, so "stale" would survive as "Stale" and nothing
        // would assert. For 0, 16 and the case without tools it stays in place, which shows that
        // the call itself clears it.
        if (c.direction > 25)
            name.Empty();
        Of(c.direction).GetShortName(name, c.tools ? m_pTools : nullptr, 0);
        EXPECT_TRUE(name.IsEmpty());
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("|!sShortName.IsEmpty()"), std::string::npos) << lines[0];
    }
}

} // namespace RDGuidanceDirectionTexts_test
} // namespace
