// The search service of the API: argument checks, working preferences, the creation rule of the
// search objects and their hand-over, and the guided address search's questions.
#include <Engine/ApiImpl/SearchServiceImpl.h>

#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/Searching/AtomicOfflineSearchObj.h>
#include <Engine/Searching/AtomicOnlineSearchObj.h>
#include <Engine/Searching/ComposedSearchObj.h>
#include <Engine/Searching/LandmarkDetailsGrabber.h>
#include <DBTools/MapDetails.h>
#include <Platform/IO/Log.h>

namespace qorImpl {

namespace {

// A null data pointer counts as empty too, whatever length is reported.
bool IsEmpty(const qor::IString& text) { return text.GetLength() <= 0 || text.GetData() == nullptr; }

// Without a services controller the service counts as offline. IsOnline wants a place for its
// reason, which is not used here.
bool IsServiceOnline(pz::TServicesIDs service)
{
    const COnlineServicesController* online = SDK::GetOnlineServices();
    int reason = 0;
    return online && online->IsOnline(service, &reason);
}

// Longitude goes first, as x, and latitude second, as y. Swapping them would still compile and
// search in the wrong place.
pz::Vec2<int> EngineUnits(const qor::ICoordinates& position)
{
    return pz::Vec2<int>(DegreesToUnits(position.GetLongitude()), DegreesToUnits(position.GetLatitude()));
}

// Gives null both for a null landmark and for one of another class; a caller that must tell these
// apart has to test the original pointer as well.
const CLandmark* EngineLandmark(const qor::ILandmark* landmark) { return dynamic_cast<const CLandmark*>(landmark); }

// Group name of the custom variables on guided landmarks. GetCountryLevelItem writes under it and
// GetAddressDetailLevel reads under it, so both must use the same one.
constexpr const char16_t* kGuidedGroup = u"XQ_ESD";

} // namespace

// ---- creation ------------------------------------------------------------------------------------

// The search objects are the allocator's: null without memory.
IAtomicSearchObj* CSearchService::NewSearchObject(bool online)
{
    if (online)
        return new CAtomicOnlineSearchObj();
    return new CAtomicOfflineSearchObj();
}

IAtomicSearchObj* CSearchService::NewComposedSearchObject(bool online)
{
    if (online)
        return new CComposedOnlineSearchObj();
    return new CComposedOfflineSearchObj();
}

// Shared by all creation methods. With chosen set, online is taken as given; otherwise it is
// overwritten by the present state of the online search service. On success the caller owns the
// initialised object in out; on failure out is null and the result is -14 for no object or -21 for
// a failed initialisation.
int CSearchService::CreateByRule(bool chosen, bool online, bool composed, IAtomicSearchObj*& out)
{
    out = nullptr;
    if (!chosen)
        online = IsServiceOnline(pz::eOnlineSearch);
    IAtomicSearchObj* search = composed ? NewComposedSearchObject(online) : NewSearchObject(online);
    if (!search)
        return -14;
    // An object that fails to initialise is deleted here, so callers have nothing to clean up
    // after an error.
    if (!search->InitSearch()) {
        delete search;
        return -21;
    }
    out = search;
    return 0;
}

int CSearchService::CreateSearchObject(bool chosen, bool online, IAtomicSearchObj*& out)
{
    return CreateByRule(chosen, online, false, out);
}

// Onboard only fixes the offline object. In the other case the true passed for online has no
// effect, because chosen is false and CreateByRule asks the service instead.
int CSearchService::CreateSearchObject(bool onboardOnly, IAtomicSearchObj*& out)
{
    return onboardOnly ? CreateSearchObject(true, false, out) : CreateSearchObject(false, true, out);
}

int CSearchService::CreateComposedSearchObject(bool chosen, bool online, IAtomicSearchObj*& out)
{
    return CreateByRule(chosen, online, true, out);
}

// Connects a created search with its listener, the caller's result list and the working
// preferences. It passes the address of m_workPreferences, so InitPreferences has to run before
// it, and it belongs before the call that starts the search.
void CSearchService::HandOver(IAtomicSearchObj& search, const TListener& listener, qor::IList<qor::ILandmark>& results)
{
    search.SetListener(listener);
    search.ProvideAddressListForResults(results);
    search.SetClientPreferences(&m_workPreferences, SDK::GetLandmarkService());
}

// For a search whose start call returned false. The error is read first because the object is gone
// after the delete, and the caller must not use its pointer again. After a successful start the
// object is not deleted here.
int CSearchService::Refused(IAtomicSearchObj* search)
{
    const int error = search->GetLastError();
    delete search;
    return error;
}

// ---- preferences ---------------------------------------------------------------------------------

bool CSearchService::InitPreferences(const qor::ISearchPreferences& preferences)
{
    // Starts from default preferences so that nothing of the previous request remains. The
    // caller's free text and coordinates are not copied below and therefore stay at their
    // defaults.
    m_workPreferences.Assign(CSearchPreferences());
    // Every search preferences object of the system is one of ours.
    const CSearchPreferences& from = static_cast<const CSearchPreferences&>(preferences);
    m_workPreferences.SetMaxMatches(from.MaxMatches());
    m_workPreferences.SetExactMatch(from.ExactMatch());
    m_workPreferences.CopySearchAddressesFlag(from);
    m_workPreferences.SetSearchMapPOIs(from.SearchMapPOIs());
    m_workPreferences.SetReferencePoint(from.ReferencePoint());
    m_workPreferences.SetSearchOnlyOnboard(from.GetSearchOnlyOnboard());
    m_workPreferences.SetThresholdDistance(from.GetThresholdDistance());
    m_workPreferences.SetAllowFuzzyResults(from.GetAllowFuzzyResults());
    m_workPreferences.SetEstimateMissingHouseNumbers(from.GetEstimateMissingHouseNumbers());
    // Overlays and landmark stores are copied into the collections that m_workPreferences already
    // owns, so later changes to the caller's collection objects do not replace these.
    static_cast<COverlayCollection&>(m_workPreferences.OverlayCollection())
        .CopyEntries(static_cast<const COverlayCollection&>(from.OverlayCollection()));
    static_cast<CLandmarkStoresCollection&>(m_workPreferences.LandmarkStores()) =
        static_cast<const CLandmarkStoresCollection&>(from.LandmarkStores());
    // A text search may come with a location hint and no reference point. The working copy then
    // gets 0, 0, 0, so the search object finds coordinates in it.
    if (!m_workPreferences.ReferencePoint().HasCoordinates())
        m_workPreferences.SetReferencePoint(CCoordinates(0.0, 0.0, 0.0));
    return true;
}

// Takes only the match limit, the fuzzy flag and the onboard flag from the guided preferences. The
// rest is fixed for address steps: addresses are searched and map POIs are not, matches need not
// be exact, and missing house numbers are estimated. The pointer is used unchecked and must not be
// null.
bool CSearchService::InitPreferences(const qor::IGuidedAddressSearchPreferences* preferences,
                                     const qor::EAddressDetailLevel& level)
{
    (void)level;
    // Nothing of an earlier request (its stores, overlays or text) reaches a guided step.
    m_workPreferences.Assign(CSearchPreferences());
    m_workPreferences.SetMaxMatches(preferences->GetMaximumMatches());
    m_workPreferences.SetAllowFuzzyResults(preferences->GetAllowFuzzyResults());
    m_workPreferences.SetExactMatch(false);
    m_workPreferences.SetSearchAddresses(true);
    m_workPreferences.SetEstimateMissingHouseNumbers(true);
    m_workPreferences.SetSearchMapPOIs(false);
    m_workPreferences.SetSearchOnlyOnboard(preferences->GetSearchOnlyOnboard());
    m_workPreferences.SetReferencePoint(CCoordinates(0.0, 0.0, 0.0));
    return true;
}

// A null route and one whose engine is not ready are both logged and refused with -15.
int CSearchService::CheckRouteValidity(pz::shared_ptr<CRouteSys> route) const
{
    if (route && static_cast<const CRoutingEngine&>(*route).IsReady())
        return 0;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA("<%s><%s> Route is not valid", "SDK", PZ_FUNC_NAME);
    return -15;
}

// ---- searches ------------------------------------------------------------------------------------

int CSearchService::Search(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IString& text,
                           const qor::IGeographicArea* locationHint, const qor::ISearchPreferences& preferences)
{
    // A text search needs somewhere to look: either a hint or a reference point with coordinates.
    // This is checked before anything is created or m_workPreferences is changed.
    if (!locationHint && !preferences.ReferencePoint().HasCoordinates())
        return -15;
    if (!InitPreferences(preferences))
        return -14;
    IAtomicSearchObj* search = nullptr;
    // The onboard flag is read from the working preferences, so this must follow InitPreferences.
    if (const int error = CreateSearchObject(m_workPreferences.GetSearchOnlyOnboard(), search))
        return error;
    // A refused hint starts nothing, so no completion would ever come: refuse the request.
    if (!search->SetLocationHint(locationHint)) {
        delete search;
        return -15;
    }
    // Everything is attached before Search starts, since the search reports to the listener and
    // fills the list given here.
    HandOver(*search, listener, results);
    if (!search->Search(text))
        return Refused(search);
    return 0;
}

int CSearchService::Search(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IAddressInfo& address,
                           const qor::IGeographicArea* locationHint, const qor::ISearchPreferences& preferences)
{
    // An address needs a country, by name or code, and also a city or a street. The code USA with
    // a city passes; USA alone, or a city alone, returns -15.
    const bool country = !IsEmpty(address.GetFieldName(qor::AF_Country)) ||
                         !IsEmpty(address.GetFieldName(qor::AF_CountryCode));
    const bool place = !IsEmpty(address.GetFieldName(qor::AF_City)) || !IsEmpty(address.GetFieldName(qor::AF_StreetName));
    if (!country || !place)
        return -15;
    if (!InitPreferences(preferences))
        return -14;
    IAtomicSearchObj* search = nullptr;
    // The same rule as for plain searches, applied to the composed objects: onboard only means
    // offline, otherwise the service state decides.
    const int error = m_workPreferences.GetSearchOnlyOnboard() ? CreateComposedSearchObject(true, false, search)
                                                               : CreateComposedSearchObject(false, true, search);
    if (error)
        return error;
    // Replaces the caller's reference point, which InitPreferences has just copied, so it has no
    // part in an address search. It has to stay after that call and before the preferences are
    // handed to the search.
    m_workPreferences.SetReferencePoint(CCoordinates(0.0, 0.0, 0.0));
    search->SetListener(listener);
    // The descent filters by the hint at its end, so a refused hint does not stop it.
    search->SetLocationHint(locationHint);
    search->ProvideAddressListForResults(results);
    search->SetClientPreferences(&m_workPreferences, SDK::GetLandmarkService());
    if (!search->Search(CAddressInfo(address)))
        return Refused(search);
    return 0;
}

int CSearchService::SearchAlongRoute(qor::IList<qor::ILandmark>& results, TListener listener, const qor::IRoute& route,
                                     const qor::IString* text, const qor::ISearchPreferences& preferences)
{
    // A route of another class leaves routeObject null, and the validity check then refuses it
    // with -15 like a route that is not ready.
    const CRoute* engineRoute = dynamic_cast<const CRoute*>(&route);
    const pz::shared_ptr<CRouteSys> routeObject = engineRoute ? engineRoute->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (const int error = CheckRouteValidity(routeObject))
        return error;
    if (!InitPreferences(preferences))
        return -14;
    // Going online needs routing as well as online search, and the caller must not have asked for
    // onboard only. CreateByRule would look at online search alone, so the decision is made here
    // and passed on as chosen.
    const bool online = IsServiceOnline(pz::eRouting) && IsServiceOnline(pz::eOnlineSearch) &&
                        !m_workPreferences.GetSearchOnlyOnboard();
    IAtomicSearchObj* search = nullptr;
    if (const int error = CreateSearchObject(true, online, search))
        return error;
    search->SetRoutingObj(routeObject.get());
    HandOver(*search, listener, results);
    // A null text becomes an empty string, because the search takes the words as an object and not
    // as a pointer.
    const CString words = text ? CString(*text) : CString();
    if (!search->SearchAlongRoute(route, words))
        return Refused(search);
    return 0;
}

// Common preparation for SearchAroundPosition and SearchInArea. Despite the name it starts no
// search: on 0 the caller owns out, must call the start method itself and must pass the object to
// Refused if that returns false. On an error out is null.
int CSearchService::StartNearby(qor::IList<qor::ILandmark>& results, const TListener& listener,
                                const qor::ISearchPreferences& preferences, IAtomicSearchObj*& out)
{
    out = nullptr;
    if (!InitPreferences(preferences))
        return -14;
    if (const int error = CreateSearchObject(m_workPreferences.GetSearchOnlyOnboard(), out))
        return error;
    HandOver(*out, listener, results);
    return 0;
}

int CSearchService::SearchAroundPosition(qor::IList<qor::ILandmark>& results, TListener listener,
                                         const qor::ICoordinates& position, const qor::IString* text,
                                         const qor::ISearchPreferences& preferences)
{
    IAtomicSearchObj* search = nullptr;
    if (const int error = StartNearby(results, listener, preferences, search))
        return error;
    const CString words = text ? CString(*text) : CString();
    // The position travels as an argument in engine units; the reference point in the working
    // preferences stays the one from the caller's preferences.
    if (!search->ReverseGeocode(EngineUnits(position), words, true))
        return Refused(search);
    return 0;
}

int CSearchService::SearchInArea(qor::IList<qor::ILandmark>& results, TListener listener,
                                 const qor::IGeographicArea& area, const qor::ICoordinates& reference,
                                 const qor::IString* text, const qor::ISearchPreferences& preferences)
{
    IAtomicSearchObj* search = nullptr;
    if (const int error = StartNearby(results, listener, preferences, search))
        return error;
    const CString words = text ? CString(*text) : CString();
    // The area goes through unchanged while the reference is converted to engine units. As in
    // SearchAroundPosition, it does not replace the reference point of the preferences.
    if (!search->SearchInArea(EngineUnits(reference), area, words))
        return Refused(search);
    return 0;
}

// Runs outside the search objects and leaves m_workPreferences untouched. If Start returns an
// error, the grabber is finished here and the error passed on; after a successful start this
// method does not touch it again, and CancelRequest can still reach it by its listener.
int CSearchService::SearchLandmarkDetails(qor::IList<qor::ILandmark>& landmarks, TListener listener)
{
    CLandmarkDetailsGrabber* grabber = new CLandmarkDetailsGrabber();
    if (!grabber)
        return -14;
    const int result = grabber->Start(landmarks, listener);
    if (result != 0)
        grabber->Finish();
    return result;
}

// The listener is the only key to a running request. Search objects are asked first, and the
// details grabber only when none of them reports a cancellation.
void CSearchService::CancelRequest(TListener listener)
{
    if (!IAtomicSearchObj::CancelSearch(listener))
        CLandmarkDetailsGrabber::Cancel(listener);
}

// The statistics are this service object itself, seen through another base class, so the caller
// must not delete the result. The const_cast is needed because the method is const and the
// returned pointer is not.
qor::ITransferStatistics* CSearchService::GetTransferStatistics() const
{
    return static_cast<qor::ITransferStatistics*>(const_cast<CSearchService*>(this));
}

// ---- guided address search ------------------------------------------------------------------------

int CSearchService::Search(qor::IList<qor::ILandmark>& results, const qor::ILandmark* parent, const qor::IString* text,
                           qor::EAddressDetailLevel level, TListener listener)
{
    if (!InitPreferences(&m_guidedPreferences, level))
        return -1;
    IAtomicSearchObj* search = nullptr;
    if (const int error = CreateSearchObject(m_workPreferences.GetSearchOnlyOnboard(), search))
        return error;
    HandOver(*search, listener, results);
    // A parent of another make is read through an engine copy.
    CLandmark copy;
    const CLandmark* engineParent = EngineLandmark(parent);
    // EngineLandmark also returns null for a null parent, hence the test of parent itself. The
    // copy is declared outside this block because engineParent may point to it until Search
    // returns.
    if (parent && !engineParent) {
        copy.Assign(*parent);
        engineParent = &copy;
    }
    const CString words = text ? CString(*text) : CString();
    qor::EAddressDetailLevel wanted = level;
    if (!search->Search(words, engineParent, wanted))
        return Refused(search);
    return 0;
}

// Reads the map level from the low four bits of XQ_ML and uses it as a table index. A value of
// 0x12 gives 2 and thus City; 7 to 15 lie beyond the table and give NoDetail, as does a landmark
// that is null or of another class.
qor::EAddressDetailLevel CSearchService::GetAddressDetailLevel(const qor::ILandmark* landmark) const
{
    static constexpr qor::EAddressDetailLevel kByMapLevel[] = {
        qor::EAddressDetailLevel_Country,  qor::EAddressDetailLevel_State,       qor::EAddressDetailLevel_City,
        qor::EAddressDetailLevel_PostalCode, qor::EAddressDetailLevel_Street,    qor::EAddressDetailLevel_HouseNumber,
        qor::EAddressDetailLevel_Crossing,
    };
    const CLandmark* engine = EngineLandmark(landmark);
    if (!engine)
        return qor::EAddressDetailLevel_NoDetail;
    const unsigned mapLevel = static_cast<unsigned>(engine->GetCustomHexVar(kGuidedGroup, u"XQ_ML")) & 0xFu;
    return mapLevel < sizeof(kByMapLevel) / sizeof(kByMapLevel[0]) ? kByMapLevel[mapLevel]
                                                                    : qor::EAddressDetailLevel_NoDetail;
}

// Lists the levels that may follow this landmark, in bit order. The mask 0x48 has bits 3 and 6 set
// and yields Street, then PostalCode. This order differs from the table in GetAddressDetailLevel,
// where PostalCode comes before Street, so the tables cannot be shared. A null landmark or one of
// another class gives an empty list; the caller owns the list.
qor::IList<int>* CSearchService::GetNextAddressDetailLevel(const qor::ILandmark* landmark) const
{
    // By bit: 0x01 Country, 0x02 State, 0x04 City, 0x08 Street, 0x10 HouseNumber, 0x20 Crossing,
    // 0x40 PostalCode.
    static constexpr int kByBit[] = {
        qor::EAddressDetailLevel_Country,     qor::EAddressDetailLevel_State,    qor::EAddressDetailLevel_City,
        qor::EAddressDetailLevel_Street,      qor::EAddressDetailLevel_HouseNumber, qor::EAddressDetailLevel_Crossing,
        qor::EAddressDetailLevel_PostalCode,
    };
    CListImpl<int, int>* levels = new CListImpl<int, int>();
    if (!levels)
        return nullptr;
    if (const CLandmark* engine = EngineLandmark(landmark)) {
        const unsigned mask = engine->m_NextAddressDetailLevels;
        for (unsigned bit = 0; bit < sizeof(kByBit) / sizeof(kByBit[0]); ++bit)
            if (mask & (1u << bit))
                levels->AppendItem(kByBit[bit]);
    }
    return levels;
}

// Builds a country landmark by hand, without a search, that can serve as the parent of a first
// guided step. The caller owns it.
qor::ILandmark* CSearchService::GetCountryLevelItem(const qor::IString& isoCode) const
{
    CLandmark* item = new CLandmark();
    if (!item)
        return nullptr;
    item->SetCustomHexVar(kGuidedGroup, u"XQ_MC", 0xFFFFFFFFu);
    // Level 0 is what GetAddressDetailLevel reads back as Country.
    item->SetCustomHexVar(kGuidedGroup, u"XQ_ML", 0);
    item->GetAddress().SetFieldName(isoCode, qor::AF_CountryCode);
    const bool withStates =
        isoCode.CompareCaseInsensitive(CString(u"USA", 3)) == 0 || isoCode.CompareCaseInsensitive(CString(u"CAN", 3)) == 0;
    // The bits are those of GetNextAddressDetailLevel: 0x02 offers State next for USA and CAN, in
    // either case, and 0x04 goes straight to City for other countries.
    item->m_NextAddressDetailLevels = withStates ? 0x02 : 0x04;
    // Without map details the name stays empty, while the country code in the address is still
    // set.
    CString name;
    if (const CMapDetails* details = SDK::GetMapDetails())
        details->GetCountryName(name, isoCode);
    item->SetName(name);
    return item;
}

} // namespace qorImpl
