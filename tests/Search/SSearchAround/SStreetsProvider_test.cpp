// The street provider over the links of a written map: the nearest point of each link, the
// names read for accepted candidates only, their road codes dropped, and the admin area.
#include "Search/SSearchAround/SearchAroundMap.h"

#include <Platform/Math/Geometry2D.h>

namespace {
namespace SStreetsProvider_test {

using qortest::Text;

// Road codes that lead a link's names text go; a main name after its digit 0 keeps its digit.
class StreetNameCleaning : public qortest::PlatformTest {};

TEST_F(StreetNameCleaning, RoadCodesGo)
{
    const struct {
        const char16_t* text;
        const char16_t* cleaned;
    } cases[] = {
        {u"12,Main Street", u"Main Street"},
        {u"3,5,High Road", u"High Road"},
        {u"07 Avenue", u"7 Avenue"},
        {u"5th Avenue", u""}, // a road code without a comma after it: nothing is left
        {u"05th Avenue", u"5th Avenue"},
        {u"0 Ring", u"0 Ring"}, // a 0 not before a digit 1-9 stays
        {u"00 Ring", u"00 Ring"},
        {u"Ringstrasse", u"Ringstrasse"},
        {u"4,05th Avenue", u"5th Avenue"},
        {u"", u""},
        {u"0", u"0"},
        {u"07", u"7"},
    };
    for (const auto& c : cases) {
        pz::StringW text(c.text);
        CStreetsProvider::CutRoadCodes(text);
        EXPECT_EQ(Text(text), std::u16string(c.cleaned)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    // The writer's own text of a main name that begins with a digit.
    pz::StringW written(mapwriter::LinkNamesText({{u"5th Avenue", 0, true}}).c_str());
    EXPECT_EQ(Text(written), u"05th Avenue");
    CStreetsProvider::CutRoadCodes(written);
    EXPECT_EQ(Text(written), u"5th Avenue");
}

class StreetsProvider : public qortest::SearchAroundMapTest {
protected:
    struct TOffered {
        pz::Vec2<int> pos;
        TLocationData record;
        bool described;
    };
    std::vector<TOffered> Offer(CStreetsProvider& provider, uint32 tile, bool expectRead = true)
    {
        std::vector<TOffered> out;
        EXPECT_EQ(provider.ReadLocations(tile), expectRead);
        pz::Vec2<int> pos;
        unsigned short headings[2] = {1, 2};
        unsigned int limit = 3;
        while (provider.GetNextLocationPos(pos, headings, limit)) {
            EXPECT_EQ(headings[0], 0xFFFFu);
            EXPECT_EQ(headings[1], 0xFFFFu);
            EXPECT_EQ(limit, 0xFFFFFFFFu);
            TOffered o{pos, TLocationData(), false};
            o.described = provider.GetLocation(o.record);
            out.push_back(o);
        }
        // The cursor at the end still writes "none" for both.
        headings[0] = 1;
        limit = 3;
        EXPECT_FALSE(provider.GetNextLocationPos(pos, headings, limit));
        EXPECT_EQ(headings[0], 0xFFFFu);
        EXPECT_EQ(limit, 0xFFFFFFFFu);
        return out;
    }
    // Tile A: the raw texts of the examples, the writer's main name, an unnamed link; tile B two
    // links of its own.
    void Build()
    {
        m_ulm = Area(u"Ulm", TileA());
        m_neu = Area(u"Neu-Ulm", TileA());
        const std::vector<std::pair<std::u16string, std::vector<std::pair<int, int>>>> named = {
            {u"12,Main Street", {{100, 100}, {200, 100}}},
            {u"3,5,High Road", {{100, 200}, {100, 300}, {200, 300}}},
            {u"07 Avenue", {{300, 100}, {300, 400}}},
            {u"5th Avenue", {{400, 100}, {500, 100}}},
            {mapwriter::LinkNamesText({{u"5th Avenue", 0, true}}), {{400, 300}, {500, 300}}},
        };
        std::vector<mapwriter::TDetailedLinkDesc> links;
        for (const auto& n : named)
            links.push_back(Link(n.second, Name(n.first, TileA()), m_ulm));
        links.push_back(Link({{600, 100}, {600, 200}}, 0xFFFFFFFFu, m_neu));
        m_linksA = m_pMap->SetLinks(links, TileA());
        const uint32 areaB = Area(u"Ulm", TileB());
        m_linksB = m_pMap->SetLinks({Link({{100, 100}, {200, 100}}, Name(u"Ost", TileB()), areaB),
                                     Link({{100, 300}, {200, 300}}, Name(u"West", TileB()), areaB)},
                                    TileB());
        Nodes(TileA(), {});
        Nodes(TileB(), {});
        Publish();
    }
    uint32 m_ulm = 0, m_neu = 0;
    std::vector<uint32> m_linksA, m_linksB;
};

TEST_F(StreetsProvider, StreetFlagOffReadsNothing)
{
    Build();
    m_pInfo->m_input.m_searchAddresses = false;
    m_pInfo->m_input.m_refPosition = At(TileA(), 150, 100);
    CStreetsProvider provider(m_pInfo.get(), &Tools());
    for (uint32 tile : {TileA(), TileB(), qttools::TTileIdOps::BuildID(300, 300, 12)})
        EXPECT_TRUE(Offer(provider, tile).empty());
    EXPECT_EQ(m_pInfo->GetError(), 0u);
}

// Per link: its nearest point to the request's reference, its cleaned name with the area, its
// envelope, contour id and kind; a link through the reference has the reference itself.
TEST_F(StreetsProvider, LinksOfTheTileDescribed)
{
    Build();
    m_pInfo->m_input.m_searchAddresses = true;
    const pz::Vec2<int> reference = At(TileA(), 150, 100); // on the first link
    m_pInfo->m_input.m_refPosition = reference;
    CStreetsProvider provider(m_pInfo.get(), &Tools());
    const std::vector<TOffered> offered = Offer(provider, TileA());
    const std::u16string ulm = u" " + AreaText(u"Ulm");
    const struct {
        std::u16string name;
        std::vector<std::pair<int, int>> points;
    } expected[] = {
        {u"Main Street" + ulm, {{100, 100}, {200, 100}}},
        {u"High Road" + ulm, {{100, 200}, {100, 300}, {200, 300}}},
        {u"7 Avenue" + ulm, {{300, 100}, {300, 400}}},
        {AreaText(u"Ulm"), {{400, 100}, {500, 100}}}, // the raw "5th Avenue" leaves only the area
        {u"5th Avenue" + ulm, {{400, 300}, {500, 300}}},
        {AreaText(u"Neu-Ulm"), {{600, 100}, {600, 200}}}, // unnamed: the area alone, no leading space
    };
    ASSERT_EQ(offered.size(), std::size(expected));
    EXPECT_EQ(offered[0].pos, reference);
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(i);
        const TLocationData& r = offered[i].record;
        ASSERT_TRUE(offered[i].described);
        EXPECT_EQ(Text(r.m_Name), expected[i].name);
        std::vector<pz::Vec2<int>> points;
        for (const auto& p : expected[i].points)
            points.push_back(At(TileA(), p.first, p.second));
        pz::Envelope<int> box;
        box.Compute(points.data(), unsigned(points.size()));
        EXPECT_EQ(r.m_boundingBox, box);
        EXPECT_EQ(r.m_auxBoundingBox, box);
        const pz::Vec2<int> nearest =
            pz::Geometry2D<int>::PolylinePoint(points.data(), unsigned(points.size()), reference, nullptr, false);
        EXPECT_EQ(offered[i].pos, nearest);
        EXPECT_EQ(r.m_Pos, nearest);
        EXPECT_EQ(provider.m_streets[i].m_distance, uint32(nearest.Distance(reference)));
        EXPECT_EQ(provider.m_streets[i].m_tile, TileA());
        ASSERT_EQ(r.m_contourIds.size(), 1u);
        EXPECT_EQ(r.m_contourIds[0], uint64(m_linksA[i]) << 32 | TileA());
        EXPECT_EQ(r.m_kind, 255u);
        EXPECT_EQ(r.m_objectType, 0u);
        EXPECT_EQ(r.m_mapVersion, m_pMap->Reader().GetMapVer());
    }
    // The next tile offers only its own two streets.
    const std::vector<TOffered> second = Offer(provider, TileB());
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(Text(second[0].record.m_Name), u"Ost" + ulm);
    EXPECT_EQ(Text(second[1].record.m_Name), u"West" + ulm);
    EXPECT_EQ(second[1].record.m_contourIds[0], uint64(m_linksB[1]) << 32 | TileB());
}

// Links share names and areas: each description has its own link's name and area, also where a
// later tile holds other texts at the same offsets; the working text is left holding the area.
TEST_F(StreetsProvider, LinksSharingNamesAndAreas)
{
    const uint32 ulm = Area(u"Ulm", TileA()), neu = Area(u"Neu-Ulm", TileA());
    const uint32 ost = Name(u"Ost", TileA()), west = Name(u"West", TileA());
    const std::vector<std::pair<uint32, uint32>> linksA = {{ost, ulm},  {west, ulm},        {ost, neu}, {ost, ulm},
                                                           {0xFFFFFFFFu, ulm}, {west, neu}, {ost, ulm}};
    std::vector<mapwriter::TDetailedLinkDesc> links;
    for (size_t i = 0; i < linksA.size(); ++i)
        links.push_back(Link({{100 + 10 * int(i), 100}, {105 + 10 * int(i), 100}}, linksA[i].first, linksA[i].second));
    m_pMap->SetLinks(links, TileA());
    const uint32 rot = Area(u"Rot", TileB()), alt = Area(u"Alt-Rot", TileB());
    ASSERT_EQ(rot, ulm);
    ASSERT_EQ(alt, neu);
    ASSERT_EQ(Name(u"Nor", TileB()), ost);
    m_pMap->SetLinks({Link({{100, 100}, {200, 100}}, ost, rot), Link({{100, 300}, {200, 300}}, ost, alt)}, TileB());
    Nodes(TileA(), {});
    Nodes(TileB(), {});
    Publish();
    m_pInfo->m_input.m_searchAddresses = true;
    m_pInfo->m_input.m_refPosition = At(TileA(), 150, 100);
    CStreetsProvider provider(m_pInfo.get(), &Tools());
    const std::u16string inUlm = u" " + AreaText(u"Ulm"), inNeu = u" " + AreaText(u"Neu-Ulm");
    const std::vector<std::u16string> expectedA = {u"Ost" + inUlm,  u"West" + inUlm, u"Ost" + inNeu, u"Ost" + inUlm,
                                                   AreaText(u"Ulm"), u"West" + inNeu, u"Ost" + inUlm};
    std::vector<std::u16string> names;
    for (const TOffered& o : Offer(provider, TileA()))
        names.push_back(Text(o.record.m_Name));
    EXPECT_EQ(names, expectedA);
    EXPECT_EQ(Text(provider.m_workText), AreaText(u"Ulm"));
    names.clear();
    for (const TOffered& o : Offer(provider, TileB()))
        names.push_back(Text(o.record.m_Name));
    EXPECT_EQ(names, std::vector<std::u16string>({u"Nor " + AreaText(u"Rot"), u"Nor " + AreaText(u"Alt-Rot")}));
    EXPECT_EQ(Text(provider.m_workText), AreaText(u"Alt-Rot"));
}

// An area that cannot be loaded fails the description; a tile whose links cannot be read fails
// the tile without an error code.
TEST_F(StreetsProvider, Failures)
{
    m_ulm = Area(u"Ulm", TileA());
    m_pMap->SetLinks({Link({{100, 100}, {200, 100}}, Name(u"Ost", TileA()), 4000)}, TileA());
    Nodes(TileA(), {});
    Publish();
    m_pInfo->m_input.m_searchAddresses = true;
    m_pInfo->m_input.m_refPosition = At(TileA(), 150, 100);
    CStreetsProvider provider(m_pInfo.get(), &Tools());
    const std::vector<TOffered> offered = Offer(provider, TileA());
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_FALSE(offered[0].described);
    EXPECT_EQ(m_pInfo->GetError(), 0u);
}

} // namespace SStreetsProvider_test
} // namespace
