/*
 * Checks a stand-alone map reader from opening, through its cache of tile headers, to country and
 * string lookups. One fixture writes map files to a tree and reads them through the storage
 * client. The other installs a create callback just long enough for Init to pick up an in-memory
 * storage, then compares the storage's read log before and after a lookup to tell a cache hit from
 * a read. Its tests call Open first, because the reader, the storage pointer and the tile access
 * do not exist until then. Callbacks and the registered reader are process-wide, so the tests that
 * set them also clear them.
 */
#include <DBTools/MapReader.h>
#include <DBTools/MapReaderCustomization.h>
#include <DBTools/ProtoStringResource.h>
#include <MapWriter/CountryWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <MapWriter/ZoneFileWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <ResourceWriter/TranslationsWriter.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountryTokensResource.h"
#include "support/StorageClientFixture.h"
#include "support/TileStorageTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapReader_test {

using DBReader::CMapReader;
using DBReader::CMapReaderCustomization;
using DBReader::TTileData;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;
using Sections = std::vector<std::pair<uint8_t, Bytes>>;

// The last argument, 12, is repeated in GetZoneTileCount(12) where the zone index is built, so the
// two must change together.
const uint32 kTile = TTileIdOps::BuildID(1234, 2345, 12);

// Null becomes an empty string, so a comparison cannot tell the two apart; where the difference
// matters, the test checks for null first.
std::string Utf8(const char16_t* text) { return QString::fromStdU16String(text ? text : u"").toStdString(); }

std::string Tag(const pz::TLanguageCode& code) { return code.ToString().GetString(); }

std::string ResPath(const CMapReader& reader)
{
    pz::StringW path;
    if (!reader.GetStringResource() || !reader.GetStringResource()->GetResPath(path))
        return "<none>";
    return Utf8(path.GetString());
}

// A map reader over the map files of a tree through the storage client.
class MapReaderFiles : public qortest::StorageClientTest {};

TEST_F(MapReaderFiles, InitOpensTheTreeAndBindsItsCustomizationForSlotFour)
{
    uint32 index = 0;
    // GetZoneId also returns the tile's position within its zone, and that position keys the
    // record in the zone index below.
    const uint32 zone = m_Zones.GetZoneId(kTile, &index);
    const Bytes record = qortest::LetterRecord(kTile, 'a');
    // The zone index holds a single record, so kTile is readable while its neighbour kTile + 1
    // serves below as the tile that no file holds.
    ASSERT_TRUE(m_Tree.AddRegion("r.cmap", 5, {{zone, mapwriter::EncodeZoneIndex(m_Zones.GetZoneTileCount(12), {{index, record}})}}));
    ASSERT_TRUE(m_Tree.WriteWorldMap());

    const pz::shared_ptr<CMapReader> reader = pz::make_shared<CMapReader>();
    ASSERT_TRUE(reader);
    // Before Init there is no tile access to hand out, so a caller must fetch the customization
    // again after opening.
    EXPECT_EQ(reader->GetCustomRead(DBReader::eDBAccessSearch).tileAccess, nullptr);
    ASSERT_TRUE(reader->Init(m_Tree.WorldMapPath().c_str(), m_Tree.ZoneFolder().c_str(), u"/maps/tr"));
    EXPECT_TRUE(reader->IsOpen());
    const DBReader::TReaderCustomization custom = reader->GetCustomRead(DBReader::eDBAccessSearch);
    EXPECT_EQ(custom.slot, DBReader::eDBAccessSearch);
    EXPECT_EQ(custom.allocator, nullptr);
    ASSERT_NE(reader->GetCustomization(), nullptr);
    EXPECT_EQ(custom.tileAccess, static_cast<const DBReader::ITileAccess*>(reader->GetCustomization()));

    // Sections read through the customization's headers; a tile that no file holds has none.
    uint8 nodes[11] = {};
    DBReader::TDataLocation location = DBReader::eLocationNone;
    // The result is the number of bytes delivered, here all 11; failure is -1, as the read of the
    // missing tile shows, and not 0.
    EXPECT_EQ(reader->ReadMapData(kTile, 0, nodes, 11, DBReader::eMapDataNodes, custom, &location), 11);
    EXPECT_EQ(Bytes(nodes, nodes + 11), Bytes(11, uint8('d')));
    EXPECT_EQ(location, DBReader::eLocationRegionMap);
    EXPECT_EQ(reader->ReadMapData(kTile + 1, 0, nodes, 11, DBReader::eMapDataNodes, custom, nullptr), -1);
    // Starts as true so that the false checked below must have been written by the call.
    bool found = true;
    EXPECT_EQ(custom.tileAccess->GetTile(kTile + 1, found, DBReader::eDBAccessSearch), nullptr);
    EXPECT_FALSE(found);

    // The translations folder is kept for the strings resource (no file there: it does not load).
    EXPECT_FALSE(reader->InitStringRes());
    EXPECT_EQ(ResPath(*reader), "/maps/tr/Translations.proto");
}

