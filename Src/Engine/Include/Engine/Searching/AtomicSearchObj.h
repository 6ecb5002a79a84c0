#pragma once
// Stand-in for the search objects until they land here: they keep no static data yet, so there
// is nothing to free at shut-down. Their owner replaces the bodies in this file.
//
// TSearchInput is what one search asks of the online search service; the search objects fill
// it, the SDK HTTP engine reads it while it builds the request.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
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

struct TSearchInput {
    // One link of the route searched along.
    struct TLink {
        uint32 m_nFirst = 0;
        uint32 m_nSecond = 0;
        uint8 m_nByte = 0;
        int32 m_A = 0;
        int32 m_B = 0;
        int32 m_C = 0;
        int32 m_D = 0;
        uint16 m_nShort = 0;
    };
    // The area of a search in an area.
    class ISearchArea {
    public:
        virtual ~ISearchArea() = default;
        // 0 rectangle, 1 circle, 2 polygon, 3 tile set.
        virtual uint32 GetType() const = 0;
        // Writes the area's own fields into the encoder's current record; false on a write failure.
        virtual bool Encode(pz::StructEncoder& encoder) const = 0;
    };

    // The low four bits select the online layout; 9 is the country and state lookup.
    uint32 m_uiType = 0;
    uint16 m_nSubKind = 0;
    pz::StringW m_Text; // the query
    pz::Vec2<int> m_RefPos;
    pz::deque<TLink> m_Links;
    uint32 m_nThreshold = 0;
    uint32 m_nFilter = 0;
    uint32 m_nAddressContext[4] = {};
    pz::deque<unsigned int> m_Values;
    // The window over m_Values: start, end and a third value.
    int64 m_nWindowStart = INT64_MAX;
    int64 m_nWindowEnd = 0;
    int64 m_nWindowThird = 0;
    uint16 m_uiFlags = 3; // its low byte travels online
    uint16 m_nMaxMatches = 0;
    pz::TLanguageCode m_InterfaceLanguage;
    pz::TLanguageCode m_MapLanguage;
    CAtomicSearchObj* m_pSearchObj = nullptr; // receives the reply, not owned
    uint8 m_nFuzzyResults = 0;
    uint16 m_nHintCategory = 0; // the POI category named like the whole query, 0 when none
    uint8 m_nEstimateHouseNumbers = 0;
    pz::shared_ptr<ISearchArea> m_pSearchArea;
    uint8 m_nSearchAddresses = 0;
    // Locations from outside the map database that the engine searches as well; not owned.
    IExternalLocation* m_pExternalLocation = nullptr;

    // One entry of a landmark-details request: kinds 1 and 3 a map node, 5 a country, 6 and 7 a
    // state.
    struct TLandmarkDetailsInput {
        pz::StringW m_name;
        pz::Vec2<int> m_position;
        uint8 m_detailKind = 0;
        uint16 m_nodeAttribute = 0;
    };
    // The parent of a guided address step. The offline engine resolves m_parentCountryIso (three
    // letters, the first in the low byte) into the country and writes it back here.
    uint32 m_parentIso = 0;
    uint32 m_parentAdminId = 0; // region, city or postal code; -2 asks for the country of the code
    uint32 m_parentCountryIso = 0;
    uint32 m_parentLevel = 0;     // the address scenario in bits 0-3, a place kind above
    uint32 m_parentCountryId = 0; // country in bits 0-8, region in bits 9-30; all ones none
    uint8 m_parentCountryFlag = 0;
    // Selected POI categories: id c is bit (c & 31) of word (c >> 5); the words held run from
    // m_poiCategoryFirstWord to m_poiCategoryEndWord.
    pz::deque<uint32_t> m_poiCategoryBits;
    uint64 m_poiCategoryCount = 0;
    uint64 m_poiCategoryFirstWord = 0x7FFFFFFFFFFFFFFFull;
    uint64 m_poiCategoryEndWord = 0;
    uint8 m_flags = 0; // option bits; 0x04 partial matching of the offline engine
    pz::deque<TLandmarkDetailsInput> m_landmarkDetails;
};
