/*
 * Drives CMapDownloader from the request body to the stored tile parts, on three levels: direct
 * calls of its receive callbacks with a recording storage, the same calls over the real disk
 * cache, and real transfers from a loopback server through the connection pool. A reply is a
 * header, then chunks that each carry one part, then a completion that settles the parts still
 * outstanding. The tests compare two records of that, the journal of storage calls and the list of
 * listener reports, and the order of entries matters in both. A process-wide reader has to be
 * registered while a downloader stores parts, so the fixtures set it up before the downloader and
 * drop it afterwards.
 */
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <MapWriter/TileRecordWriter.h>
#include <PayloadWriter/MapTileWriter.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HttpEngineHeader.h>

#include "support/ApiThreadFixture.h"
#include "support/DataProviderTestSupport.h"
#include "support/Eventually.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/MapDownloaderProbe.h"
#include "support/MapTileStorageTestSupport.h"
#include "support/SpacedHex.h"
#include "support/StorageClientFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapDownloader_test {

using dp::cache::CMapDownloader;
using dp::cache::CMapDownloaderProbe;
using Calls = std::vector<std::string>;
using Reports = std::vector<std::pair<uint32, int>>;

constexpr uint32 kTileA = 0x81;       // level 0
// Bit 31 is what marks a tile with two parts here, so this one id counts twice wherever parts are
// counted or reported.
constexpr uint32 kTileB = 0x80010002; // level 12: a main and a buildings part
// As a number this lies between A and B, so parts left outstanding are settled in the order A, C,
// B main, B buildings, however the set was filled.
constexpr uint32 kTileC = 0x82;

// The result is ordered by id and holds an id once, so the order of the arguments does not reach
// the downloader.
pz::set<uint32> Set(std::initializer_list<uint32> ids)
{
    pz::set<uint32> out;
    for (uint32 id : ids)
        out.insert(id);
    return out;
}
std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
std::string Hex(const std::string& s) { return qortest::SpacedHex(s); }
// Appends the lists in the order given; the order is part of what the journal comparisons check.
Calls Join(std::initializer_list<Calls> parts)
{
    Calls out;
    for (const Calls& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::string Name(uint32 tile, bool buildings) { return qortest::RecordingTileStorage::Name(tile, buildings); }

// A whole tile record in the cache form: names and nodes, and the detailed links that end it.
std::string MainPart(uint32 tile, char letter)
{
    mapwriter::TTileRecordDesc record;
    record.id = tile;
    // 0x49 is 1 + 8 + 64, the bits 0, 3 and 6, matching the three sections filled below. A section
    // added without its bit would make flags and data disagree.
    record.sectionFlags = 0x49;
    record.recordsOffset = 2;
    // Neighbouring letters fill the sections: 'a' gives 9 times 'a', 5 times 'b' and 20 times 'c'.
    // Bytes stored in the wrong place or from another tile therefore show up in the comparison.
    record.sections[0] = std::vector<uint8_t>(9, uint8_t(letter));
    record.sections[3] = std::vector<uint8_t>(5, uint8_t(letter + 1));
    record.sections[6] = std::vector<uint8_t>(20, uint8_t(letter + 2));
    return Bytes(mapwriter::EncodeTileRecord(record, true));
}

// Keeps the reports in the order of arrival. In the service tests the test thread polls Heard
// while a transfer may still be reporting, so both sides take the lock.
class RecordingListener : public CMapDownloader::IListener {
public:
    void OnTileDownloaded(uint32 tileId, int result) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Heard.emplace_back(tileId, result);
    }
    // Returns a copy made under the lock, so the caller can compare it while further reports come
    // in.
    Reports Heard() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Heard;
    }

private:
    mutable std::mutex m_Mutex;
    Reports m_Heard;
};

// The encoding line decides whether the downloader looks for chunks in the body; without it any
// body bytes are treated as a failed reply, even with status 200.
pz::HttpEngineHeader Header(int status, bool chunked)
{
    const std::string text = "HTTP/1.1 " + std::to_string(status) + " X\r\n" +
                             (chunked ? "X-Q47-ENCODING: Chunked\r\n" : "") + "\r\n";
    return pz::HttpEngineHeader(pz::StringA(text.c_str()), false);
}

// The body through the downloader's receive pipeline in pieces of split bytes, as the engine
// delivers it; the first non-zero result, which ends the transfer.
int32 Feed(CMapDownloader& d, const std::string& body, size_t split)
{
    // split must not be 0, or the loop would never advance on a body that has bytes. The last
    // piece takes what is left: 20 bytes by 7 go in as 7, 7 and 6. An empty body makes no call at
    // all.
    for (size_t at = 0; at < body.size(); at += split) {
        const size_t n = std::min(split, body.size() - at);
        const int32 r = d._HttpDataReceived(reinterpret_cast<const signed char*>(body.data() + at), uint32(n));
        if (r != 0)
            return r;
    }
    return 0;
}

// One whole transfer as the engine runs it: header, body, completion with the listener's
// failure or else the transfer's result.
void Transfer(CMapDownloader& d, int status, bool chunked, const std::string& body, size_t split,
              int32 transferResult = 0)
{
    d._HttpHeaderReceived(Header(status, chunked));
    // A split of 0 means the whole body in one piece; the + 1 keeps the step above 0 even for an
    // empty body.
    const int32 r = Feed(d, body, split ? split : body.size() + 1);
    // The completion comes after a refused piece as well, and the refusal wins over
    // transferResult, as the parts still outstanding have to be settled either way.
    d._HttpRequestCompleted(r != 0 ? r : transferResult);
}

// One row's world: a fresh recording storage, a listener, and a downloader waiting for the parts
// of the tiles.
struct TRowWorld {
    // The downloader is built without a transfer object, since the tests call its callbacks
    // themselves. Expect fills in the outstanding parts that a successful Request would have left:
    // one main part for each tile and a buildings part for those of level 12.
    explicit TRowWorld(const pz::set<uint32>& tiles)
        : d(new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener))
    {
        CMapDownloaderProbe::Expect(*d, tiles);
    }
    // The order of these members matters twice. The constructor hands listener to d, so it must be
    // built before it, and d is destroyed first, while the reader it cancels parts in is still
    // there. The tests also unpack the three by position with a structured binding.
    qortest::RecordingMapReader reader;
    pz::shared_ptr<RecordingListener> listener = pz::make_shared<RecordingListener>();
    std::unique_ptr<CMapDownloader> d;
};