TEST_F(MapReaderFiles, InitFailsWhenTheWorldMapOrTheStorageDoesNotOpen)
{
    // The world map is written for both passes, so each pass has one cause of failure: a wrong
    // path in the first, a refusing storage in the second.
    ASSERT_TRUE(m_Tree.WriteWorldMap());
    const std::u16string missing = m_Tree.WorldMapPath() + u".missing";
    for (const bool refuseOpen : {false, true}) {
        SCOPED_TRACE(refuseOpen ? "storage refuses" : "no world map");
        qortest::ScopedCaptureLog log;
        // The storage client opens any folder: a storage that refuses stands in for a broken one.
        std::unique_ptr<qortest::ScopedFakeStorage> storage;
        // The pointer is declared outside this block and before the reader. Locals are destroyed
        // in reverse order, so the reader goes first and never outlives the fake storage.
        if (refuseOpen) {
            storage = std::make_unique<qortest::ScopedFakeStorage>(false);
            // Must be set before Init, which is the call that opens the storage.
            storage->Controls().failOpen = true;
        }
        const pz::shared_ptr<CMapReader> reader = pz::make_shared<CMapReader>();
        EXPECT_FALSE(reader->Init((refuseOpen ? m_Tree.WorldMapPath() : missing).c_str(), m_Tree.ZoneFolder().c_str(), u"/tr"));
        // A failed Init leaves no customization behind, so a null here also tells that the reader
        // is not usable.
        EXPECT_EQ(reader->GetCustomization(), nullptr);
        if (refuseOpen) {
            // One open proves that Init got as far as the storage and did not try again; a failure
            // at an earlier step would leave the count at 0.
            EXPECT_EQ(storage->Counts().opens, 1);
        }
    }
}

// Route calculation makes a map reader and drops it: the engine's reader stays registered.
TEST_F(MapReaderFiles, DestroyingAMapReaderLeavesTheProcessWideReader)
{
    ASSERT_TRUE(m_Tree.WriteWorldMap());
    const pz::shared_ptr<DBReader::CDBReader> engine = pz::make_shared<DBReader::CDBReader>(nullptr);
    DBReader::RegisterDBReaderSingleton(engine);
    {
        // The inner block ends the reader's life before the singleton is checked.
        const pz::shared_ptr<CMapReader> reader = pz::make_shared<CMapReader>();
        // A null translations folder is accepted: Init succeeds without one.
        ASSERT_TRUE(reader->Init(m_Tree.WorldMapPath().c_str(), m_Tree.ZoneFolder().c_str(), nullptr));
    }
    EXPECT_EQ(DBReader::GetDBReaderSingleton().get(), engine.get());
    // Registering an empty pointer clears the process-wide slot; otherwise the engine reader would
    // stay registered for the tests that follow.
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
}

