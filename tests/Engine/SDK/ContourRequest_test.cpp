/*
 * Checks the contour exchange at byte level: the request body, replies fed to a listener as a
 * transfer would deliver them, and the reader used on its own. A reply carries part sizes and
 * coordinate differences; decoding turns them into running part ends and absolute points, appended
 * to the caller's two lists. The listener fills those lists when the transfer completes, and
 * leaves them alone if decoding, the reply's error code or the transfer fails. The bare reader
 * instead hands out what it has decoded so far, even after a failed chunk.
 */
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/SDKHttpRecorders.h"
#include "support/SearchReplyWriter.h"
#include <Engine/SDK/ContourDecoder.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/LocationContourReader.h>
#include <PayloadWriter/ContourReplyWriter.h>
#include <PayloadWriter/PayloadDescription.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace ContourRequest_test {

using Observer = CSDKHttpEngine::TOperationObserver;
using payloadwriter::ContourRecord;
using payloadwriter::ContourReply;
using qortest::SDKBytes;

class Contours : public qortest::PlatformTest {};

using Points = std::vector<std::pair<int, int>>;

// Copies into a standard vector, so that expectations can be written as plain brace lists.
std::vector<uint32_t> PartsOf(const pz::vector<uint32>& parts) { return std::vector<uint32_t>(parts.begin(), parts.end()); }

