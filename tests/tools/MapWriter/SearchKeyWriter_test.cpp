// The writer's search keys beside the reader's normalisation of the same text: a key the writer
// files a name under is the text the search makes of the name when it is typed.
#include <MapWriter/SearchKeyWriter.h>

#include <Platform/Strings/Normalize.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace searchkeywriter_test {

// The reader's form of one piece: folded, contracted and trimmed as the search does.
std::u16string ReaderKey(const std::u16string& piece)
{
    std::u16string s = piece;
    s.push_back(0);
    pz::wcs_normalize(&s[0], false);
    s.resize(s.find(char16_t(0)));
    const auto trimmed = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200E || c == 0x200F;
    };
    size_t begin = 0, end = s.size();
    while (begin < end && trimmed(s[begin]))
        ++begin;
    while (end > begin && trimmed(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

std::string Hex(const std::u16string& s)
{
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        std::snprintf(buf, sizeof buf, "%04X ", unsigned(c));
        out += buf;
    }
    return out;
}

TEST(SearchKeyWriter, NamesWithDiacriticsCaseAndLigaturesKeyAsTheSearchNormalises)
{
    struct Case {
        const char16_t* piece;
        const char16_t* key;
    };
    const Case cases[] = {
        {u"Quell", u"qull"},
        {u"QUELL", u"qull"},
        {u"quell", u"qull"},
        {u"Straße", u"strase"},
        {u"STRASSE", u"strase"},
        {u"Œuvre", u"ouvre"},
        {u"oeuvre", u"ouvre"},
        {u"Ægir", u"agir"},
        {u"Ĳssel", u"isel"},
        {u"Ä", u"a"},
        {u"ä", u"a"},
        {u"å", u"a"},
        {u"Åland", u"aland"},
        {u"Bär", u"bar"},
        {u"BAER", u"bar"},
        {u"Müller", u"muller"},
        {u"Mueller", u"muller"},
        {u"Øresund", u"oresund"},
        {u"Łódź", u"lodz"},
        {u"Þingvellir", u"tingvellir"},
        {u"Ðakovo", u"dakovo"},
        {u"ǅ", u""},
        {u"Ǣ", u"a"},
        {u"İstanbul", u"istanbul"},
        {u"Ḍhaka", u"dhaka"},
        // A combining mark is a space, as punctuation is.
        {u"Ẹ̀kiti", u"e kiti"},
        {u"l'Isle", u"l isle"},
        {u"\u00ABNord\u00BB", u"nord"},
        // Ligatures above U+1FFF are kept as typed, by the key and the query alike.
        {u"\uFB01eld", u"\uFB01eld"},
        {u"Ka\uFB00ee", u"ka\uFB00ee"},
        {u"\u6771\u4EAC", u"\u6771\u4EAC"},
        {u"\u200ERiga\u200F", u"riga"},
        {u"sss", u"ss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.piece));
        std::u16string key;
        ASSERT_TRUE(mapwriter::SearchKey(c.piece, key));
        EXPECT_EQ(Hex(key), Hex(c.key));
        EXPECT_EQ(Hex(key), Hex(ReaderKey(c.piece)));
    }
}

// Every Latin unit the writer folds, and a run of units above U+1FFF, between two letters that
// make no digraph with anything: the writer's fold is the reader's, unit by unit.
TEST(SearchKeyWriter, EveryFoldedUnitFoldsAsTheReaderFolds)
{
    std::vector<std::pair<char16_t, char16_t>> ranges = {{0x0001, 0x036F}, {0x1E00, 0x1EFF}, {0x2000, 0x20FF},
                                                         {0xFB00, 0xFB06}};
    size_t folded = 0;
    for (const auto& r : ranges)
        for (char32_t c = r.first; c <= r.second; ++c) {
            const std::u16string piece = {u'x', char16_t(c), u'x'};
            std::u16string key;
            if (!mapwriter::SearchKey(piece, key))
                continue;
            ++folded;
            EXPECT_EQ(Hex(key), Hex(ReaderKey(piece))) << "unit " << Hex(std::u16string(1, char16_t(c)));
        }
    // The whole of Basic Latin, Latin-1 and Latin Extended-A at least.
    EXPECT_GT(folded, 0x180u + 0x100u);
}

TEST(SearchKeyWriter, NamesCutAtTheSearchSeparatorsAndOtherScriptsRefused)
{
    std::vector<std::u16string> keys;
    ASSERT_TRUE(mapwriter::SearchKeys(u" Quell-Straße (Süd), 12/3 ", keys));
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"qull", u"strase", u"sud", u"12", u"3"}));
    ASSERT_TRUE(mapwriter::SearchKeys(u" ,;- ", keys));
    EXPECT_TRUE(keys.empty());
    // A Greek letter, an IPA letter and a hooked letter the writer cannot fold: no keys at all.
    for (const char16_t* name : {u"Αθήνα", u"Nord \u0253ay", u"\u0180ad"}) {
        keys = {u"kept"};
        EXPECT_FALSE(mapwriter::SearchKeys(name, keys));
        EXPECT_TRUE(keys.empty());
    }
}

} // namespace searchkeywriter_test
} // namespace
