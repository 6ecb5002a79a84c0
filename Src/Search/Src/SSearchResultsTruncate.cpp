// The last step of a free-text search: far and off-topic records dropped, the rest ordered and
// decorated, nearby records of one name grouped, the list cut to the number wanted, certain
// leading points of interest moved down and the final records written back in order.
#include <Search/SSearchResults.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <climits>

// Truncate drives everything here and works on m_resultRefs, a list of iterators to records, so
// filtering, sorting and grouping move references and not the records. Unwanted records are first
// marked by setting their rank to kDropped and then removed in a separate pass. GroupResults needs
// the sorted order, because the earliest record of a group decides where it goes, and the cut
// follows it so that a near namesake further down can still move into the kept part. Only then are
// the survivors copied out and results refilled. The helpers in resulttruncate decide on single
// records or pairs and keep no state.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace resulttruncate {

using TRef = pz::deque<TLocationData>::iterator;
using sresult::Category;
using sresult::PriorityFlags;
using sresult::Rank;
using sresult::Type;

// Written into Rank as a mark and passed to RemovePoorResults as the limit; it lies above the
// ranks 50, 70 and 90 tested here.
constexpr uint8 kDropped = 120;
constexpr uint8 kImportant = 0x4;
constexpr uint8 kAddressRank = 50;
constexpr uint8 kPoiRank = 70;
constexpr uint8 kWeakPoiRank = 90;
constexpr uint32 kTopRecords = 5;
constexpr int32 kPoiLimit = 150000;
constexpr int32 kStreetLimit = 300000;
constexpr int32 kOtherLimit = 500000;
constexpr int32 kCategoryLimit = 10000;
constexpr int32 kFuzzyLimit = 30000;
// Raising this needs a larger kGroupUnitsY too: 6000 / 3,200,000 degree * 111 km is about 208 m,
// just above the 200 m it has to cover.
constexpr uint32 kGroupMetres = 200;
// More than 200 m of latitude in coordinate units (3,200,000 per degree, 111 km per degree):
// pairs further apart in y are never near.
constexpr int64 kGroupUnitsY = 6000;
// The most digits of a type-token format's width and precision.
constexpr uint32 kMaxFormatDigits = 2;

// The bit 0x4 alone is not enough: a fuzzy match or a name in another language does not count, so
// a doubtful hit cannot switch on the distance limits in Truncate.
bool IsImportantPlace(TLocationData& r)
{
    const uint8 t = Type(r);
    return (t == 0 || t == 1 || t == sresult::kTypeAdminArea) && (PriorityFlags(r) & kImportant) &&
           !sresult::FuzzyMatch(r) && !sresult::FuzzyMatch2(r) && !sresult::OtherLanguageName(r);
}

bool IsOffTopicCategory(uint16 category)
{
    switch (category) {
    case 18: case 103: case 176: case 217: case 218: case 219: case 220:
        return true;
    default:
        return false;
    }
}

// Close to the list in IsOffTopicCategory but not the same: 103 is only there, while 116, 117, 154
// and 216 are only here.
bool IsGroupCategory(uint16 category)
{
    switch (category) {
    case 18: case 116: case 117: case 154: case 176: case 216: case 217: case 218: case 219: case 220:
        return true;
    default:
        return false;
    }
}

// Rank 50 qualifies whatever the type; ranks 90 and 70 qualify only with their own POI type and a
// category from IsGroupCategory.
bool IsGroupable(TLocationData& r)
{
    const uint8 rank = Rank(r);
    if (rank == kAddressRank)
        return true;
    if ((rank == kWeakPoiRank && Type(r) == sresult::kTypePoi2) || (rank == kPoiRank && Type(r) == sresult::kTypePoi))
        return IsGroupCategory(Category(r));
    return false;
}

// A box counts as absent only when all four sides hold the inverted extreme values; a box of a
// single point is still an extent.
bool HasExtent(const pz::Envelope<int>& b)
{
    return !(b.left == INT_MAX && b.top == INT_MIN && b.right == INT_MIN && b.bottom == INT_MAX);
}

// One entry of m_resultRefs as the grouping sees it.
struct GroupEntry {
    TRef m_ref;
    pz::StringW m_base;
    bool m_candidate = false; // groupable with an admin block
    bool m_extent = false;
    // 64 bits wide, so that adding or subtracting the margin in Near cannot overflow for
    // coordinates near the int limits.
    int64 m_low = 0, m_high = 0; // y range of the position or the extent
};

