#pragma once
// Hand-made tables of an outside route's conversion to link ids: named links with their end
// points, lengths and connections, route points with their distances and the candidates of each
// point, for the chain and path assembly tests.
#include "../../Src/DBTools/Src/CoordPathTables.h"

#include "support/PlatformFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

class CoordPathTables {
public:
    static constexpr unsigned int kTile = 7;

    // The link of a name, numbered in the order names are first met.
    dbtools::LinkId Id(const std::string& name, int32 direction = 0)
    {
        auto found = m_Offsets.find(name);
        if (found == m_Offsets.end())
            found = m_Offsets.emplace(name, unsigned(m_Offsets.size()) + 1).first;
        return dbtools::LinkId(found->second, kTile, direction);
    }
    std::string Name(const dbtools::LinkId& id) const
    {
        for (const auto& o : m_Offsets)
            if (o.second == id.m_linkOffset && id.m_tileId == kTile)
                return o.first;
        return "?";
    }
    std::vector<std::string> Names(const dbtools::TLinkChain& chain) const
    {
        std::vector<std::string> names;
        for (const dbtools::LinkId& l : chain)
            names.push_back(Name(l));
        return names;
    }
    void Link(const std::string& name, pz::Vec2<int> first, pz::Vec2<int> last, int32 length,
              const std::vector<std::string>& start, const std::vector<std::string>& end)
    {
        dbtools::LinkProperties& p = m_Match.m_links[Id(name)];
        p.m_firstPoint = first;
        p.m_lastPoint = last;
        p.m_length = length;
        p.m_startConnections.clear();
        p.m_endConnections.clear();
        for (const std::string& s : start)
            p.m_startConnections.push_back(Id(s));
        for (const std::string& e : end)
            p.m_endConnections.push_back(Id(e));
    }
    dbtools::LinkProperties& Properties(const std::string& name) { return m_Match.Properties(Id(name)); }
    // Route points with the given metres from each to the next (the last gets -1).
    void Points(const std::vector<pz::Vec2<int>>& points, double metres)
    {
        m_Match.m_points.clear();
        m_Match.m_distances.clear();
        for (const pz::Vec2<int>& p : points) {
            m_Match.m_points.push_back(p);
            m_Match.m_distances.push_back(metres);
        }
        if (!points.empty())
            m_Match.m_distances[points.size() - 1] = -1.0;
    }
    void Candidate(unsigned int point, const std::string& name, int32 direction)
    {
        m_Match.m_candidates[point].push_back(Id(name, direction));
    }
    dbtools::TLinkChain Chain(const std::vector<std::string>& names)
    {
        dbtools::TLinkChain chain;
        for (const std::string& n : names)
            chain.push_back(Id(n));
        return chain;
    }

    dbtools::TRouteMatch m_Match;

private:
    std::map<std::string, unsigned int> m_Offsets;
};

// The tables live between SetUp and TearDown: the platform's allocator serves them.
class CoordPathTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pT.reset(new CoordPathTables());
    }
    void TearDown() override
    {
        m_pT.reset();
        PlatformTest::TearDown();
    }
    CoordPathTables& T() { return *m_pT; }
    std::unique_ptr<CoordPathTables> m_pT;
};

} // namespace qortest
