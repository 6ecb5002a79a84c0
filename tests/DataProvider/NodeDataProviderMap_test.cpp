/*
 * Takes node records from encoded bytes to readable names: a section is encoded, served into
 * m_Cache, loaded through the provider, and the resulting tile is checked through its type index
 * and name accessors. Names have to be registered before the records, since a record carries the
 * offset that registering returns, and Serve has to come before Load. The tests lean on two pieces
 * of shared state besides the fixture's map: the registered DBReader singleton and the map and
 * interface languages. A decoded name is kept in its node's slot, so either must be set up before
 * a form is first asked. The tests near the end starve the tile's arena to see what a node answers
 * when its slots could not be allocated.
 */
#include <DataProvider/DataProviderController.h>
#include <DataProvider/NodeDataProvider.h>
#include <MapWriter/NodeWriter.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeDataProviderSdk.h"
#include "support/NodeProviderTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace NodeDataProviderMap_test {

using dp::CNodeDataProvider;
using CNodeTile = CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;
using qortest::NodeRecordDesc;

// At level 12 the tile is its own string tile, so names added under kTile are the ones its records
// refer to.
const uint32 kTile = qttools::TTileIdOps::BuildID(101, 202, 12);

// Copies up to the terminator, so expectations compare content and not the address of a slot's
// buffer.
std::u16string Text(const pz::StringWS& s) { return std::u16string(s.GetString()); }

class NodeProviderTest : public qortest::NodeMapTest {
protected:
    void SetUp() override
    {
        NodeMapTest::SetUp();
        // A fatal ASSERT leaves just the function it stands in, so a failed base SetUp has to be
        // noticed here before m_pMap is dereferenced.
        if (HasFatalFailure())
            return;
        // Offset 0 means "no name": the names the tests use start after this one.
        m_pMap->AddName(kTile, u"unused");
    }
    // Returns the offset that a record lists as a name part, so it must be called before the
    // record is built.
    uint32 Name(const std::u16string& text) { return m_pMap->AddName(kTile, text); }
    // Serves the records as group 0 of the tile's nodes section and loads the tile.
    pz::shared_ptr<CNodeTile> LoadRecords(const std::vector<mapwriter::TNodeRecordDesc>& records)
    {
        mapwriter::TNodesSectionDesc section;
        section.groups[0] = records;
        // ASSERT_TRUE needs a void function, so a failed Serve is merely recorded and Load still
        // runs. A caller that indexes nodes has to check their count first.
        EXPECT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
        return Load(kTile);
    }
    // A running total of the storage reads; a test takes it before and after a step and compares
    // the two.
    size_t Reads() const { return m_pMap->Storage().Reads().size(); }
    // A fresh map whose names may be up to maxLength units long.
    void UseNamesUpTo(uint16 maxLength)
    {
        // The provider goes first, then the map, and the new map is built after both are gone; a
        // single reset(new ...) would construct the second map while the first still lived. The
        // ASSERT below leaves just this helper, so callers must test HasFatalFailure before going
        // on.
        m_pProvider.reset();
        m_pMap.reset();
        m_pMap.reset(new qortest::NodeProviderMap((1u << 12) | (1u << 9), maxLength));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pProvider = m_pController->GetDataProvider(1, 3);
        // The new map starts without names, so offset 0 has to be taken up again before a test
        // adds its own.
        m_pMap->AddName(kTile, u"unused");
    }
};

TEST_F(NodeProviderTest, TheControllerMakesItForParameterThree)
{
    EXPECT_EQ(m_pProvider->GetSourceId(), 1u);
    EXPECT_EQ(m_pProvider->GetParamId(), 3u);
    EXPECT_EQ(m_pController->GetDataProvider(1, 3), m_pProvider);
    // A dynamic_cast of null is null as well, so this holds whether parameter 1 yields another
    // kind of provider or none.
    EXPECT_FALSE(dynamic_cast<CNodeDataProvider*>(m_pController->GetDataProvider(1, 1).get()));
}

