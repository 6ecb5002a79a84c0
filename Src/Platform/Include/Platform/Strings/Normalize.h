#pragma once
// Search normalisation: the key under which names and queries are compared. Every character up to
// U+1FFF is folded through _wcTable (case and diacritics go, punctuation and marks become spaces,
// other scripts' digits become ASCII), then the German digraphs ae, oe, ue and ss are contracted so
// that 'Bär', 'Baer' and 'BAER' all give 'bar'.
#include <Platform/Types.h>

namespace pz {

// One digraph contraction: the pair {m_cFirst, m_cSecond} becomes m_cReplacement.
struct TWcDigraph {
    char16_t m_cFirst;
    char16_t m_cSecond;
    char16_t m_cReplacement;
};
// ae to a, oe to o, ue to u, ss to s, applied in this order, one pass each.
extern const TWcDigraph _wcDoubleTable[];
extern const int _wcDoubleTableSize;

// In place: folds the text, then contracts the digraphs unless foldOnly. Runs of spaces are kept.
void wcs_normalize(char16_t* pwszString, bool foldOnly);
// The same on 8-bit text, each byte read as the Latin-1 character of its value.
void str_normalize(char* pszString, bool foldOnly);

} // namespace pz
