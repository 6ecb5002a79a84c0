// The point-of-interest provider over nodes the map reader decodes from a written map: the
// request's filters, the tile's own nodes, the composed names and the node's further data.
#include "Search/SSearchAround/SearchAroundMap.h"
#include "support/CaptureLog.h"

#include <Search/SSearchMaps.h>

#include <map>
#include <set>

namespace {
namespace SPOIProvider_test {

using qortest::Text;

// The tests share one order of work: names and areas are added first, as nodes refer to them by
// offset, then the nodes are written, Publish makes the map readable, and the filters are set
// before a provider runs over it.
class POIProvider : public qortest::SearchAroundMapTest {
protected:
    struct TOffered {
        pz::Vec2<int> pos;
        TLocationData record;
        // The result of GetLocation, kept because a candidate can be offered and still fail to be
        // described.
        bool described;
    };
    // Every candidate of tile, described.
    std::vector<TOffered> Offer(CPOIProvider& provider, uint32 tile)
    {
        std::vector<TOffered> out;
        EXPECT_TRUE(provider.ReadLocations(tile));
        pz::Vec2<int> pos;
        // Values the provider should not give back, so that the checks in the loop show it writes
        // both headings and the limit itself.
        unsigned short headings[2] = {1, 2};
        unsigned int limit = 3;
        while (provider.GetNextLocationPos(pos, headings, limit)) {
            EXPECT_EQ(headings[0], 0xFFFFu);
            EXPECT_EQ(headings[1], 0xFFFFu);
            EXPECT_EQ(limit, 0xFFFFFFFFu);
            TOffered o{pos, TLocationData(), false};
            o.described = provider.GetLocation(o.record);
            out.push_back(o);
            // Spoiled again for the next pass; otherwise the values of the last candidate would
            // satisfy the checks even if nothing were written.
            headings[0] = headings[1] = 1;
            limit = 3;
        }
        return out;
    }
    // Keeps the order in which the candidates were offered.
    static std::vector<std::u16string> Names(const std::vector<TOffered>& offered)
    {
        std::vector<std::u16string> names;
        for (const TOffered& o : offered)
            names.push_back(Text(o.record.m_Name));
        return names;
    }
};

// Kinds 11 and 12 by category word c >> 5, bit c & 31, a word outside the stored range being
// empty; kind 14 only with the street flag; any other kind passed over.
TEST_F(POIProvider, FilterByCategoryBitsAndStreetFlag)
{
    const uint32 area = Area(u"Ulm", TileA());
    // A node of another kind (8) between them is never offered.
    mapwriter::TNodeRecordDesc other = Address(600, 100, {Name(u"Anders", TileA())}, area);
    // Built as an address point and then given another type, so that it differs from an accepted
    // node by its type alone.
    other.type = 8;
    // The categories fall into three different words: 3 is bit 3 of word 0, 37 is bit 5 of word 1
    // (37 >> 5 = 1, 37 & 31 = 5) and 70 is bit 6 of word 2. One category set alone thus leaves the
    // others outside the stored range.
    Nodes(TileA(), {Poi(11, 100, 100, 3, {Name(u"P3", TileA())}, area), other,
                    Poi(12, 200, 100, 37, {Name(u"P37", TileA())}, area),
                    Poi(11, 300, 100, 70, {Name(u"P70", TileA())}, area),
                    Address(400, 100, {24, Name(u"Weg", TileA())}, area)});
    Publish();
    const std::u16string ulm = u" " + AreaText(u"Ulm");
    // The names are listed in node order. A category with a text adds it as a last line, such as
    // C37; category 70 has none, so P70 ends with the area.
    const struct {
        const char* what;
        std::vector<uint32> categories;
        bool streets;
        std::vector<std::u16string> names;
    } cases[] = {
        {"no category, streets off", {}, false, {}},
        {"no category: address points still", {}, true, {u"<12> Weg" + ulm}},
        {"category 37 is bit 5 of word 1", {37}, false, {u"P37" + ulm + u"\rC37"}},
        {"bit 5 of word 0 is category 5, not 37", {5}, false, {}},
        {"word 0 only: 37 and 70 outside", {3}, true, {u"P3" + ulm + u"\rC3", u"<12> Weg" + ulm}},
        {"word 2 past the range of words 0..1", {3, 37}, false, {u"P3" + ulm + u"\rC3", u"P37" + ulm + u"\rC37"}},
        {"word 0 before the range of word 2", {70}, false, {u"P70" + ulm}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects its own categories and nothing from the case before, so the call has
        // to replace the whole set.
        SetCategories(c.categories);
        m_pInfo->m_input.m_searchAddresses = c.streets;
        CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
        EXPECT_EQ(Names(Offer(provider, TileA())), c.names);
    }
}

// A second, smaller tile offers only its own nodes: neither the slots the decoder reserved and
// left alone nor those still holding the first tile's nodes.
TEST_F(POIProvider, OnlyTheCurrentTilesNodes)
{
    const uint32 a = Area(u"Ulm", TileA());
    std::vector<mapwriter::TNodeRecordDesc> first;
    for (uint32 i = 0; i < 5; ++i)
        first.push_back(Poi(11, 100 + i * 10, 100, 3, {Name(u"A" + Number(int(i)), TileA())}, a));
    Nodes(TileA(), first);
    // Names and areas belong to a tile, so the second tile needs its own "Ulm", and its nodes must
    // use that offset.
    const uint32 b = Area(u"Ulm", TileB());
    Nodes(TileB(), {Poi(11, 100, 100, 3, {Name(u"B0", TileB())}, b), Poi(11, 110, 100, 3, {Name(u"B1", TileB())}, b)});
    // A tile with a record but no node data.
    const uint32 bare = qttools::TTileIdOps::BuildID(102, 200, 12);
    Area(u"Ulm", bare);
    Publish();
    SetCategories({3});
    // One provider serves both tiles, because the test is about what the first leaves behind in
    // the node store.
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    EXPECT_EQ(Offer(provider, TileA()).size(), 5u);
    const std::vector<TOffered> second = Offer(provider, TileB());
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(Text(second[0].record.m_Name), u"B0 " + AreaText(u"Ulm") + u"\rC3");
    EXPECT_EQ(Text(second[1].record.m_Name), u"B1 " + AreaText(u"Ulm") + u"\rC3");
    // The store kept the first tile's slots (5 nodes + 2 reserved).
    EXPECT_EQ(provider.m_nodes.size(), 7u);
    // The second tile uses four slots, its 2 nodes and 2 reserved ones, out of the seven that
    // exist. Offering by the size of the store would bring back nodes of the first tile.
    EXPECT_EQ(provider.m_nodeCount, 4u);
    // A tile without a record, and one without node data: no candidate, no error.
    pz::Vec2<int> pos;
    unsigned short headings[2];
    unsigned int limit = 0;
    for (uint32 tile : {qttools::TTileIdOps::BuildID(300, 300, 12), bare}) {
        // Makes sure that the two tiles really are the two different cases: the bare one has a
        // record, the other has none.
        ASSERT_EQ(Tools().GetTile(tile) != nullptr, tile == bare);
        EXPECT_TRUE(provider.ReadLocations(tile));
        EXPECT_FALSE(provider.GetNextLocationPos(pos, headings, limit));
    }
    EXPECT_EQ(m_pInfo->GetError(), 0u);
}

// Resize only grows and answers for the store; GetNode gives no random access; GetNextNode hands
// out the slots Resize made, one each, then none.
TEST_F(POIProvider, NodeStoreSlots)
{
    // An empty map is enough here, since the test plays the decoder and calls the store's methods
    // directly.
    Publish();
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    ASSERT_TRUE(provider.Resize(4));
    EXPECT_EQ(provider.m_nodes.size(), 4u);
    DBReader::TDrawNode* slots[4];
    // The reference stores each address in the array, so that later calls can be checked for
    // handing out the very same slots.
    for (DBReader::TDrawNode*& s : slots)
        ASSERT_NE(s = provider.GetNextNode(), nullptr);
    EXPECT_EQ(provider.GetNextNode(), nullptr);
    EXPECT_EQ(provider.GetStartNode(), slots[0]);
    // Null although slot 0 exists: nodes are reached through GetStartNode and GetNextNode.
    EXPECT_EQ(provider.GetNode(0), nullptr);
    // A smaller request keeps the four slots but starts the handing out again from the first and
    // stops after two, so the third call below gets null while unused slots remain.
    ASSERT_TRUE(provider.Resize(2));
    EXPECT_EQ(provider.m_nodes.size(), 4u);
    EXPECT_EQ(provider.GetNextNode(), slots[0]);
    EXPECT_EQ(provider.GetNextNode(), slots[1]);
    EXPECT_EQ(provider.GetNextNode(), nullptr);
    // A store that cannot grow answers false to the decoder, its flag cleared, and hands out nothing.
    {
        // Fails every request of one byte or more, so the store cannot take any new memory inside
        // this block.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(provider.Resize(100000));
    }
    EXPECT_FALSE(provider.m_nodes.is_alloc_failed());
    // Growth may stop part of the way, so the size is only known to be below the request. The
    // slots that do exist are not handed out either, as the null below shows.
    EXPECT_LT(provider.m_nodes.size(), 100000u);
    EXPECT_EQ(provider.GetNextNode(), nullptr);
}

// Node data that the decoder cannot read fails the tile with error 12.
TEST_F(POIProvider, UndecodableNodesFailWithError12)
{
    m_pMap->SetNodeBytes({0x08, 0x05, 0x01}, TileA()); // one node announced, its record cut short
    Publish();
    SetCategories({3});
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    EXPECT_FALSE(provider.ReadLocations(TileA()));
    EXPECT_EQ(m_pInfo->GetError(), 12u);
    pz::Vec2<int> pos;
    unsigned short headings[2];
    unsigned int limit = 0;
    // After a failed read there is no candidate, not even one left half decoded.
    EXPECT_FALSE(provider.GetNextLocationPos(pos, headings, limit));
}

// A scratch buffer that cannot be had for the tile's node data fails the tile with error 13.
TEST_F(POIProvider, NoBufferForTheNodesFailsWith13)
{
    const uint32 area = Area(u"Ulm", TileA());
    const uint32 name = Name(u"P", TileA());
    std::vector<mapwriter::TNodeRecordDesc> nodes;
    // Many nodes make the tile's node data large. The positions run through x 100 to 4099 and then
    // step y: node 8001 lies at x 101, y 102. All of them share one name, so the strings stay
    // small.
    for (uint32 i = 0; i < 20000; ++i)
        nodes.push_back(Poi(11, 100 + i % 4000, 100 + i / 4000, 3, {name}, area));
    Nodes(TileA(), nodes);
    Publish();
    SetCategories({3});
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    // Looked up before the faults begin, as the size of the node section is needed to set them.
    const DBReader::TTileData* tile = Tools().GetTile(TileA());
    ASSERT_NE(tile, nullptr);
    const uint32 size = tile->m_SectionSize[DBReader::eTileSectionNodes];
    // A buffer for the section needs at least its size, so that request fails while smaller ones
    // pass and the error can be put down to the buffer.
    std::unique_ptr<qortest::ScopedHeapFaults> faults(
        new qortest::ScopedHeapFaults(qortest::ScopedHeapFaults::AtLeast(size)));
    const bool read = provider.ReadLocations(TileA());
    faults.reset();
    EXPECT_FALSE(read);
    EXPECT_EQ(m_pInfo->GetError(), 13u);
    // With memory the same tile reads.
    m_pInfo->SetError(0);
    // The same provider is used again, which shows that the failed attempt leaves nothing behind
    // that would spoil a later read.
    EXPECT_TRUE(provider.ReadLocations(TileA()));
    // All 20000 nodes are within the end of the candidates, so the retry read the tile in full.
    EXPECT_EQ(provider.m_end, nodes.size());
}

// The composed names, by shape.
TEST_F(POIProvider, ComposedNames)
{
    // "7a" at offset 12 of the tile's strings: an odd first offset 25 names it.
    {
        // The filler is lengthened until its record takes 12 bytes, so that the name added after
        // it starts at offset 12. This works only while these two are the first names of the tile,
        // which the assertions on 0 and 12 confirm.
        const mapwriter::TOtmDictionaryDesc dictionary = mapwriter::TrivialOtmDictionary();
        std::u16string filler = u"x";
        while (mapwriter::StringRecordBytes(dictionary, qortest::TestRecord({{qortest::eDeu, 0}}, {filler})).size() < 12)
            filler += u"x";
        ASSERT_EQ(Name(filler, TileA()), 0u);
        ASSERT_EQ(Name(u"7a", TileA()), 12u);
    }
    const std::u16string hebrew = u"\u05E2\u05DB\u05D5";
    const uint32 ulm = Area(u"Ulm", TileA());
    const uint32 akko = Area(hebrew, TileA());
    const uint32 rathaus = Name(u"Rathaus", TileA(), u"Town hall");
    const uint32 ost = Name(u"Ost", TileA());
    const uint32 mitte = Name(u"Mitte", TileA());
    const uint32 old = Name(u"[Alt]", TileA());
    const uint32 strasse = Name(u"Hauptstrasse", TileA(), u"Main Street");
    const uint32 akkoName = Name(hebrew, TileA());
    // An empty German text: no text for languages 0 and 3.
    const uint32 foreign = m_pMap->AddNameRecord(
        qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}, {qortest::eFra, 2}}, {u"Town hall", u"", u"Mairie"}),
        TileA());
    // A node to write and the three texts expected of it. The positions given below are
    // placeholders, replaced when the nodes are collected.
    struct Case {
        const char* what;
        mapwriter::TNodeRecordDesc node;
        std::u16string name, native, english;
    };
    // sub0 and sub5 are copied before any attribute is set. All three then announce one, but only
    // sub1 and sub5 get a value, so sub0 keeps the descriptor's default, which its case expects to
    // mean no subcategory.
    mapwriter::TNodeRecordDesc sub1 = Poi(12, 0, 0, 11, {rathaus}, ulm), sub0 = sub1, sub5 = sub1;
    sub1.hasAttribute = sub0.hasAttribute = sub5.hasAttribute = true;
    sub1.attribute = 1;
    sub5.attribute = 5;
    const std::u16string u = u" " + AreaText(u"Ulm");
    // The first line is the first name and the area; further names, the category and the
    // subcategory follow on lines of their own. In an address point the first entry is the house
    // number: half of 24 is the number 12 itself, while 25 is odd and its half, again 12, is the
    // offset of the text "7a". The native and English names carry the number but not the area.
    std::vector<Case> cases = {
        {"one name", Poi(11, 0, 0, 3, {rathaus}, ulm), u"Rathaus" + u + u"\rC3", u"Town hall", u"Rathaus"},
        {"second name after the area's bracket: CR", Poi(11, 0, 0, 3, {rathaus, ost}, ulm),
         u"Rathaus" + u + u"\rOst\rC3", u"Town hall", u"Rathaus"},
        {"second name beginning with [ left out", Poi(11, 0, 0, 3, {rathaus, old}, ulm), u"Rathaus" + u + u"\rC3",
         u"Town hall", u"Rathaus"},
        {"three names", Poi(11, 0, 0, 3, {rathaus, ost, mitte}, ulm), u"Rathaus" + u + u"\rOst\rMitte\rC3",
         u"Town hall", u"Rathaus"},
        {"right-to-left area marked", Poi(11, 0, 0, 3, {rathaus}, akko),
         u"Rathaus " + AreaText(hebrew) + u"\u200F\rC3", u"Town hall", u"Rathaus"},
        {"right-to-left name marked", Poi(11, 0, 0, 3, {akkoName}, ulm), hebrew + u + u"\u200F\rC3", hebrew, hebrew},
        {"subcategory 1", sub1, u"Rathaus" + u + u"\rC11\rSub1", u"Town hall", u"Rathaus"},
        {"subcategory 0: none", sub0, u"Rathaus" + u + u"\rC11", u"Town hall", u"Rathaus"},
        {"subcategory past the count: none", sub5, u"Rathaus" + u + u"\rC11", u"Town hall", u"Rathaus"},
        {"category past the count: no text", Poi(11, 0, 0, 45, {rathaus}, ulm), u"Rathaus" + u, u"Town hall",
         u"Rathaus"},
        {"English from language 4 without 3", Poi(11, 0, 0, 3, {foreign}, ulm), u + u"\rC3", u"Town hall", u"Mairie"},
        {"address point, even first offset: the number", Address(0, 0, {24, strasse}, ulm),
         u"<12> Hauptstrasse" + u, u"<12> Main Street", u"<12> Hauptstrasse"},
        {"address point, odd first offset: the text at half", Address(0, 0, {25, strasse}, ulm),
         u"<7a> Hauptstrasse" + u, u"<7a> Main Street", u"<7a> Hauptstrasse"},
        {"address point, three names", Address(0, 0, {24, strasse, mitte}, ulm),
         u"<12> Hauptstrasse" + u + u"\rMitte", u"<12> Main Street", u"<12> Hauptstrasse"},
    };
    std::vector<mapwriter::TNodeRecordDesc> nodes;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Ten units apart in the order of the cases, so that offered[i] belongs to cases[i].
        cases[i].node.x = uint32(100 + 10 * i);
        cases[i].node.y = 100;
        nodes.push_back(cases[i].node);
    }
    // An address point of one name cannot be described.
    nodes.push_back(Address(50, 50, {24}, ulm));
    Nodes(TileA(), nodes);
    Publish();
    // Covers each category used above. 45 lies in word 1, at bit 13, so the case without a
    // category text still passes the filter.
    SetCategories({3, 11, 45});
    m_pInfo->m_input.m_searchAddresses = true;
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    const std::vector<TOffered> offered = Offer(provider, TileA());
    // The address point with a single name counts as a candidate too; it fails only when it is
    // described.
    ASSERT_EQ(offered.size(), cases.size() + 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(offered[i].described);
        EXPECT_EQ(Text(offered[i].record.m_Name), cases[i].name);
        EXPECT_EQ(Text(offered[i].record.m_nativeName), cases[i].native);
        EXPECT_EQ(Text(offered[i].record.m_englishName), cases[i].english);
    }
    EXPECT_FALSE(offered.back().described);
}

