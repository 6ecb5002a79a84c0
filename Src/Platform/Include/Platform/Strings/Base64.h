#pragma once
// Base64 of RFC 4648 (alphabet "A-Za-z0-9+/", '=' padding): buffer codecs that allocate nothing,
// and thin forms that write into a heap string or a memory stream.
#include <Platform/Strings/String.h>

namespace pz {
class BinMem;

// The buffer size base64_encode demands for n bytes: n / 3 * 4 + 4.
uint32 base64_encode_size(uint32 n);
// Writes 0 into out[0] first (when outLen > 0). Returns -1 when outLen < base64_encode_size(n),
// else the characters written, 4 * ceil(n / 3); never breaks lines, never terminates the text.
int base64_encode(char* out, uint32 outLen, const uint8* data, uint32 n);
// len / 4 * 3 + 3.
uint32 base64_decode_size(uint32 len);
// Decodes len characters; white space (" \t\r\n\f\v") is skipped, up to two '=' may end the text.
// Returns the bytes written, or -1 when outLen < base64_decode_size(length without the trailing
// padding) or when any other character lies outside the alphabet; out is untouched on -1.
// A single significant character left over at the end is ignored.
int base64_decode(uint8* out, uint32 outLen, const char* text, uint32 len);
// The 6-bit value of a base64 character; any other character comes back as its own code.
int revchar(char c);

namespace base64 {
// Replaces out with the base64 text of n bytes; false when the string cannot grow.
bool Encode(StringA& out, const uint8* data, uint32 n);
// Replaces out with the decoded bytes (len 0xFFFFFFFF: up to the terminator); false, out empty,
// on invalid text or when the string cannot grow.
bool Decode(StringA& out, const char* text, uint32 len);
// Writes the decoded bytes into mem at its position (len 0xFFFFFFFF: up to the terminator);
// false on invalid text (nothing written) or when the stream refuses a write.
bool Decode(BinMem& mem, const char* text, uint32 len);
} // namespace base64
} // namespace pz
