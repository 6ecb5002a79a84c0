#pragma once
// The location-index keys of names, in the form the search looks them up: a name is cut at the
// search separators, and each piece folded (case and diacritics go, punctuation and marks become
// spaces), its digraphs ae, oe, ue and ss contracted to a, o, u and s (one pass each, in that
// order) and trimmed. So 'Quell', 'QUELL' and 'quell' are all filed under 'qull', and 'Straße'
// and 'Strasse' under 'strase'. Units above U+1FFF (CJK text, the presentation ligatures) are
// kept as they are.
//
// The folding is this writer's own, from the Unicode decompositions: Latin letters (U+0000 to
// U+024F and U+1E00 to U+1EFF) and the marks and modifier letters between them. A letter of
// another script below U+2000, or a Latin letter that decomposes to no base letter and is none
// of the named exceptions, is refused: no key is made rather than one the search cannot meet.
#include <string>
#include <vector>

namespace mapwriter {

// The key of one piece of a name; false when a unit of it cannot be folded. The key may be
// empty (a piece of punctuation only).
bool SearchKey(const std::u16string& piece, std::u16string& key);
// The non-empty keys of a name in name order, repeats included; false (keys empty) when a piece
// cannot be keyed.
bool SearchKeys(const std::u16string& name, std::vector<std::u16string>& keys);

} // namespace mapwriter