// Holds one reader and one listener for a whole test. Tests with several rows use TRowWorld
// instead, which gives each row an empty journal.
class MapDownloaderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pReader = std::make_unique<qortest::RecordingMapReader>();
        ASSERT_TRUE(m_pReader->IsValid());
        m_pListener = pz::make_shared<RecordingListener>();
    }
    // A downloader made by a test is a local of that test and already gone here, so its last
    // cancellations have reached the reader before the reader is dropped.
    void TearDown() override
    {
        m_pListener.reset();
        m_pReader.reset();
        PlatformTest::TearDown();
    }
    qortest::RecordingTileStorage::TJournal& Journal() { return m_pReader->Journal(); }
    // The caller keeps ownership, also after the completion; parts still outstanding when the
    // pointer goes are reported with -3.
    std::unique_ptr<CMapDownloader> Downloader(const pz::set<uint32>& tiles)
    {
        std::unique_ptr<CMapDownloader> d(
            new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), m_pListener));
        CMapDownloaderProbe::Expect(*d, tiles);
        return d;
    }
    std::unique_ptr<qortest::RecordingMapReader> m_pReader;
    pz::shared_ptr<RecordingListener> m_pListener;
};

// The request body, typed from the protocol's example and its two edge cases: the payload
// writer and the downloader's encoder each make exactly these bytes.
class MapTileRequest : public qortest::PlatformTest {};

TEST_F(MapTileRequest, GoldenBodiesBothWays)
{
    // The ids are listed out of order on purpose to the check: the encoder walks a sorted set and
    // the payload writer gets a plain vector, yet both have to give the same bytes, so the order
    // of the ids in the vector must not show in the body.
    const struct {
        const char* what;
        std::vector<uint32_t> tiles;
        std::string bytes;
    } rows[] = {
        {"a level-0 and a level-12 tile", {0x80010002u, 0x81u},
         std::string("\x03\x08\x07\x12\x07\x81\x01\x82\x80\x84\x80\x08\x1A\x05\x82\x80\x84\x80\x08\x04", 20)},
        {"no field 3 without level-12 tiles", {0x81u, 0x7Fu}, std::string("\x03\x08\x07\x12\x03\x7F\x81\x01\x04", 9)},
        {"no field 2 for an empty batch", {}, std::string("\x03\x08\x07\x04", 4)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(Hex(payloadwriter::WriteMapTileRequest(7, r.tiles)), Hex(r.bytes));
        // The encoder takes two sets. A level-12 id goes into both, so 0x80010002 is in tiles and
        // in buildings, while 0x81 is in tiles alone.
        pz::set<uint32> tiles, buildings;
        for (uint32 t : r.tiles) {
            tiles.insert(t);
            if (t & 0x80000000u)
                buildings.insert(t);
        }
        pz::BinMem out;
        ASSERT_TRUE(CMapDownloader::EncodeRequest(7, tiles, buildings, out));
        EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize())), Hex(r.bytes));
    }
}

TEST_F(MapTileRequest, OnlyNotFoundHasAnOwnTranslation)
{
    // No reader is registered in this fixture and the listener is null; that works because a
    // downloader with nothing outstanding has nothing to cancel or report when it goes.
    const CMapDownloader d{pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), pz::shared_ptr<CMapDownloader::IListener>()};
    // A 0 means the downloader has no error of its own for the status. It does not mean success: a
    // 500 that completes with 0 still fails its parts with -6.
    for (const std::pair<int, int>& c : std::vector<std::pair<int, int>>{{404, -24}, {200, 0}, {500, 0}, {503, 0}, {403, 0}})
        EXPECT_EQ(d.TranslateStatusCodeToError(c.first), c.second) << c.first;
}

// Main parts stored whole, a buildings part without its header, a compressed chunk like a plain
// one: the same stored bytes however the engine cuts the decoded bytes, also when the storage
// takes middle pieces in whole units only.
TEST_F(MapDownloaderTest, ReplyPartsStoredOverEverySplit)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string mainB = MainPart(kTileB, 'k');
    const std::string buildingsB = payloadwriter::WriteMapTileBuildingsPart(kTileB, "BUILDINGS");
    // The buildings part of B comes before its main part, so the two must be stored independently
    // of their order, and the LZMA chunk comes last, behind plain ones.
    const std::string body =
        qortest::MirtaChunk(mainA) + qortest::MirtaChunk(buildingsB) + qortest::MirtaLzmaChunk(mainB);
    ASSERT_GT(body.size(), 3 * 5u);
    // A split of 0 feeds the whole body at once, so one call spans three chunks, while a split of
    // 1 cuts through each chunk's framing and each part's header. With split 7 and unit 4 the
    // storage takes 4 of 7 bytes, and the 3 left over have to be written with later ones.
    const struct {
        size_t split;
        uint32 unit;
    } rows[] = {{1, 1}, {7, 4}, {0, 1}, {0, 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "split " << r.split << " unit " << r.unit);
        TRowWorld world(Set({kTileA, kTileB}));
        auto& [reader, listener, d] = world;
        ASSERT_TRUE(reader.IsValid());
        // Set before the first byte goes in, since it governs how the storage accepts the middle
        // pieces of the parts.
        reader.Journal().unit = r.unit;
        d->_HttpHeaderReceived(Header(200, true));
        ASSERT_EQ(Feed(*d, body, r.split ? r.split : body.size()), 0);
        d->_HttpRequestCompleted(0);
        const std::string a = std::to_string(mainA.size()), b = std::to_string(mainB.size());
        // The size in a start line is the size to be stored, not the chunk's: the buildings part
        // announces 9, the length of "BUILDINGS", because its header is dropped, while a main part
        // keeps its header.
        EXPECT_EQ(reader.Journal().Writes(),
                  (Calls{"start " + Name(kTileA, false) + " " + a, "close " + Name(kTileA, false) + " " + a,
                         "start " + Name(kTileB, true) + " 9", "close " + Name(kTileB, true) + " 9",
                         "start " + Name(kTileB, false) + " " + b, "close " + Name(kTileB, false) + " " + b}));
        const auto stored = reader.Journal().Stored();
        EXPECT_EQ(stored.at({kTileA, false}), mainA);
        EXPECT_EQ(stored.at({kTileB, true}), "BUILDINGS");
        EXPECT_EQ(stored.at({kTileB, false}), mainB);
        // The streamed message is evaluated on failure alone, so front() is not called on an empty
        // list.
        EXPECT_TRUE(reader.Journal().faults.empty()) << reader.Journal().faults.front();
        // One publication per part, and one at the completion.
        EXPECT_EQ(reader.Journal().Publications(), 4u);
        EXPECT_EQ(reader.Journal().Calls().back(), "finished");
        // A report names the tile but not the part, so B appears twice.
        EXPECT_EQ(listener->Heard(), (Reports{{kTileA, 0}, {kTileB, 0}, {kTileB, 0}}));
    }
}

