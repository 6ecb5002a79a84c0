#pragma once
// Text clean-up shared by the XML readers of the geographic codecs.
#include <Platform/Strings/DString.h>

namespace geoparser {

struct XMLDecoderHelper {
    // With trim: white space off both ends, each line feed as ",", tabs removed. Then every run
    // from a "<" to the nearest ">" on the same line (no line feed or carriage return between)
    // is removed. Linear in the text's length, whatever its content.
    static void TrimAndRemoveHTMLTags(pz::StringA& text, bool trim);
};

} // namespace geoparser
