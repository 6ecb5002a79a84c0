// Duplicate removal among result records: neighbours that are the same record, near duplicates
// of administrative areas and points of interest, and the compaction that forgets dropped records.
#include <Search/SSearchResults.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"


namespace resultduplicates {

constexpr uint8 kDropped = 120;

// The characters TrimLeft and TrimRight remove.
bool IsTrimmed(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200E || c == 0x200F; }

// The text before the first `cut`, trimmed at both ends, as a span of the text (no copy: the
// passes compare every pair); false when `cut` is missing or first.
struct TCutText {
    const char16_t* m_begin = nullptr;
    uint32 m_length = 0;

    bool Cut(const pz::StringW& text, char16_t cut)
    {
        const int32 at = text.Find(cut);
        if (at < 1)
            return false;
        const char16_t* s = text.GetString();
        uint32 from = 0, to = uint32(at);
        while (from < to && IsTrimmed(s[from]))
            ++from;
        while (to > from && IsTrimmed(s[to - 1]))
            --to;
        m_begin = s + from;
        m_length = to - from;
        return true;
    }
    bool operator==(const TCutText& o) const
    {
        return m_length == o.m_length && (m_length == 0 || pz::wcsncmp(m_begin, o.m_begin, m_length) == 0);
    }
};

// Both texts cut at `cut` and equal.
bool EqualCutTexts(const pz::StringW& a, const pz::StringW& b, char16_t cut)
{
    TCutText x, y;
    return x.Cut(a, cut) && y.Cut(b, cut) && x == y;
}

// Categories of points of interest whose equally named neighbours are one object (the neighbour
// test); pass 3 takes the special ones of the result fields.
constexpr uint16 kNeighbourPois[] = {18, 103, 176, 217, 218, 219, 220};

template <size_t N> bool OneOf(uint16 value, const uint16 (&set)[N])
{
    for (uint16 v : set)
        if (v == value)
            return true;
    return false;
}

// In 64 bits: an unknown distance is INT_MAX.
int64 DistanceGap(const TLocationData& a, const TLocationData& b)
{
    const int64 d = int64(a.m_distance) - int64(b.m_distance);
    return d < 0 ? -d : d;
}

} // namespace resultduplicates

void CSSearchResults::RemovePoorResults(int limit)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_resultRefs.size(); ++i)
        if (int(sresult::Rank(*m_resultRefs[i])) < limit)
            m_resultRefs[kept++] = m_resultRefs[i];
    if (kept < m_resultRefs.size())
        m_resultRefs.resize(kept);
}

bool CSSearchResults::RemoveDuplicateRecords(pz::deque<TLocationData>& results)
{
    using namespace sresult;
    using namespace resultduplicates;
    (void)results; // the records are reached through m_resultRefs
    if (Aborted())
        return false;
    for (size_t i = 1; i < m_resultRefs.size(); ++i) {
        TLocationData& p = *m_resultRefs[i - 1];
        TLocationData& r = *m_resultRefs[i];
        // The group records of the joins follow the sorted references: nothing after them.
        if (Rank(r) == 5 || Rank(r) == 8 || Rank(r) == 50)
            return true;
        const bool oneKind = Rank(p) == Rank(r) && Type(p) == Type(r) && Category(p) == Category(r);
        if (oneKind && p.m_distance == r.m_distance && p.m_Pos.x == r.m_Pos.x && p.m_Pos.y == r.m_Pos.y)
            Rank(p) = kDropped;
        else if (oneKind && Type(p) == kTypePoi2 && OneOf(Category(p), kNeighbourPois) &&
                 CWGS84Utils::GetGlobalDistMWGS84(p.m_Pos, r.m_Pos) <= 29 && p.m_Name.Compare(r.m_Name.GetString()) == 0)
            Rank(p) = kDropped;
        if (Aborted())
            return false;
    }
    return true;
}

bool CSSearchResults::RemoveSimilarRecords()
{
    using namespace sresult;
    using namespace resultduplicates;
    if (Aborted())
        return false;
    if (m_resultRefs.empty())
        return true;
    const size_t n = m_resultRefs.size();
    bool dropped = false;
    const auto near = [](TLocationData& q, TLocationData& r) {
        return DistanceGap(q, r) <= 500 && CWGS84Utils::GetGlobalDistMWGS84(q.m_Pos, r.m_Pos) <= 500;
    };

    // One quadratic pass: every reference q with every later r, in list order, an abort check
    // before each. `pair` answers whether q was dropped, which ends q's turn.
    const auto pass = [&](const auto& pair) {
        for (size_t i = 0; i < n; ++i) {
            if (Aborted())
                return false;
            for (size_t j = i + 1; j < n; ++j) {
                if (Aborted())
                    return false;
                if (pair(*m_resultRefs[i], *m_resultRefs[j]))
                    break;
            }
        }
        return true;
    };
    // The one of q and r to go; true when it is q.
    const auto drop = [&](TLocationData& q, TLocationData& r, bool dropQ) {
        dropped = true;
        Rank(dropQ ? q : r) = kDropped;
        return dropQ;
    };

    // Administrative areas of one name at one position: the one of the higher category goes.
    const bool areas = pass([&](TLocationData& q, TLocationData& r) {
        if (Rank(q) != 10 || Rank(r) != 10 || Type(q) != kTypeAdminArea || Type(r) != kTypeAdminArea ||
            q.m_Pos.x != r.m_Pos.x || q.m_Pos.y != r.m_Pos.y)
            return false;
        if (!EqualCutTexts(q.m_Name, r.m_Name, u'['))
            return false;
        return drop(q, r, Category(q) > Category(r));
    });
    if (!areas)
        return false;
    // Single points of interest of one name and kind close together: the farther goes.
    const bool single = pass([&](TLocationData& q, TLocationData& r) {
        if (Rank(q) == kDropped || Rank(r) == kDropped || Type(q) != kTypePoi2 || Type(r) != kTypePoi2 ||
            Popularity(q) > 1 || Popularity(r) > 1 || Category(q) != Category(r) || SubCategory(q) != SubCategory(r))
            return false;
        if (!near(q, r) || !EqualCutTexts(q.m_Name, r.m_Name, u']'))
            return false;
        return drop(q, r, q.m_distance > r.m_distance);
    });
    if (!single)
        return false;
    // Special points of interest close together, whatever their names: the later goes.
    const bool special = pass([&](TLocationData& q, TLocationData& r) {
        if (Rank(q) != 90 || Rank(r) != 90 || Type(q) != kTypePoi2 || Type(r) != kTypePoi2 ||
            !IsSpecialPoiCategory(Category(q)) || !IsSpecialPoiCategory(Category(r)) || !near(q, r))
            return false;
        return drop(q, r, false);
    });
    if (!special)
        return false;
    if (dropped)
        RemovePoorResults(kDropped);
    return true;
}
