/*
 * Runs whole info streams, each a row of marked and measured chunks, through
 * tb::COverlayInfoDecode and compares its getters and log lines with what was packed. DecodeStream
 * drives the two full entry points, Decode and DecodeProviderInfo, which differ in what they do
 * with descriptors and in when they resolve the name. Other tests call the single-chunk decoders
 * and the section copier directly. The order of chunks matters in two places: the info section
 * sets the version that fixes the icons' layout, and it holds the placeholder name that the
 * translations resolve. State also lives on between decodes, so most cases start with a fresh
 * decoder.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/ProviderInfoWriter.h>

#include "support/CaptureLog.h"
#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace InfoDecoderStream_test {

using payloadwriter::AppendInfoChunk;
using payloadwriter::InfoChunk;
using payloadwriter::WriteInfoStream;
using qortest::InfoLogMessages;
using qortest::InfoSectionBody;

class InfoDecoderStreamTest : public qortest::PlatformTest {};

// Selects the entry point in DecodeStream, so that one table of cases can run through both.
enum EEntry { eDecode, eProviderInfo };

// Decodes the bytes from their start through the chosen entry point. The default language
// "eng-USA" also accepts a stream that has just an "eng" record, as the test of all six kinds
// relies on.
bool DecodeStream(tb::COverlayInfoDecode& decoder, const std::string& bytes, EEntry entry, const char* language = "eng-USA")
{
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return entry == eDecode ? decoder.Decode(in, pz::StringA(language))
                            : decoder.DecodeProviderInfo(in, pz::StringA(language));
}

// Each placeholder's number is an index into the texts of the chosen language, so all languages in
// one body must list their texts in the same order.
std::string Translations(const std::vector<std::pair<std::string, std::string>>& languages,
                         const std::vector<std::pair<std::string, uint64_t>>& placeholders)
{
    payloadwriter::TranslationsBody body;
    body.placeholders = placeholders;
    body.languages = languages;
    return payloadwriter::WriteTranslationsBody(body);
}

// Builds a descriptors body with the given box and a fixed centre of (-7, 9). The sides are
// written as passed, so a caller can send them swapped; the -7 lets a test tell whether the
// descriptors were read.
std::string Descriptors(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    payloadwriter::DescriptorsBody body;
    body.hasBox = true;
    body.box[0] = left;
    body.box[1] = top;
    body.box[2] = right;
    body.box[3] = bottom;
    body.hasCentre = true;
    // Not zero on purpose: a decoder that has read no descriptors reports a centre of 0.
    body.centre[0] = -7;
    body.centre[1] = 9;
    return payloadwriter::WriteDescriptorsBody(body);
}

// Pins the byte format from both sides, so that a mistake shared by writer and decoder cannot
// cancel itself out.
TEST_F(InfoDecoderStreamTest, GoldenStreamBothWays)
{
    // "ores" with version 1.5 alone, then "sres" with 1000 and 0.
    const std::string golden = std::string("ores\x07\0\0\0\0\0\0\0", 12) + std::string("\x03\x0D\x00\x00\xC0\x3F\x04", 7) +
                               std::string("sres\x07\0\0\0\0\0\0\0", 12) + std::string("\x03\x08\xD0\x0F\x10\x00\x04", 7);
    payloadwriter::OverlayInfoBody info;
    info.hasVersion = true;
    info.version = 1.5f;
    EXPECT_EQ(WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(info)},
                               {"sres", payloadwriter::WriteStorageSettingsBody(1000, 0)}}),
              golden);

    for (EEntry entry : {eDecode, eProviderInfo}) {
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, golden, entry));
        EXPECT_FLOAT_EQ(decoder.GetVersion(), 1.5f);
        EXPECT_EQ(decoder.GetMediumTileSize(), 1000);
        EXPECT_EQ(decoder.GetStorageSize(), 0);
    }
}

TEST_F(InfoDecoderStreamTest, AllSixKindsInAnyOrderDecode)
{
    // The order is mixed but not free. ires follows ores because version 2.0 calls for the layout
    // with a blob, and tres follows ores because DecodeProviderInfo resolves "$n" only when the
    // translations come after the info section.
    const std::vector<InfoChunk> chunks = {
        {"sres", payloadwriter::WriteStorageSettingsBody(5, 6)},
        {"dres", Descriptors(1, 2, 3, 4)},
        {"ores", InfoSectionBody(2.0f, 42, "Plain", "$n", 0, "$")},
        {"kres", qortest::KeyValBodyOf({"k"}, {}, {9}, {0})},
        {"ires", qortest::IconsBodyOf(true, "", {qortest::IconOf(4)})},
        {"tres", Translations({{"eng", payloadwriter::WriteTextsBlob({"Named"})}}, {{"$n", 0}})},
    };
    const std::string stream = WriteInfoStream(chunks);
    // The length of the last chunk ends exactly at the stream's end.
    for (EEntry entry : {eDecode, eProviderInfo}) {
        qortest::ScopedCaptureLog log;
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, stream, entry)) << InfoLogMessages(log);
        EXPECT_EQ(decoder.GetId(), 42u);
        EXPECT_STREQ(decoder.GetName(), "Named");
        EXPECT_EQ(decoder.GetStorageSize(), 6);
        ASSERT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u);
        // The same ids are held in two places, by the decoder and in its overlay info; Reset
        // clears only the first, so both are checked.
        EXPECT_EQ(qortest::StdList(decoder.GetIconIds()), std::vector<uint64>({9}));
        EXPECT_EQ(qortest::StdList(decoder.GetOverlayInfo().m_iconIds), std::vector<uint64>({9}));
        EXPECT_EQ(qortest::StdList(decoder.GetOverlayInfo().m_labelKeyOffsets), std::vector<uint64>({0}));
        EXPECT_EQ(decoder.GetSourceDataId(), 0u);
        // Start at 1 so that a 0 must have been written by GetCenterPoint.
        float x = 1, y = 1, z = 1;
        decoder.GetCenterPoint(x, y, z);
        EXPECT_EQ(entry == eDecode ? -7.0f : 0.0f, x) << "the providers' decode drops the descriptors";
        EXPECT_EQ(z, 0.0f);
        EXPECT_EQ(InfoLogMessages(log), "");
    }
}

// Each case damages one thing and names the exact log output of both entry points. An empty
// expected line doubles as the expectation that the decode succeeds.
TEST_F(InfoDecoderStreamTest, DamagedStreamsFailWithTheirMessage)
{
    const std::string info = InfoSectionBody(1.0f, 1);
    std::string pastTheEnd;
    // The last argument overrides the length written in the chunk's header: it claims one byte
    // more than the body that follows.
    AppendInfoChunk(pastTheEnd, "ores", info, info.size() + 1);
    std::string zeroLength;
    AppendInfoChunk(zeroLength, "ores", "");
    std::string zeroDescr;
    AppendInfoChunk(zeroDescr, "dres", "");
    std::string caseSwapped;
    AppendInfoChunk(caseSwapped, "Ores", info);
    std::string orderSwapped;
    AppendInfoChunk(orderSwapped, "orse", info);
    std::string stray;
    AppendInfoChunk(stray, "ores", info);
    // The chunk before these bytes is complete and valid, yet the decode fails: three bytes are
    // too few for a marker and are not ignored as padding.
    stray += "ore";
    std::string badInfo;
    // The version field announces four bytes and one follows. That byte is zero, so the length 3
    // has to be given.
    AppendInfoChunk(badInfo, "ores", std::string("\x03\x0D\x00", 3));
    std::string badKeyVal;
    // Field 2 announces five bytes and the body ends there.
    AppendInfoChunk(badKeyVal, "kres", "\x03\x12\x05");
    std::string badStorage;
    AppendInfoChunk(badStorage, "sres", "\x08");
    std::string badTransl;
    AppendInfoChunk(badTransl, "tres", "\x03\x0A");
    std::string badDescr;
    AppendInfoChunk(badDescr, "dres", "\x03\x0A");
    std::string badIcons;
    AppendInfoChunk(badIcons, "ires", "\x03\x08");
    struct Case {
        const char* name;
        std::string bytes;
        const char* decode;        // the line of Decode ("" for none: it succeeds)
        const char* providerInfo;  // the line of DecodeProviderInfo
    };
    const char* kChunk = "<tb::COverlayInfoDecode::GetResourceChunk> error getting resource stream chunk";
    const char* kEmpty = "<tb::COverlayInfoDecode::GetResourceChunk> empty resource chunk";
    // The number in a message is the marker read as a little-endian integer: "Ores" is 4F 72 65
    // 73, or 0x7365724F = 1936028239. Markers are therefore compared with case and byte order
    // intact. A dres chunk of length 0 fails in both entry points, since the length is checked
    // before the kind, while a damaged dres body passes in DecodeProviderInfo, which skips it
    // unread.
    const Case cases[] = {
        {"size 0", "", "<tb::COverlayInfoDecode::Decode> pbf info stream is empty",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> pbf info stream is empty"},
        {"length one past the end", pastTheEnd, kChunk, kChunk},
        {"length 0", zeroLength, kEmpty, kEmpty},
        {"dres of length 0, dropped or not", zeroDescr, kEmpty, kEmpty},
        {"Ores", caseSwapped, "<tb::COverlayInfoDecode::Decode> resource marked with 1936028239 not supported.",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> resource marked with 1936028239 not supported."},
        {"orse", orderSwapped, "<tb::COverlayInfoDecode::Decode> resource marked with 1702064751 not supported.",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> resource marked with 1702064751 not supported."},
        {"three stray bytes", stray, kEmpty, kEmpty},
        {"ores body", badInfo,
         "<tb::TOverlayInfoDecoder::DecodeSection> could not decode pbf info settings section.\n"
         "<tb::COverlayInfoDecode::Decode> error decoding overlay info section",
         "<tb::TOverlayInfoDecoder::DecodeSection> could not decode pbf info settings section.\n"
         "<tb::COverlayInfoDecode::DecodeProviderInfo> error decoding overlay info section"},
        {"kres body", badKeyVal, "<tb::COverlayInfoDecode::Decode> error decoding pbf key-value resource",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> error decoding pbf key-value resource"},
        {"sres body", badStorage, "<tb::COverlayInfoDecode::Decode> error decoding storage settings resource",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> error decoding storage settings resource"},
        {"tres body", badTransl, "<tb::COverlayInfoDecode::Decode> error decoding pbf translations resource",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> error decoding pbf translations resource"},
        {"dres body", badDescr, "<tb::COverlayInfoDecode::Decode> error decoding descriptors resource", ""},
        {"ires body", badIcons, "<tb::COverlayInfoDecode::Decode> error decoding pbf icons resource",
         "<tb::COverlayInfoDecode::DecodeProviderInfo> error decoding pbf icons resource"},
    };
    for (const Case& c : cases) {
        for (EEntry entry : {eDecode, eProviderInfo}) {
            // The first character being the terminator means an empty text, hence success.
            const char* expected = entry == eDecode ? c.decode : c.providerInfo;
            qortest::ScopedCaptureLog log;
            tb::COverlayInfoDecode decoder;
            EXPECT_EQ(DecodeStream(decoder, c.bytes, entry), *expected == 0) << c.name << " " << entry;
            // The whole output is compared, so an extra line fails the case as much as a missing
            // one. A broken ores body gives two lines, the section decoder's first and the
            // caller's after it.
            EXPECT_EQ(InfoLogMessages(log), expected) << c.name << " " << entry;
            for (const qortest::LogLine& line : log.lines()) {
                EXPECT_EQ(line.level, pz::Log::eError) << c.name;
                if (line.text.find("<tb::COverlayInfoDecode::") != std::string::npos) {
                    EXPECT_NE(line.text.find("[ InfoDecoder:"), std::string::npos) << line.text;
                }
            }
        }
    }
}

// Checks the calls that look for one kind of chunk: they pass over the other known kinds and must
// come to an end on streams that lack theirs.
TEST_F(InfoDecoderStreamTest, SingleChunkDecodersScanWithoutLooping)
{
    // kres and dres stand before ores, so DecodeInfo has to step over two chunks to reach its own.
    std::string stream;
    AppendInfoChunk(stream, "kres", qortest::KeyValBodyOf({}));
    AppendInfoChunk(stream, "dres", Descriptors(1, 2, 3, 4));
    AppendInfoChunk(stream, "ores", InfoSectionBody(1.1f, 9));
    AppendInfoChunk(stream, "ires", qortest::IconsBodyOf(true, "AB", {qortest::IconOf(3)}));
    AppendInfoChunk(stream, "tres", Translations({{"deu", payloadwriter::WriteTextsBlob({"x"})}}, {}));
    AppendInfoChunk(stream, "sres", payloadwriter::WriteStorageSettingsBody(77, 0));
    const tb::TOptionsDecodeDescr options;
    // Gives every call its own stream at position 0, because a scan moves forward and would
    // otherwise start behind its chunk. DecodeInfo goes first: the icons body here starts with a
    // blob, which DecodeIcons expects only once version 1.1 is held.
    auto each = [&](tb::COverlayInfoDecode& decoder, const std::string& bytes) {
        std::vector<bool> results;
        auto in = [&] { return pz::BinMem(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false); };
        pz::BinMem a = in(), b = in(), c = in(), d = in(), e = in(), f = in();
        results.push_back(decoder.DecodeInfo(a));
        results.push_back(decoder.DecodeIcons(b));
        results.push_back(decoder.DecodeDescriptors(c, options));
        results.push_back(decoder.DecodeTranslations(d, pz::StringA("deu-AUT")));
        results.push_back(decoder.DecodeStorageSettings(e));
        return results;
    };
    tb::COverlayInfoDecode decoder;
    // One result per call, five in all; "deu-AUT" is served by the "deu" record.
    EXPECT_EQ(each(decoder, stream), std::vector<bool>(5, true));
    EXPECT_EQ(decoder.GetId(), 9u);
    ASSERT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u);
    ASSERT_TRUE(decoder.GetDecIconsRes().m_imageBlob);
    EXPECT_EQ(decoder.GetDecIconsRes().m_imageBlob->GetSize(), 2);
    EXPECT_EQ(decoder.GetDecTranslRes().m_translTexts.size(), 1u);
    EXPECT_EQ(decoder.GetMediumTileSize(), 77);

    // Three stray bytes, a missing chunk or an unknown marker first: false, in silence.
    std::string strayOnly = "ore";
    std::string unknownFirst;
    // The valid ores chunk behind it must not be found: an unknown marker ends the scan instead of
    // being skipped.
    AppendInfoChunk(unknownFirst, "Xres", "ab");
    AppendInfoChunk(unknownFirst, "ores", InfoSectionBody(1.0f, 1));
    std::string othersOnly;
    // The body "ab" is no valid key-value body, but none of the five calls decodes kres, so it
    // does no harm; the scan then ends on the three stray bytes.
    AppendInfoChunk(othersOnly, "kres", "ab");
    othersOnly += "res";
    for (const std::string& bytes : {strayOnly, unknownFirst, othersOnly}) {
        qortest::ScopedCaptureLog log;
        // A new decoder for each stream, so that nothing held from an earlier one can affect the
        // results.
        tb::COverlayInfoDecode fresh;
        EXPECT_EQ(each(fresh, bytes), std::vector<bool>(5, false));
        EXPECT_EQ(InfoLogMessages(log), "");
    }
}

TEST_F(InfoDecoderStreamTest, TilesInfoSectionsDropOnlyTheDescriptors)
{
    const std::string info = InfoSectionBody(1.0f, 3);
    const std::string descr = Descriptors(1, 2, 3, 4);
    const std::string storage = payloadwriter::WriteStorageSettingsBody(1, 2);
    // Copies the sections with a temporary decoder and returns the output through written, whose
    // old content is replaced on failure too.
    auto sections = [](const std::string& bytes, std::string& written) {
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        pz::BinMem out;
        const bool result = tb::COverlayInfoDecode().GetTilesInfoSections(in, out);
        written.assign(static_cast<size_t>(out.GetSize()), '\0');
        // The output was written through this same stream, so it is taken back to the start before
        // it is read.
        out.SeekStart();
        out.Read(&written[0], written.size());
        return result;
    };
    std::string written = "x";
    // Dropping the only chunk is a success with empty output, unlike the empty input below, which
    // fails.
    EXPECT_TRUE(sections(WriteInfoStream({{"dres", descr}}), written));
    EXPECT_EQ(written, "");
    EXPECT_TRUE(sections(WriteInfoStream({{"ores", info}, {"dres", descr}, {"sres", storage}, {"dres", descr}}), written));
    // What remains must equal a stream packed without the dres chunks: same bytes, same order,
    // with both dres chunks gone wherever they stood.
    EXPECT_EQ(written, WriteInfoStream({{"ores", info}, {"sres", storage}}));

    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(sections("", written));
    EXPECT_FALSE(sections(WriteInfoStream({{"ores", info}, {"Dres", descr}}), written));
    EXPECT_EQ(InfoLogMessages(log), "<tb::COverlayInfoDecode::GetTilesInfoSections> pbf info stream is empty\n"
                                    "<tb::COverlayInfoDecode::GetTilesInfoSections> resource marked with 1936028228 "
                                    "not supported.");
}

// The icons body does not say which layout it has; the decoder goes by the version it holds at
// that moment. A writer must therefore put ores before ires whenever the image blob is used.
TEST_F(InfoDecoderStreamTest, TheIconsLayoutFollowsTheVersionHeldWhenTheChunkComes)
{
    const std::string records = qortest::IconsBodyOf(false, "", {qortest::IconOf(5)});
    const std::string withBlob = qortest::IconsBodyOf(true, "PNG", {qortest::IconOf(5)});
    struct Case {
        const char* name;
        std::vector<InfoChunk> chunks;
        size_t blob; // the image blob's size, or 0 for none
    };
    // The third case sends version 1.1 too late: with version 0 still held, the body is read as
    // plain records and yields the icon without a blob.
    const Case cases[] = {
        {"1.0: records at once", {{"ores", InfoSectionBody(1.0f, 1)}, {"ires", records}}, 0},
        {"1.1: the blob first", {{"ores", InfoSectionBody(1.1f, 1)}, {"ires", withBlob}}, 3},
        {"ires before ores: version 0", {{"ires", records}, {"ores", InfoSectionBody(1.1f, 1)}}, 0},
    };
    for (const Case& c : cases) {
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, WriteInfoStream(c.chunks), eDecode)) << c.name;
        ASSERT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u) << c.name;
        EXPECT_EQ(decoder.GetDecIconsRes().m_icons[0].m_id, 5u) << c.name;
        // Null when the layout has no blob, so it is tested before its size is read.
        const auto& blob = decoder.GetDecIconsRes().m_imageBlob;
        EXPECT_EQ(blob ? size_t(blob->GetSize()) : 0, c.blob) << c.name;
    }
}

// A tres chunk resolves the name from the info section held at that moment. Decode does it again
// when the stream ends, and DecodeProviderInfo does not, so only the latter depends on the order
// of the two chunks.
TEST_F(InfoDecoderStreamTest, TheNameIsResolvedOnlyAfterTheInfoSection)
{
    const std::string transl = Translations({{"eng-USA", payloadwriter::WriteTextsBlob({"Usa"})},
                                             {"eng", payloadwriter::WriteTextsBlob({"Eng"})},
                                             {"deu", payloadwriter::WriteTextsBlob({"Deu"})}},
                                            {{"$name", 0}});
    const std::string info = InfoSectionBody(1.0f, 1, "Plain", "$name", 0, "$");
    struct Case {
        std::vector<InfoChunk> chunks;
        EEntry entry;
        const char* language;
        const char* name;
    };
    // "eng-GBR" has no record and falls back to "eng", while "eng-USA-x" takes the "eng-USA" text.
    // With tres first, the providers' decode has no placeholder to look up yet and keeps "Plain".
    // An info section with an empty placeholder keeps its plain name as well.
    const Case cases[] = {
        {{{"ores", info}, {"tres", transl}}, eProviderInfo, "eng-USA", "Usa"},
        {{{"ores", info}, {"tres", transl}}, eProviderInfo, "eng-USA-x", "Usa"},
        {{{"ores", info}, {"tres", transl}}, eProviderInfo, "eng-GBR", "Eng"},
        {{{"ores", info}, {"tres", transl}}, eDecode, "deu", "Deu"},
        {{{"tres", transl}, {"ores", info}}, eProviderInfo, "eng-USA", "Plain"},
        // Decode resolves once more at the end.
        {{{"tres", transl}, {"ores", info}}, eDecode, "eng-USA", "Usa"},
        {{{"ores", InfoSectionBody(1.0f, 1, "Plain", "", 0, "$")}, {"tres", transl}}, eDecode, "eng", "Plain"},
    };
    for (const Case& c : cases) {
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, WriteInfoStream(c.chunks), c.entry, c.language)) << c.language;
        EXPECT_STREQ(decoder.GetName(), c.name) << c.language << " " << c.entry;
    }

    // The translations again: reset, then decoded for the new language, the name with them.
    tb::COverlayInfoDecode decoder;
    const std::string stream = WriteInfoStream({{"ores", info}, {"tres", transl}});
    ASSERT_TRUE(DecodeStream(decoder, stream, eProviderInfo, "eng-USA"));
    // A new stream over the same bytes, because the first decode has moved its own. The info
    // section held from that decode supplies "$name" for the second language.
    pz::BinMem in(const_cast<char*>(stream.data()), static_cast<unsigned long>(stream.size()), false);
    ASSERT_TRUE(decoder.DecodeTranslations(in, pz::StringA("deu")));
    EXPECT_STREQ(decoder.GetName(), "Deu");
    // One text and not two: the English list is gone before the German one is filled.
    EXPECT_EQ(decoder.GetDecTranslRes().m_translTexts.size(), 1u);
}

TEST_F(InfoDecoderStreamTest, TheBoxIsRoundedOrderedAndEmptyWithoutDescriptors)
{
    struct Case {
        const char* name;
        std::vector<InfoChunk> chunks;
        int32 box[4];
    };
    // The smallest int32. It is written as a subtraction because 2147483648 does not fit an int,
    // so the plain negative literal would get another type.
    const int32 kOut = -2147483647 - 1;
    // Each box is left, top, right, bottom as sent, then as stored with the smaller value of each
    // axis first. In "through float", 16777217 lies midway between the floats 16777216 and
    // 16777218 and goes to the even one, 16777216; 16777219 goes up to 16777220 in the same way.
    const Case cases[] = {
        {"as given", {{"dres", Descriptors(-10, 20, 30, 40)}}, {-10, 20, 30, 40}},
        {"swapped", {{"dres", Descriptors(30, 40, -10, 20)}}, {-10, 20, 30, 40}},
        {"through float", {{"dres", Descriptors(16777217, -16777217, 16777219, 5)}}, {16777216, -16777216, 16777220, 5}},
        // Odd values in [2^23, 2^24): the half is added in float, where x.5 ties to the even x + 1;
        // truncating without it, or adding it in double, keeps x.
        {"half added in float", {{"dres", Descriptors(8388609, -8388609, 8388611, 3)}}, {8388610, -8388610, 8388612, 3}},
        {"no descriptors", {{"ores", InfoSectionBody(1.0f, 1)}}, {kOut, kOut, kOut, kOut}},
    };
    for (const Case& c : cases) {
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, WriteInfoStream(c.chunks), eDecode)) << c.name;
        const int32* box = decoder.GetOverlayInfo().m_box;
        EXPECT_EQ(std::vector<int32>(box, box + 4), std::vector<int32>(c.box, c.box + 4)) << c.name;
    }
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeStream(decoder, WriteInfoStream({{"dres", Descriptors(-10, 20, 30, 40)}}), eDecode));
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    EXPECT_TRUE(decoder.GetBBox(minX, minY, maxX, maxY));
    // GetBBox returns y the other way round from m_box: the stored {-10, 20, 30, 40} gives minY 40
    // and maxY 20.
    EXPECT_EQ(std::vector<float>({minX, minY, maxX, maxY}), std::vector<float>({-10, 40, 30, 20}));
}

TEST_F(InfoDecoderStreamTest, ConstantTextsAndTheGrid)
{
    // Only the value 1 selects the named grid; 0 and 2 on either side of it both read as "Other".
    // The description and format stay the same for all three.
    for (uint64_t grid : {0u, 1u, 2u}) {
        payloadwriter::OverlayInfoBody info;
        info.fields.push_back(qortest::InfoVarint(payloadwriter::OverlayInfoPath::Tile, 1, grid));
        tb::COverlayInfoDecode decoder;
        ASSERT_TRUE(DecodeStream(decoder, WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(info)}}), eDecode));
        EXPECT_STREQ(decoder.GetTilesGrid(), grid == 1 ? "Tarnwick" : "Other");
        EXPECT_STREQ(decoder.GetDescription(), "Tarnwick Overlay");
        EXPECT_STREQ(decoder.GetTilesFormat(), "pbf vector");
    }
}

// Reset is partial. This test records which side each value falls on, so that moving one across is
// noticed by code that decodes twice with the same object.
TEST_F(InfoDecoderStreamTest, ResetKeepsWhatAccumulatesOrComesFromOtherChunks)
{
    payloadwriter::ExtraInfoRecord extra;
    extra.name = "covered_countries";
    extra.textValues = {"DEU"};
    payloadwriter::OverlayInfoBody info;
    info.hasVersion = true;
    info.version = 1.1f;
    // Layer field 1 is the id, field 4 the layer icon's id and field 2 the name; Transl field 1 is
    // the placeholder prefix.
    info.fields = {qortest::InfoVarint(payloadwriter::OverlayInfoPath::Layer, 1, 8),
                   qortest::InfoVarint(payloadwriter::OverlayInfoPath::Layer, 4, 3),
                   qortest::InfoText(payloadwriter::OverlayInfoPath::Layer, 2, "Name"),
                   qortest::InfoText(payloadwriter::OverlayInfoPath::Transl, 1, "$")};
    info.extraInfo = {extra};
    const std::string stream =
        WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(info)},
                         {"dres", Descriptors(1, 2, 3, 4)},
                         {"kres", qortest::KeyValBodyOf({"k"}, {}, {4}, {0})},
                         {"ires", qortest::IconsBodyOf(true, "AB", {qortest::IconOf(3, "C")})},
                         {"sres", payloadwriter::WriteStorageSettingsBody(10, 20)}});
    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeStream(decoder, stream, eDecode));
    EXPECT_EQ(decoder.GetOverlayInfo().m_layerIconContent.GetSize(), 1) << "the layer icon's content";
    decoder.Reset();
    EXPECT_FLOAT_EQ(decoder.GetVersion(), 1.1f);
    EXPECT_EQ(decoder.GetLayerIconId(), 3u);
    EXPECT_STREQ(decoder.GetTranslPlaceholder().GetPtr(), "$");
    const tb::TOverlayInfo& kept = decoder.GetOverlayInfo();
    EXPECT_EQ(std::vector<int32>(kept.m_box, kept.m_box + 4), std::vector<int32>({1, 2, 3, 4}));
    EXPECT_EQ(qortest::StdList(kept.m_iconIds), std::vector<uint64>({4}));
    EXPECT_EQ(qortest::StdList(kept.m_labelKeyOffsets), std::vector<uint64>({0}));
    EXPECT_EQ(kept.m_extraInfo.size(), 1u);
    // Cleared: the id, the texts, the resources and the storage sizes.
    EXPECT_EQ(decoder.GetId(), 0u);
    EXPECT_STREQ(decoder.GetName(), "");
    EXPECT_EQ(kept.m_layerIconContent.GetSize(), 0);
    EXPECT_TRUE(decoder.GetDecIconsRes().m_icons.empty());
    EXPECT_FALSE(decoder.GetDecIconsRes().m_imageBlob);
    // Empty here although m_iconIds above still holds 4: the decoder's own list is cleared, the
    // one in the overlay info is not.
    EXPECT_TRUE(decoder.GetIconIds().empty());
    EXPECT_EQ(decoder.GetKeysCount(), 0u);
    EXPECT_EQ(decoder.GetStorageSize(), 0);

    // Decoded again: as before, but for the extra info held twice.
    ASSERT_TRUE(DecodeStream(decoder, stream, eDecode));
    EXPECT_EQ(decoder.GetId(), 8u);
    // One icon after two decodes, so icons are replaced where extra info records pile up.
    EXPECT_EQ(decoder.GetDecIconsRes().m_icons.size(), 1u);
    EXPECT_EQ(decoder.GetOverlayInfo().m_extraInfo.size(), 2u) << "the first decode's record is kept";
}

// Follows extra info from its bytes to GetExtraInfo, with one record of all four value kinds, one
// with a name alone and one written by hand.
TEST_F(InfoDecoderStreamTest, ExtraInfoRecordsComeInStreamOrderAndAccumulate)
{
    payloadwriter::ExtraInfoRecord first;
    first.name = "covered_poi_categories";
    first.signedValues = {-1, 300};
    first.unsignedValues = {7};
    first.realValues = {0.5};
    first.textValues = {"DE", "DEU"};
    payloadwriter::ExtraInfoRecord nameOnly;
    nameOnly.name = "only";
    payloadwriter::OverlayInfoBody info;
    info.fields.push_back(qortest::InfoVarint(payloadwriter::OverlayInfoPath::Layer, 1, 5));
    info.extraInfo = {first, nameOnly};
    // A record by hand, written before the others: name "twice", field 2 given twice (1, then 2).
    info.fields.push_back(qortest::InfoText(payloadwriter::OverlayInfoPath::Layer, 12,
                                            std::string("\x0A\x05twice\x12\x01\x02\x12\x01\x04", 13)));
    const std::string body = payloadwriter::WriteOverlayInfoBody(info);
    // The run holds three bytes: 01 for -1, and D8 04 for 300, as 88 + 4 * 128 = 600 is its
    // zig-zag form.
    EXPECT_NE(body.find(std::string("\x12\x03\x01\xD8\x04", 5)), std::string::npos) << "-1 travels as zig-zag 1";
    const std::string stream = WriteInfoStream({{"ores", body}});

    tb::COverlayInfoDecode decoder;
    ASSERT_TRUE(DecodeStream(decoder, stream, eProviderInfo));
    pz::vector<tb::TExtraInfo> out;
    // Four empty records are put in first; a result of three shows that GetExtraInfo replaces the
    // list and does not append to it.
    out.resize(4);
    decoder.GetExtraInfo(out);
    ASSERT_EQ(out.size(), 3u) << "out replaced";
    EXPECT_STREQ(out[0].m_name.GetPtr(), "twice");
    EXPECT_EQ(qortest::StdList(out[0].m_signedValues), std::vector<int64>({1, 2}));
    EXPECT_STREQ(out[1].m_name.GetPtr(), "covered_poi_categories");
    EXPECT_EQ(qortest::StdList(out[1].m_signedValues), std::vector<int64>({-1, 300}));
    EXPECT_EQ(qortest::StdList(out[1].m_unsignedValues), std::vector<uint64>({7}));
    EXPECT_EQ(qortest::StdList(out[1].m_realValues), std::vector<double>({0.5}));
    ASSERT_EQ(out[1].m_textValues.size(), 2u);
    EXPECT_STREQ(out[1].m_textValues[1].GetPtr(), "DEU");
    EXPECT_STREQ(out[2].m_name.GetPtr(), "only");
    EXPECT_TRUE(out[2].m_signedValues.empty() && out[2].m_unsignedValues.empty() && out[2].m_realValues.empty() &&
                out[2].m_textValues.empty());

    // The same decoder without a Reset: the records of the second decode follow the first three,
    // so "twice" is found again at index 3.
    ASSERT_TRUE(DecodeStream(decoder, stream, eProviderInfo));
    decoder.GetExtraInfo(out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_STREQ(out[3].m_name.GetPtr(), "twice");
    EXPECT_STREQ(out[5].m_name.GetPtr(), "only");

    // A decoder that has read nothing must empty the list, which still holds six records from
    // above.
    tb::COverlayInfoDecode none;
    none.GetExtraInfo(out);
    EXPECT_TRUE(out.empty());
}

} // namespace InfoDecoderStream_test
} // namespace
