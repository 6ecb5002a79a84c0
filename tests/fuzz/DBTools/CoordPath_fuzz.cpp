// The path assembly and the connectivity check of an outside route's conversion to link ids over
// tables made from the input (CoordPathFuzzInput.h): whatever the connection lists (rings, links
// that do not list each other, unknown links) and the candidates, the assembly ends, every link of
// the path is a candidate or listed as a connection, and the check writes at most one pair per
// link, exactly one per link when it succeeds.
#include "../../../Src/DBTools/Src/CoordPathTables.h"

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <set>

using qorfuzz::Check;

namespace {

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

pz::Vec2<int> Node(uint8_t node)
{
    return node >= 8 ? pz::Vec2<int>(400000, 0) : pz::Vec2<int>((node % 3) * 1000, (node / 3) * 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput in(data, size);
    const unsigned int links = 1 + in.Next() % 12;
    const unsigned int points = in.Next() % 40;
    const unsigned int budget = in.Next();
    dbtools::TRouteMatch match;
    std::set<int64> listed;
    for (unsigned int l = 0; l < links; ++l) {
        dbtools::LinkProperties& p = match.m_links[dbtools::LinkId(l, 1)];
        p.m_length = in.Next();
        p.m_firstPoint = Node(in.Next());
        p.m_lastPoint = Node(in.Next());
        const uint8_t counts = in.Next();
        for (int c = 0; c < (counts & 0xF) % 4; ++c)
            p.m_startConnections.push_back(dbtools::LinkId(in.Next() % (links + 1), 1));
        for (int c = 0; c < (counts >> 4) % 4; ++c)
            p.m_endConnections.push_back(dbtools::LinkId(in.Next() % (links + 1), 1));
        for (const dbtools::LinkId& c : p.m_startConnections)
            listed.insert(c.Key());
        for (const dbtools::LinkId& c : p.m_endConnections)
            listed.insert(c.Key());
    }
    for (unsigned int k = 0; k < points; ++k) {
        match.m_points.push_back(Node(in.Next()));
        const uint8_t count = in.Next() % 4;
        for (uint8_t c = 0; c < count; ++c) {
            const dbtools::LinkId link(in.Next() % links, 1, in.Next() % 4);
            match.m_candidates[k].push_back(link);
            listed.insert(link.Key());
        }
    }
    dbtools::ComputeRouteHeadings(match);

    dbtools::TLinkChain path;
    bool spent = false;
    dbtools::AssembleLinkPath(match, path, budget, spent);
    for (const dbtools::LinkId& l : path)
        Check(listed.count(l.Key()) == 1);

    pz::deque<pz::pair<unsigned int, unsigned int>> pairs;
    const bool ok = dbtools::WriteDirectedPath(match, path, pairs);
    Check(pairs.size() <= path.size());
    Check(!ok || pairs.size() == path.size());
    Check(ok || path.size() != 1);
    return 0;
}