// A map reader over records served from memory, whose reads are counted.
class MapReaderTiles : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The reader is released here and not in the fixture's destructor, so that it is gone
        // before the base class tears down.
        m_pReader.reset();
        // Runs for each test of this fixture, though only the country name test sets this
        // callback. It also drops the resource that the callback holds.
        CCountryDataResource::RemoveCreateCallback();
        PlatformTest::TearDown();
    }
    // Creates and opens the reader over a world map with the further sections.
    bool Open(const Sections& sections = {}, const char16_t* translationsFolder = nullptr)
    {
        // The callback gets the addresses of the two members and fills them when Init asks for a
        // storage. Until then m_pStorage is null, or still the storage of an earlier Open.
        qortest::FakeTileStorage** made = &m_pStorage;
        DBReader::IDBStorageListener** listener = &m_pListener;
        // The callback takes its own shared reference to the counters, so they do not depend on
        // the storage's lifetime.
        const std::shared_ptr<qortest::FakeDBStorage::TCounts> counts = m_pCounts;
        // The callback is process-wide. It is set just before Init and removed right after, so
        // that no other reader receives the fake storage.
        DBReader::IDBStorage::SetCreateCallback([counts, made, listener](DBReader::IDBStorageListener* given) {
            *listener = given;
            *made = new qortest::FakeTileStorage(counts);
            return static_cast<DBReader::IDBStorage*>(*made);
        });
        mapwriter::CWorldMapWriter map;
        // Section 0 with the base values is written for every map; callers add others by number,
        // such as {2, countries}.
        map.Section(0, mapwriter::EncodeBaseValues(qortest::PlainBaseValues()));
        for (const auto& section : sections)
            map.Section(section.first, section.second);
        // The file name is fixed, so a second Open in one test overwrites the first map.
        const std::u16string path = m_Folder.Write("WM_1.map", map.Bytes());
        // Replaces the reader of an earlier Open, so references a test took to the old one must
        // not be used afterwards.
        m_pReader = pz::make_shared<CMapReader>();
        const bool opened = m_pReader && m_pReader->Init(path.c_str(), u"zones", translationsFolder);
        // The result of Init was stored first, so the callback is removed whether or not opening
        // succeeded.
        DBReader::IDBStorage::RemoveCreateCallback();
        return opened;
    }
    // Needs a successful Open: without one the tile access is null and would be dereferenced here.
    DBReader::ITileAccess& Access() { return *m_pReader->GetCustomRead(DBReader::eDBAccessDefault).tileAccess; }
    // The reader hands out its customization as const; the cast lets a test call Init on it to
    // give the cache another capacity.
    CMapReaderCustomization& Customization() { return *const_cast<CMapReaderCustomization*>(m_pReader->GetCustomization()); }
    // Gives each n its own tile by splitting it into hundreds and remainder: 101 becomes (101,
    // 201) and 5099 becomes (199, 250). Distinct ids matter because the cache tests count one read
    // per tile.
    static uint32 Tile(uint32 n) { return TTileIdOps::BuildID(100 + n % 100, 200 + n / 100, 12); }
    void Put(uint32 tile) { m_pStorage->Put(tile, qortest::LetterRecord(tile, 'a')); }
    // The log keeps growing until ClearReads, so tests take the value before a lookup and compare
    // the difference.
    size_t Reads() const { return m_pStorage->Reads().size(); }

    std::shared_ptr<qortest::FakeDBStorage::TCounts> m_pCounts = std::make_shared<qortest::FakeDBStorage::TCounts>();
    qortest::WorldMapFolder m_Folder;
    qortest::FakeTileStorage* m_pStorage = nullptr;
    DBReader::IDBStorageListener* m_pListener = nullptr; // the one the storage was produced with
    pz::shared_ptr<CMapReader> m_pReader;
};

// Nothing listens to the stand-alone reader's tile events.
TEST_F(MapReaderTiles, InitProducesTheStorageWithoutAListener)
{
    // A non-null marker that is never dereferenced: the null checked below can then only come from
    // the create callback.
    m_pListener = reinterpret_cast<DBReader::IDBStorageListener*>(this);
    ASSERT_TRUE(Open());
    EXPECT_NE(m_pStorage, nullptr);
    EXPECT_EQ(m_pListener, nullptr);
}

