/*
 * Makes a new icon object from an icon uid. The kind encoded in the uid selects one of three
 * builders, which take the icon from the icon database, the default map scheme or the country
 * data, and answer null when that source is not there. With testOnly the same sources are checked,
 * but a marker pointer comes back and nothing is allocated; it may be compared with null but not
 * dereferenced or deleted.
 */
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Icon/IconUidUtils.h>
#include <Sphere/MapSchemeResource.h>

namespace qorImpl {

namespace icon_uid_detail {

// What testOnly answers for an id whose icon could be made: a marker, never an object.
qor::IIcon* const kCanMake = reinterpret_cast<qor::IIcon*>(1);

// The kinds the uid decoder is expected to return; both database kinds share one builder.
enum : unsigned { kDatabase = 0, kPoiCategory = 1, kCityCategory = 2, kCountryFlag = 3, kBrand = 4, kDatabase2 = 5 };

qor::IIcon* FromDatabase(unsigned id, bool testOnly)
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return nullptr;
    int has;
    {
        // The lock covers both fetching the database and asking it, and is released before the
        // icon is allocated.
        pz::ThreadSyncLock lock(c->m_IconDatabaseLock);
        icon::Service* database = SDK::GetIconDatabase();
        // Only 0 counts as found, so -11 makes a missing database end like a missing icon.
        has = database ? database->HasIcon(static_cast<int>(id)) : -11;
    }
    if (has != 0)
        return nullptr;
    return testOnly ? kCanMake : new icon::IconImpl(id);
}

qor::IIcon* FromScheme(unsigned kind, unsigned id, bool testOnly)
{
    // The local shared pointer keeps the resource alive while references obtained through it are
    // in use.
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> resource = SDK::GetMapScheme();
    if (!resource)
        return nullptr;
    const mapcustomization::CScheme& scheme = resource->GetDefScheme();
    unsigned short main = 0, sub = 0;
    IconUidUtils::DecomposeMainAndSubcategory(id, main, sub);
    // Having a scheme is enough for a yes; main and sub are not checked against it.
    if (testOnly)
        return kCanMake;
    switch (kind) {
    case kPoiCategory:
        return new icon::CProtofileIcon(scheme.GetPoiLabelInfo(main).GetIcon(), 1, main, sub);
    case kCityCategory:
        return new icon::CProtofileIcon(scheme.GetCityLabelInfo(main).GetIcon(), 2, main, 0);
    // Of the kinds the caller passes here only kBrand is left. A chain without an icon of its own
    // is drawn with the default place image.
    default: {
        const mapcustomization::CChainInfo& chain = scheme.GetChainInfo(main);
        const pz::Icon& image = chain.HasIcon() ? chain.GetIcon() : scheme.GetDefPoiLabelInfo().GetIcon();
        return new icon::CProtofileIcon(image, 4, main, 0);
    }
    }
}

qor::IIcon* CountryFlag(unsigned id, bool testOnly)
{
    const pz::shared_ptr<CCountryDataResource> countries = SDK::GetCountryDataResource();
    if (!countries)
        return nullptr;
    // Known or not, a flag is made: the default one stands in.
    if (testOnly)
        return kCanMake;
    const TFixedSizeIso<3> code(IconUidUtils::ExtractCountryIso3FromCountryFlagIconUid(id));
    const CCountryData country = countries->GetCountryDataByIso3Code(code);
    const pz::Icon flag = country.IsValid() ? country.GetFlag() : countries->GetDefaultFlag();
    return new icon::CProtofileIcon(flag, pz::StringA(code.GetText()));
}

} // namespace icon_uid_detail

qor::IIcon* SDK::CreateIconFromIconUid(unsigned id, bool testOnly)
{
    using namespace icon_uid_detail;
    // The all-ones uid stands for no icon and is turned away before a kind is read from its bits.
    if (id == 0xFFFFFFFFu)
        return nullptr;
    switch (const unsigned kind = IconUidUtils::GetTypeFromIconUid(id)) {
    case kDatabase:
    case kDatabase2:
        return FromDatabase(id, testOnly);
    case kPoiCategory:
    case kCityCategory:
    case kBrand:
        return FromScheme(kind, id, testOnly);
    case kCountryFlag:
        return CountryFlag(id, testOnly);
    default:
        return nullptr;
    }
}

} // namespace qorImpl
