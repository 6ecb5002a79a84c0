// The search around over a written map of two tiles (the larger first) with the real controller
// and providers, against a brute-force choice of the nearest candidates.
#include "Search/SSearchAround/SearchAroundMap.h"

#include <Platform/Math/Geometry2D.h>
#include <Search/SSearchAround_Controller.h>

#include <algorithm>
#include <tuple>

namespace {
namespace SSearchAroundMap_test {

using qortest::Text;

class SearchAroundMap : public qortest::SearchAroundMapTest {
protected:
    struct TCandidate {
        pz::Vec2<int> pos;
        bool address; // offered with street search only
    };
    // Tile A: points of interest of kinds 11 and 12 with one to three names, address points with
    // first offsets 24 and 25, a point of interest of a category outside the filter, named and
    // unnamed links; tile B fewer of each. Positions spread so that no two distances tie.
    void Build(bool streetAreaReadable = true)
    {
        for (int t = 0; t < 2; ++t) {
            const uint32 tile = t == 0 ? TileA() : TileB();
            const uint32 area = Area(t == 0 ? u"Ulm" : u"Neu-Ulm", tile);
            const uint32 hebrew = Area(u"\u05E2\u05DB\u05D5", tile);
            const uint32 house = Name(u"7a", tile);
            std::vector<mapwriter::TNodeRecordDesc> nodes;
            const int count = t == 0 ? 14 : 5;
            for (int i = 0; i < count; ++i) {
                const uint32 x = uint32(300 + i * 977 + i * i * 131), y = uint32(400 + i * 613 + (i % 3) * 211);
                const std::u16string n = (t == 0 ? u"A" : u"B") + Number(i);
                std::vector<uint32> names = {Name(n, tile, n + u" en")};
                if (i % 3 >= 1)
                    names.push_back(Name(u"Zweit" + Number(i), tile));
                if (i % 3 == 2)
                    names.push_back(Name(u"Dritt" + Number(i), tile));
                mapwriter::TNodeRecordDesc node;
                if (i % 4 == 3)
                    node = Address(x, y, {(i / 4) % 2 ? 2 * house + 1 : 24, names[0]}, area);
                else
                    node = Poi(i % 2 ? 12 : 11, x, y, i == 5 ? 8 : 3 + 34 * (i % 2), names, i == 2 ? hebrew : area);
                nodes.push_back(node);
                if (i != 5)
                    m_candidates.push_back({At(tile, int(x), int(y)), i % 4 == 3});
            }
            Nodes(tile, nodes);
            const std::vector<std::u16string> texts =
                t == 0 ? std::vector<std::u16string>{u"12,Main Street", u"3,5,High Road", u"07 Avenue", u"5th Avenue",
                                                     mapwriter::LinkNamesText({{u"5th Avenue", 0, true}}), u""}
                       : std::vector<std::u16string>{u"Ost", u""};
            std::vector<mapwriter::TDetailedLinkDesc> links;
            for (size_t k = 0; k < texts.size(); ++k) {
                const int x0 = 500 + int(k) * 2311, y0 = 9000 + int(k) * 1777;
                const std::vector<std::pair<int, int>> points = {{x0, y0}, {x0 + 900, y0 + 40}, {x0 + 1500, y0 + 800}};
                const uint32 name = texts[k].empty() ? 0xFFFFFFFFu : Name(texts[k], tile);
                // Tile A's unnamed link in an area of its own: else it would merge with the raw
                // "5th Avenue", whose name is its area alone.
                const uint32 linkArea = t == 0 && texts[k].empty() ? hebrew : area;
                links.push_back(Link(points, name, streetAreaReadable ? linkArea : 6000));
                std::vector<pz::Vec2<int>> p;
                for (const auto& q : points)
                    p.push_back(At(tile, q.first, q.second));
                m_streets.push_back(p);
            }
            m_pMap->SetLinks(links, tile);
        }
        Publish();
    }
    // The request: all of both tiles around tile A's point (2000, 3000), categories 3 and 37.
    pz::Envelope<int> Request(uint16 maxMatches, bool streets)
    {
        m_ref = At(TileA(), 2000, 3000);
        SetCategories({3, 37});
        TSearchInput& input = m_pInfo->m_input;
        input.m_type = TSearchInput::eAround;
        input.m_refPosition = m_ref;
        input.m_maxMatches = maxMatches;
        input.m_searchAddresses = streets;
        return pz::Envelope<int>(m_ref, 70000, 30000);
    }
    // Distance of every candidate as the controller measures it, nearest first.
    std::vector<std::tuple<unsigned, int, int>> Oracle(const pz::Envelope<int>& rect, bool streets)
    {
        CArroundSearchController controller;
        EXPECT_TRUE(controller.Init(rect, &Tools()));
        std::vector<TCandidate> all;
        for (const TCandidate& c : m_candidates)
            if (streets || !c.address)
                all.push_back(c);
        if (streets)
            for (const std::vector<pz::Vec2<int>>& s : m_streets)
                all.push_back({pz::Geometry2D<int>::PolylinePoint(s.data(), unsigned(s.size()), m_ref, nullptr, false),
                               true});
        std::vector<std::tuple<unsigned, int, int>> out;
        for (const TCandidate& c : all) {
            unsigned short headings[2] = {0xFFFF, 0xFFFF};
            unsigned distance = 0;
            DBReader::ePRLocStreetSide side;
            if (controller.CheckDistanceToRefPosition(c.pos, 0xFFFFFFFF, 0xFFFFFFFF, headings, 0xFFFFFFFF, distance,
                                                      side))
                out.emplace_back(distance, c.pos.x, c.pos.y);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::tuple<unsigned, int, int>> Found(const CSearchResults& results)
    {
        std::vector<std::tuple<unsigned, int, int>> out;
        for (const TLocationData& r : results.m_locations)
            out.emplace_back(unsigned(r.m_distance), r.m_Pos.x, r.m_Pos.y);
        return out;
    }

    pz::Vec2<int> m_ref;
    std::vector<TCandidate> m_candidates;
    std::vector<std::vector<pz::Vec2<int>>> m_streets;
};

TEST_F(SearchAroundMap, NearestCandidatesAsABruteForceChoice)
{
    Build();
    for (bool streets : {false, true}) {
        const std::vector<std::tuple<unsigned, int, int>> all = Oracle(Request(1000, streets), streets);
        // Every point of interest of the filter's categories (and, with streets, every address
        // point and link) lies in the rectangle.
        size_t offered = streets ? m_candidates.size() + m_streets.size() : 0;
        for (const TCandidate& c : m_candidates)
            offered += !streets && !c.address;
        ASSERT_EQ(all.size(), offered);
        for (size_t i = 1; i < all.size(); ++i)
            ASSERT_LT(std::get<0>(all[i - 1]), std::get<0>(all[i])) << "the fixture's distances tie";
        for (uint16 maxMatches : {uint16(1), uint16(4), uint16(9), uint16(1000)}) {
            SCOPED_TRACE(testing::Message() << (streets ? "streets " : "") << maxMatches);
            const pz::Envelope<int> rect = Request(maxMatches, streets);
            CSearchResults results;
            CLocationsProgress progress;
            m_pInfo->SetError(0);
            CSSearchAround driver(&Tools(), m_pInfo.get(), &results, &progress, nullptr, 0);
            ASSERT_TRUE(driver.SearchLocationsAround(rect));
            EXPECT_EQ(m_pInfo->GetError(), 0u);
            std::vector<std::tuple<unsigned, int, int>> expected = all;
            if (expected.size() > maxMatches)
                expected.resize(maxMatches);
            EXPECT_EQ(Found(results), expected);
        }
    }
}

// The records as the providers compose them come through the driver: an address point with the
// text at half its odd first offset, a point of interest with three names (its second after a
// space: the name so far ends with the right-to-left mark, not "]"), cleaned streets.
TEST_F(SearchAroundMap, ComposedRecordsThroughTheDriver)
{
    Build();
    const pz::Envelope<int> rect = Request(1000, true);
    CSearchResults results;
    CLocationsProgress progress;
    CSSearchAround driver(&Tools(), m_pInfo.get(), &results, &progress, nullptr, 0);
    ASSERT_TRUE(driver.SearchLocationsAround(rect));
    std::set<std::u16string> names;
    for (const TLocationData& r : results.m_locations)
        names.insert(Text(r.m_Name));
    const std::u16string ulm = u" " + AreaText(u"Ulm");
    for (const std::u16string& n :
         {u"<12> A3" + ulm, u"<7a> A7" + ulm, u"<12> A11" + ulm, u"A2 " + AreaText(u"\u05E2\u05DB\u05D5") + u"\u200F Zweit2\rDritt2\rC3",
          u"A1" + ulm + u"\rZweit1\rC37", u"Main Street" + ulm, u"5th Avenue" + ulm, u"7 Avenue" + ulm, AreaText(u"Ulm"),
          u"Ost " + AreaText(u"Neu-Ulm"), AreaText(u"Neu-Ulm"), AreaText(u"\u05E2\u05DB\u05D5") + u"\u200F"})
        EXPECT_EQ(names.count(n), 1u) << std::string(n.begin(), n.end());
    EXPECT_EQ(names.count(u"A5" + ulm), 0u) << "category 8 is not asked for";
}

// A street whose area cannot be loaded fails the search with 12.
TEST_F(SearchAroundMap, UnloadableStreetAreaFailsWith12)
{
    Build(false);
    const pz::Envelope<int> rect = Request(1000, true);
    CSearchResults results;
    CLocationsProgress progress;
    CSSearchAround driver(&Tools(), m_pInfo.get(), &results, &progress, nullptr, 0);
    EXPECT_FALSE(driver.SearchLocationsAround(rect));
    EXPECT_EQ(m_pInfo->GetError(), 12u);
}

} // namespace SSearchAroundMap_test
} // namespace
