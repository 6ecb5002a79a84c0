/*
 * Checks the stored info record from both ends: the payloadwriter helpers build records, and
 * DecodeInfo, ReadDatasetTimestamp, ReadCustomInfo and the cache's GetRecommendedPageSize read
 * them back. A record is a protobuf-style group, opened by byte 0x03 and closed by 0x04, with
 * field 1 the time in ms, 2 the validity in seconds, 3 the custom block and 4 the hash flag. The
 * tests go inwards: whole records, broken ones, the block within its stream, and last the "sres"
 * chunk in that block, from which a page size is derived.
 */
#include <DataProvider/Cache/ProviderInfo.h>
#include <Platform/Utils/System.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include "support/OnlineCacheTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

namespace {
namespace ProviderInfo_test {

using payloadwriter::AppendInfoChunk;
using payloadwriter::InfoRecordFields;
using payloadwriter::WriteInfoRecord;
using payloadwriter::WriteStorageCustomBlock;
using payloadwriter::WriteStorageSettingsBody;

// The block offset of a decoded record that has no custom field. An empty block is a different
// case: it has a real offset and size 0.
constexpr uint64 kNoOffset = 0xFFFFFFFFFFFFFFFFull;

// Taking unsigned char lets values above 0x7F stand in the braces without a narrowing error, and
// the iterator range keeps zero bytes, where a C string would end.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Decodes bytes as a stored record into an info whose members all hold sentinels first.
bool Decode(const std::string& bytes, dp::TInfo& info)
{
    // No sentinel equals a default of the decoder, so a field absent from a good record passes
    // only if DecodeInfo resets it, and a sentinel that survives shows that nothing was written.
    info.m_timestamp = 11;
    info.m_validity = 22;
    info.m_datasetTime = 33;
    info.m_custom.m_offset = 44;
    info.m_custom.m_size = 55;
    info.m_hashValidation = true;
    return dp::DecodeInfo(bytes.data(), static_cast<unsigned long>(bytes.size()), info);
}

pz::BinMem StreamOf(const std::string& bytes)
{
    pz::BinMem mem;
    if (!bytes.empty())
        mem.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Writing leaves the position behind the last byte, so it goes back for the reader.
    mem.SeekStart();
    return mem;
}

InfoRecordFields WithCustom(const std::string& custom)
{
    InfoRecordFields f;
    f.hasTime = true;
    f.datasetTimeMs = 5000;
    f.hasCustom = true;
    f.custom = custom;
    return f;
}

class ProviderInfoTest : public qortest::PlatformTest {};

// Each record typed as bytes: the writer makes exactly them from the fields, and the reader reads
// exactly the values from them, starting from the defaults.
TEST_F(ProviderInfoTest, GoldenRecordsBothWays)
{
    InfoRecordFields all;
    all.hasTime = all.hasValidity = all.hasHash = all.hashValidation = all.hasCustom = true;
    all.datasetTimeMs = 1700000000999ull;
    all.validitySec = 3600;
    all.custom = "ab";
    const InfoRecordFields none;
    InfoRecordFields timeOnly;
    timeOnly.hasTime = true;
    timeOnly.datasetTimeMs = 1700000000999ull;
    InfoRecordFields validityOnly;
    validityOnly.hasValidity = true;
    validityOnly.validitySec = 60;
    InfoRecordFields hashFalse;
    hashFalse.hasHash = true;
    InfoRecordFields emptyCustom;
    emptyCustom.hasCustom = true;
    InfoRecordFields unknown = WithCustom(Bytes({1, 2, 3}));
    unknown.withUnknown = true;
    unknown.hasHash = true;
    unknown.hashValidation = true;
    struct Case {
        const char* name;
        const InfoRecordFields* fields; // null: hand-laid, no writer makes it
        std::string golden;
        uint32 timestamp, validity;
        uint64 time;
        uint64 customOffset;
        uint32 customSize;
        bool hash;
    };
    // In the first golden, 0x10 is the key of field 2 and 90 1C its value: 0x10 + (0x1C << 7) =
    // 3600. The writer's field order is 2, 4, 3, 1. Block offsets count from the record's first
    // byte to the first byte after the length, here 8. The timestamp is the time in whole seconds:
    // 1700000000999 / 1000 = 1700000000.
    const Case cases[] = {
        {"every field", &all,
         Bytes({0x03, 0x10, 0x90, 0x1C, 0x20, 0x01, 0x1A, 0x02, 'a', 'b', 0x08, 0xE7, 0xD7, 0x95, 0xFF, 0xBC, 0x31,
                0x04}),
         1700000000u, 3600, 1700000000999ull, 8, 2, true},
        {"no field", &none, Bytes({0x03, 0x04}), 0, 0, 0, kNoOffset, 0, false},
        {"time only", &timeOnly, Bytes({0x03, 0x08, 0xE7, 0xD7, 0x95, 0xFF, 0xBC, 0x31, 0x04}), 1700000000u, 0,
         1700000000999ull, kNoOffset, 0, false},
        {"validity only: no dataset", &validityOnly, Bytes({0x03, 0x10, 0x3C, 0x04}), 0, 60, 0, kNoOffset, 0, false},
        {"hash false", &hashFalse, Bytes({0x03, 0x20, 0x00, 0x04}), 0, 0, 0, kNoOffset, 0, false},
        {"empty custom block", &emptyCustom, Bytes({0x03, 0x1A, 0x00, 0x04}), 0, 0, 0, 3, 0, false},
        {"unknown field skipped", &unknown,
         Bytes({0x03, 0x48, 0x4D, 0x20, 0x01, 0x1A, 0x03, 1, 2, 3, 0x08, 0x88, 0x27, 0x04}), 5, 0, 5000, 7, 3, true},
        {"time before validity", nullptr, Bytes({0x03, 0x08, 0x88, 0x27, 0x10, 0x05, 0x04}), 5, 5, 5000, kNoOffset, 0,
         false},
    };
    for (const Case& c : cases) {
        if (c.fields) {
            EXPECT_EQ(WriteInfoRecord(*c.fields), c.golden) << c.name;
        }
        dp::TInfo info;
        ASSERT_TRUE(Decode(c.golden, info)) << c.name;
        EXPECT_EQ(info.m_timestamp, c.timestamp) << c.name;
        EXPECT_EQ(info.m_validity, c.validity) << c.name;
        EXPECT_EQ(info.m_datasetTime, c.time) << c.name;
        EXPECT_EQ(uint64(info.m_custom.m_offset), c.customOffset) << c.name;
        EXPECT_EQ(info.m_custom.m_size, c.customSize) << c.name;
        EXPECT_EQ(info.m_hashValidation, c.hash) << c.name;
    }
}

// The description names the same fields; chunks keep their declared length, and bad values are refused.
TEST_F(ProviderInfoTest, DescribedRecords)
{
    struct Case {
        const char* description;
        std::string golden;
    };
    // The writer's field order holds whatever the description's: time is named first in the second
    // case and written last. False and an empty list still write their fields. In the last case
    // the block's length is 0x20 = 32, from 4 + 8 + 1 for "ores" and 4 + 8 + 7 for "sres"; the
    // declared 9 changes only the chunk's own length bytes.
    const Case cases[] = {
        {R"({"record": "providerinfo"})", Bytes({0x03, 0x04})},
        {R"({"record": "providerinfo", "time": 1700000000999, "validity": 3600, "hash": true})",
         Bytes({0x03, 0x10, 0x90, 0x1C, 0x20, 0x01, 0x08, 0xE7, 0xD7, 0x95, 0xFF, 0xBC, 0x31, 0x04})},
        {R"({"record": "providerinfo", "hash": false, "custom": []})", Bytes({0x03, 0x20, 0x00, 0x1A, 0x00, 0x04})},
        {R"({"record": "providerinfo", "custom": [{"marker": "ores", "body": "5a"},
            {"marker": "sres", "body": "03 08 D0 0F 10 00 04", "length": 9}]})",
         // 03 | 1A 20 | "ores" 1 | 5A | "sres" 9 (two more than the body) | 03 08 D0 0F 10 00 04 | 04
         Bytes({0x03, 0x1A, 0x20, 'o', 'r', 'e', 's', 1, 0, 0, 0, 0, 0, 0, 0, 0x5A, 's', 'r', 'e', 's', 9, 0, 0, 0, 0,
                0, 0, 0, 0x03, 0x08, 0xD0, 0x0F, 0x10, 0x00, 0x04, 0x04})},
    };
    for (const Case& c : cases) {
        std::string bytes, error;
        ASSERT_TRUE(payloadwriter::WritePayload(c.description, bytes, error)) << c.description << ": " << error;
        EXPECT_EQ(bytes, c.golden) << c.description;
    }
    // One fault each: a negative time, a validity of 2^32, which is one more than 32 bits hold, a
    // number for a boolean, a marker of three letters, and a body with half a hex byte.
    const char* refused[] = {
        R"({"record": "providerinfo", "time": -1})",
        R"({"record": "providerinfo", "validity": 4294967296})",
        R"({"record": "providerinfo", "hash": 1})",
        R"({"record": "providerinfo", "custom": [{"marker": "sre", "body": ""}]})",
        R"({"record": "providerinfo", "custom": [{"marker": "sres", "body": "0"}]})",
    };
    for (const char* description : refused) {
        std::string bytes, error;
        EXPECT_FALSE(payloadwriter::WritePayload(description, bytes, error)) << description;
        EXPECT_FALSE(error.empty()) << description;
    }
}

