#pragma once
// Map sign texts as the test maps carry them: U+0007-separated items, each its control word(s)
// and payload, with the spoken form the map stores beside the text (the reader hands it out as
// "P[<language>-<region>-<script>](" + spoken + ")"). Shared by the signpost tests and the fuzz
// seeds, so that the seeds are the records the tests' maps hold.
#include <cstdint>
#include <string>
#include <vector>

namespace qortest {

struct TSignpostSample {
    const char* name;
    std::u16string text, spoken;
    uint16_t scheme;
};

// One item: its control word (type, connection, ambiguity, column, row, layout) and payload.
inline std::u16string SignItem(uint32_t type, const std::u16string& payload, uint32_t connection = 0, uint32_t column = 1,
                               uint32_t row = 0)
{
    return std::u16string(1, char16_t(type | connection << 4 | column << 7 | row << 10)) + payload;
}

inline std::vector<TSignpostSample> SignpostSamples()
{
    const std::u16string sep(1, u'\u0007');
    // Layout 1: row 40 in the first word, column 9 in the second.
    const std::u16string layout1 = std::u16string{char16_t(1u | 40u << 7 | 1u << 13), char16_t(9)} + u"Hafen";
    return {
        {"three-destinations", SignItem(1, u"Ulm") + sep + SignItem(1, u"Augsburg") + sep + SignItem(1, u"M\u00fcnchen"),
         u"\u0014\u028alm\u0007\u0015a\u028aksb\u028ak", 1},
        {"route-numbers", SignItem(2, u"1A8", 1) + sep + SignItem(2, u"3E52", 1) + sep + SignItem(3, u"Nord"), u"", 0},
        {"towards-only", SignItem(3, u"Nord") + sep + SignItem(7, u"Exit 12"), u"\u0015\u025bksit", 2},
        {"pictograms", SignItem(6, u"12") + sep + SignItem(4, u"Zentrum") + sep + SignItem(5, u"Flughafen"), u"", 0},
        {"broken-items", SignItem(2, u"3") + sep + SignItem(2, u"XA1") + sep + SignItem(6, u"") + sep +
                             SignItem(6, u"123456789012345678901234567890") + sep + SignItem(1, u"") + sep,
         u"\u0013x", 9},
        {"layout-1", layout1 + sep + std::u16string(1, char16_t(1u | 1u << 13)), u"\u0014ha\u02d0fn\u0007\u0030x", 1},
    };
}

} // namespace qortest
