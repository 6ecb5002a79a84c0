// Joining a path of directed links to the next matched section: a shared junction, one
// connecting link, or a bounded best-first search over the road graph for the links between.
#include <DBTools/DBTools.h>

#include "MatchTraveller.h"

#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_map.h>

#include <algorithm>
#include <limits>

namespace {

typedef pz::pair<unsigned int, unsigned int> TDirLink;

constexpr uint32 kForwardBit = 0x80000000u;
// Read flags: connections and position; connections and attribute word; everything the search
// needs of a child.
constexpr uint16 kNodeFlags = 0x300;
constexpr uint16 kMiddleFlags = 0x600;
constexpr uint16 kChildFlags = 0x700;

bool Forward(const TDirLink& link)
{
    return (link.first & kForwardBit) != 0;
}

unsigned long Key(const TDirLink& link)
{
    return (unsigned long)link.first << 32 | link.second;
}

// A connection group: entries [from, to) of the record.
struct TGroup {
    uint32 from = 0, to = 0;
};

TGroup FirstPointGroup(const DBReader::TLinkRoutingData& r)
{
    return {0, std::min<uint32>(r.nbConnStartCount, DBReader::kLinkMaxConnections)};
}

TGroup LastPointGroup(const DBReader::TLinkRoutingData& r)
{
    const uint32 a = FirstPointGroup(r).to;
    return {a, std::min<uint32>(a + r.nbConnEndCount, DBReader::kLinkMaxConnections)};
}

// Where travel leaves the link, and where it came onto it.
TGroup ExitGroup(const DBReader::TLinkRoutingData& r, const TDirLink& link)
{
    return Forward(link) ? LastPointGroup(r) : FirstPointGroup(r);
}

TGroup EntryGroup(const DBReader::TLinkRoutingData& r, const TDirLink& link)
{
    return Forward(link) ? FirstPointGroup(r) : LastPointGroup(r);
}

bool Names(const DBReader::TLinkConnectedLinks& e, const TDirLink& link)
{
    return e.unOffset == (link.first & ~kForwardBit) && e.unTileId == link.second;
}

// The first index of link among the group's entries, -1 when absent.
int IndexIn(const DBReader::TLinkRoutingData& r, TGroup g, const TDirLink& link)
{
    for (uint32 i = g.from; i < g.to; ++i)
        if (Names(r.arrConnections[i], link))
            return int(i);
    return -1;
}

int IndexInAll(const DBReader::TLinkRoutingData& r, const TDirLink& link)
{
    return IndexIn(r, {0, LastPointGroup(r).to}, link);
}

// One node of the gap search.
struct TPathFillList {
    TDirLink m_link;
    pz::Vec2<int> m_position;
    int32 m_depth = 0;
    uint64 m_targetSqDistance = 0;
    int32 m_length = 0;
    pz::shared_ptr<TPathFillList> m_parent;
};
typedef pz::shared_ptr<TPathFillList> TNode;

// What the search knows of a child before it is queued.
struct TChild {
    TDirLink link;
    pz::Vec2<int> position;
    int32 depth = 0, length = 0;
    bool passed = true;
};

// A heap under it has a node nearest to the target on top.
struct TPathFillListComparator {
    bool operator()(const TNode& x, const TNode& y) const
    {
        return x && y && x->m_targetSqDistance > y->m_targetSqDistance;
    }
};

// A routing record read; a link whose tile is not available is not read either, so that the
// scratch record's earlier contents are never taken for it.
bool ReadRoute(DBReader::CDBReader* reader, const DBReader::TReaderCustomization& customization, uint8 transport,
               const TDirLink& link, DBReader::TLinkRoutingData* out, uint16 flags)
{
    return reader && out &&
           reader->ReadLinkRoute(link.second, link.first & ~kForwardBit, nullptr, out, flags, customization, transport) &&
           reader->IsTileFound();
}

} // namespace

