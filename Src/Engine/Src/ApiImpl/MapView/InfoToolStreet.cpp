// The street under a map view's cursor: the nearest road link of the tiles loaded for drawing,
// or, when that one has no name, a named link that continues it in line with the cursor.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include "InfoToolMapRead.h"

#include <API/LocalizationManager.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/InfoToolRoadChoice.h>
#include <DataProvider/LinkDataProvider.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Icon/IconContainer.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace qorImpl {

namespace info_tool_street_detail {

using CLinkData = dp::CLinkDataProvider::CLinkTile::CLinkData;

// The street pick reaches 5 mm around the cursor on the screen.
constexpr double kStreetPickMM = 5.0;
// Links are looked for within this many metres of the cursor, and one farther than the
// largest whole distance below it is no street under the cursor.
constexpr unsigned int kQueryMeters = 30;
constexpr unsigned int kMaxStreetMeters = kQueryMeters - 1;
// The continuation may reach at least this far, however close the view is zoomed in.
constexpr unsigned int kMinReachMeters = 15;
constexpr uint32 kStreetIconUid = 6008;
// The localized name of a street without one.
constexpr int kUnnamedStreetText = 1967168301;
// The nearest map object that lends a link its areas: any access, within 500 m.
constexpr unsigned short kAreaDecodeMask = 32;
constexpr unsigned int kAnyAccess = 0xFFFFFFFFu;
constexpr unsigned int kAreaRadiusMeters = 500;

// Each rounding adds a half and truncates.
uint32 RoundHalfUp(double v) { return uint32(v + 0.5); }

// What the landmark needs of the chosen link, copied while the walk still holds its tile: once
// the walk is over a provider may drop the tile, and the link with it.
struct TChosenLink {
    pz::StringW names;
    bool named = false;
    uint32 areaRef = 0xFFFFFFFFu;
    uint32 tile = 0;
};

pz::StringW JoinedNames(const CLinkData& link)
{
    pz::StringW joined;
    bool first = true;
    for (const CLinkData::TName& name : link.GetNames()) {
        if (!first)
            joined += u", ";
        joined += name.m_text.GetString();
        first = false;
    }
    return joined;
}

// The link's administrative areas into address; a link without its own reference borrows that
// of the nearest map object to cursor.
void AddAdminPart(const pz::shared_ptr<DBReader::CDBReader>& reader, const TChosenLink& link, const pz::Vec2<int>& cursor,
                  CAddressInfo& address)
{
    if (!reader || !reader->MapBaseValues())
        return;
    uint32 areaRef = link.areaRef;
    uint32 tile = link.tile;
    if (areaRef == 0xFFFFFFFFu) {
        const pz::shared_ptr<CDBTools> tools = info_tool_map::MapQueryTools(reader);
        DBReader::TLinkAllDataEx nearest(reader);
        int distance = INT_MAX, segment = INT_MAX;
        if (!tools ||
            !tools->FindNearestMapObjects(cursor, &nearest, distance, segment, kAreaDecodeMask, kAnyAccess,
                                          kAreaRadiusMeters, CDBTools::TExternalFilter()) ||
            distance == INT_MAX || nearest.m_uiCountryRef == 0xFFFFFFFFu)
            return;
        areaRef = nearest.m_uiCountryRef;
        tile = nearest.m_uiTileID;
    }
    CWorldMapDB::GetAdminPart(reader.get(), address, areaRef, info_tool_map::StringsTile(*reader, tile), false);
}

} // namespace info_tool_street_detail

using namespace info_tool_street_detail;

void CInfoTool::SelectNearestMapLink(const TPickArea& area)
{
    (void)area;
    SelectNearestMapLink();
}

bool CInfoTool::SelectNearestMapLink()
{
    if (!m_mapView)
        return false;
    TStreetPick pick;
    qor::XyType<int> screen{};
    m_mapView->GetCursorScreenPosition(screen);
    pick.screen = pz::Vec2<int>(screen.x, screen.y);
    pick.cursor = m_mapView->GetCursorWorldPosition();
    pick.pixelsPerMM = m_mapView->GetPixelsPerMM();
    const CMapView* view = m_mapView;
    pick.toMap = [view](const pz::Vec2<int>& point) { return view->TransformScreenToMap(point); };
    return SelectNearestMapLink(pick);
}

