// The names of a link: one text of comma-separated segments, each a main name or, after its
// kind digit, a road code; the spoken forms come from the tag of the link's phonetic text.
#include <DBReader/LinkName.h>
#include <DBReader/MapDBReader.h>

namespace DBReader {

TLinkName::TLinkName(const TLinkName& other)
    : m_strName(other.m_strName), m_strPhoneme(other.m_strPhoneme), m_uiKind(other.m_uiKind),
      m_ucPriority(other.m_ucPriority)
{
}

int TLinkName::SortNames(TLinkName a, TLinkName b)
{
    return a.m_ucPriority < b.m_ucPriority ? 1 : 0;
}

namespace {

constexpr char16_t kSeparator = u',';
// Separates a main name's spoken form from the phonetic text it was made from.
constexpr char16_t kPhonemeBreak = u'\u0008';

// The index of the last ']' (the end of the tag), 0 without one.
uint32 TagEnd(const char16_t* phonetic)
{
    uint32 end = 0;
    for (uint32 i = 0; phonetic[i]; ++i)
        if (phonetic[i] == u']')
            end = i;
    return end;
}

} // namespace

bool CDBReader::ProcessLinkName(const char16_t* names, const char16_t* phonetic, pz::vector<TLinkName>& out)
{
    out.clear();
    if (!phonetic)
        phonetic = u"";
    if (!names)
        return true;
    // The tag's core: the k characters after the first one, the ']' included.
    const uint32 k = TagEnd(phonetic);
    pz::StringW core;
    core.SetString(phonetic + 1, k);
    const char16_t* at = names;
    while (*at) {
        while (*at == kSeparator)
            ++at;
        if (!*at)
            break;
        const char16_t* end = at;
        while (*end && *end != kSeparator)
            ++end;
        const char16_t c = *at;
        TLinkName name;
        const bool tagged = c >= u'1' && c <= u'9';
        const char16_t* text = tagged || c == u'0' ? at + 1 : at;
        name.m_strName.SetString(text, uint32(end - text));
        name.m_uiKind = tagged ? uint32(c - u'0') : 0;
        if (k > 0) {
            name.m_strPhoneme = tagged ? u"R" : u"S";
            name.m_strPhoneme += core.GetString();
            name.m_strPhoneme += name.m_strName.GetString();
            if (!tagged && phonetic[0] == u'P') {
                name.m_strPhoneme += kPhonemeBreak;
                name.m_strPhoneme += phonetic;
            }
        }
        // Main names go first, the last of them at the front; tagged names keep the text's order.
        if (tagged)
            out.push_back(static_cast<TLinkName&&>(name));
        else
            out.insert(out.begin(), static_cast<TLinkName&&>(name));
        at = end;
    }
    return true;
}

} // namespace DBReader
