// House numbers of an address search: the query's house-number tokens and their tests against the
// map's house-number texts, the houses and crossing streets that the map reader collects on a
// street turned into results, the removal of house results that describe one house twice and the
// foot points of house results on their streets.
#include <Search/SSearchResults.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>
#include <Search/LocationEngine.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#include <cstdlib>

using namespace sresult;

namespace resulthouses {

// Flag bit of a keyword token made only of the digits '0' to '9'.
constexpr uint16 kDigitsOnly = 0x2;
constexpr uint8 kRankHouse = 5;
constexpr uint8 kRankCrossing = 1;
// A mark, not a removal: WalkHouses writes this rank into a duplicate and skips records that carry
// it, so indices and references into the lists stay valid.
constexpr uint8 kRankDropped = 120;
constexpr uint8 kTypeCrossing = 103;
// Two house results closer than this in distance and position may be one house.
constexpr int64 kSameHouseDistance = 10;
// Inclusive, unlike kSameHouseDistance: positions exactly 10 metres apart still pass, while
// distances that differ by exactly 10 do not.
constexpr uint32 kSameHouseMetres = 10;
// The foot-point offset is stored in this window only.
constexpr int64 kMaxFootOffset = 32766;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void NormalizeTrimmed(pz::StringWBase& text)
{
    text.Normalize(false); // pairs folded, then both trims
}

// The decimal number that begins at index start of s; 0 when none begins there.
uint32 NumberAt(const pz::StringWBase& s, uint32 start)
{
    return start < s.GetLength() ? s.ToUInt(start, 0) : 0;
}

// Texts below this length are normalised in a fixed buffer.
constexpr uint32 kInlineText = 64;

// The OR of the masks of the list's tokens that the map text matches; s is the text normalised
// and trimmed.
uint64 MatchHNTokens(const pz::vector<CSSearchResults::HNToken>& list, const char16_t* text, const pz::StringWBase& s,
                     bool exact)
{
    const bool isNumber = s.IsNumber();
    const char16_t* sp = s.GetPtr();
    uint64 hits = 0;
    for (const CSSearchResults::HNToken& entry : list) {
        const pz::StringW& t = entry.first;
        bool match = false;
        if (exact) {
            // Exact mode compares the map text as given, not its normalised copy, so a blank
            // around the text is enough to fail here.
            match = pz::wcscmp(t.GetPtr(), text) == 0;
        } else {
            const int32 p = s.Find(t.GetPtr(), 0);
            if (p < 0)
                continue;
            if (!isNumber && !t.IsNumber()) {
                // With no number on either side the token must begin a word but need not end it:
                // "b" matches "rose barn" at index 5, but not "club", where it follows a letter.
                match = p == 0 || sp[p - 1] == u' ';
            } else {
                // The number that holds the occurrence, read from the same normalised text the
                // occurrence was found in.
                uint32 start = uint32(p);
                // Walking left to the first digit keeps token "12" from matching inside "112": the
                // occurrence is at 1, start goes back to 0, and 112 is compared with 12. For an
                // occurrence that begins with a non-digit the number is read from the next
                // character.
                if (!IsDigit(sp[p]))
                    start = uint32(p) + 1;
                else
                    while (start > 0 && IsDigit(sp[start - 1]))
                        --start;
                match = NumberAt(s, start) == NumberAt(t, 0);
            }
        }
        if (match)
            hits |= entry.second;
    }
    return hits;
}

// Copies text into a fixed buffer of units code units, terminator included.
void CopyCut(char16_t* out, uint32 units, const char16_t* text)
{
    // units must be at least 1, because the terminator is written even for a null or empty text.
    // With units 4, "12345" is stored as "123".
    uint32 i = 0;
    for (; text && text[i] && i + 1 < units; ++i)
        out[i] = text[i];
    out[i] = 0;
}

// Whether the bits of mask form one unbroken run.
bool IsContiguous(uint64 mask)
{
    // Counts the switches between clear and set up to the highest set bit. 0110 switches once and
    // passes; 0101 switches three times and fails; 0 has no switch and fails too.
    uint32 changes = 0;
    bool previous = false;
    for (uint32 bit = 0; bit < 64 && (mask >> bit) != 0; ++bit) {
        const bool set = ((mask >> bit) & 1) != 0;
        if (set != previous) {
            ++changes;
            previous = set;
        }
    }
    return changes == 1;
}

// What the comparison of two house results asks the walk to do.
enum class HnStep { NextL, DropM, DropL };

HnStep CompareHouses(TLocationData& l, TLocationData& m)
{
    if (std::llabs(int64(m.m_distance) - int64(l.m_distance)) >= kSameHouseDistance ||
        CWGS84Utils::GetGlobalDistMWGS84(l.m_Pos, m.m_Pos) > kSameHouseMetres)
        return HnStep::NextL;
    const int32 mEnd = m.m_Name.Find(u']', 0);
    if (mEnd < 0)
        return HnStep::DropM;
    const int32 lEnd = l.m_Name.Find(u']', 0);
    if (lEnd < 0)
        return HnStep::DropL;
    if (lEnd != mEnd || pz::wcsncmp(l.m_Name.GetPtr(), m.m_Name.GetPtr(), uint32(lEnd)) != 0)
        return HnStep::NextL;
    const char16_t* lTail = l.m_Name.GetPtr() + lEnd + 1;
    const char16_t* mTail = m.m_Name.GetPtr() + mEnd + 1;
    if (*lTail && *mTail && pz::wcscmp(lTail, mTail) != 0)
        return HnStep::NextL;
    return *lTail ? HnStep::DropM : HnStep::DropL;
}

// The duplicate walk over records [first, end) given by at(i); aborted() polled at every step.
template <class At, class Aborted> bool WalkHouses(size_t first, size_t end, At at, Aborted aborted)
{
    // left is compared with the next record not yet dropped: DropM keeps left and moves m on, the
    // other two steps move l on. If B repeats A and C is another house, A drops B and meets C,
    // then B is skipped and C ends the walk. Duplicates must therefore be neighbours, apart from
    // dropped records between them. Marks already set remain after an abort.
    for (size_t l = first; l < end; ++l) {
        if (aborted())
            return false;
        TLocationData& left = at(l);
        if (Rank(left) == kRankDropped)
            continue;
        for (size_t m = l + 1;; ++m) {
            if (aborted())
                return false;
            while (m < end && Rank(at(m)) == kRankDropped)
                ++m;
            // Everything after left is dropped by now, so no later l could find a partner and the
            // whole walk is done.
            if (m == end)
                return true;
            const HnStep step = CompareHouses(left, at(m));
            if (step == HnStep::DropM) {
                Rank(at(m)) = kRankDropped;
                continue;
            }
            if (step == HnStep::DropL)
                Rank(left) = kRankDropped;
            break;
        }
    }
    return true;
}

} // namespace resulthouses


