// The online search reply decoded chunk by chunk into the location engine's results: framing and
// errors, items written against the item before, attributes, the result contour, chunkings and
// replies one after the other.
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/SearchReplyWriter.h"
#include <Search/LocationEngine.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Serialization/StructDecoder.h>

#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace OffboardProcessing_test {

using qortest::SearchReplyWriter;
using E = pz::StructEncoder;

// The engine logs this same text for a failed chunk, for an end call on an incomplete reply and
// for a load without a result holder. The tests therefore tell these cases apart by the return
// value and by how many lines match.
const char kLine[] = "<Search><CLocationEngine::Load> Err decoding online search !!!";

// An engine with its result holder and run record but no map: what the online search model drives.
class ReplyEngine : public CLocationEngine {
public:
    // Load needs the result holder to decode into, so both records are put in place before a test
    // can feed anything. Nothing in this class deletes them; they stay with the engine's own
    // members.
    ReplyEngine()
    {
        m_pSearchResults = new CSearchResults();
        m_pSearchInfo = new TLocationSearchInfo();
    }
    pz::deque<TLocationData>& Results() { return m_pSearchResults->m_locations; }
    TContour& Contour() { return m_pSearchResults->m_contour; }
    TLocationSearchInfo& Info() { return *m_pSearchInfo; }
    // Shows where a reply stands: a decoder exists once a chunk has begun a reply, and it is gone
    // after the end call or after a calculation error.
    bool HasDecoder() const { return m_pSearchDecoder != nullptr; }
    // Each chunk through Load; the results of the calls.
    std::vector<bool> Feed(const std::vector<std::string>& chunks)
    {
        // A failing chunk does not stop the loop, so the vector has one entry per chunk and a test
        // can see that chunks after an error fail as well. The end of the reply is not signalled
        // here; that takes a separate End().
        std::vector<bool> out;
        for (const std::string& c : chunks)
            out.push_back(Load(reinterpret_cast<const uint8*>(c.data()), static_cast<uint32>(c.size())));
        return out;
    }
    // A null pointer with length 0 is the end of the reply, not an empty chunk. The engine then
    // drops its decoder and answers true even if the reply was broken or cut short; only the log
    // shows the difference.
    bool End() { return Load(nullptr, 0); }
};

// Engines are released through CLocationEngine::Delete rather than a plain delete, and the bare
// engine further down follows the same rule.
struct EngineDeleter {
    void operator()(ReplyEngine* e) const { CLocationEngine::Delete(e); }
};
using EnginePtr = std::unique_ptr<ReplyEngine, EngineDeleter>;

// The converted text is a temporary that lives until the end of this expression, so its characters
// are copied into the returned string. Returning the pointer itself would leave it dangling.
std::string Utf8(const pz::StringWBase& text) { return pz::StringA(text).GetPtr(); }

// Every member a reply reaches, as one line.
std::string Describe(const TLocationData& r)
{
    // Tests compare this line literally and some cut it from the word "count" onwards, so the
    // labels, their order and the spacing are part of the expected values. Changing them means
    // changing those literals too.
    std::ostringstream s;
    // The int casts make the small members print as numbers; a byte-sized one would otherwise come
    // out as a character. Boxes print as left, top, right, bottom, which differs from the order of
    // their field numbers: left, right, bottom, top.
    s << "pos " << r.m_Pos.x << "," << r.m_Pos.y << " data " << r.m_mapDataId << " name " << Utf8(r.m_Name)
      << " kind " << int(r.m_kind) << " type " << r.m_objectType << " sub " << r.m_subcategory << " dist "
      << r.m_distance << " imp " << int(r.m_importance) << " code " << r.m_mapCode << " side " << int(r.m_streetSide)
      << " provider " << r.m_providerId << " icon " << r.m_iconId << " version " << r.m_mapVersion << " box "
      << r.m_boundingBox.left << "," << r.m_boundingBox.top << "," << r.m_boundingBox.right << ","
      << r.m_boundingBox.bottom << " aux " << r.m_auxBoundingBox.left << "," << r.m_auxBoundingBox.top << ","
      << r.m_auxBoundingBox.right << "," << r.m_auxBoundingBox.bottom << " ids";
    for (uint64 id : r.m_contourIds)
        s << " " << id;
    s << " ency " << Utf8(r.m_encyclopaediaText) << " native " << Utf8(r.m_nativeName) << " english "
      << Utf8(r.m_englishName) << " entrance " << r.m_entranceOffset[0] << "," << r.m_entranceOffset[1]
      << " factor " << r.m_importanceFactor << " count " << r.m_attributeCount << " attrs";
    for (const auto& a : r.m_attributes)
        s << " " << a.first << "=" << Utf8(a.second);
    return s.str();
}

// Turns the results into plain strings, so two engines can be compared as a whole and a mismatch
// prints readable records.
std::vector<std::string> DescribeAll(const pz::deque<TLocationData>& results)
{
    std::vector<std::string> out;
    for (const TLocationData& r : results)
        out.push_back(Describe(r));
    return out;
}