// Name and y range are worked out once per record, as GroupResults compares them pair by pair. A
// record that is no candidate keeps the defaults, which are not read because m_candidate is tested
// first, but it still needs m_ref for the write-back.
GroupEntry MakeEntry(const TRef& ref)
{
    GroupEntry e;
    e.m_ref = ref;
    TLocationData& r = *ref;
    const int32 open = r.m_Name.Find(u'[', 0);
    e.m_candidate = open >= 0 && IsGroupable(r);
    if (!e.m_candidate)
        return e;
    e.m_base = r.m_Name.Left(uint32(open));
    e.m_base.Normalize(false);
    e.m_extent = HasExtent(r.m_boundingBox);
    const int64 low = e.m_extent ? r.m_boundingBox.bottom : r.m_Pos.y;
    const int64 high = e.m_extent ? r.m_boundingBox.top : r.m_Pos.y;
    e.m_low = low;
    e.m_high = high;
    return e;
}

// Containment in either direction is enough: a base "park" matches "park north" whichever of the
// two comes first.
bool BaseNamesMatch(const GroupEntry& a, const GroupEntry& b)
{
    return a.m_base.Find(b.m_base.GetPtr(), 0) >= 0 || b.m_base.Find(a.m_base.GetPtr(), 0) >= 0;
}

// The point of the box closest to p; a p inside the box comes back unchanged, which makes its
// distance 0.
pz::Vec2<int> Clamped(const pz::Vec2<int>& p, const pz::Envelope<int>& box)
{
    return pz::Vec2<int>(p.x < box.left ? box.left : (p.x > box.right ? box.right : p.x),
                         p.y < box.bottom ? box.bottom : (p.y > box.top ? box.top : p.y));
}

bool Near(const GroupEntry& ea, const GroupEntry& eb)
{
    // A cheap rejection on y before any distance is computed. With ranges 0..0 and 6001..6001 the
    // test 0 < 6001 - 6000 holds and the pair is out; at 6000 it goes on to the exact test.
    if (ea.m_high < eb.m_low - kGroupUnitsY || eb.m_high < ea.m_low - kGroupUnitsY)
        return false;
    TLocationData& a = *ea.m_ref;
    TLocationData& b = *eb.m_ref;
    if (!ea.m_extent && !eb.m_extent)
        return CWGS84Utils::GetGlobalDistMWGS84(a.m_Pos, b.m_Pos) < kGroupMetres;
    if (ea.m_extent != eb.m_extent) {
        const pz::Vec2<int>& p = ea.m_extent ? b.m_Pos : a.m_Pos;
        const pz::Envelope<int>& box = ea.m_extent ? a.m_boundingBox : b.m_boundingBox;
        return CWGS84Utils::GetGlobalDistMWGS84(p, Clamped(p, box)) < kGroupMetres;
    }
    // Two extents must overlap or touch; the 200 m allowance is not applied, so boxes with a small
    // gap between them are not near.
    const pz::Envelope<int>& x = a.m_boundingBox;
    const pz::Envelope<int>& y = b.m_boundingBox;
    return x.left <= y.right && y.left <= x.right && x.bottom <= y.top && y.bottom <= x.top;
}

// Null as soon as one link of the chain is missing; otherwise a pointer into the map's base
// values, not a copy.
const char16_t* TypeTokenFormat(CSSearchEngine* engine)
{
    CDBTools* tools = engine ? engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values ? values->POI_CATEGORY_TOKEN_FORMAT.GetPtr() : nullptr;
}

} // namespace resulttruncate

// The format is data and is later given exactly one integer argument, so it must hold exactly one
// plain integer conversion. "C%03u" passes; "%s", "%lu", "%*d" and "%u%u" fail, and so does
// "100%%", which has no conversion at all.
bool CSSearchResults::IsTypeTokenFormat(const char16_t* format)
{
    using namespace resulttruncate;
    if (!format)
        return false;
    uint32 conversions = 0;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%')
            continue;
        ++p;
        if (*p == u'%')
            continue;
        // Leading zeros are consumed here as flags and do not count as width digits: "%007u" has a
        // width of one digit, while "%0100u" has three and is refused.
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
            ++p;
        for (uint32 digits = 0; *p >= u'0' && *p <= u'9'; ++p)
            if (++digits > kMaxFormatDigits)
                return false;
        if (*p == u'.') {
            ++p;
            for (uint32 digits = 0; *p >= u'0' && *p <= u'9'; ++p)
                if (++digits > kMaxFormatDigits)
                    return false;
        }
        // For a text ending in "%" p now stands on the terminator; returning here keeps the loop's
        // ++p from stepping past it.
        switch (*p) {
        case u'u': case u'd': case u'i': case u'o': case u'x': case u'X':
            ++conversions;
            break;
        default: // any other conversion, a size prefix, '*' or the end of the text
            return false;
        }
    }
    return conversions == 1;
}

