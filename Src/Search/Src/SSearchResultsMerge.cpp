// Record merging before the joins: records of one object id, of one encyclopaedia article, of one
// shielded street and clusters of equal name folded into one head each, and the join driver.
#include <DBTools/WGS84Utils.h>
#include <Platform/STL/stl_algo.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include "SResultFields.h"

#include <cstdlib>

namespace resultmerge {

constexpr uint8 kDropped = 120;
// A head of the distant-object merge already used during the call.
constexpr uint16 kHeadUsed = 1;
// Below this head distance only coincident records link; from it on, those within kLinkRadius.
constexpr int32 kFarHeadDistance = 15001;
constexpr uint32 kLinkRadius = 1000;
// Nearness of an encyclopaedia member to a point-of-interest head.
constexpr int64 kWikiDistanceSlack = 50;
constexpr uint32 kWikiNearMetres = 50;

uint64& ObjectId(TLocationData& r) { return r.m_engineRef; }
bool Dropped(TLocationData& r) { return sresult::Rank(r) == kDropped; }

// The end of both keyed sorts: type, category, distance.
bool ClassAndDistanceBefore(TLocationData& a, TLocationData& b)
{
    if (sresult::Type(a) != sresult::Type(b))
        return sresult::Type(a) < sresult::Type(b);
    if (sresult::Category(a) != sresult::Category(b))
        return sresult::Category(a) < sresult::Category(b);
    return a.m_distance < b.m_distance;
}

bool AllZero(const pz::Envelope<int>& b) { return b.left == 0 && b.top == 0 && b.right == 0 && b.bottom == 0; }

// The stored box is smallest x, largest y, largest x, smallest y; read in that meaning, so that a
// box read from no contour (smallest above largest) covers nothing.
bool Overlap(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.right >= b.left && b.right >= a.left && a.top >= b.bottom && b.top >= a.bottom;
}

bool Inside(const pz::Envelope<int>& b, const pz::Vec2<int>& p)
{
    return b.left <= p.x && p.x < b.right && b.bottom <= p.y && p.y < b.top;
}

// The texts, local admins and positions of one group of the merges by id and by encyclopaedia.
struct TGroup {
    pz::map<CSSearchResults::NameEntry, uint32> m_counts;
    pz::StringW m_bracket;
    pz::StringW m_tail;
    pz::StringW m_localAdmins;
    pz::vector<pz::Vec2<int>> m_positions;

    void Open(TLocationData& head)
    {
        m_counts.clear();
        m_bracket.Empty();
        m_tail.Empty();
        m_localAdmins = sresult::LocalAdmins(head);
        m_positions.clear();
        m_positions.push_back(head.m_Pos);
    }
};

} // namespace resultmerge

bool CSSearchResults::NameEntry::operator<(const NameEntry& other) const
{
    if (m_otherLanguage != other.m_otherLanguage)
        return !m_otherLanguage;
    return pz::wcscmp(m_name.GetPtr(), other.m_name.GetPtr()) < 0;
}

bool CSSearchResults::ShieldEntry::operator<(const ShieldEntry& other) const
{
    const int c = pz::wcscmp(m_key.GetPtr(), other.m_key.GetPtr());
    return c != 0 ? c < 0 : m_recordIndex < other.m_recordIndex;
}

bool CSSearchResults::ShieldKey(const pz::StringW& name, pz::StringW& key)
{
    const int32 open = name.Find(u'[');
    if (open < 0)
        return false;
    const int32 close = name.Find(u']');
    if (close <= 2)
        return false;
    key = name.Left(uint32(open + 1));
    key += name.Mid(uint32(close - 3), 4).GetPtr();
    return true;
}

pz::StringW CSSearchResults::ChooseBestName(const pz::map<NameEntry, uint32>& counts)
{
    // Entries without the flag order first, so the first entry tells whether any exists.
    const bool ownLanguageSeen = !counts.empty() && !counts.begin()->first.m_otherLanguage;
    const NameEntry* best = nullptr;
    uint32 bestCount = 0;
    for (const auto& entry : counts) {
        if (ownLanguageSeen && entry.first.m_otherLanguage)
            break;
        if (!best || entry.second > bestCount) {
            best = &entry.first;
            bestCount = entry.second;
        }
    }
    return best ? best->m_name : pz::StringW();
}

