#pragma once
// The search result record, the contour of a search's results and the decoding state of the
// online search reply (its bodies in the search library's offboard processing).
#include <DBReader/LinkAddressPoints.h>
#include <Engine/Navigation/AlgErrors.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Platform/STL/stl_bind.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <mutex>

namespace pz {
class StructDecoder;
}

using TAlgHints = uint32;

// One search result record; a plain value, each member owned. Members marked engine belong to the
// offline search engine: the record only holds and copies them.
//
// The result side of the search and its services name the same members otherwise, matched by order
// and width; code there reads a member through its own type where only the signedness differs:
//
//   result side            member here            result side            member here
//   m_position             m_Pos                  m_rank                 m_rankLevel
//   m_name                 m_Name                 m_type                 m_kind
//   m_itemNumber           m_itemId               m_provinceMatch        m_kindAux
//   m_cityId               m_mapDataId ("XQ_MA")  m_priorityFlags        m_flags[1]
//   m_recordId             m_candidateRef         m_otherLanguageName    m_flags[2]
//   m_mapIndex (uint16)    m_engineShort          m_streetNameMatch      m_flags[3]
//   m_hnFootOffset         m_entranceOffset       m_fuzzyMatch           m_flags[4]
//   m_adminCode            m_mapCode ("XQ_MC")    m_fuzzyMatch2          m_flags[5]
//   m_hitCount             m_matchInfo[0]         m_hnMatch              m_flags[6]
//   m_exactHitCount        m_matchInfo[1]         m_mergeTag (uint16)    m_engineShort2
//   m_matchedComponents    m_matchInfo[2]         m_objectId             m_engineRef
//   m_componentMatchFlags  m_matchInfo[3]         m_category             m_objectType
//   m_componentPrefixMatch m_matchInfo[4]         m_subCategory          m_subcategory
//   m_allTokensMatched     m_matchInfo[5]         m_displayRank          m_importance
//   m_tokenHits (uint32)   m_engineValue1         m_poiCategory          m_iconId
//   m_nameTokenHits (u32)  m_engineValue2         m_importance (double)  m_importanceFactor
//   m_wikiNativeName       m_nativeName           m_popularity (uint32)  m_engineCount
//   m_wikiEnglishName      m_englishName          m_extentLength         m_surface1
//   m_nameLanguage         m_distanceAux          m_extentArea           m_surface2
//   m_wikiInfo             m_encyclopaediaText    m_contours             m_contourIds
//   m_distance, m_streetSide, m_mapVersion,       m_localAdmins          m_auxText
//   m_providerId, m_boundingBox, m_auxBoundingBox m_extraInfoCount       m_attributeCount
//   keep their names; m_flags[0] is not used      m_extraInfo            m_attributes
//   there.
//
// Reset and copy cover every member (m_mapDataId too: the crossing and group records that need
// it copy it explicitly). A plain value: the implicit copy is member by member, each string and
// both lists copied element by element, so a copy shares nothing with its source.
struct TLocationData {
    // Position (0, 0), strings and lists empty, then Reset: a new record equals a reset one.
    TLocationData() : m_Pos(0, 0) { Reset(); }