bool CDBTools::ConnectSegments(pz::pair<unsigned int, unsigned int>& last, pz::pair<unsigned int, unsigned int>& next,
                               EMatchTransportType type, pz::deque<pz::pair<unsigned int, unsigned int>>& path,
                               DBReader::TLinkRoutingData* lastRoute, DBReader::TLinkRoutingData* nextRoute,
                               DBReader::TLinkRoutingData* midRoute, pz::vector<pz::Vec2<int>>& points,
                               pz::pair<unsigned long, unsigned long>& startRange, bool noGapFill)
{
    DBReader::CDBReader* reader = m_pReader.get();
    const uint8 transport = uint8(m_TransportType);
    if (!ReadRoute(reader, m_Customization, transport, last, lastRoute, kNodeFlags) ||
        !ReadRoute(reader, m_Customization, transport, next, nextRoute, kNodeFlags))
        return false;

    const TGroup lastExit = ExitGroup(*lastRoute, last), nextEntry = EntryGroup(*nextRoute, next);
    // A direct junction holds only when both links list each other at the shared point.
    if (IndexIn(*lastRoute, lastExit, next) >= 0)
        return IndexIn(*nextRoute, nextEntry, last) >= 0;
    if (IndexIn(*lastRoute, EntryGroup(*lastRoute, last), next) >= 0)
        return false;

    const uint32 exclusion = dbtools::ExclusionBit(type);
    for (uint32 i = lastExit.from; i < lastExit.to; ++i) {
        // The entries are copied: reading the middle link may reuse a record the caller shares.
        const DBReader::TLinkConnectedLinks e1 = lastRoute->arrConnections[i];
        for (uint32 j = nextEntry.from; j < nextEntry.to; ++j) {
            const DBReader::TLinkConnectedLinks& e2 = nextRoute->arrConnections[j];
            if (e1.unOffset != e2.unOffset || e1.unTileId != e2.unTileId)
                continue;
            const TDirLink middle(e1.unOffset, e1.unTileId);
            if (!ReadRoute(reader, m_Customization, transport, middle, midRoute, kMiddleFlags))
                return false;
            if (midRoute->unAttributes & exclusion)
                continue;
            if (LastPointGroup(*midRoute).to == 0)
                return false;
            const int k = IndexInAll(*midRoute, last);
            if (k < 0)
                return false;
            const bool forward = uint32(k) < FirstPointGroup(*midRoute).to;
            if (LinkTravelDirectionIsValid(type, midRoute->unAttributes, !forward)) {
                path.push_back(TDirLink(e1.unOffset | (forward ? kForwardBit : 0u), e1.unTileId));
                return true;
            }
        }
    }

    if (noGapFill)
        return false;
    // The budget: the geometry's length over the range, as the matcher recorded it.
    const unsigned long s = startRange.first, t = startRange.second;
    const unsigned long to = s == t ? s + 1 : t;
    if (s >= points.size() || to >= points.size() || t >= points.size())
        return false;
    uint32 budget = CWGS84Utils::GetDistMFromWGS84(points[s], points[to]);
    for (unsigned long i = s + 2; i <= t; ++i)
        budget += CWGS84Utils::GetDistMFromWGS84(points[i - 1], points[i]);

    pz::deque<pz::pair<unsigned int, unsigned int>> gap;
    if (!FillSegmentsGap(last, next, lastRoute, nextRoute, type, int(budget), 50, gap))
        return false;
    if (path.size() > 1) {
        // A gap path back through one of the links before last: the path is cut back to it.
        pz::map<unsigned long, size_t> before;
        for (size_t back = 2; back <= 4 && back <= path.size(); ++back) {
            const size_t at = path.size() - back;
            if (!before.insert(pz::pair<const unsigned long, size_t>(Key(path[at]), at + 1)).second)
                return false;
        }
        for (size_t g = 0; g < gap.size(); ++g) {
            const auto found = before.find(Key(gap[g]));
            if (found == before.end())
                continue;
            path.erase(path.begin() + found->second, path.end());
            gap.erase(gap.begin(), gap.begin() + (g + 1));
            break;
        }
    }
    for (size_t g = 0; g < gap.size(); ++g)
        path.push_back(gap[g]);
    return true;
}