bool CSSearchResults::IsCloseForWikiMerge(const TLocationData& head, const TLocationData& member)
{
    using namespace resultmerge;
    const int64 gap = std::llabs(int64(head.m_distance) - int64(member.m_distance));
    if (gap <= kWikiDistanceSlack && CWGS84Utils::GetGlobalDistMWGS84(head.m_Pos, member.m_Pos) <= kWikiNearMetres)
        return true;
    return Overlap(head.m_boundingBox, member.m_boundingBox) || Inside(head.m_boundingBox, member.m_Pos) ||
           Inside(member.m_boundingBox, head.m_Pos);
}

namespace resultmerge {

// Counts x's base, merges its bracket part into the group's and takes its tail when the group has
// none. False when x's text has no "[" or no "]" after it.
bool Register(CSSearchResults& owner, TLocationData& x, TGroup& group)
{
    const pz::StringW& name = x.m_Name;
    const int32 open = name.Find(u'[');
    // The "]" after the "[": a stray "]" before it would make the bracket part a negative span.
    const int32 close = open >= 0 ? name.Find(u']', uint32(open)) : -1;
    if (close < 0)
        return false;
    CSSearchResults::NameEntry key;
    key.m_name = name.Left(uint32(open));
    key.m_otherLanguage = sresult::OtherLanguageName(x) != 0;
    ++group.m_counts[key];
    pz::StringW bracket = name.Mid(uint32(open), uint32(close - open + 1));
    if (group.m_bracket.IsEmpty())
        group.m_bracket = bracket;
    else
        owner.JoinSimilarRecords_MergeNames(group.m_bracket, bracket, 8); // both start with "["
    pz::StringW local = bracket;
    if (CSImportantObjectPicker::ExtractLocalAdmin(local) && group.m_localAdmins.Find(local.GetPtr()) < 0)
        group.m_localAdmins += local.GetPtr();
    if (group.m_tail.IsEmpty())
        group.m_tail = name.Mid(uint32(close + 1));
    return true;
}

// The group's position, name and local admins into its head; false on abort while placing it.
bool Close(CSSearchResults& owner, TLocationData& head, TGroup& group)
{
    if (!owner.SetGroupPosition(head, group.m_positions))
        return false;
    const pz::StringW best = CSSearchResults::ChooseBestName(group.m_counts);
    head.m_Name.Format_(u"%s%s%s", best.GetPtr(), group.m_bracket.GetPtr(), group.m_tail.GetPtr());
    sresult::LocalAdmins(head) = group.m_localAdmins;
    return true;
}

} // namespace resultmerge

bool CSSearchResults::MergeKeyedGroups(EFold fold)
{
    using namespace resultmerge;
    const bool byWiki = fold == eFoldByWikiInfo;
    const auto heads = [byWiki](TLocationData& r) {
        return !Dropped(r) && (byWiki ? !sresult::WikiInfo(r).IsEmpty() : ObjectId(r) != 0);
    };
    const auto sameKey = [byWiki](TLocationData& a, TLocationData& b) {
        if (sresult::Type(a) != sresult::Type(b) || sresult::Category(a) != sresult::Category(b))
            return false;
        if (!byWiki)
            return ObjectId(a) == ObjectId(b);
        return sresult::Rank(a) == sresult::Rank(b) && sresult::WikiInfo(a).Compare(sresult::WikiInfo(b).GetPtr()) == 0;
    };
    // Indices, not element pointers: nothing here grows the list, but the joins after do.
    const size_t n = m_resultRefs.size();
    TGroup group;
    size_t i = 0;
    while (i < n) {
        TLocationData& head = *m_resultRefs[i];
        if (!heads(head)) {
            ++i;
            continue;
        }
        // A contour read fails only on abort, which the pipeline's next check reports.
        if (byWiki && AllZero(head.m_boundingBox) && !ReadContourInfo(head, false))
            return true;
        group.Open(head);
        if (!Register(*this, head, group)) {
            ++i;
            continue;
        }
        const bool nearOnly = byWiki && sresult::IsPoi(head);
        size_t j = i + 1;
        for (; j < n; ++j) {
            TLocationData& member = *m_resultRefs[j];
            if (!sameKey(head, member))
                break;
            if (Dropped(member))
                continue;
            if (byWiki && AllZero(member.m_boundingBox) && !ReadContourInfo(member, false))
                break;
            if (nearOnly && !IsCloseForWikiMerge(head, member))
                continue;
            if (Register(*this, member, group))
                FoldRecord(head, member, fold, group.m_positions);
            sresult::Rank(member) = kDropped;
        }
        if (!Close(*this, head, group) || Aborted())
            return false;
        i = j;
    }
    return true;
}

