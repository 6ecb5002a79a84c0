#pragma once
// The display order of label texts that hold right-to-left characters, through the shared bidi
// parser of the software text renderer. Any thread: each call borrows a parser of the pool.
#include <Platform/Types.h>

class CVisualStringHandling {
public:
    // The visual form of text (not null) as a new zero-terminated array of the platform heap,
    // released with pz::HeapFree; null when the text is shown unchanged: no right-to-left
    // character, no bidi parser, or the conversion failed.
    static char16_t* GetVisualString(const char16_t* text);
    // The same for a node text of two names joined by U+0008: each name converted apart, so that
    // the separator, which the parser drops, stays between them.
    static char16_t* GetVisualString_Nodes(const char16_t* text);
};