void CSSearchResults::RegisterHNToken(uint64 mask, pz::StringW& text)
{
    using namespace resulthouses;
    Answer("RegisterHNToken", true); // tells a test's hook of the registration
    // One token per mask: a second registration with the same mask is ignored and the first text
    // stays.
    for (const HNToken& t : m_hnTokens)
        if (t.second == mask)
            return;
    m_hnTokenMask |= mask;
    // A push_back that cannot allocate leaves the size unchanged. The failure flag is then cleared
    // and the token left out; without the check, back() would normalise an older entry or touch an
    // empty vector.
    const size_t before = m_hnTokens.size();
    m_hnTokens.push_back(HNToken(text, mask));
    if (m_hnTokens.size() == before) {
        m_hnTokens.set_alloc_failed(false);
        return;
    }
    NormalizeTrimmed(m_hnTokens.back().first);
}

// For each bit of mask, takes the first digits-only query token that covers it. The list is
// cleared before the check for tokens, so a false return leaves it empty instead of holding
// earlier entries.
bool CSSearchResults::RegisterInterpolationHNTokens(uint32 mask)
{
    using namespace resulthouses;
    m_interpolationHnTokens.clear();
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    if (!tokens)
        return false;
    const uint16 count = uint16(tokens->m_tokens.size());
    for (uint32 bit = 0; bit < 32 && (mask >> bit) != 0; ++bit) {
        const uint64 b = uint64(1) << bit;
        if ((mask & b) == 0)
            continue;
        for (uint16 i = 0; i < count; ++i) {
            const CSKeywordTokens::Token& t = tokens->m_tokens[i];
            if ((t.m_mask & b) == 0 || (t.m_kind & kDigitsOnly) == 0)
                continue;
            const size_t before = m_interpolationHnTokens.size();
            // The entry carries the token's whole mask, not just this bit. A token with mask 0x6
            // is entered twice when both bits are asked for, which does not change the result,
            // since MatchHNTokens ORs the masks.
            m_interpolationHnTokens.push_back(HNToken(t.m_text, t.m_mask));
            if (m_interpolationHnTokens.size() == before)
                m_interpolationHnTokens.set_alloc_failed(false);
            else
                NormalizeTrimmed(m_interpolationHnTokens.back().first);
            break;
        }
    }
    return true;
}

