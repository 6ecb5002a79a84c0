// The search object behind every request kind: the record built from the preferences, the
// request calls, the run over the datasets and the copy of its results into the caller's list.
#include <Engine/Searching/AtomicSearchObj.h>

#include <API/Route.h>
#include <API/Sdk.h>
#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/MapOverlay/OverlayManager.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Searching/Search.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <algorithm>

namespace {

constexpr double kUnitsPerDegree = 3200000.0;
const pz::Vec2<int> kNoPosition(0x7FFFFFFF, 0x7FFFFFFF);

// Reference points: truncated toward zero.
int Truncated(double degrees) { return static_cast<int>(degrees * kUnitsPerDegree); }
// Parent positions, country points and area vertices: half away from zero.
int Rounded(double degrees)
{
    const double units = degrees * kUnitsPerDegree;
    return static_cast<int>(units < 0 ? units - 0.5 : units + 0.5);
}
// Coordinates without a position give none: their degrees do not fit the units.
pz::Vec2<int> TruncatedPosition(const qor::ICoordinates& c)
{
    return c.HasCoordinates() ? pz::Vec2<int>(Truncated(c.GetLongitude()), Truncated(c.GetLatitude())) : kNoPosition;
}
pz::Vec2<int> RoundedPosition(const qor::ICoordinates& c)
{
    return c.HasCoordinates() ? pz::Vec2<int>(Rounded(c.GetLongitude()), Rounded(c.GetLatitude())) : kNoPosition;
}

bool IsEmptyText(const qor::IString& text) { return text.GetData() == nullptr || text.GetLength() <= 0; }

qorImpl::CLandmarkStoreMgr* StoreManager(const qor::ILandmarkStoreManager* manager)
{
    // Every store manager of the system is the SDK's; the stores it lends are not const.
    return const_cast<qorImpl::CLandmarkStoreMgr*>(static_cast<const qorImpl::CLandmarkStoreMgr*>(manager));
}

} // namespace

CAtomicSearchObj::CAtomicSearchObj() = default;

CAtomicSearchObj::~CAtomicSearchObj()
{
    CSearch::Release(m_pSearch);
    delete m_pLocationHint;
    m_pLocationHint = nullptr;
    if (m_pPreferences) {
        if (qor::ISdk* sdk = qorImpl::SDK::GetServicesManager())
            sdk->Release(m_pPreferences);
        m_pPreferences = nullptr;
    }
    if (m_pResultList) {
        m_pResultList->Release();
        m_pResultList = nullptr;
    }
}

bool CAtomicSearchObj::InitSearch()
{
    qor::ISdk* sdk = qorImpl::SDK::GetServicesManager();
    if (!sdk)
        return false;
    qor::ISearchPreferences* produced = nullptr;
    if (sdk->Produce(produced) != 0 || !produced)
        return false;
    if (m_pPreferences)
        sdk->Release(m_pPreferences);
    m_pPreferences = static_cast<qorImpl::CSearchPreferences*>(produced);
    m_pSearch = nullptr;
    m_bSearchStarted = false;
    return IAtomicSearchObj::InitSearch();
}

void CAtomicSearchObj::ProvideAddressListForResults(qor::IList<qor::ILandmark>& list)
{
    list.AddRef();
    if (m_pResultList)
        m_pResultList->Release();
    m_pResultList = &list;
}

void CAtomicSearchObj::SetRoutingObj(CRoutingEngine* route) { m_SearchInput.m_routingEngine = route; }

// ---- preferences and stores ---------------------------------------------------------------------

