// URL substitution from outside bytes: the input, split at its first zero bytes, gives a template
// and placeholder/value pairs (all UTF-8). The substitution must end on any input and answer
// true; without placeholders the template comes out unchanged.
#include <Engine/SDK/UrlTemplate.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && parts.size() < 9)
            parts.emplace_back();
        else
            parts.back().push_back(static_cast<char>(data[i]));
    }
    const pz::StringW templateText(pz::StringA(parts[0].c_str()));
    std::vector<pz::StringW> values;
    TUrlPlaceholders pairs;
    for (size_t i = 1; i + 1 < parts.size(); i += 2)
        values.emplace_back(pz::StringA(parts[i + 1].c_str()));
    size_t v = 0;
    bool named = false;
    for (size_t i = 1; i + 1 < parts.size(); i += 2, ++v) {
        const pz::StringW* value = &values[v];
        const pz::StringW placeholder{pz::StringA(parts[i].c_str())};
        // The templates' placeholders are never empty.
        if (placeholder.IsEmpty())
            continue;
        named = true;
        pairs.push_back(pz::make_pair(
            placeholder, pz::procedure<const char16_t*>([value] { return value->IsEmpty() ? u"" : value->GetString(); })));
    }
    pz::StringW out;
    Check(CreateUrl(out, pairs, templateText));
    if (!named)
        Check(std::string(pz::StringA(out).GetString()) == std::string(pz::StringA(templateText).GetString()));
    return 0;
}