TEST_F(NodeProviderTest, EveryNodeTheReaderDeliversIsKept)
{
    // Must be in place before the tile is loaded, because metacategories are worked out while the
    // nodes are filed, not when they are looked up.
    qortest::ScopedFakeRenderParams params;
    const uint32 a = Name(u"Alpha");
    std::vector<mapwriter::TNodeRecordDesc> records = {
        NodeRecordDesc(3, {a}, 1, 2), NodeRecordDesc(11, {a}, 3, 4), NodeRecordDesc(3, {}, 5, 6),
        NodeRecordDesc(12, {a}, 7, 8)};
    records[1].hasModifier = records[3].hasModifier = true;
    // Modifier 305 is expected under metacategory 3, its hundreds, with no table entry; modifier 7
    // goes through m_Metacategories and lands under 70.
    records[1].modifier = 305;
    records[3].modifier = 7;
    params.Params().m_Metacategories[7] = 70;
    pz::shared_ptr<CNodeTile> tile = LoadRecords(records);
    ASSERT_EQ(tile->GetNodes().size(), 4u);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_EQ(tile->GetNodeAt(int(i)).GetType(), records[i].type) << i;
    // A type without nodes has a null list, so the pointer is asserted before it is dereferenced.
    // Records 0 and 2 have type 3, which gives positions {0, 2}.
    ASSERT_NE(tile->GetPositionsVectorOfNodesWithId(3), nullptr);
    EXPECT_EQ(std::vector<uint32>(tile->GetPositionsVectorOfNodesWithId(3)->begin(),
                                  tile->GetPositionsVectorOfNodesWithId(3)->end()),
              (std::vector<uint32>{0, 2}));
    // The string tile of a level-12 tile is itself.
    EXPECT_EQ(tile->GetNodeAt(1).m_drawNode.m_uiTileID, kTile);
    EXPECT_EQ(tile->GetNodeAt(1).GetModifier(), 305);
    ASSERT_NE(tile->GetPositionsVectorOfNodesWithMetacategory(11, 3), nullptr);
    EXPECT_EQ((*tile->GetPositionsVectorOfNodesWithMetacategory(11, 3))[0], 1u);
    ASSERT_NE(tile->GetPositionsVectorOfNodesWithMetacategory(12, 70), nullptr);
    EXPECT_EQ((*tile->GetPositionsVectorOfNodesWithMetacategory(12, 70))[0], 3u);
}

// Three nodes counted, the third a byte short: the two before it stay, with their names and in the
// type index.
TEST_F(NodeProviderTest, ARecordFailingHalfwayKeepsTheNodesBefore)
{
    const uint32 a = Name(u"Alpha"), b = Name(u"Beta");
    mapwriter::TNodesSectionDesc section;
    section.groups[0] = {NodeRecordDesc(3, {a}, 5, 6), NodeRecordDesc(3, {b}, 7, 8)};
    ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
    // The intact load supplies the reference positions, so the test need not know how 5, 6 and 7,
    // 8 decode into coordinates.
    pz::shared_ptr<CNodeTile> whole = Load(kTile);
    ASSERT_EQ(whole->GetNodes().size(), 2u);
    section.groups[0].push_back(NodeRecordDesc(5, {a, b, a}, 9, 10));
    std::vector<uint8_t> bytes = mapwriter::EncodeNodesSection(section);
    // Shortened before Serve, so the header describes the shortened section and the reader does
    // start on it; the third record then runs out of bytes.
    bytes.pop_back();
    ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, bytes));
    pz::shared_ptr<CNodeTile> tile = Load(kTile);
    // GE leaves open whether the broken third record still occupies a place in the array. What
    // matters is that the first two survive and, below, that type 5 is not indexed.
    ASSERT_GE(tile->GetNodes().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        CNodeData& node = tile->GetNodeAt(i);
        EXPECT_EQ(node.GetType(), 3) << i;
        EXPECT_EQ(node.GetPosition(), whole->GetNodeAt(i).GetPosition()) << i;
        EXPECT_EQ(Text(node.GetName(true, false)), i ? u"Beta" : u"Alpha");
    }
    const pz::vector<uint32>* positions = tile->GetPositionsVectorOfNodesWithId(3);
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(std::vector<uint32>(positions->begin(), positions->end()), (std::vector<uint32>{0, 1}));
    EXPECT_EQ(tile->GetPositionsVectorOfNodesWithId(5), nullptr);
}

