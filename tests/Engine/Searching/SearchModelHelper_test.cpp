// The pieces of the conversion of results into landmarks: country codes of bracketed names, the
// order of CJK admin parts, the store and kind of a result's type, and extra-information lines.
#include "support/AssertionLines.h"
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/Searching/SearchModelHelper.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace SearchModelHelper_test {

using qorImpl::CLandmark;
using qorImpl::CString;

class Conversion : public qortest::FakeSdkTest {};

std::string Utf8(const pz::StringWBase& s) { return pz::StringA(s).GetPtr(); }
std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
std::vector<std::string> Extras(const CLandmark& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.GetExtraInfo().GetCount(); ++i)
        out.push_back(Utf8(*l.GetExtraInfo().GetItem(i)));
    return out;
}

TEST_F(Conversion, Iso3IsTheThreeLettersBeforeTheFirstClosingBracket)
{
    const struct {
        const char16_t* name;
        const char* code;
        bool asserted;
    } cases[] = {
        {u"Paris [FRA]", "FRA", false},
        {u"Springfield [Illinois; USA] [CAN]", "USA", false},
        {u"ab]", "ZZZ", false},          // "]" at position 2
        {u"]FRA]", "ZZZ", false},        // the first one counts
        {u"no brackets", "ZZZ", false},
        {u"", "ZZZ", false},
        {u"Köln [DEÜ]", "", true},       // not three bytes
        {u"東京 [日本国]", "", true},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        pz::StringW name(c.name);
        const std::string before = Utf8(name);
        EXPECT_STREQ(CSearchModelHelper::GetIso3(name).GetText(), c.code) << Utf8(name);
        EXPECT_EQ(Utf8(name), before) << "taken by value";
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        if (c.asserted) {
            ASSERT_EQ(asserted.size(), 1u) << before;
            EXPECT_NE(asserted[0].find("|false"), std::string::npos) << asserted[0];
        } else {
            EXPECT_TRUE(asserted.empty()) << before;
        }
    }
}

TEST_F(Conversion, ReverseAdminTurnsTheBracketedCjkPartsAround)
{
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"東京; 大阪", u"東京; 大阪"},                                   // no brackets
        {u"Main [Berlin; Mitte; DEU]", u"Main [Berlin; Mitte; DEU]"},   // Latin only
        {u"駅 [東京; 港区; 芝]", u"駅 [芝; 港区; 東京]"},
        {u"駅 [東京; 港区; 芝] [a; b] [大; 小]", u"駅 [芝; 港区; 東京] [a; b] [小; 大]"},
        // Brackets pair in order of appearance, whichever they are.
        {u"x ]東京; 芝[ y", u"x ]芝; 東京[ y"},
        {u"x ]a; b] [東; 西[", u"x ]a; b] [西; 東["},
        {u"駅 [東京; 芝", u"駅 [東京; 芝"},                               // no closing bracket
        {u"[東京;芝]", u"[東京;芝]"},                                     // no "; " separator
        {u"[東京; ]", u"[; 東京]"},
    };
    for (const auto& c : cases) {
        pz::StringW text(c.in);
        CSearchModelHelper::ReverseAdmin(text);
        EXPECT_EQ(Utf8(text), Utf8(pz::StringW(c.out))) << Utf8(pz::StringW(c.in));
    }
}

TEST_F(Conversion, ReverseAdminOfARangeKeepsTheLengthAndTheOutside)
{
    const struct {
        const char16_t* in;
        int begin, end;
        const char16_t* out;
    } cases[] = {
        {u"[AA; B]", 1, 6, u"[B; AA]"},
        {u"[A; BB; CCC]x", 1, 11, u"[CCC; BB; A]x"},
        {u"[A; B; C]", 1, 5, u"[B; A; C]"},   // only the range
        {u"A;B", 0, 3, u"A;B"},               // no separator
        {u"A; B", 0, 2, u"A; B"},             // the separator reaches beyond the range
        {u"A; B; ", 0, 6, u"; B; A"},          // an empty last part
        {u"A; B", -1, 4, u"A; B"},            // a range outside the text
        {u"A; B", 0, 9, u"A; B"},
        {u"A; B", 3, 1, u"A; B"},
    };
    for (const auto& c : cases) {
        pz::StringW text(c.in);
        CSearchModelHelper::ReverseAdmin(text, c.begin, c.end);
        EXPECT_EQ(Utf8(text), Utf8(pz::StringW(c.out))) << Utf8(pz::StringW(c.in)) << " " << c.begin << ".." << c.end;
        EXPECT_EQ(text.GetLength(), pz::StringW(c.in).GetLength());
    }
}