TEST_F(ProviderInfoTest, BrokenRecordsAreRejectedWhole)
{
    // With 40 bytes of block the record has 47: 03, 1A 28, the block, 08 88 27 and 04. The cut at
    // 10 leaves 7 bytes of the block; the cut at 46 leaves every field complete and only the end
    // key missing.
    const std::string whole = WriteInfoRecord(WithCustom(std::string(40, 0x33)));
    dp::TInfo info;
    ASSERT_TRUE(Decode(whole, info));
    // Cut inside the custom block, just before the end key, and nothing at all.
    for (size_t cut : {size_t(10), whole.size() - 1, size_t(0)}) {
        const std::string part(whole.begin(), whole.begin() + cut);
        EXPECT_FALSE(Decode(part, info)) << cut;
        // At cut 46 the time field is still there to read, yet the stamp must be 0: an unfinished
        // record gives nothing.
        EXPECT_EQ(dp::ReadDatasetTimestamp(StreamOf(part)), 0u) << cut;
    }
    // The first key is not the start-group key: nothing of the record is read.
    const std::string noStart = Bytes({0x08, 0x88, 0x27, 0x04});
    // The bytes present would be a valid time of 5000 inside a group, so the sentinels below prove
    // that decoding stopped at the first key.
    EXPECT_FALSE(Decode(noStart, info));
    EXPECT_EQ(info.m_datasetTime, 33u) << "no field was read";
    EXPECT_EQ(info.m_validity, 22u);
}