TEST_F(NodeProviderTest, WithoutAHeaderTheTileStaysEmpty)
{
    {
        // Writes straight into the cache state, past Serve, so that the tile exists but has no
        // header. The scope ends the lock before Load goes to the cache on this same thread, as a
        // std::mutex cannot be locked twice.
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        m_Cache.State().tiles[qortest::ProviderTileId(kTile)] = "bytes";
    }
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<CNodeTile> tile = Load(kTile);
    EXPECT_TRUE(tile->GetNodes().empty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // The comparison starts at the '|', so whatever stands before the failed condition in the line
    // does not matter.
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|tileData != nullptr");
}

// The reader takes no length: a nodes section the header makes longer than the bytes delivered is
// not read.
TEST_F(NodeProviderTest, ASectionBeyondTheDeliveredBytesIsNotRead)
{
    mapwriter::TNodesSectionDesc section;
    section.groups[0] = {NodeRecordDesc(3, {Name(u"Alpha")})};
    ASSERT_TRUE(m_pMap->Serve(m_Cache, kTile, mapwriter::EncodeNodesSection(section)));
    {
        std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
        std::string& bytes = m_Cache.State().tiles[qortest::ProviderTileId(kTile)];
        ASSERT_FALSE(bytes.empty());
        // Shortened after Serve, unlike in ARecordFailingHalfwayKeepsTheNodesBefore: the header
        // still states the full length, and the whole section is refused, including a record that
        // is short by just one byte.
        bytes.pop_back();
    }
    EXPECT_TRUE(Load(kTile)->GetNodes().empty());
}

TEST_F(NodeProviderTest, NamesJoinTheirPartsAndAreReadOnce)
{
    const uint32 a = Name(u"Alpha"), b = Name(u"Beta"), c = Name(u"Gamma");
    struct Case {
        const char* name;
        uint8_t type;
        std::vector<uint32_t> offsets;
        std::u16string single, full;
    };
    // For type 14 the low bit chooses the meaning and the remaining bits are the value: 2468 >> 1
    // is 1234, 10 >> 1 is 5, and (b << 1) | 1 shifts back to b. An offset of 0 is a missing part.
    // In {a, 0, c} it takes its space with it, while in {0, b} the space belongs to the second
    // part and stays, giving " Beta".
    const std::vector<Case> cases = {
        {"one part", 3, {a}, u"Alpha", u"Alpha"},
        {"two parts: a space", 3, {a, b}, u"Alpha", u"Alpha Beta"},
        {"three parts: a carriage return before the third", 3, {a, b, c}, u"Alpha", u"Alpha Beta\rGamma"},
        {"a missing second part goes with its separator", 3, {a, 0, c}, u"Alpha", u"Alpha\rGamma"},
        {"a missing first part", 3, {0, b}, u"", u" Beta"},
        {"type 14: an even offset is a number", 14, {2468}, u"1234", u"1234"},
        {"type 14: an odd offset a string reference", 14, {(b << 1) | 1, 10}, u"Beta", u"Beta 5"},
        {"another type: the offset as it is", 13, {b}, u"Beta", u"Beta"},
    };
    std::vector<mapwriter::TNodeRecordDesc> records;
    for (const Case& c : cases)
        records.push_back(NodeRecordDesc(c.type, c.offsets));
    pz::shared_ptr<CNodeTile> tile = LoadRecords(records);
    ASSERT_EQ(tile->GetNodes().size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        CNodeData& node = tile->GetNodeAt(int(i));
        // The part count sits from bit 12 up and includes missing parts, so {a, 0, c} counts as 3.
        EXPECT_EQ(node.m_drawNode.m_uiPackFlags >> 12, cases[i].offsets.size()) << cases[i].name;
        for (bool native : {true, false}) {
            EXPECT_EQ(Text(node.GetName(native, false)), cases[i].single) << cases[i].name << " native " << native;
            EXPECT_EQ(Text(node.GetName(native, true)), cases[i].full) << cases[i].name << " native " << native;
        }
    }
    // Each form is a slot of its own, kept: asked again, nothing is read and the same view answers.
    CNodeData& three = tile->GetNodeAt(2);
    // Listed in slot order: the index is 0 for native or 1 for the map language, plus 2 for a full
    // name.
    const pz::StringWS* forms[4] = {&three.GetName(true, false), &three.GetName(false, false), &three.GetName(true, true),
                                    &three.GetName(false, true)};
    for (uint32 s = 0; s < 4; ++s)
        EXPECT_EQ(forms[s], &three.m_names[s].m_text) << s;
    // "Alpha Beta\rGamma" has 5 + 1 + 4 + 1 + 5 = 16 units, so the slot is sized to the text with
    // one unit for the terminator.
    EXPECT_EQ(three.m_names[3].m_text.GetCapacity(), 17u) << "the text and its terminator";
    // Without a reader only what was kept can answer.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    for (size_t i = 0; i < cases.size(); ++i) {
        CNodeData& node = tile->GetNodeAt(int(i));
        EXPECT_EQ(Text(node.GetName(false, false)), cases[i].single) << cases[i].name;
        EXPECT_EQ(Text(node.GetName(true, true)), cases[i].full) << cases[i].name;
    }
    EXPECT_EQ(&three.GetName(false, true), forms[3]);
    // Between the removal and this line there are only EXPECT checks, which do not leave the test
    // body, so a failure cannot skip putting the reader back.
    DBReader::RegisterDBReaderSingleton(m_pMap->Reader().shared_from_this());
}