Points PointsOf(const pz::vector<pz::Vec2<int>>& points)
{
    Points out;
    for (const pz::Vec2<int>& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// The outcome of one reply through the listener: its result and what the caller's lists hold.
struct Outcome {
    // The value left in the observer's cell. Deliver starts it at 99, which no test expects as a
    // result, so a listener that never reports is noticed.
    int32 result;
    // Running ends, not sizes: each entry is the index just past its part's last point, so sizes
    // 3, 4, 2 read as 3, 7, 9.
    std::vector<uint32_t> parts;
    Points points;
};

// The reply fed to a listener in chunks of chunkSize bytes, then the transfer's completion.
Outcome Deliver(const std::string& reply, pz::vector<uint32> parts = {}, pz::vector<pz::Vec2<int>> points = {},
                size_t chunkSize = 0)
{
    // The observer shares this cell with the test, which reads the result from it after
    // completion.
    const pz::shared_ptr<int32> cell = pz::make_shared<int32>(99);
    // The listener works on Deliver's own parameters, so whatever the caller passed in stands for
    // lists that already hold earlier contours.
    http::ContourListener listener(Observer(nullptr, nullptr, cell), parts, points);
    EXPECT_FALSE(listener.AllowRetry("", 0));
    int32 transfer = 0;
    // A chunkSize of 0 means the whole reply at once. An empty reply makes the step 0 too, but
    // then the loop body is not entered.
    const size_t step = chunkSize ? chunkSize : reply.size();
    // A nonzero return stops the feeding, and that same code is handed on as the transfer's
    // result.
    for (size_t at = 0; at < reply.size() && transfer == 0; at += step) {
        const std::string chunk = reply.substr(at, step);
        transfer = listener.HttpDataReceived(reinterpret_cast<const signed char*>(chunk.data()),
                                             static_cast<uint32>(chunk.size()));
    }
    listener.HttpRequestCompleted(transfer);
    return {*cell, PartsOf(parts), PointsOf(points)};
}

// Encodes the records with no error field set, so a failure seen by the caller comes from the
// contours or from how the bytes are cut.
std::string Reply(const std::vector<ContourRecord>& contours)
{
    ContourReply reply;
    reply.contours = contours;
    return payloadwriter::WriteContourReply(reply);
}

TEST_F(Contours, BodyGoldenBytes)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    // The third list becomes field 1 of each entry and the second list field 2, with the flag in
    // field 3. The flags may be longer than the ids: the 9 has no partner and is not written.
    ASSERT_TRUE(http::EncodeContour(7, {0x10, 0x20}, {1, 300}, {5, 5, 9}, out));
    // Each key byte is the field number times 8 plus the wire type, so 0x42 is field 8 with a
    // length. 300 takes two bytes, AC 02, which makes the second entry 7 bytes long instead of 6.
    // The keys 03 and 04 open and close the body.
    EXPECT_EQ(SDKBytes(*out), std::string("\x03\x10\x07\x18\x04"
                                          "\x42\x06\x08\x01\x10\x10\x18\x05"
                                          "\x42\x07\x08\xAC\x02\x10\x20\x18\x05\x04",
                                          23));
    const pz::shared_ptr<pz::BinMem> empty = pz::make_shared<pz::BinMem>(0);
    // Empty lists are valid: the body keeps its two leading fields and has no entries.
    ASSERT_TRUE(http::EncodeContour(7, {}, {}, {}, empty));
    EXPECT_EQ(SDKBytes(*empty), std::string("\x03\x10\x07\x18\x04\x04", 6));
}

TEST_F(Contours, ShortListsOrNoUrlSendNothing)
{
    // Either list being shorter than the two ids must refuse the encoding, as an entry would lack
    // its value.
    const struct {
        pz::vector<uint32> second;
        pz::vector<uint8> flags;
    } shortLists[] = {{{1}, {1, 1}}, {{1, 1}, {1}}};
    for (const auto& c : shortLists) {
        const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
        EXPECT_FALSE(http::EncodeContour(7, {1, 2}, c.second, c.flags, out));
    }
    qortest::ScopedCaptureLog log;
    pz::vector<uint32> parts;
    pz::vector<pz::Vec2<int>> points;
    const pz::shared_ptr<int32> cell = pz::make_shared<int32>(99);
    // The lists match in length here, so they are not the cause of the refusal. The caller learns
    // of it from the return value alone: the observer's cell keeps its 99 and nothing is logged.
    EXPECT_FALSE(CSDKHttpEngine::RequestContour(7, {1}, {1}, {1}, parts, points, 1, nullptr,
                                                Observer(nullptr, nullptr, cell)));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(*cell, 99);
}

TEST_F(Contours, ReplyGoldenBytes)
{
    // Parts 3, 4, 2 over nine points; the points' changes x 10, 1, -2 ... and y 5, 0, 3 ...
    const ContourRecord record{{3, 4, 2}, {10, 1, -2, 0, 0, 0, 0, 0, 0}, {5, 0, 3, 0, 0, 0, 0, 0, 0}};
    // Coordinates are zigzag encoded: 10 becomes 0x14, 1 becomes 2 and -2 becomes 3. The record's
    // length 0x1B is 27: 5 bytes for the parts and 11 for each axis. The length 31 is passed
    // explicitly because the zero bytes would otherwise end the string early.
    const std::string golden("\x03\x2A\x1B\x0A\x03\x03\x04\x02\x12\x09\x14\x02\x03\x00\x00\x00\x00\x00\x00"
                             "\x1A\x09\x0A\x00\x06\x00\x00\x00\x00\x00\x00\x04",
                             31);
    EXPECT_EQ(Reply({record}), golden);
    std::string described, error;
    ASSERT_TRUE(payloadwriter::WritePayload(R"({"record": "contour", "contours": [{"parts": [3, 4, 2],
        "x": [10, 1, -2, 0, 0, 0, 0, 0, 0], "y": [5, 0, 3, 0, 0, 0, 0, 0, 0]}]})",
                                            described, error))
        << error;
    EXPECT_EQ(described, golden);
    // 2147483648 is one more than an int32 can hold, so the description is rejected instead of
    // being wrapped.
    EXPECT_FALSE(payloadwriter::WritePayload(R"({"record": "contour", "contours": [{"x": [2147483648]}]})", described,
                                             error));
    const Outcome got = Deliver(golden);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.parts, (std::vector<uint32_t>{3, 7, 9}));
    // Each point adds its change to the one before: x runs 10, 11, 9 and y runs 5, 5, 8. The zero
    // changes then repeat (9, 8).
    EXPECT_EQ(got.points, (Points{{10, 5}, {11, 5}, {9, 8}, {9, 8}, {9, 8}, {9, 8}, {9, 8}, {9, 8}, {9, 8}}));
    // Byte by byte the decoding resumes to the same contour.
    const Outcome chunked = Deliver(golden, {}, {}, 1);
    EXPECT_EQ(chunked.parts, got.parts);
    EXPECT_EQ(chunked.points, got.points);
}