// These are running ends into the point list and not sizes: parts of 3 and 2 points read back as 3
// and 5.
std::vector<uint32_t> Parts(const TContour& c) { return std::vector<uint32_t>(c.m_Parts.begin(), c.m_Parts.end()); }
// Plain pairs, because the standard library compares them and the test framework can print them on
// a mismatch.
std::vector<std::pair<int, int>> Points(const TContour& c)
{
    std::vector<std::pair<int, int>> out;
    for (const pz::Vec2<int>& p : c.m_Points)
        out.emplace_back(p.x, p.y);
    return out;
}

// A first item that sends every field of its own.
void FullItem(E& e)
{
    // Positions travel as changes to the item before, so these two are absolute only while this is
    // the first item of a reply. Fields 8 and 16 are left out: 8 has no effect, and 16 would take
    // the geometry from a previous item.
    e.encode(1, 1000);
    e.encode(2, 2000);
    e.encode(3, 77u);
    SearchReplyWriter::Text(e, 4, "Harbour");
    e.encode(5, 7u);
    e.encode(6, 300u);
    e.encode(7, 301u);
    e.encode(9, 150);
    e.encode(10, 9u);
    e.encode(11, 0x41u);
    e.encode(12, 2u);
    e.encode(13, 12u);
    e.encode(14, 13u);
    e.encode(15, 2024u);
    // The box goes out as left, right, bottom, top. Describe therefore shows these four as
    // -10,20,10,-20.
    e.encode(17, -10);
    e.encode(18, 10);
    e.encode(19, -20);
    e.encode(20, 20);
    // The first id needs more than 32 bits, so a decoder that cut ids to 32 would give 2 instead
    // of 4294967298.
    SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{0x100000002ull, 5});
    e.encode(22, -1);
    e.encode(23, 1);
    e.encode(24, -2);
    e.encode(25, 2);
    SearchReplyWriter::Text(e, 26, "Wiki");
    SearchReplyWriter::Text(e, 27, "Hafen");
    SearchReplyWriter::Text(e, 28, "Port");
    e.encode(29, 3);
    e.encode(30, -4);
    // The factor is sent in hundredths: 125 arrives as 1.25.
    e.encode(31, 125);
    // The count limits how many pairs are built from the two lists that follow. With a count of 1,
    // key 8 and text "open" become the single attribute 8=open.
    e.encode(32, 1u);
    SearchReplyWriter::Packed(e, 33, std::vector<uint32_t>{8});
    SearchReplyWriter::Packed(e, 34, std::vector<std::string>{"open"});
}

class SearchReply : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The engine is made after the base set-up and, in TearDown, released before the base
        // tear-down, so its whole life lies inside the platform's. Swapping either pair would let
        // it allocate or free outside that span.
        PlatformTest::SetUp();
        m_Engine.reset(new ReplyEngine());
    }
    void TearDown() override
    {
        m_Engine.reset();
        PlatformTest::TearDown();
    }
    // The reply in one chunk, then the end call; both must succeed.
    void Decode(const std::string& reply)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. The caller runs
        // on, which is why tests check the number of results before they index into them.
        ASSERT_EQ(m_Engine->Feed({reply}), std::vector<bool>{true});
        ASSERT_TRUE(m_Engine->End());
    }
    // Fresh for each test, but kept across several Decode calls within one, which is how the tests
    // send replies one after the other.
    EnginePtr m_Engine;
};

