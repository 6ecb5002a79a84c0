// Offline reverse geocoding of the info tool: the nearest street address and the nearest city of
// the open map around a position, written into a landmark.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include "InfoToolMapRead.h"

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/Tile.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <cmath>

namespace qorImpl {

namespace info_tool_address_detail {

// Turns a position into a filled landmark by querying the open map's reader, without any network
// request. Both lookups take the same path: convert degrees to map units, obtain query tools for
// the shared reader, search for the nearest objects, and resolve the name and area references
// found into a CAddressInfo. The landmark is written only after everything else has succeeded, so
// a false return leaves it untouched. The address lookup can combine several results and keeps the
// position asked for, while the city lookup uses a single result and moves the landmark to the
// city's own position.
constexpr unsigned int kMaxAddresses = 20;
constexpr unsigned int kDefaultCityRadius = 20000;
// Address searches: links with areas first, then the address and place nodes of node sections
// 1, 2 and 8; both passes run even on a full list.
constexpr unsigned int kAddressLinks = 1;
constexpr unsigned int kAddressNodes = 22;
constexpr int32 kLinkObject = 1;

// The left and top edges belong to the envelope, the right and bottom ones do not. A point on the
// edge shared by two adjoining tiles is thus held by just one of them.
bool Holds(const pz::Envelope<int>& e, const pz::Vec2<int>& p)
{
    return e.left <= p.x && p.x < e.right && e.top <= p.y && p.y < e.bottom;
}

// The deepest level among the loaded map tiles that hold p; 0 when none does.
uint32 LoadedLevelAt(const pz::Vec2<int>& p)
{
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    if (!controller)
        return 0;
    uint32 level = 0;
    controller->IterateDataProviders([&](dp::CDataProvider& provider) {
        if (provider.GetSourceId() != 1)
            return false;
        for (const dp::TTilePtr& tile : provider.GetTiles()) {
            if (!tile || !Holds(tile->GetTileEnvelope(), p))
                continue;
            const uint32 at = qttools::TTileIdOps64::GetLevel64(tile->m_id);
            // An id without a valid level is skipped so that the marker value cannot enter the
            // maximum.
            if (at != qttools::TTileIdOps64::InvalidLevel)
                level = std::max(level, at);
        }
        return false;
    });
    return level;
}

// A text "number\nname" gives both parts; one without a line break is the name alone.
void SetStreet(const pz::StringW& text, CAddressInfo& address)
{
    const char16_t* s = text.GetString();
    const uint32 length = text.GetLength();
    // Only the first line break splits the text. For "12\nMain Street" lineBreak is 2, so the
    // number is the first 2 characters and the name the 14 - 2 - 1 = 11 characters from index 3.
    uint32 lineBreak = 0;
    while (lineBreak < length && s[lineBreak] != u'\n')
        ++lineBreak;
    if (lineBreak == length) {
        address.SetFieldNameFromPWString(text, qor::AF_StreetName);
        return;
    }
    address.SetFieldNameFromPWString(pz::StringW(s, lineBreak), qor::AF_StreetNumber);
    address.SetFieldNameFromPWString(pz::StringW(s + lineBreak + 1, length - lineBreak - 1), qor::AF_StreetName);
}

} // namespace info_tool_address_detail

using namespace info_tool_address_detail;

bool CInfoTool::GetClosestAddressLandmark(qor::ILandmark& landmark, double latitude, double longitude,
                                          unsigned int radius) const
{
    CLandmark* engine = dynamic_cast<CLandmark*>(&landmark);
    // A position that is no number would become the map's origin.
    if (!engine || std::isnan(latitude) || std::isnan(longitude))
        return false;
    // Longitude becomes x and latitude y, the reverse of the parameter order.
    const pz::Vec2<int> p(DegreesToUnits(longitude), DegreesToUnits(latitude));
    if (!Holds(qttools::CQTDef().GetMapRect(), p))
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools = info_tool_map::MapQueryTools(reader);
    if (!tools)
        return false;
    CDBTools::TMapObjFilter filters[2];
    filters[0].uiKinds = kAddressLinks;
    filters[1].uiKinds = kAddressNodes;
    filters[0].bSearchWhenFull = filters[1].bSearchWhenFull = true;
    pz::vector<CDBTools::TMapObject> results;
    if (!tools->FindNearestAddresses(p, results, kMaxAddresses, radius, filters, 2))
        return false;

    CAddressInfo address;
    bool areasFound = false, streetFound = false;
    // Results are read in the order the search returned them, and the first usable one wins for
    // each part. The areas and the street may therefore come from different results.
    for (const CDBTools::TMapObject& result : results) {
        if (areasFound && streetFound)
            break;
        // A failed area lookup leaves areasFound false, so a later result gets its chance.
        if (!areasFound && result.nAdminPart != -1)
            areasFound = CWorldMapDB::GetAdminPart(reader.get(), address, uint32(result.nAdminPart),
                                                   info_tool_map::StringsTile(*reader, result.uiTileId), false) != 0;
        // An offset of -1 means the object has no name. Nodes can supply areas, but a street name
        // is taken from links only.
        if (!streetFound && result.nNameOffset != -1 && result.nObjectKind == kLinkObject) {
            SetStreet(info_tool_map::ReadName(*reader, uint32(result.nNameOffset), result.uiTileId), address);
            streetFound = true;
        }
    }
    // One of the two parts is enough for success.
    if (!areasFound && !streetFound)
        return false;
    engine->SetAddress(address);
    landmark.SetCoordinates(CCoordinates(latitude, longitude, 0.0));
    return true;
}

bool CInfoTool::GetClosestCityLandmark(qor::ILandmark& landmark, double latitude, double longitude,
                                       unsigned int radius) const
{
    CLandmark* engine = dynamic_cast<CLandmark*>(&landmark);
    // The ranges are tested in negated form so that NaN is refused too: each comparison with NaN
    // is false, which the negation turns into a rejection.
    if (!engine || !(longitude >= -180.0 && longitude <= 180.0) || !(latitude >= -90.0 && latitude <= 90.0))
        return false;
    const pz::Vec2<int> p(DegreesToUnits(longitude), DegreesToUnits(latitude));
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools = info_tool_map::MapQueryTools(reader);
    if (!tools)
        return false;
    CDBTools::TMapObject city;
    // A radius of 0 selects the default of 20000 rather than an empty search. The level passed
    // along is 0 when no loaded tile covers the position.
    if (!tools->FindNearestCity(p, city, radius == 0 ? kDefaultCityRadius : radius, LoadedLevelAt(p)))
        return false;

    CAddressInfo address;
    bool areas = false;
    if (city.nAdminPart != -1)
        areas = CWorldMapDB::GetAdminPart(reader.get(), address, uint32(city.nAdminPart),
                                          info_tool_map::StringsTile(*reader, city.uiTileId), false) != 0;
    if (areas) {
        // The city's own name is only a fallback here: it is used when the areas gave neither a
        // city nor a settlement, and never overwrites either.
        if (city.nNameOffset != -1 && address.GetFieldName(qor::AF_City).IsEmpty() &&
            address.GetFieldName(qor::AF_Settlement).IsEmpty())
            address.SetFieldNameFromPWString(info_tool_map::ReadName(*reader, uint32(city.nNameOffset), city.uiTileId), qor::AF_City);
    } else {
        // Also reached when the area lookup itself failed. The name is then all there is to
        // report, so a city without one counts as not found.
        if (city.nNameOffset == -1)
            return false;
        address.SetFieldNameFromPWString(info_tool_map::ReadName(*reader, uint32(city.nNameOffset), city.uiTileId), qor::AF_City);
    }
    engine->SetAddress(address);
    landmark.SetCoordinates(CCoordinates(UnitsToDegrees(city.vPosition.y), UnitsToDegrees(city.vPosition.x), 0.0));
    return true;
}

} // namespace qorImpl