TEST_F(ProviderInfoTest, DatasetReadingGivesTheStampAndTheHashFlag)
{
    InfoRecordFields f = WithCustom({9});
    f.hasHash = true;
    f.hashValidation = true;
    bool hash = false;
    EXPECT_EQ(dp::ReadDatasetTimestamp(StreamOf(WriteInfoRecord(f)), &hash), 5u);
    EXPECT_TRUE(hash);
    // The record ends after the hash key, before its value. The flag still holds true from the
    // call above, so the false below shows that a failed read writes it too.
    EXPECT_EQ(dp::ReadDatasetTimestamp(StreamOf({0x03, 0x20}), &hash), 0u);
    EXPECT_FALSE(hash) << "an unread record has no hash validation";
}

TEST_F(ProviderInfoTest, CustomInfoIsTheBlockInTheCallersStream)
{
    const std::string block = WriteStorageCustomBlock(1000, 20);
    pz::BinMem stream = StreamOf(WriteInfoRecord(WithCustom(block)));
    ASSERT_TRUE(stream.Seek(3, pz::Stream::eSeekStart)); // wherever it stood, the record is read from its start
    const unsigned char* before = stream.GetBuffer();
    ASSERT_TRUE(dp::ReadCustomInfo(stream));
    EXPECT_EQ(stream.GetBuffer(), before) << "the caller's stream, not a copy";
    // On success the stream stands at the block's first byte and its size ends with the block's
    // last: the time field and the end key, 4 bytes that follow in the record, are no longer
    // counted.
    ASSERT_EQ(stream.GetSize() - stream.Tell(), long(block.size()));
    EXPECT_EQ(std::memcmp(stream.GetBuffer() + stream.Tell(), block.data(), block.size()), 0);

    InfoRecordFields emptyCustom;
    emptyCustom.hasCustom = true;
    const std::string rejected[] = {WriteInfoRecord(emptyCustom), WriteInfoRecord(InfoRecordFields()),
                                    Bytes({0x03, 0x1A, 0x05, 1})};
    for (const std::string& bytes : rejected) {
        pz::BinMem kept = StreamOf(bytes);
        // Moved off the start, so that the unchanged position below shows a refused read leaving
        // the stream as the caller had it.
        ASSERT_TRUE(kept.Seek(1, pz::Stream::eSeekStart));
        EXPECT_FALSE(dp::ReadCustomInfo(kept));
        EXPECT_EQ(kept.GetSize(), long(bytes.size()));
        EXPECT_EQ(kept.Tell(), 1);
    }
}