    pz::Vec2<int> m_Pos;  // (0x7FFFFFFF, 0x7FFFFFFF) none
    uint32 m_itemId;      // id in an external dataset
    uint32 m_mapDataId;
    uint32 m_extraInfoValue1; // engine
    uint32 m_extraInfoValue2; // engine
    uint64 m_candidateRef;    // engine
    uint32 m_mapVersion;
    int16 m_engineShort;        // engine
    int32 m_entranceOffset[2];  // entrance minus position, dx then dy; (0, 0) none
    uint32 m_mapCode;
    uint8 m_matchInfo[6];       // engine
    int32 m_engineValue1;       // engine
    int32 m_engineValue2;       // engine
    pz::StringW m_Name; // display name, often "name [area]", further lines after CR
    pz::StringW m_nativeName;
    pz::StringW m_englishName;
    int32 m_distance;    // metres; 0x7FFFFFFF none
    int32 m_distanceAux; // engine
    pz::StringW m_encyclopaediaText;
    DBReader::ePRLocStreetSide m_streetSide; // 0 none, 1 left, else right
    uint8 m_rankLevel;  // engine
    uint8 m_kind;
    uint8 m_kindAux;    // engine
    uint8 m_flags[7];   // engine; the fifth and sixth are the fuzzy-match flags
    int16 m_engineShort2; // engine
    uint64 m_engineRef;   // engine
    uint16 m_objectType;
    uint16 m_subcategory;
    uint8 m_importance;
    uint16 m_iconId;
    uint16 m_providerId;
    uint64 m_engineRef2; // engine
    double m_importanceFactor;
    int32 m_engineCount; // engine
    pz::Envelope<int> m_boundingBox;
    pz::Envelope<int> m_auxBoundingBox;
    int64 m_surface1;
    int64 m_surface2;
    pz::vector<uint64> m_contourIds; // record offset << 32 | tile id
    pz::StringW m_auxText;           // engine
    uint16 m_attributeCount;
    pz::vector<pz::pair<uint32, pz::StringW>> m_attributes;

    // Written by the offline search engine's record readers.
    uint32 m_placeId;
    uint32 m_areaRef; // the place's administrative area; 0 none
    uint32 m_areaTile;
    uint32 m_extentWidth;
    uint32 m_extentHeight;
    uint32 m_regionKey;
    uint8 m_tokenScore;
    pz::StringW m_secondName;
    pz::StringW m_thirdName;
    pz::StringW m_localAdmin;
    int32 m_language; // the string variant the name is shown in: 0 or 2
    uint8 m_detailLevel;
    uint8 m_namesIncomplete; // no language variant covers every query word
    uint8 m_streetResult;    // not 0: the record's name is to be dropped
    uint8 m_streetCategory;
    uint8 m_hnSource; // 0 no house number, else the address match's source + 1
    uint32 m_linkCount;
    uint64 m_extraId;
    uint16 m_attribute1;
    uint16 m_attribute2;
    uint64 m_addressLinkRef;

    // Every member to its reset value. Strings are emptied in place; both lists keep their
    // storage (the attribute texts are destroyed), so a record reused by a reader allocates only
    // while its lists grow.
    void Reset()
    {
        m_Pos = pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF);
        m_itemId = 0;
        m_mapDataId = 0;
        m_extraInfoValue1 = 0;
        m_extraInfoValue2 = 0;
        m_candidateRef = 0;
        m_mapVersion = 0;
        m_engineShort = 0;
        m_entranceOffset[0] = m_entranceOffset[1] = 0;
        m_mapCode = 0;
        std::fill(std::begin(m_matchInfo), std::end(m_matchInfo), uint8(0));
        m_engineValue1 = 0;
        m_engineValue2 = 0;
        m_Name.Empty();
        m_nativeName.Empty();
        m_englishName.Empty();
        m_distance = 0x7FFFFFFF;
        m_distanceAux = 0;
        m_encyclopaediaText.Empty();
        m_streetSide = DBReader::ePRLocStreetSide0;
        m_rankLevel = 0;
        m_kind = 255;
        m_kindAux = 255;
        std::fill(std::begin(m_flags), std::end(m_flags), uint8(0));
        m_engineShort2 = 0;
        m_engineRef = 0;
        m_objectType = 32767;
        m_subcategory = 32767;
        m_importance = 255;
        m_iconId = 65535;
        m_providerId = 65535;
        m_engineRef2 = 0;
        m_importanceFactor = 0.0;
        m_engineCount = 0;
        m_boundingBox = pz::Envelope<int>();
        m_auxBoundingBox = pz::Envelope<int>();
        m_surface1 = 0;
        m_surface2 = 0;
        m_contourIds.clear();
        m_auxText.Empty();
        m_attributeCount = 0;
        m_attributes.clear();

