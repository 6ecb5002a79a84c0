#pragma once
// The base64 forms over whole containers: a memory stream's content into a heap string, and the
// text of a heap string into a string or a new memory stream. Built on the forms of Base64.h.
#include <Platform/Strings/Base64.h>

namespace pz {
class BinMem;

namespace base64 {
// Replaces out with the base64 text of the stream's whole content, whatever its position; false,
// out empty, when the string cannot hold it.
bool Encode(StringA& out, const BinMem& mem);
// The text up to its first zero byte, decoded as Decode(out, text, len) does.
bool Decode(StringA& out, const StringA& text);
// For a new stream (position 0): the text up to its first zero byte, decoded as
// Decode(mem, text, len) does; the position ends at the stream's size.
bool Decode(BinMem& mem, const StringA& text);
} // namespace base64
} // namespace pz
