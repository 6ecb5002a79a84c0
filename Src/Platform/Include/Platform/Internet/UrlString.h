#pragma once
// URL percent-encoding appended to a heap string (namespace pz::url): letters and digits are
// kept, every other byte becomes '%' and two lower-case hexadecimal digits, and '+' decodes as
// '+'. The previous content of the string stays in front.
#include <Platform/Types.h>

namespace pz {
class StringA;

namespace url {
// Appends the encoding of len bytes (len 0: up to the terminator). When out cannot grow, the
// encoding stops before the piece that did not fit and what was appended stays; false then.
bool Encode(StringA& out, const char* text, uint32 len);
// Appends the decoding of len characters (len 0: up to the terminator): "%hh" becomes one byte;
// a '%' fewer than three characters before the end stops the decoding there. False, out
// unchanged, when out cannot grow. A decoded zero byte ends the string's text.
bool Decode(StringA& out, const char* text, uint32 len);
} // namespace url
} // namespace pz
