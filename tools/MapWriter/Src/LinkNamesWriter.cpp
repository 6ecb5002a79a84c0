#include <MapWriter/LinkNamesWriter.h>

namespace mapwriter {

std::u16string LinkNamesText(const std::vector<TLinkNameDesc>& names)
{
    std::u16string text;
    for (const TLinkNameDesc& n : names) {
        if (!text.empty())
            text += u',';
        // A main name that starts with a digit would read as tagged without the 0 before it.
        const bool digitFirst = !n.name.empty() && n.name[0] >= u'0' && n.name[0] <= u'9';
        if (n.kind != 0)
            text += char16_t(u'0' + n.kind % 10);
        else if (n.zeroDigit || digitFirst)
            text += u'0';
        text += n.name;
    }
    return text;
}

} // namespace mapwriter