// A chunk that carries more than its part: exactly the part's size is stored, whatever the split,
// and nothing is written past the size its start reserved.
TEST_F(MapDownloaderTest, BytesBehindAPartAreNeverWritten)
{
    const std::string mainA = MainPart(kTileA, 'a');
    // A header without any section flags: the record has nothing to keep, so it is expected to be
    // stored with size 0 and not as a bare header.
    mapwriter::TTileHeaderDesc none;
    none.id = kTileA;
    const struct {
        const char* what;
        uint32 tile;
        bool buildings;
        std::string chunk;
        std::string stored;
    } rows[] = {
        {"a main record with 10 bytes behind it", kTileA, false, mainA + std::string(10, 'z'), mainA},
        {"a buildings part with bytes behind its buildings", kTileB, true,
         payloadwriter::WriteMapTileBuildingsPart(kTileB, "BUILDINGS") + "zzzz", "BUILDINGS"},
        {"a record without sections and bytes behind it", kTileA, false, Bytes(mapwriter::EncodeTileHeader(none, true)) + std::string(20, 'z'), ""},
    };
    // Each split decides whether the surplus arrives in the same piece as the end of the part or
    // in pieces of its own; with split 1 the part is full long before the chunk ends.
    for (const auto& r : rows)
        for (size_t split : {size_t(1), size_t(7), size_t(0)}) {
            SCOPED_TRACE(testing::Message() << r.what << ", split " << split);
            TRowWorld world(Set({r.tile}));
            auto& [reader, listener, d] = world;
            ASSERT_TRUE(reader.IsValid());
            reader.Journal().unit = 4;
            d->_HttpHeaderReceived(Header(200, true));
            const std::string body = qortest::MirtaChunk(r.chunk);
            ASSERT_EQ(Feed(*d, body, split ? split : body.size()), 0);
            d->_HttpRequestCompleted(0);
            // Just the first write is compared, because the completion may add others: in the
            // buildings row the main part of B never came and is stored empty afterwards.
            EXPECT_EQ(reader.Journal().Writes().front(), "start " + Name(r.tile, r.buildings) + " " + std::to_string(r.stored.size()));
            EXPECT_EQ(reader.Journal().Stored().at({r.tile, r.buildings}), r.stored);
            EXPECT_TRUE(reader.Journal().faults.empty()) << reader.Journal().faults.front();
            // The same holds for the reports, where that row goes on with a second one for B's
            // main part.
            EXPECT_EQ(listener->Heard().front(), std::make_pair(r.tile, 0));
        }
}

// The listener hears of each requested part once: a part carried twice, or of a tile not asked
// for, is closed in the storage all the same but never reported.
TEST_F(MapDownloaderTest, PartsNobodyWaitsForAreNotReported)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string mainC = MainPart(kTileC, 'c');
    const std::string a = std::to_string(mainA.size()), c = std::to_string(mainC.size());
    const Calls writeA = {"start " + Name(kTileA, false) + " " + a, "close " + Name(kTileA, false) + " " + a};
    // In the first row A is written and closed twice but leaves the outstanding parts with the
    // first close, so the second has nobody to tell. In the second row C is stored before A and
    // stays silent.
    const struct {
        const char* what;
        std::string body;
        Calls writes;
    } rows[] = {
        {"the same main part in two chunks", qortest::MirtaChunk(mainA) + qortest::MirtaLzmaChunk(mainA), Join({writeA, writeA})},
        {"a tile not asked for", qortest::MirtaChunk(mainC) + qortest::MirtaChunk(mainA),
         Join({{"start " + Name(kTileC, false) + " " + c, "close " + Name(kTileC, false) + " " + c}, writeA})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TRowWorld world(Set({kTileA}));
        auto& [reader, listener, d] = world;
        ASSERT_TRUE(reader.IsValid());
        Transfer(*d, 200, true, r.body, 7);
        // Destroying the downloader first makes the comparison cover its last reports too: a part
        // wrongly left outstanding would be heard with -3.
        d.reset();
        EXPECT_EQ(reader.Journal().Writes(), r.writes);
        EXPECT_EQ(listener->Heard(), (Reports{{kTileA, 0}}));
    }
}

// Fewer bytes than the header takes nothing and opens nothing; the engine offers them again.
TEST_F(MapDownloaderTest, PieceShorterThanItsHeaderWaits)
{
    const std::string mainA = MainPart(kTileA, 'a');
    std::unique_ptr<CMapDownloader> d = Downloader(Set({kTileA}));
    // These calls stand in for the chunk decoder: the chunk's size is announced, the decoded bytes
    // are offered, and EndChunk closes the part.
    d->BeginChunk(uint32(mainA.size()));
    // The length goes in as the bytes offered and comes back as the bytes taken. All three offers
    // start at the same first byte, because nothing was consumed by the one before.
    for (uint32 n : {0u, 3u, 6u}) {
        uint32 length = n;
        EXPECT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainA.data()), &length), 0);
        EXPECT_EQ(length, 0u) << n;
    }
    // The size to reserve is known only from the parsed header, so the storage must not have heard
    // of the part yet.
    EXPECT_TRUE(Journal().Calls().empty());
    // The whole part from its first byte, as the three short offers have left no trace.
    uint32 length = uint32(mainA.size());
    EXPECT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainA.data()), &length), 0);
    EXPECT_EQ(length, mainA.size());
    EXPECT_EQ(d->EndChunk(nullptr, 0), 0);
    EXPECT_EQ(Journal().Stored().at({kTileA, false}), mainA);
}

