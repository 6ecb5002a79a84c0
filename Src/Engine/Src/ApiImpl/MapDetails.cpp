/*
 * Answers questions about the map at a place, about countries and about map providers. Place
 * queries turn coordinates into a map point, find its tile through the shared database reader and
 * read the tile's location or country list. Country queries go to the country data resource, by
 * ISO code or by index, and provider texts come from the localization manager. Results are written
 * into the caller's objects, while the int status methods return 0 for success and a negative code
 * for failure. The reader, resource and managers are fetched anew on each call and may be absent,
 * so each use is preceded by a check.
 */
#include <DBTools/MapDetails.h>

#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <API/Icon.h>
#include <API/LocalizationManager.h>
#include <API/String.h>
#include <API/Time.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/CountryData.h>
#include <DBTools/CountryDataUtils.h>
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Icon/IconImpl.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/SunPosition.h>
#include <Platform/Strings/DString.h>
#include <QTreeTools/QTreeDef.h>

namespace qorImpl {

namespace {

// These numbers are what the coverage queries return to the caller, so changing one changes the
// interface.
enum : int {
    kCoverageOffline = 0,
    kCoverageOnlineTile = 1,
    kCoverageOnlineNoData = 2,
    kCoverageUnknown = 3,
};

// Also the bound for the ids accepted by the name and sentence queries: 0 to 14 index the table
// below.
constexpr unsigned kProviderCount = 15;
// The providers' names in the translations, by provider id.
constexpr unsigned kProviderNameIds[kProviderCount] = {
    0xa3b24370, 0xcc233676, 0xa4111e08, 0x1dc81828, 0xb843d4c4, 0xcc233bc2, 0xe9a1c00c, 0xe26b2813,
    0x4e0f9c08, 0xd4e0295a, 0x905e9ccc, 0x1dca0791, 0x117a1730, 0x26c1489f, 0x6c2cc421,
};
// The attribution notice, with one "%s" for the provider's name.
constexpr unsigned kProviderSentenceId = 0xa24fe6ae;
// Logos of providers 1 and 2 in the icon database.
constexpr unsigned kFirstLogoUid = 30000;

// Text without data gives an empty string.
pz::StringA Utf8(const qor::IString& text)
{
    pz::StringA out;
    if (text.GetData())
        out.SetString(text.GetData(), uint32(text.GetLength()));
    return out;
}

TIso3 Iso3Of(const qor::IString& text)
{
    return TIso3(Utf8(text).GetPtr());
}

// The grid the reader places tiles on: the open map's, or the default one before a map is read.
uint32 TileIdAt(DBReader::CDBReader& reader, const pz::Vec2<int>& point)
{
    const DBReader::CMapBaseValues* values = reader.MapBaseValues();
    const qttools::CQTDef& grid = values ? static_cast<const qttools::CQTDef&>(*values) : qttools::CQTOps::m_QTDefs;
    return grid.GetTileId(point, -1);
}

int CoverageAt(const pz::Vec2<int>& point)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    return reader ? CMapDetails::CoverageOfLocation(reader->GetTileLocation(point, -1)) : kCoverageUnknown;
}

// Appends to whatever the list already holds and skips a language for which the list yields no
// item.
void AppendLanguageCodes(CCountryData record, qor::IList<qor::IString>& codes)
{
    const pz::vector<pz::StringA>* languages = record.GetWikiLanguages();
    if (!languages)
        return;
    for (const pz::StringA& language : *languages)
        if (qor::IString* item = codes.AppendItem())
            item->Assign(language.GetPtr(), int(language.GetLength()));
}

void AssignFlag(qor::IIcon& flag, const pz::Icon& image, const char* code)
{
    const icon::CProtofileIcon icon(image, pz::StringA(code));
    flag.Assign(icon);
}

// The record at the index of the country data resource; empty without one.
CCountryData CountryAt(size_t index)
{
    const pz::shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
    return resource ? resource->GetCountryDataByIndex(index) : CCountryData();
}

// Whether a translated sentence is safe to format with the one name it is given: every '%' is
// "%%" or "%s", and "%s" comes at most once. A replaced translation file could otherwise make the
// formatter read arguments that were never passed.
bool TakesOneName(const char16_t* format)
{
    unsigned names = 0;
    for (const char16_t* c = format; *c; ++c) {
        if (*c != u'%')
            continue;
        // Steps onto the character after the '%'. For a '%' at the very end this is the
        // terminator, which is neither 's' nor '%', so the function returns before the loop could
        // step past the end. "100%% %s" passes with one name, "%d" fails.
        ++c;
        if (*c == u's')
            ++names;
        else if (*c != u'%')
            return false;
    }
    return names <= 1;
}

pz::Time InstantOf(const qor::ITime& when)
{
    pz::Time time;
    time.FromLongTimeStamp(when.AsInt());
    return time;
}

pz::Vec3<double> PlaceOf(const qor::ICoordinates& where)
{
    return pz::Vec3<double>(where.GetLongitude(), where.GetLatitude(), where.GetAltitude());
}

} // namespace

