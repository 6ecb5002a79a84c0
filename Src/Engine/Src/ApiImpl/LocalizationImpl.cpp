/*
 * Keeps the current language and finds the native name of a language among the offered ones. The
 * lookup packs the language's code strings into one code, scores it against each entry of
 * m_Languages and keeps the best name in a member that is returned by reference.
 */
#include <API/Language.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Platform/IO/FolderData.h>

namespace qorImpl {

CLocalization::CLocalization()
{
    m_CurrentLanguage.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
}

bool CLocalization::Create(const char* languageTag)
{
    return SetCurrentLanguage(pz::TLanguageCode(languageTag, pz::TLanguageCode::eNormalizeDefault));
}

// The path is written only when the folder search succeeds and yields a file name.
bool CLocalization::GetResPath(pz::StringW& path)
{
    pz::shared_ptr<pz::FolderData> found;
    if (!pz::FolderData::FindByDir(found, u"Data\\Res\\", u"Translations.proto", false, false) || !found)
        return false;
    const char16_t* file = found->GetFile();
    if (!file)
        return false;
    return path.SetString(file);
}

const char16_t* CLocalization::GetStringById(int id, bool marked)
{
    return GetString(static_cast<unsigned>(id), marked);
}

const qor::IString& CLocalization::GetNativeLanguageName(const qor::ILanguage& language)
{
    // Texts past three (language, region) or four (script) units are cut by the packing.
    const pz::TLanguageCode request(language.GetLanguageCode().GetData(), language.GetRegionCode().GetData(),
                                    language.GetScriptCode().GetData(), static_cast<int>(language.GetVariant()));
    // The result lives in this member, so the next lookup overwrites what an earlier caller still
    // refers to; copy it to keep it.
    m_NativeName.Assign(u"", 0);
    // Starting at 0 with a strict comparison means that a language scoring 0 never matches and
    // that the first of equals wins. Scores 0, 5, 5 pick the second entry; with no match the name
    // stays empty.
    int best = 0;
    for (const TLanguageInfo& offered : m_Languages) {
        const int cost = request.MatchCostISO(offered.code);
        if (cost > best) {
            best = cost;
            m_NativeName.Assign(offered.name.GetString(), static_cast<int>(offered.name.GetLength()));
            // No later language can score strictly higher.
            if (best == pz::TLanguageCode::kMaxMatchCost)
                break;
        }
    }
    return m_NativeName;
}

} // namespace qorImpl
