#include <EventSource/GeoParser/XMLDecoderHelper.h>

#include <cstring>
#include <string>

namespace geoparser {

void XMLDecoderHelper::TrimAndRemoveHTMLTags(pz::StringA& text, bool trim)
{
    if (text.IsEmpty())
        return;
    if (trim) {
        text.TrimRight();
        text.TrimLeft();
    }
    std::string in(text.GetString());
    if (trim) {
        size_t kept = 0;
        for (const char c : in)
            if (c != '\t')
                in[kept++] = c == '\n' ? ',' : c;
        in.resize(kept);
    }
    const size_t n = in.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        if (in[i] != '<') {
            out += in[i++];
            continue;
        }
        // A tag ends at the first ">" before the line ends; without one no "<" of this line
        // starts a tag either, so the run up to the line end stays as it is.
        size_t j = i + 1;
        while (j < n && in[j] != '>' && in[j] != '\n' && in[j] != '\r')
            ++j;
        if (j < n && in[j] == '>')
            i = j + 1;
        else
            out.append(in, i, j - i), i = j;
    }
    text.SetString(out.c_str());
}

} // namespace geoparser
