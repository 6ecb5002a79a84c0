// The translations resource reader over any bytes: the languages pass, two language choices and
// the text of every id and alias after each. Whatever the bytes, every text ends inside the
// loaded strings and nothing is read or written outside the resource's blocks.
#include <DBTools/ProtoStrings.h>

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <memory>
#include <string>

using qorfuzz::Check;

namespace {

class FuzzStrings : public CProtoStrings {
public:
    explicit FuzzStrings(std::u16string path) : m_Path(std::move(path)) {}
    bool GetResPath(pz::StringW& path) override { return path.SetString(m_Path.c_str()); }
    // Every id and alias answers a text that ends within the strings (the empty one elsewhere).
    void AskAll() const
    {
        auto ask = [this](uint32 id) {
            const char16_t* text = GetString(id, true);
            Check(text != nullptr);
            const bool inside = m_StringsBuff.data && text >= m_StringsBuff.data &&
                                text < m_StringsBuff.data + m_StringsBuff.capacity;
            size_t n = 0;
            while (text[n] != 0)
                ++n;
            if (inside)
                Check(text + n < m_StringsBuff.data + m_StringsBuff.capacity);
            GetString(id, false);
        };
        for (uint32 id : m_Ids)
            ask(id);
        for (const auto& alias : m_Aliases)
            ask(alias.first);
    }

private:
    std::u16string m_Path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("Translations.proto");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    std::unique_ptr<FuzzStrings> strings(new FuzzStrings(qorfuzz::ToU16(path)));
    if (!strings)
        return 0;
    pz::TLanguageCode empty;
    empty.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    strings->SetCurrentLanguage(empty);
    for (const char* code : {"eng", "deu-AUT"}) {
        strings->SetCurrentLanguage(pz::TLanguageCode(code, pz::TLanguageCode::eNormalizeResource));
        strings->AskAll();
    }
    return 0;
}