TEST_F(Contours, RepliesOfEachShape)
{
    const ContourRecord three{{3}, {10, 1, -2}, {5, 0, 3}};
    const struct {
        const char* name;
        std::vector<ContourRecord> contours;
        // -6 stands for a reply whose bytes or counts do not fit together. The lists then stay
        // empty, with no partial contour in them.
        int32 result;
        // Sizes are summed into ends and must land exactly on the number of points. Sizes 2 and 2
        // give 4 for three points and fail. Sizes 0xFFFFFFFF and 2 would wrap to 1 in 32 bits and
        // look small enough, so the overflow itself has to be caught.
        std::vector<uint32_t> parts;
        // The sums wrap at 32 bits without failing: INT32_MAX plus 1 gives INT32_MIN. In the
        // two-record case the second record starts again from zero, so its point is (5, 5) and not
        // (7, 5).
        Points points;
    } cases[] = {
        {"one part", {three}, 0, {3}, {{10, 5}, {11, 5}, {9, 8}}},
        {"no contour record", {}, 0, {}, {}},
        {"32-bit wrap", {{{2}, {INT32_MAX, 1}, {INT32_MIN, -1}}}, 0, {2}, {{INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}}},
        // Each record starts its own differences; its ends follow the earlier record's.
        {"two records", {{{2}, {1, 1}, {0, 0}}, {{1}, {5}, {5}}}, 0, {2, 3}, {{1, 0}, {2, 0}, {5, 5}}},
        {"unequal x and y", {{{3}, {10, 1, -2}, {5, 0}}}, -6, {}, {}},
        {"ends past the points", {{{2, 2}, {1, 2, 3}, {1, 2, 3}}}, -6, {}, {}},
        {"ends overflow", {{{0xFFFFFFFFu, 2}, {1, 2}, {1, 2}}}, -6, {}, {}},
        // Left over, the points would fall into the next reply's first part.
        {"parts short of the points", {{{1}, {1, 2}, {1, 2}}}, -6, {}, {}},
        {"points without parts", {{{}, {1}, {1}}}, -6, {}, {}},
    };
    for (const auto& c : cases) {
        const Outcome got = Deliver(Reply(c.contours));
        // Cut inside its record the reply fails, the lists untouched.
        const std::string whole = Reply(c.contours);
        // Dropping the last byte removes only the closing key. The records are complete by then,
        // yet without that key the reply does not count as received.
        const Outcome cut = Deliver(whole.substr(0, whole.size() - 1), {5});
        EXPECT_EQ(cut.result, -6) << c.name;
        EXPECT_EQ(cut.parts, std::vector<uint32_t>{5}) << c.name;
        EXPECT_TRUE(cut.points.empty()) << c.name;
        EXPECT_EQ(got.result, c.result) << c.name;
        EXPECT_EQ(got.parts, c.parts) << c.name;
        EXPECT_EQ(got.points, c.points) << c.name;
    }
}

