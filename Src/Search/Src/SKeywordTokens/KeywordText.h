#pragma once
// Text steps the keyword tokens share: the separator marks, the CJ test and the comparison key.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace keywordtext {

// What the separator marking puts in place of a hyphen and of any other separator.
constexpr char16_t kHyphenMark = 0x0008;
constexpr char16_t kSeparatorMark = 0x0007;

// A Chinese or Japanese character: CJK but not Hangul, which stays word text.
bool IsCJ(char16_t c);
// Decimal digits only (iswdigit); true for an empty text.
bool AllDigits(const char16_t* text);
// In place: "-" becomes the hyphen mark, the separators the separator mark, then space, "<", ">"
// and the separator mark are trimmed at both ends (the text moves to the buffer's start).
void MarkSeparators(char16_t* text);
// White space trimmed at both ends of the caller's buffer, in place.
void TrimWhite(char16_t* text);
// The comparison key of a text: normalised with contractions, then trimmed.
void Normalized(pz::StringWBase& text);

} // namespace keywordtext