bool CSSearchResults::MergeRecordsById(pz::deque<TLocationData>& results)
{
    using namespace resultmerge;
    if (results.size() < 2)
        return true;
    if (Aborted())
        return false;
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), [](const auto& a, const auto& b) {
        if (ObjectId(*a) != ObjectId(*b))
            return ObjectId(*a) < ObjectId(*b);
        return ClassAndDistanceBefore(*a, *b);
    });
    return MergeKeyedGroups(eFoldById);
}

bool CSSearchResults::MergeRecordsByWikiInfo(pz::deque<TLocationData>& results)
{
    using namespace resultmerge;
    if (results.size() < 2)
        return true;
    if (Aborted())
        return false;
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), [](const auto& a, const auto& b) {
        const int c = pz::wcscmp(sresult::WikiInfo(*a).GetPtr(), sresult::WikiInfo(*b).GetPtr());
        if (c != 0)
            return c < 0;
        if (sresult::Rank(*a) != sresult::Rank(*b))
            return sresult::Rank(*a) < sresult::Rank(*b);
        return ClassAndDistanceBefore(*a, *b);
    });
    return MergeKeyedGroups(eFoldByWikiInfo);
}

bool CSSearchResults::MergeRecordsByShield(pz::deque<TLocationData>& results)
{
    using namespace resultmerge;
    if (results.size() < 2)
        return true;
    if (Aborted())
        return false;
    pz::vector<ShieldEntry> entries;
    entries.reserve(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        TLocationData& r = results[i];
        if (sresult::Type(r) != sresult::kTypeStreet || !sresult::StreetNameMatch(r) || Dropped(r))
            continue;
        ShieldEntry entry;
        if (!ShieldKey(r.m_Name, entry.m_key))
            continue;
        entry.m_recordIndex = int32(i);
        entries.push_back(entry);
    }
    if (entries.size() < 2)
        return true;
    pz::hsort(entries.begin(), entries.end(), [](const ShieldEntry& a, const ShieldEntry& b) { return a < b; });
    pz::vector<pz::Vec2<int>> positions;
    size_t i = 0;
    while (i < entries.size()) {
        TLocationData& head = results[size_t(entries[i].m_recordIndex)];
        positions.clear();
        positions.push_back(head.m_Pos);
        size_t j = i + 1;
        for (; j < entries.size() && entries[j].m_key.Compare(entries[i].m_key.GetPtr()) == 0; ++j) {
            TLocationData& member = results[size_t(entries[j].m_recordIndex)];
            if (!JoinSimilarRecords_MergeNames(head.m_Name, member.m_Name, 8))
                return false;
            FoldRecord(head, member, eFoldByShield, positions);
            sresult::Rank(member) = kDropped;
        }
        if (AppliesGroupPosition(eFoldByShield, positions.size()) && !SetGroupPosition(head, positions))
            return false;
        const int32 open = head.m_Name.Find(u'[');
        const int32 close = open >= 0 ? head.m_Name.Find(u']', uint32(open)) : -1;
        if (close >= 0)
            sresult::LocalAdmins(head) = head.m_Name.Mid(uint32(open), uint32(close - open + 1));
        else
            sresult::LocalAdmins(head).Empty();
        if (Aborted())
            return false;
        i = j;
    }
    return true;
}