TEST_F(Conversion, LocationTypeByTheRecordsTypeAndCategory)
{
    const int kStore2 = 2 << 27, kStore3 = 3 << 27, kStore4 = 4 << 27, kStore6 = 6 << 27;
    const struct {
        uint8 type;
        uint16 category;
        int store, kind;
    } cases[] = {
        {11, 5, kStore3, 3},  {12, 5, kStore3, 3},   {0, 5, kStore4, 1},   {3, 5, kStore4, 1},
        {6, 5, kStore4, 1},   {18, 11, kStore6, 5},  {18, 12, kStore6, 6}, {18, 13, kStore6, 7},
        {18, 14, kStore4, 1}, {18, 10, kStore4, 1},  {7, 5, kStore2, 1},   {8, 5, kStore2, 2},
        {100, 5, kStore2, 6}, {101, 5, kStore2, 5},  {102, 5, kStore2, 0}, {103, 5, kStore2, 0},
        {255, 5, kStore2, 0}, {9, 5, kStore2, 8},    {13, 5, kStore2, 8},  {104, 5, kStore2, 8},
    };
    for (const auto& c : cases) {
        TLocationData record;
        record.m_kind = c.type;
        record.m_objectType = c.category;
        CSearchResults::ItemPOI item;
        item.m_pLocation = &record;
        CLandmark landmark;
        CSearchModelHelper::SetLocationType(item, &landmark, 0xFF);
        EXPECT_EQ(landmark.m_nLandmarkId, int(c.category)) << int(c.type);
        EXPECT_EQ(landmark.m_nLandmarkStoreId, c.store) << int(c.type) << "/" << c.category;
        EXPECT_EQ(landmark.m_nLocationType, c.kind) << int(c.type) << "/" << c.category;
    }
    // The category is read unsigned and widened, and the store id is the store manager's.
    TLocationData record;
    record.m_kind = 11;
    record.m_objectType = 0xFFFF;
    CSearchResults::ItemPOI item;
    item.m_pLocation = &record;
    CLandmark landmark;
    CSearchModelHelper::SetLocationType(item, &landmark, 0);
    EXPECT_EQ(landmark.m_nLandmarkId, 0xFFFF);
    EXPECT_EQ(landmark.m_nLandmarkStoreId, qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapPois));
}

TEST_F(Conversion, ExtraFieldReplacesOrAppends)
{
    const CString key(u"xq_key = ", -1);
    setExtraField(nullptr, key, CString(u"v", -1), false); // nothing to write into

    CLandmark replaced;
    setExtraField(&replaced, key, CString(u"1", -1), false);
    setExtraField(&replaced, key, CString(u"2", -1), false);
    EXPECT_EQ(Extras(replaced), (std::vector<std::string>{"xq_key = 2"}));

    CLandmark appended;
    setExtraField(&appended, key, CString(u"1", -1), true);
    setExtraField(&appended, key, CString(u"2", -1), true);
    EXPECT_EQ(Extras(appended), (std::vector<std::string>{"xq_key = 1", "xq_key = 2"}));

    // Only the first line that begins with the key; an empty line and the key elsewhere do not count.
    CLandmark mixed;
    for (const char16_t* line : {u"", u"other xq_key = 0", u"xq_key = a", u"xq_key = b"})
        mixed.GetExtraInfo().AppendItem(CString(line, -1));
    setExtraField(&mixed, key, CString(u"c", -1), false);
    EXPECT_EQ(Extras(mixed), (std::vector<std::string>{"", "other xq_key = 0", "xq_key = c", "xq_key = b"}));
    // The value is text, never a format.
    setExtraField(&mixed, CString(u"%s = ", -1), CString(u"%d%n", -1), false);
    EXPECT_EQ(Extras(mixed).back(), "%s = %d%n");
}

TEST_F(Conversion, HelperStartsUninitialised)
{
    CSearchModelHelper helper;
    EXPECT_FALSE(helper.IsInitialized());
    helper.Initialize();
    EXPECT_TRUE(helper.IsInitialized());
}

} // namespace SearchModelHelper_test
} // namespace
