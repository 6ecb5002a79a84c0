// Bubble texts over arbitrary UTF-16: byte 0 gives the icon count (0..3), the rest the text's
// little-endian units, cut at the first zero. Every line is non-empty and holds no line break; a
// segment is non-empty text, a gap or an icon the symbol has; no text is made up.
#include "support/FuzzPlatform.h"

#include <Sphere/Labels/BubbleText.h>

#include <cstdint>
#include <vector>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int icons = data[0] % 4;
    ++data;
    --size;
    size_t length = 0;
    std::vector<char16_t> text = qorfuzz::Utf16Units(data, size, length);
    pz::vector<pz::StringW> lines;
    bubbletext::SplitLines(text.data(), lines);
    size_t total = 0;
    for (const pz::StringW& line : lines) {
        Check(line.GetLength() > 0);
        for (uint32 i = 0; i < line.GetLength(); ++i)
            Check(line.GetString()[i] != u'\n');
        total += line.GetLength();
        const TBubbleLine parsed = bubbletext::ParseLine(line, icons);
        size_t kept = 0;
        for (const TBubbleSegment& s : parsed.m_segments) {
            if (s.m_iconIndex == TBubbleSegment::kText) {
                Check(s.m_text.GetLength() > 0);
                kept += s.m_text.GetLength();
            } else {
                Check(s.m_iconIndex == TBubbleSegment::kGap || (s.m_iconIndex >= 0 && s.m_iconIndex < icons));
                Check(s.m_text.GetLength() == 0);
            }
        }
        Check(kept <= line.GetLength());
    }
    Check(total <= length);
    return 0;
}