// Nodes share names: each description has its own node's names, also where a later tile holds
// other texts at the same offsets.
TEST_F(POIProvider, NodesSharingNames)
{
    const uint32 ulm = Area(u"Ulm", TileA());
    const uint32 rathaus = Name(u"Rathaus", TileA(), u"Town hall"), ost = Name(u"Ost", TileA());
    // The first and last nodes share a name with others between them, and the third uses both
    // names, so a text kept from the previous node would show up in the wrong place.
    Nodes(TileA(), {Poi(11, 100, 100, 3, {rathaus}, ulm), Poi(11, 110, 100, 3, {ost}, ulm),
                    Poi(11, 120, 100, 3, {rathaus, ost}, ulm), Poi(11, 130, 100, 3, {rathaus}, ulm)});
    const uint32 rot = Area(u"Rot", TileB());
    // Both tiles add their area first and then this name, which gives equal offsets for different
    // texts. The test depends on that, so it is asserted.
    ASSERT_EQ(rot, ulm);
    ASSERT_EQ(Name(u"Kirchen", TileB(), u"Churches"), rathaus);
    // The offset is the one called rathaus, but in this tile it leads to "Kirchen". Names
    // remembered by offset alone would come out as "Rathaus".
    Nodes(TileB(), {Poi(11, 100, 100, 3, {rathaus}, rot)});
    Publish();
    SetCategories({3});
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    const std::u16string u = u" " + AreaText(u"Ulm");
    const std::vector<TOffered> a = Offer(provider, TileA());
    EXPECT_EQ(Names(a), std::vector<std::u16string>({u"Rathaus" + u + u"\rC3", u"Ost" + u + u"\rC3",
                                                     u"Rathaus" + u + u"\rOst\rC3", u"Rathaus" + u + u"\rC3"}));
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(Text(a[3].record.m_nativeName), u"Town hall");
    // No second text was given for "Ost", so its native name is the same as its name.
    EXPECT_EQ(Text(a[1].record.m_nativeName), u"Ost");
    const std::vector<TOffered> b = Offer(provider, TileB());
    EXPECT_EQ(Names(b), std::vector<std::u16string>({u"Kirchen " + AreaText(u"Rot") + u"\rC3"}));
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(Text(b[0].record.m_nativeName), u"Churches");
}

