// Joining result records of one rank that describe one object: the admission test on their
// composed texts, the text merge, and the join with and without contour contact.
#include <Search/SSearchResults.h>

#include <Platform/Strings/StrOps.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SSearchEngine.h>

#include "SResultFields.h"

#include <algorithm>

namespace resultjoin {

constexpr uint8 kDropped = 120;
constexpr uint8 kSearchAddress = 2;

// The first c in text at or after start, -1 when none; c 0 finds the end of the text.
int32 FindFrom(const pz::StringW& text, char16_t c, uint32 start)
{
    const uint32 length = text.GetLength();
    if (start > length)
        return -1;
    if (c == 0)
        return int32(length);
    const char16_t* s = text.GetString();
    for (uint32 i = start; i < length; ++i)
        if (s[i] == c)
            return int32(i);
    return -1;
}

bool EqualSpans(const char16_t* a, uint32 aLength, const char16_t* b, uint32 bLength)
{
    return aLength == bLength && (aLength == 0 || pz::wcsncmp(a, b, aLength) == 0);
}

// The text merge's two cursors and its step.
struct TMergeCursor {
    pz::StringW& target;
    const pz::StringW& source;
    uint32 t = 0;
    uint32 s = 0;

    // Compares the segments up to the next `separator` of both texts and, with `clear`, empties a
    // differing one in the target (its separators stay). False when they differ or a separator is
    // missing; the cursors then stay where they were in the latter case.
    bool Step(char16_t separator, bool clear)
    {
        const int32 tf = FindFrom(target, separator, t);
        const int32 sf = FindFrom(source, separator, s);
        if (tf < 0 || sf < 0)
            return false;
        uint32 tEnd = uint32(tf);
        const bool equal =
            EqualSpans(target.GetString() + t, tEnd - t, source.GetString() + s, uint32(sf) - s);
        if (!equal && clear) {
            target.Remove(t, tEnd - t);
            tEnd = t;
        }
        t = tEnd + 1;
        s = uint32(sf) + 1;
        return equal;
    }
};

bool Taken(TLocationData& r) { return (sresult::MergeTag(r) & 1u) != 0; }

} // namespace resultjoin

bool CSSearchResults::JoinSimilarRecords_CompareNames(pz::StringW& groupText, pz::StringW& candidateText,
                                                      const uint8& rank)
{
    using namespace resultjoin;
    const int32 a = FindFrom(groupText, u'[', 0);
    const int32 b = FindFrom(candidateText, u'[', 0);
    if (a < 0 || b < 0)
        return false;
    const char16_t* g = groupText.GetString();
    const char16_t* c = candidateText.GetString();
    const bool equalBases = EqualSpans(g, uint32(a), c, uint32(b));
    const bool address = m_engine && m_engine->m_searchKind == kSearchAddress;
    if (address || !equalBases)
        return equalBases;
    if (rank != 50 && rank != 5)
        return true;
    // Components 2 to 6 with their separators: from the ";" after "[" up to the "]".
    const int32 h = FindFrom(groupText, u';', uint32(a));
    const int32 l = FindFrom(candidateText, u';', uint32(b));
    if (h < 0 || l < 0)
        return false;
    const int32 e = FindFrom(groupText, u']', uint32(h));
    const int32 f = FindFrom(candidateText, u']', uint32(l));
    if (e < 0 || f < 0)
        return false;
    return EqualSpans(g + h, uint32(e - h), c + l, uint32(f - l));
}

bool CSSearchResults::JoinSimilarRecords_MergeNames(pz::StringW& target, pz::StringW& source, const uint8& rank)
{
    using namespace resultjoin;
    const bool address = m_engine && m_engine->m_searchKind == kSearchAddress;
    TMergeCursor cursor{target, source};
    if (!cursor.Step(u'[', false))
        return false;
    cursor.Step(u';', true); // component 1
    const bool clearComponents = address || rank == 8;
    for (int k = 0; k < 4; ++k)
        cursor.Step(u';', clearComponents); // components 2 to 5
    cursor.Step(u']', clearComponents);     // component 6, the country code
    cursor.Step(0, address || rank != 5);   // the tail
    return true;
}

