#pragma once
// The result side's names of the TLocationData members it reads and writes (the table in
// SearchDecoder.h), read through the result side's own types where only the signedness differs.
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/STL/stl_deque.h>

namespace sresult {

inline uint8& Type(TLocationData& r) { return r.m_kind; }
inline uint8& Rank(TLocationData& r) { return r.m_rankLevel; }
inline uint16& Category(TLocationData& r) { return r.m_objectType; }
inline uint16& SubCategory(TLocationData& r) { return r.m_subcategory; }
inline uint8& HnMatch(TLocationData& r) { return r.m_flags[6]; }
inline uint8& OtherLanguageName(TLocationData& r) { return r.m_flags[2]; }
inline uint8& MatchedComponents(TLocationData& r) { return r.m_matchInfo[2]; }
inline uint8& ComponentMatchFlags(TLocationData& r) { return r.m_matchInfo[3]; }
inline uint8& ComponentPrefixMatch(TLocationData& r) { return r.m_matchInfo[4]; }
inline uint8& AllTokensMatched(TLocationData& r) { return r.m_matchInfo[5]; }
inline uint32& TokenHits(TLocationData& r) { return reinterpret_cast<uint32&>(r.m_engineValue1); }
inline uint32& NameTokenHits(TLocationData& r) { return reinterpret_cast<uint32&>(r.m_engineValue2); }
inline uint8& PriorityFlags(TLocationData& r) { return r.m_flags[1]; }
inline uint8& StreetNameMatch(TLocationData& r) { return r.m_flags[3]; }
inline uint8& FuzzyMatch(TLocationData& r) { return r.m_flags[4]; }
inline uint8& FuzzyMatch2(TLocationData& r) { return r.m_flags[5]; }
inline uint8& HitCount(TLocationData& r) { return r.m_matchInfo[0]; }
inline uint8& ExactHitCount(TLocationData& r) { return r.m_matchInfo[1]; }
inline uint8& ProvinceMatch(TLocationData& r) { return r.m_kindAux; }
inline double& Importance(TLocationData& r) { return r.m_importanceFactor; }
inline uint32& Popularity(TLocationData& r) { return reinterpret_cast<uint32&>(r.m_engineCount); }
inline pz::StringW& WikiInfo(TLocationData& r) { return r.m_encyclopaediaText; }
inline pz::StringW& LocalAdmins(TLocationData& r) { return r.m_auxText; }
inline int64& ExtentLength(TLocationData& r) { return r.m_surface1; }
inline int64& ExtentArea(TLocationData& r) { return r.m_surface2; }
inline uint32& CityId(TLocationData& r) { return r.m_mapDataId; }
inline uint64& RecordId(TLocationData& r) { return r.m_candidateRef; }
inline uint16& MapIndex(TLocationData& r) { return reinterpret_cast<uint16&>(r.m_engineShort); }
inline uint32& AdminCode(TLocationData& r) { return r.m_mapCode; }
inline uint16& MergeTag(TLocationData& r) { return reinterpret_cast<uint16&>(r.m_engineShort2); }
inline uint16& PoiCategory(TLocationData& r) { return r.m_iconId; }
inline pz::StringW& WikiNativeName(TLocationData& r) { return r.m_nativeName; }
inline pz::StringW& WikiEnglishName(TLocationData& r) { return r.m_englishName; }
inline pz::vector<uint64>& ContourIds(TLocationData& r) { return r.m_contourIds; }

// Object types as the result side tests them.
constexpr uint8 kTypeStreet = 255;
constexpr uint8 kTypePoi = 11;
constexpr uint8 kTypePoi2 = 12;
constexpr uint8 kTypeAdminArea = 18;
// The twenty separators of the words of a composed name, as a set for pz::Token.
constexpr char16_t kComponentSeparators[] = u" <>.:;{}[]()+-/\\&,\r\n";
static_assert(sizeof kComponentSeparators / sizeof(char16_t) == 21, "twenty separators and the terminator");
// The same, one character at a time.
inline bool IsComponentSeparator(char16_t c)
{
    switch (c) {
    case u' ': case u'<': case u'>': case u'.': case u':': case u';': case u'{': case u'}': case u'[': case u']':
    case u'(': case u')': case u'+': case u'-': case u'/': case u'\\': case u'&': case u',': case u'\r': case u'\n':
        return true;
    default:
        return false;
    }
}

// Appends a copy of record; false, the list's failure flag cleared, when it cannot grow.
inline bool Append(pz::deque<TLocationData>& list, const TLocationData& record)
{
    const size_t before = list.size();
    list.push_back(record);
    if (list.size() != before && !list.is_alloc_failed())
        return true;
    list.get_allocator().set_alloc_failed(false);
    return false;
}

inline bool IsPoi(TLocationData& r) { return Type(r) == kTypePoi || Type(r) == kTypePoi2; }
// Categories of points of interest that stand for one place however they are named.
inline bool IsSpecialPoiCategory(uint16 category)
{
    switch (category) {
    case 18: case 116: case 117: case 176: case 217: case 218: case 219: case 220:
        return true;
    default:
        return false;
    }
}

} // namespace sresult
