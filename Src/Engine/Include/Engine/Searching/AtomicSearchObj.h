#pragma once
// The search request record and the base of the self-owning search objects.
//
// TSearchInput is the one description of a request that every search path shares. IAtomicSearchObj
// runs one request on the API thread: an engine timer that polls its own work every 5 ms, reports
// to its listener and deletes itself when the work is done. A process-wide register of the
// running objects lets the service cancel a request by its listener and the SDK release every
// search at shut-down.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/Navigation/AlgErrors.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>
#include <atomic>
#include <cstdint>

namespace pz {
class StructDecoder;
class StructEncoder;
}
namespace qor {
class IGeographicArea;
class ILandmark;
class ILandmarkStoreManager;
class IRoute;
class ISearchPreferences;
class IString;
template <class T> class IList;
enum EAddressDetailLevel : int;
} // namespace qor
namespace qorImpl {
class CAddressInfo;
class CLandmark;
class CLandmarkStore;
class CLandmarkStoreMgr;
class CLandmarkStoresCollection;
class CSearchPreferences;
class CString;
} // namespace qorImpl
class IExternalLocation;
class CSearch;
using TAlgHints = uint32; // as SearchDecoder.h names it
class CAtomicSearchObj;
class CRoutingEngine;

// The one description of a search request that every search path shares: the search objects fill
// it, the search run hands copies to its datasets, the offline engine copies it into its run and
// the online request encodes it. A plain value: it owns its text and its three sequences, and
// shares its area.
struct TSearchInput {
    // Search kinds, bits 0-3 of m_type.
    using TPoiSearchType = uint32;
    enum : TPoiSearchType {
        eFreeText = 0,
        eAround = 1,
        eAlongRoute = 2,
        eReverseGeocoding = 5,
        eGuidedAddressObsolete = 6,
        eGuidedAddress = 7,
        eCountryAndStateDetails = 9,
        eInArea = 10,
        eLandmarkDetails = 11,
    };
    // A free-text request's sub-kind travels in bits 4-7 of m_type.
    static constexpr uint32 kTextSubKindShift = 4;
    static constexpr uint32 kTextSubKindMask = 0xFF0;
    static TPoiSearchType FreeTextType(uint32 subKind)
    {
        return eFreeText | ((subKind << kTextSubKindShift) & kTextSubKindMask);
    }

    // Detail bits of a guided address request (m_detailLevels); the API detail level in brackets.
    enum : uint16 {
        eDetailCountry = 1,       // (1)
        eDetailState = 2,         // (2)
        eDetailCity = 4,          // (5)
        eDetailStreet = 8,        // (8)
        eDetailHouseNumber = 16,  // (12)
        eDetailCrossing = 32,     // (13)
        eDetailPostalCode = 64,   // (7)
    };
    // Map levels in bits 0-3 of m_parentLevel: the "XQ_ML" value of a guided result.
    enum : uint32 {
        eLevelCountry = 0,
        eLevelState = 1,
        eLevelCity = 2,
        eLevelPostalCode = 3,
        eLevelStreet = 4,
        eLevelHouseNumber = 5,
        eLevelCrossing = 6,
    };

    // Result filter bits of m_filter; the default 0xFF stands until a search object fills it.
    using TSearchFilter = uint32;

    // One route link of an online along-route request: plain values of the routing engine's
    // path link record.
    struct TLink {
        uint32 m_firstValue = 0;
        uint32 m_secondValue = 0;
        uint8 m_linkByte = 0;
        pz::Vec2<int> m_firstPoint;
        pz::Vec2<int> m_secondPoint;
        uint32 m_packedValue = 0; // PackedValue of the record's length and flag

        // Twice the signed 16-bit length, ORed with the one-bit flag.
        static uint32 PackedValue(int16 length, bool flag)
        {
            return (static_cast<uint32>(static_cast<int32>(length)) << 1) | (flag ? 1u : 0u);
        }
    };

