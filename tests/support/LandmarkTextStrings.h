#pragma once
// The translated strings of the landmark texts, as the interface localization of a registry for
// a scope: "Near %s" (0x144B097), "Unnamed street" (0x75409B2D) and "Unknown" (0xB590BF1E) in
// English, and further languages whose "Near" text is another one.
#include "Platform/IO/FileTestUtil.h"
#include "support/FakeSdkServices.h"
#include "support/TranslationsResource.h"
#include <Engine/ApiImpl/LocalizationImpl.h>

#include <QString>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace qortest {

constexpr uint32_t kNearTextId = 0x144B097u;
constexpr uint32_t kUnnamedStreetTextId = 0x75409B2Du;
constexpr uint32_t kUnknownTextId = 0xB590BF1Eu;

// The interface localization over a translations file of the test.
class LandmarkTextLocalization : public qorImpl::CLocalization {
public:
    explicit LandmarkTextLocalization(std::string path) : m_Path(std::move(path)) {}
    bool GetResPath(pz::StringW& path) override
    {
        return path.SetString(QString::fromStdString(m_Path).toStdU16String().c_str());
    }

private:
    std::string m_Path;
};

class ScopedLandmarkTexts {
public:
    // nearTexts: (language code, its "Near" text) beside English's "Near %s".
    explicit ScopedLandmarkTexts(ScopedRegistry& registry,
                                 const std::vector<std::pair<std::string, std::string>>& nearTexts = {})
        : m_Registry(registry)
    {
        resourcewriter::TTranslations r;
        r.ids = {kNearTextId, kUnnamedStreetTextId, kUnknownTextId};
        std::vector<std::pair<std::string, std::string>> languages = nearTexts;
        languages.emplace_back("eng", "Near %s");
        for (const auto& language : languages)
            r.translations.push_back({language.first, language.first, {language.second, "Unnamed street", "Unknown"}});
        // File order is ascending by code.
        std::sort(r.translations.begin(), r.translations.end(),
                  [](const resourcewriter::TTranslation& a, const resourcewriter::TTranslation& b) { return a.code < b.code; });
        const std::string path = m_Scratch / "Translations.proto";
        WriteTranslationsFile(path, r);
        m_pStrings = new LandmarkTextLocalization(path);
        registry.m_pLocalization.reset(m_pStrings);
        Select("eng");
    }
    ~ScopedLandmarkTexts() { m_Registry.m_pLocalization.reset(); }
    ScopedLandmarkTexts(const ScopedLandmarkTexts&) = delete;
    ScopedLandmarkTexts& operator=(const ScopedLandmarkTexts&) = delete;

    bool Select(const char* language)
    {
        return m_pStrings->SetCurrentLanguage(pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeDefault));
    }

private:
    ScopedRegistry& m_Registry;
    FileScratch m_Scratch;
    LandmarkTextLocalization* m_pStrings = nullptr;
};

} // namespace qortest