bool CSSearchResults::FormatTypeToken(const char16_t* format, uint32 category, pz::StringW& text)
{
    // Emptied before the check, so a refused format leaves no earlier text behind.
    text.Empty();
    if (!IsTypeTokenFormat(format))
        return false;
    return text.Format_(format, category);
}

void CSSearchResults::Truncate(pz::deque<TLocationData>& results, int maxCount)
{
    using namespace resulttruncate;
    if (Aborted())
        return;
    if (!RemoveSimilarRecords())
        return;
    CSImportantObjectPicker picker(m_engine);
    pz::StringW isoText;
    const bool regionKnown = picker.GetRefPositionIso(isoText);

    // Looks at the first five records in the order before sorting. One important place among them
    // turns on the distance limits below for records without priority flags.
    bool placeOnTop = false;
    for (uint32 i = 0; i < m_resultRefs.size() && i < kTopRecords && !placeOnTop; ++i)
        placeOnTop = IsImportantPlace(*m_resultRefs[i]);
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    const size_t tokenCount = tokens ? tokens->m_tokens.size() : 0;
    const char16_t* format = TypeTokenFormat(m_engine);
    // Tested once here, so that an unusable format costs nothing per record.
    const bool formatUsable = IsTypeTokenFormat(format);
    // True when the category, written through the format, equals one of the auxiliary tokens: with
    // "C%03u" category 18 becomes "C018".
    auto typeToken = [&](uint16 category) {
        if (!formatUsable || !tokens)
            return false;
        pz::StringW text;
        if (!FormatTypeToken(format, category, text))
            return false;
        for (const CSKeywordTokens::Token& source : tokens->m_auxTokens)
            if (source.m_text.Compare(text.GetPtr()) == 0)
                return true;
        return false;
    };

    // Records are only marked in this loop; removing them here would change the list while it is
    // being walked.
    for (const TRef& ref : m_resultRefs) {
        TLocationData& r = *ref;
        if (placeOnTop && PriorityFlags(r) == 0) {
            const uint8 type = Type(r);
            if (type == sresult::kTypePoi2) {
                // For this type the region text is no excuse: beyond 150000 the record goes even
                // if its name contains it.
                if (r.m_distance > kPoiLimit)
                    Rank(r) = kDropped;
            } else if (r.m_distance > (type == sresult::kTypeStreet ? kStreetLimit : kOtherLimit)) {
                // Beyond the limit a record survives only if the region is known and its name
                // contains the region's text. At a distance of 320000 a street has to pass this
                // test, while a record of another type, with its limit of 500000, does not.
                if (!regionKnown || r.m_Name.Find(isoText.GetPtr(), 0) < 0)
                    Rank(r) = kDropped;
            }
            if (Rank(r) == kDropped)
                continue;
        }
        // Applies whether or not a place is on top. A query of several tokens that the record
        // matches in full protects it. The token lookup comes last because it formats a text and
        // scans a list.
        if ((tokenCount <= 1 || !sresult::AllTokensMatched(r)) && Type(r) == sresult::kTypePoi2 &&
            IsOffTopicCategory(Category(r)) && r.m_distance > kCategoryLimit && !typeToken(Category(r)))
            Rank(r) = kDropped;
    }
    // Has to run before the fuzzy check: a record already marked could otherwise count as close
    // and cause the remaining fuzzy ones to be dropped as well.
    RemovePoorResults(kDropped);

    auto distantFuzzy = [](TLocationData& r) {
        const uint8 t = Type(r);
        const bool importantPlace = (t == 0 || t == 1 || t == sresult::kTypeAdminArea) && (PriorityFlags(r) & kImportant);
        return (sresult::FuzzyMatch(r) || sresult::FuzzyMatch2(r)) && r.m_distance >= kFuzzyLimit && !importantPlace;
    };
    // Distant fuzzy records go only if something better remains; when the whole list consists of
    // them, all stay and the search still has an answer.
    bool anyClose = false;
    for (const TRef& ref : m_resultRefs)
        if (!distantFuzzy(*ref)) {
            anyClose = true;
            break;
        }
    if (anyClose)
        for (const TRef& ref : m_resultRefs)
            if (distantFuzzy(*ref))
                Rank(*ref) = kDropped;
    RemovePoorResults(kDropped);
    SortFTResults_FullList();

    // Category searches skip the decoration. If it fails for another query, the function ends
    // before grouping and the write-back.
    if (!(tokens && tokens->QueryIsCategorySearch()) && !DecorateResults(results))
        return;
    GroupResults();

    // A maxCount of zero or less gives an empty list; 10 wanted with 7 present gives 7.
    const size_t n = maxCount <= 0 ? 0 : (size_t(maxCount) < m_resultRefs.size() ? size_t(maxCount) : m_resultRefs.size());
    pz::vector<TLocationData> copies;
    for (size_t i = 0; i < n; ++i)
        copies.push_back(*m_resultRefs[i]);
    // The references are dropped before results is cleared, since clearing a deque invalidates
    // iterators into it.
    m_resultRefs.clear();
    MoveDownUnimportantPois(copies);
    for (TLocationData& c : copies)
        c.m_importance = uint8(c.m_importance - PriorityFlags(c));
    results.clear();
    for (const TLocationData& c : copies)
        results.push_back(c);

    pz::Chronometer watch;
    watch.Start();
    uint32 added = 0;
    // Runs after the cut, so the estimate is made only for records that are returned.
    for (TLocationData& r : results)
        if (AddEstimatedGeoLocation(r))
            ++added;
    watch.Stop();
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Added estimated geocoding info for %u POIs, consumed %.2fms", "Search",
               PZ_FUNC_NAME, added, watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
}