    // One entry of a landmark-details request: kinds 1 and 3 a map node (1 with the node flag
    // set), 5 a country, 6 and 7 a state; no details for other kinds.
    struct TLandmarkDetailsInput {
        pz::StringW m_name;
        pz::Vec2<int> m_position;
        uint8 m_detailKind = 0;
        uint16 m_nodeAttribute = 0; // handed to the node-details read
    };

    // The area of a search in an area: a rectangle, a circle, a polygon or a list of tiles, each a
    // class private to the area module (SearchArea.cpp). Shared by reference count, never changed
    // after production except the circle's envelope, which it works out on first use.
    class ISearchArea {
    public:
        // A decoded area before it is produced: points packed as x in bits 0-31 and y in bits
        // 32-63 (two's-complement patterns), made by Decode and freed by ProduceArea.
        struct TDecodeInfo : public pzAlloc {
            uint64 m_point1 = 0;
            uint64 m_point2 = 0;
            pz::vector<unsigned int> m_tiles;
            pz::vector<unsigned long> m_points;
            uint64 m_radius = 0;
        };

        virtual ~ISearchArea() = default;
        // 0 rectangle, 1 circle, 2 polygon, 3 tile list.
        virtual uint32 GetType() const = 0;
        // The rectangle that holds the area (a tile list's stays all 0).
        virtual const pz::Envelope<int>& GetEnvelope() const = 0;
        // The tile ids of a tile list; null for every other kind.
        virtual const pz::vector<unsigned int>* GetCoveredTiles() const { return nullptr; }
        // The closed ring of a polygon; null for every other kind.
        virtual const pz::vector<pz::Vec2<int>>* GetContour() const { return nullptr; }
        // The envelope's centre, each sum wrapping in 32 bits, halved toward zero.
        virtual pz::Vec2<int> GetCenter() const
        {
            const pz::Envelope<int>& e = GetEnvelope();
            return pz::Vec2<int>(int32(uint32(e.left) + uint32(e.right)) / 2, int32(uint32(e.top) + uint32(e.bottom)) / 2);
        }
        // Metres; 0 for every kind but the circle.
        virtual uint32 GetRadius() const { return 0; }
        // Writes the area's own fields into the encoder's current record (no type, no framing);
        // false at the first failed write, what was written staying written.
        virtual bool Encode(pz::StructEncoder& encoder) const = 0;

        // Each area lives in its reference-count block; an empty pointer when memory cannot be had.
        // The rectangle keeps the edges as given, reversed ones too.
        static pz::shared_ptr<ISearchArea> ProduceRectangleArea(const pz::Envelope<int>& envelope);
        static pz::shared_ptr<ISearchArea> ProduceCircleArea(const pz::Vec2<int>& center, unsigned int radius);
        // The points copied and closed (the first appended when the last differs from it); an
        // empty list gives an empty contour and an all-zero envelope.
        static pz::shared_ptr<ISearchArea> ProducePolygonArea(pz::vector<pz::Vec2<int>> points);
        // Takes the vector over: the argument is left empty.
        static pz::shared_ptr<ISearchArea> ProduceTilesArea(pz::vector<unsigned int> tiles);

        // A record with the type's fields registered with the decoder (none for a type above 3);
        // null when memory cannot be had. Hand it to ProduceArea with the same type.
        static TDecodeInfo* Decode(unsigned int type, pz::StructDecoder& decoder);
        // The area of a filled record, which is freed; empty for a type above 3 or a null record.
        static pz::shared_ptr<ISearchArea> ProduceArea(unsigned int type, TDecodeInfo* info);
    };

    // Option bits of m_flags, as the search object sets them.
    enum : uint8 {
        eFlagImperialUnits = 0x01,
        eFlagAlways = 0x02,
        eFlagExactMatch = 0x04,
        eFlagSearchAddresses = 0x10,
        eFlagAlways2 = 0x20,
    };

    static constexpr uint64 kNoCategoryWord = 0x7FFFFFFFFFFFFFFFull;

