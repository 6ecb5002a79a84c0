/*
 * Builds route answers as bytes, either from JSON through the payload writer or from written-out
 * hex, feeds them to the route serializer and checks the route state that results. A test hands
 * its bytes to Whole or Feed, then reads the decoded links back through Links and compares the
 * text that LinkText or Dump makes of them. The state and the serializer live through a whole
 * test, so a second answer meets what the first left behind unless Reset comes between. Inside one
 * answer a decoding context carries region, names, surface, point and a register of links by UUID
 * from link to link, which is why many tests put two or three links in a fixed order. Chunks need
 * a begun message, and EndDeserialize tells a message that stopped halfway from one that is
 * complete. The last test covers the writer alone.
 */
#include "support/CaptureLog.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RouteAnswerTest.h"
#include "support/RouteStateSupport.h"
#include <Engine/Navigation/RouteSerializer.h>
#include <PayloadWriter/PayloadBytes.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/RouteAnswerWriter.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteSerializer_test {

using qortest::PlatformTest;

// Expects two hex digits and one separator for each byte, so "03 08 " gives the two bytes 3 and 8.
// The last separator may be missing, and an empty text gives an empty string. Digits that are not
// hex make std::stoi throw.
std::string Hex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        out.push_back(char(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

using qortest::RouteAnswer;

// A route answer of one route, one element, whose links are the given route link records.
std::string OneRoute(const std::string& linksJson, const std::string& extra = "")
{
    // The extra text goes in directly after the closing brace of the first route and inside the
    // routes array, so it must bring its own leading comma, as in ", {...}". Empty, it leaves an
    // answer of exactly one route.
    return RouteAnswer(R"({"record": "routeanswer", "state": 2, "waypoints": {"waypoints": [{}, {}]},)"
                       R"( "routes": {"error": 0, "routes": [{"description": {)"
                       R"("segments": [{"departure": 0, "destination": 1, "elements": [{"links": [)" +
                  linksJson + "]}]}]}}" + extra + "]}}");
}

// The helpers turn decoded objects into plain text, so that one string comparison covers many
// attributes and a failure prints both sides.
class RouteSerializerTest : public qortest::RouteAnswerTest {
protected:
    // Route links in answer order over every route, segment and element.
    std::vector<const CRDRouteLink*> Links()
    {
        // The pointers are borrowed from the routes of the current state. They dangle once those
        // routes are released, so a test calls this again after each new answer instead of keeping
        // the result.
        std::vector<const CRDRouteLink*> out;
        for (size_t r = 0; r < Collection().GetRoutes().size(); ++r)
            for (const auto& s : Description(r).GetSegments())
                for (const auto& e : s->GetRouteElements())
                    for (const auto& l : e->GetRouteLinks())
                        out.push_back(static_cast<const CRDRouteLink*>(l.get()));
        return out;
    }
    // Everything decoded, as text: the same text is the same state.
    std::string Dump()
    {
        std::ostringstream o;
        // State, error and timestamp come first, so two decodings with equal links but a different
        // outcome still give different texts.
        o << "state " << m_state->GetState() << " error " << m_state->GetError() << " ts "
          << Collection().GetTimestamp().GetTime() << "\n";
        for (size_t r = 0; r < Collection().GetRoutes().size(); ++r) {
            o << "route " << r << " segments " << Description(r).GetSegments().size() << "\n";
            for (const auto& s : Description(r).GetSegments())
                for (const auto& e : s->GetRouteElements()) {
                    // The cast is unchecked and relies on the decoder making its elements of this
                    // type; Links does the same for route links.
                    const CRDRouteElement& el = static_cast<const CRDRouteElement&>(*e);
                    o << " element names";
                    // Names of an element go in as length and kind, not as characters. "A 7" of
                    // kind 3 gives "3/3".
                    for (const auto& n : el.m_guidance.m_attributes.m_names)
                        o << " " << n.m_strName.GetLength() << "/" << n.m_uiKind;
                    o << "\n";
                }
        }
        for (const CRDRouteLink* l : Links())
            o << LinkText(*l) << "\n";
        return o.str();
    }
    static std::string TdText(const CRDTimeDistance& t)
    {
        // Large enough for the longest text: a validity flag of at most 11 characters, a colon,
        // six numbers of up to ten digits, five commas and the terminator make 78 characters.
        char b[128];
        std::snprintf(b, sizeof b, "%d:%u,%u,%u,%u,%u,%u", int(t.m_bValid), t.m_nUnrestrictedTimeS, t.m_nUnrestrictedDistanceM,
                      t.m_nRestrictedBeginTimeS, t.m_nRestrictedBeginDistanceM, t.m_nRestrictedEndTimeS,
                      t.m_nRestrictedEndDistanceM);
        return b;
    }
    // Tests search this text for whole pieces such as " ds 1 modes 0 flags ", so the order, the
    // labels and the single spaces are part of what they check. A new attribute placed between
    // existing ones breaks those searches, and the exact text in the golden link test as well.
    static std::string LinkText(const CRDRouteLink& l)
    {
        // The flags print as fourteen digits without a gap, twelve from the attributes and then
        // the inverse and recalculation marks of the link itself. FlagWordSetsEachAttribute
        // addresses them by position 0 to 13, so their order here must match its table.
        const CRDRouteLinkAttributes& a = l.m_attributes;
        std::ostringstream o;
        o << "uuid " << l.m_uuid << " tc " << l.m_turnCost << " im " << int(l.m_intermediate) << " next "
          << TdText(l.m_nextRouteElementTD) << " td " << TdText(l.m_timeDistance) << " class " << a.m_eClass << " speed "
          << a.m_dSpeedMS << " limit " << a.GetSpeedLimitMS(pz::Time::PDateTime()) << " cond "
          << (a.GetConditionalSpeeds() ? a.GetConditionalSpeeds()->size() : 0) << " region " << a.GetRegion()
          << " surface " << int32(a.m_nSurfaceType) << " ds " << a.m_eDriveSide << " modes " << a.m_nRestrictedAccess
          << " flags " << a.m_bNoUturn << a.m_bOneWay << a.m_bMultiLane << a.m_bJoinedLink << a.m_bPartOfIntersection
          << a.m_bRestrictedAccess << a.m_bMultiply << a.m_bRamp << a.m_bTunnel << a.m_bBridge << a.m_bTollway
          << a.m_bCircular << l.m_inverse << l.m_recalculationAllowed << " type " << l.m_linkType << " colors "
          << l.m_customFillColor << "/" << l.m_customOutlineColor << " box " << l.m_envelope.left << ","
          << l.m_envelope.top << "," << l.m_envelope.right << "," << l.m_envelope.bottom << " names";
        for (const auto& n : a.m_names)
            o << " [" << n.m_strName.GetLength() << "," << n.m_strPhoneme.GetLength() << "," << n.m_uiKind << ","
              << int(n.m_ucPriority) << "]";
        o << " points";
        for (const ICoordinate* p : l.m_geometryRaw)
            o << " " << p->Vec2iN().x << "," << p->Vec2iN().y << (p->HasAltitude() ? "@" + std::to_string(p->GetAltitude()) : "");
        return o.str();
    }

};

// ---- The frame and the top-level message ----

TEST_F(RouteSerializerTest, FrameOfTheTopLevelMessage)
{
    // A key is the field number times eight plus the wire type: 4a is field 9 with type 2 and can
    // be skipped over its length, while 4e is field 9 with type 6, whose length is unknown. The
    // top-level message is framed by the keys 03 and 04.
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
        uint32 state;
    } cases[] = {
        {"empty message", Hex("03 04 "), true, 0},
        {"pipeline state", Hex("03 08 05 04 "), true, 5},
        {"first byte not a start key", Hex("05 "), false, 7},
        {"unknown field 9, bytes", Hex("03 4a 02 aa bb 08 06 04 "), true, 6},
        {"unknown field 9, wire type 6", Hex("03 4e 08 06 04 "), false, 0},
        {"end key of another field number", Hex("03 08 03 0c "), true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // The 7 shows whether the decoder touched the state. A start key sets it back to 0, as the
        // empty message and the wire type 6 case expect, while a refused first byte leaves the 7
        // in place.
        m_state->m_state = 7;
        Collection().m_routes.push_back(pz::make_shared<CBaseRoute>());
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Whole(c.bytes), c.accepted);
        EXPECT_EQ(m_state->GetState(), c.state);
        // The collection record never came: the routes stay.
        EXPECT_EQ(Collection().GetRoutes().size(), 1u);
        // Both sides are booleans: a refused message must give exactly one routing entry that
        // carries the error text, and an accepted one must not.
        EXPECT_EQ(log.Matching("<Routing><").size() == 1 && !log.Matching("Err decoding state vector !").empty(),
                  !c.accepted);
        if (!c.accepted) {
            // A failed decoder refuses every later chunk, a good message included.
            EXPECT_FALSE(Whole(Hex("03 04 ")));
            // The failed message is over at this point, so ending it succeeds; the failure was
            // returned by the chunk itself.
            EXPECT_TRUE(m_serializer->EndDeserialize());
        }
    }
}

TEST_F(RouteSerializerTest, BytesAfterTheEndKeyAreNotReadAndTheNextChunkStartsAMessage)
{
    // The three ff bytes after the end key would be an invalid message of their own. The chunk
    // still succeeds, and the next call shows that they were dropped rather than kept for later.
    EXPECT_TRUE(Whole(Hex("03 08 05 04 ff ff ff ")));
    EXPECT_EQ(m_state->GetState(), 5u);
    EXPECT_TRUE(Whole(Hex("03 08 09 04 ")));
    EXPECT_EQ(m_state->GetState(), 9u);
    // A new message must start with the start key again.
    EXPECT_FALSE(Whole(Hex("08 01 ")));
}

TEST_F(RouteSerializerTest, SecondBeginKeepsTheDecoderAndTheContext)
{
    // The cut at offset 2 parts the key 08 from its value 05, so the decoder has to remember a
    // half-read field between two calls.
    EXPECT_EQ(Feed(Hex("03 08 05 04 "), {2}), (std::vector<bool>{true, true}));
    EXPECT_EQ(m_state->GetState(), 5u);
    EXPECT_TRUE(m_serializer->EndDeserialize());

    // The context of a link decoded in a first chunk serves the link of a later chunk.
    const std::string body = OneRoute(R"({"packed": {"uuid": 4, "bits": [20], "points": [[3, 4]]}},)"
                                      R"({"packed": {"uuid": 4, "bits": [9]}})");
    // The cut lies six bytes before the end of the answer. Bit 9 makes the second link a repeat of
    // UUID 4 that brings no points, so its 3,4 can come only from the first link, through the
    // register.
    const size_t cut = body.size() - 6;
    EXPECT_EQ(Feed(body, {cut}), (std::vector<bool>{true, true}));
    ASSERT_EQ(Links().size(), 2u);
    EXPECT_EQ(LinkText(*Links()[1]).substr(LinkText(*Links()[1]).find(" points")), " points 3,4");
}

TEST_F(RouteSerializerTest, EndDeserializeInEveryState)
{
    // Idle.
    EXPECT_TRUE(m_serializer->EndDeserialize());
    // After a complete message.
    EXPECT_TRUE(Whole(Hex("03 08 01 04 ")));
    // Ends the finished message and leaves the serializer idle, so the bad byte that follows is
    // the first of a new message.
    EXPECT_TRUE(m_serializer->EndDeserialize());
    // After a failure: the failure was already reported.
    EXPECT_FALSE(Whole(Hex("07 ")));
    // True although the message failed, unlike the cut body in CutBodyEndsWithTheUnfinishedError,
    // where every chunk was accepted and the end is the first place to report the error.
    EXPECT_TRUE(m_serializer->EndDeserialize());
    // Idle again, and a null chunk while idle.
    EXPECT_FALSE(m_serializer->Deserialize(reinterpret_cast<const uint8*>("\x03"), 1));
    // The chunk before was refused because no message had been begun. It must not start one
    // either, or the lone start key would count as an unfinished message here.
    EXPECT_TRUE(m_serializer->EndDeserialize());
}

TEST_F(RouteSerializerTest, NullDataIsNothingToDecode)
{
    ASSERT_TRUE(m_serializer->BeginDeserialize(m_state));
    // A null pointer counts as an empty chunk whatever length comes with it: the twelve bytes are
    // neither read nor skipped, and the next chunk still begins with the start key.
    EXPECT_TRUE(m_serializer->Deserialize(nullptr, 12));
    EXPECT_TRUE(m_serializer->Deserialize(reinterpret_cast<const uint8*>("\x03\x08\x04\x04"), 4));
    EXPECT_EQ(m_state->GetState(), 4u);
}

TEST_F(RouteSerializerTest, BeginWithoutAStateFails)
{
    pz::shared_ptr<TRouteStateVector> none;
    // The refused begin leaves the serializer idle, so a complete and valid message is refused
    // after it.
    EXPECT_FALSE(m_serializer->BeginDeserialize(none));
    EXPECT_FALSE(m_serializer->Deserialize(reinterpret_cast<const uint8*>("\x03\x04"), 2));
}

TEST_F(RouteSerializerTest, SerializeWritesNothing)
{
    pz::BinMem out;
    // One byte is put in first, so that a size of 1 afterwards rules out both an appended byte and
    // a cleared buffer.
    out.Write(uint8(0x42));
    EXPECT_FALSE(m_serializer->Serialize(m_state, out));
    EXPECT_EQ(out.GetSize(), 1);
    EXPECT_EQ(Serializer().GetProtocolVersion(), IRouteSerializer::eProtocolVersion4);
}

// A body cut before its end key is not a route: the error of a refused chunk.
TEST_F(RouteSerializerTest, CutBodyEndsWithTheUnfinishedError)
{
    const std::string body = OneRoute(R"({"packed": {"uuid": 4, "bits": [20], "points": [[3, 4]]}})");
    // Only the final end key is missing. The chunk is accepted because more could follow, and the
    // route and the error 0 are already visible in the state; only EndDeserialize can tell that
    // nothing more came.
    EXPECT_TRUE(Whole(body.substr(0, body.size() - 1)));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_EQ(Collection().GetRoutes().size(), 1u);
    EXPECT_FALSE(m_serializer->EndDeserialize());
    EXPECT_EQ(m_state->GetError(), TRouteStateVector::kErrCalculationUnfinished);

    Reset();
    EXPECT_TRUE(Whole(body));
    EXPECT_TRUE(m_serializer->EndDeserialize());
    EXPECT_EQ(m_state->GetError(), 0);
}

TEST_F(RouteSerializerTest, ServiceCancellationReadsAsOnlineCancellationAfterEveryChunk)
{
    const std::string body = RouteAnswer(R"({"record": "routeanswer", "routes": {"error": 11, "timestamp": 1234}})");
    // Each byte is a chunk of its own and the state is looked at after each one, so error 11 may
    // not show even briefly between reading the field and replacing it by 39.
    for (size_t i = 0; i < body.size(); ++i) {
        EXPECT_TRUE(Feed(body.substr(i, 1), {}).back());
        EXPECT_NE(m_state->GetError(), 11) << i;
    }
    EXPECT_EQ(m_state->GetError(), 39);
    EXPECT_EQ(Collection().GetTimestamp().GetTime(), 1234);
}

TEST_F(RouteSerializerTest, CollectionWithoutErrorFieldKeepsErrorOne)
{
    EXPECT_TRUE(Whole(RouteAnswer(R"({"record": "routeanswer", "routes": {"timestamp": 5}})")));
    // The error counts as 1 until the collection brings its own, so a collection without that
    // field does not pass for a successful calculation. Compare the cut body test, where an
    // explicit error 0 is read.
    EXPECT_EQ(m_state->GetError(), 1);
}

// ---- Chunking ----

// Three routes with names, signposts, junction models and repeated links.
std::string RichAnswer()
{
    // Holds the items shared by the plain and the repeated links. The caller adds the bits and
    // whatever those bits announce, so each link takes another path through the decoder.
    auto link = [](int uuid, const std::string& more) {
        return R"({"packed": {"next": [10, 100], "nextEnd": [1, 2], "uuid": )" + std::to_string(uuid) +
               R"(, "turnCost": 3, "class": 2, "speed": 12.5, "limit": 13.5, "region": "FRA", "td": [7, 70],)"
               R"( "tdBegin": [1, 1], "box": [-5, 6, 7, 8], )" +
               more + "}}";
    };
    const std::string guidance =
        R"("guidance": {"coordinate": {"latitude": 48.5, "longitude": 2.25, "flags": 3}, "heading": 90.5, "direction": 4,)"
        R"( "attributes": {"class": 3, "region": "FRA", "tunnel": true, "speed": 8.5, "names": [{"name": "Rue \u00c9", "kind": 0},)"
        R"( {"name": "A 7", "second": "a sept", "kind": 3, "order": 1}]},)"
        R"( "signpost": {"icon": -3, "description": "Paris", "items": [{"text": "Paris", "row": 1}, {"text": "Lyon", "column": 2}]},)"
        R"( "junction": {"anchor": 1, "items": [{"shapeForm": 2, "beginSlot": -1}, {"endSlot": 5}]},)"
        R"( "stop": {"name": "Gare", "platform": "2", "arrival": 1700000000, "wheelchair": true}})";
    std::string routes;
    for (int r = 0; r < 3; ++r) {
        if (r)
            routes += ",";
        // The second link of each route repeats UUID 100, which only route 0 brings in full;
        // routes 1 and 2 therefore copy from a link in another route. Link 300 is coloured, and
        // coloured links are not registered, so it comes in full each time.
        routes += R"({"uniqueLink": 77, "tickets": [{"url": "https://t", "parts": "00 01"}], "description": {"name": "route",)"
                  R"( "segments": [{"departure": 0, "destination": 1, "leg": {"name": "RER B", "arrivalDelay": -30,)"
                  R"( "alerts": [{"header": [{"text": "Works", "language": "en"}]}]}, "elements": [{)" +
                  guidance + R"(, "links": [)" +
                  link(100 + r, R"("bits": [20, 21, 3, 15], "surface": 4, "names": [{"name": "Main", "second": "mein", "kind": 0, "order": 2}], "points": [[100, 200], [-3, 9000]])") +
                  "," + link(100, R"("bits": [9, 4])") + "," +
                  link(200 + r, R"("bits": [20, 22, 6, 7], "conditional": [[0, 0, 1440, 90], [31, 420, 1140, 50]], "points": [[1, 1]])") +
                  "," + link(300, R"("bits": [20], "type": 1, "colors": [-1, 16711680], "points": [[2, 2]])") + "]}]}]}}";
    }
    return RouteAnswer(R"({"record": "routeanswer", "state": 3, "preferences": {"routeType": 1, "optimalRoute": false},)"
                  R"( "waypoints": {"timestamp": 99, "waypoints": [{"name": "A", "position": {"latitude": 1.5, "longitude": 2.5, "flags": 3}},)"
                  R"( {"name": "B", "type": 3}]}, "routes": {"timestamp": 12345, "error": 0, "routes": [)" +
                  routes + "]}}");
}

TEST_F(RouteSerializerTest, AnyChunkingDecodesAsOneChunk)
{
    const std::string body = RichAnswer();
    ASSERT_TRUE(Whole(body));
    ASSERT_TRUE(m_serializer->EndDeserialize());
    // The answer decoded in one chunk is the reference. The count of 12 below, three routes of
    // four links, guards against comparing two equally empty texts.
    const std::string expected = Dump();
    ASSERT_EQ(Links().size(), 12u);
    EXPECT_EQ(Collection().GetRoutes().size(), 3u);

    // Reset clears both state and serializer context, so no round can profit from links or names
    // of the round before. Every chunk has to succeed on its own, not just the last one.
    auto check = [&](const std::vector<size_t>& cuts, const std::string& what) {
        Reset();
        const std::vector<bool> results = Feed(body, cuts);
        for (bool ok : results)
            EXPECT_TRUE(ok) << what;
        EXPECT_TRUE(m_serializer->EndDeserialize()) << what;
        EXPECT_EQ(Dump(), expected) << what;
    };
    std::vector<size_t> bytes;
    for (size_t i = 1; i < body.size(); ++i)
        bytes.push_back(i);
    check(bytes, "one byte a chunk");
    // Tries every offset as the single cut, so that each field, length and number is split at each
    // of its bytes at least once with long pieces on both sides.
    for (size_t i = 1; i < body.size(); ++i)
        check({i}, "two pieces at " + std::to_string(i));
    // The seed is fixed and the C++ standard defines the sequence of this generator, so a failing
    // round fails again in the next run.
    std::mt19937 random(20270101);
    for (int round = 0; round < 200; ++round) {
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            // Each piece is 1 to 40 bytes long. The added 1 keeps the cuts strictly rising and the
            // loop finite.
            at += 1 + random() % 40;
            if (at >= body.size())
                break;
            cuts.push_back(at);
        }
        check(cuts, "random round " + std::to_string(round));
    }
}