// Each candidate in turn gathers the later ones that match it directly; matches of matches are not
// followed in that step. Members pulled up behind it are visited next and may gather their own.
// The work is done on entries, and m_resultRefs changes only at the end.
void CSSearchResults::GroupResults()
{
    using namespace resulttruncate;
    const uint32 n = uint32(m_resultRefs.size());
    pz::vector<GroupEntry> entries;
    for (uint32 i = 0; i < n; ++i)
        entries.push_back(MakeEntry(m_resultRefs[i]));
    if (entries.size() != n)
        return; // no memory for the walk: the order stays
    pz::vector<uint32> group;
    pz::vector<GroupEntry> moved, rest;
    for (uint32 a = 0; a < n; ++a) {
        if (!entries[a].m_candidate)
            continue;
        group.clear();
        group.push_back(a);
        for (uint32 b = a + 1; b < n; ++b)
            if (entries[b].m_candidate && BaseNamesMatch(entries[a], entries[b]) && Near(entries[a], entries[b]))
                group.push_back(b);
        if (group.size() < 2)
            continue;
        // Addresses first; of equal ranks the earlier one.
        pz::hsort(group.begin(), group.end(), [&entries](uint32 x, uint32 y) {
            const uint8 rx = Rank(*entries[x].m_ref), ry = Rank(*entries[y].m_ref);
            if ((rx == kAddressRank) != (ry == kAddressRank))
                return rx == kAddressRank;
            return rx == ry && x < y;
        });
        // The group's entries out of their places, then in at a in group order.
        moved.clear();
        // Copied out first, because the places from a onward are overwritten below.
        for (uint32 g : group)
            moved.push_back(entries[g]);
        if (moved.size() != group.size())
            continue;
        pz::vector<uint32> sorted(group);
        pz::hsort(sorted.begin(), sorted.end(), [](uint32 x, uint32 y) { return x < y; });
        // From a to the last member: the group in its order, then the others in theirs.
        rest.clear();
        // Entries after the last member keep their places. With A X B Y, where A and B of equal
        // rank form the group, moved is A B, rest is X, and the result is A B X Y.
        for (uint32 i = a, s = 0; i <= sorted.back(); ++i) {
            if (s < sorted.size() && sorted[s] == i)
                ++s;
            else
                rest.push_back(entries[i]);
        }
        // The two lists must fill the places from a to the last member exactly, here 2 + 1 = 3;
        // with an entry short, writing back would lose one record and repeat another.
        if (moved.size() + rest.size() != sorted.back() - a + 1)
            continue;
        uint32 at = a;
        for (GroupEntry& e : moved)
            entries[at++] = e;
        for (GroupEntry& e : rest)
            entries[at++] = e;
    }
    for (uint32 i = 0; i < n; ++i)
        m_resultRefs[i] = entries[i].m_ref;
}

// Each pass puts the first record behind the first one that is not of the leading run, which
// shortens the run by one. P1 P2 X Y becomes P2 X P1 Y and then X P2 P1 Y. A list made up only of
// such records stays as it is.
void CSSearchResults::MoveDownUnimportantPois(pz::vector<TLocationData>& records)
{
    using namespace resulttruncate;
    auto run = [&records] {
        size_t w = 0;
        while (w < records.size() && Type(records[w]) == sresult::kTypePoi2 &&
               (Category(records[w]) == 153 || Category(records[w]) == 114))
            ++w;
        return w;
    };
    for (size_t w = run(); w >= 1 && w < records.size(); w = run()) {
        // A copy and not a reference, as the insertion shifts or reallocates the elements.
        const TLocationData first = records[0];
        const size_t before = records.size();
        records.insert(records.begin() + w + 1, first);
        if (records.size() == before)
            return; // no memory: the order stays as far as it got, no record lost
        records.erase(records.begin());
    }
}