bool CDBTools::FillSegmentsGap(pz::pair<unsigned int, unsigned int>& last, pz::pair<unsigned int, unsigned int>& next,
                               DBReader::TLinkRoutingData* nodeRoute, DBReader::TLinkRoutingData* childRoute,
                               EMatchTransportType type, int maxLength, int maxDepth,
                               pz::deque<pz::pair<unsigned int, unsigned int>>& gap)
{
    gap.clear();
    const uint32 exclusion = dbtools::ExclusionBit(type);
    DBReader::CDBReader* reader = m_pReader.get();
    const uint8 transport = uint8(m_TransportType);
    const auto read = [&](const TDirLink& link, DBReader::TLinkRoutingData* out, uint16 flags) {
        return ReadRoute(reader, m_Customization, transport, link, out, flags);
    };
    if (!read(next, nodeRoute, kNodeFlags))
        return false;
    const pz::Vec2<int> target = nodeRoute->ptStart;
    if (!read(last, nodeRoute, kNodeFlags))
        return false;

    const auto sqDistance = [&](const pz::Vec2<int>& p) {
        return uint64(pz::Geometry2D<int>::SquareDistance(target, p));
    };
    TNode start = pz::make_shared<TPathFillList>();
    if (!start)
        return false;
    start->m_link = last;
    start->m_position = nodeRoute->ptStart;
    start->m_targetSqDistance = sqDistance(start->m_position);

    // A child of parent through entry e, taken from its record before any node is made; false
    // when the record cannot be read, child.passed when it is passed over.
    const auto readChild = [&](const DBReader::TLinkConnectedLinks& e, const TPathFillList& parent, TChild& child) {
        child.passed = true;
        child.link = TDirLink(e.unOffset, e.unTileId);
        if (!read(child.link, childRoute, kChildFlags))
            return false;
        if (childRoute->unAttributes & exclusion)
            return true;
        const int k = IndexInAll(*childRoute, parent.m_link);
        if (k < 0)
            return true;
        const bool forward = uint32(k) < FirstPointGroup(*childRoute).to;
        if (!LinkTravelDirectionIsValid(type, childRoute->unAttributes, !forward))
            return true;
        if (forward)
            child.link.first |= kForwardBit;
        child.position = childRoute->ptStart;
        child.depth = parent.m_depth + 1;
        // A length comes from map bytes and may use all 32 bits: summed wide and held at the
        // largest int32, so that it fails the budget instead of wrapping negative.
        const int64 length = int64(childRoute->unLength) + parent.m_length;
        child.length = int32(std::min<int64>(length, std::numeric_limits<int32>::max()));
        child.passed = false;
        return true;
    };

    pz::vector<TNode> open;
    const TPathFillListComparator nearer;
    // Only children that are queued get a node; one that cannot be allocated is passed over.
    const auto queue = [&](const TChild& child, const TNode& parent) {
        TNode node = pz::make_shared<TPathFillList>();
        if (!node)
            return;
        node->m_link = child.link;
        node->m_position = child.position;
        node->m_depth = child.depth;
        node->m_length = child.length;
        node->m_targetSqDistance = sqDistance(child.position);
        node->m_parent = parent;
        // The vector's flag stays set after a refused growth until it allocates again, so only
        // the size tells whether this node went in.
        const size_t size = open.size();
        open.push_back(std::move(node));
        if (open.size() == size)
            return;
        std::push_heap(open.begin(), open.end(), nearer);
    };
    // The first level is queued untested: the budget and depth bound only what lies beyond.
    const TGroup startExit = ExitGroup(*nodeRoute, last);
    for (uint32 i = startExit.from; i < startExit.to; ++i) {
        const DBReader::TLinkConnectedLinks e = nodeRoute->arrConnections[i];
        TChild child;
        if (!readChild(e, *start, child))
            return false;
        if (!child.passed)
            queue(child, start);
    }

    pz::map<unsigned long, TNode> visited;
    TNode best;
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), nearer);
        TNode node = std::move(open.back());
        open.pop_back();
        const unsigned long key = Key(node->m_link);
        const auto seen = visited.find(key);
        if (seen != visited.end()) {
            if (seen->second->m_length <= node->m_length)
                continue;
            seen->second = node;
        } else {
            visited.insert(pz::pair<const unsigned long, TNode>(key, node));
        }
        if ((best && node->m_length > best->m_length) || !read(node->m_link, nodeRoute, kNodeFlags))
            continue;
        const TGroup exit = ExitGroup(*nodeRoute, node->m_link);
        for (uint32 i = exit.from; i < exit.to; ++i) {
            const DBReader::TLinkConnectedLinks e = nodeRoute->arrConnections[i];
            TChild child;
            if (!readChild(e, *node, child))
                return false;
            if (child.passed)
                continue;
            if (child.link.first == next.first && child.link.second == next.second)
                best = node;
            else if (child.length <= maxLength && child.depth <= maxDepth)
                queue(child, node);
        }
    }

    for (TNode at = best; at; at = at->m_parent) {
        if (at->m_link.first == last.first && at->m_link.second == last.second)
            break;
        gap.insert(gap.begin(), at->m_link);
    }
    return !gap.empty();
}