// The answer's objects are made in blocks that go back with the last of them: a route kept after
// the state and the serializer are gone keeps its links readable, and releasing it returns every
// block (the address build reports an object freed into a block already given back).
TEST_F(RouteSerializerTest, AKeptRouteKeepsItsBlocksUntilItIsReleased)
{
    pz::BlockHeap::Trim();
    // Live blocks are compared with this starting count rather than with zero, because other
    // objects of the process may hold blocks too.
    const uint64 blocksAtStart = pz::BlockHeap::GetLiveBlockCount();
    ASSERT_TRUE(Whole(RichAnswer()));
    ASSERT_TRUE(m_serializer->EndDeserialize());
    EXPECT_GT(pz::BlockHeap::GetLiveBlockCount(), blocksAtStart);
    pz::shared_ptr<IBaseRoute> kept = Collection().GetRoutes()[1];
    // With four links a route, index 5 is the second link of route 1, the same one as links[1]
    // below. It is a repeat of the link in route 0, so its text also shows that a copied link does
    // not depend on the route it was copied from.
    const std::string expected = LinkText(*Links()[5]);
    // From here on only the kept pointer holds the route. Route 0, the register and the decoding
    // context are gone, and reading the link must work without them.
    m_serializer.reset();
    m_state.reset();

    const auto* description = static_cast<const CRouteDescription*>(kept->GetDescription());
    const auto& links = description->GetSegments()[0]->GetRouteElements()[0]->GetRouteLinks();
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(LinkText(*static_cast<const CRDRouteLink*>(links[1].get())), expected);
    EXPECT_GT(pz::BlockHeap::GetLiveBlockCount(), blocksAtStart);
    // The description and links references point into the route and may not be used after this.
    kept.reset();
    EXPECT_EQ(pz::BlockHeap::GetLiveBlockCount(), blocksAtStart);
}