// The native forms read the record's first language, the others the map language: with German as
// the map language the two differ for a name stored in English and German.
TEST_F(NodeProviderTest, NativeNamesTakeTheFirstLanguageTheOthersTheMapLanguage)
{
    // The second number of a pair is the index into the strings: English takes "Munich", German
    // "Muenchen".
    const uint32 two = m_pMap->AddRecord(kTile, qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}},
                                                                    {u"Munich", u"Muenchen"}));
    // Has to precede the first GetName, because a form once decoded stays in its slot whatever the
    // language becomes.
    m_pMap->Utils().m_MapLanguage = qortest::RawLanguageCode("deu", "DEU", "Latn");
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, {two})});
    ASSERT_EQ(tile->GetNodes().size(), 1u);
    CNodeData& node = tile->GetNodeAt(0);
    for (bool full : {false, true}) {
        EXPECT_EQ(Text(node.GetName(true, full)), u"Munich") << "full " << full;
        EXPECT_EQ(Text(node.GetName(false, full)), u"Muenchen") << "full " << full;
    }
}

// A full name is built in 1152 units: three parts of 400 are cut after 1152.
TEST_F(NodeProviderTest, LongFullNamesAreCut)
{
    UseNamesUpTo(400);
    if (HasFatalFailure())
        return;
    const std::u16string a(400, u'a'), b(400, u'b'), c(400, u'c');
    const std::vector<uint32_t> parts = {Name(a), Name(b), Name(c)};
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, parts), NodeRecordDesc(3, {parts[0], parts[1]})});
    ASSERT_EQ(tile->GetNodes().size(), 2u);
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetName(true, false)), a);
    // Two parts and two separators take 400 + 1 + 400 + 1 = 802 units, which leaves 350 of the
    // third part.
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetName(true, true)), (a + u" " + b + u"\r" + c).substr(0, 1152));
    EXPECT_EQ(Text(tile->GetNodeAt(1).GetName(false, true)), a + u" " + b) << "801 units fit";
}

// The cut is the full name's: a dual name of 700 and 460 units is kept as the reader gives it.
TEST_F(NodeProviderTest, LongDualNamesAreKeptWhole)
{
    UseNamesUpTo(700);
    if (HasFatalFailure())
        return;
    // Joined by one separator these make 700 + 1 + 460 = 1161 units, just past the 1152 at which a
    // full name is cut.
    const std::u16string eng(700, u'e'), deu(460, u'd');
    const uint32 two = m_pMap->AddRecord(kTile, qortest::TestRecord({{qortest::eEng, 0}, {qortest::eDeu, 1}}, {eng, deu}));
    m_pMap->Utils().m_InterfaceLanguage = qortest::RawLanguageCode("deu", "DEU", "Latn");
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, {two})});
    ASSERT_EQ(tile->GetNodes().size(), 1u);
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetDualName(true)), eng + u"\b" + deu);
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetDualName(false)), deu + u"\b" + eng);
    EXPECT_EQ(tile->GetNodeAt(0).m_names[4].m_text.GetCapacity(), 1162u) << "the text and its terminator";
}

