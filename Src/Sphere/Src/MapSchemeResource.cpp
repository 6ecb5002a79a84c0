// The lookups of the map scheme resource: keyed lists bisect over the arrays sorted at load time,
// the short scheme and generic category lists are walked. Nothing is copied: the results are
// references into the loaded data.
#include <Sphere/MapSchemeData.h>

#include <cstring>

namespace mapcustomization {

namespace {

using TData = CMapSchemeResource::TData;

// The first element that is not below the wanted key, or end.
template <class T, class Below> const T* LowerBound(const pz::vector<T>& items, Below below)
{
    const T* first = items.data();
    size_t count = items.size();
    while (count > 0) {
        const size_t half = count / 2;
        if (below(first[half])) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

template <class T> const T& ById(const pz::vector<T>& items, uint32 id, const T& fallback)
{
    const T* found = LowerBound(items, [id](const T& item) { return item.m_Id < id; });
    return found != items.data() + items.size() && found->m_Id == id ? *found : fallback;
}

} // namespace

const CLabelInfo& TData::TScheme::GetPoiLabelInfo(unsigned id) const
{
    return ById(m_PoiLabelInfos, id, m_DefPoiLabelInfo);
}

const CLabelInfo& TData::TScheme::GetCityLabelInfo(unsigned id) const
{
    return ById(m_CityLabelInfos, id, m_DefCityLabelInfo);
}

const CChainInfo& TData::TScheme::GetChainInfo(unsigned id) const { return ById(m_ChainInfos, id, m_DefChainInfo); }

const CChainInfo& TData::TScheme::GetSymbolInfo(unsigned id) const
{
    return ById(m_SymbolInfos, id, m_DefSymbolInfo);
}

uint32 CMapSchemeResource::GetSchemeCount() const { return uint32(m_pData->m_Schemes.size()); }

const CScheme& CMapSchemeResource::GetScheme(unsigned index) const { return m_pData->m_Schemes[index]; }

const CScheme* CMapSchemeResource::GetSchemebyId(const char* id) const
{
    if (!id) {
        // Reported as every comparison with a null text is; no scheme has it.
        pz::StringA().Compare(id);
        return nullptr;
    }
    for (const TData::TScheme& scheme : m_pData->m_Schemes)
        if (scheme.m_Id.Compare(id) == 0)
            return &scheme;
    return nullptr;
}

const CScheme& CMapSchemeResource::GetDefScheme() const { return m_pData->m_Schemes.front(); }

uint32 CMapSchemeResource::GetPoiCategoriesCount() const { return uint32(m_pData->m_PoiCategories.size()); }

const CPoiCategory& CMapSchemeResource::GetPoiCategory(unsigned index) const
{
    return m_pData->m_PoiCategories[index];
}

uint32 CMapSchemeResource::GetGenericPoiCategoriesCount() const
{
    return uint32(m_pData->m_GenericCategories.size());
}

const CGenericPoiCategory& CMapSchemeResource::GetGenericPoiCategory(unsigned index) const
{
    return m_pData->m_GenericCategories[index];
}

const CGenericPoiCategory* CMapSchemeResource::GetGenericPoiCategoryById(uint32 id) const
{
    for (const TData::TGenericCategory& category : m_pData->m_GenericCategories)
        if (category.GetId() == id)
            return &category;
    return nullptr;
}

const CTexture* CMapSchemeResource::GetTexture(const char* id) const
{
    const pz::vector<TData::TTextureInfo>& textures = m_pData->m_Textures;
    if (!id) {
        // Reported as every comparison with a null text is; no texture has it.
        pz::StringA().Compare(id);
        return nullptr;
    }
    const TData::TTextureInfo* found = LowerBound(
        textures, [id](const TData::TTextureInfo& texture) { return std::strcmp(texture.m_Id.GetString(), id) < 0; });
    return found != textures.data() + textures.size() && std::strcmp(found->m_Id.GetString(), id) == 0 ? found
                                                                                                        : nullptr;
}

} // namespace mapcustomization