// ---- The packed route link ----

const char kGoldenLink[] = "0a 64 00 05 00 00 80 80 40 03 00 00 20 41 00 00 58 41 44 45 55 00 0c 96 01 00 00 00 00 00 00 01 14 28 ";

TEST_F(RouteSerializerTest, GoldenPackedLinkDecodesToItsList)
{
    // The fixed bytes tie the writer and the decoder to the same format. Were they tested only
    // against each other, a matching change in both would go unnoticed.
    const std::string golden = Hex(kGoldenLink);
    ASSERT_EQ(golden.size(), 34u);
    // The writer makes the same bytes from the link's items.
    payloadwriter::PackedLink written;
    written.next.time = 10;
    written.next.distance = 100;
    written.uuid = 5;
    written.flags = 1u << 20;
    written.roadClass = 3;
    written.speed = 10.0f;
    written.limit = 13.5f;
    written.region = "DEU";
    written.link.time = 12;
    written.link.distance = 150;
    written.points = {{10, 20, 0}};
    EXPECT_EQ(payloadwriter::WritePackedLink(written), golden);

    std::string route;
    // The packed link travels as the bytes of field 25 in a route link record; the writer then
    // wraps that record in an answer with a single element.
    payloadwriter::PutBytes(route, 25, golden);
    ASSERT_TRUE(Whole(payloadwriter::WriteOneElementAnswer({route})));
    ASSERT_EQ(Links().size(), 1u);
    const CRDRouteLink& l = *Links()[0];
    // The items not written show their defaults: surface -1, drive side 1, type 0, both colours
    // and an empty box. The time and distance of the link itself is valid with its begin and end
    // parts at 0.
    EXPECT_EQ(LinkText(l), "uuid 5 tc 0 im 0 next 1:10,100,0,0,0,0 td 1:12,150,0,0,0,0 class 3 speed 10 limit 13.5 cond 0 "
                           "region DEU surface -1 ds 1 modes 0 flags 00000000000000 type 0 colors 4294967295/4278190080 box 0,0,0,0 "
                           "names points 10,20");
    ASSERT_EQ(l.m_geometryRaw.size(), 1u);
    // One step of a packed coordinate is 1/3200000 degree, x for longitude and y for latitude, so
    // x = 10 is 0.000003125 degrees.
    EXPECT_DOUBLE_EQ(l.m_geometryRaw[0]->GetLongitude(), 10 / 3200000.0);
    EXPECT_DOUBLE_EQ(l.m_geometryRaw[0]->GetLatitude(), 20 / 3200000.0);
    EXPECT_FALSE(l.m_geometryRaw[0]->HasAltitude());
    EXPECT_EQ(Serializer().GetContext().m_linkRegister.Find(5), &l);
    EXPECT_EQ(Serializer().GetContext().m_linkRegister.Size(), 1u);
}