    // Every sequence takes its first node; one that cannot stays empty with its
    // allocation-failed flag set, and the record stays usable.
    TSearchInput()
    {
        m_uiLanguage.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
        m_mapLanguage.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    }
    TSearchInput(const TSearchInput& other) : TSearchInput() { *this = other; }
    // Member by member in declaration order: the text set, each sequence cut or grown to the
    // source's length then copied element by element, the area shared (the new reference is
    // taken before the old one goes).
    TSearchInput& operator=(const TSearchInput&) = default;
    // The members go in reverse order: landmark entries, area, category words, route links, text.
    ~TSearchInput() = default;

    // Adds category id c to the category bit set; false when the words cannot grow (the set is
    // then unchanged).
    bool AddPoiCategory(uint32 c)
    {
        const uint64 w = c >> 5;
        if (m_poiCategoryFirstWord == kNoCategoryWord || m_poiCategoryBits.empty()) {
            m_poiCategoryBits.clear();
            m_poiCategoryBits.push_back(0u);
            if (m_poiCategoryBits.size() != 1)
                return false;
            m_poiCategoryFirstWord = w;
            m_poiCategoryEndWord = w + 1;
        } else if (w < m_poiCategoryFirstWord) {
            const uint64 n = m_poiCategoryFirstWord - w;
            if (m_poiCategoryBits.insert(m_poiCategoryBits.begin(), static_cast<std::size_t>(n), 0u) ==
                m_poiCategoryBits.end())
                return false;
            m_poiCategoryFirstWord = w;
        } else if (w >= m_poiCategoryEndWord) {
            const std::size_t before = m_poiCategoryBits.size();
            m_poiCategoryBits.resize(before + static_cast<std::size_t>(w + 1 - m_poiCategoryEndWord));
            if (m_poiCategoryBits.size() == before)
                return false;
            m_poiCategoryEndWord = w + 1;
        }
        const std::size_t index = static_cast<std::size_t>(w - m_poiCategoryFirstWord);
        if (index >= m_poiCategoryBits.size())
            return false; // a window set without its words
        uint32_t& word = m_poiCategoryBits[index];
        const uint32_t bit = 1u << (c & 31);
        if (!(word & bit)) {
            word |= bit;
            ++m_poiCategoryCount;
        }
        return true;
    }

    TPoiSearchType m_type = eFreeText; // kind in bits 0-3, free-text sub-kind in bits 4-7
    // The offline engine moves bits 4-7 of m_type here and keeps only the kind in m_type.
    uint8 m_textSubKind = 0;
    // The detail argument; for a guided address request the mask of requested detail bits.
    uint16 m_detailLevels = 3;
    pz::StringW m_text; // the query
    pz::Vec2<int> m_refPosition{0x7FFFFFFF, 0x7FFFFFFF}; // the default pair: no position
    pz::deque<TLink> m_routeLinks; // online along-route search
    // The link of the route's link array where an along-route search starts; -1 the last one.
    int32 m_routeStartLink = -1;
    uint32 m_routeDistance = 0xFFFFFFFF;   // along the route from the start link; all ones all of it
    int32 m_routeCorridor = 0x7FFFFFFF;    // metres from the route; 0x7FFFFFFF not set
    int32 m_searchRadius = 0x7FFFFFFF;     // metres around the reference position; 0x7FFFFFFF not set
    TSearchFilter m_filter = 0xFF;         // 0x01 addresses, 0x02 map POIs, 0x04 with 0x01
    // The parent of a guided address step. The offline engine resolves m_parentCountryIso into
    // the country and writes it back: m_parentIso and m_parentCountryFlag set, m_parentCountryId
    // the country's id, the admin id, the code and the level 0.
    uint32 m_parentIso = 0;
    uint32 m_parentAdminId = 0;    // region, city or postal code ("XQ_MA"); -2 asks for the country of the code
    uint32 m_parentCountryIso = 0; // three letters, the first in the low byte
    uint32 m_parentLevel = 0;      // map level in bits 0-3 ("XQ_ML"), a place kind above
    uint32 m_parentCountryId = 0;  // country in bits 0-8, region in bits 9-30 ("XQ_MC"); all ones none
    uint8 m_parentCountryFlag = 0;
    // Selected POI categories: id c is bit (c & 31) of word (c >> 5); the words held run from
    // m_poiCategoryFirstWord to m_poiCategoryEndWord (one past the last).
    pz::deque<uint32_t> m_poiCategoryBits;
    uint64 m_poiCategoryCount = 0;
    uint64 m_poiCategoryFirstWord = kNoCategoryWord; // the default marks an empty set
    uint64 m_poiCategoryEndWord = 0;
    uint8 m_flags = 0;        // option bits; 0x04 exact match
    uint16 m_maxMatches = 15; // the service clamps what is put here
    pz::TLanguageCode m_uiLanguage;
    pz::TLanguageCode m_mapLanguage;
    CAtomicSearchObj* m_replyTarget = nullptr; // receives the online reply, not owned
    bool m_allowFuzzy = true;
    bool m_estimateHouseNumbers = true;
    // Searched in place of the map data when set; not owned.
    IExternalLocation* m_externalSource = nullptr;
    CRoutingEngine* m_routingEngine = nullptr; // the route of an along-route search, not owned
    uint32 m_distanceTestLimit = 0xFFFFFFFF;   // handed to the search controllers' distance test
    pz::shared_ptr<ISearchArea> m_area;
    bool m_searchAddresses = false;
    pz::deque<TLandmarkDetailsInput> m_landmarkDetails;

