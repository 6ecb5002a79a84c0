// A second map scheme resource in another language: the records are copied, the open file and the
// translations position are shared, so the copy reads icons and names from the same file.
#include <Sphere/MapSchemeData.h>

namespace mapcustomization {

pz::shared_ptr<CMapSchemeResource> CMapSchemeResource::Clone(const pz::TLanguageCode& language) const
{
    if (!m_pData)
        return pz::shared_ptr<CMapSchemeResource>();
    pz::shared_ptr<CMapSchemeResource> copy = pz::make_shared<CMapSchemeResource>();
    if (!copy)
        return copy;
    copy->m_pData = pz::make_shared<TData>();
    if (!copy->m_pData)
        return pz::shared_ptr<CMapSchemeResource>();
    TData& to = *copy->m_pData;
    const TData& from = *m_pData;
    to.m_Schemes = from.m_Schemes;
    to.m_PoiCategories = from.m_PoiCategories;
    to.m_GenericCategories = from.m_GenericCategories;
    to.m_Translations = from.m_Translations;
    to.m_Textures = from.m_Textures;
    to.m_file = from.m_file;
    // Not registered: its end leaves the instance and the create callback alone.
    if (!copy->SelectLanguage(language))
        return pz::shared_ptr<CMapSchemeResource>();
    return copy;
}

} // namespace mapcustomization