// The bits missing from the table steer the decoding instead of setting a flag: 1 gives drive side
// 0, 2 announces altitudes, 6 and 7 take names and region from the link before, 9 marks a repeated
// link, and 19 to 22 announce modes, point differences, surface and conditional limits.
TEST_F(RouteSerializerTest, FlagWordSetsEachAttribute)
{
    // Bit, then the position of its mark in the "flags" text of LinkText.
    const struct {
        int bit;
        int mark;
    } cases[] = {{0, 0}, {3, 1}, {8, 2}, {10, 3}, {11, 4}, {12, 5}, {13, 6}, {14, 7}, {15, 8}, {16, 9}, {17, 10}, {18, 11}, {4, 12}, {5, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        Reset();
        // Bit 1 goes along in every case, so the drive side is 0 throughout and only the bit under
        // test can change the marks.
        ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [1, )" + std::to_string(c.bit) + "]}}")));
        const std::string text = LinkText(*Links()[0]);
        std::string marks(14, '0');
        // One mark is set and the other thirteen stay 0, so the search also fails if a bit sets a
        // second attribute.
        marks[c.mark] = '1';
        EXPECT_NE(text.find(" ds 0 modes 0 flags " + marks + " "), std::string::npos) << text;
    }
    Reset();
    // Restricted modes come with bit 19; bits 23 and up are ignored.
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [19, 23, 40, 63], "modes": 6}})")));
    EXPECT_NE(LinkText(*Links()[0]).find(" ds 1 modes 6 flags 00000000000000 "), std::string::npos);
}