// A lookup of one of the last two headers neither reads nor changes the use order; any other
// lookup makes its header the most recent, and a miss recycles the least recently used one.
TEST_F(MapReaderTiles, HeadersAreKeptInUseOrderTheLastTwoUntouched)
{
    ASSERT_TRUE(Open());
    // Replaces the capacity that the reader's own Init chose, so that three tiles fill the cache
    // and a fourth forces a recycle.
    ASSERT_TRUE(Customization().Init(3));
    const uint32 a = Tile(1), b = Tile(2), c = Tile(3), d = Tile(4), e = Tile(5);
    for (uint32 t : {a, b, c, d, e})
        Put(t);
    // The last two steps tell which headers survived: a is answered without a read, while b,
    // recycled for d, is read again. Had the fifth step moved c to the end, e would have recycled
    // a and the lookup of a would read.
    const struct {
        uint32 tile;
        bool read;
    } steps[] = {
        {a, true},  {b, true},  {c, true}, // use order a b c
        {a, false},                        // a cache hit: b c a
        {c, false},                        // the previous header: still b c a
        {d, true},                         // b recycled: c a d
        {e, true},                         // c recycled: a d e (a, had c been touched)
        {a, false}, {b, true},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i);
        const size_t before = Reads();
        bool found = false;
        const TTileData* header = Access().GetTile(steps[i].tile, found, DBReader::eDBAccessDefault);
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(found);
        EXPECT_EQ(header->m_uiID, steps[i].tile);
        EXPECT_EQ(header->m_Flags, 0x09u);
        EXPECT_EQ(Reads() - before, steps[i].read ? 1u : 0u);
    }
    // Two lookups of one id give one header.
    bool found = false;
    const TTileData* again = Access().GetTile(b, found, DBReader::eDBAccessDefault);
    // Taken after the first of the two lookups, so only the repeated one has to do without a read.
    const size_t before = Reads();
    EXPECT_EQ(Access().GetTile(b, found, DBReader::eDBAccessDefault), again);
    EXPECT_EQ(Reads(), before);
}

TEST_F(MapReaderTiles, AFailedReadKeepsNoEntry)
{
    ASSERT_TRUE(Open());
    const struct {
        const char* name;
        Bytes bytes; // empty: the tile is absent
    } cases[] = {{"absent", {}}, {"broken header", {0x01, 0x02}}};
    // Incremented before use, so the cases get tiles 11 and 12 and cannot influence each other.
    uint32 n = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32 tile = Tile(++n);
        if (!c.bytes.empty())
            m_pStorage->Put(tile, c.bytes);
        bool found = true;
        EXPECT_EQ(Access().GetTile(tile, found, DBReader::eDBAccessDefault), nullptr);
        EXPECT_FALSE(found);
        uint8 buffer[8];
        // Reading a section of the same tile must fail as well, so a caller that skips GetTile
        // still sees the error as -1.
        EXPECT_EQ(m_pReader->ReadMapData(tile, 0, buffer, 8, DBReader::eMapDataStrings,
                                         m_pReader->GetCustomRead(DBReader::eDBAccessDefault), nullptr),
                  -1);
        // Once the record is there it is read: the failure was not cached.
        Put(tile);
        // Exactly one more read must follow. None would mean the failure was remembered.
        const size_t before = Reads();
        const TTileData* header = Access().GetTile(tile, found, DBReader::eDBAccessDefault);
        ASSERT_NE(header, nullptr);
        EXPECT_TRUE(found);
        EXPECT_EQ(header->m_uiID, tile);
        EXPECT_EQ(header->m_Flags, 0x09u);
        EXPECT_EQ(Reads() - before, 1u);
    }
}