bool CInfoTool::SelectNearestMapLink(const TStreetPick& pick)
{
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    if (!controller || !pick.toMap)
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();

    // The continuation's reach follows the zoom: the 5 mm pick's diagonal on the map, in metres,
    // over the square root of two.
    const int h = int(RoundHalfUp(pick.pixelsPerMM * kStreetPickMM));
    const pz::Vec2<int> corners[3] = {pick.toMap(pick.screen - pz::Vec2<int>(h, h)),
                                      pick.toMap(pick.screen + pz::Vec2<int>(h, h)), pick.cursor};
    const pz::Envelope<int> box(corners, 3);
    const double diagonal =
        double(CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int>(box.left, box.top), pz::Vec2<int>(box.right, box.bottom)));
    const uint32 reach = std::max(kMinReachMeters, uint32(diagonal / 1.414));

    CWGS84Utils plane;
    plane.Init(pick.cursor.y, 0.0);
    const pz::Envelope<int> query = CWGS84Utils::GetWGSRectangle(pick.cursor, kQueryMeters, kQueryMeters);
    const pz::Vec2<int> cursor = plane.TransformWGS84ToPixel(pick.cursor);

    dp::CInfoToolRoadChoice choice;
    TChosenLink road;
    // A pass's rule, keeping the link whenever the rule takes it (its distance then drops).
    using CChoice = dp::CInfoToolRoadChoice;
    const auto pass = [&choice, &road](void (CChoice::*rule)(const CLinkData&), uint32 (CChoice::*distance)() const) {
        return [&choice, &road, rule, distance](const CLinkData& link) {
            const uint32 before = (choice.*distance)();
            (choice.*rule)(link);
            if ((choice.*distance)() == before)
                return;
            road.names = JoinedNames(link);
            road.named = !link.GetNames().empty();
            road.areaRef = link.GetDrawLink().m_uiCountryRef;
            road.tile = link.GetDrawLink().m_uiTileID;
        };
    };
    dp::GetNearestLinkForInfoTool(*controller, plane, false, query, cursor, choice.m_Candidate,
                                  choice.m_CandidateDistance, pass(&CChoice::NearestRoad, &CChoice::GetNearestDistance));
    if (!choice.GetRoad())
        return false;
    // Plane units are half metres.
    const uint32 meters = RoundHalfUp(double(RoundHalfUp(std::sqrt(double(choice.GetNearestDistance())))) * 0.5);
    if (meters > kMaxStreetMeters)
        return false;
    pz::Vec2<int> point = choice.GetNearestPoint();
    if (!road.named) {
        choice.BeginContinuation(cursor, reach);
        dp::GetNearestLinkForInfoTool(*controller, plane, true, query, cursor, choice.m_Candidate,
                                      choice.m_CandidateDistance,
                                      pass(&CChoice::ContinuingRoad, &CChoice::GetContinuationDistance));
        if (choice.GetContinuationDistance() != CChoice::kNoDistance)
            point = choice.GetContinuationPoint();
    }
    const pz::Vec2<int> position = plane.TransformPixelToWGS84(point);
    if (position == pz::Vec2<int>(0, 0))
        return false;

    CAddressInfo address;
    const pz::StringW& street = road.names;
    address.SetFieldNameFromPWString(street, qor::AF_StreetName);
    AddAdminPart(reader, road, pick.cursor, address);
    pz::StringW name = street;
    if (name.IsEmpty())
        if (qor::ILocalizationManager* strings = SDK::GetLocalization())
            name.SetString(strings->GetStringById(kUnnamedStreetText, true));

    qor::ILandmark* landmark = m_streetSelection.AppendItem();
    CLandmark* engine = dynamic_cast<CLandmark*>(landmark);
    if (!engine) {
        // Not the engine's landmark: it could carry no address.
        if (landmark)
            m_streetSelection.RemoveItem(m_streetSelection.GetCount() - 1);
        return false;
    }
    const CCoordinates coordinates(UnitsToDegrees(position.y), UnitsToDegrees(position.x), 0.0);
    landmark->SetName(CString(name.GetString(), -1));
    landmark->SetCoordinates(coordinates);
    engine->SetIcon(icon::CIconContainer(SDK::CreateIconFromIconUid(kStreetIconUid, false)));
    engine->SetAddress(address);
    engine->m_nLandmarkStoreId = CLandmarkStoreMgr::kAddressStoreId;
    engine->m_nLandmarkId = 0;
    return true;
}

} // namespace qorImpl