void CAtomicSearchObj::SetClientPreferences(const qor::ISearchPreferences* preferences,
                                            const qor::ILandmarkStoreManager* manager)
{
    if (!m_pPreferences)
        return;
    m_bMapPoiStoreSelected = false;
    m_SearchInput.m_poiCategoryBits.clear();
    m_SearchInput.m_poiCategoryFirstWord = TSearchInput::kNoCategoryWord;
    m_SearchInput.m_poiCategoryEndWord = 0;
    m_SearchInput.m_poiCategoryCount = 0;
    m_pLandmarkStoreManager = manager;

    qorImpl::CSearchPreferences& own = *m_pPreferences;
    if (!preferences) {
        own.SetExactMatch(false);
        own.SetMaxMatches(40);
        own.SetSearchAddresses(true);
        own.SetThresholdDistance(qorImpl::CSearchPreferences::kNoThreshold);
        own.SetAllowFuzzyResults(true);
        return;
    }
    // Every search preferences object of the system is one of ours.
    const qorImpl::CSearchPreferences& from = static_cast<const qorImpl::CSearchPreferences&>(*preferences);
    own.SetExactMatch(from.ExactMatch());
    own.SetMaxMatches(from.MaxMatches());
    own.CopySearchAddressesFlag(from);
    own.SetThresholdDistance(from.GetThresholdDistance());
    own.SetSearchMapPOIs(from.SearchMapPOIs());
    qorImpl::CLandmarkStoresCollection& stores = static_cast<qorImpl::CLandmarkStoresCollection&>(own.LandmarkStores());
    stores = static_cast<const qorImpl::CLandmarkStoresCollection&>(from.LandmarkStores());
    stores.SetListener(nullptr);
    own.SetReferencePoint(from.ReferencePoint());
    own.SetSearchOnlyOnboard(from.GetSearchOnlyOnboard());
    own.SetAllowFuzzyResults(from.GetAllowFuzzyResults());
    own.SetEstimateMissingHouseNumbers(from.GetEstimateMissingHouseNumbers());
    static_cast<qorImpl::COverlayCollection&>(own.OverlayCollection())
        .CopyEntries(static_cast<const qorImpl::COverlayCollection&>(from.OverlayCollection()));

    const int poiStore = qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapPois);
    if (stores.Contains(poiStore))
        own.SetSearchMapPOIs(true);
    else if (own.SearchMapPOIs())
        stores.AddAllStoreCategories(poiStore);
    if (stores.Contains(qorImpl::CLandmarkStoreMgr::kAddressStoreId))
        own.SetSearchAddresses(true);

    qorImpl::CLandmarkStoreMgr* storeManager = StoreManager(manager);
    for (int i = 0, n = stores.GetStoresCount(); i < n; ++i)
        RegisterLmkStore(i, &stores, storeManager);
}

bool CAtomicSearchObj::RegisterLmkStore(int index, qorImpl::CLandmarkStoresCollection* collection,
                                        qorImpl::CLandmarkStoreMgr* manager)
{
    if (!m_pPreferences)
        return false;
    m_bMapPoiStoreSelected = false;
    if (!collection || !manager)
        return false;
    const int storeId = collection->GetStoreId(index);
    qorImpl::CLandmarkStoreBase* store = manager->GetLandmarkStore(storeId);
    if (!store)
        return false;
    switch (store->GetLandmarkStoreType()) {
    case 1:
        m_LandmarkStores.push_back(qorImpl::CLandmarkStoreMgr::UserStore(store));
        return true;
    case 3:
        m_bMapPoiStoreSelected = true;
        if (m_pPreferences->SearchMapPOIs())
            for (int i = 0, n = collection->GetCategoriesCount(storeId); i < n; ++i)
                m_SearchInput.AddPoiCategory(static_cast<uint32>(collection->GetStoreCategoryId(storeId, i)));
        // Only its categories go into the request: the use it was lent for ends here.
        manager->ReleaseLandmarkStore(store);
        return true;
    default:
        manager->ReleaseLandmarkStore(store);
        return false;
    }
}

