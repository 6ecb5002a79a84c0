#include <Search/LocationTokenizer.h>

namespace {

constexpr uint32 kCountryCodeLength = 3;
constexpr uint32 kStateCodeLength = 2;

// The first "[" after the first character, or -1.
int32 AdminBracket(const pz::StringW& name)
{
    const int32 at = name.Find(u'[');
    return at > 0 ? at : -1;
}

} // namespace

void LocationTokenizer::ExtractName(pz::StringW& name, pz::StringW& code, uint8 kind) const
{
    if (kind == kNameWithCountryCode) {
        const int32 bracket = AdminBracket(name);
        if (bracket > 0) {
            code = name.Mid(uint32(bracket) + 1, kCountryCodeLength);
            name.Truncate(uint32(bracket));
        }
    } else if (kind == kNameWithStateCode) {
        const int32 bracket = AdminBracket(name);
        if (bracket > 0)
            name.Truncate(uint32(bracket));
        // "name XX": a space with exactly two characters after it, not at the start.
        const uint32 length = name.GetLength();
        const char16_t* chars = name.GetPtr();
        int32 space = -1;
        for (uint32 i = length; i-- > 0;) {
            if (chars[i] == u' ') {
                space = int32(i);
                break;
            }
        }
        if (space > 0 && length == uint32(space) + 1 + kStateCodeLength) {
            code = name.Mid(uint32(space) + 1, kStateCodeLength);
            name.Truncate(uint32(space));
        }
    }
    name.Trimmed();
}