// Every way a reply fails: which writes the storage saw, and what each part is reported with.
TEST_F(MapDownloaderTest, FailedRepliesCancelEveryOutstandingPart)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string mainC = MainPart(kTileC, 'c');
    const std::string a = std::to_string(mainA.size()), c = std::to_string(mainC.size());
    // A header announcing 1,000 bytes of names in a chunk of 15.
    mapwriter::TTileHeaderDesc big;
    // The header is well formed but promises more bytes than the chunk holds, so it has to be
    // refused before a start reserves room for them. That is why its row expects a cancel for A
    // and no start.
    big.id = kTileA;
    big.flags = 0x01;
    big.sizes[0] = 1000;
    const std::string oversized = Bytes(mapwriter::EncodeTileHeader(big, true)) + std::string(10, 'x');
    // Nothing of B arrives in these rows, so both its parts are still outstanding at the
    // completion and are cancelled there, main part first.
    const Calls cancelRest = {"cancel " + Name(kTileB, false), "cancel " + Name(kTileB, true)};
    // The code a part is reported with depends on where the reply failed. -6 is the general
    // failure, also for the parts that merely had to be given up; -1 goes to the one part whose
    // closing write failed; -24 is passed on from the completion; -21 stands for a body that ends
    // inside the chunk framing.
    const struct {
        const char* what;
        int status;
        bool chunked;
        // A cut is judged by its place. Three bytes short of the end, the part is already open, so
        // it shows a start and a cancel and ends in -6. After 6 bytes, or 12 of an LZMA chunk, no
        // part has begun, so nothing was started and all parts get -21.
        std::string body;
        // Sets the storage's failure flags on the row's own journal, so they do not carry over
        // into the next row.
        std::function<void(qortest::RecordingTileStorage::TJournal&)> arrange;
        // What the engine completes with when no piece was refused. Only the 404 row passes an
        // error; the other replies have to be recognised as failed by the downloader itself,
        // although the transfer reports 0.
        int32 transferResult;
        // A cancel without a start is expected for a part that never began. A part of a tile not
        // asked for is cancelled only because it was started, and it comes ahead of the
        // outstanding ones.
        Calls writes;
        // Three entries in each row, one for each part asked for: A once and B twice. Tile C,
        // which nobody asked for, leaves none.
        Reports heard;
    } rows[] = {
        {"the storage refuses the start", 200, true, qortest::MirtaChunk(mainA),
         [](qortest::RecordingTileStorage::TJournal& j) { j.failStart = true; }, 0,
         Join({{"start " + Name(kTileA, false) + " " + a, "cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"the storage refuses a piece", 200, true, qortest::MirtaChunk(mainA),
         [](qortest::RecordingTileStorage::TJournal& j) { j.failPiece = true; }, 0,
         Join({{"start " + Name(kTileA, false) + " " + a, "cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"the closing write fails", 200, true, qortest::MirtaChunk(mainA),
         [](qortest::RecordingTileStorage::TJournal& j) { j.failClose = true; }, 0,
         Join({{"start " + Name(kTileA, false) + " " + a, "close failed " + Name(kTileA, false),
               "cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -1}, {kTileB, -6}, {kTileB, -6}}},
        {"HTTP 404", 404, false, "", [](qortest::RecordingTileStorage::TJournal&) {}, -24,
         Join({{"cancel " + Name(kTileA, false)}, cancelRest}), {{kTileA, -24}, {kTileB, -24}, {kTileB, -24}}},
        {"a part larger than its chunk", 200, true, qortest::MirtaChunk(oversized),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"a header that never parses", 200, true, qortest::MirtaChunk(std::string(200, '\xFF')),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        // A completion with 0 after a failure the pool does not translate: never "no data".
        {"HTTP 500 without a body", 500, false, "", [](qortest::RecordingTileStorage::TJournal&) {}, 0,
         Join({{"cancel " + Name(kTileA, false)}, cancelRest}), {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"a chunk shorter than a header", 200, true, qortest::MirtaChunk(mainA.substr(0, 3)),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"HTTP 500 with a chunk-encoded tile", 500, true, qortest::MirtaChunk(mainA),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"an error page that is not chunk-encoded", 200, false, "<html>busy</html>",
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"a body cut inside a chunk", 200, true,
         qortest::MirtaChunk(mainA).substr(0, qortest::MirtaChunk(mainA).size() - 3),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0,
         Join({{"start " + Name(kTileA, false) + " " + a, "cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
        {"a body cut behind a chunk's size", 200, true, qortest::MirtaChunk(mainA).substr(0, 6),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -21}, {kTileB, -21}, {kTileB, -21}}},
        {"a body cut inside an LZMA header", 200, true, qortest::MirtaLzmaChunk(mainA).substr(0, 12),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0, Join({{"cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -21}, {kTileB, -21}, {kTileB, -21}}},
        {"a tile not asked for, cut inside its chunk", 200, true,
         qortest::MirtaChunk(mainC).substr(0, qortest::MirtaChunk(mainC).size() - 3),
         [](qortest::RecordingTileStorage::TJournal&) {}, 0,
         Join({{"start " + Name(kTileC, false) + " " + c, "cancel " + Name(kTileC, false), "cancel " + Name(kTileA, false)}, cancelRest}),
         {{kTileA, -6}, {kTileB, -6}, {kTileB, -6}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TRowWorld world(Set({kTileA, kTileB}));
        auto& [reader, listener, d] = world;
        ASSERT_TRUE(reader.IsValid());
        r.arrange(reader.Journal());
        // With pieces of 7 bytes a failure falls between calls, and Transfer feeds nothing more
        // after the first non-zero result.
        Transfer(*d, r.status, r.chunked, r.body, 7, r.transferResult);
        EXPECT_EQ(reader.Journal().Writes(), r.writes);
        EXPECT_TRUE(reader.Journal().Stored().empty());
        // Each start needs its close or its cancel; a part left open would stay reserved in the
        // storage.
        EXPECT_EQ(reader.Journal().OpenParts(), 0u);
        EXPECT_EQ(listener->Heard(), r.heard);
        EXPECT_EQ(reader.Journal().Calls().back(), "finished");
        d.reset();
        EXPECT_EQ(listener->Heard().size(), r.heard.size()) << "nothing is reported twice";
    }
}

// A chunk that begins while the last one never ended (a compressed stream that stopped short):
// the part it left open is cancelled once and fails, and so does the reply; a whole part after
// it is still stored.
TEST_F(MapDownloaderTest, ChunkThatNeverEndedFailsTheReply)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string mainC = MainPart(kTileC, 'c');
    std::unique_ptr<CMapDownloader> d = Downloader(Set({kTileA, kTileB, kTileC}));
    d->_HttpHeaderReceived(Header(200, true));
    d->BeginChunk(uint32(mainA.size()));
    // Twelve bytes are more than the header, so the part is opened and its start recorded, but
    // fewer than the record, so it stays unfinished.
    uint32 length = 12;
    ASSERT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainA.data()), &length), 0);
    // No EndChunk came before this, which is how the downloader learns that A was cut short. It
    // cancels A and reports it at once, ahead of C.
    d->BeginChunk(uint32(mainC.size()));
    length = uint32(mainC.size());
    ASSERT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainC.data()), &length), 0);
    ASSERT_EQ(d->EndChunk(nullptr, 0), 0);
    // The completion says 0, yet the reply counts as failed because of A. B is therefore cancelled
    // with -6; after a good reply it would have been stored empty.
    d->_HttpRequestCompleted(0);
    const std::string a = std::to_string(mainA.size()), c = std::to_string(mainC.size());
    EXPECT_EQ(Journal().Writes(), (Calls{"start " + Name(kTileA, false) + " " + a, "cancel " + Name(kTileA, false),
                                         "start " + Name(kTileC, false) + " " + c, "close " + Name(kTileC, false) + " " + c,
                                         "cancel " + Name(kTileB, false), "cancel " + Name(kTileB, true)}));
    // A is not cancelled or reported again at the completion, since it left the outstanding parts
    // when its chunk was given up.
    EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, -6}, {kTileC, 0}, {kTileB, -6}, {kTileB, -6}}));
    EXPECT_EQ(Journal().OpenParts(), 0u);
}

// The pool retries on another host without a completion: the first attempt's open part is
// cancelled once, unreported, and the second attempt's reply is stored as if it came alone.
TEST_F(MapDownloaderTest, RetriedResponseStartsAfresh)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string a = std::to_string(mainA.size());
    std::unique_ptr<CMapDownloader> d = Downloader(Set({kTileA}));
    d->HttpHeaderReceived(Header(200, true));
    d->BeginChunk(uint32(mainA.size()));
    // Enough to open the part, so the second header finds a half-written one to clean up.
    uint32 length = 12;
    ASSERT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainA.data()), &length), 0);

    // A second header without a completion means a new attempt. The open part is cancelled, but A
    // stays outstanding: reporting it here would tell the listener of a failure while the next
    // reply may still bring the tile.
    d->HttpHeaderReceived(Header(200, true));
    d->BeginChunk(uint32(mainA.size()));
    length = uint32(mainA.size());
    ASSERT_EQ(d->DecodedDataChunk(reinterpret_cast<const signed char*>(mainA.data()), &length), 0);
    ASSERT_EQ(d->EndChunk(nullptr, 0), 0);
    d->HttpRequestCompleted(0);
    EXPECT_EQ(Journal().Writes(), (Calls{"start " + Name(kTileA, false) + " " + a, "cancel " + Name(kTileA, false),
                                         "start " + Name(kTileA, false) + " " + a, "close " + Name(kTileA, false) + " " + a}));
    EXPECT_EQ(Journal().Stored().at({kTileA, false}), mainA);
    // One report for two attempts, with the result of the second.
    EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, 0}}));
}

