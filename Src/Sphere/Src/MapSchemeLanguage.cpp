// Language selection of the map scheme resource: the names stay empty after loading and are
// rewritten in place from one language block of the translations section per selection.
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/MapSchemeData.h>

namespace mapcustomization {

bool CMapSchemeResource::SelectLanguage(const pz::TLanguageCode& language)
{
    bool selected = false;
    if (m_pData) {
        // Every failure comes before the first name is written: a failed call changes none.
        TData::TTranslationsDecoder decoder(*m_pData, language);
        selected = decoder.Choose() && decoder.Load();
    }
    if (!selected)
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error loading map scheme resource translations", "DBTools", PZ_FUNC_NAME);
    return selected;
}

} // namespace mapcustomization
