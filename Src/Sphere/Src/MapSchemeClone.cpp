// A second map scheme resource in another language: the records are copied, the open file and the
// translations position are shared, so the copy reads icons and names from the same file.
#include <Sphere/MapSchemeData.h>

namespace mapcustomization {

namespace {

using TData = CMapSchemeResource::TData;

// A refused allocation leaves a copied vector or string empty without a word: a copy is whole
// when every container and string has the length of its source.
bool SameLength(const pz::StringA& a, const pz::StringA& b) { return a.GetLength() == b.GetLength(); }
bool SameLength(const pz::StringW& a, const pz::StringW& b) { return a.GetLength() == b.GetLength(); }

bool SameLength(const TData::TCategory& a, const TData::TCategory& b)
{
    return SameLength(a.m_Name, b.m_Name) && SameLength(a.m_Synonym, b.m_Synonym);
}

bool Whole(const TData::TScheme& to, const TData::TScheme& from)
{
    return SameLength(to.m_Id, from.m_Id) && SameLength(to.m_Name, from.m_Name) &&
           to.m_PoiLabelInfos.size() == from.m_PoiLabelInfos.size() &&
           to.m_CityLabelInfos.size() == from.m_CityLabelInfos.size() &&
           to.m_ChainInfos.size() == from.m_ChainInfos.size() && to.m_SymbolInfos.size() == from.m_SymbolInfos.size();
}

bool Whole(const TData::TPoiCategory& to, const TData::TPoiCategory& from)
{
    if (!SameLength(to, from) || to.m_Subcategories.size() != from.m_Subcategories.size())
        return false;
    for (std::size_t k = 0; k < to.m_Subcategories.size(); ++k)
        if (!SameLength(to.m_Subcategories[k], from.m_Subcategories[k]))
            return false;
    return true;
}

bool Whole(const TData::TGenericCategory& to, const TData::TGenericCategory& from)
{
    return SameLength(to, from) && to.m_MapPoiCategoryIds.size() == from.m_MapPoiCategoryIds.size();
}

bool Whole(const TData::TTextureInfo& to, const TData::TTextureInfo& from) { return SameLength(to.m_Id, from.m_Id); }

template <class T> bool Whole(const pz::vector<T>& to, const pz::vector<T>& from)
{
    if (to.size() != from.size())
        return false;
    for (std::size_t k = 0; k < to.size(); ++k)
        if (!Whole(to[k], from[k]))
            return false;
    return true;
}

} // namespace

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
    // A copy cut short by memory would be a resource with schemes or categories missing.
    if (!Whole(to.m_Schemes, from.m_Schemes) || !Whole(to.m_PoiCategories, from.m_PoiCategories) ||
        !Whole(to.m_GenericCategories, from.m_GenericCategories) || !Whole(to.m_Textures, from.m_Textures))
        return pz::shared_ptr<CMapSchemeResource>();
    // Not registered: its end leaves the instance and the create callback alone.
    if (!copy->SelectLanguage(language))
        return pz::shared_ptr<CMapSchemeResource>();
    return copy;
}

} // namespace mapcustomization
