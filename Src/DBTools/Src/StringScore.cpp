// Search tokens and the bounded edit distance between two words.
#include <DBTools/DBTools.h>

#include <Platform/Strings/DString.h>

namespace {

// The separators, in the order the tokens' definition lists them.
const char16_t kSeparators[] = {u' ', u'<', u'>', u'.', u':', u';', u'{', u'}', u'[', u']',
                                u'(', u')', u'+', u'-', u'/', u'\\', u'&', u',', u'\r', u'\n', 0};

// Distances live in one byte: a larger one reads as the largest, never as a small wrapped value.
unsigned char Saturated(uint32 value)
{
    return value > 255 ? 255 : (unsigned char)value;
}

} // namespace

void CDBTools::GenerateSearchTokens(pz::StringW& text, pz::vector<pz::StringW>& tokens)
{
    tokens.clear();
    const uint32 length = text.GetLength();
    uint32 p = 0;
    do {
        const int32 separator = text.FindInSet(kSeparators, p);
        pz::StringW piece;
        if (separator < 0) {
            piece = text.Mid(p);
            p = length;
        } else {
            piece = text.Mid(p, uint32(separator) - p);
            p = uint32(separator) + 1;
        }
        piece.Normalize(false); // fold and contract the pairs, then trim both ends
        if (!piece.IsEmpty())
            tokens.push_back(piece);
    } while (p < length);
}

void CDBTools::CalculateStringScore(unsigned char& distance, char16_t* first, unsigned int firstLength, char16_t* second,
                                    unsigned int secondLength, unsigned char maxDistance, int* rows)
{
    if (firstLength == 0 || secondLength == 0 || !first || !second) {
        distance = 255;
        return;
    }
    uint32 m = firstLength, n = secondLength;
    // The common prefix and suffix cost nothing: only the differing middle is compared.
    while (m > 0 && n > 0 && *first == *second && *first != 0) {
        ++first;
        ++second;
        --m;
        --n;
    }
    if (n == 0 || m == 0) {
        distance = Saturated(m + n);
        return;
    }
    while (m > 0 && n > 0 && first[m - 1] == second[n - 1]) {
        --m;
        --n;
    }
    if (n == 0 || m == 0) {
        distance = Saturated(m + n);
        return;
    }
    const unsigned char exceeded = maxDistance < 255 ? (unsigned char)(maxDistance + 1) : 255;
    int* before = rows;
    int* previous = rows + (m + 1);
    int* current = rows + 2 * (m + 1);
    for (uint32 j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (uint32 i = 0; i < n; ++i) {
        current[0] = int(i + 1);
        int smallest = current[0];
        for (uint32 j = 0; j < m; ++j) {
            int v = previous[j] + (first[j] == second[i] ? 0 : 2);
            if (current[j] + 1 < v)
                v = current[j] + 1;
            if (previous[j + 1] + 1 < v)
                v = previous[j + 1] + 1;
            if (i >= 1 && j >= 1 && first[j - 1] == second[i] && first[j] == second[i - 1] && before[j - 1] + 1 < v)
                v = before[j - 1] + 1;
            current[j + 1] = v;
            if (v < smallest)
                smallest = v;
        }
        // The band cut-off: no later row can come back under the bound.
        if (smallest > int(maxDistance)) {
            distance = exceeded;
            return;
        }
        int* reused = before;
        before = previous;
        previous = current;
        current = reused;
    }
    distance = Saturated(uint32(previous[m]));
}

void CDBTools::CalculateStringScore(unsigned char& distance, char const* first, char16_t* second, unsigned int secondLength,
                                    unsigned char maxDistance, int* rows)
{
    pz::StringW converted(first);
    CalculateStringScore(distance, converted.GetPtr(), converted.GetLength(), second, secondLength, maxDistance, rows);
}