TEST_F(Contours, ReplyErrorIsAFailure)
{
    ContourReply reply;
    reply.hasError = true;
    reply.error = 7;
    reply.contours = {{{1}, {4}, {4}}};
    const Outcome got = Deliver(payloadwriter::WriteContourReply(reply), {5}, {pz::Vec2<int>(0, 0)});
    // The error code decides even though the contour beside it is well formed. The result is -15,
    // distinct from the -6 of a reply that cannot be decoded.
    EXPECT_EQ(got.result, -15);
    EXPECT_EQ(got.parts, std::vector<uint32_t>{5}) << "the caller's lists stay as they were";
    EXPECT_EQ(got.points.size(), 1u);
    // An error field that is present but 0 means success; it is the value that counts, not the
    // presence.
    reply.error = 0;
    EXPECT_EQ(Deliver(payloadwriter::WriteContourReply(reply)).result, 0);
}

TEST_F(Contours, LaterRepliesContinueTheCallersEnds)
{
    const Outcome got = Deliver(Reply({{{2, 1}, {1, 1, 1}, {0, 0, 0}}}), {5}, {pz::Vec2<int>(9, 9)});
    // New ends continue from the last end in the list, 5, and not from the single point held: 5 +
    // 2 = 7, then 7 + 1 = 8.
    EXPECT_EQ(got.parts, (std::vector<uint32_t>{5, 7, 8}));
    // The coordinates do not continue: the first new point is (1, 0), not an offset from (9, 9).
    EXPECT_EQ(got.points, (Points{{9, 9}, {1, 0}, {2, 0}, {3, 0}}));
    // An HTTP failure leaves the lists untouched.
    pz::vector<uint32> parts{5};
    pz::vector<pz::Vec2<int>> points;
    const pz::shared_ptr<int32> cell = pz::make_shared<int32>(99);
    http::ContourListener listener(Observer(nullptr, nullptr, cell), parts, points);
    const std::string reply = Reply({{{1}, {1}, {1}}});
    ASSERT_EQ(listener.HttpDataReceived(reinterpret_cast<const signed char*>(reply.data()),
                                        static_cast<uint32>(reply.size())),
              0);
    // The whole reply has been accepted by now, so this shows that the lists are filled at
    // completion and only if the transfer succeeded.
    listener.HttpRequestCompleted(-3);
    EXPECT_EQ(*cell, -3);
    EXPECT_EQ(PartsOf(parts), std::vector<uint32_t>{5});
    EXPECT_TRUE(points.empty());
}

TEST_F(Contours, UndecodableChunkIsLogged)
{
    qortest::ScopedCaptureLog log;
    CLocationContourReader reader;
    // These bytes are a plain number in field 1, where a reply has to begin with the opening key
    // 03.
    const unsigned char notARecord[] = {0x08, 0x01};
    EXPECT_FALSE(reader.Load(notARecord, sizeof notARecord));
    EXPECT_EQ(log.Matching("<Search><CLocationContourReader::Load> Err decoding contour request !!!").size(), 1u);
}

// ---- The reader on its own ----------------------------------------------------------------------

using qortest::SearchReplyWriter;

bool Load(CLocationContourReader& reader, const std::string& chunk)
{
    return reader.Load(reinterpret_cast<const uint8*>(chunk.data()), static_cast<uint32>(chunk.size()));
}

// Appends the reader's contour to the given lists. The result is a constant 0 here, not something
// the reader reported; use Load's return value or GetError for that.
Outcome Filled(const CLocationContourReader& reader, pz::vector<uint32> parts = {},
               pz::vector<pz::Vec2<int>> points = {})
{
    reader.FillResultedContourParts(parts);
    reader.FillResultedContourPoints(points);
    return {0, PartsOf(parts), PointsOf(points)};
}

