/*
 * Checks the converters between UTF-8, UTF-16 and UTF-32, the UTF-32 length and the wide decimal
 * parser. Tables drive the encoding and the lenient decoding, and a sweep sends code points
 * through the whole chain and back. The remaining tests fix the buffer contract, which differs by
 * converter: those between UTF-8 and UTF-16 convert all or nothing, while those to and from UTF-32
 * keep what fits. Guard values in the outputs reveal writes that should not happen.
 */
#include <Platform/Strings/Utf.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {
namespace Utf_test {

namespace {

// Builds from a count instead of a terminator, so zero units inside a decoded text are kept.
std::u16string U16(const char16_t* s, int n) { return std::u16string(s, s + n); }

// Encodings in both directions: every row converts to its bytes and back to its units.
struct EncodeCase {
    const char* name;
    std::u16string units;
    std::string bytes;
};

// The rows sit on the borders where the sequence length changes. U+20AC splits into the bits 0010,
// 000010 and 101100, giving E2 82 AC. A surrogate without its partner is encoded as three bytes of
// its own. The literal before "A" is split because a hex escape would otherwise take the A as
// another digit.
const EncodeCase kEncode[] = {
    {"Ascii", u"Az", "Az"},
    {"TwoByteMin", u"\u0080", "\xC2\x80"},
    {"EAcute", u"\u00E9", "\xC3\xA9"},
    {"TwoByteMax", u"\u07FF", "\xDF\xBF"},
    {"ThreeByteMin", u"\u0800", "\xE0\xA0\x80"},
    {"Euro", u"\u20AC", "\xE2\x82\xAC"},
    {"LastBmp", u"\uFFFF", "\xEF\xBF\xBF"},
    {"PairIsOneFourByteSequence", u"\U0001F600", "\xF0\x9F\x98\x80"},
    {"FirstSupplementary", u"\U00010000", "\xF0\x90\x80\x80"},
    {"LastCodePoint", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {"LoneHighKeepsItsOwnSequence", std::u16string{0xD83D, u'A'}, "\xED\xA0\xBD" "A"},
    {"LoneLowKeepsItsOwnSequence", std::u16string{0xDE00}, "\xED\xB8\x80"},
    {"ReversedPairIsTwoLoneSurrogates", std::u16string{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
    {"Mixed", u"a\u00E9\u20AC\U0001F600z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
};

// The test framework finds this by argument lookup and prints the row's name instead of its raw
// contents.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class UtfEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UtfEncode, Utf16ToUtf8)
{
    const EncodeCase& c = GetParam();
    char out[32];
    const int n = static_cast<int>(c.units.size());
    // The result leaves out the terminator. The assertion ends the test on a wrong count, before
    // the buffer is read as a terminated string.
    ASSERT_EQ(pz::utf16_to_utf8(c.units.data(), n, out, sizeof(out), true), static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::string(out), c.bytes);
    // A null output with size 0 measures, and must give the same count as the real conversion.
    EXPECT_EQ(pz::utf16_to_utf8(c.units.data(), n, nullptr, 0, true), static_cast<int>(c.bytes.size()));
}

TEST_P(UtfEncode, Utf8ToUtf16)
{
    const EncodeCase& c = GetParam();
    char16_t out[32];
    const int n = static_cast<int>(c.bytes.size());
    ASSERT_EQ(pz::utf8_to_utf16(c.bytes.data(), n, out, 32, true), static_cast<int>(c.units.size()));
    EXPECT_EQ(std::u16string(out), c.units);
    EXPECT_EQ(pz::utf8_to_utf16(c.bytes.data(), n, nullptr, 0, true), static_cast<int>(c.units.size()));
}

// The row names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, UtfEncode, ::testing::ValuesIn(kEncode),
                         [](const ::testing::TestParamInfo<EncodeCase>& i) { return std::string(i.param.name); });

// Every code point survives UTF-32 -> UTF-16 -> UTF-8 -> UTF-16 -> UTF-32.
TEST(UtfRoundTrip, EveryCodePoint)
{
    // Stops the sweep after five failures, as a broken converter would otherwise report over a
    // million.
    int failures = 0;
    // Zero is left out because the UTF-16 to UTF-8 step takes a zero unit as the end of its input.
    for (unsigned cp = 1; cp <= 0x10FFFF && failures < 5; ++cp) {
        // Surrogate values are not characters, and UTF-16 uses them as halves of pairs.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // Room for a pair and its terminator.
        char16_t w[3];
        char b[8];
        char16_t back[3];
        unsigned int out[2] = {0, 0};
        const int nw = pz::utf32_to_utf16(&cp, 1, w, 3);
        const int nb = pz::utf16_to_utf8(w, nw, b, sizeof(b), true);
        const int nback = pz::utf8_to_utf16(b, nb, back, 3, true);
        const int n32 = pz::utf16_to_utf32(back, nback, out, 2);
        const int expectBytes = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (nw != (cp > 0xFFFF ? 2 : 1) || nb != expectBytes || nback != nw || n32 != 1 || out[0] != cp) {
            ADD_FAILURE() << std::hex << "U+" << cp;
            ++failures;
        }
    }
}

TEST(Utf16ToUtf8, OutputMustLeaveRoomForTerminator)
{
    char out[8];
    // A count of 3 ends exactly at the text, while 10 relies on the terminator to stop. Both need
    // four bytes, so a size of 3 fails and leaves an empty string.
    for (int n : {3, 10}) {
        std::memset(out, 'x', sizeof(out));
        EXPECT_EQ(pz::utf16_to_utf8(u"abc", n, out, 3, true), 0) << n;
        EXPECT_EQ(out[0], 0);
    }
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 3, out, 4, true), 3);
    EXPECT_STREQ(out, "abc");
    // Without a terminator requested the room for one is still required, and none is written.
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 3, out, 3, false), 0);
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 3, out, 4, false), 3);
    EXPECT_EQ(out[3], 'x');
}