bool CSSearchResults::TestHNToken(const char16_t* text, bool interpolated, uint64& hitMask, bool exact)
{
    using namespace resulthouses;
    // Cleared before any return, so that a false answer does not leave bits of an earlier test
    // with the caller.
    hitMask = 0;
    const pz::vector<HNToken>& list = interpolated ? m_interpolationHnTokens : m_hnTokens;
    if (list.empty() || !text)
        return false;
    // House-number texts are short: their normalised copy stays on the stack.
    if (pz::wcslen(text) < kInlineText) {
        pz::TextW<kInlineText> s(text);
        NormalizeTrimmed(s);
        hitMask = MatchHNTokens(list, text, s, exact);
    } else {
        pz::StringW s(text);
        NormalizeTrimmed(s);
        hitMask = MatchHNTokens(list, text, s, exact);
    }
    return hitMask != 0;
}

bool CSSearchResults::CompareWithGeneratedHNToken(const char16_t* text, uint64 mask)
{
    using namespace resulthouses;
    // The tokens must be consecutive, because their joined text is compared with the map text as a
    // whole; a mask of 0 fails as well.
    if (!text || !IsContiguous(mask))
        return false;
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    pz::StringW s(text);
    NormalizeTrimmed(s);
    pz::StringW generated;
    const uint16 count = tokens ? uint16(tokens->m_tokens.size()) : 0;
    // Bits run upwards, so the joined order follows the mask and not the order of m_tokens: "12"
    // on bit 1 and "b" on bit 2 give "12 b" for mask 0x6.
    for (uint32 bit = 0; bit < 64 && (mask >> bit) != 0; ++bit) {
        const uint64 b = uint64(1) << bit;
        if ((mask & b) == 0)
            continue;
        for (uint16 i = 0; i < count; ++i) {
            const CSKeywordTokens::Token& t = tokens->m_tokens[i];
            if ((t.m_mask & b) == 0)
                continue;
            if (generated.IsEmpty())
                generated = t.m_text;
            else
                generated.FormatAppend_(u" %s", t.m_text.GetPtr());
            break;
        }
    }
    NormalizeTrimmed(generated);
    return s.Compare(generated.GetPtr()) == 0;
}

bool CSSearchResults::AddHn(char16_t* text, uint8 side, uint32 number, const pz::Vec2<int>& position,
                            uint8 fromRange, uint8 matchKind, uint32 estimateValue)
{
    using namespace resulthouses;
    if (!Answer("AddHn", true))
        return false; // a test's full house list refuses
    // Houses are only collected here, repeated ones included; FillHouses turns them into results
    // and the FilterHns methods look for duplicates.
    House house;
    CopyCut(house.m_text, House::kTextUnits, text);
    house.m_side = side;
    house.m_fromRange = fromRange;
    house.m_matchKind = matchKind;
    house.m_estimateValue = estimateValue;
    house.m_number = number;
    house.m_position = position;
    m_houses.push_back(house);
    return true;
}