TEST_F(RouteSerializerTest, PointsRunOnAcrossLinksAndRoutes)
{
    // The second route starts with the difference 5,-5, which only makes sense from the point
    // 10,20 of the first route: 10 + 5 and 20 - 5 give 15,15.
    const std::string second = R"(, {"description": {"segments": [{"departure": 0, "destination": 1, "elements": [{"links": [)"
                               R"({"packed": {"uuid": 2, "bits": [20], "points": [[5, -5]]}},)"
                               R"({"packed": {"uuid": 3, "count": 2}}]}]}]}})";
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [20], "points": [[10, 20]]}})", second)));
    ASSERT_EQ(Links().size(), 3u);
    EXPECT_NE(LinkText(*Links()[0]).find("points 10,20"), std::string::npos);
    EXPECT_NE(LinkText(*Links()[1]).find("points 15,15"), std::string::npos);
    // Without bit 20 every point is the previous one and nothing is read for it.
    EXPECT_NE(LinkText(*Links()[2]).find("points 15,15 15,15"), std::string::npos);
    // Bit 20 without bit 2: no altitude from here on.
    EXPECT_EQ(Serializer().GetContext().m_prevAltitude, -32640);
}

TEST_F(RouteSerializerTest, AltitudesAreTheRunningSumOverTheMapResolution)
{
    qortest::TRouteMapOptions options;
    options.speedsAndExtraInfo = true;
    // The altitudes are summed as packed and divided by this scale: 40 / 4 is 10, then (40 - 2) /
    // 4 is 9.5.
    options.elevationScale = 4;
    qortest::LinkRouteMap map(options);
    ASSERT_TRUE(map.IsValid());
    // The decoder takes the altitude scale from the map behind the state, so the tools must be in
    // place before the first chunk.
    m_state->m_pDBTools = CDBTools::CreateInstance(DBReader::eDBAccessDefault, map.Reader().shared_from_this());
    ASSERT_TRUE(m_state->m_pDBTools);
    // The second link has bit 2 but not bit 20, so it repeats the last point together with its
    // altitude. The third has bit 20 without bit 2, so its point moves on to 3,3 and carries no
    // altitude.
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [20, 2], "points": [[1, 1, 40], [1, 1, -2]]}},)"
                               R"({"packed": {"uuid": 2, "bits": [2], "count": 1}},)"
                               R"({"packed": {"uuid": 3, "bits": [20], "points": [[1, 1]]}})")));
    ASSERT_EQ(Links().size(), 3u);
    EXPECT_NE(LinkText(*Links()[0]).find("points 1,1@10.000000 2,2@9.500000"), std::string::npos) << LinkText(*Links()[0]);
    EXPECT_NE(LinkText(*Links()[1]).find("points 2,2@9.500000"), std::string::npos) << LinkText(*Links()[1]);
    EXPECT_NE(LinkText(*Links()[2]).find("points 3,3"), std::string::npos);
    EXPECT_EQ(LinkText(*Links()[2]).find("@"), std::string::npos);
    // The map is a local of this test while the state belongs to the fixture and would outlive it.
    // Ending the message and dropping the state here lets go of the database tools while the map
    // still exists.
    m_serializer->EndDeserialize();
    m_state.reset();
}

