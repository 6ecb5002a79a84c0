/*
 * Checks how COverlayInfoDecode reads the icons section of an info stream and hands out icon
 * contents and sizes. Most tests build a body with IconsBodyOf and wrap it through
 * DecodeIconsStream, which puts an "ores" section with the version before the "ires" section with
 * the icons. The version decides the layout: at 1.1 a length-prefixed image blob precedes the icon
 * records, at 1.0 the records start at once. Records are appended in stream order, inherit fields
 * they lack from the record before, and are sorted by id once the body has been read whole. Log
 * capture and heap fault plans check the failures and the memory used.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoStreamWriter.h>

#include "support/CaptureLog.h"
#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace DecodeIconsRes_test {

using payloadwriter::IconRecord;
using payloadwriter::WriteInfoStream;
using qortest::IconOf;
using qortest::IconsBodyOf;
using qortest::InfoLogMessages;
using qortest::InfoSectionBody;

class DecodeIconsResTest : public qortest::PlatformTest {};

// The "ores" section goes first because its version tells the decoder whether the "ires" body
// opens with a blob. Passing a version that does not match the body's layout would make it read
// records as a blob length, or the reverse.
bool DecodeIconsStream(tb::COverlayInfoDecode& decoder, float version, const std::string& icons)
{
    const std::string bytes = WriteInfoStream({{"ores", InfoSectionBody(version, 1)}, {"ires", icons}});
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return decoder.Decode(in, pz::StringA("eng"));
}

std::string Content(const pz::BinMem& mem)
{
    // Reads through a copy, so the argument can be const and its read position stays where the
    // caller left it. An empty stream gives an empty string.
    pz::BinMem copy(mem);
    std::string out(static_cast<size_t>(copy.GetSize()), '\0');
    copy.SeekStart();
    copy.Read(&out[0], out.size());
    return out;
}

// The arguments come as length then offset, twice: the first pair is the slice served for
// eIconType0, the second the one for eIconType1. Offsets count from the start of the image blob.
IconRecord Sliced(uint32_t id, uint32_t length0, uint64_t offset0, uint32_t length1, uint64_t offset1)
{
    IconRecord icon = IconOf(id);
    icon.hasSlices = true;
    icon.length0 = length0;
    icon.offset0 = offset0;
    icon.length1 = length1;
    icon.offset1 = offset1;
    return icon;
}

TEST_F(DecodeIconsResTest, GoldenBodiesBothWays)
{
    const std::string recordOnly("\x03\x08\x03\x04", 4);
    // The explicit length is needed because the text holds zero bytes, at which a plain literal
    // would be cut. It is 8 + 2 + 4 = 14: the blob length 2 as eight little-endian bytes, "AB",
    // then the record 03 08 03 04, in which 08 03 is id 3.
    const std::string withBlob("\x02\0\0\0\0\0\0\0AB\x03\x08\x03\x04", 14);
    EXPECT_EQ(IconsBodyOf(false, "", {IconOf(3)}), recordOnly);
    EXPECT_EQ(IconsBodyOf(true, "AB", {IconOf(3)}), withBlob);
    // Here the text's length prefix is four bytes, not eight: 12 05 announces 01 00 00 00 and "k".
    // The 9 and the 0 follow as one-byte length-delimited fields 4 and 5.
    const std::string keyVal("\x03\x12\x05\x01\0\0\0k\x22\x01\x09\x2A\x01\x00\x04", 15);
    EXPECT_EQ(qortest::KeyValBodyOf({"k"}, {}, {9}, {0}), keyVal);

    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeIconsStream(decoder, 1.1f, withBlob));
    ASSERT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u);
    EXPECT_EQ(decoder.GetDecIconsRes().m_icons[0].m_id, 3u);
    EXPECT_EQ(Content(*decoder.GetDecIconsRes().m_imageBlob), "AB");
}

TEST_F(DecodeIconsResTest, IconsAreSortedAndAMissingFieldKeepsTheRecordBefore)
{
    IconRecord seven = IconOf(7, "seven");
    seven.hasSize = true;
    seven.size = "24x16";
    IconRecord three = IconOf(3); // no content, no size: those of icon 7
    tb::COverlayInfoDecode decoder;
    // Icon 7 is written first so that icon 3 has something to inherit. Inheriting follows stream
    // order and is finished before the sort puts 3 at index 0.
    ASSERT_TRUE(DecodeIconsStream(decoder, 1.0f, IconsBodyOf(false, "", {seven, three})));
    const auto& icons = decoder.GetDecIconsRes().m_icons;
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].m_id, 3u);
    EXPECT_EQ(icons[1].m_id, 7u);
    pz::BinMem out;
    ASSERT_TRUE(decoder.GetIconContentAtIdx(0, out));
    EXPECT_EQ(Content(out), "seven") << "icon 3 carries the content of the icon before it";
    // Index 2 equals the number of icons, the first one out of range. The call returns false and
    // leaves the output alone.
    EXPECT_FALSE(decoder.GetIconContentAtIdx(2, out));
    EXPECT_EQ(Content(out), "seven") << "untouched";
    uint32 width = 0, height = 0;
    // The size is looked up by id, not by index, and icon 3 had no size of its own: 24x16 came
    // from icon 7.
    ASSERT_TRUE(decoder.GetIconSize(3, width, height));
    EXPECT_EQ(width, 24u);
    EXPECT_EQ(height, 16u);
}

TEST_F(DecodeIconsResTest, TheSizeTextNeedsDigitsBeforeTheX)
{
    struct Case {
        const char* text;
        bool found;
        uint32 width, height;
    };
    // "x16" lacks the width, "24" lacks the x, and the empty text lacks both. On these the outputs
    // keep the zeros they were given.
    const Case cases[] = {{"24x16", true, 24, 16}, {"x16", false, 0, 0}, {"24", false, 0, 0}, {"", false, 0, 0}};
    for (const Case& c : cases) {
        IconRecord icon = IconOf(1);
        icon.hasSize = true;
        icon.size = c.text;
        tb::COverlayInfoDecode decoder;
        // A malformed size text does not fail the decoding; it shows later, when GetIconSize is
        // asked for that icon.
        ASSERT_TRUE(DecodeIconsStream(decoder, 1.0f, IconsBodyOf(false, "", {icon})));
        uint32 width = 0, height = 0;
        EXPECT_EQ(decoder.GetIconSize(1, width, height), c.found) << c.text;
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
        EXPECT_FALSE(decoder.GetIconSize(2, width, height)) << "unknown id";
    }
}

TEST_F(DecodeIconsResTest, SlicesOfTheBlobByType)
{
    const std::string first = payloadwriter::WritePngIcon(2, 3, 0xFF102030);
    const std::string second = payloadwriter::WritePngIcon(4, 4, 0x80FFFFFF);
    // Must stop the test if the icon is empty, since substr(1, 3) on an empty string throws.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.substr(1, 3), "PNG");
    const std::string blob = first + second;
    const uint32_t a = uint32_t(first.size()), b = uint32_t(second.size());
    // With the blob made of a + b bytes, icon 1 covers both images exactly. Icon 2 asks for a + 1
    // bytes at offset b and so ends at a + b + 1. Icon 3 asks for nothing at all, then for one
    // byte starting where the blob ends.
    const std::vector<IconRecord> icons = {
        Sliced(1, a, 0, b, a),
        Sliced(2, a + 1, b, 0, 0),       // one byte past the blob
        Sliced(3, 0, 0, 1, blob.size()), // length 0; offset at the end
    };
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeIconsStream(decoder, 1.1f, IconsBodyOf(true, blob, icons)));
    struct Case {
        uint32 id;
        tb::EIconType type;
        std::string content;
    };
    const Case cases[] = {
        {1, tb::eIconType0, first}, {1, tb::eIconType1, second}, {2, tb::eIconType0, ""},
        {3, tb::eIconType0, ""},    {3, tb::eIconType1, ""},
    };
    for (const Case& c : cases) {
        pz::BinMem out;
        // True means that the id and the type are known, not that there is content: an
        // out-of-range or zero-length slice gives true with an empty stream. Callers have to look
        // at the size as well.
        EXPECT_TRUE(decoder.GetIconContentById(c.id, out, c.type)) << c.id << " " << c.type;
        EXPECT_EQ(Content(out), c.content) << c.id << " " << c.type;
    }
    qortest::ScopedCaptureLog log;
    pz::BinMem out;
    // An unsupported type logs a message, while the unknown id 9 in the next call returns false
    // silently; the expected log therefore holds one line for two failures.
    EXPECT_FALSE(decoder.GetIconContentById(1, out, tb::EIconType(2)));
    EXPECT_FALSE(decoder.GetIconContentById(9, out, tb::eIconType0));
    EXPECT_EQ(InfoLogMessages(log), "<tb::COverlayInfoDecode::GetIconContentById> icon type not supported");

    // Version 1.0 has no blob: known ids give nothing, unknown ones false.
    tb::COverlayInfoDecode old;
    // The same icons with their slices, but no blob to cut them from.
    ASSERT_TRUE(DecodeIconsStream(old, 1.0f, IconsBodyOf(false, "", icons)));
    EXPECT_TRUE(old.GetIconContentById(1, out, tb::eIconType0));
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_FALSE(old.GetIconContentById(4, out, tb::eIconType0));
}

TEST_F(DecodeIconsResTest, TheBlobLengthIsCheckedAgainstTheBody)
{
    // Length 0: an empty blob, the icon records still read (not swallowed as "the rest").
    payloadwriter::IconsBody zero;
    // No declared length is set, so the prefix is the blob's real length, 0.
    zero.withBlob = true;
    zero.icons = {IconOf(5, "x")};
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeIconsStream(decoder, 1.1f, payloadwriter::WriteIconsBody(zero)));
    ASSERT_TRUE(decoder.GetDecIconsRes().m_imageBlob);
    EXPECT_EQ(decoder.GetDecIconsRes().m_imageBlob->GetSize(), 0);
    ASSERT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u);
    EXPECT_EQ(decoder.GetDecIconsRes().m_icons[0].m_id, 5u);

    // A length beyond the body fails the chunk with its icons message, before room for it is
    // asked for.
    payloadwriter::IconsBody beyond = zero;
    beyond.blob = "AB";
    beyond.hasDeclaredBlobLength = true;
    // Declares 1048576 bytes where the body holds "AB" and one short record.
    beyond.declaredBlobLength = 1 << 20;
    const std::string body = payloadwriter::WriteIconsBody(beyond);
    qortest::ScopedCaptureLog log;
    tb::COverlayInfoDecode failed;
    {
        // Refuses requests of 65536 bytes or more. The declared length lies above that, so an
        // allocation made before the length check would be counted in Refused().
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1 << 16));
        EXPECT_FALSE(DecodeIconsStream(failed, 1.1f, body));
        EXPECT_EQ(faults.Refused(), 0u) << "no room the size of the declared length";
    }
    EXPECT_TRUE(failed.GetDecIconsRes().m_icons.empty());
    // This stream has no "ores" section. DecodeIcons uses the version kept from the failed Decode,
    // so the body is again read as one with a blob and fails on the same length.
    const std::string bytes = WriteInfoStream({{"ires", body}});
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    EXPECT_FALSE(failed.DecodeIcons(in)) << "the version 1.1 held";
    // One line for each failing call, with different wording: the first from Decode, the second
    // from DecodeIcons.
    EXPECT_EQ(InfoLogMessages(log), "<tb::COverlayInfoDecode::Decode> error decoding pbf icons resource\n"
                                    "<tb::COverlayInfoDecode::DecodeIcons> error decoding icons resource");
}

// One large content followed by bare "03 04" records: each record carries the content over, so
// the list may hold only so many copies before the chunk fails.
std::string CarryOverBody(size_t contentSize, size_t records)
{
    std::vector<IconRecord> icons = {IconOf(1, std::string(contentSize, 'c'))};
    IconRecord bare;
    // Without id, content or size the record shrinks to its start and end bytes, which makes the
    // body tiny next to the memory its copies would take.
    bare.hasId = false;
    // The list ends up with records + 1 entries, the first being the one with content.
    icons.resize(records + 1, bare);
    return IconsBodyOf(false, "", icons);
}

TEST_F(DecodeIconsResTest, CarriedOverContentIsBoundedByTheBody)
{
    // The body is about 265 KB, yet 100001 copies of 64 KiB would need some 6 GiB.
    const std::string body = CarryOverBody(64 << 10, 100000);
    ASSERT_EQ(body.substr(body.size() - 2), std::string("\x03\x04", 2));
    qortest::ScopedCaptureLog log;
    tb::COverlayInfoDecode decoder;
    {
        // Far more copies than the bound allows get through, then the heap refuses.
        pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(64 << 10);
        // Lets 4096 large requests pass, four times the 1024 icons allowed below. If the bound did
        // not stop the copying, the refusals would, and the Refused() check would then fail
        // instead of the machine running out of memory.
        plan.skip = 4096;
        qortest::ScopedHeapFaults faults(plan);
        EXPECT_FALSE(DecodeIconsStream(decoder, 1.0f, body));
        EXPECT_EQ(faults.Refused(), 0u) << "the bound stops the copies, not the heap";
    }
    EXPECT_EQ(InfoLogMessages(log), "<tb::COverlayInfoDecode::Decode> error decoding pbf icons resource");
    const auto& icons = decoder.GetDecIconsRes().m_icons;
    EXPECT_FALSE(icons.empty()) << "the icons appended before the bound stay";
    // 64 MiB divided by 64 KiB gives 1024 icons at most.
    EXPECT_LE(icons.size(), size_t(64 << 20) / (64 << 10));

    // A few carried copies are well inside the bound.
    tb::COverlayInfoDecode fine;
    ASSERT_TRUE(DecodeIconsStream(fine, 1.0f, CarryOverBody(64 << 10, 10)));
    EXPECT_EQ(fine.GetDecIconsRes().m_icons.size(), 11u);
}

TEST_F(DecodeIconsResTest, SortingMovesTheContentInsteadOfCopyingIt)
{
    const size_t kIcons = 64, kContent = 4 << 10;
    std::vector<IconRecord> records;
    // Record i gets id 64 - i and the letter at i % 26, so the content can be traced back to its
    // id after sorting.
    for (size_t i = 0; i < kIcons; ++i) // descending ids: every icon moves
        records.push_back(IconOf(uint32_t(kIcons - i), std::string(kContent, char('A' + i % 26))));
    const std::string body = IconsBodyOf(false, "", records);
    tb::COverlayInfoDecode decoder;
    // Declared outside the block because the fault plan's counter goes away with its scope.
    uint64 requests = 0;
    {
        pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::CountOnly();
        // Counts only requests of 4096 bytes or more, which leaves out small bookkeeping blocks.
        plan.minSize = kContent;
        qortest::ScopedHeapFaults faults(plan);
        ASSERT_TRUE(DecodeIconsStream(decoder, 1.0f, body));
        requests = faults.Requests();
    }
    const auto& icons = decoder.GetDecIconsRes().m_icons;
    ASSERT_EQ(icons.size(), kIcons);
    for (size_t i = 0; i < kIcons; ++i) {
        EXPECT_EQ(icons[i].m_id, i + 1);
        // Position i holds what was record 63 - i. Position 0, for example, is id 1 from record
        // 63, and 63 % 26 = 11 gives 'L'. This shows that contents moved along with their ids.
        EXPECT_EQ(Content(icons[i].m_content), std::string(kContent, char('A' + (kIcons - 1 - i) % 26))) << i;
    }
    // About one block per icon as it is appended; a sort that copied would add two per swap,
    // hundreds for 64 icons.
    EXPECT_LT(requests, 2 * kIcons);
}

TEST_F(DecodeIconsResTest, DecodingIconsAgainLeavesACopysBlobAlone)
{
    tb::COverlayInfoDecode decoder;
    // The slice is 2 bytes at offset 0, the whole blob. Both bodies use the same slice, so a
    // different result can come only from the blob.
    ASSERT_TRUE(DecodeIconsStream(decoder, 1.1f, IconsBodyOf(true, "AB", {Sliced(1, 2, 0, 0, 0)})));
    // Taken before the second decoding. If that decoding overwrote a blob shared with this copy,
    // both would read "XY".
    const tb::COverlayInfoDecode copy(decoder);
    // Holds icons alone; the version 1.1 kept in the decoder makes it read the blob prefix.
    const std::string bytes = WriteInfoStream({{"ires", IconsBodyOf(true, "XY", {Sliced(1, 2, 0, 0, 0)})}});
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    ASSERT_TRUE(decoder.DecodeIcons(in));
    pz::BinMem mine, theirs;
    ASSERT_TRUE(decoder.GetIconContentById(1, mine, tb::eIconType0));
    ASSERT_TRUE(copy.GetIconContentById(1, theirs, tb::eIconType0));
    EXPECT_EQ(Content(mine), "XY");
    EXPECT_EQ(Content(theirs), "AB");
}

TEST_F(DecodeIconsResTest, ASecondBlobReplacesTheFirstWhole)
{
    struct Case {
        const char* first;
        const char* second;
    };
    // The second blob is shorter in both cases, so leftovers would show: writing over the first in
    // place could give "ABCD" turned into "XYCD".
    const Case cases[] = {{"AB", ""}, {"ABCD", "XY"}};
    for (const Case& c : cases) {
        const std::string bytes = WriteInfoStream({{"ores", InfoSectionBody(1.1f, 1)},
                                                   {"ires", IconsBodyOf(true, c.first, {IconOf(1)})},
                                                   {"ires", IconsBodyOf(true, c.second, {IconOf(2)})}});
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(decoder.Decode(in, pz::StringA("eng")));
        ASSERT_TRUE(decoder.GetDecIconsRes().m_imageBlob);
        EXPECT_EQ(Content(*decoder.GetDecIconsRes().m_imageBlob), c.second) << c.first;
    }
}

TEST_F(DecodeIconsResTest, AFailedBodyKeepsItsIconsInStreamOrder)
{
    // Two whole records, then a third that breaks off after the key of its id, before the value.
    const std::string cut = IconsBodyOf(false, "", {IconOf(7), IconOf(3)}) + std::string("\x03\x08", 2);
    qortest::ScopedCaptureLog log;
    tb::COverlayInfoDecode decoder;
    EXPECT_FALSE(DecodeIconsStream(decoder, 1.0f, cut));
    const auto& icons = decoder.GetDecIconsRes().m_icons;
    // The two complete records survive the failure; the unfinished third adds no icon.
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].m_id, 7u) << "only a body decoded whole is sorted";
    EXPECT_EQ(icons[1].m_id, 3u);
}

TEST_F(DecodeIconsResTest, TheLayerIconsContentIsCopiedByDecode)
{
    // The last argument, 7, names the layer's icon. Its content arrives in the later "ires"
    // section, so Decode can fill it in only after the icons have been read.
    const std::string bytes = WriteInfoStream({{"ores", InfoSectionBody(1.0f, 1, "n", "", 7)},
                                               {"ires", IconsBodyOf(false, "", {IconOf(3, "three"), IconOf(7, "seven")})}});
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(decoder.Decode(in, pz::StringA("eng")));
    EXPECT_EQ(Content(decoder.GetOverlayInfo().m_layerIconContent), "seven");
    // A new stream over the same bytes, so that the second decoding begins at the start.
    pz::BinMem again(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    ASSERT_TRUE(decoder.DecodeProviderInfo(again, pz::StringA("eng")));
    // The earlier "seven" is gone: DecodeProviderInfo replaces the overlay info without filling in
    // the icon content, although the bytes hold the icon.
    EXPECT_EQ(decoder.GetOverlayInfo().m_layerIconContent.GetSize(), 0) << "only Decode derives it";
}

} // namespace DecodeIconsRes_test
} // namespace