// A successful reply that leaves parts out stores them empty: the main part of every tile left,
// the buildings part only of a level-12 tile whose main part came.
TEST_F(MapDownloaderTest, PartsNoChunkCarriedAreStoredEmpty)
{
    const std::string mainA = MainPart(kTileA, 'a');
    const std::string mainB = MainPart(kTileB, 'k');
    const std::string a = std::to_string(mainA.size()), b = std::to_string(mainB.size());
    // An empty part is a start with size 0 followed by its close, with no piece between; the
    // storage then knows the tile has no data, so it differs from a cancelled part.
    auto empty = [](uint32 tile, bool buildings) {
        return Calls{"start " + Name(tile, buildings) + " 0", "close " + Name(tile, buildings) + " 0"};
    };
    // The leftovers follow in the order A, C, B behind the part that came. When B's main part is
    // missing too, the storage sees no write of its own for the buildings part, yet the listener
    // still hears B twice, because both parts were asked for.
    const struct {
        const char* what;
        bool chunked;
        std::string body;
        Calls writes;
        Reports heard;
    } rows[] = {
        {"only A came", true, qortest::MirtaChunk(mainA),
         Join({{"start " + Name(kTileA, false) + " " + a, "close " + Name(kTileA, false) + " " + a}, empty(kTileC, false),
               empty(kTileB, false)}),
         {{kTileA, 0}, {kTileC, 0}, {kTileB, 0}, {kTileB, 0}}},
        {"the main part of B came", true, qortest::MirtaChunk(mainB),
         Join({{"start " + Name(kTileB, false) + " " + b, "close " + Name(kTileB, false) + " " + b}, empty(kTileA, false),
               empty(kTileC, false), empty(kTileB, true)}),
         {{kTileB, 0}, {kTileA, 0}, {kTileC, 0}, {kTileB, 0}}},
        {"a 200 without any body", false, "", Join({empty(kTileA, false), empty(kTileC, false), empty(kTileB, false)}),
         {{kTileA, 0}, {kTileC, 0}, {kTileB, 0}, {kTileB, 0}}},
        {"an empty chunk", true, qortest::MirtaChunk(""),
         Join({empty(kTileA, false), empty(kTileC, false), empty(kTileB, false)}),
         {{kTileA, 0}, {kTileC, 0}, {kTileB, 0}, {kTileB, 0}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TRowWorld world(Set({kTileA, kTileB, kTileC}));
        auto& [reader, listener, d] = world;
        ASSERT_TRUE(reader.IsValid());
        // An empty body feeds nothing, so the row without any body goes straight from header to
        // completion. That it is not chunk-encoded does no harm there, unlike the error page with
        // status 200, which has bytes.
        Transfer(*d, 200, r.chunked, r.body, 0);
        EXPECT_EQ(reader.Journal().Writes(), r.writes);
        EXPECT_EQ(listener->Heard(), r.heard);
        EXPECT_EQ(reader.Journal().Calls().back(), "finished");
        EXPECT_EQ(reader.Journal().OpenParts(), 0u);
    }
}

// An empty part the storage does not take is no tile without data: it is cancelled and heard as
// -1, and a level-12 tile's buildings part fails with the empty main record it rides on.
TEST_F(MapDownloaderTest, EmptyPartsTheStorageRefusesAreFailures)
{
    const std::string mainB = MainPart(kTileB, 'k');
    const std::string b = std::to_string(mainB.size());
    // The storage turns down the start itself, so no close is tried and the cancel follows at
    // once.
    auto refused = [](uint32 tile, bool buildings) {
        return Calls{"start " + Name(tile, buildings) + " 0", "cancel " + Name(tile, buildings)};
    };
    // Here the start is accepted and the closing write fails; the cancel has to follow so that the
    // part does not stay open.
    auto closeFails = [](uint32 tile) {
        return Calls{"start " + Name(tile, false) + " 0", "close failed " + Name(tile, false), "cancel " + Name(tile, false)};
    };
    // The reply itself is good in both rows, so the code is -1 from the storage and not the -6 of
    // a failed reply. In the first row failEmpty spares B's main part, which has bytes, so its
    // buildings part is tried on its own and refused. In the second B's main part fails empty, and
    // the buildings part is reported with it without a write.
    const struct {
        const char* what;
        std::string body;
        std::function<void(qortest::RecordingTileStorage::TJournal&)> arrange;
        Calls writes;
        Reports heard;
    } rows[] = {
        {"the main part of B came, empty starts are refused", qortest::MirtaChunk(mainB),
         [](qortest::RecordingTileStorage::TJournal& j) { j.failEmpty = true; },
         Join({{"start " + Name(kTileB, false) + " " + b, "close " + Name(kTileB, false) + " " + b}, refused(kTileA, false),
               refused(kTileC, false), refused(kTileB, true)}),
         {{kTileB, 0}, {kTileA, -1}, {kTileC, -1}, {kTileB, -1}}},
        {"a 200 without any body, the closing writes fail", "",
         [](qortest::RecordingTileStorage::TJournal& j) { j.failClose = true; },
         Join({closeFails(kTileA), closeFails(kTileC), closeFails(kTileB)}),
         {{kTileA, -1}, {kTileC, -1}, {kTileB, -1}, {kTileB, -1}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TRowWorld world(Set({kTileA, kTileB, kTileC}));
        auto& [reader, listener, d] = world;
        ASSERT_TRUE(reader.IsValid());
        r.arrange(reader.Journal());
        // The encoding header is sent just when there is a body, which makes the second row a
        // plain 200 with nothing in it.
        Transfer(*d, 200, !r.body.empty(), r.body, 0);
        EXPECT_EQ(reader.Journal().Writes(), r.writes);
        EXPECT_EQ(listener->Heard(), r.heard);
        EXPECT_EQ(reader.Journal().OpenParts(), 0u);
        d.reset();
        EXPECT_EQ(listener->Heard().size(), r.heard.size()) << "nothing is reported twice";
    }
}

// The downloader over the real tile disk cache, the process-wide reader.
class MapDownloaderDiskCacheTest : public qortest::StorageClientTest {
protected:
    // The downloader finds its storage through the registered reader and not through an argument,
    // so the tree's reader has to be registered before a transfer starts.
    void SetUp() override
    {
        StorageClientTest::SetUp();
        ASSERT_TRUE(m_Tree.Open(&m_Listener));
        DBReader::RegisterDBReaderSingleton(m_Tree.SharedReader());
    }
    void TearDown() override
    {
        // Unregistered first, so that the singleton does not hold on to the reader while the base
        // class tears the storage down.
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        StorageClientTest::TearDown();
    }
};

// A level-12 tile whose record has no buildings section: the empty buildings part stored at
// completion leaves the record as it came, and the storage reports both parts finished, without
// an error or a false out-of-space.
TEST_F(MapDownloaderDiskCacheTest, EmptyBuildingsPartOfARecordWithoutThem)
{
    const uint32 tile = m_Zones.BuildID(5, 9, 12);
    // Without bit 31 no buildings part would be outstanding, and the test would pass without
    // checking what it is for.
    ASSERT_NE(tile & 0x80000000u, 0u);
    const std::string record = MainPart(tile, 'k');
    const pz::shared_ptr<RecordingListener> listener = pz::make_shared<RecordingListener>();
    std::unique_ptr<CMapDownloader> d(new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), listener));
    CMapDownloaderProbe::Expect(*d, Set({tile}));
    qortest::ScopedCaptureLog log;
    // One chunk with the main part. The buildings part is left for the completion, which stores it
    // empty on top of the record just written.
    Transfer(*d, 200, true, qortest::MirtaChunk(record), 7);
    EXPECT_EQ(listener->Heard(), (Reports{{tile, 0}, {tile, 0}}));
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    // No writer may remain on the zone: both the main part and the empty update have to release
    // theirs.
    EXPECT_EQ(m_Tree.Disk().GetWriterCount(m_Tree.Reader().GetZoneId(tile, nullptr)), 0u);
    // Reads as many bytes as the record had, to show that the empty update neither cut nor
    // overwrote it.
    const std::vector<uint8_t> read = ReadTile(tile, 0, uint32(record.size()));
    EXPECT_EQ(std::string(read.begin(), read.end()), record);
    // The storage's reports to its listener are looked at after a tick, as they are not there
    // directly after the transfer.
    Tick();
    const std::string id = std::to_string(tile);
    // The first line counts the whole record as new; the second is the buildings part, an update
    // that adds 0 bytes.
    EXPECT_EQ(m_Listener.Take(), (Calls{"finished " + id + " new " + std::to_string(record.size()), "finished " + id + " update 0"}));
}

// A downloader that goes with parts outstanding reports each with -3 and writes nothing; each
// is cancelled in the storage, whose report ends the map cache's wait for it.
TEST_F(MapDownloaderTest, DestructionReportsOutstandingParts)
{
    // The ids are given in the order C, B, A, but the cancellations and reports come in ascending
    // order of the id.
    std::unique_ptr<CMapDownloader> d = Downloader(Set({kTileC, kTileB, kTileA}));
    d.reset();
    EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, -3}, {kTileC, -3}, {kTileB, -3}, {kTileB, -3}}));
    EXPECT_EQ(Journal().Calls(), (Calls{"cancel " + Name(kTileA, false), "cancel " + Name(kTileC, false),
                                        "cancel " + Name(kTileB, false), "cancel " + Name(kTileB, true), "finished"}));
}

