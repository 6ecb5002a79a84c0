// The result list of one location engine run: its cursor's reads and its two clean-ups.
#include <Search/LocationEngine.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/Strings/StrOps.h>

#include <utility>

namespace {

// Rank classes of the bracketed-name rule: a place whose name carries an alternative name before
// ">", and a record of the same place read under that alternative name.
constexpr uint8 kBracketAnchorRank = 5;
constexpr uint8 kBracketCandidateRank = 50;
constexpr unsigned kBracketMaxMetres = 999;
constexpr uint8 kFoldsByNameKind = 255; // streets fold by name alone

// Anchor "<alt>name [admin]" against candidate "name [admin]": the anchor's piece after ">" up to
// its "[" and the candidate's piece before its "[", both normalised, and the two within 999 m.
// An anchor whose "[" comes before its ">" has no such piece and never matches by this rule.
bool SameByBracketedName(const TLocationData& anchor, const TLocationData& candidate, const CWGS84Utils& wgs84)
{
    const int32 fa = anchor.m_Name.Find(u'[');
    const int32 ga = anchor.m_Name.Find(u'>');
    const int32 fb = candidate.m_Name.Find(u'[');
    if (fa <= 1 || ga <= 1 || fb <= 1 || fa <= ga)
        return false;
    pz::StringW a = anchor.m_Name.Mid(uint32(ga + 1), uint32(fa - ga - 1));
    pz::StringW b = candidate.m_Name.Left(uint32(fb));
    a.Normalize(false);
    b.Normalize(false);
    return pz::wcscmp(a.GetPtr(), b.GetPtr()) == 0 &&
           wgs84.GetDistMFromWGS84(anchor.m_Pos, candidate.m_Pos) <= kBracketMaxMetres;
}

// Removes the records for which gone(index) holds, keeping the order of the others: each kept
// record moves down once over the gaps and the tail is erased, which leaves what erasing them one
// by one from the highest index down leaves, without moving the tail once per record.
template <class Gone> void EraseRecords(pz::deque<TLocationData>& locations, Gone gone)
{
    const std::size_t n = locations.size();
    std::size_t to = 0;
    for (std::size_t from = 0; from < n; ++from) {
        if (gone(from))
            continue;
        if (to != from)
            locations[to] = std::move(locations[from]);
        ++to;
    }
    if (to != n)
        locations.erase(locations.begin() + std::ptrdiff_t(to), locations.end());
}

} // namespace

bool CSearchResults::ItemPOI::IsFuzzyLocationResult() const
{
    const uint8 partial = m_pLocation->m_flags[4];
    return (partial != 0 ? partial : m_pLocation->m_flags[5]) != 0;
}

uint32 CSearchResults::ItemPOI::GetMapVersion() const { return m_pLocation->m_mapVersion; }

bool CSearchResults::ItemPOI::HasContour() const { return !m_pLocation->m_contourIds.empty(); }

uint32 CSearchResults::ItemPOI::GetNumberOfContours() const { return uint32(m_pLocation->m_contourIds.size()); }

bool CSearchResults::ItemPOI::GetContour(uint32 index, uint64& id) const
{
    if (index >= m_pLocation->m_contourIds.size())
        return false;
    id = m_pLocation->m_contourIds[index];
    return true;
}

pz::Envelope<int> CSearchResults::ItemPOI::GetBoundingBox() const { return m_pLocation->m_boundingBox; }

pz::Envelope<int> CSearchResults::ItemPOI::GetAuxBoundingBox() const { return m_pLocation->m_auxBoundingBox; }

double CSearchResults::ItemPOI::GetImportanceFactor() const { return m_pLocation->m_importanceFactor; }

uint16 CSearchResults::ItemPOI::GetExtraInfoCount() const { return m_pLocation->m_attributeCount; }

pz::vector<pz::pair<uint32, pz::StringW>> CSearchResults::ItemPOI::GetExtraInfo() const
{
    // The vector's copy leaves itself empty, with its flag set, when it gets no memory.
    return m_pLocation->m_attributes;
}

void CSearchResults::Clear()
{
    m_locations.clear();
    m_contour.m_Parts.clear();
    m_contour.m_Points.clear();
}

void CSearchResults::RemoveDuplicates(CWGS84Utils& wgs84)
{
    const std::size_t n = m_locations.size();
    if (n == 0)
        return;
    // Ascending by construction; a duplicate whose index finds no room stays in the list.
    pz::vector<uint32> gone;
    std::size_t anchor = 0;
    for (std::size_t candidate = 1; candidate < n; ++candidate) {
        TLocationData& a = m_locations[anchor];
        const TLocationData& c = m_locations[candidate];
        bool same = pz::wcscmp(a.m_Name.GetPtr(), c.m_Name.GetPtr()) == 0;
        if (a.m_rankLevel == kBracketAnchorRank && c.m_rankLevel == kBracketCandidateRank &&
            SameByBracketedName(a, c, wgs84))
            same = true;
        if (!same || (a.m_kind != kFoldsByNameKind && (a.m_Pos.x != c.m_Pos.x || a.m_Pos.y != c.m_Pos.y))) {
            anchor = candidate;
            continue;
        }
        if (a.m_distance > c.m_distance && a.m_rankLevel == 0)
            a = c;
        gone.push_back(uint32(candidate));
    }
    if (gone.empty())
        return;
    std::size_t next = 0;
    EraseRecords(m_locations, [&](std::size_t i) {
        if (next == gone.size() || gone[next] != i)
            return false;
        ++next;
        return true;
    });
}

void CSearchResults::RemovePoorResults(int limit)
{
    // When every record qualifies, nothing moves.
    EraseRecords(m_locations, [&](std::size_t i) { return int(m_locations[i].m_rankLevel) >= limit; });
}
