/*
 * Feeds hand-built info streams to tb::COverlayInfoDecode and checks how it finds keys and values
 * by byte offset, how it translates placeholders and how it checks its index arguments. Each test
 * packs chunks with the payload writer, decodes them through DecodeChunks and reads the outcome
 * back through the getters. An offset counts bytes into a blob of texts, where a four-byte
 * little-endian count stands before each text. A translated result needs three chunks together:
 * kres or dres for the texts, ores for the placeholder prefix and tres for the translations.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace DecodeKeyValRes_test {

using payloadwriter::InfoChunk;
using payloadwriter::WriteInfoStream;
using qortest::InfoSectionBody;
using qortest::KeyValBodyOf;

class DecodeKeyValResTest : public qortest::PlatformTest {};

// Packs the chunks in the order given and decodes them for the language "eng", the code under
// which Translations() files its texts.
bool DecodeChunks(tb::COverlayInfoDecode& decoder, const std::vector<InfoChunk>& chunks)
{
    const std::string bytes = WriteInfoStream(chunks);
    // The constructor takes a pointer to mutable bytes, hence the cast; bytes is declared first
    // and so outlives the stream.
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return decoder.Decode(in, pz::StringA("eng"));
}

// Placeholders "$shop" and "$k" translated to "Laden" and "Key", "$v" to "Val".
std::string Translations()
{
    payloadwriter::TranslationsBody body;
    // Each number is an index into the list of texts below, not a byte offset: "$k" has 1 and
    // becomes "Key".
    body.placeholders = {{"$shop", 0}, {"$k", 1}, {"$v", 2}};
    body.languages = {{"eng", payloadwriter::WriteTextsBlob({"Laden", "Key", "Val"})}};
    return payloadwriter::WriteTranslationsBody(body);
}

// Calls one of the offset getters through a member pointer and folds its two results into one
// string. True gives the text alone, false puts "false:" before it. As out starts as "unchanged",
// a plain "unchanged" means that the getter returned true without writing, and "false:unchanged"
// that it refused the offset.
std::string Text(bool (tb::COverlayInfoDecode::*get)(int64, pz::StringA&) const, const tb::COverlayInfoDecode& decoder,
                 int64 offset, bool* found = nullptr)
{
    pz::StringA out("unchanged");
    const bool result = (decoder.*get)(offset, out);
    if (found)
        *found = result;
    return result ? std::string(out.GetPtr()) : std::string("false:") + out.GetPtr();
}

TEST_F(DecodeKeyValResTest, TextsByOffsetUpToTheBlobsSize)
{
    const std::vector<std::string> keys = {"name", "$shop"};
    // "name" takes 4 + 4 bytes, so the offsets are 0 and 8; "$shop" takes 4 + 5, which makes the
    // size 17.
    const std::vector<uint64_t> at = payloadwriter::TextsBlobOffsets(keys);
    const int64 size = int64(payloadwriter::WriteTextsBlob(keys).size());
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeChunks(decoder, {{"ores", InfoSectionBody(1.0f, 1)}, {"kres", KeyValBodyOf(keys, {"v"})}}));
    const auto key = &tb::COverlayInfoDecode::GetKeyAtOffset;
    struct Case {
        int64 offset;
        const char* text;
    };
    // The limit is inclusive: 17 is accepted, 18 is not. Offset 2 reads the bytes 00 00 6E 61 as
    // the count 0x616E0000, and the getter still returns true.
    const Case cases[] = {
        {0, "name"},
        {int64(at[1]), "$shop"}, // no placeholder set: untranslated
        {size, "unchanged"},     // at the very end: true, out as it was
        {size + 1, "false:unchanged"},
        {-1, "false:unchanged"},
        {2, "unchanged"}, // a count from the bytes of "name": beyond the blob
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(key, decoder, c.offset), c.text) << c.offset;
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetValueAtOffset, decoder, 0), "v");
    // The values blob holds just "v" in 5 bytes, so 6 is the first offset beyond its accepted end.
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetValPlaceholderAtOffset, decoder, 6), "false:unchanged");

    decoder.Reset();
    for (auto get : {&tb::COverlayInfoDecode::GetKeyAtOffset, &tb::COverlayInfoDecode::GetValueAtOffset,
                     &tb::COverlayInfoDecode::GetKeyPlaceholderAtOffset,
                     &tb::COverlayInfoDecode::GetValPlaceholderAtOffset}) {
        bool found = true;
        Text(get, decoder, 0, &found);
        EXPECT_FALSE(found) << "after Reset";
    }
}

TEST_F(DecodeKeyValResTest, TranslatedAndPlaceholderForms)
{
    const std::vector<std::string> keys = {"name", "$shop", "$none"};
    const std::vector<uint64_t> at = payloadwriter::TextsBlobOffsets(keys);
    tb::COverlayInfoDecode decoder;
    // The final "$" is the prefix that marks a text as a placeholder. The test above sends neither
    // a prefix nor a tres chunk and gets "$shop" back as stored.
    ASSERT_TRUE(DecodeChunks(decoder, {{"ores", InfoSectionBody(1.0f, 1, "n", "", 0, "$")},
                                       {"kres", KeyValBodyOf(keys, {"$shop"})},
                                       {"tres", Translations()}}));
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyAtOffset, decoder, int64(at[1])), "Laden");
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyPlaceholderAtOffset, decoder, int64(at[1])), "$shop");
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyAtOffset, decoder, int64(at[2])), "$none") << "no translation";
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyAtOffset, decoder, 0), "name");
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetValueAtOffset, decoder, 0), "Laden");
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetValPlaceholderAtOffset, decoder, 0), "$shop");
}

// A count that reaches past its blob must not size a text from it.
TEST_F(DecodeKeyValResTest, ACountBeyondTheBlobLeavesOutUnchangedAndAllocatesNothing)
{
    // 0xFFFFFFFF and 1 MiB, each before two bytes.
    for (const std::string& blob : {std::string("\xFF\xFF\xFF\xFF" "ab", 6), std::string("\x00\x00\x10\x00" "ab", 6)}) {
        // The blob is set raw, because a blob built from texts would carry correct counts.
        payloadwriter::KeyValBody body;
        body.keysBlob = blob;
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeChunks(decoder, {{"kres", payloadwriter::WriteKeyValBody(body)}}));
        // Armed after the decode, so that only the lookup is watched. The 1 MiB count lies above
        // the 65536-byte threshold, so a text sized from it before the check would show up in
        // Refused().
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1 << 16));
        EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyAtOffset, decoder, 0), "unchanged");
        EXPECT_EQ(faults.Refused(), 0u);
    }
}

TEST_F(DecodeKeyValResTest, ASecondBodyReplacesTheBlobsAndAppendsTheLists)
{
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeChunks(decoder, {{"kres", KeyValBodyOf({"one"}, {"v1"}, {1, 2}, {0})},
                                       {"kres", KeyValBodyOf({"two"}, {}, {3}, {})}}));
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetKeyAtOffset, decoder, 0), "two");
    // A blob of size 0 refuses even offset 0, although an offset equal to the size is accepted
    // where the blob holds texts.
    EXPECT_EQ(Text(&tb::COverlayInfoDecode::GetValueAtOffset, decoder, 0), "false:unchanged") << "an empty blob";
    EXPECT_EQ(qortest::StdList(decoder.GetIconIds()), std::vector<uint64>({1, 2, 3}));
    EXPECT_EQ(qortest::StdList(decoder.GetLabelKeyOffsets()), std::vector<uint64>({0}));
}

TEST_F(DecodeKeyValResTest, KeyStatisticsAreTranslatedAndTheirIndexesChecked)
{
    payloadwriter::DescriptorsBody descr;
    payloadwriter::DescriptorKey key;
    key.key = "$k";
    key.count = 5;
    key.valuesType = 2;
    key.values = {{"$v", 3}, {"plain", 1}};
    descr.keys = {key};
    tb::COverlayInfoDecode decoder;
    // dres comes before tres, so the statistics are read before any translation is known and must
    // still come out translated.
    ASSERT_TRUE(DecodeChunks(decoder, {{"ores", InfoSectionBody(1.0f, 1, "n", "", 0, "$")},
                                       {"dres", payloadwriter::WriteDescriptorsBody(descr)},
                                       {"tres", Translations()}}));
    ASSERT_EQ(decoder.GetKeysCount(), 1u);
    EXPECT_STREQ(decoder.GetKey(0).GetPtr(), "Key");
    EXPECT_EQ(decoder.GetKeyCount(0), 5u);
    EXPECT_EQ(decoder.GetValuesType(0), 2u);
    EXPECT_EQ(decoder.GetValuesCount(0), 2u);
    EXPECT_EQ(decoder.GetAllValuesCount(0), 2u);
    EXPECT_STREQ(decoder.GetValue(0, 0).GetPtr(), "Val");
    EXPECT_STREQ(decoder.GetValue(0, 1).GetPtr(), "plain");
    EXPECT_EQ(decoder.GetValueCount(0, 0), 3u);

    qortest::ScopedCaptureLog log;
    // Each index is one past its end: key 1 of one key, value 2 of two values. The results are
    // dropped, as only the log matters here.
    decoder.GetKey(1);
    decoder.GetValuesType(1);
    decoder.GetValue(0, 2);
    decoder.GetValue(1, 0);
    // Four calls must leave exactly four lines, in call order. The last one fails on the key, so
    // the && never asks for the values of key 1.
    EXPECT_EQ(qortest::AssertionLines(log),
              (std::vector<std::string>{"tb::COverlayInfoDecode::GetKey|idxK < GetKeysCount()",
                                        "tb::COverlayInfoDecode::GetValuesType|idxK < GetKeysCount()",
                                        "tb::COverlayInfoDecode::GetValue|idxK < GetKeysCount() && idxV < GetValuesCount( idxK )",
                                        "tb::COverlayInfoDecode::GetValue|idxK < GetKeysCount() && idxV < GetValuesCount( idxK )"}));
}

} // namespace DecodeKeyValRes_test
} // namespace