// The downloader against the loopback map service, through the platform's pool.
class MapDownloaderServiceTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // The clock counts microseconds, as 500000 of them make up the 500 ms retry delay. With
        // the test's own clock no retry comes due through a slow run.
        pz::MultiTimer::SetNowFunc(&Now);
        s_nNow = 1000000;
        m_pReader = std::make_unique<qortest::RecordingMapReader>();
        ASSERT_TRUE(m_pReader->IsValid());
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
        ASSERT_TRUE(m_Server.Start());
        m_pListener = pz::make_shared<RecordingListener>();
        m_pLocator = std::make_unique<qortest::ScopedFakeLocator>();
        // The locator then counts as online for the key that ServeAt gives an address for;
        // removing the key is how a test goes offline.
        Locator().m_Available.insert(1);
    }
    // The order runs from whatever may still act to what it acts on. The pending retry goes first
    // because it holds a downloader; stopping the server releases requests held there; then the
    // pool drops its transfers while the reader for their cancellations still exists. The clock is
    // given back last.
    void TearDown() override
    {
        pz::EmulTimer::CancelSingleShot(CMapDownloader::RetryKey());
        m_Server.Stop();
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        m_pController.reset();
        m_pReader.reset();
        m_pLocator.reset();
        m_pListener.reset();
        pz::MultiTimer::SetNowFunc(nullptr);
        ApiThreadTest::TearDown();
    }
    static int64 Now() { return s_nNow.load(); }
    qortest::FakeLocator& Locator() { return m_pLocator->Locator(); }
    void ServeAt(const std::string& base) { Locator().m_Urls[1] = base; }
    // The map cache's request type, as the protocol gives it.
    void Register() { pz::HTTPConnectionPool::Instance()->RegisterRequestType(0x1000002u); }
    // Returns a plain pointer because the owner depends on Request: once it returns true the pool
    // owns the downloader and the caller must not delete it, and after false it still belongs to
    // the caller.
    CMapDownloader* NewDownloader()
    {
        return new CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>(), m_pListener);
    }
    // Waits for at least n reports, so it does not notice surplus ones; the tests compare the
    // exact list afterwards.
    bool HeardCount(size_t n) const
    {
        return qortest::Eventually([&] { return m_pListener->Heard().size() >= n; });
    }

    // Static because the timer takes a plain function, which cannot reach a fixture object, and
    // atomic because other threads may ask for the time while a test advances it.
    static inline std::atomic<int64> s_nNow{0};
    qortest::ScopedFakeMapCache m_MapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> m_pLocator;
    std::unique_ptr<qortest::RecordingMapReader> m_pReader;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    qortest::HttpTestServer m_Server;
    pz::shared_ptr<RecordingListener> m_pListener;
};

