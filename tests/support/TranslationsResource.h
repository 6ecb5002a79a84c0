#pragma once
// Translations resources made by the resource writer: the ids and British English texts of the
// unit, time, exit and error words and of the map providers with the shipped aliases, a
// translation with one translated string, a strings reader over a file whose path lookups it
// counts, and language utilities answering from a strings reader.
#include <DBTools/ProtoStrings.h>
#include "support/FakeLanguageUtils.h"
#include <ResourceWriter/TranslationsWriter.h>

#include <QString>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// (id, British English text), ascending by id.
inline const std::vector<std::pair<uint32_t, std::string>>& TranslationTexts()
{
    static const std::vector<std::pair<uint32_t, std::string>> texts = {
        {0x117a1730u, "OpenStreetMap contributors"},
        {0x1dc81828u, "NavInfo Co.,Ltd."},
        {0x1dca0791u, "Ritu"},
        {0x26c1489fu, "Kingway"},
        {1104643691u, "Take the exit"},
        {0x4e0f9c08u, "MapmyIndia"},
        {0x6c2cc421u, "Vietmap"},
        {1835331749u, "The application encountered a problem. Please wait a few moments and retry. If the problem "
                      "persists please send us feedback (Settings > Support > Get in Touch > Send Feedback)."},
        {0x7839df19u, "min"},
        {0x905e9cccu, "Micropartes"},
        {0xa24fe6aeu, "Map data \xc2\xa9 2023 %s"},
        {0xa3b24370u, "BRESKAVO"},
        {0xa4111e08u, "TomTom Licensing"},
        {0xb121857au, "ft"},
        {0xb121860eu, "km"},
        {0xb1218648u, "mi"},
        {0xb12187b7u, "yd"},
        {0xb843d4c4u, "NAVTURK"},
        {3236200054u, "The operation could not be completed because the provided input is invalid."},
        {3368374754u, "This operation cannot be completed because it requires an internet connection. Please check "
                      "your internet connection settings and retry."},
        {0xcc233676u, "NAVTEQ"},
        {0xcc233bc2u, "NAV URI"},
        {0xd4e0295au, "SENSIS"},
        {0xe26b2813u, "Suncart"},
        {3909670913u, "Make a U-Turn"},
        {0xe9a1c00cu, "Transnavicom"},
        {0xec49635du, "m"},
        {0xecadbeefu, "h"},
        {0xecadbefau, "s"},
    };
    return texts;
}

// The shipped aliases (alias, target); every target is among the texts above.
inline std::vector<std::pair<uint32_t, uint32_t>> TranslationAliases()
{
    return {{4149319015u, 1835331749u},
            {3152165762u, 3236200054u},
            {192880832u, 3368374754u},
            {1420924376u, 1104643691u},
            {2481240450u, 3909670913u}};
}

// The one string "aze" translates: "min".
constexpr uint32_t kAzeTranslatedId = 0x7839df19u;

// The texts in a translation: "eng" (all translated), "aze" with only "min" translated (as
// "dəq"), "deu" with all translated under a "D:" prefix.
inline resourcewriter::TTranslations SampleTranslations(bool deflate = true)
{
    resourcewriter::TTranslations r;
    resourcewriter::TTranslation eng{"eng", "English - British", {}}, aze{"aze", "Az\xc9\x99rbaycan dili", {}},
        deu{"deu", "Deutsch", {}};
    aze.allTranslated = false;
    for (const auto& t : TranslationTexts()) {
        r.ids.push_back(t.first);
        eng.strings.push_back(t.second);
        deu.strings.push_back("D:" + t.second);
        if (t.first == kAzeTranslatedId) {
            aze.translated.push_back(uint32_t(aze.strings.size()));
            aze.strings.push_back("d\xc9\x99q");
        } else {
            aze.strings.push_back(t.second);
        }
    }
    for (auto* t : {&eng, &aze, &deu})
        t->deflate = deflate;
    // File order is ascending by code.
    r.translations = {aze, deu, eng};
    r.aliases = TranslationAliases();
    return r;
}

inline void WriteTranslationsFile(const std::string& path, const resourcewriter::TTranslations& resource)
{
    const std::string bytes = resourcewriter::WriteTranslations(resource);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The reader over one file; counts its path lookups and shows its state.
class FileProtoStrings : public CProtoStrings {
public:
    explicit FileProtoStrings(std::string path) : m_Path(std::move(path)) {}
    bool GetResPath(pz::StringW& path) override
    {
        ++m_PathLookups;
        return !m_Path.empty() && path.SetString(QString::fromStdString(m_Path).toStdU16String().c_str());
    }
    std::string Text(uint32_t id, bool allowUntranslated = true) const
    {
        const char16_t* s = GetString(id, allowUntranslated);
        return s ? QString::fromUtf16(s).toStdString() : std::string("<null>");
    }
    std::string CurrentName() const { return QString::fromUtf16(m_CurrentLanguageName.GetString()).toStdString(); }
    size_t IdCount() const { return m_Ids.size(); }
    size_t AliasCount() const { return m_Aliases.size(); }
    size_t EntryCount() const { return m_Entries.size(); }
    bool HasStrings() const { return m_StringsBuff.data != nullptr; }

    std::string m_Path;
    int m_PathLookups = 0;
};

// Language utilities whose texts are the strings reader's (untranslated strings allowed).
class StringsLanguageUtils : public FakeIsoLanguageUtils {
public:
    explicit StringsLanguageUtils(const CProtoStrings& strings) : m_Strings(strings) {}
    const char16_t* GetString(uint32 id) const override { return m_Strings.GetString(id, true); }

private:
    const CProtoStrings& m_Strings;
};

} // namespace qortest
