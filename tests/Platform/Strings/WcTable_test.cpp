#include <Platform/Strings/StrOps.h>

#include <gtest/gtest.h>

namespace {
namespace WcTable_test {

namespace {

const uint16 kSpace = 0x20;

// ---------------------------------------------------------------------------------------------
// Entries block by block, written as literals so that the generator and the test cannot share
// one mistake.

struct FoldCase {
    uint16 unit;
    uint16 folded;
};

class WcTableEntries : public ::testing::TestWithParam<FoldCase> {};

TEST_P(WcTableEntries, HoldTheFoldedForm)
{
    EXPECT_EQ(pz::_wcTable[GetParam().unit], GetParam().folded) << std::hex << GetParam().unit;
}

INSTANTIATE_TEST_SUITE_P(
    BasicLatin, WcTableEntries,
    ::testing::Values(FoldCase{0x0000, kSpace}, FoldCase{0x0009, kSpace}, FoldCase{' ', ' '},
                      FoldCase{',', kSpace}, FoldCase{'-', kSpace}, FoldCase{'0', '0'}, FoldCase{'9', '9'},
                      FoldCase{'A', 'a'}, FoldCase{'Z', 'z'}, FoldCase{'a', 'a'}, FoldCase{'z', 'z'},
                      FoldCase{'@', kSpace}, FoldCase{'~', kSpace}, FoldCase{0x007F, kSpace}));

INSTANTIATE_TEST_SUITE_P(
    LatinExtended, WcTableEntries,
    ::testing::Values(
        // Symbols of Latin-1, the ordinal indicators and the signs of multiplication and division.
        FoldCase{0x00A0, kSpace}, FoldCase{0x00AA, kSpace}, FoldCase{0x00B5, kSpace}, FoldCase{0x00BF, kSpace},
        FoldCase{0x00D7, kSpace}, FoldCase{0x00F7, kSpace},
        // By decomposition or name.
        FoldCase{0x00C0, 'a'}, FoldCase{0x00C5, 'a'}, FoldCase{0x00E5, 'a'}, FoldCase{0x0105, 'a'},
        FoldCase{0x00C7, 'c'}, FoldCase{0x00D1, 'n'}, FoldCase{0x0150, 'o'}, FoldCase{0x0218, 's'},
        FoldCase{0x021A, 't'}, FoldCase{0x00DC, 'u'}, FoldCase{0x00FC, 'u'}, FoldCase{0x00FF, 'y'},
        // Ligatures and letters of their own.
        FoldCase{0x00C6, 'a'}, FoldCase{0x00E6, 'a'}, FoldCase{0x01E2, 'a'}, FoldCase{0x01FC, 'a'},
        FoldCase{0x0152, 'o'}, FoldCase{0x0153, 'o'}, FoldCase{0x0132, 'i'}, FoldCase{0x0133, 'i'},
        FoldCase{0x00D0, 'd'}, FoldCase{0x00F0, 'd'}, FoldCase{0x0110, 'd'}, FoldCase{0x0111, 'd'},
        FoldCase{0x00DE, 't'}, FoldCase{0x00FE, 't'}, FoldCase{0x00DF, 's'}, FoldCase{0x017F, 's'},
        FoldCase{0x0131, 'i'}, FoldCase{0x00D8, 'o'}, FoldCase{0x00F8, 'o'}, FoldCase{0x01FE, 'o'},
        FoldCase{0x0141, 'l'}, FoldCase{0x0142, 'l'}, FoldCase{0x0140, 'l'}, FoldCase{0x018E, 'e'},
        FoldCase{0x018F, 'e'}, FoldCase{0x01DD, 'e'}, FoldCase{0x021C, 'y'}, FoldCase{0x021D, 'y'},
        // Hook, stroke, bar.
        FoldCase{0x0181, 'b'}, FoldCase{0x0180, 'b'}, FoldCase{0x0197, 'i'}, FoldCase{0x01B5, 'z'},
        FoldCase{0x0244, 'u'},
        // Letters not based on one Latin letter, and the digraphs.
        FoldCase{0x0138, kSpace}, FoldCase{0x0149, kSpace}, FoldCase{0x014A, kSpace}, FoldCase{0x014B, kSpace},
        FoldCase{0x0186, kSpace}, FoldCase{0x0189, kSpace}, FoldCase{0x0190, kSpace}, FoldCase{0x0194, kSpace},
        FoldCase{0x01A9, kSpace}, FoldCase{0x01B1, kSpace}, FoldCase{0x01B7, kSpace}, FoldCase{0x01C4, kSpace},
        FoldCase{0x01C5, kSpace}, FoldCase{0x01CC, kSpace}, FoldCase{0x01F1, kSpace}, FoldCase{0x01F2, kSpace},
        FoldCase{0x01F3, kSpace},
        // IPA.
        FoldCase{0x0253, 'b'}, FoldCase{0x0259, 'e'}, FoldCase{0x025A, 'e'}, FoldCase{0x0268, 'i'},
        FoldCase{0x0272, 'n'}, FoldCase{0x0282, 's'}, FoldCase{0x0290, 'z'}, FoldCase{0x02A0, 'q'},
        FoldCase{0x0250, kSpace}, FoldCase{0x0254, kSpace},
        // Modifier letters and combining marks.
        FoldCase{0x02B0, kSpace}, FoldCase{0x0301, kSpace}, FoldCase{0x0308, kSpace}, FoldCase{0x036F, kSpace},
        // Latin Extended Additional, with the gap 1E9B-1E9F and the tail past 1EF9.
        FoldCase{0x1E00, 'a'}, FoldCase{0x1E0C, 'd'}, FoldCase{0x1E9A, 'a'}, FoldCase{0x1EA0, 'a'},
        FoldCase{0x1EA1, 'a'}, FoldCase{0x1EA4, 'a'}, FoldCase{0x1EB8, 'e'}, FoldCase{0x1EBF, 'e'},
        FoldCase{0x1EF9, 'y'}, FoldCase{0x1E9E, kSpace}, FoldCase{0x1EFA, kSpace}));

INSTANTIATE_TEST_SUITE_P(
    GreekAndCyrillic, WcTableEntries,
    ::testing::Values(
        FoldCase{0x03B1, 0x03B1}, FoldCase{0x03C1, 0x03C1}, FoldCase{0x03C3, 0x03C3}, FoldCase{0x03C9, 0x03C9},
        FoldCase{0x0391, 0x03B1}, FoldCase{0x03A9, 0x03C9}, FoldCase{0x0386, 0x03B1}, FoldCase{0x038F, 0x03C9},
        FoldCase{0x0390, 0x03B9}, FoldCase{0x03AB, 0x03C5}, FoldCase{0x03C2, 0x03C3}, FoldCase{0x03D0, 0x03B2},
        FoldCase{0x03D1, 0x03B8}, FoldCase{0x03D2, 0x03C5}, FoldCase{0x03D4, 0x03C5}, FoldCase{0x03D5, 0x03C6},
        FoldCase{0x03D6, 0x03C0}, FoldCase{0x03F0, 0x03BA}, FoldCase{0x03F1, 0x03C1}, FoldCase{0x03F2, 0x03C3},
        FoldCase{0x03F4, 0x03B8}, FoldCase{0x03F5, 0x03B5}, FoldCase{0x03F9, 0x03C3}, FoldCase{0x037E, kSpace},
        FoldCase{0x0384, kSpace},
        FoldCase{0x1F00, 0x03B1}, FoldCase{0x1FB6, 0x03B1}, FoldCase{0x1FBC, 0x03B1}, FoldCase{0x1F20, 0x03B7},
        FoldCase{0x1FC6, 0x03B7}, FoldCase{0x1FE4, 0x03C1}, FoldCase{0x1FEC, 0x03C1}, FoldCase{0x1FBE, 0x03B9},
        FoldCase{0x1FBD, kSpace}, FoldCase{0x1FFE, kSpace},
        FoldCase{0x0430, 0x0430}, FoldCase{0x0438, 0x0438}, FoldCase{0x043A, 0x043A}, FoldCase{0x044F, 0x044F},
        FoldCase{0x0410, 0x0430}, FoldCase{0x042F, 0x044F}, FoldCase{0x0400, 0x0435}, FoldCase{0x0401, 0x0435},
        FoldCase{0x0451, 0x0435}, FoldCase{0x0419, 0x0438}, FoldCase{0x0439, 0x0438}, FoldCase{0x040D, 0x0438},
        FoldCase{0x048A, 0x0438}, FoldCase{0x048B, 0x0438}, FoldCase{0x0403, 0x0433}, FoldCase{0x0407, 0x0456},
        FoldCase{0x040C, 0x043A}, FoldCase{0x040E, 0x0443}, FoldCase{0x0452, 0x0452}, FoldCase{0x045F, 0x045F},
        FoldCase{0x0402, 0x0452}, FoldCase{0x0492, 0x0433}, FoldCase{0x0494, 0x0433}, FoldCase{0x0496, 0x0436},
        FoldCase{0x049A, 0x043A}, FoldCase{0x049C, 0x043A}, FoldCase{0x049E, 0x043A}, FoldCase{0x04A2, 0x043D},
        FoldCase{0x04B0, 0x04AF}, FoldCase{0x04B2, 0x0445}, FoldCase{0x04AF, 0x04AF}, FoldCase{0x04D9, 0x04D9},
        FoldCase{0x0460, kSpace}, FoldCase{0x0483, kSpace}, FoldCase{0x0489, kSpace}, FoldCase{0x0500, kSpace},
        FoldCase{0x052F, kSpace}));

INSTANTIATE_TEST_SUITE_P(
    OtherScripts, WcTableEntries,
    ::testing::Values(
        FoldCase{0x0531, 0x0561}, FoldCase{0x0556, 0x0586}, FoldCase{0x0561, 0x0561}, FoldCase{0x0589, kSpace},
        FoldCase{0x05D0, 0x05D0}, FoldCase{0x05EA, 0x05EA}, FoldCase{0x05B0, kSpace},
        FoldCase{0x0621, 0x0621}, FoldCase{0x0627, 0x0627}, FoldCase{0x064A, 0x064A}, FoldCase{0x0622, 0x0627},
        FoldCase{0x0623, 0x0627}, FoldCase{0x0625, 0x0627}, FoldCase{0x0624, 0x0648}, FoldCase{0x0626, 0x064A},
        FoldCase{0x06C2, 0x06C1}, FoldCase{0x06D3, 0x06D2}, FoldCase{0x06A9, 0x06A9}, FoldCase{0x064B, kSpace},
        FoldCase{0x060C, kSpace}, FoldCase{0x0660, '0'}, FoldCase{0x0663, '3'}, FoldCase{0x06F9, '9'},
        FoldCase{0x0710, kSpace}, FoldCase{0x0780, 0x0780}, FoldCase{0x07A5, 0x07A5}, FoldCase{0x07A6, kSpace},
        FoldCase{0x0905, 0x0905}, FoldCase{0x0939, 0x0939}, FoldCase{0x0929, 0x0928}, FoldCase{0x0931, 0x0930},
        FoldCase{0x0934, 0x0933}, FoldCase{0x0958, 0x0915}, FoldCase{0x095F, 0x092F}, FoldCase{0x093E, kSpace},
        FoldCase{0x0966, '0'}, FoldCase{0x096F, '9'}, FoldCase{0x09DC, 0x09A1}, FoldCase{0x09DF, 0x09AF},
        FoldCase{0x09E9, '3'}, FoldCase{0x0A33, 0x0A32}, FoldCase{0x0A36, 0x0A38}, FoldCase{0x0A5E, 0x0A2B},
        FoldCase{0x0AEF, '9'}, FoldCase{0x0B5C, 0x0B21}, FoldCase{0x0B94, 0x0B92}, FoldCase{0x0BE7, '1'},
        FoldCase{0x0C85, kSpace}, FoldCase{0x0C86, 0x0C86}, FoldCase{0x0D85, 0x0D85}, FoldCase{0x0DC6, 0x0DC6},
        FoldCase{0x0E01, 0x0E01}, FoldCase{0x0E31, kSpace}, FoldCase{0x0E50, '0'}, FoldCase{0x0E48, kSpace},
        FoldCase{0x0E81, 0x0E81}, FoldCase{0x0ED5, '5'}, FoldCase{0x0F43, 0x0F42}, FoldCase{0x0F69, 0x0F40},
        FoldCase{0x0F40, 0x0F40}, FoldCase{0x0F22, '2'}, FoldCase{0x0F71, kSpace}, FoldCase{0x1026, 0x1025},
        FoldCase{0x1040, '0'}, FoldCase{0x102B, kSpace}, FoldCase{0x10A0, 0x10D0}, FoldCase{0x10C5, 0x10F5},
        FoldCase{0x10D0, 0x10D0}, FoldCase{0x1100, 0x1100}, FoldCase{0x11F9, 0x11F9}, FoldCase{0x11FA, kSpace},
        FoldCase{0x1200, 0x1200}, FoldCase{0x135F, kSpace}, FoldCase{0x13A0, kSpace}, FoldCase{0x16A0, kSpace},
        FoldCase{0x1780, 0x1780}, FoldCase{0x17E3, '3'}, FoldCase{0x1820, kSpace}, FoldCase{0x1A00, 0x1A00},
        FoldCase{0x1A17, kSpace}, FoldCase{0x1B06, 0x1B05}, FoldCase{0x1B12, 0x1B11}, FoldCase{0x1B07, 0x1B07},
        FoldCase{0x1B59, '9'}, FoldCase{0x1D00, kSpace}, FoldCase{0x1DFF, kSpace}));

// ---------------------------------------------------------------------------------------------
// Whole-table properties.

TEST(WcTable, FoldedFormsAreThemselvesKept)
{
    // Folding twice must equal folding once, or two equal texts could compare unequal after
    // one of them was stored folded.
    for (unsigned c = 0; c < pz::kWcTableSize; ++c) {
        const uint16 f = pz::_wcTable[c];
        ASSERT_LT(f, pz::kWcTableSize) << std::hex << c;
        EXPECT_EQ(pz::_wcTable[f], f) << std::hex << c;
    }
}

TEST(WcTable, LatinLettersFoldToAsciiLetters)
{
    for (unsigned c = 0x00C0; c < 0x0250; ++c) {
        const uint16 f = pz::_wcTable[c];
        EXPECT_TRUE(f == kSpace || (f >= 'a' && f <= 'z')) << std::hex << c;
    }
}

TEST(WcTable, EveryDecimalDigitBlockMapsToAsciiDigits)
{
    const uint16 zeros[] = {0x0660, 0x06F0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66,
                            0x0CE6, 0x0D66, 0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x17E0, 0x1B50};
    for (uint16 zero : zeros)
        for (uint16 d = 0; d < 10; ++d)
            EXPECT_EQ(pz::_wcTable[zero + d], '0' + d) << std::hex << zero + d;
}

} // namespace

} // namespace WcTable_test
} // namespace