TEST_F(RouteSerializerTest, RepeatedLinkCopiesTheFirstRegisteredLink)
{
    const std::string first =
        R"({"packed": {"next": [1, 2], "uuid": 9, "bits": [20, 21, 22, 3], "class": 4, "speed": 7.5, "surface": 6,)"
        R"( "conditional": [[0, 0, 1440, 72], [1, 60, 120, 36]], "region": "ITA", "names": [{"name": "Via", "kind": 2, "order": 1}],)"
        R"( "td": [30, 300], "tdEnd": [3, 4], "box": [1, 2, 3, 4], "points": [[7, 8], [1, 1]]}})";
    const std::string other = R"({"packed": {"uuid": 8, "bits": [20, 21], "surface": 2, "region": "AUT", "points": [[100, 100]]}})";
    // Brings different values for next, turn cost and flags and leaves out all the rest, so each
    // value in the result can be traced either to this link or to the first one.
    const std::string repeat = R"({"packed": {"next": [5, 50], "uuid": 9, "bits": [9, 0, 1, 4], "turnCost": 8}})";
    ASSERT_TRUE(Whole(OneRoute(first + "," + other + "," + repeat)));
    ASSERT_EQ(Links().size(), 3u);
    const std::string a = LinkText(*Links()[0]), c = LinkText(*Links()[2]);
    // Own: next-element time, turn cost, flags and drive side; copied: everything from class on.
    EXPECT_NE(c.find("uuid 9 tc 8 im 0 next 1:5,50,0,0,0,0 td 1:30,300,0,0,3,4 "), std::string::npos) << c;
    // Builds the expected text from the first link and swaps only the part with drive side, modes
    // and flags. Bits 0 and 4 of the repeat give marks 0 and 12, and bit 1 gives drive side 0.
    std::string copied = a.substr(a.find(" class"));
    const std::string firstFlags = " ds 1 modes 0 flags 01000000000000";
    ASSERT_NE(copied.find(firstFlags), std::string::npos);
    copied.replace(copied.find(firstFlags), firstFlags.size(), " ds 0 modes 0 flags 10000000000010");
    EXPECT_EQ(c.substr(c.find(" class")), copied);
    EXPECT_EQ(Links()[2]->m_attributes.GetConditionalSpeeds()->size(), 2u);
    // The copy changes no context: the region, surface and point are still those of link 8.
    EXPECT_EQ(std::string(Serializer().GetContext().m_lastRegion.GetString()), "AUT");
    EXPECT_EQ(Serializer().GetContext().m_lastSurface, 2);
    // Link 8 starts from the last point 8,9 of the first link and adds 100,100. If the repeat
    // moved the running point back to 8,9, each difference after it would be decoded from the
    // wrong place.
    EXPECT_EQ(Serializer().GetContext().m_prevPoint, pz::Vec2<int>(108, 109));
}

// The whole unsigned range of a time and distance survives the copy.
TEST_F(RouteSerializerTest, RepeatedLinkKeepsLargeTimes)
{
    // The values lie above 2147483647, the largest signed 32-bit number, so a copy that goes
    // through a signed type would change them.
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 9, "td": [3000000000, 4294967295], "tdBegin": [2147483648, 1]}},)"
                               R"({"packed": {"uuid": 9, "bits": [9]}})")));
    ASSERT_EQ(Links().size(), 2u);
    EXPECT_EQ(TdText(Links()[1]->m_timeDistance), "1:3000000000,4294967295,2147483648,1,0,0");
}

TEST_F(RouteSerializerTest, RepeatedLinkWithoutARegisteredLinkFails)
{
    // Links of type 1 and 2 carry their own colours and never enter the register, so a repeat that
    // follows only such a link finds nothing to copy and fails the whole answer.
    const struct {
        const char* name;
        std::string links;
    } cases[] = {
        {"first link of the answer", R"({"packed": {"uuid": 9, "bits": [9]}})"},
        {"only a coloured link of the UUID", R"({"packed": {"uuid": 9, "type": 1, "colors": [1, 2]}}, {"packed": {"uuid": 9, "bits": [9]}})"},
        {"type 2 as well", R"({"packed": {"uuid": 9, "type": 2, "colors": [1, 2]}}, {"packed": {"uuid": 9, "bits": [9]}})"},
        {"another UUID", R"({"packed": {"uuid": 8}}, {"packed": {"uuid": 9, "bits": [9]}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Whole(OneRoute(c.links)));
        EXPECT_FALSE(log.Matching("Err decoding state vector !").empty());
    }
    Reset();
    // A coloured link keeps its colours; a later plain link of that UUID is the one registered.
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 9, "type": 1, "colors": [-1, 255]}}, {"packed": {"uuid": 9, "class": 5}},)"
                               R"({"packed": {"uuid": 9, "bits": [9]}})")));
    EXPECT_NE(LinkText(*Links()[0]).find("type 1 colors 4294967295/255"), std::string::npos);
    EXPECT_NE(LinkText(*Links()[2]).find("class 5"), std::string::npos);
}

// A collection that comes again releases the routes the register pointed into.
TEST_F(RouteSerializerTest, SecondCollectionForgetsTheReleasedLinks)
{
    std::string body = OneRoute(R"({"packed": {"uuid": 9}})");
    const std::string again = OneRoute(R"({"packed": {"uuid": 9, "bits": [9]}})");
    // Removes the end key of the first answer, and the next line leaves out the start key of the
    // second, which joins both into one message with two route collections. The repeat in the
    // second collection must fail, since the link it names was released with the first.
    body.pop_back();
    body += again.substr(1);
    EXPECT_FALSE(Whole(body));
}

TEST_F(RouteSerializerTest, ConditionalLimits)
{
    // The first entry supplies the plain limit, given in km/h and read back in m/s: 90 / 3.6 is
    // 25. A single entry sets just that limit and makes no table. With two or more, the table
    // holds all of them, the first included, and 31 is the most that is accepted.
    const struct {
        const char* name;
        std::string entries;
        bool accepted;
        double plain;
        size_t table;
    } cases[] = {
        {"three entries", "[[0, 0, 1440, 90], [1, 0, 600, 50], [96, 1320, 360, 30]]", true, 25.0, 3},
        {"one entry", "[[0, 0, 1440, 36]]", true, 10.0, 0},
        {"no entry", "[]", false, 0, 0},
        {"thirty-one entries", "[" + [] {
             std::string e;
             for (int i = 0; i < 31; ++i)
                 e += std::string(i ? "," : "") + "[0, 0, 1440, 72]";
             return e;
         }() + "]",
         true, 20.0, 31},
        {"thirty-two entries", "[" + [] {
             std::string e;
             for (int i = 0; i < 32; ++i)
                 e += std::string(i ? "," : "") + "[0, 0, 1440, 72]";
             return e;
         }() + "]",
         false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const bool ok = Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [22], "conditional": )" + c.entries + "}}"));
        EXPECT_EQ(ok, c.accepted);
        // A refused answer may hold no link at all, so its attributes are not looked at.
        if (!ok || !c.accepted)
            continue;
        const CRDRouteLinkAttributes& a = Links()[0]->m_attributes;
        EXPECT_NEAR(a.GetSpeedLimitMS(pz::Time::PDateTime()), c.plain, 0.005);
        EXPECT_EQ(a.GetConditionalSpeeds() ? a.GetConditionalSpeeds()->size() : 0u, c.table);
    }
    Reset();
    // The second entry holds on Mondays 0:00 to 10:00.
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "bits": [22], "conditional": [[0, 0, 1440, 90], [1, 0, 600, 50]]}})")));
    const auto& table = *Links()[0]->m_attributes.GetConditionalSpeeds();
    EXPECT_EQ(table[1].m_nDayMask, 1u);
    EXPECT_EQ(table[1].m_nEnd, 600u);
    // The table keeps speeds in hundredths of a metre per second: 50 / 3.6 is 13.889, rounded to
    // 1389.
    EXPECT_EQ(table[1].m_nSpeed, 1389);
}