TEST_F(ProviderInfoTest, RecommendedPageSizeIsTheNextWholeUnitAboveTheMediumTileSize)
{
    ASSERT_EQ(pz::System::GetStorageUnitSize(), 512u);
    // The base's reading is what is tested; the storage is the memory one.
    qortest::MemoryOnlineCache cache(6);

    // A valid "sres" chunk follows the unknown one, so a result of 0 shows that the scan gives up
    // at a marker it does not know instead of skipping it.
    std::string unknownFirst;
    AppendInfoChunk(unknownFirst, "xres", std::string(4, 0));
    AppendInfoChunk(unknownFirst, "sres", WriteStorageSettingsBody(1000, 0));
    std::string noStorage;
    AppendInfoChunk(noStorage, "ores", std::string(8, 1));
    std::string badBody;
    AppendInfoChunk(badBody, "sres", {0x08, 0x01, 0x04});
    std::string cutChunk = WriteStorageCustomBlock(1000);
    // Only the chunk is short: WithCustom stores the reduced block with its true size, so the
    // record itself still decodes.
    cutChunk.pop_back();
    struct Case {
        const char* name;
        std::string record;
        uint32 pageSize;
    };
    InfoRecordFields emptyCustom;
    emptyCustom.hasCustom = true;
    // The size is (value / 512 + 1) * 512 in whole numbers: 1000 gives 2 * 512 = 1024, 1024 gives
    // 3 * 512 = 1536, and 40000 gives 79 * 512 = 40448. A result of 0 means no recommendation. The
    // last case catches a loss of the high bits, which would turn 2^32 + 1000 into 1000 and give
    // 1024.
    const Case cases[] = {
        {"1000", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(1000))), 1024},
        {"1024: strictly greater", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(1024))), 1536},
        {"0", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(0))), 512},
        {"40,000 after another chunk", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(40000, 4096))), 40448},
        {"just below the cap", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(1048575))), 1048576},
        {"no custom block", WriteInfoRecord(InfoRecordFields()), 0},
        {"empty custom block", WriteInfoRecord(emptyCustom), 0},
        {"no sres chunk", WriteInfoRecord(WithCustom(noStorage)), 0},
        {"unknown marker before sres", WriteInfoRecord(WithCustom(unknownFirst)), 0},
        {"sres body does not decode", WriteInfoRecord(WithCustom(badBody)), 0},
        {"sres chunk cut", WriteInfoRecord(WithCustom(cutChunk)), 0},
        {"record does not decode", {0x03, 0x1A, 0x40}, 0},
        // Only field 3, whose "sres" body (declared 7, 6 given) would end on the record's 04: the
        // scan is bounded by the block, not by the record.
        {"sres body cut at the block's end",
         Bytes({0x03, 0x1A, 0x12, 's', 'r', 'e', 's', 7, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x08, 0xD0, 0x0F, 0x10, 0x00, 0x04}),
         0},
        // A server's value: negative, at the cap, or beyond 32 bits keeps the cache's page size.
        {"negative", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(-1))), 0},
        {"1 MiB", WriteInfoRecord(WithCustom(WriteStorageCustomBlock(1048576))), 0},
        {"2^32 + 1000", WriteInfoRecord(WithCustom(WriteStorageCustomBlock((int64(1) << 32) + 1000))), 0},
    };
    for (const Case& c : cases) {
        const pz::BinMem record = StreamOf(c.record);
        EXPECT_EQ(cache.GetRecommendedPageSize(record), c.pageSize) << c.name;
    }
}

} // namespace ProviderInfo_test
} // namespace