// Folds the reader's tile locations into the coverage numbers; region and world map both count as
// offline, and a location not listed here becomes unknown.
int CMapDetails::CoverageOfLocation(int location)
{
    switch (location) {
    case DBReader::eLocationOnlineCache:
        return kCoverageOnlineTile;
    case DBReader::eLocationRegionMap:
    case DBReader::eLocationWorldMap:
        return kCoverageOffline;
    case DBReader::eLocationNone:
        return kCoverageOnlineNoData;
    default:
        return kCoverageUnknown;
    }
}

// The country list of a tile ends with 0, so an empty list and a missing one both give 0, which
// callers take as no country.
unsigned CMapDetails::FirstCountryAt(const pz::Vec2<int>& point)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return 0;
    const uint32* list = reader->GetTileCountryISOs(TileIdAt(*reader, point));
    return list ? *list : 0;
}

int CMapDetails::GetMapCoverage(const qor::ICoordinates& where) const
{
    return CoverageAt(qorTranslations::qor2pz(where));
}

// Combines the places into one answer. Offline tiles change nothing, one online tile raises the
// result to online, and a tile without data or with an unknown location ends the search at once.
// Offline, online, offline therefore gives 1, while offline, no data, online gives 2 without
// looking at the third place.
int CMapDetails::GetMapCoverage(const qor::IList<qor::ICoordinates>& places) const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const int count = places.GetCount();
    if (!reader || count <= 0)
        return kCoverageUnknown;
    int result = kCoverageOffline;
    uint32 previous = 0;
    for (int i = 0; i < count; ++i) {
        const qor::ICoordinates* place = places.GetItem(i);
        if (!place)
            continue;
        // Neighbouring places mostly share a tile: its location is asked once.
        const uint32 tile = TileIdAt(*reader, qorTranslations::qor2pz(*place));
        if (tile == previous)
            continue;
        // Only the directly preceding tile is remembered: places on tiles A, A, B, A lead to three
        // location queries, not two.
        previous = tile;
        switch (CoverageOfLocation(reader->GetTileLocation(tile))) {
        case kCoverageOffline:
            break;
        case kCoverageOnlineTile:
            result = kCoverageOnlineTile;
            break;
        case kCoverageOnlineNoData:
            return kCoverageOnlineNoData;
        default:
            return kCoverageUnknown;
        }
    }
    return result;
}

// Judges a whole country by the single reference point stored for it, so the answer says nothing
// about its other tiles.
int CMapDetails::GetCountryMapCoverage(const qor::IString& iso3) const
{
    if (iso3.GetLength() == 0)
        return kCoverageUnknown;
    const pz::vec2d point = CCountryDataResource::LoadCountryReferencePoint(Iso3Of(iso3));
    // A point at exactly 0, 0 stands for a country without a reference point.
    if (point.x == 0 && point.y == 0)
        return kCoverageUnknown;
    // The reference point has longitude in x and latitude in y, whereas the coordinates take
    // latitude first, hence the swap.
    return CoverageAt(qorTranslations::qor2pz(CCoordinates(point.y, point.x, 0)));
}

// Where the tile has no country, text stays unset and the caller receives an empty name instead of
// its old content.
void CMapDetails::GetCountryName(qor::IString& name, const qor::ICoordinates& where) const
{
    pz::StringW text;
    if (const unsigned code = FirstCountryAt(qorTranslations::qor2pz(where)))
        text.SetString(CCountryDataResource::LoadCountryName(TIso3(code)).GetPtr());
    name.Assign(text.GetPtr() ? text.GetPtr() : u"", int(text.GetLength()));
}

// Uses the first country of the tile, as the name query does, so the two agree for one place.
void CMapDetails::GetCountryCode(qor::IString& code, const qor::ICoordinates& where) const
{
    const unsigned packed = FirstCountryAt(qorTranslations::qor2pz(where));
    if (!packed) {
        code.Assign("", 0);
        return;
    }
    code.Assign(TIso3(packed).GetText(), 3);
}

// Covers every country listed for the tile, not just the first. Codes are appended without a check
// for duplicates, so two countries sharing a language add it twice.
void CMapDetails::GetLanguageCodes(qor::IList<qor::IString>& codes, const qor::ICoordinates& where) const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
    if (!reader || !resource)
        return;
    const uint32* list = reader->GetTileCountryISOs(TileIdAt(*reader, qorTranslations::qor2pz(where)));
    for (; list && *list; ++list)
        AppendLanguageCodes(resource->GetCountryDataByIso3Code(TIso3(*list)), codes);
}

