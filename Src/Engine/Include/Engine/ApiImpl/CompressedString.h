#pragma once
// The compressed string of the landmark bodies, addresses and contact lists: the text's UTF-8
// bytes after their count as a tagged integer, no terminator.
//
//   tagged integer (values below 2^30): the n + 1 low bytes, little-endian, of (value << 2) | n,
//   n = 0 up to 0x3F, 1 up to 0x3FFF, 2 up to 0x3FFFFF, 3 up to 0x3FFFFFFF
//
//   ""     -> 00            "abc" -> 0C 61 62 63        "é" -> 08 C3 A9
#include <Engine/ApiImpl/CString.h>

namespace pz {
class Stream;
}

namespace qorImpl {

// False when a byte is not taken, or the text has 2^30 UTF-8 bytes or more (nothing written).
bool WriteCompressedString(pz::Stream& stream, const CString& text);
// The same for length units of any text (null or a zero first unit is the empty text).
bool WriteCompressedString(pz::Stream& stream, const char16_t* units, int length);
// False when the count or any of its bytes is missing, or there is no memory for them: the text
// then stays as it was. A count of 0 empties the text.
bool ReadCompressedString(pz::Stream& stream, CString& text);

// The tagged integer alone, for the counts and kinds beside the strings; false for a negative
// value or one of 2^30 or more (nothing written), or a byte not taken or missing.
bool WriteTaggedInt(pz::Stream& stream, int value);
bool ReadTaggedInt(pz::Stream& stream, int& value);

} // namespace qorImpl
