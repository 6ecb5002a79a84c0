#pragma once
// URL percent-encoding over caller buffers, in two forms that differ in what they keep:
//   EncodeURL / DecodeURL  keep letters and digits, escape as "%2d", '+' decodes as '+'
//   UrlEncode / UrlDecode  also keep !#$&'()*,-./:;=?@[]_~, escape as "%2D", '+' decodes as ' '
// Neither form terminates its output; both stop where the output is full.
#include <Platform/Types.h>

namespace pz {

// Encodes exactly len bytes (zero bytes included); stops before an output that would not fit.
// Returns the characters written.
uint32 EncodeURL(char* out, uint32 outLen, const char* text, uint32 len);
// "%hh" becomes one byte; a '%' whose next two characters hold no hexadecimal digit is kept as
// '%'; a '%' fewer than three characters before the end stops the decoding there.
// Returns the bytes written (0 when len or outLen is 0).
uint32 DecodeURL(char* out, uint32 outLen, const char* text, uint32 len);
// outLen: capacity on entry, characters written on return. Returns the input bytes consumed.
int UrlEncode(char* out, const char* text, int& outLen, int len);
// outLen: capacity on entry, bytes written on return. Returns the input characters consumed;
// a '%' not followed by two hexadecimal digits asserts and stops before it (result: its index).
int UrlDecode(char* out, const char* text, int& outLen, int len);

// The value source of a URL-template placeholder whose value goes into the URL unchanged.
inline const wchar* ReturnSameValue(const wchar* value) { return value; }

} // namespace pz
