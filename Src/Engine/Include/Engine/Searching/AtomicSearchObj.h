#pragma once
// Stand-in for the search objects until they land here: they keep no static data yet, so there
// is nothing to free at shut-down. Their owner replaces the bodies in this file.
//
// TSearchInput is what one search asks of the online search service; the search objects fill
// it, the SDK HTTP engine reads it while it builds the request.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>
#include <cstdint>

namespace pz {
class StructEncoder;
}
class IExternalLocation;

class IAtomicSearchObj {
public:
    virtual ~IAtomicSearchObj() = default;
    // Frees the static data the search objects share.
    static void ReleaseStaticData() {}
};

// One search; its online replies come on the HTTP transfer thread.
class CAtomicSearchObj : public IAtomicSearchObj {
public:
    // The next chunk of the online reply; no data marks the end of the reply. False when the
    // chunk cannot be taken.
    virtual bool NewSearchOnlineData(const unsigned char* data, unsigned int size)
    {
        (void)data, (void)size;
        return false;
    }
    // The online request failed with result.
    virtual void OnlineSearchError(int result) { (void)result; }
};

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

    // The area of a search in an area, shared by reference count, never copied deeply.
    class ISearchArea {
    public:
        virtual ~ISearchArea() = default;
        // 0 rectangle, 1 circle, 2 polygon, 3 tile set.
        virtual uint32 GetType() const = 0;
        // Writes the area's own fields into the encoder's current record; false on a write failure.
        virtual bool Encode(pz::StructEncoder& encoder) const = 0;
        // The rectangle that holds the area; all 0 when the area gives none.
        virtual pz::Envelope<int> GetEnvelope() const { return pz::Envelope<int>(); }
        // The tile ids a tile-set area lists; null for every other kind.
        virtual const pz::vector<uint32>* GetCoveredTiles() const { return nullptr; }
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