TEST(Utf16ToUtf8, SequenceCrossingTheEndFails)
{
    char out[8];
    // The text needs 1 + 2 bytes and a terminator. With one byte too few, even the 'a' that would
    // fit is given up.
    EXPECT_EQ(pz::utf16_to_utf8(u"a\u00E9", 2, out, 3, true), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(pz::utf16_to_utf8(u"\U0001F600", 2, out, 4, true), 0);
    EXPECT_EQ(pz::utf16_to_utf8(u"\U0001F600", 2, out, 5, true), 4);
}

TEST(Utf16ToUtf8, SizeZeroCountsAndWritesNothing)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 3, out, 0, true), 3);
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 0, out, 0, true), 0);
    // A negative count is treated as empty input, not as a request to measure up to the
    // terminator.
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", -1, out, 0, true), 0);
    // Size 0 must leave the buffer alone even though a valid pointer was passed.
    EXPECT_EQ(std::string(out, 4), "xxxx");
}

TEST(Utf16ToUtf8, StopsAtZeroUnitAndAtN)
{
    char out[16];
    EXPECT_EQ(pz::utf16_to_utf8(u"ab\0cd", 5, out, sizeof(out), true), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(pz::utf16_to_utf8(u"abcd", 2, out, sizeof(out), true), 2);
    EXPECT_STREQ(out, "ab");
    // A pair cut by n: the high half alone is all there is to convert.
    EXPECT_EQ(pz::utf16_to_utf8(u"\U0001F600", 1, out, sizeof(out), true), 3);
    EXPECT_STREQ(out, "\xED\xA0\xBD");
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(pz::utf16_to_utf8(u"abc", 0, out, sizeof(out), true), 0);
    // Empty input still gets its terminator when there is room.
    EXPECT_EQ(out[0], 0);
}

// The lenient decoder: what survives malformed input.
struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string units;
};