    uint16 m_nHintCategory = 0; // the POI category named like the whole query, 0 when none
};

// The base of every search object: one object runs one request and owns itself. It ends only
// at the tick that finds it finished, through the service when a search call is refused, or at
// shut-down (ReleaseStaticData). Every object is in the register from construction to
// destruction; one without a listener is held under the empty listener, which no cancel matches.
class IAtomicSearchObj : public pz::EmulTimer {
public:
    using TListener = qor::Listener<qor::IProgressListener>;

    IAtomicSearchObj();
    // Removes this object's entries from the register, then the timer stops.
    ~IAtomicSearchObj() override;
    IAtomicSearchObj(const IAtomicSearchObj&) = delete;
    IAtomicSearchObj& operator=(const IAtomicSearchObj&) = delete;

    // Update, then, once HasFinished holds, Finished and the object deletes itself: nothing may
    // touch it after that tick.
    void TimerEvent() override;

    // Starts the 5 ms repeating timer; false when it cannot run. The base body is the start.
    virtual bool InitSearch() = 0;
    // The area that limits or centres the search; false when it is refused.
    virtual bool SetLocationHint(const qor::IGeographicArea* area) = 0;
    // The caller's list that receives the results.
    virtual void ProvideAddressListForResults(qor::IList<qor::ILandmark>& results) = 0;
    virtual void SetClientPreferences(const qor::ISearchPreferences* preferences,
                                      const qor::ILandmarkStoreManager* stores) = 0;
    virtual void SetRoutingObj(CRoutingEngine* route) = 0;
    // The search calls: true when the request was accepted and started.
    virtual bool Search(const qor::IString& text) = 0;
    virtual bool Search(const qorImpl::CAddressInfo& address) = 0;
    // A guided address step below parent.
    virtual bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) = 0;
    virtual bool SearchAlongRoute(const qor::IRoute& route, const qor::IString& text) = 0;
    virtual bool ReverseGeocode(const pz::Vec2<int>& position, const qor::IString& text, bool flag) = 0;
    virtual bool SearchInArea(const pz::Vec2<int>& reference, const qor::IGeographicArea& area,
                              const qor::IString& text) = 0;
    // Stops the running search; the object then finishes at a later tick.
    virtual void CancelSearch() = 0;
    // The API result of the last request.
    virtual int GetLastError() = 0;
    virtual bool LaunchSearchCommand() = 0;
    // One step of work, at each tick.
    virtual void Update() = 0;
    // True when the object may report and go.
    virtual bool HasFinished() const = 0;
    // The last step: results out, listener told.
    virtual void Finished() = 0;
    // Whether a position lies in the location hint.
    virtual bool TestPosition(const pz::Vec2<int>& position) const = 0;
    virtual const TSearchInput* GetSearchInput() const = 0;

    // The listener that receives the reports; the object's entry moves to the end of the
    // register under it. The notification state starts again at idle.
    void SetListener(TListener listener);
    // The search object that owns and deletes this one (a composed object's step); null for the
    // objects the service made, which own themselves.
    void SetOwnerSearch(IAtomicSearchObj* owner) { m_pOwnerSearch = owner; }
    IAtomicSearchObj* GetOwnerSearch() const { return m_pOwnerSearch; }

    // Cancels every object registered under the listener (the same listener object, or the
    // same raw pointer when it is not held by reference); true when one was. An empty listener
    // matches nothing. The cancelled objects stay registered, under the empty listener, until
    // they go.
    static bool CancelSearch(TListener listener);
    // At SDK shut-down: cancels and deletes every object that owns itself (each owner deletes
    // its steps), frees the register and drops the offline search workers nobody holds.
    static void ReleaseStaticData();

    // The register as it stands: the objects in order with their listeners (tests read it).
    using TEntry = pz::pair<TListener, IAtomicSearchObj*>;
    static const pz::vector<TEntry>& GetRegister() { return m_CancelableSearchCollection; }

