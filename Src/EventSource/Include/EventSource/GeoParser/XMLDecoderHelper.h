#pragma once
// Text clean-up and number reading shared by the XML readers of the geographic codecs.
#include <Platform/Strings/DString.h>

namespace geoparser {

struct XMLDecoderHelper {
    // With trim: white space off both ends, each line feed as ",", tabs removed. Then every run
    // from a "<" to the nearest ">" on the same line (no line feed or carriage return between)
    // is removed. Linear in the text's length, whatever its content.
    static void TrimAndRemoveHTMLTags(pz::StringA& text, bool trim);
    // The number at the start of the piece [begin, end), read as StringA::ToFloat reads a string
    // holding just the piece (the C library's strtod). A plain decimal goes through from_chars,
    // which rounds it correctly as strtod does, several times faster; hexadecimal, a leading '+',
    // values out of range and anything else that is not a plain decimal take strtod itself.
    static double ReadNumber(const char* begin, const char* end);
};

} // namespace geoparser
