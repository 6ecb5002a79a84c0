/*
 * Covers three separate things: an ISO code held as text and as a packed integer, the search for a
 * text at the start of a name's words, and the shared country resource obtained through a
 * callback. The tests need no map or file, as they build their inputs in place.
 */
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace CountryData_test {

namespace {

class CountryDataTest : public qortest::PlatformTest {
};

TEST_F(CountryDataTest, IsoCodeKeepsTextAndPackedFormTogether)
{
    const struct {
        unsigned packed;
        const char* text;
        unsigned kept;
    } fromPacked[] = {
        {0x554544, "DEU", 0x554544},     // D in the low byte
        {0x41554544, "DEU", 0x41554544}, // the packed form is kept; the fourth byte is no letter
        {0x550044, "D", 0x550044},       // the text ends at the first zero byte
        {0xFFFFFFFFu, "ZZZ", 0x5A5A5A},  // an unknown country id
        {0, "", 0},
    };
    for (const auto& c : fromPacked) {
        const TFixedSizeIso<3> code(c.packed);
        EXPECT_EQ(std::string(code.GetText()), c.text) << std::hex << c.packed;
        EXPECT_EQ(code.GetPacked(), c.kept) << std::hex << c.packed;
    }
    // A, U and T are 0x41, 0x55 and 0x54 from the low byte up; the two-letter code packs the same
    // way into two bytes.
    EXPECT_EQ(TFixedSizeIso<3>("AUT").GetPacked(), 0x545541u);
    EXPECT_EQ(TFixedSizeIso<2>("AT").GetPacked(), 0x5441u);
    // Too short, too long, empty and null give the same result: an empty code and one assertion.
    // The cast is needed because a bare nullptr has another type than the texts, and the list's
    // type could not be deduced.
    for (const char* wrong : {"AT", "AUTS", "", static_cast<const char*>(nullptr)}) {
        qortest::ScopedCaptureLog log;
        const TFixedSizeIso<3> code(wrong);
        EXPECT_EQ(code.GetPacked(), 0u) << (wrong ? wrong : "null");
        EXPECT_EQ(std::string(code.GetText()), "");
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 1u) << (wrong ? wrong : "null");
        EXPECT_NE(asserted[0].find("SetIsoFromString|false"), std::string::npos) << asserted[0];
    }
}

TEST_F(CountryDataTest, NameTokensMatchAtTheStartOfAWord)
{
    const CountryNameTranslationsTokens tokens(pz::StringA(u8"bundesrepublik deutschland \u00f6sterreich"));
    const struct {
        const char16_t* text;
        bool match;
    } rows[] = {
        {u"bundes", true},  {u"deutsch", true}, {u"\u00f6ster", true}, {u"republik", false},
        {u"land", false},   {u"xyz", false},    {u"deutschland", true}, {u"deutschlandx", false},
    };
    // "republik" and "land" occur only inside longer words, so they do not match. "deutschlandx"
    // begins at a word but runs past its end.
    for (const auto& r : rows)
        EXPECT_EQ(tokens.CheckPartialMatch(pz::StringW(r.text)), r.match) << pz::StringA(r.text).GetString();
}

TEST_F(CountryDataTest, SharedInstanceComesFromTheCreateCallback)
{
    // Holds only while no callback is installed, so a test that sets one has to remove it again.
    EXPECT_FALSE(CCountryDataResource::GetInstance()) << "no callback installed";
    const pz::shared_ptr<CCountryDataResource> made = pz::make_shared<CCountryDataResource>();
    ASSERT_TRUE(made);
    int calls = 0;
    // The callback refers to the local counter, so it must be removed before this test returns. It
    // holds its own share of the resource.
    CCountryDataResource::SetCreateCallback([&calls, made]() {
        ++calls;
        return made;
    });
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), made.get());
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), made.get());
    // Two requests made two calls: the callback is asked each time and its answer is not kept.
    EXPECT_EQ(calls, 2);
    CCountryDataResource::RemoveCreateCallback();
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 2);
}

} // namespace

} // namespace CountryData_test
} // namespace