bool CSSearchResults::JoinSimilarRecords(pz::deque<TLocationData>& results, uint32 first, uint32 last,
                                         const uint8& rank, bool byContour, bool keepCentre,
                                         pz::vector<TileCover>& cells, pz::vector<TileCover>& refTiles)
{
    using namespace sresult;
    using namespace resultjoin;
    // The run is held by indices into m_resultRefs, never by pointers into it: the group
    // references appended at the end may move the whole vector.
    last = std::min<uint32>(last, uint32(m_resultRefs.size()));
    if (first >= last)
        return true;
    if (Aborted())
        return false;
    const bool categoryRule = m_engine && m_engine->m_searchKind == kSearchAddress && rank == 50;

    pz::deque<TLocationData> groups;
    pz::vector<uint32> pending; // ascending by index, no repeats
    pz::vector<pz::Vec2<int>> positions;
    TLocationData group;
    pz::StringW work, localAdmins;
    uint16 ordinal = 1;

    // A candidate c reached through a shared tile: into the pending list at its ordered place,
    // unless taken, pending already or not admitted by the group's text.
    const auto offer = [&](uint32 c) {
        if (c < first || c >= last || Taken(*m_resultRefs[c]))
            return;
        uint32* at = std::lower_bound(pending.begin(), pending.end(), c);
        if (at != pending.end() && *at == c)
            return;
        if (JoinSimilarRecords_CompareNames(group.m_Name, m_resultRefs[c]->m_Name, rank))
            pending.insert(at, c);
    };
    // Every record that shares a tile with the record at index r.
    const auto expand = [&](uint32 r) {
        const auto byRef = [](const TileCover& a, const TileCover& b) { return a.m_ref < b.m_ref; };
        const auto byCell = [](const TileCover& a, const TileCover& b) {
            return a.m_column != b.m_column ? a.m_column < b.m_column : a.m_row < b.m_row;
        };
        TileCover key;
        key.m_ref = r;
        const auto own = std::equal_range(refTiles.begin(), refTiles.end(), key, byRef);
        for (const TileCover* t = own.first; t != own.second; ++t) {
            const auto shared = std::equal_range(cells.begin(), cells.end(), *t, byCell);
            for (const TileCover* cell = shared.first; cell != shared.second; ++cell) {
                if (Aborted())
                    return false;
                offer(cell->m_ref);
            }
        }
        return true;
    };
    // One member into the group: its text, its local administrative text and its fields.
    const auto fold = [&](TLocationData& member) {
        if (!JoinSimilarRecords_MergeNames(group.m_Name, member.m_Name, rank)) {
            positions.push_back(member.m_Pos);
            return false;
        }
        work = member.m_Name;
        if (CSImportantObjectPicker::ExtractLocalAdmin(work) && localAdmins.Find(work.GetString()) < 0)
            localAdmins += work.GetString();
        FoldRecord(group, member, eFoldJoin, positions, categoryRule);
        return true;
    };

    for (uint32 s = first; s < last; ++s) {
        if (s > first && Aborted())
            return false;
        TLocationData& seed = *m_resultRefs[s];
        if (Taken(seed))
            continue;
        pending.clear();
        pending.push_back(s);
        positions.clear();
        StartGroupRecord(group, seed, ordinal);
        localAdmins = LocalAdmins(seed);
        while (!pending.empty()) {
            if (Aborted())
                return false;
            const uint32 e = pending.back();
            pending.pop_back();
            TLocationData& entry = *m_resultRefs[e];
            if (Taken(entry))
                continue;
            if (!byContour && e != s && !JoinSimilarRecords_CompareNames(group.m_Name, entry.m_Name, rank))
                continue; // stays free for a later group
            MergeTag(entry) = uint16(MergeTag(entry) | 1u);
            if (e == s) {
                positions.push_back(entry.m_Pos);
                ++ordinal;
                if (!byContour) {
                    // In list order, so that the last of them is examined first.
                    for (uint32 k = s + 1; k < last; ++k)
                        if (!Taken(*m_resultRefs[k]))
                            pending.push_back(k);
                } else if (!expand(s)) {
                    return false;
                }
                continue;
            }
            if (fold(entry) && byContour && !expand(e))
                return false;
        }
        if (!SetGroupPosition(group, positions))
            return false;
        if (!byContour) {
            if (!keepCentre && seed.m_distance < group.m_distance)
                group.m_Pos = seed.m_Pos;
            group.m_distance = std::min(group.m_distance, seed.m_distance);
        }
        LocalAdmins(group) = localAdmins;
        groups.push_back(group);
        group.Reset();
    }

    for (uint32 k = first; k < last; ++k)
        Rank(*m_resultRefs[k]) = kDropped;
    for (const TLocationData& g : groups) {
        results.push_back(g);
        m_resultRefs.push_back(results.end() - 1);
    }
    return true;
}
