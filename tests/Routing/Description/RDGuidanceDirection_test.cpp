// A guidance direction's side, legacy text id and short text. The short texts come from a
// translations resource written by the resource writer with the British English texts.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/TranslationsResource.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RDGuidanceDirection_test {

using Direction = IRDGuidanceDirection::EDirection;

CRDGuidanceDirection Of(uint32 direction)
{
    CRDGuidanceDirection d;
    d.m_direction = Direction(direction);
    return d;
}

using GuidanceDirection = qortest::PlatformTest;

TEST_F(GuidanceDirection, SenseOfEveryDirection)
{
    // 0 left, 1 right, 2 neither; the double turns 1 and 13 lean to no side.
    const uint32 expected[31] = {0, 2, 0, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1, 2, 1, 2,
                                 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (uint32 d = 0; d <= 30; ++d)
        EXPECT_EQ(Of(d).GetDirectionSense(), expected[d]) << "direction " << d;
}

TEST_F(GuidanceDirection, LegacyTextIds)
{
    const uint32 ids[26] = {0x93E4B982u, 0xCEF5349Fu, 0x3680C9DEu, 0xEBAEE91Au, 0x1007C084u, 0xBD10390Au, 0x59D07587u,
                            0x3DC6328Du, 0xE0949C9Cu, 0xE54D4979u, 0x8A849B69u, 0xE31EB0CCu, 0x99EED325u, 0x810DC9F7u,
                            0xE908D801u, 0x9E8E5292u, 0x0AF7E9F7u, 0x545BB62Cu, 0x54B195D8u, 0x41D7866Bu, 0x36430A87u,
                            0x65C49B75u, 0xC6D9E12Eu, 0xC6D9E12Eu, 0x066A21B6u, 0x066A21B6u};
    {
        qortest::ScopedCaptureLog log;
        for (uint32 d = 0; d < 26; ++d)
            EXPECT_EQ(Of(d).GetDirectionLegacy(), ids[d]) << "direction " << d;
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
    for (uint32 d : {26u, 30u}) {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Of(d).GetDirectionLegacy(), 0xEBAFF84Bu) << "direction " << d;
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("|false"), std::string::npos) << lines[0];
    }
}

TEST_F(GuidanceDirection, WaypointDirections)
{
    for (uint32 d = 0; d <= 27; ++d) {
        const CRDGuidanceDirection g = Of(d);
        EXPECT_EQ(g.IsDeparture(), d == 22 || d == 23) << d;
        EXPECT_EQ(g.IsDestination(), d == 24 || d == 25) << d;
        EXPECT_EQ(g.IsWaypoint(), d >= 22 && d <= 25) << d;
    }
}

std::string Utf8(const pz::StringWBase& text) { return QString::fromUtf16(text.GetString()).toStdString(); }

// Language utilities that answer texts from the strings reader.
class StringsLanguageUtils : public qortest::FakeIsoLanguageUtils {
public:
    explicit StringsLanguageUtils(const CProtoStrings& strings) : m_Strings(strings) {}
    const char16_t* GetString(uint32 id) const override { return m_Strings.GetString(id, true); }

private:
    const CProtoStrings& m_Strings;
};

// The short-name texts of the resource, British English; 0x93E4B982 and 0x54B195D8 have none.
resourcewriter::TTranslations ShortNameTexts()
{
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
    std::sort(texts.begin(), texts.end());
    resourcewriter::TTranslations r;
    resourcewriter::TTranslation eng{"eng", "English - British", {}};
    for (const auto& t : texts) {
        r.ids.push_back(t.first);
        eng.strings.push_back(t.second);
    }
    r.translations = {eng};
    return r;
}

class GuidanceShortName : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        const std::string path = m_Scratch / "Translations.proto";
        qortest::WriteTranslationsFile(path, ShortNameTexts());
        m_pStrings.reset(new qortest::FileProtoStrings(path));
        ASSERT_TRUE(m_pStrings->SetCurrentLanguage(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeDefault)));
        m_pUtils.reset(new StringsLanguageUtils(*m_pStrings));
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::make_shared<DBReader::CDBReader>(m_pUtils.get()));
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_pUtils.reset();
        m_pStrings.reset();
        qortest::PlatformTest::TearDown();
    }

    qortest::FileScratch m_Scratch;
    std::unique_ptr<qortest::FileProtoStrings> m_pStrings;
    std::unique_ptr<StringsLanguageUtils> m_pUtils;
    pz::shared_ptr<CDBTools> m_pTools;
};

TEST_F(GuidanceShortName, TextUpperCasedWithoutTrailingDots)
{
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
        qortest::ScopedCaptureLog log;
        pz::StringW name;
        name.SetString(c.before);
        Of(c.direction).GetShortName(name, m_pTools.get(), IRDRouteLinkAttributes::eDriveLeft);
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
        if (c.direction > 25)
            name.Empty();
        Of(c.direction).GetShortName(name, c.tools ? m_pTools.get() : nullptr, IRDRouteLinkAttributes::eDriveRight);
        EXPECT_TRUE(name.IsEmpty());
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("|!sShortName.IsEmpty()"), std::string::npos) << lines[0];
    }
}

} // namespace RDGuidanceDirection_test
} // namespace