protected:
    qorImpl::SafeProgressListener m_progress;

private:
    // Appends (listener, this); false when the register cannot grow.
    bool Register(const TListener& listener);
    // Every entry of this object.
    void Unregister();

    IAtomicSearchObj* m_pOwnerSearch = nullptr;
    static pz::vector<TEntry> m_CancelableSearchCollection;
};

// The search object behind every request kind: it keeps its own preferences, the landmark stores
// they select and an optional location hint, fills the request record, runs one search over the
// datasets and, polled by the base's timer, turns the engine's error and hint into an API result,
// copies the merged results into the caller's landmarks and reports completion once. The concrete
// forms add the map dataset (the installed maps or the online service).
class CAtomicSearchObj : public IAtomicSearchObj {
public:
    // Kinds of request, as m_RequestKind records them.
    enum ERequestKind : int {
        eKindAddress = 0,
        eKindFreeText = 1,
        eKindReverseGeocode = 2,
        eKindReverseGeocodeText = 3,
        eKindGuidedStep = 4,
        eKindAlongRoute = 5,
        eKindInArea = 6,
    };
    // Filter bits of a request.
    enum : TSearchInput::TSearchFilter { eFilterAddresses = 0x1, eFilterMapPois = 0x2, eFilterWithAddresses = 0x4 };
    static constexpr TAlgHints kNoHint = 4096;
    // What the record's 16-bit match count can hold; a crossing search asks for one more.
    static constexpr int kMaxRecordMatches = 65534;

    CAtomicSearchObj();
    // The run released, the hint deleted, the preferences given back to the SDK, the list's
    // reference given back. Landmark stores go back only through Cleanup.
    ~CAtomicSearchObj() override;

    // The next chunk of the online reply; no data marks the end of the reply. False when the
    // chunk cannot be taken.
    virtual bool NewSearchOnlineData(const unsigned char* data, unsigned int size)
    {
        (void)data, (void)size;
        return false;
    }
    // The online request failed with result.
    virtual void OnlineSearchError(int result) { (void)result; }