void CAtomicSearchObj::Cleanup()
{
    qorImpl::CLandmarkStoreMgr* manager = StoreManager(m_pLandmarkStoreManager);
    for (; m_ReleasedStores < m_LandmarkStores.size(); ++m_ReleasedStores) {
        qorImpl::CLandmarkStore* store = m_LandmarkStores[m_ReleasedStores];
        if (store && manager)
            manager->ReleaseLandmarkStore(store);
    }
}

bool CAtomicSearchObj::SetLocationHint(const qor::IGeographicArea* area) { return ReplaceHint(m_pLocationHint, area); }

bool CAtomicSearchObj::ReplaceHint(qor::IGeographicArea*& hint, const qor::IGeographicArea* area)
{
    delete hint;
    hint = nullptr;
    if (!area)
        return true;
    bool valid = true;
    hint = CopyArea(*area, valid);
    return valid;
}

qor::IGeographicArea* CAtomicSearchObj::CopyArea(const qor::IGeographicArea& area, bool& valid)
{
    valid = true;
    const auto normalised = [](qorImpl::CCoordinates& c) {
        c.SetLatitude(c.GetLatitude());
        c.SetLongitude(c.GetLongitude());
    };
    switch (area.Type()) {
    case qor::EGAT_Circle: {
        const auto& circle = static_cast<const qor::ICircleGeographicArea&>(area);
        qorImpl::CCoordinates centre;
        circle.GetCenterPoint(centre);
        if (!centre.HasCoordinates())
            break;
        normalised(centre);
        return new qorImpl::CCircleGeographicArea(centre, circle.GetRadius());
    }
    case qor::EGAT_Rectangle: {
        const auto& rectangle = static_cast<const qor::IRectangleGeographicArea&>(area);
        qorImpl::CCoordinates bottomRight, topLeft;
        rectangle.GetBottomRight(bottomRight);
        if (!bottomRight.HasCoordinates())
            break;
        rectangle.GetTopLeft(topLeft);
        if (!topLeft.HasCoordinates())
            break;
        normalised(bottomRight);
        normalised(topLeft);
        return new qorImpl::CRectangleGeographicArea(topLeft, bottomRight);
    }
    case qor::EGAT_Polygon:
        return new qorImpl::CPolygonGeographicArea(static_cast<const qor::IPolygonGeographicArea&>(area));
    default:
        return nullptr;
    }
    valid = false;
    return nullptr;
}

bool CAtomicSearchObj::TestPosition(const pz::Vec2<int>& position) const
{
    if (!m_pLocationHint)
        return true;
    const qorImpl::CCoordinates point(position.y / kUnitsPerDegree, position.x / kUnitsPerDegree, 0.0);
    return m_pLocationHint->ContainsCoordinates(point);
}

bool CAtomicSearchObj::CheckPOISelection() const
{
    if (m_bMapPoiStoreSelected && m_SearchInput.m_poiCategoryCount != 0)
        return true;
    return (m_SearchInput.m_flags & TSearchInput::eFlagSearchAddresses) != 0;
}

void CAtomicSearchObj::InitTimeStamp() { m_StartTime.SetUniversalTime(); }

void CAtomicSearchObj::GetNameOnly(qorImpl::CString& name)
{
    const int32 bracket = name.Find(u'[');
    if (bracket > 1)
        name.Truncate(static_cast<uint32>(bracket));
    name.TrimRight();
}

// ---- the request record -------------------------------------------------------------------------

TSearchInput::TSearchFilter CAtomicSearchObj::InitSearchAndDatasetEntryType() const
{
    TSearchInput::TSearchFilter filter = 0;
    if (!m_pPreferences)
        return filter;
    if (m_pPreferences->SearchAddresses())
        filter |= eFilterAddresses | eFilterWithAddresses;
    if (m_pPreferences->SearchMapPOIs())
        filter |= eFilterMapPois;
    return filter;
}

