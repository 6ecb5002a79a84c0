#pragma once
// Secrets stay out of the HTTP layer's logs and traces: every URL, header block and trace text
// that a log line shows goes through these first. URLs lose their query and fragment; the values
// of Authorization, Proxy-Authorization, Cookie and Set-Cookie lines are replaced.
#include <Platform/Strings/String.h>

namespace pz {

// What replaces a secret header value.
extern const char* const kHttpRedactedValue;

// url without its query and fragment (from the first '?' or '#'); a null url gives empty.
StringA HttpLogRedactUrl(const char* url);

// Header or trace text of length bytes (lines ended by "\r\n" or "\n", kept as they are): the
// values of the secret fields are replaced by kHttpRedactedValue (names in any case), and every
// URL or path in the other lines loses its query and fragment. A null text gives empty.
StringA HttpLogRedactHeaders(const char* text, uint32 length);

} // namespace pz