bool CSSearchResults::FillHouses(CSearchResults* results, TLocationData& street)
{
    using namespace resulthouses;
    if (!results)
        return false;
    // street serves as the work record and is rewritten for each house, so its name is saved
    // first; otherwise the second result's name would be built on the first's. Afterwards street
    // holds the values of the last house.
    const pz::StringW streetName(street.m_Name);
    pz::StringW typed;
    if (m_engine) {
        // The part of the query before the first carriage return counts as the typed house number.
        // If that part is "12a", house "12A" gets MatchedComponents 1, as the comparison below
        // ignores case.
        const int32 cr = m_engine->m_query.Find(u'\r', 0);
        if (cr >= 0) {
            typed = m_engine->m_query.Left(uint32(cr));
            typed.TrimRight();
            typed.TrimLeft();
        }
    }
    const pz::Vec2<int> reference = m_engine ? m_engine->m_position : pz::Vec2<int>(0, 0);
    for (size_t i = 0; i < m_houses.size(); ++i) {
        const House& house = m_houses[i];
        MatchedComponents(street) = pz::wcscmp_nocase(typed.GetPtr(), house.m_text) == 0 ? 1 : 0;
        street.m_Name.Format_(u"<%s> ", house.m_text);
        street.m_Name += streetName.GetPtr();
        if (house.m_fromRange)
            street.m_streetSide = DBReader::ePRLocStreetSide(house.m_side);
        Rank(street) = kRankHouse;
        // Only the low byte changes: 0x7f03 becomes 0x7f05.
        SubCategory(street) = uint16((SubCategory(street) & 0xFF00) | kRankHouse);
        HnMatch(street) = uint8(house.m_matchKind + 1);
        Popularity(street) = house.m_estimateValue;
        street.m_Pos = house.m_position;
        street.m_itemId = house.m_number;
        street.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(reference, street.m_Pos));
        Category(street) = uint16(i);
        // A false return leaves m_houses filled and the records appended so far in the results;
        // the list is cleared only after a complete pass.
        if (!sresult::Append(results->m_locations, street) || Aborted())
            return false;
    }
    m_houses.clear();
    return true;
}

bool CSSearchResults::FillCrossStreets(CSearchResults* results, TLocationData& street)
{
    using namespace resulthouses;
    if (!results)
        return false;
    CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    const pz::Vec2<int> reference = m_engine ? m_engine->m_position : pz::Vec2<int>(0, 0);
    // A separate work record, so street stays unchanged here, unlike in FillHouses.
    TLocationData work;
    for (size_t i = 0; i < m_crossings.size(); ++i) {
        Crossing& crossing = m_crossings[i];
        if (!maps ||
            !maps->FillLocationNames(work, crossing.m_name, crossing.m_adminOffset, crossing.m_adminId,
                                     crossing.m_nameLanguage))
            return false;
        CityId(work) = CityId(street);
        AdminCode(work) = AdminCode(street);
        Category(work) = 0;
        // The cast drops the street's high byte: 0x7f05 + 2 is 0x7f07 and becomes 0x07.
        SubCategory(work) = uint8(SubCategory(street) + 2);
        Rank(work) = kRankCrossing;
        Type(work) = kTypeCrossing;
        work.m_Pos = crossing.m_position;
        work.m_itemId = uint32(i);
        work.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(reference, work.m_Pos));
        FuzzyMatch(work) = FuzzyMatch(street);
        FuzzyMatch2(work) = FuzzyMatch2(street);
        if (!sresult::Append(results->m_locations, work) || Aborted())
            return false;
    }
    m_crossings.clear();
    return true;
}

bool CSSearchResults::AddCrossStreet(uint32 adminOffset, uint32 adminId, TLocationData& crossing)
{
    using namespace resulthouses;
    if (crossing.m_Name.IsEmpty())
        return true;
    Crossing c;
    // Cut before the comparison, because the stored names are cut as well; an overlong name
    // compared uncut would not equal its own earlier entry. The first crossing of a name wins, and
    // a later one at another position is left out.
    CopyCut(c.m_name, Crossing::kNameUnits, crossing.m_Name.GetPtr());
    for (const Crossing& stored : m_crossings)
        if (pz::wcscmp(stored.m_name, c.m_name) == 0)
            return true;
    c.m_adminOffset = adminOffset;
    // The language of the name travels in m_distanceAux of the record passed in.
    c.m_nameLanguage = crossing.m_distanceAux;
    c.m_adminId = adminId;
    c.m_position = crossing.m_Pos;
    m_crossings.push_back(c);
    return true;
}

