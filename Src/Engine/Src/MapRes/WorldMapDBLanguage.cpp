// The world map database's language and country services: the SDK's languages and
// localization, the country data resource's names and tokens, the map scheme's categories.
#include <Engine/MapRes/WorldMapDB.h>

#include <API/LocalizationManager.h>
#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Utils/System.h>
#include <Sphere/MapSchemeResource.h>

#include <cstring>

namespace worldmapdb_language_detail {

// The scheme's category of the id, or null (asserted) for one not below the count.
const mapcustomization::CPoiCategory* PoiCategory(uint32 categoryId, pz::shared_ptr<mapcustomization::CMapSchemeResource>& scheme)
{
    // The scheme goes out through the caller's shared pointer so that it stays alive while the
    // caller uses the returned category. Held in a local here, it could be released on return.
    scheme = qorImpl::SDK::GetMapScheme();
    // A missing scheme counts as one with no categories, so the check below rejects every id and
    // the last line cannot dereference null.
    const uint32 count = scheme ? scheme->GetPoiCategoriesCount() : 0;
    if (categoryId >= count) {
        pz::System::Assert(false, "categoryId < qorImpl::SDK::GetMapScheme()->GetPoiCategoriesCount()", PZ_FUNC_NAME,
                           __FILE__, __LINE__);
        return nullptr;
    }
    return &scheme->GetPoiCategory(categoryId);
}

} // namespace worldmapdb_language_detail

using worldmapdb_language_detail::PoiCategory;

pz::TLanguageCode CWorldMapDB::GetMapLanguage() const { return qorImpl::SDK::GetMapLanguage(); }

pz::TLanguageCode CWorldMapDB::GetInterfaceLanguage() const { return qorImpl::SDK::GetUILanguage(); }

// Copies three letters and their terminator, so the caller's buffer needs room for at least four
// bytes. The result is true for an unknown country too.
bool CWorldMapDB::GetCountryISOStr(char* out, uint32 countryId) const
{
    // Id 0 stands for no country and takes the unknown code without a lookup.
    const TFixedSizeIso<3> iso(countryId == 0 ? TFixedSizeIso<3>::kUnknownId : GetCountryISOById(countryId));
    std::memcpy(out, iso.GetText(), 4);
    return true;
}

bool CWorldMapDB::GetCountryISOInt(uint32& out, const char* isoText) const
{
    out = TFixedSizeIso<3>(isoText).GetPacked();
    return true;
}

// Id 0 succeeds with an empty name, while a missing resource or a name that loads empty gives
// false.
bool CWorldMapDB::GetCountryName(pz::StringW& out, uint32 countryId) const
{
    // Cleared first, so the early returns leave an empty string and not the caller's earlier text.
    out.Empty();
    if (countryId == 0)
        return true;
    const pz::shared_ptr<CCountryDataResource> countries = qorImpl::SDK::GetCountryDataResource();
    if (!countries)
        return false;
    // The resource is keyed by ISO code, not by map id, hence the conversion before the load.
    const pz::StringA name = countries->LoadCountryName(TFixedSizeIso<3>(GetCountryISOById(countryId)));
    out = pz::StringW(name.GetString());
    return !out.IsEmpty();
}

// Without a localization manager the result is an empty literal and not null.
const char16_t* CWorldMapDB::GetString(uint32 stringId) const
{
    qor::ILocalizationManager* localization = qorImpl::SDK::GetLocalization();
    return localization ? localization->GetStringById(int(stringId), true) : u"";
}

uint32 CWorldMapDB::GetMapPoiCategoriesCount() const
{
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = qorImpl::SDK::GetMapScheme();
    return scheme ? scheme->GetPoiCategoriesCount() : 0;
}

// Adds to what the caller already has in the string; an id out of range leaves that text as it
// was.
void CWorldMapDB::AppendMapPoiCategoryName(pz::StringW& out, uint32 categoryId) const
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme;
    if (const mapcustomization::CPoiCategory* category = PoiCategory(categoryId, scheme))
        out.Append(category->GetName().GetString());
}

// The count includes the nameless subcategory 0: with a count of 4, the ids that have names are 1
// to 3. A rejected category gives 0.
uint32 CWorldMapDB::GetMapPoiSubcategoriesCount(uint32 categoryId) const
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme;
    const mapcustomization::CPoiCategory* category = PoiCategory(categoryId, scheme);
    return category ? category->GetSubcategoriesCount() : 0;
}

void CWorldMapDB::AppendMapPoiSubcategoryName(pz::StringW& out, uint32 categoryId, uint32 subcategoryId) const
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme;
    const mapcustomization::CPoiCategory* poiCategory = PoiCategory(categoryId, scheme);
    if (!poiCategory)
        return;
    // Subcategory 0 means none: it has no name.
    if (!(0 < subcategoryId && subcategoryId < poiCategory->GetSubcategoriesCount())) {
        pz::System::Assert(false, "0 < subcategoryId && subcategoryId < poiCategory.GetSubcategoriesCount()",
                           PZ_FUNC_NAME, __FILE__, __LINE__);
        return;
    }
    out.Append(poiCategory->GetSubcategory(subcategoryId).GetName().GetString());
}

// Fills m_CountryTokens, which the count, match and ISO code queries below read, so a load has to
// come before them.
bool CWorldMapDB::LoadCountryNameTokens(const char* isoText)
{
    const pz::shared_ptr<CCountryDataResource> countries = qorImpl::SDK::GetCountryDataResource();
    // On this path m_CountryTokens is not touched and keeps what earlier loads put there.
    if (!countries) {
        pz::System::Assert(false, "UNKNOWN_COUNTRY_ISO_CODE", PZ_FUNC_NAME, __FILE__, __LINE__);
        return false;
    }
    return m_CountryTokens.LoadCountryNameTokens(*countries, isoText);
}

uint32 CWorldMapDB::GetLoadedCountriesCount() const { return m_CountryTokens.GetLoadedCountriesCount(); }

// The index refers to the loaded token entries, not to a map country id, and is handed on without
// a range check here.
bool CWorldMapDB::CheckPartialMatch(uint32 index, const pz::StringW& text) const
{
    return m_CountryTokens.CheckPartialMatch(index, text);
}

bool CWorldMapDB::GetCountryIsoCode(pz::StringW& out, uint32 index) const
{
    return m_CountryTokens.GetCountryIsoCode(out, index);
}