// Incomplete sequences vanish without a replacement character, while complete ones beyond the last
// code point become one U+FFFD: F4 90 80 80 would be 0x110000. Unlike the encoder, the decoder
// carries zero bytes through. Two surrogates encoded separately come out as two units, which
// together form a pair.
const DecodeCase kDecode[] = {
    {"LoneContinuationDropped", "\xA9", u""},
    {"StrayContinuationBetweenLetters", "a\xA9\xA9" "b", u"ab"},
    {"OpenSequenceAtEndDropped", "a\xE2\x82", u"a"},
    {"AsciiAbandonsOpenSequence", "\xE2\x82" "A", u"A"},
    {"LeadCutsOpenSequenceShort", "\xE2\x82\xC3\xA9", u"\u00E9"},
    {"ZeroBytesAreUnits", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    {"BeyondLastCodePoint", "\xF4\x90\x80\x80", u"\uFFFD"},
    {"FiveByteSequence", "\xF8\x88\x80\x80\x80" "z", u"\uFFFDz"},
    {"CesuPairDecodesToThePair", "\xED\xA0\xBD\xED\xB8\x80", u"\U0001F600"},
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class UtfDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UtfDecode, Lenient)
{
    const DecodeCase& c = GetParam();
    char16_t out[16];
    const int n = pz::utf8_to_utf16(c.bytes.data(), static_cast<int>(c.bytes.size()), out, 16, true);
    ASSERT_EQ(n, static_cast<int>(c.units.size()));
    EXPECT_EQ(U16(out, n), c.units);
    // The terminator is checked by index because a row may hold zero units of its own.
    EXPECT_EQ(out[n], 0);
}

INSTANTIATE_TEST_SUITE_P(Table, UtfDecode, ::testing::ValuesIn(kDecode),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

TEST(Utf8ToUtf16, UnitsAndTerminatorMustFit)
{
    char16_t out[8];
    out[0] = u'x';
    // Three units fit but their terminator does not, so the call fails and empties the output.
    EXPECT_EQ(pz::utf8_to_utf16("abc", 3, out, 3, true), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(pz::utf8_to_utf16("abc", 3, out, 4, true), 3);
    EXPECT_EQ(std::u16string(out), u"abc");
    // A pair needs two units besides the terminator.
    EXPECT_EQ(pz::utf8_to_utf16("\xF0\x9F\x98\x80", 4, out, 2, true), 0);
    EXPECT_EQ(pz::utf8_to_utf16("\xF0\x9F\x98\x80", 4, out, 3, true), 2);
    EXPECT_EQ(std::u16string(out), u"\U0001F600");
}

// The field decoder converts a text down in place: its bytes lie L + 2 bytes up the units' own
// buffer. Long ASCII runs must not overwrite bytes not yet read.
TEST(Utf8ToUtf16, InPlaceConversionDownTheSameBuffer)
{
    const struct {
        std::string bytes;
        std::u16string units;
    } texts[] = {
        {"English - British", u"English - British"},
        {"0123456789abcdef", u"0123456789abcdef"},
        {std::string(40, 'a') + "\xC3\xA9" + std::string(20, 'b'), std::u16string(40, u'a') + u"\u00E9" + std::u16string(20, u'b')},
        {"x", u"x"},
    };
    for (const auto& t : texts) {
        const int n = static_cast<int>(t.bytes.size());
        // With n input bytes, the output may take n + 1 units, or 2n + 2 bytes, and the input lies
        // at byte offsets n + 2 to 2n + 1. The two regions end together, so for n = 17 the input
        // at 19 to 35 is overwritten by output covering 0 to 35. Going one character at a time the
        // writes stay behind the reads, but a block written in one go could overtake them.
        std::vector<char16_t> buffer(2 * n + 4, u'x');
        char* bytes = reinterpret_cast<char*>(buffer.data()) + n + 2;
        std::memcpy(bytes, t.bytes.data(), t.bytes.size());
        // No input byte yields more than one unit, so n + 1 units are enough for the text and its
        // terminator.
        const int got = pz::utf8_to_utf16(bytes, n, buffer.data(), n + 1, true);
        ASSERT_EQ(got, static_cast<int>(t.units.size())) << t.bytes;
        EXPECT_EQ(std::u16string(buffer.data()), t.units) << t.bytes;
    }
}

TEST(Utf8ToUtf16, AsciiRunsStopWhereTheRoomEnds)
{
    // Long ASCII runs, alone or around multi-byte characters and an abandoned sequence, at every
    // size: the whole text and its terminator fit, or nothing is converted.
    const struct {
        std::string bytes;
        std::u16string units;
    } texts[] = {
        {"Northgate (East)\bS[eng-lat]\xC3\xA9t\xE2\x82" "A road \xF0\x9F\x98\x80 number 17",
         u"Northgate (East)\bS[eng-lat]\u00E9tA road \U0001F600 number 17"},
        {"Northgate (East 1)\bS[eng-lat]Northgate (East 1)", u"Northgate (East 1)\bS[eng-lat]Northgate (East 1)"},
        {"A0\bS[eng-lat]ay 0", u"A0\bS[eng-lat]ay 0"},
        {"0123456789abcdef\xC3\xA9", u"0123456789abcdef\u00E9"},
    };
    for (const auto& t : texts) {
        const int n = static_cast<int>(t.bytes.size());
        const int units = static_cast<int>(t.units.size());
        // Walking the size upward moves the end of the room through each run and each multi-byte
        // character.
        for (int size = 1; size <= units + 2; ++size) {
            // The extra element beyond the stated size acts as a guard.
            std::vector<char16_t> out(size + 1, u'x');
            const int got = pz::utf8_to_utf16(t.bytes.data(), n, out.data(), size, true);
            // The boundary is the unit count plus one for the terminator.
            if (size < units + 1) {
                EXPECT_EQ(got, 0) << t.bytes << " " << size;
                EXPECT_EQ(out[0], 0) << t.bytes << " " << size;
            } else {
                ASSERT_EQ(got, units) << t.bytes << " " << size;
                EXPECT_EQ(std::u16string(out.data()), t.units) << t.bytes << " " << size;
                EXPECT_EQ(out[size], u'x') << "nothing written past the room: " << t.bytes << " " << size;
            }
        }
        EXPECT_EQ(pz::utf8_to_utf16(t.bytes.data(), n, nullptr, 0, true), units) << t.bytes;
    }
}

TEST(Utf8ToUtf16, SizeZeroAndEmptyInputWriteNothing)
{
    char16_t out[2] = {u'x', u'x'};
    EXPECT_EQ(pz::utf8_to_utf16("abc", 3, out, 0, true), 3);
    EXPECT_EQ(pz::utf8_to_utf16("abc", 0, out, 0, true), 0);
    EXPECT_EQ(out[0], u'x');
    // With room available, a negative count yields an empty terminated string.
    EXPECT_EQ(pz::utf8_to_utf16("abc", -2, out, 2, true), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(Utf16ToUtf32, CombinesOnlyRealPairs)
{
    // A high surrogate followed by a low one gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 for
    // D83D DE00. In any other order the units pass through unchanged.
    struct {
        std::u16string in;
        std::vector<unsigned> out;
    } cases[] = {
        {std::u16string{0xD83D, 0xDE00}, {0x1F600}},
        {std::u16string{0xD83D, u'A'}, {0xD83D, 0x41}},
        {std::u16string{0xDE00, 0xD83D}, {0xDE00, 0xD83D}},
        {std::u16string{0xDBFF, 0xDFFF, u'z'}, {0x10FFFF, 0x7A}},
        {std::u16string{}, {}},
    };
    for (const auto& c : cases) {
        unsigned int out[8];
        const int n = pz::utf16_to_utf32(c.in.data(), static_cast<int>(c.in.size()), out, 8);
        // Guards the range, since a negative result would put its end before its start.
        EXPECT_EQ(std::vector<unsigned>(out, out + (n > 0 ? n : 0)), c.out);
    }
}

TEST(Utf16ToUtf32, LimitsAndNegativeCounts)
{
    unsigned int out[4] = {7, 7, 7, 7};
    // A full output ends the conversion with what was stored. The count of 2 tells the caller, and
    // nothing is written behind it.
    EXPECT_EQ(pz::utf16_to_utf32(u"abc", 3, out, 2), 2);
    EXPECT_EQ(out[2], 7u);
    // n ends between the halves of a pair: the high half stays alone.
    EXPECT_EQ(pz::utf16_to_utf32(u"\U0001F600", 1, out, 4), 1);
    EXPECT_EQ(out[0], 0xD83Du);
    // A negative count or size is reported as -1 here, where the UTF-8 converters treat a negative
    // count as empty.
    EXPECT_EQ(pz::utf16_to_utf32(u"abc", -1, out, 4), -1);
    EXPECT_EQ(pz::utf16_to_utf32(u"abc", 3, out, -1), -1);
}

TEST(Utf32ToUtf16, PairsAndTerminator)
{
    char16_t out[4] = {u'x', u'x', u'x', u'x'};
    const unsigned int smile[] = {0x1F600};
    // The result counts units, not characters, and excludes the terminator.
    EXPECT_EQ(pz::utf32_to_utf16(smile, 1, out, 4), 2);
    EXPECT_EQ(std::u16string(out, 3), (std::u16string{0xD83D, 0xDE00, 0}));

    // No unit of room left: no terminator.
    out[2] = u'x';
    EXPECT_EQ(pz::utf32_to_utf16(smile, 1, out, 2), 2);
    EXPECT_EQ(out[2], u'x');

    // A pair with one unit of room stops the conversion there.
    const unsigned int aSmile[] = {'a', 0x1F600, 'b'};
    // After the 'a' one unit is left. Half a pair is never written, so that unit takes the
    // terminator and 'b' is not reached.
    EXPECT_EQ(pz::utf32_to_utf16(aSmile, 3, out, 2), 1);
    EXPECT_EQ(std::u16string(out, 2), (std::u16string{u'a', 0}));

    // Values above 0x10FFFF become one U+FFFD each, and the largest one must not be mistaken for a
    // negative number or an end mark.
    const unsigned int tooLarge[] = {0x110000, 0xFFFFFFFFu};
    EXPECT_EQ(pz::utf32_to_utf16(tooLarge, 2, out, 4), 2);
    EXPECT_EQ(std::u16string(out), u"\uFFFD\uFFFD");

    out[0] = u'x';
    // No input still writes a terminator if there is room, whereas size 0 writes nothing.
    EXPECT_EQ(pz::utf32_to_utf16(smile, 0, out, 4), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = u'x';
    EXPECT_EQ(pz::utf32_to_utf16(smile, 1, out, 0), 0);
    EXPECT_EQ(out[0], u'x');
}

TEST(Utf32Len, CountsToTerminator)
{
    // The 'b' behind the zero must not be counted, and a text that begins at the zero has length
    // 0.
    const unsigned int text[] = {0x1F600, 'a', 0, 'b'};
    EXPECT_EQ(pz::utf32len(text), 2);
    EXPECT_EQ(pz::utf32len(text + 2), 0);
    EXPECT_EQ(pz::utf32len(nullptr), 0);
}

TEST(UtfWtoF, ParsesWideDecimal)
{
    EXPECT_DOUBLE_EQ(pz::wtof(u"3.25"), 3.25);
    EXPECT_DOUBLE_EQ(pz::WtoF(u"-12.5"), -12.5);
    EXPECT_DOUBLE_EQ(pz::wtof(u"7"), 7.0);
    // A null text parses as zero instead of being read.
    EXPECT_DOUBLE_EQ(pz::wtof(nullptr), 0.0);
}

} // namespace

} // namespace Utf_test
} // namespace