bool CAtomicSearchObj::ConstructSearchParam(TSearchInput::TPoiSearchType type, TSearchInput::TSearchFilter filter,
                                            int detailMask, const qor::IString& text, const pz::Vec2<int>& position,
                                            const qor::IGeographicArea* area)
{
    if (!m_pPreferences)
        return false;
    const qorImpl::CSearchPreferences& prefs = *m_pPreferences;
    TSearchInput& in = m_SearchInput;
    in.m_type = type;
    in.m_filter = filter;
    in.m_allowFuzzy = prefs.GetAllowFuzzyResults();
    in.m_estimateHouseNumbers = prefs.GetEstimateMissingHouseNumbers();
    in.m_routeCorridor = prefs.GetThresholdDistance();
    in.m_searchRadius = prefs.GetThresholdDistance();
    if (IsEmptyText(text))
        in.m_text.SetString(u"");
    else
        in.m_text.SetString(text.GetData(), static_cast<uint32>(text.GetLength()));
    in.m_searchAddresses = prefs.SearchAddresses(type != TSearchInput::eAround && type != TSearchInput::eAlongRoute);
    if (in.m_type == TSearchInput::eFreeText)
        in.m_type = TSearchInput::FreeTextType(static_cast<uint32>(detailMask));
    in.m_detailLevels = static_cast<uint16>(detailMask);

    in.m_flags = 0;
    if (qorImpl::CSdkSettings* settings = qorImpl::SDK::GetSettings()) {
        const int units = static_cast<int>(settings->GetUnitSystem());
        if (units == 1 || units == 2)
            in.m_flags |= TSearchInput::eFlagImperialUnits;
    }
    in.m_flags |= TSearchInput::eFlagAlways;
    if (prefs.ExactMatch())
        in.m_flags |= TSearchInput::eFlagExactMatch;
    if (prefs.SearchAddresses())
        in.m_flags |= TSearchInput::eFlagSearchAddresses;
    in.m_flags |= TSearchInput::eFlagAlways2;

    in.m_uiLanguage = qorImpl::SDK::GetUILanguage();
    in.m_mapLanguage = qorImpl::SDK::GetMapLanguage();
    in.m_replyTarget = this;
    if (position.x != -1 && position.y != -1)
        in.m_refPosition = position;
    // The queues of the offline run are bounded by this count: 0, or a count a search that asks
    // for one more wraps to 0, would leave them no room. The copy into the list keeps the
    // preferences' own count.
    in.m_maxMatches = static_cast<uint16>(std::min(std::max(prefs.MaxMatches(), 1), kMaxRecordMatches));

    if (type == TSearchInput::eAlongRoute)
        if (qorImpl::CNavigationService* navigation = qorImpl::SDK::GetNavigationService())
            if (CNavigationSys* system = navigation->GetNavigationSys()) {
                const int link = system->GetCurrentNavigationLinkId();
                if (link != 0x7FFFFFFF)
                    in.m_routeStartLink = link;
            }

    if (!area)
        return true;
    switch (area->Type()) {
    case qor::EGAT_Circle: {
        const auto& circle = static_cast<const qor::ICircleGeographicArea&>(*area);
        qorImpl::CCoordinates centre;
        circle.GetCenterPoint(centre);
        in.m_area = TSearchInput::ISearchArea::ProduceCircleArea(RoundedPosition(centre),
                                                                 static_cast<unsigned>(circle.GetRadius()));
        break;
    }
    case qor::EGAT_Rectangle:
        in.m_area = TSearchInput::ISearchArea::ProduceRectangleArea(
            static_cast<const qorImpl::CRectangleGeographicArea&>(*area).ToMapEnvelope(true));
        break;
    case qor::EGAT_Polygon: {
        pz::vector<pz::Vec2<int>> points;
        for (const pz::Vec2<double>& v : static_cast<const qorImpl::CPolygonGeographicArea&>(*area).GetVertices())
            points.push_back(pz::Vec2<int>(Rounded(v.x), Rounded(v.y)));
        in.m_area = TSearchInput::ISearchArea::ProducePolygonArea(std::move(points));
        break;
    }
    case qor::EGAT_TilesCollection:
        in.m_area = TSearchInput::ISearchArea::ProduceTilesArea(
            static_cast<const qorImpl::CTileCollectionGeographicArea&>(*area).GetTilesList());
        break;
    default:
        break;
    }
    return static_cast<bool>(in.m_area);
}

