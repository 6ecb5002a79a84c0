#include "../../../Src/DataProvider/Src/OnlineCache/StoredRecords.h"

#include <PayloadWriter/ProviderInfoWriter.h>
#include <PayloadWriter/TilesBatchWriter.h>

#include "support/CaptureLog.h"
#include "support/SpacedHex.h"
#include "support/StoredCacheFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {
namespace StoredRecords_test {

using qttools::TTileIdOps64;

constexpr uint32 kStamp = 1700000000;
// Deeper than 12: the high word is not 0, the low word the level-12 ancestor.
const uint64 kTile = TTileIdOps64::BuildID64(645, 321, 14);
const std::string kHash = "ABCDEFGH" + std::string(24, '\x11');

class StoredRecordsTest : public qortest::StoredCacheTest {
protected:
    // Both caches, the same records.
    void ForBothCaches(const std::function<void(dp::cache::COnlineCache&, bool persistent)>& check)
    {
        {
            SCOPED_TRACE("persistent");
            pz::shared_ptr<dp::cache::CPersistentOnlineCache> cache = MakePersistent(6, 3);
            ASSERT_TRUE(cache);
            check(*cache, true);
        }
        {
            SCOPED_TRACE("volatile");
            pz::shared_ptr<dp::cache::CVolatileOnlineCache> cache = MakeVolatile(4, 3);
            ASSERT_TRUE(cache);
            check(*cache, false);
        }
    }
};

// The tile record typed from its layout: the writer makes these bytes, the reader gives the
// payload and nothing for the hash.
TEST_F(StoredRecordsTest, GoldenTileRecordBothWays)
{
    const std::string golden("\x03\x08\x80\x01\x1A\x02\x61\x62\x04", 9);
    EXPECT_EQ(qortest::SpacedHex(payloadwriter::WriteTileRecord(0x80, "", "ab")), qortest::SpacedHex(golden));
    for (bool hashOnly : {false, true}) {
        std::string bytes = golden;
        pz::BinMem out(bytes.size(), 256);
        out.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        out.SeekStart();
        ASSERT_TRUE(dp::cache::stored::ReadTileRecord(out, hashOnly));
        EXPECT_EQ(qortest::StreamText(out), hashOnly ? "" : "ab");
    }
}

// GetTile of both caches: the payload alone, or the hash when the record carried one (its first
// eight bytes not all zero); empty and undecodable records are refused, only the persistent cache
// logs a record that does not decode.
TEST_F(StoredRecordsTest, GetTileReadsThePayloadOrTheHash)
{
    const std::string zeroHead = std::string(8, '\0') + std::string(24, 'Z');
    const struct {
        const char* what;
        std::string stored;
        bool ok;
        std::string payload;
        std::string hash;
        bool logged; // persistent
    } cases[] = {
        {"payload and hash", payloadwriter::WriteTileRecord(kTile, kHash, "PAYLOAD"), true, "PAYLOAD", kHash, false},
        {"no hash", payloadwriter::WriteTileRecord(kTile, "", "P"), true, "P", "", false},
        {"hash with a zero head", payloadwriter::WriteTileRecord(kTile, zeroHead, "Q"), true, "Q", "", false},
        {"no payload", payloadwriter::WriteTileRecord(kTile, kHash, ""), false, "", "", true},
        {"cut record", std::string("\x03\x08\x80\x01\x1A\x09\x61", 7), false, "", "", true},
        {"no record", "junk", false, "", "", true},
        {"0 bytes", "", false, "", "", false},
    };
    ForBothCaches([&](dp::cache::COnlineCache& cache, bool persistent) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(cache.SaveTile(kTile, kStamp, qortest::BytesStream(c.stored)));
            qortest::ScopedCaptureLog log;
            for (bool hashOnly : {false, true}) {
                pz::BinMem out;
                out.Write("old", 3);
                EXPECT_EQ(cache.GetTile(kTile, 3, out, hashOnly), c.ok);
                if (c.ok) {
                    EXPECT_EQ(qortest::StreamText(out), hashOnly ? c.hash : c.payload);
                }
            }
            const std::string line =
                "could not decode tile " + std::to_string(int(uint32(kTile))) + " stream.";
            EXPECT_EQ(log.Matching(line).size(), persistent && c.logged ? 2u : 0u);
            EXPECT_EQ(log.Matching("could not decode").size(), persistent && c.logged ? 2u : 0u);
        }
        pz::BinMem out;
        EXPECT_FALSE(cache.GetTile(kTile + 4, 3, out, false)) << "missing";
    });
}

// GetCustomInfo of both caches: the stored record's custom block, or false without one.
TEST_F(StoredRecordsTest, GetCustomInfoPositionsOnTheCustomBlock)
{
    ForBothCaches([&](dp::cache::COnlineCache& cache, bool) {
        pz::BinMem out;
        EXPECT_FALSE(cache.GetCustomInfo(out)) << "nothing stored";
        const std::string plain = qortest::StoredInfoRecord(kStamp, 60);
        ASSERT_TRUE(cache.SaveInfo(qortest::BytesStream(plain)));
        EXPECT_FALSE(cache.GetCustomInfo(out)) << "no custom block";
        const std::string record = qortest::StoredInfoRecord(kStamp, 60, 3000);
        ASSERT_TRUE(cache.SaveInfo(qortest::BytesStream(record)));
        ASSERT_TRUE(cache.GetCustomInfo(out));
        EXPECT_EQ(qortest::SpacedHex(qortest::StreamText(out)),
                  qortest::SpacedHex(payloadwriter::WriteStorageCustomBlock(3000)));
        EXPECT_EQ(out.Tell(), long(record.find(payloadwriter::WriteStorageCustomBlock(3000))));
    });
}

} // namespace StoredRecords_test
} // namespace
