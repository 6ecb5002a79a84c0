// The checked formatter of prompt texts from voice bundles and translations: the expected
// conversions are filled in, any other text is dropped with one log line.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Engine/Navigation/SpeakTurnsFormat.h>

#include <gtest/gtest.h>

#include <string>

namespace {
namespace SpeakTurnsFormat_test {

using Shape = CSpeakTurnsFormat::EShape;

// Each 16-bit unit is cast to one char, so the result is faithful only for ASCII texts. The
// samples here stay within ASCII, which lets results be compared with plain literals and printed
// in failure messages.
std::string Narrow(const pz::StringW& s)
{
    std::string out;
    for (uint32 i = 0; i < s.GetLength(); ++i)
        out += char(s.GetString()[i]);
    return out;
}

class SpeakTurnsFormat : public qortest::PlatformTest {};

TEST_F(SpeakTurnsFormat, ExpectedConversionsAreFilledIn)
{
    struct TCase {
        const char16_t* format;
        Shape shape;
        const char* result;
    };
    // A doubled percent sign yields one literal sign and takes no argument, so "100%% %s" still
    // counts as one text. Both %d and %i are accepted for the integer shape.
    const TCase cases[] = {
        {u"follow the signposts towards %s", CSpeakTurnsFormat::eOneText, "follow the signposts towards A1"},
        {u"Take the exit %s.", CSpeakTurnsFormat::eOneText, "Take the exit A1."},
        {u"take the %s exit.", CSpeakTurnsFormat::eOneText, "take the A1 exit."},
        {u"%s", CSpeakTurnsFormat::eOneText, "A1"},
        {u"100%% %s", CSpeakTurnsFormat::eOneText, "100% A1"},
        {u"%d.", CSpeakTurnsFormat::eOneInteger, "-12."},
        {u"%i-th", CSpeakTurnsFormat::eOneInteger, "-12-th"},
        {u"Distance is %s, time is %s.", CSpeakTurnsFormat::eTwoTexts, "Distance is A1, time is 5 min."},
        {u"%s%s", CSpeakTurnsFormat::eTwoTexts, "A15 min"},
    };
    // One argument set serves all three shapes: the one-text cases use only the first entry, the
    // two-text cases use both in order, and the integer cases use the -12 passed beside them.
    // "%s%s" puts nothing between the two, hence "A15 min".
    const pz::StringW texts[2] = {pz::StringW(u"A1"), pz::StringW(u"5 min")};
    for (const TCase& c : cases) {
        // Starting from a filled string shows that the result replaces the old content instead of
        // being appended to it.
        pz::StringW out(u"stale");
        EXPECT_TRUE(CSpeakTurnsFormat::Format(pz::StringW(c.format), c.shape, texts, -12, out))
            << Narrow(pz::StringW(c.format));
        EXPECT_EQ(Narrow(out), c.result);
    }
    // An argument text with its own conversions is copied, never read as a format.
    pz::StringW out;
    // The format is scanned once and the argument is inserted as it is, so its %s, %n and %d reach
    // the result unchanged.
    EXPECT_TRUE(CSpeakTurnsFormat::FormatText(pz::StringW(u"towards %s"), pz::StringW(u"%s%n%d"), out));
    EXPECT_EQ(Narrow(out), "towards %s%n%d");
    EXPECT_TRUE(CSpeakTurnsFormat::FormatTexts(pz::StringW(u"%s/%s"), pz::StringW(u"a"), pz::StringW(u"b"), out));
    EXPECT_EQ(Narrow(out), "a/b");
    EXPECT_TRUE(CSpeakTurnsFormat::FormatNumber(pz::StringW(u"%d."), 2147483647, out));
    EXPECT_EQ(Narrow(out), "2147483647.");
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    EXPECT_TRUE(CSpeakTurnsFormat::FormatNumber(pz::StringW(u"%d."), -2147483647 - 1, out));
    EXPECT_EQ(Narrow(out), "-2147483648.");
    // A longer earlier text leaves nothing behind.
    EXPECT_TRUE(CSpeakTurnsFormat::FormatNumber(pz::StringW(u"%d"), 0, out));
    EXPECT_EQ(Narrow(out), "0");
}

TEST_F(SpeakTurnsFormat, OtherConversionsDropThePhraseWithOneLine)
{
    struct TCase {
        const char16_t* format;
        Shape shape;
    };
    // The conversions must match the shape exactly in number and kind. One too few, one too many,
    // a width, a length modifier or a lone percent sign at the end refuses the whole text, even
    // when a valid %s comes first.
    const TCase cases[] = {
        {u"follow the signposts", CSpeakTurnsFormat::eOneText},
        {u"towards %s %s", CSpeakTurnsFormat::eOneText},
        {u"towards %d", CSpeakTurnsFormat::eOneText},
        {u"towards %s %d", CSpeakTurnsFormat::eOneText},
        {u"towards %n%s", CSpeakTurnsFormat::eOneText},
        {u"towards %5s", CSpeakTurnsFormat::eOneText},
        {u"towards %ls", CSpeakTurnsFormat::eOneText},
        {u"towards %s%", CSpeakTurnsFormat::eOneText},
        {u"%s.", CSpeakTurnsFormat::eOneInteger},
        {u"%d%d.", CSpeakTurnsFormat::eOneInteger},
        {u"%x.", CSpeakTurnsFormat::eOneInteger},
        {u"%.", CSpeakTurnsFormat::eOneInteger},
        {u"Distance is %s.", CSpeakTurnsFormat::eTwoTexts},
        {u"Distance is %s, time is %s, %s", CSpeakTurnsFormat::eTwoTexts},
        {u"Distance is %s, time is %p", CSpeakTurnsFormat::eTwoTexts},
    };
    const pz::StringW texts[2] = {pz::StringW(u"A1"), pz::StringW(u"B2")};
    for (const TCase& c : cases) {
        // A fresh capture for each case keeps the count at one line per refused text, with nothing
        // carried over from the case before.
        qortest::ScopedCaptureLog log;
        pz::StringW out(u"stale");
        EXPECT_FALSE(CSpeakTurnsFormat::Format(pz::StringW(c.format), c.shape, texts, 3, out))
            << Narrow(pz::StringW(c.format));
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(log.lines().size(), 1u) << Narrow(pz::StringW(c.format));
    }
    // A shape that needs texts refuses a call without them.
    pz::StringW out;
    EXPECT_FALSE(CSpeakTurnsFormat::Format(pz::StringW(u"%s"), CSpeakTurnsFormat::eOneText, nullptr, 0, out));
}

TEST_F(SpeakTurnsFormat, ConversionsAfterManyPercentSignsAndMissingTexts)
{
    qortest::ScopedCaptureLog log;
    // The text is a pointer with a length and needs no terminator: a length of 2 takes "A1" and
    // leaves out the backspace and the x behind it.
    const CSpeakTurnsFormat::TText text{u"A1\bx", 2};
    pz::StringW out(u"stale");
    // Past the first few signs the conversions are still found and filled in.
    EXPECT_TRUE(CSpeakTurnsFormat::FormatText(u"1%% 2%% 3%% 4%% 5%% 6%% 7%% 8%% 9%% towards %s, 10%%", text, out));
    EXPECT_EQ(Narrow(out), "1% 2% 3% 4% 5% 6% 7% 8% 9% towards A1, 10%");
    // Percent signs pair up from the left: nine pairs give nine literal signs, and the odd one
    // left over begins the %s.
    EXPECT_TRUE(CSpeakTurnsFormat::FormatText(u"%%%%%%%%%%%%%%%%%%%s%%", text, out));
    EXPECT_EQ(Narrow(out), "%%%%%%%%%A1%");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(CSpeakTurnsFormat::FormatText(u"%%%%%%%%%%%%%%%%%%%d", text, out));
    EXPECT_TRUE(out.IsEmpty());
    // A prompt without the text (null) drops the phrase as an empty text does.
    out = u"stale";
    EXPECT_FALSE(CSpeakTurnsFormat::FormatText(static_cast<const char16_t*>(nullptr), text, out));
    EXPECT_TRUE(out.IsEmpty());
    // This capture spans the whole test, so the two lines belong to the two refusals: the %d
    // format and the null one.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(SpeakTurnsFormat, PairOfTextsThroughOneFormat)
{
    // The texts are parts of a longer text: only their units are taken.
    const CSpeakTurnsFormat::TText speech{u"S[eng-lat]kiel\bKiel", 14};
    const CSpeakTurnsFormat::TText written{u"Kiel\bS", 4};
    pz::StringW first(u"a longer stale text"), second(u"stale");
    {
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(CSpeakTurnsFormat::FormatTextPair(u"100%% towards %s.", speech, written, first, second));
        EXPECT_EQ(Narrow(first), "100% towards S[eng-lat]kiel.");
        EXPECT_EQ(Narrow(second), "100% towards Kiel.");
        // Besides testing a bare %s, this call leaves "Kiel" in both outputs, which the refusals
        // below must find unchanged.
        EXPECT_TRUE(CSpeakTurnsFormat::FormatTextPair(u"%s", written, written, first, second));
        EXPECT_EQ(Narrow(first), "Kiel");
        EXPECT_EQ(Narrow(second), "Kiel");
        EXPECT_TRUE(log.lines().empty());
    }
    // A format of another shape, or none, drops both with one line and leaves them as they were.
    const char16_t* bad[] = {u"towards %d", u"towards %s %s", u"towards", u"towards %s%", nullptr};
    for (const char16_t* format : bad) {
        qortest::ScopedCaptureLog one;
        // Unlike the single-text calls, which empty their output on refusal, the pair keeps the
        // earlier contents. A caller must therefore go by the return value, not by whether the
        // strings are empty.
        EXPECT_FALSE(CSpeakTurnsFormat::FormatTextPair(format, speech, written, first, second));
        EXPECT_EQ(Narrow(first), "Kiel");
        EXPECT_EQ(Narrow(second), "Kiel");
        EXPECT_EQ(one.lines().size(), 1u) << (format ? Narrow(pz::StringW(format)) : "null");
    }
}

} // namespace SpeakTurnsFormat_test
} // namespace