// ---- the requests -------------------------------------------------------------------------------

bool CAtomicSearchObj::Search(const qor::IString& text)
{
    if (!m_pPreferences) {
        m_bSearchStarted = false;
        return false;
    }
    pz::Vec2<int> reference;
    const qor::ICoordinates& preferred = m_pPreferences->ReferencePoint();
    if (preferred.HasCoordinates()) {
        reference = TruncatedPosition(preferred);
    } else if (m_pLocationHint) {
        qorImpl::CCoordinates centre;
        m_pLocationHint->GetCenterPoint(centre);
        reference = TruncatedPosition(centre);
    } else {
        m_LastError = -15;
        return false;
    }
    InitTimeStamp();
    m_RequestKind = eKindFreeText;
    m_SearchInput.m_refPosition = reference;
    const TSearchInput::TSearchFilter filter = InitSearchAndDatasetEntryType();
    const bool empty = IsEmptyText(text);
    if ((filter & eFilterAddresses) && empty) {
        Cleanup();
        m_LastError = -15;
        return false;
    }
    if (!ConstructSearchParam(empty ? TSearchInput::eAround : TSearchInput::eFreeText, filter, 0, text, reference,
                              nullptr)) {
        PZ_ASSERT(false);
        Cleanup();
        m_LastError = -15;
        return false;
    }
    m_bSearchStarted = LaunchSearchCommand();
    return m_bSearchStarted;
}

bool CAtomicSearchObj::Search(const qorImpl::CAddressInfo&)
{
    if (m_bSearchStarted)
        return false;
    InitTimeStamp();
    m_RequestKind = eKindAddress;
    m_bSearchStarted = LaunchSearchCommand();
    return m_bSearchStarted;
}

bool CAtomicSearchObj::ReverseGeocode(const pz::Vec2<int>& position, const qor::IString& text, bool withText)
{
    if (m_bSearchStarted) {
        m_bSearchStarted = false;
        return false;
    }
    InitTimeStamp();
    m_RequestKind = withText ? eKindReverseGeocodeText : eKindReverseGeocode;
    const TSearchInput::TSearchFilter filter = InitSearchAndDatasetEntryType();
    const bool built = withText ? ConstructSearchParam(TSearchInput::eAround, filter, 0, text, position, nullptr)
                                : ConstructSearchParam(TSearchInput::eReverseGeocoding, filter, 0, qorImpl::CString(),
                                                       position, nullptr);
    if (!built) {
        Cleanup();
        m_LastError = -15;
        return false;
    }
    return LaunchSearchCommand();
}

bool CAtomicSearchObj::SearchAlongRoute(const qor::IRoute& route, const qor::IString& text)
{
    if (m_bSearchStarted) {
        m_LastError = -1;
        m_bSearchStarted = false;
        return false;
    }
    InitTimeStamp();
    m_RequestKind = eKindAlongRoute;
    qor::IList<qor::ILandmark>* waypoints = nullptr;
    route.GetWaypoints(waypoints);
    pz::Vec2<int> position = kNoPosition;
    if (waypoints && waypoints->GetCount() > 0)
        if (const qor::ILandmark* first = waypoints->GetItem(0))
            position = TruncatedPosition(first->GetCoordinates());
    const TSearchInput::TSearchFilter filter = InitSearchAndDatasetEntryType();
    bool accepted = false;
    if (!ConstructSearchParam(TSearchInput::eAlongRoute, filter, 0, text, position, nullptr)) {
        Cleanup();
        m_LastError = -15;
    } else {
        accepted = LaunchSearchCommand();
    }
    if (waypoints) {
        if (qor::ISdk* sdk = qorImpl::SDK::GetServicesManager())
            sdk->Release(waypoints);
        else
            waypoints->Release();
    }
    return accepted;
}