TEST_F(MapDownloaderServiceTest, RequestPostsTheBatchAndStreamsTheReply)
{
    const std::string mainA = MainPart(kTileA, 'a');
    // The reply leaves out two of the four parts: the main part of B and the tile C. Both are
    // expected to be stored empty.
    m_Server.Mirta("/tilemap_maps7", qortest::MirtaLzmaChunk(mainA) +
                                         qortest::MirtaChunk(payloadwriter::WriteMapTileBuildingsPart(kTileB, "ROOFS")));
    ServeAt(m_Server.Url(""));
    Register();
    // Starts at 5 and not 0 to show that Request adds its parts to the counter instead of setting
    // it.
    pz::AtomicIntOps<pz::AtomicInt32> parts(5);
    ASSERT_TRUE(NewDownloader()->Request(Set({kTileC, kTileB, kTileA}), &parts));
    EXPECT_EQ(parts.Get(), 5 + 4) << "three tiles, one of level 12";
    ASSERT_TRUE(HeardCount(4));

    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/tilemap_maps7");
    // The ids are expected in ascending order although the set was written as C, B, A, and the
    // version in the body is the registered reader's.
    EXPECT_EQ(Hex(seen.body), Hex(payloadwriter::WriteMapTileRequest(m_pReader->Reader().GetMapVer(), {kTileA, kTileB, kTileC})));
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Header("Accept-Encoding"), "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br");
    // First the two parts in the order of their chunks, A and then B's buildings, and after them
    // the leftovers C and B's main part.
    EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, 0}, {kTileB, 0}, {kTileC, 0}, {kTileB, 0}}));
    const auto stored = m_pReader->Journal().Stored();
    EXPECT_EQ(stored.at({kTileA, false}), mainA);
    EXPECT_EQ(stored.at({kTileB, true}), "ROOFS");
    EXPECT_EQ(stored.at({kTileB, false}), "") << "the main part no chunk carried";
    EXPECT_EQ(stored.at({kTileC, false}), "");
}

// The pool's translation and the downloader's own rule over a real transfer: 404 is -24, any
// other failure status -6, and neither stores anything.
TEST_F(MapDownloaderServiceTest, FailureStatusesStoreNothing)
{
    ServeAt(m_Server.Url(""));
    Register();
    for (const std::pair<int, int>& c : std::vector<std::pair<int, int>>{{404, -24}, {500, -6}}) {
        SCOPED_TRACE(c.first);
        // A fresh listener for each row, or the reports of the 404 row would already satisfy the
        // wait of the next one.
        m_pListener = pz::make_shared<RecordingListener>();
        m_Server.Reply("/tilemap_maps7", c.first, "<html>no</html>");
        // Two tiles make three parts, hence the wait for 3 below. The counter is optional, and
        // null leaves it out.
        ASSERT_TRUE(NewDownloader()->Request(Set({kTileA, kTileB}), nullptr));
        ASSERT_TRUE(HeardCount(3));
        EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, c.second}, {kTileB, c.second}, {kTileB, c.second}}));
        EXPECT_TRUE(m_pReader->Journal().Stored().empty());
    }
}