// A cache of one header recycles the remembered one for a tile whose read then fails: that
// tile is not answered from the remembered pointer.
TEST_F(MapReaderTiles, ARecycledRememberedHeaderIsNotAnsweredForTheFailedTile)
{
    ASSERT_TRUE(Open());
    ASSERT_TRUE(Customization().Init(1));
    // Only the first tile has a record, so each lookup of the second one takes the single entry
    // and then fails to fill it.
    Put(Tile(1));
    bool found = false;
    ASSERT_NE(Access().GetTile(Tile(1), found, DBReader::eDBAccessDefault), nullptr);
    // The second pass asks for the failed tile again: the first failure must not have left an
    // entry under that id either.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        found = true;
        EXPECT_EQ(Access().GetTile(Tile(2), found, DBReader::eDBAccessDefault), nullptr);
        EXPECT_FALSE(found);
    }
}

// Resizing frees the headers: the remembered ones are not compared afterwards.
TEST_F(MapReaderTiles, AResizedCacheReadsItsHeadersAgain)
{
    ASSERT_TRUE(Open());
    Put(Tile(1));
    Put(Tile(2));
    bool found = false;
    ASSERT_NE(Access().GetTile(Tile(1), found, DBReader::eDBAccessDefault), nullptr);
    ASSERT_NE(Access().GetTile(Tile(2), found, DBReader::eDBAccessDefault), nullptr);
    // Ten entries hold both tiles easily, so the reads counted below come from the resize and not
    // from a lack of room.
    ASSERT_TRUE(Customization().Init(10));
    for (uint32 t : {Tile(1), Tile(2)}) {
        const size_t before = Reads();
        const TTileData* header = Access().GetTile(t, found, DBReader::eDBAccessDefault);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->m_uiID, t);
        EXPECT_EQ(Reads() - before, 1u);
    }
}

TEST_F(MapReaderTiles, InitSizesTheCacheForFiveThousandHeaders)
{
    ASSERT_TRUE(Open());
    constexpr uint32 kCount = 5000;
    for (uint32 n = 0; n < kCount; ++n)
        Put(Tile(n));
    bool found = false;
    // Fills the cache in ascending order. The second pass repeats that order, which is the hardest
    // case for a least-recently-used cache: with 4999 entries, tile 4999 would push out tile 0,
    // reading tile 0 would push out tile 1, and so on.
    for (uint32 n = 0; n < kCount; ++n)
        ASSERT_NE(Access().GetTile(Tile(n), found, DBReader::eDBAccessDefault), nullptr) << n;
    // Empties the log so that the second pass can be checked against zero reads in total.
    m_pStorage->ClearReads();
    for (uint32 n = 0; n < kCount; ++n)
        ASSERT_NE(Access().GetTile(Tile(n), found, DBReader::eDBAccessDefault), nullptr) << n;
    EXPECT_EQ(Reads(), 0u);
    // And no more: a hundred further tiles push out the least recently used one.
    for (uint32 n = kCount; n < kCount + 100; ++n) {
        Put(Tile(n));
        ASSERT_NE(Access().GetTile(Tile(n), found, DBReader::eDBAccessDefault), nullptr) << n;
    }
    // Tile 0 is the oldest after the second pass. With 5100 tiles looked up it is lost at any
    // capacity up to 5099, so together with the zero reads above this places the capacity between
    // 5000 and 5099.
    const size_t before = Reads();
    ASSERT_NE(Access().GetTile(Tile(0), found, DBReader::eDBAccessDefault), nullptr);
    EXPECT_EQ(Reads() - before, 1u);
}

