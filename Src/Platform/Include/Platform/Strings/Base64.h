#pragma once
// Standard base64 (alphabet with '+' and '/', '=' padding).
#include <Platform/Strings/String.h>

namespace pz {
class BinMem;
namespace base64 {
// Encodes length bytes into out (replacing its content).
bool Encode(StringA& out, const unsigned char* data, unsigned length);
// Decodes text (length 0xFFFFFFFF: up to the terminator) and appends the bytes to out; false on a
// character outside the alphabet.
bool Decode(BinMem& out, const char* text, unsigned length);
} // namespace base64
} // namespace pz
