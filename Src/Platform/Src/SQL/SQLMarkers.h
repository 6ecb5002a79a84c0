#pragma once
// Parameter markers in the engine's own SQL conditions, found the way SQLite's tokenizer finds
// them: a '?' inside a quoted literal, a quoted name or a comment is text, not a marker.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
namespace sqlmarkers {

// Appends condition to out with each bare '?' written as "?N". Numbering follows SQLite's rule
// for a text whose markers so far reach `highest`: a bare marker takes the highest number yet
// plus one, a "?N" marker stays and raises the highest to N. Returns the highest number in the
// condition (or `highest` when it has no marker above it).
uint32 Renumber(const char* condition, uint32 highest, StringA& out);

} // namespace sqlmarkers
} // namespace pz