TEST_F(NodeProviderTest, ANodeWithoutNamesReadsNothingAndCachesNothing)
{
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, {})});
    ASSERT_TRUE(tile->Resize(2));
    // The reader is bypassed to get a node in its initial state; Finished is not called, as the
    // type index plays no part here.
    DBReader::TDrawNode* bare = tile->GetNextNode();
    ASSERT_NE(bare, nullptr);
    // A new node has no valid tile id. Setting a real one means that an empty answer can come only
    // from the missing name parts.
    bare->m_uiTileID = kTile;
    EXPECT_LT(bare->m_uiPackFlags, 0x1000);
    CNodeData& node = tile->GetNodeAt(1);
    // Taken after loading, so reads made for the tile itself do not count.
    const size_t reads = Reads();
    // The second round shows that an empty answer does not lead to a read when the form is asked
    // again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(node.GetName(true, true).IsEmpty());
        EXPECT_TRUE(node.GetName(false, false).IsEmpty());
        EXPECT_TRUE(node.GetDualName(true).IsEmpty());
        EXPECT_TRUE(node.GetDualName(false).IsEmpty());
    }
    EXPECT_EQ(Reads(), reads);
    for (const CNodeData::TNameSlot& slot : node.m_names)
        EXPECT_EQ(slot.m_text.GetCapacity(), 0u) << "no slot was filled";
}

// While it lives the platform's block manager lends no new block; the tile's arena takes every
// free block and fills them, so that its next request fails.
class ScopedExhaustedArena {
public:
    // allowed: the bytes of one more block, lent whole to the next request that needs a block.
    explicit ScopedExhaustedArena(CNodeTile& tile, uint32 allowed = 0)
        : m_pMgr(pz::Platform::GetBlockAllocMgr()), m_ceiling(m_pMgr->GetMaxAllocSize())
    {
        // A ceiling of one byte lies below what is already lent, so the manager refuses further
        // blocks.
        m_pMgr->SetMaxAllocSize(1);
        // Halving the size packs the remainders: once requests of one size fail, smaller ones
        // still fit in the space left, down to 8 bytes.
        for (uint32 size = m_pMgr->GetBlockSize(); size >= 8; size /= 2)
            while (tile.Alloc(size)) {
            }
        // Raised after the filling, or the loop above would swallow the allowance too. It is
        // relative to the amount lent at this moment.
        if (allowed)
            m_pMgr->SetMaxAllocSize(m_pMgr->GetAllocSize() + allowed);
    }
    // Lifts the ceiling again; the memory taken in the constructor stays with the tile's arena.
    ~ScopedExhaustedArena() { m_pMgr->SetMaxAllocSize(m_ceiling); }
    uint32 BlockSize() const { return m_pMgr->GetBlockSize(); }

private:
    pz::BlockAllocMgr* m_pMgr;
    unsigned long m_ceiling;
};