TEST_F(MapReaderTiles, NothingIsReadOnceTheReaderIsGone)
{
    qortest::TileReader tiles;
    ASSERT_TRUE(tiles.IsValid());
    tiles.Storage().Put(kTile, qortest::LetterRecord(kTile, 'a'));
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    CMapReaderCustomization custom(DBReader::eDBAccessRouting, tiles.Reader().shared_from_this());
    CMapReaderCustomization orphan(DBReader::eDBAccessRouting, reader);
    // Init(0) still leaves a working cache, since custom finds its tile below. That differs from
    // not calling Init at all, which the end of this test covers.
    ASSERT_TRUE(custom.Init(0));
    ASSERT_TRUE(orphan.Init(0));
    // Dropped only after both customizations are set up, so orphan was made over a reader that
    // existed and went away later.
    reader.reset();
    bool found = false;
    // The customization with a living reader goes first as a control. It also sets found to true,
    // so the false after the orphan's lookup is newly written.
    EXPECT_NE(custom.GetTile(kTile, found, DBReader::eDBAccessRouting), nullptr);
    EXPECT_TRUE(found);
    EXPECT_EQ(orphan.GetTile(kTile, found, DBReader::eDBAccessRouting), nullptr);
    EXPECT_FALSE(found);
    TTileData header{};
    // ReadTile is called directly here, so the missing reader has to be noticed on this path too
    // and not just in GetTile.
    EXPECT_FALSE(orphan.ReadTile(header, kTile));
    // Without capacity (no Init) nothing can be cached.
    CMapReaderCustomization unsized(DBReader::eDBAccessRouting, tiles.Reader().shared_from_this());
    found = true;
    EXPECT_EQ(unsized.GetTile(kTile, found, DBReader::eDBAccessRouting), nullptr);
    EXPECT_FALSE(found);
}

TEST_F(MapReaderTiles, IsoCodesArePackedFirstLetterLowest)
{
    ASSERT_TRUE(Open());
    const CMapReader& reader = *m_pReader;
    // For "DEU", D is 0x44 in the lowest byte, E is 0x45 in the next and U is 0x55 in the third,
    // giving 0x00554544; the top byte stays zero.
    const struct {
        const char* text;
        uint32 packed;
    } cases[] = {{"DEU", 0x00554544u}, {"AUT", 0x00545541u}, {"ZZZ", 0x005A5A5Au}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32 packed = 0;
        EXPECT_TRUE(reader.GetCountryISOInt(packed, c.text));
        EXPECT_EQ(packed, c.packed);
        // Filled without a terminator, so the string comparison holds only if the call writes the
        // closing zero itself.
        char out[4] = {'x', 'x', 'x', 'x'};
        EXPECT_TRUE(reader.GetCountryISOStr(out, packed));
        EXPECT_STREQ(out, c.text);
    }
    char out[4] = {};
    // A value that is no packed code still returns true and gives "ZZZ", so the result alone does
    // not reveal a bad input.
    EXPECT_TRUE(reader.GetCountryISOStr(out, 0xFFFFFFFFu));
    EXPECT_STREQ(out, "ZZZ");
    // A code that is not three letters long is reported by one logged assertion and a packed value
    // of 0, while the call still returns true. Callers have to check the value.
    for (const char* wrong : {"DE", "DEUT"}) {
        SCOPED_TRACE(wrong);
        // Created anew for each code, so the count of one applies to that code alone.
        qortest::ScopedCaptureLog log;
        // A value other than 0, to show that the call overwrites it.
        uint32 packed = 7;
        EXPECT_TRUE(reader.GetCountryISOInt(packed, wrong));
        EXPECT_EQ(packed, 0u);
        EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    }
}