TEST_F(MapDownloaderServiceTest, NoRequestWithoutAddressOrAdmission)
{
    pz::AtomicIntOps<pz::AtomicInt32> parts(0);
    // Kept in a unique_ptr because these requests are refused, so the downloader stays with the
    // test.
    std::unique_ptr<CMapDownloader> d(NewDownloader());
    EXPECT_FALSE(d->Request(Set({kTileA, kTileB}), &parts)) << "no map service address";
    // A refusal leaves the counter alone. Otherwise whoever waits for the parts would wait for
    // reports that never come.
    EXPECT_EQ(parts.Get(), 0);
    d.reset();
    EXPECT_TRUE(m_pListener->Heard().empty()) << "nothing outstanding, nothing reported";

    ServeAt(m_Server.Url(""));
    // The address is there now, so what remains to refuse the request is the pool, which does not
    // know the type before Register.
    d.reset(NewDownloader());
    EXPECT_FALSE(d->Request(Set({kTileA}), nullptr)) << "its request type is not registered";
    EXPECT_EQ(m_Server.RequestCount(), 0u);

    // Without a process-wide reader there is no map version for the body and nowhere to store.
    m_Server.Mirta("/tilemap_maps7", "");
    Register();
    // Address and request type are both in place by now, which leaves the missing reader as the
    // reason for the refusal.
    m_pReader.reset();
    d.reset();
    m_pListener = pz::make_shared<RecordingListener>();
    d.reset(NewDownloader());
    EXPECT_FALSE(d->Request(Set({kTileA, kTileB}), &parts)) << "no reader";
    EXPECT_EQ(parts.Get(), 0);
    d.reset();
    EXPECT_TRUE(m_pListener->Heard().empty());
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// A refused retry asks again 500 ms later on the main timer, until the pool takes it; one
// cancellation by its key stops it; offline the downloader goes with -3 for every part.
TEST_F(MapDownloaderServiceTest, RetryWaitsWhileRefusedAndGivesUpOffline)
{
    m_Server.Mirta("/tilemap_maps7", "");
    // The holder is shared between the test and the pending timer, and the pointer inside tells
    // who owns the downloader: it is set while the retry waits and empty once the pool has taken
    // it or it was given up.
    auto holder = pz::make_shared<pz::unique_ptr<CMapDownloader>>(NewDownloader());
    // The retry gets no list of tiles; it asks again for the parts outstanding in the downloader,
    // so they have to be put there first.
    CMapDownloaderProbe::Expect(**holder, Set({kTileA, kTileB}));
    CMapDownloader::RetryTilesRequest(holder);
    ASSERT_TRUE(*holder) << "refused: no address";
    ServeAt(m_Server.Url(""));
    Register();
    // 499000 of the 500000 microseconds; the next step adds the missing 1000 and makes the retry
    // due exactly.
    s_nNow += 499000;
    Tick();
    EXPECT_TRUE(*holder) << "not before 500 ms";
    s_nNow += 1000;
    Tick();
    EXPECT_FALSE(*holder) << "the pool owns it now";
    ASSERT_TRUE(HeardCount(3));
    EXPECT_EQ(m_Server.RequestCount(), 1u);

    m_pListener = pz::make_shared<RecordingListener>();
    holder = pz::make_shared<pz::unique_ptr<CMapDownloader>>(NewDownloader());
    CMapDownloaderProbe::Expect(**holder, Set({kTileA}));
    // Takes the address away again, so the retry is refused and a new wait starts that can be
    // cancelled.
    Locator().m_Urls.clear();
    CMapDownloader::RetryTilesRequest(holder);
    pz::EmulTimer::CancelSingleShot(CMapDownloader::RetryKey());
    // While a retry is pending the timer has its own reference to the holder, so a count of 1
    // shows that the cancellation released it too.
    EXPECT_EQ(holder.use_count(), 1) << "the pending retry is gone";
    // More than the 500 ms delay, so a retry still pending would run in this tick.
    s_nNow += 600000;
    Tick();
    EXPECT_TRUE(*holder);

    // With no service available at all, waiting is pointless: the downloader is destroyed within
    // the call, and its destructor reports the parts. That is why no wait is needed before the
    // reports are compared.
    Locator().m_Available.clear();
    CMapDownloaderProbe::Expect(**holder, Set({kTileA, kTileB}));
    CMapDownloader::RetryTilesRequest(holder);
    EXPECT_FALSE(*holder);
    EXPECT_EQ(m_pListener->Heard(), (Reports{{kTileA, -3}, {kTileB, -3}, {kTileB, -3}}));
}

// The application's token goes to the locator's map service address, never to one that an
// external registration gave.
TEST_F(MapDownloaderServiceTest, TokenOnlyForTheLocatorsAddress)
{
    qortest::ScopedHttpHost host;
    // The host supplies the complete header line; the server side is compared by its value,
    // without the name.
    host->m_Authorization = "Authorization: Bearer app-token";
    m_Server.Mirta("/tilemap_maps7", "");
    Register();
    // The locator's row runs first. The external registration stays in the controller once made,
    // and the locator's address is cleared in that row so that the registered one is used.
    for (bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        m_pListener = pz::make_shared<RecordingListener>();
        if (registered) {
            Locator().m_Urls.clear();
            m_pController->GetDataLocation()->AddExternalServiceUrl(1, 0, pz::StringW(m_Server.Url("").c_str()),
                                                                    pz::StringW(), dp::eForeignQtreeNone, true);
        } else {
            ServeAt(m_Server.Url(""));
        }
        ASSERT_TRUE(NewDownloader()->Request(Set({kTileA}), nullptr));
        ASSERT_TRUE(HeardCount(1));
        EXPECT_EQ(m_Server.Last().Header("Authorization"), registered ? "" : "Bearer app-token");
    }
}

// The token follows the address the request was queued with: a request parks behind two held
// ones while the locator's address comes or goes before it starts.
TEST_F(MapDownloaderServiceTest, TokenDecidedWhenTheAddressIsTaken)
{
    qortest::ScopedHttpHost host;
    host->m_Authorization = "Authorization: Bearer app-token";
    // The first two requests of a row are held until the server stops, the third is answered.
    auto arrived = std::make_shared<std::atomic<int>>(0);
    m_Server.Handle("/tilemap_maps7", [this, arrived](const httplib::Request&, httplib::Response& res) {
        if (++*arrived % 3 != 0) {
            m_Server.WaitStopping(60000);
            res.status = 503;
            return;
        }
        res.status = 200;
    });
    Register();
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    // Points to the same server as the locator's address, so the token alone tells which of the
    // two was taken. It stays registered in the second row as well, where the locator's address
    // takes precedence.
    m_pController->GetDataLocation()->AddExternalServiceUrl(1, 0, pz::StringW(m_Server.Url("").c_str()),
                                                            pz::StringW(), dp::eForeignQtreeNone, true);
    const struct {
        const char* what;
        bool locatorAtQueue;
        std::string expected; // "" for no header at all
    } rows[] = {
        {"registered at queue time, the locator's address came before the start", false, ""},
        {"the locator's at queue time, dropped before the start", true, "Bearer app-token"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.locatorAtQueue)
            ServeAt(m_Server.Url(""));
        else
            Locator().m_Urls.clear();
        const size_t before = m_Server.RequestCount();
        std::vector<size_t> held;
        for (int i = 0; i < 2; ++i) {
            CMapDownloader* d = NewDownloader();
            // The pointer serves as the tag to cancel by and is not followed again, since the pool
            // owns the downloader from the next line on.
            held.push_back(reinterpret_cast<size_t>(d));
            ASSERT_TRUE(d->Request(Set({kTileA}), nullptr));
        }
        // Both have to have reached the server, because only running requests keep the third one
        // from starting.
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == before + 2; }));
        // The held two report to the old listener when they are cancelled, so the wait below
        // counts the third request alone.
        m_pListener = pz::make_shared<RecordingListener>();
        ASSERT_TRUE(NewDownloader()->Request(Set({kTileA}), nullptr));
        // Shows that the third request is queued but not started. If it had already gone out,
        // switching the address below would prove nothing.
        ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(*pool), 1u) << "parked behind the held two";

        // The switch falls between queueing and start, and each row moves to the opposite of what
        // was in force when it was queued.
        if (r.locatorAtQueue)
            Locator().m_Urls.clear();
        else
            ServeAt(m_Server.Url(""));
        // Frees the two places in the pool, after which the parked request starts.
        for (size_t tag : held)
            pool->Cancel(0, true, tag, false, true);
        ASSERT_TRUE(HeardCount(1));
        ASSERT_EQ(m_Server.RequestCount(), before + 3);
        const qortest::SeenRequest seen = m_Server.Last();
        // Header gives an empty text for a missing header, so its presence is checked separately:
        // a row without a token must send no such header at all.
        EXPECT_EQ(seen.Has("Authorization"), !r.expected.empty());
        EXPECT_EQ(seen.Header("Authorization"), r.expected);
    }
}

} // namespace MapDownloader_test
} // namespace