TEST_F(SearchReply, DecodingErrorsFailTheChunkAndEveryLaterOneAndTheEndCallLogsOnceMore)
{
    const std::string good = SearchReplyWriter().Item(FullItem).Bytes();
    // Without its last byte, the end key, the reply is still open and a case can append another
    // record. The appended reply gives up its own opening key through substr(1), so the two read
    // as one reply.
    const std::string withItem = good.substr(0, good.size() - 1);
    // A key holds the wire type in its low three bits and the field number above them. So 0x08 is
    // field 1 as a number, 0x0A is field 1 with a length, and 0x0F is field 1 with type 7. A reply
    // must open with key 3 and close with key 4, which are field 0 with types 3 and 4.
    const struct {
        const char* name;
        std::string reply;
        size_t keptItems; // the items begun, the failing one too
    } cases[] = {
        {"not opened by key 3", std::string("\x08\x01\x04", 3), 0},
        {"opened by a nested key", std::string("\x0A\x00\x04", 3), 0},
        {"a key of wire type 7", withItem + std::string("\x0F\x01", 2), 1},
        {"the error as a text", SearchReplyWriter().Field(1, pz::StringA("x")).Bytes(), 0},
        {"the items as a number", SearchReplyWriter().Field(4, 5u).Bytes(), 0},
        {"an item's position as a text", SearchReplyWriter().Item([](E& e) { SearchReplyWriter::Text(e, 1, "x"); }).Bytes(), 1},
        {"an item's name as a number", withItem + SearchReplyWriter().Item([](E& e) { e.encode(4, 1u); }).Bytes().substr(1), 2},
        {"packed keys as a number", SearchReplyWriter().Item([](E& e) { e.encode(33, 1u); }).Bytes(), 1},
        {"x and y of lengths 5 and 4", withItem + SearchReplyWriter().Contour({5}, {1, 1, 1, 1, 1}, {1, 1, 1, 1}).Bytes().substr(1), 1},
        // Whether they come in the reply's last chunk or in a chunk of their own.
        {"bytes after the end key", good + "x", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr engine(new ReplyEngine());
        qortest::ScopedCaptureLog log;
        // The second chunk is a complete, valid reply, yet it must fail too: after an error the
        // decoder refuses whatever follows and does not start afresh. Only the end call clears
        // that state.
        const std::vector<bool> fed = engine->Feed({c.reply, good});
        EXPECT_EQ(fed, (std::vector<bool>{false, false}));
        EXPECT_EQ(log.Matching(kLine).size(), 2u) << "a line for each failed chunk";
        EXPECT_TRUE(engine->End());
        // Two lines came from the chunks and the third from the end call, which logs again because
        // the reply never completed.
        EXPECT_EQ(log.Matching(kLine).size(), 3u);
        EXPECT_FALSE(engine->HasDecoder());
        EXPECT_EQ(engine->Results().size(), c.keptItems) << "what was decoded stays";
    }
}

TEST_F(SearchReply, TheEndCallOfAnIncompleteReplyOrWithoutDecoderLogsAndAnswersTrue)
{
    // Cutting this reply short is no error in itself, since more bytes could still come. The
    // chunks below therefore all succeed, and the end call is what finds the reply incomplete.
    const std::string reply = SearchReplyWriter().Hint(4096).Item(FullItem).Bytes();
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        size_t lines;
    } cases[] = {
        {"no chunk", {}, 1},
        {"cut before the end key", {reply.substr(0, reply.size() - 1)}, 1},
        {"cut inside the item", {reply.substr(0, reply.size() / 2)}, 1},
        {"whole", {reply}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr engine(new ReplyEngine());
        // The capture starts with each case, so lines logged by an earlier case are not counted
        // again.
        qortest::ScopedCaptureLog log;
        for (bool ok : engine->Feed(c.chunks))
            EXPECT_TRUE(ok);
        EXPECT_TRUE(engine->End());
        EXPECT_EQ(log.Matching(kLine).size(), c.lines);
        EXPECT_FALSE(engine->HasDecoder());
    }
    // An engine without its result holder has nothing to decode into.
    struct Bare : CLocationEngine {};
    // This type is not a ReplyEngine, so EnginePtr cannot hold it and it has to be released by
    // hand at the end of the test.
    CLocationEngine* bare = new Bare();
    qortest::ScopedCaptureLog log;
    // Here the load itself answers false, unlike the end call of an engine that has a holder but
    // no decoder, which logs the same line and answers true.
    EXPECT_FALSE(bare->Load(reinterpret_cast<const uint8*>(reply.data()), static_cast<uint32>(reply.size())));
    EXPECT_EQ(log.Matching(kLine).size(), 1u);
    CLocationEngine::Delete(bare);
}

TEST_F(SearchReply, AReplyStartReplacesTheResultsAndKeepsErrorHintAndContourItDoesNotSend)
{
    // Three leftover records, an error, a hint and a contour stand in for an earlier reply. The
    // reply below sends one item, so a result count of 1 shows that the three were dropped and not
    // added to.
    m_Engine->Results().resize(3);
    m_Engine->Info().m_error = 5;
    m_Engine->Info().m_hint = 6;
    m_Engine->Contour().m_Parts.push_back(1);
    m_Engine->Contour().m_Points.push_back(pz::Vec2<int>(4, 4));
    // Fields of other numbers, in every wire type the codec passes over, and item field 8.
    Decode(SearchReplyWriter()
               .Field(3, 9u)
               .Field(6, pz::StringA("skipped"))
               .Field(99, 1.5)
               .Item([](E& e) {
                   e.encode(1, 1);
                   e.encode(8, 44u);
                   SearchReplyWriter::Text(e, 40, "unknown");
               })
               .Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 1u);
    // A default record with only x set is what the item must equal. Comparing the full
    // descriptions catches a skipped field that leaks into some other member.
    TLocationData expected;
    expected.m_Pos.x = 1;
    EXPECT_EQ(Describe(m_Engine->Results()[0]), Describe(expected)) << "field 8 and unknown ones change nothing";
    EXPECT_EQ(m_Engine->Info().m_error, 5);
    EXPECT_EQ(m_Engine->Info().m_hint, 6u);
    EXPECT_EQ(Parts(m_Engine->Contour()), (std::vector<uint32_t>{1}));

    // A reply without items still empties the results, so the clearing hangs on the start of the
    // reply and not on the first item. The contour point from the top of the test is still there
    // after both replies.
    Decode(SearchReplyWriter().Error(40).Hint(4098).Bytes());
    EXPECT_TRUE(m_Engine->Results().empty());
    EXPECT_EQ(m_Engine->Info().m_error, 40);
    EXPECT_EQ(m_Engine->Info().m_hint, 4098u);
    EXPECT_EQ(Points(m_Engine->Contour()), (std::vector<std::pair<int, int>>{{4, 4}}));
}

TEST_F(SearchReply, EachItemFieldReachesItsMemberInItsForm)
{
    using Check = std::function<void(const TLocationData&)>;
    // Several values are wider than their member to pin down the cut to its low bits: 0x1FF gives
    // a kind of 0xFF, 0x12345 an object type of 0x2345, and 0x10007 a subcategory of 7. Negative
    // values check that the sign survives. Field 31 divides by 100, so 250 becomes 2.5.
    const struct {
        uint32_t field;
        std::function<void(E&)> write;
        Check check;
    } cases[] = {
        {1, [](E& e) { e.encode(1, -5); }, [](const TLocationData& r) { EXPECT_EQ(r.m_Pos.x, -5); }},
        {2, [](E& e) { e.encode(2, -6); }, [](const TLocationData& r) { EXPECT_EQ(r.m_Pos.y, -6); }},
        {3, [](E& e) { e.encode(3, 0xFFFFFFFFu); }, [](const TLocationData& r) { EXPECT_EQ(r.m_mapDataId, 0xFFFFFFFFu); }},
        {4, [](E& e) { SearchReplyWriter::Text(e, 4, "Caf\xC3\xA9"); },
         [](const TLocationData& r) { EXPECT_EQ(Utf8(r.m_Name), "Caf\xC3\xA9"); }},
        {5, [](E& e) { e.encode(5, 0x1FFu); }, [](const TLocationData& r) { EXPECT_EQ(r.m_kind, 0xFF); }},
        {6, [](E& e) { e.encode(6, 0x12345u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_objectType, 0x2345); }},
        {7, [](E& e) { e.encode(7, 0x10007u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_subcategory, 7); }},
        {9, [](E& e) { e.encode(9, -9); }, [](const TLocationData& r) { EXPECT_EQ(r.m_distance, -9); }},
        {10, [](E& e) { e.encode(10, 0x10Au); }, [](const TLocationData& r) { EXPECT_EQ(r.m_importance, 0x0A); }},
        {11, [](E& e) { e.encode(11, 0x80000001u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_mapCode, 0x80000001u); }},
        {12, [](E& e) { e.encode(12, 0x101u); }, [](const TLocationData& r) { EXPECT_EQ(int(r.m_streetSide), 1); }},
        {13, [](E& e) { e.encode(13, 0x10013u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_providerId, 0x13); }},
        {14, [](E& e) { e.encode(14, 14u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_iconId, 14); }},
        {15, [](E& e) { e.encode(15, 15u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_mapVersion, 15u); }},
        {17, [](E& e) { e.encode(17, -17); }, [](const TLocationData& r) { EXPECT_EQ(r.m_boundingBox.left, -17); }},
        {18, [](E& e) { e.encode(18, 18); }, [](const TLocationData& r) { EXPECT_EQ(r.m_boundingBox.right, 18); }},
        {19, [](E& e) { e.encode(19, -19); }, [](const TLocationData& r) { EXPECT_EQ(r.m_boundingBox.bottom, -19); }},
        {20, [](E& e) { e.encode(20, 20); }, [](const TLocationData& r) { EXPECT_EQ(r.m_boundingBox.top, 20); }},
        {21, [](E& e) { SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{1ull << 40, 3}); },
         [](const TLocationData& r) {
             // The ids are copied into a standard vector for the comparison. 1 << 40 does not fit
             // in 32 bits, so a narrowed id would show up as 0.
             EXPECT_EQ(std::vector<uint64>(r.m_contourIds.begin(), r.m_contourIds.end()),
                       (std::vector<uint64>{1ull << 40, 3}));
         }},
        {22, [](E& e) { e.encode(22, -22); }, [](const TLocationData& r) { EXPECT_EQ(r.m_auxBoundingBox.left, -22); }},
        {23, [](E& e) { e.encode(23, 23); }, [](const TLocationData& r) { EXPECT_EQ(r.m_auxBoundingBox.right, 23); }},
        {24, [](E& e) { e.encode(24, -24); }, [](const TLocationData& r) { EXPECT_EQ(r.m_auxBoundingBox.bottom, -24); }},
        {25, [](E& e) { e.encode(25, 25); }, [](const TLocationData& r) { EXPECT_EQ(r.m_auxBoundingBox.top, 25); }},
        {26, [](E& e) { SearchReplyWriter::Text(e, 26, "wiki"); },
         [](const TLocationData& r) { EXPECT_EQ(Utf8(r.m_encyclopaediaText), "wiki"); }},
        {27, [](E& e) { SearchReplyWriter::Text(e, 27, "nat"); }, [](const TLocationData& r) { EXPECT_EQ(Utf8(r.m_nativeName), "nat"); }},
        {28, [](E& e) { SearchReplyWriter::Text(e, 28, "eng"); }, [](const TLocationData& r) { EXPECT_EQ(Utf8(r.m_englishName), "eng"); }},
        {29, [](E& e) { e.encode(29, -29); }, [](const TLocationData& r) { EXPECT_EQ(r.m_entranceOffset[0], -29); }},
        {30, [](E& e) { e.encode(30, 30); }, [](const TLocationData& r) { EXPECT_EQ(r.m_entranceOffset[1], 30); }},
        {31, [](E& e) { e.encode(31, 250); }, [](const TLocationData& r) { EXPECT_DOUBLE_EQ(r.m_importanceFactor, 2.5); }},
        {32, [](E& e) { e.encode(32, 0x10005u); }, [](const TLocationData& r) { EXPECT_EQ(r.m_attributeCount, 5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // A new engine for each field, so a value left by the previous case cannot make this one
        // pass.
        EnginePtr engine(new ReplyEngine());
        // One item carrying one field. As the first item of its reply it has nothing before it, so
        // positions 1 and 2 read back exactly as written.
        const std::string reply = SearchReplyWriter().Item(c.write).Bytes();
        ASSERT_EQ(engine->Feed({reply}), std::vector<bool>{true});
        ASSERT_EQ(engine->Results().size(), 1u);
        c.check(engine->Results()[0]);
    }
}

TEST_F(SearchReply, PositionsAreChangesToThePreviousItemWrappingIn32Bits)
{
    // The third item sends a change of 0 for x, which must leave x at 1005. The fourth adds the
    // extreme values, which pushes both coordinates past the signed range.
    Decode(SearchReplyWriter()
               .Item([](E& e) { e.encode(1, 1000); e.encode(2, 2000); })
               .Item([](E& e) { e.encode(1, 5); e.encode(2, -5); })
               .Item([](E& e) { e.encode(1, 0); e.encode(2, 10); })
               .Item([](E& e) { e.encode(1, INT_MAX); e.encode(2, INT_MIN); })
               .Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 4u);
    // The last pair is added up unsigned because signed overflow is undefined in C++. 1005 +
    // 2147483647 wraps to -2147482644, and 2005 + 2147483648 wraps to -2147481643.
    const std::vector<std::pair<int, int>> expected = {
        {1000, 2000}, {1005, 1995}, {1005, 2005}, {int(1005u + uint32(INT_MAX)), int(2005u + uint32(INT_MIN))}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::make_pair(m_Engine->Results()[i].m_Pos.x, m_Engine->Results()[i].m_Pos.y), expected[i]) << i;
}

TEST_F(SearchReply, ALaterItemWithoutAPositionFieldKeepsThatCoordinate)
{
    Decode(SearchReplyWriter()
               .Item([](E& e) { e.encode(1, 1000); e.encode(2, 2000); })
               .Item([](E& e) { e.encode(2, 7); })
               .Item([](E& e) { e.encode(1, -3); })
               .Item([](E& e) { e.encode(5, 1u); })
               .Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 4u);
    // An absent field counts as a change of 0. From 1000,2000 the second item moves y by 7, the
    // third moves x by -3, and the last sends no position at all and stays at 997,2007.
    const std::vector<std::pair<int, int>> expected = {{1000, 2000}, {1000, 2007}, {997, 2007}, {997, 2007}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::make_pair(m_Engine->Results()[i].m_Pos.x, m_Engine->Results()[i].m_Pos.y), expected[i]) << i;
}

TEST_F(SearchReply, ALaterItemStartsAsTheOneBeforeWithoutItsTextsBoxIdsAttributesAndEntrance)
{
    // Three items in a chain: a full one, one with little more than a name, and one that asks for
    // the previous geometry while also sending its own. The third therefore copies from the
    // second, whose box and ids are empty, and not from the first.
    Decode(SearchReplyWriter()
               .Item(FullItem)
               .Item([](E& e) {
                   e.encode(1, 1); e.encode(2, 2);
                   SearchReplyWriter::Text(e, 4, "Pier");
               })
               .Item([](E& e) {
                   e.encode(1, 1); e.encode(2, 2);
                   e.encode(15, 99u);
                   e.encode(16, 1u);
                   e.encode(17, 555);
                   SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{9});
                   e.encode(22, 666);
               })
               .Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 3u);
    const TLocationData& first = m_Engine->Results()[0];
    // The numbers show the conversions: code 0x41 prints as 65, the first id as 4294967298, and
    // factor 125 as 1.25.
    EXPECT_EQ(Describe(first), "pos 1000,2000 data 77 name Harbour kind 7 type 300 sub 301 dist 150 imp 9 code 65 "
                               "side 2 provider 12 icon 13 version 2024 box -10,20,10,-20 aux -1,2,1,-2 ids "
                               "4294967298 5 ency Wiki native Hafen english Port entrance 3,-4 factor 1.25 count 1 "
                               "attrs 8=open");
    // Fields 1, 2 and 4 only: the first item's kind, type, distance, provider and version; no
    // encyclopaedia text and an all-0 box.
    EXPECT_EQ(Describe(m_Engine->Results()[1]),
              "pos 1001,2002 data 77 name Pier kind 7 type 300 sub 301 dist 150 imp 9 code 65 side 2 provider 12 "
              "icon 13 version 2024 box 0,0,0,0 aux -1,2,1,-2 ids ency  native  english  entrance 0,0 factor 0 count "
              "0 attrs");
    // No name: the one before's; same geometry: its box, auxiliary box and ids over its own; its
    // own map version ignored.
    EXPECT_EQ(Describe(m_Engine->Results()[2]),
              "pos 1002,2004 data 77 name Pier kind 7 type 300 sub 301 dist 150 imp 9 code 65 side 2 provider 12 "
              "icon 13 version 2024 box 0,0,0,0 aux -1,2,1,-2 ids ency  native  english  entrance 0,0 factor 0 count "
              "0 attrs");
}

TEST_F(SearchReply, SameGeometryTakesThePreviousBoxAuxiliaryBoxAndContourIds)
{
    // Here the item before has real geometry, so copying it can be told apart from merely clearing
    // it. The item's own fields come after field 16 in the reply and still lose, so the flag wins
    // over values that arrive later.
    Decode(SearchReplyWriter()
               .Item(FullItem)
               .Item([](E& e) {
                   e.encode(16, 1u);
                   e.encode(17, 555);
                   e.encode(23, 666);
                   SearchReplyWriter::Packed(e, 21, std::vector<uint64_t>{9});
               })
               .Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 2u);
    const TLocationData& second = m_Engine->Results()[1];
    // -10 in place of the 555 sent, and below it an auxiliary right edge of 1 in place of 666. The
    // ids are the first item's two, not the 9.
    EXPECT_EQ(second.m_boundingBox.left, -10);
    EXPECT_EQ(second.m_boundingBox.top, 20);
    EXPECT_EQ(second.m_auxBoundingBox.right, 1);
    EXPECT_EQ(std::vector<uint64>(second.m_contourIds.begin(), second.m_contourIds.end()),
              (std::vector<uint64>{0x100000002ull, 5}));
}

TEST_F(SearchReply, AttributesPairKeysAndTextsUpToTheCount)
{
    // The pairs built are bounded by the count and by the shorter list: count 3 with two keys and
    // two texts gives two pairs. The stored count remains the number sent, so it can be larger
    // than the number of attributes.
    const struct {
        const char* name;
        uint32_t count;
        std::vector<uint32_t> keys;
        std::vector<std::string> texts;
        std::string attributes;
    } cases[] = {
        {"two of each", 2, {4, 5}, {"a", "b"}, "count 2 attrs 4=a 5=b"},
        {"count above the lists", 3, {4, 5}, {"a", "b"}, "count 3 attrs 4=a 5=b"},
        {"fewer texts", 2, {4, 5}, {"a"}, "count 2 attrs 4=a"},
        {"count 0", 0, {4, 5}, {"a", "b"}, "count 0 attrs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr engine(new ReplyEngine());
        const std::string reply = SearchReplyWriter()
                                      .Item([&](E& e) {
                                          e.encode(32, c.count);
                                          SearchReplyWriter::Packed(e, 33, c.keys);
                                          SearchReplyWriter::Packed(e, 34, c.texts);
                                      })
                                      .Item([](E& e) { e.encode(32, 2u); })
                                      .Item([](E& e) {
                                          e.encode(32, 1u);
                                          SearchReplyWriter::Packed(e, 33, std::vector<uint32_t>{6});
                                          SearchReplyWriter::Packed(e, 34, std::vector<std::string>{"c"});
                                      })
                                      .Bytes();
        ASSERT_EQ(engine->Feed({reply}), std::vector<bool>{true});
        ASSERT_EQ(engine->Results().size(), 3u);
        const std::string first = Describe(engine->Results()[0]);
        // Only the tail from "count" on is compared, which leaves out the members that this test
        // does not set.
        EXPECT_EQ(first.substr(first.find("count")), c.attributes);
        const std::string second = Describe(engine->Results()[1]);
        EXPECT_EQ(second.substr(second.find("count")), "count 2 attrs") << "an item's lists never reach the next";
        const std::string third = Describe(engine->Results()[2]);
        // Key 6 must pair with "c" here. Lists that kept growing from item to item would pair the
        // first item's leftovers instead.
        EXPECT_EQ(third.substr(third.find("count")), "count 1 attrs 6=c");
    }
}

TEST_F(SearchReply, TheContourSumsPartsAndBuildsPointsFromChanges)
{
    // Sizes 3 and 2 become ends 3 and 5. The x changes 10, 1, 1, -5, 0 add up to 10, 11, 12, 7, 7
    // and the y changes 20, 0, 1, 0, 2 to 20, 20, 21, 21, 23. The second part goes on from the
    // last point of the first and does not start again at 0.
    Decode(SearchReplyWriter().Contour({3, 2}, {10, 1, 1, -5, 0}, {20, 0, 1, 0, 2}).Bytes());
    EXPECT_EQ(Parts(m_Engine->Contour()), (std::vector<uint32_t>{3, 5}));
    EXPECT_EQ(Points(m_Engine->Contour()),
              (std::vector<std::pair<int, int>>{{10, 20}, {11, 20}, {12, 21}, {7, 21}, {7, 23}}));
}

TEST_F(SearchReply, ContourPartsThatDoNotEndOnThePointsFailTheReply)
{
    // Three points every time, so the sizes must add up to exactly 3 for the contour to be
    // accepted.
    const auto contour = [](const std::vector<uint32_t>& parts) {
        return SearchReplyWriter().Contour(parts, {1, 1, 1}, {2, 2, 2}).Bytes();
    };
    // Sizes 2, 2 end at 4, past the three points, and 1, 1 end at 2, short of them. In 32 bits
    // 0xFFFFFFFF + 4 wraps round to 3, which equals the number of points, so a look at the last
    // end alone would let it through.
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"an end past the points", contour({2, 2})},
        {"a last end short of the points", contour({1, 1})},
        {"an end overflowing 32 bits", contour({0xFFFFFFFFu, 4})},
        {"no parts for points", contour({})},
        {"a bad field after the sizes", SearchReplyWriter()
                                            .Nested(5,
                                                    [](E& e) {
                                                        // The sizes decode well before field 2 turns out to
                                                        // be a number instead of a packed list. That leaves
                                                        // a moment with ends but no points, which the check
                                                        // after the end call covers.
                                                        SearchReplyWriter::Packed(e, 1, std::vector<uint32_t>{3});
                                                        e.encode(2, 5);
                                                    })
                                            .Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnginePtr engine(new ReplyEngine());
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(engine->Feed({c.reply}), std::vector<bool>{false});
        EXPECT_EQ(log.Matching(kLine).size(), 1u);
        EXPECT_TRUE(engine->End());
        const TContour& contour = engine->Contour();
        // A failed contour may leave points or nothing at all; the rule tested is that no end lies
        // beyond the point list.
        for (const uint32 end : contour.m_Parts)
            EXPECT_LE(end, contour.m_Points.size()) << "no caller indexes points past the list";
    }
    // Cut inside the record, the reply leaves no ends without points either.
    EnginePtr engine(new ReplyEngine());
    // Whole, this contour would be valid, with one part ending on its three points. The chunk
    // succeeds because a cut is not yet an error, and the end call then closes the reply with no
    // part left behind.
    const std::string reply = contour({3});
    ASSERT_EQ(engine->Feed({reply.substr(0, 6)}), std::vector<bool>{true});
    EXPECT_TRUE(engine->End());
    EXPECT_TRUE(engine->Contour().m_Parts.empty());
}

TEST_F(SearchReply, AReplyWithAContourReplacesTheContourAndOneWithoutKeepsIt)
{
    // Leaves two parts and five points, more points than the next contour has, so leftovers would
    // show in the comparison.
    Decode(SearchReplyWriter().Contour({3, 2}, {10, 1, 1, -5, 0}, {20, 0, 1, 0, 2}).Bytes());
    Decode(SearchReplyWriter().Contour({1, 1}, {1, 1}, {2, 2}).Bytes());
    EXPECT_EQ(Parts(m_Engine->Contour()), (std::vector<uint32_t>{1, 2}));
    // The first point is 1,2 and not 8,25: the changes start from 0 again and not from the
    // previous contour's last point 7,23.
    EXPECT_EQ(Points(m_Engine->Contour()), (std::vector<std::pair<int, int>>{{1, 2}, {2, 4}}));
    Decode(SearchReplyWriter().Item(FullItem).Bytes());
    EXPECT_EQ(Parts(m_Engine->Contour()), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(m_Engine->Contour().m_Points.size(), 2u);
}

TEST_F(SearchReply, AnyChunkingDecodesAsTheWholeReply)
{
    // The values need several bytes each, such as -300000, 70000 and the multi-byte characters, so
    // that cuts fall inside numbers and texts as well as between fields. The empty text in the
    // list must keep its place, or the keys after it would pair wrongly.
    const struct {
        const char* name;
        std::string reply;
    } cases[] = {
        {"items and contour", SearchReplyWriter()
                                  .Error(3)
                                  .Hint(4096)
                                  .Item(FullItem)
                                  .Item([](E& e) {
                                      e.encode(1, -300000); e.encode(2, 70000);
                                      SearchReplyWriter::Text(e, 4, "\xE6\xB8\xAF Long name past one byte");
                                      e.encode(16, 1u);
                                      e.encode(31, 250);
                                  })
                                  .Contour({3, 2}, {10, 1, 1, -5, 100000}, {20, 0, 1, 0, -2})
                                  .Bytes()},
        {"attributes", SearchReplyWriter()
                           .Item([](E& e) {
                               e.encode(32, 3u);
                               SearchReplyWriter::Packed(e, 33, std::vector<uint32_t>{1, 300, 70000});
                               SearchReplyWriter::Packed(e, 34, std::vector<std::string>{"x", "", "\xC3\xA9t\xC3\xA9"});
                           })
                           .Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply decoded in one chunk is the reference for the chunkings below. This test shows
        // only that cutting changes nothing; the values themselves are checked by the other tests.
        EnginePtr whole(new ReplyEngine());
        ASSERT_EQ(whole->Feed({c.reply}), std::vector<bool>{true});
        const std::vector<std::string> records = DescribeAll(whole->Results());
        // Guards the comparisons that follow, since two empty result lists would also be equal.
        ASSERT_FALSE(records.empty());
        for (const std::vector<std::string>& chunks : qortest::ChunkingsOf(c.reply)) {
            EnginePtr engine(new ReplyEngine());
            // A chunk that ends in the middle of a value must still answer true, because the
            // decoder holds its state until the next one.
            for (bool ok : engine->Feed(chunks))
                ASSERT_TRUE(ok) << chunks.size() << " chunks, first " << chunks[0].size();
            ASSERT_EQ(DescribeAll(engine->Results()), records) << chunks.size() << " chunks, first " << chunks[0].size();
            ASSERT_EQ(Parts(engine->Contour()), Parts(whole->Contour()));
            ASSERT_EQ(Points(engine->Contour()), Points(whole->Contour()));
            ASSERT_EQ(engine->Info().m_error, whole->Info().m_error);
            ASSERT_EQ(engine->Info().m_hint, whole->Info().m_hint);
        }
    }
}

TEST_F(SearchReply, ASecondReplyEmptiesTheResultsAndKeepsErrorAndHintItDoesNotSend)
{
    // The last item ends at x 1001. If the next reply carried on from it, its first item would
    // read 1006 and not 5.
    Decode(SearchReplyWriter().Error(7).Hint(4096).Item(FullItem).Item([](E& e) { e.encode(1, 1); }).Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 2u);
    Decode(SearchReplyWriter().Item([](E& e) { e.encode(1, 5); e.encode(2, 6); }).Bytes());
    ASSERT_EQ(m_Engine->Results().size(), 1u);
    EXPECT_EQ(m_Engine->Results()[0].m_Pos.x, 5) << "the second reply's first item is written against nothing";
    EXPECT_EQ(m_Engine->Info().m_error, 7);
    EXPECT_EQ(m_Engine->Info().m_hint, 4096u);
    // The hint is replaced because this reply sends one, while the error remains 7 from two
    // replies earlier.
    Decode(SearchReplyWriter().Hint(4098).Bytes());
    EXPECT_EQ(m_Engine->Info().m_error, 7);
    EXPECT_EQ(m_Engine->Info().m_hint, 4098u);
}

TEST_F(SearchReply, MemoryRunningOutFailsTheReplyWithTheLogLine)
{
    const std::string reply =
        SearchReplyWriter().Item(FullItem).Item(FullItem).Contour({3, 2}, {10, 1, 1, -5, 0}, {20, 0, 1, 0, 2}).Bytes();
    // Decoded with the heap working normally, as the reference for the run that gets through.
    EnginePtr whole(new ReplyEngine());
    ASSERT_EQ(whole->Feed({reply}), std::vector<bool>{true});
    const std::vector<std::string> records = DescribeAll(whole->Results());
    // The heap refuses every request from the skip-th on: the reply either fails, logged, or is
    // decoded whole.
    bool decoded = false;
    // Each round lets one more request succeed, so the failure moves step by step through the
    // decoding until a reply comes out whole. The limit of 400 only keeps the loop finite; the
    // check after it fails if no round got that far.
    for (uint64 skip = 0; skip < 400 && !decoded; ++skip) {
        SCOPED_TRACE(skip);
        EnginePtr engine(new ReplyEngine());
        qortest::ScopedCaptureLog log;
        pz::MemMgr::PFaultPlan plan;
        plan.skip = skip;
        // The plan covers the Feed call alone. The engine and the log capture exist before it, and
        // it is taken away before the checks, which need memory themselves, and before the local
        // plan goes out of scope.
        pz::MemMgr::SetFaultPlan(&plan);
        const bool ok = engine->Feed({reply})[0];
        pz::MemMgr::SetFaultPlan(nullptr);
        // Counted before the end call, because ending a failed reply logs one more line.
        EXPECT_EQ(log.Matching(kLine).size(), ok ? 0u : 1u);
        EXPECT_TRUE(engine->End());
        if (ok) {
            EXPECT_EQ(DescribeAll(engine->Results()), records);
            decoded = true;
        }
        // Running out of memory between the parts and the points must not leave ends that point
        // past the list, whether the reply failed or not.
        for (const uint32 end : engine->Contour().m_Parts)
            EXPECT_LE(end, engine->Contour().m_Points.size());
    }
    EXPECT_TRUE(decoded);
}

TEST_F(SearchReply, ACalculationErrorDropsTheDecoderAndDefaultsClearsTheResults)
{
    const std::string reply = SearchReplyWriter().Item(FullItem).Bytes();
    // Five bytes begin the reply and leave it unfinished, so a decoder is in use when the error
    // comes in.
    ASSERT_EQ(m_Engine->Feed({reply.substr(0, 5)}), std::vector<bool>{true});
    ASSERT_TRUE(m_Engine->HasDecoder());
    m_Engine->SetSearchCalculationError(12);
    EXPECT_FALSE(m_Engine->HasDecoder());
    EXPECT_EQ(m_Engine->GetError(), 12);
    // A decoder left at the engine's end goes with it (the leak check of the sanitizer builds).
    ASSERT_EQ(m_Engine->Feed({reply.substr(0, 5)}), std::vector<bool>{true});
    // The rest completes the item although an earlier attempt was broken off: with the old decoder
    // gone, the five bytes before this line began a new reply.
    ASSERT_EQ(m_Engine->Feed({reply.substr(5)}), std::vector<bool>{true});
    ASSERT_EQ(m_Engine->Results().size(), 1u);
    m_Engine->Defaults();
    EXPECT_TRUE(m_Engine->Results().empty());
    // The destructor frees a decoder the reply left (measured after a first round, which may leave
    // the heap's own pools grown).
    long before = 0;
    for (int round = 0; round < 2; ++round) {
        // Read anew in each round, so the comparison after the loop uses the second round's
        // figure. The engine goes out of scope at the end of the round with its reply unfinished
        // and no end call made, which leaves the freeing to its destructor.
        before = Mem()->GetCurrentAllocSize();
        EnginePtr engine(new ReplyEngine());
        ASSERT_EQ(engine->Feed({reply.substr(0, 5)}), std::vector<bool>{true});
    }
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), before);
}

} // namespace OffboardProcessing_test
} // namespace