// The node's further data through its own accessors: encyclopaedia text, contour, attributes;
// then its ids, entrance and kind.
TEST_F(POIProvider, NodeDataAndFields)
{
    const uint32 ulm = Area(u"Ulm", TileA());
    const uint32 wiki = Name(u"Ein Rathaus", TileA());
    const uint32 phone = Name(u"+49 731", TileA());
    const uint32 web = Name(u"ulm.de", TileA());
    mapwriter::TNodeRecordDesc poi = Poi(12, 100, 200, 11, {Name(u"Rathaus", TileA())}, ulm);
    poi.hasAttribute = true;
    poi.attribute = 2;
    poi.hasPoiValue = true;
    // Two ids packed into one value: 100 shifted left by one with bit 0 set gives 201 in the lower
    // half, and 300 sits in the upper 16 bits. The description has to return 100 as provider id
    // and 300 as icon id.
    poi.poiValue = (100u << 1 | 1u) | (300u << 16);
    // The reference is stored one higher than the text's offset.
    poi.wiki = wiki + 1;
    // The keys are deliberately not ascending: 9 comes before 4, and the description must keep the
    // stored order.
    poi.extra = {{9, phone}, {4, web}};
    poi.contour.partCounts = {0, 4};
    poi.contour.surface1 = 700;
    poi.contour.deltas = {{0, 0}, {40, 0}, {0, -30}, {-40, 0}};
    // The offsets of the written nodes are needed below, as a contour is identified by its node's
    // offset.
    const std::vector<uint32> offsets =
        Nodes(TileA(), {poi, Address(300, 200, {24, Name(u"Weg", TileA())}, ulm)});
    Publish();
    SetCategories({11});
    m_pInfo->m_input.m_searchAddresses = true;
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    const std::vector<TOffered> offered = Offer(provider, TileA());
    ASSERT_EQ(offered.size(), 2u);
    const TLocationData& p = offered[0].record;
    ASSERT_TRUE(offered[0].described);
    EXPECT_EQ(Text(p.m_encyclopaediaText), u"Ein Rathaus");
    ASSERT_EQ(p.m_contourIds.size(), 1u);
    // The offset fills the upper 32 bits and the tile id the lower 32, so one number identifies
    // the contour across tiles.
    EXPECT_EQ(p.m_contourIds[0], uint64(offsets[0]) << 32 | TileA());
    // The box starts inside out, with its left edge at the largest int, so that the first point
    // replaces it. The same calculation is then run directly, and the description must agree with
    // it in both boxes and both surfaces.
    pz::Envelope<int> box(0x7FFFFFFF, int(0x80000000), int(0x80000000), 0x7FFFFFFF, false), aux;
    int64 s1 = -1, s2 = -1;
    ASSERT_TRUE(CSSearchMaps::CalculateContourSurface(offsets[0], TileA(), &Tools(), box, aux, s1, s2));
    EXPECT_EQ(p.m_boundingBox, box);
    EXPECT_EQ(p.m_auxBoundingBox, aux);
    EXPECT_NE(p.m_boundingBox.left, 0x7FFFFFFF) << "the contour's points set the box";
    EXPECT_EQ(p.m_surface1, s1);
    EXPECT_EQ(p.m_surface2, s2);
    EXPECT_EQ(p.m_attributeCount, 2u);
    ASSERT_EQ(p.m_attributes.size(), 2u);
    EXPECT_EQ(p.m_attributes[0].first, 9u);
    EXPECT_EQ(Text(p.m_attributes[0].second), u"+49 731");
    EXPECT_EQ(p.m_attributes[1].first, 4u);
    EXPECT_EQ(Text(p.m_attributes[1].second), u"ulm.de");
    EXPECT_EQ(p.m_kind, 12u);
    // The object type is the node's category and the subcategory its attribute, here 11 and 2.
    EXPECT_EQ(p.m_objectType, 11u);
    EXPECT_EQ(p.m_subcategory, 2u);
    EXPECT_EQ(p.m_providerId, 100u);
    EXPECT_EQ(p.m_iconId, 300u);
    EXPECT_EQ(p.m_Pos, At(TileA(), 100, 200));
    EXPECT_EQ(p.m_entranceOffset[0], 5);
    EXPECT_EQ(p.m_entranceOffset[1], 3);
    EXPECT_EQ(p.m_mapCode, 0u);
    EXPECT_EQ(p.m_mapVersion, m_pMap->Reader().GetMapVer());

    const TLocationData& a = offered[1].record;
    ASSERT_TRUE(offered[1].described);
    // An address point is reported as kind 255 and not by its node type, and without contour,
    // encyclopaedia text or entrance offset.
    EXPECT_EQ(a.m_kind, 255u);
    EXPECT_EQ(a.m_objectType, 2u);
    EXPECT_TRUE(a.m_contourIds.empty());
    EXPECT_TRUE(a.m_encyclopaediaText.IsEmpty());
    EXPECT_EQ(a.m_entranceOffset[0], 0);
    EXPECT_EQ(a.m_entranceOffset[1], 0);
}