    bool InitSearch() override;
    bool SetLocationHint(const qor::IGeographicArea* area) override;
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>& list) override;
    void SetClientPreferences(const qor::ISearchPreferences* preferences,
                              const qor::ILandmarkStoreManager* manager) override;
    void SetRoutingObj(CRoutingEngine* route) override;
    bool Search(const qor::IString& text) override;
    bool Search(const qorImpl::CAddressInfo& address) override;
    bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) override;
    bool SearchAlongRoute(const qor::IRoute& route, const qor::IString& text) override;
    bool ReverseGeocode(const pz::Vec2<int>& position, const qor::IString& text, bool withText) override;
    bool SearchInArea(const pz::Vec2<int>& position, const qor::IGeographicArea& area, const qor::IString& text) override;
    void CancelSearch() override;
    int GetLastError() override { return m_LastError; }
    bool LaunchSearchCommand() override;
    void Update() override;
    bool HasFinished() const override;
    void Finished() override;
    bool TestPosition(const pz::Vec2<int>& position) const override;
    const TSearchInput* GetSearchInput() const override { return &m_SearchInput; }

    // Merged results of the run; the concrete forms answer it.
    virtual int GetLocationsCount() const = 0;
    virtual void FillLocationItem(int index, qorImpl::CLandmark* landmark) const;
    virtual bool HasAdditionalParams() const { return false; }
    virtual void NotifyListenerAboutProgress() {}
    virtual bool GenerateAndSaveResultsSet();
    virtual int GetAdminAreaCount() const { return 0; }
    virtual bool IsOnline() const = 0;
    // One step of the concrete form's own work at each tick of a running search.
    virtual void DoCustomUpdate() = 0;
    // Fills the record from the preferences and the request; false when it cannot be built.
    virtual bool ConstructSearchParam(TSearchInput::TPoiSearchType type, TSearchInput::TSearchFilter filter,
                                      int detailMask, const qor::IString& text, const pz::Vec2<int>& position,
                                      const qor::IGeographicArea* area);
    // Registers the landmark stores and the overlay search sessions in the run.
    virtual bool RegisterSearchablesAsNeeded();

    // Ends the request with error, before or without a run.
    void CancelSearch(int error);
    void AbortSearch(TAlgErrors error);
    // The API result of an engine error and hint.
    static int GetApiError(TAlgErrors error, TAlgHints hint);
    bool CheckPOISelection() const;
    void InitTimeStamp();
    // A copy of a circle, rectangle or polygon (null for other kinds); valid false, and no copy,
    // for a circle or rectangle without coordinates.
    static qor::IGeographicArea* CopyArea(const qor::IGeographicArea& area, bool& valid);
    // Puts a copy of area (none for null) in place of hint, which it deletes; false when the copy
    // is not valid, the hint then left empty.
    static bool ReplaceHint(qor::IGeographicArea*& hint, const qor::IGeographicArea* area);
    // The name before its admin block ("[" after the second character), without trailing blanks.
    static void GetNameOnly(qorImpl::CString& name);

    int GetRequestKind() const { return m_RequestKind; }
    bool IsSearchStarted() const { return m_bSearchStarted; }
    const qorImpl::CSearchPreferences* GetPreferences() const { return m_pPreferences; }
    const qor::IGeographicArea* GetLocationHint() const { return m_pLocationHint; }
    const pz::deque<qorImpl::CLandmarkStore*>& GetLandmarkStores() const { return m_LandmarkStores; }
    CSearch* GetSearch() const { return m_pSearch; }

protected:
    // Selects store number index of collection for the request; false when it is not searched.
    bool RegisterLmkStore(int index, qorImpl::CLandmarkStoresCollection* collection,
                          qorImpl::CLandmarkStoreMgr* manager);
    // Gives back every selected store not given back yet.
    void Cleanup();
    // The filter of a request from the preferences.
    TSearchInput::TSearchFilter InitSearchAndDatasetEntryType() const;
    void NotifyFinish();
    void NotifyListenerAboutCompletion();
    bool SaveLocationResults(qor::IList<qor::ILandmark>* list);

    qorImpl::CSearchPreferences* m_pPreferences = nullptr;
    qor::IList<qor::ILandmark>* m_pResultList = nullptr;
    const qor::ILandmarkStoreManager* m_pLandmarkStoreManager = nullptr;
    pz::deque<qorImpl::CLandmarkStore*> m_LandmarkStores;
    qor::IGeographicArea* m_pLocationHint = nullptr;
    int32 m_RequestKind = eKindFreeText;
    bool m_bMapPoiStoreSelected = false;
    TSearchInput m_SearchInput;
    bool m_bAborted = false;
    CSearch* m_pSearch = nullptr;
    // The online object's transfer thread clears it when its request fails, possibly while the
    // launch that set it is still returning.
    std::atomic<bool> m_bSearchStarted{false};
    int32 m_LastError = 0;
    pz::Time m_StartTime;

private:
    // How many stores at the front of m_LandmarkStores have been given back.
    std::size_t m_ReleasedStores = 0;
};