// Codes up to 40 come through as sent and larger ones read as 5. A reply without the field reads
// as 0, the same as before loading.
TEST_F(Contours, ReaderErrorCodeAbove40ReadsAs5)
{
    const struct {
        const char* name;
        bool sent;
        uint32 error;
        uint32 read;
    } cases[] = {
        {"none", false, 0, 0}, {"40", true, 40, 40}, {"41", true, 41, 5}, {"the largest", true, 0xFFFFFFFFu, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocationContourReader reader;
        EXPECT_EQ(reader.GetError(), 0u);
        ASSERT_TRUE(Load(reader, SearchReplyWriter::ContourReply({1}, {1}, {1}, c.sent ? &c.error : nullptr)));
        EXPECT_EQ(reader.GetError(), c.read);
    }
}

TEST_F(Contours, ReaderFillsGatherContoursOfSeveralReaders)
{
    CLocationContourReader none;
    // A reader that has received nothing must leave the lists as they are, so it can take part in
    // a gathering at no cost.
    EXPECT_EQ(Filled(none, {7}, {pz::Vec2<int>(1, 1)}).parts, std::vector<uint32_t>{7}) << "before the first chunk";
    EXPECT_EQ(Filled(none, {7}, {pz::Vec2<int>(1, 1)}).points, (Points{{1, 1}}));

    CLocationContourReader first;
    CLocationContourReader second;
    ASSERT_TRUE(Load(first, SearchReplyWriter::ContourReply({4}, {1, 1, 1, 1}, {2, 0, 0, 0})));
    ASSERT_TRUE(Load(second, SearchReplyWriter::ContourReply({2, 3}, {9, 0, 0, 0, 0}, {9, 1, 1, 1, 1})));
    pz::vector<uint32> parts;
    pz::vector<pz::Vec2<int>> points;
    first.FillResultedContourParts(parts);
    first.FillResultedContourPoints(points);
    EXPECT_EQ(PartsOf(parts), std::vector<uint32_t>{4});
    second.FillResultedContourParts(parts);
    second.FillResultedContourPoints(points);
    // The second reader's sizes 2 and 3 are laid after the end 4 already in the list, giving 6 and
    // 9. This holds only if the same two lists are passed to the readers in turn.
    EXPECT_EQ(PartsOf(parts), (std::vector<uint32_t>{4, 6, 9}));
    EXPECT_EQ(PointsOf(points), (Points{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {9, 9}, {9, 10}, {9, 11}, {9, 12}, {9, 13}}));
}

TEST_F(Contours, ReaderEndCallLogsAnIncompleteReplyAndKeepsWhatItHas)
{
    // This line ends in "search", unlike the "request" line of an undecodable chunk, so the log
    // tells a reply that stopped early from one that was malformed.
    const std::string line = "<Search><CLocationContourReader::Load> Err decoding contour search !!!";
    const std::string reply = SearchReplyWriter::ContourReply({2}, {1, 1}, {1, 1});
    const struct {
        const char* name;
        std::vector<std::string> chunks;
        size_t lines;
    } cases[] = {
        {"no chunk", {}, 1},
        {"cut inside the contour", {reply.substr(0, reply.size() / 2)}, 1},
        {"cut before the end key", {reply.substr(0, reply.size() - 1)}, 1},
        {"whole", {reply}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        CLocationContourReader reader;
        // Bytes fed so far, which is where the rest of the reply starts.
        size_t at = 0;
        for (const std::string& chunk : c.chunks) {
            ASSERT_TRUE(Load(reader, chunk));
            at += chunk.size();
        }
        // A null chunk of length 0 marks the end of the data. It returns true even for an
        // incomplete reply; only the log line shows that something was lacking.
        EXPECT_TRUE(reader.Load(nullptr, 0));
        EXPECT_EQ(log.Matching(line).size(), c.lines);
        // Decoder and contour stay: the rest of the reply completes it.
        if (at > 0) {
            // Load runs in every case. For the whole reply the remainder is empty and its return
            // value is left open; otherwise it must succeed.
            EXPECT_TRUE(Load(reader, reply.substr(at)) || at == reply.size());
            EXPECT_EQ(Filled(reader).parts, std::vector<uint32_t>{2});
            EXPECT_EQ(Filled(reader).points, (Points{{1, 1}, {2, 2}}));
        }
    }
}

TEST_F(Contours, ReaderAfterAFailedReplyHandsOutWhatWasDecoded)
{
    // A good record, then one that fails: the chunk that reaches its fault fails.
    const struct {
        const char* name;
        // Writes the second record's fields by hand, since both faults lie inside a record. In the
        // first, a size of 3 against two points puts the end at 2 + 3 = 5 with only four points.
        // In the second, a single number stands where the packed x list belongs.
        SearchReplyWriter::TFields second;
    } cases[] = {
        {"ends past the points",
         [](pz::StructEncoder& e) {
             SearchReplyWriter::Packed(e, 1, std::vector<uint32_t>{3});
             SearchReplyWriter::Packed(e, 2, std::vector<int32_t>{1, 1});
             SearchReplyWriter::Packed(e, 3, std::vector<int32_t>{1, 1});
         }},
        {"a bad field after the sizes",
         [](pz::StructEncoder& e) {
             SearchReplyWriter::Packed(e, 1, std::vector<uint32_t>{3});
             e.encode(2, 5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = SearchReplyWriter().Contour({1, 1}, {3, 1}, {4, 1}).Nested(5, c.second).Bytes();
        qortest::ScopedCaptureLog log;
        CLocationContourReader reader;
        EXPECT_FALSE(Load(reader, reply));
        EXPECT_EQ(log.Matching("<Search><CLocationContourReader::Load> Err decoding contour request !!!").size(), 1u);
        const Outcome got = Filled(reader);
        // The failed record is left out as a whole, its points included, so ends and points still
        // agree.
        EXPECT_EQ(got.parts, (std::vector<uint32_t>{1, 2})) << "no end past the points";
        EXPECT_EQ(got.points, (Points{{3, 4}, {4, 5}}));
    }
}

TEST_F(Contours, ReaderRunningOutOfMemoryFailsOrDecodesWhole)
{
    const std::string reply = SearchReplyWriter::ContourReply({2, 3}, {9, 0, 0, 0, 0}, {9, 1, 1, 1, 1});
    // The heap refuses every request from the skip-th on: the reply either fails, logged, or is
    // decoded whole.
    bool decoded = false;
    // Each round lets one more allocation through, moving the failure a step further into
    // decoding. The loop ends at the first round that decodes everything; 200 only bounds it.
    for (uint64 skip = 0; skip < 200 && !decoded; ++skip) {
        SCOPED_TRACE(skip);
        qortest::ScopedCaptureLog log;
        CLocationContourReader reader;
        pz::MemMgr::PFaultPlan plan;
        plan.skip = skip;
        pz::MemMgr::SetFaultPlan(&plan);
        const bool ok = Load(reader, reply);
        // The plan must be lifted before Filled, which allocates as well, and before the local
        // plan goes out of scope while the heap still points to it.
        pz::MemMgr::SetFaultPlan(nullptr);
        const Outcome got = Filled(reader);
        if (ok) {
            EXPECT_EQ(got.parts, (std::vector<uint32_t>{2, 5}));
            EXPECT_EQ(got.points.size(), 5u);
            decoded = true;
        } else {
            // Zero lines pass as well, because the heap is still refusing requests while Load
            // would log.
            EXPECT_LE(log.Matching("Err decoding contour request !!!").size(), 1u);
            // Whatever was kept must be usable: the last end may not reach past the points handed
            // out.
            EXPECT_TRUE(got.parts.empty() || got.parts.back() <= got.points.size());
        }
    }
    EXPECT_TRUE(decoded);
}

TEST_F(Contours, ReaderTakesBytesAfterTheEndKeyAlikeInAnyChunk)
{
    const std::string reply = SearchReplyWriter::ContourReply({1}, {1}, {1});
    CLocationContourReader together;
    EXPECT_FALSE(Load(together, reply + "x"));
    CLocationContourReader apart;
    EXPECT_TRUE(Load(apart, reply));
    // The closing key has been read by then, so a further byte fails just as it does when it
    // arrives in the same chunk.
    EXPECT_FALSE(Load(apart, "x"));
}

} // namespace ContourRequest_test
} // namespace