// The decoders hand country ids: the administrative text and the string tags get their codes.
TEST_F(MapReaderTiles, CountryIdsGiveTheirIsoCodes)
{
    ASSERT_TRUE(Open({{2, mapwriter::EncodeCountries({{"AUT", 0, 0, {}}, {"DEU", 0, 0, {}}})}}));
    CMapReader& reader = *m_pReader;
    // Ids are looked up and not assumed from the order in the section. The check below relies on 0
    // not being the id of a known country.
    const uint32 deu = reader.GetCountryIdByISOText("DEU");
    ASSERT_NE(deu, 0u);
    const struct {
        const char* name;
        uint32 id;
        const char* iso;
    } cases[] = {{"DEU", deu, "DEU"}, {"AUT", reader.GetCountryIdByISOText("AUT"), "AUT"}, {"id 0", 0, "ZZZ"}, {"unknown id", 99, "ZZZ"}};
    // GetCountryISOStr takes a country id here and a packed code in the test above, through the
    // same parameter. Id 0 and the unknown id 99 return true with "ZZZ".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char out[4] = {'x', 'x', 'x', 'x'};
        EXPECT_TRUE(reader.GetCountryISOStr(out, c.id));
        EXPECT_STREQ(out, c.iso);
    }
    pz::StringW text;
    // Passed in and out: the bit set here must come back unchanged from LoadCountryAdmin.
    uint16 flags = 0x0020;
    EXPECT_TRUE(reader.LoadCountryAdmin(text, uint16(deu), flags, nullptr));
    EXPECT_EQ(Utf8(text.GetString()), "DEU");
    EXPECT_EQ(flags, 0x0020u);
}