// A node's six name slots come from the arena too: without them the reader gets no node, and a
// node whose relocation copy lost them (its names already kept) answers every form empty.
TEST_F(NodeProviderTest, ANodeWithoutItsNameSlotsAnswersNoName)
{
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, {Name(u"Alpha")})});
    ASSERT_EQ(tile->GetNodes().size(), 1u);
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetName(true, false)), u"Alpha");
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetDualName(true)), u"Alpha");
    // Makes room in the array beforehand, so that within the exhausted scope the name slots are
    // what GetNextNode cannot get.
    ASSERT_TRUE(tile->Resize(2));
    {
        ScopedExhaustedArena exhausted(*tile);
        EXPECT_EQ(tile->GetNextNode(), nullptr);
        EXPECT_EQ(tile->GetNodes().size(), 1u);
    }
    // The larger array takes a block of its own exactly; the copy's slots find nothing.
    const uint32 count = 4096;
    // Rounded up to a multiple of 8. Growing from 2 to 4096 goes past the doubling rule, so the
    // capacity is exactly the count and this is the size requested.
    const uint32 bytes = (count * uint32(sizeof(CNodeData)) + 7u) & ~7u;
    {
        ScopedExhaustedArena exhausted(*tile, bytes);
        // A request smaller than a normal block would leave space over in it, and the copied
        // node's slots could then be allocated after all.
        ASSERT_GE(bytes, exhausted.BlockSize());
        ASSERT_TRUE(tile->Resize(count));
    }
    CNodeData& node = tile->GetNodeAt(0);
    ASSERT_LT(node.m_names.size(), 6u) << "the case this test is about";
    for (uint32 form = 0; form < 6; ++form) {
        // Forms 0 to 3 are GetName with bit 0 clear for native and 2 or 3 for full; 4 and 5 are
        // GetDualName, native first at 4.
        const pz::StringWS& name = form < 4 ? node.GetName((form & 1) == 0, form >= 2) : node.GetDualName(form == 4);
        EXPECT_TRUE(name.IsEmpty()) << form;
    }
    // The ceiling is back, so a new node gets its six slots.
    DBReader::TDrawNode* next = tile->GetNextNode();
    ASSERT_NE(next, nullptr) << "with memory again";
    EXPECT_EQ(tile->GetNodeAt(1).m_names.size(), 6u);
}

TEST_F(NodeProviderTest, DualNamesInTheNativeAndTheInterfaceLanguage)
{
    using qortest::eDeu;
    using qortest::eEng;
    const uint32 two = m_pMap->AddRecord(kTile, qortest::TestRecord({{eEng, 0}, {eDeu, 1}}, {u"Munich", u"Muenchen"}));
    // The two texts differ in case alone, which the reader counts as an equal pair.
    const uint32 same = m_pMap->AddRecord(kTile, qortest::TestRecord({{eEng, 0}, {eDeu, 1}}, {u"Wien", u"WIEN"}));
    m_pMap->Utils().m_InterfaceLanguage = qortest::RawLanguageCode("deu", "DEU", "Latn");
    pz::shared_ptr<CNodeTile> tile = LoadRecords({NodeRecordDesc(3, {two}), NodeRecordDesc(3, {same})});
    ASSERT_EQ(tile->GetNodes().size(), 2u);
    // The reader itself, asked with the two languages in each order and the format, is the oracle.
    const pz::TLanguageCode native("qaa", pz::TLanguageCode::eNormalizeDefault);
    // Read back after the setting above, so the oracle is asked with the same interface language
    // that GetDualName sees.
    const pz::TLanguageCode ui = m_pMap->Reader().GetLanguageUtils()->GetInterfaceLanguage();
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        CNodeData& node = tile->GetNodeAt(i);
        for (bool nativeFirst : {true, false}) {
            const pz::TLanguageCode languages[2] = {nativeFirst ? native : ui, nativeFirst ? ui : native};
            const std::u16string expected(m_pMap->Reader().ReadString_2Langs(i ? same : two, kTile, true, languages,
                                                                              u"%s\b%s", custom));
            EXPECT_EQ(Text(node.GetDualName(nativeFirst)), expected) << i << " native first " << nativeFirst;
            // Dual names have slots 4 and 5, behind the four GetName forms, and return the view of
            // the slot itself.
            EXPECT_EQ(&node.GetDualName(nativeFirst), &node.m_names[nativeFirst ? 4 : 5].m_text);
        }
    }
    // "qaa" takes the record's first entry; the interface language is German here.
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetDualName(true)), u"Munich\bMuenchen");
    // Spelled out because the oracle comes from the same reader and would share its mistakes.
    EXPECT_EQ(Text(tile->GetNodeAt(0).GetDualName(false)), u"Muenchen\bMunich");
    EXPECT_EQ(Text(tile->GetNodeAt(1).GetDualName(true)), u"Wien") << "an equal pair gives one text, the first";
    EXPECT_EQ(Text(tile->GetNodeAt(1).GetDualName(false)), u"WIEN");
}

} // namespace NodeDataProviderMap_test
} // namespace