bool CSSearchResults::MergeDistantObjects(pz::deque<TLocationData>& results)
{
    using namespace resultmerge;
    if (results.size() < 2)
        return true;
    if (Aborted())
        return false;
    const auto sameRun = [](TLocationData& a, TLocationData& b) {
        return sresult::Rank(a) == sresult::Rank(b) && sresult::Category(a) == sresult::Category(b) &&
               a.m_Name.Compare(b.m_Name.GetPtr()) == 0;
    };
    pz::hsort(m_resultRefs.begin(), m_resultRefs.end(), [](const auto& a, const auto& b) {
        if (sresult::Rank(*a) != sresult::Rank(*b))
            return sresult::Rank(*a) < sresult::Rank(*b);
        if (sresult::Category(*a) != sresult::Category(*b))
            return sresult::Category(*a) < sresult::Category(*b);
        return pz::wcscmp(a->m_Name.GetPtr(), b->m_Name.GetPtr()) < 0;
    });
    const size_t n = m_resultRefs.size();
    const auto free = [](TLocationData& r) { return !Dropped(r) && sresult::MergeTag(r) != kHeadUsed; };
    pz::vector<pz::Vec2<int>> positions;
    pz::vector<size_t> tried; // per record of the run after the head: members measured so far
    size_t runStart = 0;
    while (runStart < n) {
        if (runStart > 0 && (Answer("MergeDistantObjects:nextRun", true), Aborted()))
            return false;
        size_t runEnd = runStart + 1;
        while (runEnd < n && sameRun(*m_resultRefs[runStart], *m_resultRefs[runEnd]))
            ++runEnd;
        for (size_t h = runStart; h < runEnd; ++h) {
            TLocationData& head = *m_resultRefs[h];
            if (!free(head))
                continue;
            const uint32 radius = head.m_distance < kFarHeadDistance ? 0 : kLinkRadius;
            sresult::MergeTag(head) = kHeadUsed;
            positions.clear();
            positions.push_back(head.m_Pos);
            // Single linkage: a pass may link through members taken earlier in it; repeated until
            // one pass links nothing. A record's distances to the members it was measured against
            // in an earlier pass do not change: a later pass measures only the members added since.
            tried.assign(runEnd - h, size_t(0));
            for (bool linked = true; linked;) {
                linked = false;
                for (size_t k = h + 1; k < runEnd; ++k) {
                    TLocationData& other = *m_resultRefs[k];
                    if (!free(other))
                        continue;
                    for (size_t& p = tried[k - h]; p < positions.size(); ++p) {
                        if (CWGS84Utils::GetGlobalDistMWGS84(positions[p], other.m_Pos) > radius)
                            continue;
                        FoldRecord(head, other, eFoldDistant, positions);
                        sresult::Rank(other) = kDropped;
                        linked = true;
                        break;
                    }
                }
            }
            if (AppliesGroupPosition(eFoldDistant, positions.size()) && !SetGroupPosition(head, positions))
                return false;
        }
        runStart = runEnd;
    }
    for (auto& ref : m_resultRefs)
        sresult::MergeTag(*ref) = 0;
    return true;
}

bool CSSearchResults::MergeRecords(pz::deque<TLocationData>& results, const uint8& rank, bool byContour,
                                   bool keepCentre)
{
    if (Aborted())
        return false;
    const uint32 n = uint32(m_resultRefs.size());
    uint32 first = 0;
    for (; first < n && sresult::Rank(*m_resultRefs[first]) != rank; ++first)
        if (Aborted())
            return false;
    if (first == n)
        return true;
    uint32 last = first;
    for (; last < n && sresult::Rank(*m_resultRefs[last]) == rank; ++last)
        if (Aborted())
            return false;
    pz::vector<TileCover> cells, refTiles;
    if (byContour) {
        uint32 count = 0;
        for (uint32 k = first; k < last; ++k) {
            GetContourTileCoverage(k, cells, refTiles, count, true);
            if (Aborted())
                return false;
        }
        cells.reserve(count);
        refTiles.reserve(count);
        // A contour that cannot be read leaves the tiles found so far; the join goes on.
        for (uint32 k = first; k < last; ++k) {
            GetContourTileCoverage(k, cells, refTiles, count, false);
            if (Aborted())
                return false;
        }
        pz::hsort(cells.begin(), cells.end(), [](const TileCover& a, const TileCover& b) {
            return a.m_column != b.m_column ? a.m_column < b.m_column : a.m_row < b.m_row;
        });
        pz::hsort(refTiles.begin(), refTiles.end(),
                  [](const TileCover& a, const TileCover& b) { return a.m_ref < b.m_ref; });
    }
    return JoinSimilarRecords(results, first, last, rank, byContour, keepCentre, cells, refTiles);
}