// A capability value of 0 is reported as not found (-11), with the 0 already written to the
// output; without a reader the output keeps its old value.
int CMapDetails::GetCountryMapCapabilities(int& capabilities, const qor::IString& iso3) const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return -45;
    capabilities = reader->GetCountryCapabilities(CountryDataUtils::ConvertIso3CstringToCountryId(Utf8(iso3).GetPtr()));
    return capabilities == 0 ? -11 : 0;
}

// A code that is not three units long is refused with -15 before any lookup; an unknown one gives
// -11. The name is changed only on success.
int CMapDetails::GetCountryName(qor::IString& name, const qor::IString& iso3) const
{
    if (iso3.GetLength() != 3)
        return -15;
    const pz::StringA text = CCountryDataResource::LoadCountryName(Iso3Of(iso3));
    if (text.IsEmpty())
        return -11;
    name.Assign(text.GetPtr(), int(text.GetLength()));
    return 0;
}

// The flag is written on both paths once the resource exists; only a missing resource leaves it as
// it was.
int CMapDetails::GetCountryFlag(qor::IIcon& flag, const qor::IString& iso3) const
{
    const pz::shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
    if (!resource)
        return -11;
    const pz::StringA code = Utf8(iso3);
    const CCountryData record = resource->GetCountryDataByIso3Code(TIso3(code.GetPtr()));
    if (record.IsValid()) {
        AssignFlag(flag, record.GetFlag(), code.GetPtr());
        return 0;
    }
    // The caller gets the default flag together with the not-found result.
    AssignFlag(flag, resource->GetDefaultFlag(), code.GetPtr());
    return -11;
}

int CMapDetails::GetCountryBoundingRectangle(qor::IRectangleGeographicArea& rect, const qor::IString& iso3) const
{
    // West, south, east, north.
    const pz::rectd box = CCountryDataResource::LoadCountryBoundingRectangle(Iso3Of(iso3));
    // A box without width or height counts as no data for the country.
    if (box.right == box.left || box.bottom == box.top)
        return -11;
    // Set receives south, north, west, east, which is why top comes before bottom here.
    rect.Set(box.top, box.bottom, box.left, box.right);
    return 0;
}

// Without a time the current local date decides the day. If the calculation fails, the result is
// -1 and neither output is touched.
int CMapDetails::GetSunriseAndSunset(qor::ITime& sunrise, qor::ITime& sunset, const qor::ICoordinates& where,
                                     const qor::ITime* when) const
{
    pz::Time day;
    if (when)
        day = InstantOf(*when);
    else
        day.SetLocalTime(); // the local date, read as if it were UTC
    pz::Time rise, set;
    if (!pz::SunPositionHelper::GetSunriseAndSunset(rise, set, PlaceOf(where), day, 0))
        return -1;
    sunrise.FromInt(long(rise.GetLongTimeStamp()));
    sunset.FromInt(long(set.GetLongTimeStamp()));
    return 0;
}

// Without a time the current UTC instant is used, unlike the sunrise query: here the exact moment
// matters, there the calendar day at hand.
bool CMapDetails::IsNight(const qor::ICoordinates& where, const qor::ITime* when) const
{
    pz::Time instant;
    if (when)
        instant = InstantOf(*when);
    else
        instant.SetUniversalTime();
    return pz::SunPositionHelper::IsNight(PlaceOf(where), instant);
}

// Returns -4 on every call and leaves the list alone.
int CMapDetails::GetMapProviderIds(qor::IList<int>&) const
{
    return -4;
}

int CMapDetails::GetProviderName(qor::IString& name, qor::EMapProviderId id) const
{
    qor::ILocalizationManager* strings = SDK::GetLocalization();
    // The cast turns a negative id into a huge number, so one comparison rejects both ends: -1
    // fails just as 15 does. As this precedes the check of the manager, a bad id gives -11 even
    // without localization.
    if (unsigned(id) >= kProviderCount)
        return -11;
    if (!strings)
        return -1;
    const char16_t* text = strings->GetStringById(int(kProviderNameIds[unsigned(id)]), true);
    name.Assign(text ? text : u"", -1);
    return 0;
}

// Fetches the notice and the provider's name, then formats one into the other. A missing notice or
// one with unsuitable placeholders gives -1, whereas a missing name is replaced by an empty one.
// The output is written only after formatting succeeded.
int CMapDetails::GetProviderSentence(qor::IString& text, qor::EMapProviderId id) const
{
    qor::ILocalizationManager* strings = SDK::GetLocalization();
    if (unsigned(id) >= kProviderCount)
        return -11;
    if (!strings)
        return -1;
    // Copied first: the strings may give both texts from one buffer.
    pz::StringW format;
    format.SetString(strings->GetStringById(int(kProviderSentenceId), true));
    pz::StringW name;
    name.SetString(strings->GetStringById(int(kProviderNameIds[unsigned(id)]), true));
    // Must run before Format_, which gets exactly one argument.
    if (!format.GetPtr() || !TakesOneName(format.GetPtr()))
        return -1;
    pz::StringW sentence;
    if (!sentence.Format_(format.GetPtr(), name.GetPtr() ? name.GetPtr() : u""))
        return -1;
    text.Assign(sentence.GetPtr(), int(sentence.GetLength()));
    return 0;
}