// A contour that cannot be read fails the description after the log line.
TEST_F(POIProvider, UnreadableContourLogsAndFails)
{
    const uint32 ulm = Area(u"Ulm", TileA());
    const uint32 name = Name(u"Rathaus", TileA());
    Nodes(TileA(), {Poi(11, 100, 200, 3, {name}, ulm)});
    Publish();
    CPOIProvider provider(m_pInfo.get(), &Tools(), &m_Custom);
    // Built by hand instead of read from the map, since the node needs a contour offset that its
    // tile does not have.
    DBReader::TDrawNode node;
    node.m_uiType = 11;
    node.m_uiTileID = TileA();
    const int32 names[1] = {int32(name)};
    // The contour named at an offset past the tile's nodes.
    ASSERT_TRUE(node.Init(At(TileA(), 100, 200), 0, 3, 1, names, int32(mapwriter::AdminRecordRef(ulm)), 0, 0,
                          0xFFFFFFFF, 5000, TileA(), 0, At(TileA(), 100, 200), m_Custom, 0, {}));
    // GetLocation describes the node this points to, so setting it stands in for ReadLocations and
    // GetNextLocationPos. The node is a local of the test and has to live until the call is over.
    provider.m_pCurrent = &node;
    // Has to exist before GetLocation runs, or the line would not be caught.
    qortest::ScopedCaptureLog log;
    TLocationData record;
    EXPECT_FALSE(provider.GetLocation(record));
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  "Could not read node polyline info for node offset 5000 and tile offset %u.", TileA());
    const std::vector<qortest::LogLine> lines = log.Matching(expected);
    // Exactly one line: the failure is reported once for the node, with its offset and tile id.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<Search><"), std::string::npos);
}

} // namespace SPOIProvider_test
} // namespace
