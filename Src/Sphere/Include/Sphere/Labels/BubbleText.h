#pragma once
// The text of a bubble: lines split at line breaks and, inside a line, "%%" toggling between plain
// text and a reference to one of the symbol's icons by index.
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

// A run of plain text, an inline icon or a blank gap one icon wide.
struct TBubbleSegment {
    static constexpr int32 kText = 0x7FFFFFFF;
    static constexpr int32 kGap = -1;

    pz::StringW m_text;     // empty for icons and gaps
    int32 m_iconIndex = kText;
};

struct TBubbleLine {
    int m_height = 0; // pixels, set when measured
    pz::vector<TBubbleSegment> m_segments;
};

namespace bubbletext {

// Appends the non-empty lines of text to lines (runs of line breaks give nothing); null adds none.
void SplitLines(const wchar* text, pz::vector<pz::StringW>& lines);

// The segments of one line for a symbol with iconCount icons, in order. A reference reads as
// strtol reads it (not a number: 0); one outside 0 .. iconCount - 1 other than -1 is dropped.
TBubbleLine ParseLine(const pz::StringW& line, int iconCount);

} // namespace bubbletext