TEST_F(RouteSerializerTest, LinkWithoutFlagsAndSpareBytes)
{
    // The first link only fills the context. The second sets no bit, so it brings its own region
    // and names, but takes surface 7 and the point 4,4 from the link before.
    const std::string links = R"({"packed": {"uuid": 1, "bits": [20, 21], "surface": 7, "names": [{"name": "Old"}], "points": [[4, 4]]}},)"
                              R"({"packed": {"uuid": 2, "region": "NLD", "names": [{"name": "Gracht", "second": "x", "kind": 1, "order": 3}],)"
                              R"( "limit": 30, "count": 2, "trailing": "01 02 03 04 05"}})";
    ASSERT_TRUE(Whole(OneRoute(links)));
    ASSERT_EQ(Links().size(), 2u);
    const std::string b = LinkText(*Links()[1]);
    // All flags false, drive side 1, own region and names, the previous link's surface, a plain
    // limit, points at the previous point; the five spare bytes change nothing.
    EXPECT_NE(b.find("limit 30 cond 0 region NLD surface 7 ds 1 modes 0 flags 00000000000000"), std::string::npos) << b;
    EXPECT_NE(b.find("names [6,1,1,3] points 4,4 4,4"), std::string::npos) << b;
    // Names and region carry on to a link that refers to them.
    Reset();
    ASSERT_TRUE(Whole(OneRoute(R"({"packed": {"uuid": 1, "region": "NLD", "names": [{"name": "Gracht"}]}},)"
                               R"({"packed": {"uuid": 2, "bits": [6, 7]}})")));
    // The surface is -1 again although the answer before ended with 7, so Reset has cleared the
    // context as well.
    EXPECT_NE(LinkText(*Links()[1]).find("region NLD surface -1"), std::string::npos);
    EXPECT_NE(LinkText(*Links()[1]).find("names [6,0,0,0]"), std::string::npos);
}

// The names of a link are decoded over those of the link before: nothing of a longer or fuller
// list may stay behind.
TEST_F(RouteSerializerTest, NamesOfTheLinkBeforeLeaveNothingBehind)
{
    // The lists grow and shrink on purpose: two names, one, the same one through bit 6, none, and
    // two again. An empty list means no names, while bit 6 means the names of the link before.
    const std::string links =
        R"({"packed": {"uuid": 1, "names": [{"name": "Hauptstrasse", "second": "hs", "kind": 3, "order": 1},)"
        R"( {"name": "B 27", "kind": 0, "order": 2}]}},)"
        R"({"packed": {"uuid": 2, "names": [{"name": "A", "order": 4}]}},)"
        R"({"packed": {"uuid": 3, "bits": [6]}},)"
        R"({"packed": {"uuid": 4, "names": []}},)"
        R"({"packed": {"uuid": 5, "names": [{"name": "Lange Gasse", "order": 5}, {"name": "Z", "second": "zed", "kind": 9, "order": 6}]}})";
    ASSERT_TRUE(Whole(OneRoute(links)));
    ASSERT_EQ(Links().size(), 5u);
    const char* expected[] = {"names [12,2,3,1] [4,0,0,2] points", "names [1,0,0,4] points", "names [1,0,0,4] points",
                              "names points", "names [11,0,0,5] [1,3,9,6] points"};
    // Each expected text ends in "points", the label that follows the names in LinkText, so a
    // leftover name at the end of a list is found too.
    for (size_t i = 0; i < Links().size(); ++i) {
        const std::string text = LinkText(*Links()[i]);
        EXPECT_NE(text.find(expected[i]), std::string::npos) << i << ": " << text;
    }
    // The lengths in the text would not show wrong characters, so two strings are compared in full
    // here.
    const CRDRouteLinkAttributes& last = Links()[4]->m_attributes;
    EXPECT_EQ(std::u16string(last.m_names[0].m_strName.GetString()), u"Lange Gasse");
    EXPECT_EQ(std::u16string(last.m_names[1].m_strPhoneme.GetString()), u"zed");
}

// Names taken over from the link before carry their whole texts, whatever their UTF-8 byte count
// against their UTF-16 length (two-byte, three-byte and four-byte forms, a surrogate pair).
TEST_F(RouteSerializerTest, NamesOfTheLinkBeforeKeepTheirWholeTexts)
{
    // The byte count and the UTF-16 length part ways here: the euro sign takes three UTF-8 bytes
    // but one unit, and U+1D538 takes four bytes and two units. The third name is empty and has
    // only a second text, so an empty name must not end the list.
    const std::string links =
        R"({"packed": {"uuid": 1, "names": [{"name": "Stra\u00dfe \u20ac", "second": "\u0161t\u0159", "kind": 2, "order": 3},)"
        R"( {"name": "\ud835\udd38 9", "order": 1}, {"name": "", "second": "only spoken"}]}},)"
        R"({"packed": {"uuid": 2, "bits": [6]}},)"
        R"({"packed": {"uuid": 3, "bits": [6]}})";
    ASSERT_TRUE(Whole(OneRoute(links)));
    ASSERT_EQ(Links().size(), 3u);
    for (const CRDRouteLink* link : Links()) {
        const pz::vector<DBReader::TLinkName>& names = link->m_attributes.m_names;
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(std::u16string(names[0].m_strName.GetString()), u"Stra\u00dfe \u20ac");
        EXPECT_EQ(std::u16string(names[0].m_strPhoneme.GetString()), u"\u0161t\u0159");
        EXPECT_EQ(names[0].m_uiKind, 2u);
        EXPECT_EQ(names[0].m_ucPriority, 3);
        EXPECT_EQ(std::u16string(names[1].m_strName.GetString()), u"\U0001D538 9");
        EXPECT_TRUE(names[1].m_strPhoneme.IsEmpty());
        EXPECT_TRUE(names[2].m_strName.IsEmpty());
        EXPECT_EQ(std::u16string(names[2].m_strPhoneme.GetString()), u"only spoken");
    }
    // Each link owns its texts.
    EXPECT_NE(Links()[1]->m_attributes.m_names[0].m_strName.GetString(),
              Links()[2]->m_attributes.m_names[0].m_strName.GetString());
}