TEST_F(MapReaderTiles, CountryNamesAndTokensComeFromTheCountryDataResource)
{
    ASSERT_TRUE(Open({{2, mapwriter::EncodeCountries({{"AUT", 0, 0, {}}, {"DEU", 0, 0, {}}})}}));
    CMapReader& reader = *m_pReader;
    const uint32 deu = reader.GetCountryIdByISOText("DEU");
    const uint32 aut = reader.GetCountryIdByISOText("AUT");
    ASSERT_NE(deu, 0u);
    ASSERT_NE(aut, 0u);
    pz::StringW name;
    // Without a resource instance there are neither names nor tokens.
    EXPECT_FALSE(reader.GetCountryName(name, deu));
    // These two failures must not stick: the same calls for DEU succeed once the resource can be
    // created.
    EXPECT_FALSE(reader.LoadCountryNameTokens("DEU"));

    // Each entry maps an ISO code to a display name and its space-separated search tokens. AUT is
    // left out on purpose, which gives a country that the map knows but the resource cannot name.
    const pz::shared_ptr<CCountryDataResource> resource =
        pz::make_shared<qortest::CountryTokensResource>(std::map<std::string, std::pair<std::string, std::string>>{
            {"DEU", {"Deutschland", "deutschland germany"}}});
    // The callback returns the same instance each time and keeps it alive until TearDown removes
    // the callback.
    CCountryDataResource::SetCreateCallback([resource]() { return resource; });
    const struct {
        const char* name;
        uint32 id;
        bool found;
        const char* text;
    } cases[] = {{"named", deu, true, "Deutschland"}, {"unnamed", aut, false, ""}, {"no ISO code", 0, false, ""}, {"unknown id", 99, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case so that a name from the case before cannot pass for a result. After
        // a failed lookup the content is deliberately not checked.
        name = u"old";
        EXPECT_EQ(reader.GetCountryName(name, c.id), c.found);
        if (c.found) {
            EXPECT_EQ(Utf8(name.GetString()), c.text);
        }
    }
    EXPECT_TRUE(reader.LoadCountryNameTokens("DEU"));
    // Only the successful load counts; the attempt made without a resource added no country.
    EXPECT_EQ(reader.GetLoadedCountriesCount(), 1u);
    // A partial match must start at the beginning of a token: "germ" begins "germany", while
    // "erman" only occurs inside it. The 0 is the position among the loaded countries and not a
    // country id.
    EXPECT_TRUE(reader.CheckPartialMatch(0, pz::StringW(u"germ")));
    EXPECT_FALSE(reader.CheckPartialMatch(0, pz::StringW(u"erman")));
    pz::StringW iso;
    EXPECT_TRUE(reader.GetCountryIsoCode(iso, 0));
    EXPECT_EQ(Utf8(iso.GetString()), "DEU");
}

TEST_F(MapReaderTiles, StringsLanguagesAndCategories)
{
    ASSERT_TRUE(Open());
    CMapReader& reader = *m_pReader;
    // The reader's initial languages equal an empty code after normalization, so the expected
    // value is normalized the same way before comparing.
    pz::TLanguageCode empty;
    empty.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    EXPECT_EQ(Tag(reader.GetMapLanguage()), Tag(empty));
    EXPECT_EQ(Tag(reader.GetInterfaceLanguage()), Tag(empty));

    // No resource until a string is asked for; without a folder the file name alone, which is
    // not there: nothing loads.
    const pz::TLanguageCode fra("fra", pz::TLanguageCode::eNormalizeDefault);
    const pz::TLanguageCode deu("deu", pz::TLanguageCode::eNormalizeDefault);
    // Only stores the language: the resource is still null afterwards, and the first GetString
    // creates it.
    reader.SetInterfaceLanguage(fra);
    EXPECT_EQ(reader.GetStringResource(), nullptr);
    // When the resource cannot load, the answer is an empty string and not null, so callers can
    // use the pointer directly.
    const char16_t* text = reader.GetString(0x0144B097u);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Utf8(text), "");
    ASSERT_NE(reader.GetStringResource(), nullptr);
    EXPECT_EQ(ResPath(reader), "Translations.proto");
    // French was requested, but the resource keeps the empty language because nothing was loaded.
    EXPECT_EQ(Tag(reader.GetStringResource()->GetCurrentLanguage()), Tag(empty));

    // With the resource in the translations folder the interface language loads, and a new one
    // at once.
    resourcewriter::TTranslations resource;
    // Ids and strings are matched by position: the single string of each language belongs to this
    // single id.
    resource.ids = {0x0144B097u};
    resource.translations.emplace_back("deu", "Deutsch", std::vector<std::string>{"Ausfahrt"});
    // The literal is split because a hex escape takes in all hex digits that follow; unsplit, the
    // "a" of "ais" would become part of the escape.
    resource.translations.emplace_back("fra", "Fran\xc3\xa7" "ais", std::vector<std::string>{"Sortie"});
    const std::string bytes = resourcewriter::WriteTranslations(resource);
    // The file has to be in place before the second reader's first GetString, which is when the
    // resource is loaded.
    m_Folder.Write("Translations.proto", Bytes(bytes.begin(), bytes.end()));
    const std::u16string folder = QString::fromStdString(m_Folder.Path("")).toStdU16String();
    ASSERT_TRUE(Open({}, folder.c_str()));
    // Open has replaced the reader, so a new reference is needed; the one named reader refers to
    // the previous object.
    CMapReader& withResource = *m_pReader;
    withResource.SetInterfaceLanguage(fra);
    EXPECT_EQ(Utf8(withResource.GetString(0x0144B097u)), "Sortie");
    EXPECT_EQ(Tag(withResource.GetStringResource()->GetCurrentLanguage()), Tag(fra));
    // The resource is already loaded now, so the switch takes effect at once: its current language
    // is checked before another string is requested.
    withResource.SetInterfaceLanguage(deu);
    EXPECT_EQ(Tag(withResource.GetInterfaceLanguage()), Tag(deu));
    EXPECT_EQ(Tag(withResource.GetStringResource()->GetCurrentLanguage()), Tag(deu));
    EXPECT_EQ(Utf8(withResource.GetString(0x0144B097u)), "Ausfahrt");
    withResource.SetMapLanguage(fra);
    EXPECT_EQ(Tag(withResource.GetMapLanguage()), Tag(fra));

    // This map was written with the base values only, and the reader reports no categories; asking
    // for the subcategories of a category that does not exist gives 0 as well.
    EXPECT_EQ(withResource.GetMapPoiCategoriesCount(), 0u);
    EXPECT_EQ(withResource.GetMapPoiSubcategoriesCount(3), 0u);
    // Starts with some text to show that appending an unknown name leaves the string as it was,
    // neither cleared nor extended.
    pz::StringW names(u"x");
    withResource.AppendMapPoiCategoryName(names, 0);
    withResource.AppendMapPoiSubcategoryName(names, 0, 1);
    EXPECT_EQ(Utf8(names.GetString()), "x");
}

} // namespace MapReader_test
} // namespace
