#include <MapWriter/SearchKeyWriter.h>

#include <QChar>
#include <QString>

namespace mapwriter {

namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kRefused = 0;

// Latin letters that decompose to no base letter, or to another than the search files them
// under: ligatures to their first letter, the barred, stroked and dotless ones to their letter.
struct TException {
    char16_t unit;
    char16_t folded;
};
constexpr TException kExceptions[] = {
    {0x00C6, u'a'}, {0x00E6, u'a'}, {0x01E2, u'a'}, {0x01E3, u'a'}, {0x01FC, u'a'}, {0x01FD, u'a'},
    {0x0152, u'o'}, {0x0153, u'o'}, {0x0132, u'i'}, {0x0133, u'i'}, {0x00D0, u'd'}, {0x00F0, u'd'},
    {0x0110, u'd'}, {0x0111, u'd'}, {0x00DE, u't'}, {0x00FE, u't'}, {0x00DF, u's'}, {0x017F, u's'},
    {0x0131, u'i'}, {0x00D8, u'o'}, {0x00F8, u'o'}, {0x01FE, u'o'}, {0x01FF, u'o'}, {0x0141, u'l'},
    {0x0142, u'l'}, {0x013F, u'l'}, {0x0140, u'l'}, {0x018E, u'e'}, {0x018F, u'e'}, {0x01DD, u'e'},
    {0x0259, u'e'}, {0x021C, u'y'}, {0x021D, u'y'}, {0x1E9A, u'a'},
    // Letters of no single Latin letter, and the digraph letters: no part of a key.
    {0x0138, kSpace}, {0x0149, kSpace}, {0x014A, kSpace}, {0x014B, kSpace}, {0x0186, kSpace},
    {0x0189, kSpace}, {0x0190, kSpace}, {0x0194, kSpace}, {0x01A9, kSpace}, {0x01B1, kSpace},
    {0x01B7, kSpace}, {0x01C4, kSpace}, {0x01C5, kSpace}, {0x01C6, kSpace}, {0x01C7, kSpace},
    {0x01C8, kSpace}, {0x01C9, kSpace}, {0x01CA, kSpace}, {0x01CB, kSpace}, {0x01CC, kSpace},
    {0x01F1, kSpace}, {0x01F2, kSpace}, {0x01F3, kSpace},
};

bool Exception(char16_t c, char16_t& folded)
{
    for (const TException& e : kExceptions)
        if (e.unit == c) {
            folded = e.folded;
            return true;
        }
    return false;
}

// The lower-case ASCII letter a Latin letter is built on: its canonical decomposition followed
// to the first unit that decomposes no further.
char16_t LatinBase(char16_t c)
{
    for (int depth = 0; depth < 4; ++depth) {
        char16_t folded = 0;
        if (Exception(c, folded))
            return folded;
        if (c < 0x80)
            return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? char16_t(QChar::toLower(uint(c)))
                                                                         : kRefused;
        if (QChar::decompositionTag(uint(c)) != QChar::Canonical)
            return kRefused;
        const QString parts = QChar::decomposition(uint(c));
        if (parts.isEmpty())
            return kRefused;
        c = parts.at(0).unicode();
    }
    return kRefused;
}

char16_t Fold(char16_t c)
{
    if (c >= 0x2000)
        return c;
    if (c < 0x80) {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c - u'A' + u'a');
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ? c : kSpace;
    }
    // Controls and symbols of Latin-1, the multiplication and division signs, the modifier
    // letters and combining marks: spaces.
    if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x02B0 && c < 0x0370))
        return kSpace;
    if (c < 0x0250 || (c >= 0x1E00 && c <= 0x1E9A) || (c >= 0x1EA0 && c <= 0x1EF9))
        return LatinBase(c);
    if (c >= 0x1E00 && c < 0x1F00)
        return kSpace;
    char16_t folded = 0;
    return Exception(c, folded) ? folded : kRefused;
}

bool IsTrimmed(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200E || c == 0x200F;
}

// One pass of a digraph: the scan goes on after each replacement, so 'sss' gives 'ss'.
void Contract(std::u16string& s, char16_t first, char16_t second, char16_t replacement)
{
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == first && i + 1 < s.size() && s[i + 1] == second) {
            out.push_back(replacement);
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    s.swap(out);
}

bool IsSeparator(char16_t c)
{
    static constexpr char16_t kSeparators[] = u" <>.:;{}[]()+-/\\&,\r\n";
    for (const char16_t* s = kSeparators; *s; ++s)
        if (*s == c)
            return true;
    return false;
}

} // namespace

bool SearchKey(const std::u16string& piece, std::u16string& key)
{
    key.clear();
    std::u16string folded;
    folded.reserve(piece.size());
    for (char16_t c : piece) {
        const char16_t f = Fold(c);
        if (f == kRefused)
            return false;
        folded.push_back(f);
    }
    Contract(folded, u'a', u'e', u'a');
    Contract(folded, u'o', u'e', u'o');
    Contract(folded, u'u', u'e', u'u');
    Contract(folded, u's', u's', u's');
    size_t begin = 0, end = folded.size();
    while (begin < end && IsTrimmed(folded[begin]))
        ++begin;
    while (end > begin && IsTrimmed(folded[end - 1]))
        --end;
    key = folded.substr(begin, end - begin);
    return true;
}

bool SearchKeys(const std::u16string& name, std::vector<std::u16string>& keys)
{
    keys.clear();
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i]))
            continue;
        std::u16string key;
        if (!SearchKey(name.substr(start, i - start), key)) {
            keys.clear();
            return false;
        }
        if (!key.empty())
            keys.push_back(key);
        start = i + 1;
    }
    return true;
}

} // namespace mapwriter