bool CAtomicSearchObj::SearchInArea(const pz::Vec2<int>& position, const qor::IGeographicArea& area,
                                    const qor::IString& text)
{
    if (m_bSearchStarted) {
        m_bSearchStarted = false;
        return false;
    }
    InitTimeStamp();
    m_RequestKind = eKindInArea;
    const TSearchInput::TSearchFilter filter = InitSearchAndDatasetEntryType();
    if (!ConstructSearchParam(TSearchInput::eInArea, filter, 0, text, position, &area)) {
        Cleanup();
        m_LastError = -15;
        return false;
    }
    return LaunchSearchCommand();
}

bool CAtomicSearchObj::Search(const qor::IString& text, const qorImpl::CLandmark* parent,
                              qor::EAddressDetailLevel& level)
{
    {
        const pz::StringA utf8(IsEmptyText(text) ? pz::StringW() : pz::StringW(qorImpl::CString(text)));
        pz::LogHelper(pz::Log::eVerbose, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> String[%s], level[%d]", "SDK", PZ_FUNC_NAME, utf8.GetPtr(), static_cast<int>(level));
    }
    if (!m_pPreferences || m_bSearchStarted) {
        m_bSearchStarted = false;
        return false;
    }
    int mask = 0;
    switch (static_cast<int>(level)) {
    case 1: mask = TSearchInput::eDetailCountry; break;
    case 2: mask = TSearchInput::eDetailState; break;
    case 5: mask = TSearchInput::eDetailCity; break;
    case 7: mask = TSearchInput::eDetailPostalCode; break;
    case 8: mask = TSearchInput::eDetailStreet; break;
    case 12: mask = TSearchInput::eDetailHouseNumber; break;
    case 13: mask = TSearchInput::eDetailCrossing; break;
    default: m_LastError = -15; return false;
    }
    InitTimeStamp();
    m_RequestKind = eKindGuidedStep;
    TSearchInput& in = m_SearchInput;
    in.m_parentCountryId = 0xFFFFFFFFu;
    pz::Vec2<int> position(0, 0);
    const qor::ICoordinates& preferred = m_pPreferences->ReferencePoint();
    if (preferred.HasCoordinates())
        position = TruncatedPosition(preferred);

    bool countryParent = false;
    pz::StringW isoText;
    if (parent) {
        const int mapLevel = parent->GetCustomHexVar(u"XQ_ESD", u"XQ_ML");
        const int mapCountry = parent->GetCustomHexVar(u"XQ_ESD", u"XQ_MC");
        const int mapAdmin = parent->GetCustomHexVar(u"XQ_ESD", u"XQ_MA");
        if (mapLevel != 0 || mapCountry != -1) {
            in.m_parentCountryId = static_cast<uint32>(mapCountry);
            in.m_parentAdminId = static_cast<uint32>(mapAdmin);
            in.m_parentLevel = static_cast<uint32>(mapLevel);
            in.m_refPosition = RoundedPosition(parent->GetCoordinates());
            position = pz::Vec2<int>(-1, -1);
        } else {
            countryParent = true;
            const qor::IString& field = parent->GetAddress().GetFieldName(static_cast<qor::EAddressField>(14));
            if (!IsEmptyText(field))
                isoText.SetString(field.GetData(), static_cast<uint32>(field.GetLength()));
            const pz::StringA iso(isoText);
            TIso3 code;
            code.SetIsoFromString(iso.GetPtr(), static_cast<int32>(iso.GetLength()));
            const pz::vec2d point = CCountryDataResource::LoadCountryReferencePoint(code);
            if (point.x == 0 && point.y == 0) {
                m_LastError = -15;
                return false;
            }
            in.m_parentAdminId = 0;
            in.m_parentLevel = 0;
            in.m_parentCountryId = 0xFFFFFFFFu;
            position = pz::Vec2<int>(Rounded(point.x), Rounded(point.y));
        }
    }
    if (!ConstructSearchParam(TSearchInput::eGuidedAddress, eFilterAddresses, mask, text, position, nullptr)) {
        Cleanup();
        m_LastError = -1;
        return false;
    }
    if (mask == TSearchInput::eDetailHouseNumber || mask == TSearchInput::eDetailCrossing) {
        in.m_text += u'\r';
        if (parent)
            in.m_text += parent->GetName().GetData();
    }
    if (countryParent) {
        in.m_text += u"<ISO>";
        in.m_text += isoText.GetPtr();
        in.m_text += u"<\\ISO>";
    }
    m_bSearchStarted = true;
    m_bSearchStarted = LaunchSearchCommand();
    return m_bSearchStarted;
}

// ---- the run ------------------------------------------------------------------------------------

bool CAtomicSearchObj::LaunchSearchCommand()
{
    m_LastError = 0;
    m_progress.NotifyStart(false, false);
    PZ_ASSERT(nullptr == m_pSearch);
    m_pSearch = CSearch::Produce(this);
    if (!m_pSearch) {
        Cleanup();
        m_bSearchStarted = false;
        m_LastError = -14;
        return true;
    }
    if (!CAtomicSearchObj::RegisterSearchablesAsNeeded() || !RegisterSearchablesAsNeeded()) {
        CSearch::Release(m_pSearch);
        Cleanup();
        m_bSearchStarted = false;
        m_LastError = -1;
        return true;
    }
    if (!m_pSearch->HasSearchables()) {
        CSearch::Release(m_pSearch);
        Cleanup();
        m_bSearchStarted = false;
        m_LastError = -15;
        return true;
    }
    m_bAborted = false;
    m_bSearchStarted = true;
    switch (m_RequestKind) {
    case eKindAddress:
    case eKindFreeText:
    case eKindGuidedStep: m_pSearch->AsyncSearchLocations(); break;
    case eKindReverseGeocode:
    case eKindReverseGeocodeText: m_pSearch->AsyncSearchPoiAround(); break;
    case eKindAlongRoute: m_pSearch->AsyncSearchPoiAlongRoute(); break;
    case eKindInArea: m_pSearch->AsyncSearchInArea(); break;
    default:
        PZ_ASSERT(false);
        m_bSearchStarted = false;
        break;
    }
    return true;
}

bool CAtomicSearchObj::RegisterSearchablesAsNeeded()
{
    if (!m_pSearch) {
        PZ_ASSERT(nullptr != m_pSearch);
        return false;
    }
    for (qorImpl::CLandmarkStore* store : m_LandmarkStores)
        if (ISearchLocationDataset* dataset = store ? store->SearchDataset() : nullptr)
            m_pSearch->Register(dataset);
    if (!m_pPreferences)
        return true;
    const auto& overlays = static_cast<const qorImpl::COverlayCollection&>(m_pPreferences->OverlayCollection());
    if (overlays.GetCount() == 0)
        return true;
    overlays.IterateOverlays([this](const COverlayManagerPtr& entry) {
        const pz::shared_ptr<COverlayManager> manager(entry);
        if (manager)
            if (ISearchLocationDataset* session = manager->ProduceSearchSession())
                m_pSearch->Register(session);
    });
    return true;
}

void CAtomicSearchObj::Update()
{
    if (!m_bAborted && m_pSearch)
        DoCustomUpdate();
}

bool CAtomicSearchObj::HasFinished() const
{
    if (m_pSearch)
        return m_pSearch->HasFinished();
    return !m_bSearchStarted || m_LastError != 0;
}

void CAtomicSearchObj::CancelSearch()
{
    if (m_pSearch) {
        AbortSearch(11);
        return;
    }
    Cleanup();
    m_bSearchStarted = false;
    m_LastError = -3;
}

void CAtomicSearchObj::CancelSearch(int error)
{
    Cleanup();
    m_LastError = error;
    m_bSearchStarted = false;
}

void CAtomicSearchObj::AbortSearch(TAlgErrors error)
{
    if (m_bAborted)
        return;
    if (!m_pSearch) {
        PZ_ASSERT(m_pSearch != nullptr);
        return;
    }
    m_pSearch->AsyncSearchCancel(error);
    m_bAborted = true;
    m_LastError = GetApiError(error, kNoHint);
}

int CAtomicSearchObj::GetApiError(TAlgErrors error, TAlgHints hint)
{
    switch (error) {
    case 0: return hint == 4097 || hint == 4099 ? -16 : 0;
    // Kept as the callers know them: a time-out of the search.
    case 5:
    case 12:
    case 14: return -37;
    case 10: return -11;
    case 11: return -3;
    case 13: return -14;
    case 15: return 0;
    case 16: return -23;
    case 17: return -24;
    default: return -1;
    }
}

// ---- completion ---------------------------------------------------------------------------------

void CAtomicSearchObj::NotifyFinish()
{
    if (m_pSearch && m_LastError == 0)
        if (ISearchLocationDataset* last = m_pSearch->GetLastFinished()) {
            TAlgErrors error = 0;
            TAlgHints hint = kNoHint;
            last->GetError(error);
            last->GetHint(hint);
            m_LastError = GetApiError(error, hint);
            pz::LogHelper(pz::Log::eVerbose, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> AlgError( %d ), AlgHint( %d ), Error( %d )", "SDK", PZ_FUNC_NAME,
                      static_cast<int>(error), static_cast<int>(hint), static_cast<int>(m_LastError));
        }
    m_bSearchStarted = false;
}

void CAtomicSearchObj::Finished()
{
    NotifyFinish();
    if (m_pSearch) {
        const int e = m_LastError;
        if ((e == 0 || e == -11 || e == -16 || e == -24 || e == -37) &&
            (m_pSearch->MergeSearchResults() || GetAdminAreaCount() != 0)) {
            if (m_LastError == -11 || m_LastError == -24)
                m_LastError = 0;
            GenerateAndSaveResultsSet();
        }
        m_pSearch->DoCleanup();
    }
    Cleanup();
    NotifyListenerAboutCompletion();
}

void CAtomicSearchObj::NotifyListenerAboutCompletion()
{
    if (m_pResultList) {
        m_pResultList->Release();
        m_pResultList = nullptr;
    }
    m_progress.NotifyComplete(m_LastError, qor::String(), false);
}

void CAtomicSearchObj::FillLocationItem(int index, qorImpl::CLandmark* landmark) const
{
    if (m_pSearch && landmark)
        m_pSearch->FillItem(index, *landmark);
}

bool CAtomicSearchObj::GenerateAndSaveResultsSet() { return SaveLocationResults(m_pResultList); }

bool CAtomicSearchObj::SaveLocationResults(qor::IList<qor::ILandmark>* list)
{
    if (!m_pSearch || !list)
        return false;
    if (m_LastError != 0 && m_LastError != -16)
        return false;
    // The preferences' own count, not the record's bounded one.
    const int n = std::min(GetLocationsCount(), m_pPreferences ? m_pPreferences->MaxMatches() : 0);
    qorImpl::CLandmark* item = nullptr;
    for (int i = 0; i < n; ++i) {
        if (!item) {
            item = static_cast<qorImpl::CLandmark*>(list->AppendItem());
            if (!item)
                break;
        }
        FillLocationItem(i, item);
        if (item->GetCoordinates().HasCoordinates())
            item = nullptr;
    }
    // The last result had no position: its item goes.
    if (item)
        list->RemoveItem(list->GetCount() - 1);
    return true;
}