// True only for a pair whose key was not yet stored, so one call both tests and registers it.
bool CSSearchResults::InsertCrossLink(uint32 first, uint32 second)
{
    using namespace resulthouses;
    const uint64 key = CrossLinkKey(first, second);
    if (m_crossLinks.find(key) != m_crossLinks.end())
        return false;
    m_crossLinks[key] = 1;
    return true;
}

bool CSSearchResults::FilterHns_Locations()
{
    using namespace resulthouses;
    using Ref = pz::deque<TLocationData>::iterator;
    if (m_resultRefs.empty())
        return true;
    // Sorting by distance within a rank level brings results for the same house next to each
    // other, as WalkHouses needs; the position settles equal distances. The references are
    // reordered, the records stay where they are.
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), [](const Ref& a, const Ref& b) {
        if (a->m_rankLevel != b->m_rankLevel)
            return a->m_rankLevel < b->m_rankLevel;
        if (a->m_distance != b->m_distance)
            return a->m_distance < b->m_distance;
        if (a->m_Pos.x != b->m_Pos.x)
            return a->m_Pos.x < b->m_Pos.x;
        return a->m_Pos.y < b->m_Pos.y;
    });
    size_t first = 0;
    for (; first < m_resultRefs.size(); ++first) {
        if (Aborted())
            return false;
        if (Rank(*m_resultRefs[first]) == kRankHouse)
            break;
    }
    // The walk gets the first unbroken run of house records; with none, first and end both equal
    // the size and it returns true at once.
    size_t end = first;
    while (end < m_resultRefs.size() && Rank(*m_resultRefs[end]) == kRankHouse)
        ++end;
    return WalkHouses(first, end, [this](size_t i) -> TLocationData& { return *m_resultRefs[i]; },
                      [this] { return Aborted(); });
}

bool CSSearchResults::FilterHns_Localities(CSearchResults* results)
{
    using namespace resulthouses;
    if (!results)
        return false;
    pz::deque<TLocationData>& list = results->m_locations;
    // No sort here: the list is walked in its existing order, which decides which neighbours are
    // compared.
    return WalkHouses(0, list.size(), [&list](size_t i) -> TLocationData& { return list[i]; },
                      [this] { return Aborted(); });
}

void CSSearchResults::CalculateHNFootPoints(pz::deque<TLocationData>& list)
{
    using namespace resulthouses;
    CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    for (TLocationData& record : list) {
        // This also passes over houses that the filters marked as dropped, as their rank is no
        // longer kRankHouse.
        if (Rank(record) != kRankHouse)
            continue;
        if (maps) {
            const pz::Vec2<int> at = record.m_Pos;
            const pz::Vec2<int> foot = maps->GetHNFootLocation(record, at);
            const int64 dx = int64(foot.x) - at.x, dy = int64(foot.y) - at.y;
            // Both parts must fit or neither is stored: an offset of (40000, 5) leaves
            // m_entranceOffset as it was, and so does a foot point on the house itself.
            if ((dx != 0 || dy != 0) && std::llabs(dx) <= kMaxFootOffset && std::llabs(dy) <= kMaxFootOffset) {
                record.m_entranceOffset[0] = int32(dx);
                record.m_entranceOffset[1] = int32(dy);
            }
        }
        // The street's geometry does not describe the house; the ids were also rewritten above.
        record.m_boundingBox = pz::Envelope<int>(0, 0, 0, 0, false);
        record.m_auxBoundingBox = pz::Envelope<int>(0, 0, 0, 0, false);
        ExtentLength(record) = 0;
        ExtentArea(record) = 0;
        // Stays after GetHNFootLocation, which is handed the whole record and so still gets the
        // street's ids.
        ContourIds(record).clear();
    }
}