        m_placeId = 0;
        m_areaRef = 0;
        m_areaTile = 0;
        m_extentWidth = 0;
        m_extentHeight = 0;
        m_regionKey = 0;
        m_tokenScore = 0;
        m_secondName.Empty();
        m_thirdName.Empty();
        m_localAdmin.Empty();
        m_language = 0;
        m_detailLevel = 0;
        m_namesIncomplete = 0;
        m_streetResult = 0;
        m_streetCategory = 0;
        m_hnSource = 0;
        m_linkCount = 0;
        m_extraId = 0;
        m_attribute1 = 0;
        m_attribute2 = 0;
        m_addressLinkRef = 0;
    }
};

// The order of the search around a position: nearer first, a record without a distance
// (0x7FFFFFFF) after every record with one; equal distances are not less either way.
inline bool CompareLocations(const TLocationData& a, const TLocationData& b) { return a.m_distance < b.m_distance; }

// An outline: cumulative part ends (entry k is one past the last point of part k) and the points.
struct TContour {
    pz::vector<unsigned int> m_Parts;
    pz::vector<pz::Vec2<int>> m_Points;
};

// Appends to contour the ends of the parts of counts, continuing after the points it holds, and the
// points of the x and y lists (the first absolute, each next a change to the one before, wrapping
// in 32 bits). False, the contour unchanged, when the lists differ in length, an end overflows or
// passes the points, the last end is not the point count, or memory runs out: a record whose
// counts come before its points never leaves ends without points.
bool AppendContour(TContour& contour, const pz::vector<uint32>& counts, const pz::vector<int>& x,
                   const pz::vector<int>& y);

// The decoding state of one online search reply, whose items are written against the item before:
//
//   reply:    03 | 1: error | 2: hint | 4: item ... | 5: contour | 04
//   item:     each after the first starts as the one before; 1 and 2 are its position's change
//   contour:  1: part sizes (packed) | 2: x | 3: y (packed zig-zag changes to the point before)
//
// The struct codec calls the hooks as the bytes arrive, so the reply may come in any chunks.
struct TSearchDecoder {
    TSearchDecoder(pz::deque<TLocationData>& results, TContour& contour, TAlgErrors& error, TAlgHints& hint)
        : m_pResults(&results), m_pContour(&contour), m_pError(&error), m_pHint(&hint)
    {
    }

    // The start of a reply: its results replace the list's; error, hint and contour stay until
    // the reply sends them.
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    // A later item starts as the one before, without its texts, box, contour ids, attributes and
    // entrance, at position (0, 0): its position fields are changes, so an item that leaves one
    // out keeps that coordinate. False when memory runs out.
    static bool StartAfter(TLocationData& item, const TLocationData& previous);
    bool mapPoi(pz::StructDecoder& decoder, pz::deque<TLocationData>::iterator item);
    bool endPoi(pz::deque<TLocationData>::iterator item);
    // A reply's contour replaces the one before; it takes the record's parts and points only once
    // they are whole.
    bool mapContour(pz::StructDecoder& decoder, TContour& contour);
    bool endContour(TContour& contour);

    pz::deque<TLocationData>* m_pResults;
    TContour* m_pContour;
    TAlgErrors* m_pError;
    TAlgHints* m_pHint;
    // Empty until the first reply starts, then bound to the hooks above.
    pz::function<bool, pz::StructDecoder&, pz::deque<TLocationData>::iterator> m_MapPoi;
    pz::function<bool, pz::StructDecoder&, TContour&> m_MapContour;
    pz::function<bool, pz::deque<TLocationData>::iterator> m_EndPoi;
    pz::function<bool, TContour&> m_EndContour;
    // The current item's: it has the previous item's geometry; its importance in hundredths.
    bool m_bSameGeometry = false;
    int32 m_nImportance = 0;
    // The contour record's part sizes and point changes until its end.
    pz::vector<uint32> m_PartCounts;
    pz::vector<int> m_X;
    pz::vector<int> m_Y;
    pz::vector<uint32> m_AttributeKeys;
    pz::vector<pz::StringW> m_AttributeTexts;
};