// Many UUIDs, most of them alike in their low or high words: each is found with its first link
// across the register's growth, a second link of a UUID does not replace it, and a cleared
// register holds nothing.
TEST_F(RouteSerializerTest, LinkRegisterHoldsTheFirstLinkOfEveryUuid)
{
    CRouteSerializer::TDecodingContext::TLinkRegister reg;
    // Sized before the first insert, because the register stores plain pointers and a growing
    // vector would move the links.
    std::vector<CRDRouteLink> links(3000);
    // Odd numbers go into the high word with a low word of 0, even ones into the low word under
    // one common high word. A hash that uses only half of the UUID would put about half of the
    // entries on the same slot. No two numbers give the same UUID.
    const auto uuid = [](size_t i) { return i % 2 ? uint64(i) << 32 : uint64(i) | 0x0012345000000000ull; };
    for (size_t i = 0; i < links.size(); ++i)
        ASSERT_TRUE(reg.Insert(uuid(i), &links[i]));
    CRDRouteLink later;
    // Inserting a known UUID again reports success but keeps the first link. The step of 7 reaches
    // both odd and even numbers.
    for (size_t i = 0; i < links.size(); i += 7)
        ASSERT_TRUE(reg.Insert(uuid(i), &later));
    EXPECT_EQ(reg.Size(), links.size());
    for (size_t i = 0; i < links.size(); ++i)
        ASSERT_EQ(reg.Find(uuid(i)), &links[i]) << i;
    EXPECT_EQ(reg.Find(uuid(links.size())), nullptr);
    EXPECT_EQ(reg.Find(~0ull), nullptr);
    reg.Clear();
    EXPECT_EQ(reg.Size(), 0u);
    EXPECT_EQ(reg.Find(uuid(0)), nullptr);
    // A cleared register must be usable again, since one serializer decodes several answers.
    ASSERT_TRUE(reg.Insert(42, &later));
    EXPECT_EQ(reg.Find(42), &later);
}

TEST_F(RouteSerializerTest, MalformedPackedLinksFail)
{
    const std::string good = payloadwriter::WritePackedLink([] {
        payloadwriter::PackedLink l;
        l.uuid = 3;
        // Turns on altitudes, conditional limits, modes and point differences together, so that
        // the cuts below fall into as many different items as possible.
        l.flags = (1u << 20) | (1u << 2) | (1u << 22) | (1u << 19);
        l.conditional = {{0, 0, 1440, 50}};
        l.names = {{"N", "n", 1, 2}};
        l.points = {{1, 2, 3}, {4, 5, 6}};
        return l;
    }());
    std::vector<std::string> bodies;
    // Every cut of the packed data fails the link.
    for (size_t n = 0; n < good.size(); ++n) {
        // The record itself is well formed and gives the shortened length, so the failure has to
        // come from the packed link decoder and not from the frame. At n = 0 the packed data is
        // empty.
        std::string record;
        payloadwriter::PutBytes(record, 25, good.substr(0, n));
        bodies.push_back(record);
    }
    // Five bytes ask for 2^32 - 1 points without differences.
    payloadwriter::PackedLink huge;
    // No bit 20 is set, so the points take no bytes and the count cannot be checked against the
    // data left. It has to be refused before memory for the points is asked for.
    huge.count = 0xFFFFFFFFu;
    std::string record;
    payloadwriter::PutBytes(record, 25, payloadwriter::WritePackedLink(huge));
    bodies.push_back(record);
    // A name count the bytes cannot hold.
    payloadwriter::PackedLink names;
    names.names.resize(1);
    std::string packed = payloadwriter::WritePackedLink(names);
    // Takes the first byte 1 from offset 16 on as the count of the single name.
    const size_t at = packed.find('\x01', 16);
    ASSERT_NE(at, std::string::npos);
    // The four bytes are a variable-length number of 25 one bits, 33554431 names, far more than
    // the few bytes left could hold.
    packed.replace(at, 1, "\xff\xff\xff\x0f");
    record.clear();
    payloadwriter::PutBytes(record, 25, packed);
    bodies.push_back(record);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        Reset();
        EXPECT_FALSE(Whole(payloadwriter::WriteOneElementAnswer({bodies[i]})));
    }
}

// The link buffer is emptied when a route link record begins: a record without field 25 fails
// instead of decoding the previous link again.
TEST_F(RouteSerializerTest, RouteLinkRecordWithoutPackedDataFails)
{
    // The empty record follows a good link on purpose: with a buffer left over from that link it
    // would decode as a second copy and pass. The next answer has no link before it at all.
    EXPECT_FALSE(Whole(OneRoute(R"({"packed": {"uuid": 1, "points": [[1, 1]], "bits": [20]}}, {})")));
    Reset();
    EXPECT_FALSE(Whole(OneRoute("{}")));
}

// ---- The answer writer ----

TEST(RouteAnswerWriter, RefusesWhatItCannotWrite)
{
    // In order: a negative state, an unknown field, a number where a text belongs, bit 64 in a
    // flag word whose highest bit is 63, and a single hex digit where bytes need two.
    const char* bad[] = {
        R"({"record": "routeanswer", "state": -1})",
        R"({"record": "routeanswer", "colour": 1})",
        R"({"record": "routeanswer", "routes": {"routes": [{"description": {"name": 5}}]}})",
        R"({"record": "routeanswer", "routes": {"routes": [{"description": {"segments": [{"elements": [{"links": [{"packed": {"bits": [64]}}]}]}]}}]}})",
        R"({"record": "routeanswer", "raw": "0"})",
    };
    for (const char* json : bad) {
        std::string bytes, error;
        EXPECT_FALSE(payloadwriter::WritePayload(json, bytes, error)) << json;
        // A refusal has to come with a message, so that a mistyped answer in a test can be found.
        EXPECT_FALSE(error.empty());
    }
}

} // namespace RouteSerializer_test
} // namespace