int CMapDetails::GetProviderLogo(qor::IIcon& logo, qor::EMapProviderId id) const
{
    if (id != qor::EMPI_Navteq && id != qor::EMPI_TomTom)
        return -11;
    // Provider 1 maps to icon 30000 + 1 - 1 = 30000 and provider 2 to 30001; the check above keeps
    // other ids out.
    const icon::IconImpl icon(kFirstLogoUid + unsigned(id) - 1);
    logo.Assign(icon);
    return 0;
}

// Packs the extended capabilities into a bit mask; 0 also stands for no reader or no map values.
int CMapDetails::GetMapExtendedCapabilities() const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values)
        return 0;
    int bits = 0;
    for (uint32 k = DBReader::EMC_AvoidUnpavedRoads; k <= DBReader::EMC_HighPrecisionBuildings; ++k)
        if (values->CheckExtendedMapCapability(DBReader::TExtendedMapCapabilities(k)))
            bits |= 1 << (k - 1);
    return bits;
}

// Fills name, flag and code from one record, so they belong together. An index without a valid
// record gives -12 and changes none of them.
int CMapDetails::GetCountryData(int index, qor::IString& name, qor::IIcon& flag, qor::IString& iso3) const
{
    // Widened with its sign: a negative index lies past every list.
    CCountryData record = CountryAt(size_t(ptrdiff_t(index)));
    if (!record.IsValid())
        return -12;
    // Kept in a local because its text is used twice, for the flag and for the code.
    const TIso3 code = record.GetIso3Code();
    AssignFlag(flag, record.GetFlag(), code.GetText());
    const pz::StringA text = record.GetName();
    name.Assign(text.GetPtr(), int(text.GetLength()));
    iso3.Assign(code.GetText(), 3);
    return 0;
}

// Returns 0 when the resource is missing, so a loop over the indexes simply does not run.
int CMapDetails::GetCountryDataCount() const
{
    const pz::shared_ptr<CCountryDataResource> resource = SDK::GetCountryDataResource();
    return resource ? int(resource->GetCountriesCount()) : 0;
}

// An invalid index gives -12, not the -11 of the lookup by ISO code, so callers can tell the two
// failures apart.
int CMapDetails::GetCountryName(unsigned index, qor::IString& name) const
{
    const CCountryData record = CountryAt(index);
    if (!record.IsValid())
        return -12;
    const pz::StringA text = record.GetName();
    name.Assign(text.GetPtr(), int(text.GetLength()));
    return 0;
}

int CMapDetails::GetCountryIcon(unsigned index, qor::IIcon& flag) const
{
    const CCountryData record = CountryAt(index);
    if (!record.IsValid())
        return -12;
    AssignFlag(flag, record.GetFlag(), record.GetIso3Code().GetText());
    return 0;
}

int CMapDetails::GetCountryCode(unsigned index, qor::IString& iso3) const
{
    const CCountryData record = CountryAt(index);
    if (!record.IsValid())
        return -12;
    iso3.Assign(record.GetIso3Code().GetText(), 3);
    return 0;
}

// Reads one country's languages by index, where the overload for a place gathers those of all the
// tile's countries. A valid record without languages still returns 0 and adds nothing.
int CMapDetails::GetLanguageCodes(unsigned index, qor::IList<qor::IString>& codes) const
{
    const CCountryData record = CountryAt(index);
    if (!record.IsValid())
        return -12;
    AppendLanguageCodes(record, codes);
    return 0;
}

// Asks the map manager, not the database reader; 0 means that there is no map.
int CMapDetails::GetMapVer() const
{
    const pz::shared_ptr<CWorldMapDB> map = SDK::GetMapMgr();
    return map ? int(map->GetMapVer()) : 0;
}

// With no map or no base values both outputs keep their old content, and no result tells the
// caller so.
void CMapDetails::GetMapReleaseInfo(qor::ITime& released, qor::IString& text) const
{
    const pz::shared_ptr<CWorldMapDB> map = SDK::GetMapMgr();
    const DBReader::CMapBaseValues* values = map ? map->MapBaseValues() : nullptr;
    if (!values)
        return;
    // The stored release time is scaled by 1000 for FromInt: 1500000 is passed as 1500000000. The
    // text is made from released, so this has to come before ToStr.
    released.FromInt(long(values->GetMapReleaseTime() * 1000));
    released.ToStr(text, true);
}

} // namespace qorImpl
