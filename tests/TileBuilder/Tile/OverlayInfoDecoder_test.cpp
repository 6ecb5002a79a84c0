/*
 * Checks how DecodeSection turns an overlay info body into the members of TOverlayInfoDecoder and
 * its m_info record, and what Reset clears in that record. Bodies are fixed bytes or come from
 * WriteOverlayInfoBody, fed from a list of fields addressed by path and number. One table of field
 * paths serves two tests: the first decodes its entries one by one, the second all together to
 * fill a record before Reset. State builds up in the decoder: a second body overwrites the plain
 * fields it carries and appends its extra info, and a failed decode keeps what was read before the
 * error.
 */
#include <TileBuilder/Tile/OverlayInfoDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace OverlayInfoDecoder_test {

using payloadwriter::ExtraInfoRecord;
using payloadwriter::OverlayInfoBody;
using payloadwriter::OverlayInfoField;
using payloadwriter::OverlayInfoPath;
using payloadwriter::WriteOverlayInfoBody;

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }
// Uses the stored length, so a text with a zero byte inside is compared whole.
std::string Str(const pz::StringA& s) { return std::string(s.GetPtr(), s.GetLength()); }

class OverlayInfoDecoderTest : public qortest::PlatformTest {};

// The stream is new on each call but the decoder belongs to the caller, so two calls with one
// decoder put the second body on top of the first.
bool Decode(tb::TOverlayInfoDecoder& decoder, const std::string& body)
{
    pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
    return decoder.DecodeSection(in);
}

// The fourth value marks a text field and is independent of path and number. A test can therefore
// write a field that should be a text as a varint, to provoke a type mismatch.
OverlayInfoField Varint(OverlayInfoPath path, uint32_t field, uint64_t value) { return {path, field, value, false, {}}; }
OverlayInfoField Text(OverlayInfoPath path, uint32_t field, const std::string& text) { return {path, field, 0, true, text}; }

// 03 and 04 open and close the record, 0D is field 1 as a fixed 32-bit value, and 00 00 C0 3F is
// 1.5f in little-endian order. The checks after the version pin the defaults that stay when a body
// carries nothing else.
TEST_F(OverlayInfoDecoderTest, GoldenVersionOnlyBodyBothWays)
{
    const std::string golden = Bytes({0x03, 0x0D, 0x00, 0x00, 0xC0, 0x3F, 0x04});
    OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 1.5f;
    EXPECT_EQ(WriteOverlayInfoBody(body), golden);

    tb::TOverlayInfoDecoder decoder;
    ASSERT_TRUE(Decode(decoder, golden));
    EXPECT_EQ(decoder.m_version, 1.5f);
    EXPECT_EQ(decoder.m_layerIconId, 0u);
    EXPECT_TRUE(decoder.m_translPlaceholder.IsEmpty());
    EXPECT_EQ(decoder.m_info.m_id, 0u);
    EXPECT_TRUE(decoder.m_info.m_name.IsEmpty());
    EXPECT_EQ(decoder.m_info.m_priority, 0);
    EXPECT_EQ(decoder.m_info.m_maxTilesLvl, 0);
    EXPECT_TRUE(decoder.m_info.m_extraInfo.empty());
}

// 12 06 opens the settings with 6 bytes, 0A 04 the layer settings with 4, and 30 is field 6 as a
// varint. F0 A2 04 gives 112 + 34 * 128 + 4 * 16384 = 70000. 1A 05, 0A 03 and 0A 01 nest the
// placeholder in the same way. A length counts the bytes behind it, so a priority with a shorter
// varint would change both lengths around it.
TEST_F(OverlayInfoDecoderTest, GoldenNestedSettingsBodyBothWays)
{
    // Settings (2) > layer settings (1): priority (6) 70000; resource settings (3) > translation
    // settings (1): placeholder (1) "$".
    const std::string golden = Bytes({0x03, 0x12, 0x06, 0x0A, 0x04, 0x30, 0xF0, 0xA2, 0x04, 0x1A, 0x05, 0x0A, 0x03,
                                      0x0A, 0x01, '$', 0x04});
    OverlayInfoBody body;
    body.fields = {Varint(OverlayInfoPath::Layer, 6, 70000), Text(OverlayInfoPath::Transl, 1, "$")};
    EXPECT_EQ(WriteOverlayInfoBody(body), golden);

    tb::TOverlayInfoDecoder decoder;
    ASSERT_TRUE(Decode(decoder, golden));
    // The member keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(decoder.m_info.m_priority, 4464);
    EXPECT_EQ(Str(decoder.m_translPlaceholder), "$");
    EXPECT_EQ(decoder.m_version, 0.0f);
    EXPECT_EQ(decoder.m_layerIconId, 0u);
}

// One field of every path of the field table, with the member it reaches and the value it keeps
// there (varints keep the low bits of their member).
struct FieldCase {
    OverlayInfoField field;
    std::function<uint64_t(const tb::TOverlayInfoDecoder&)> number; // null for a text member
    std::function<std::string(const tb::TOverlayInfoDecoder&)> text;
    // Used for number members. Text cases leave it 0 and are compared with field.text.
    uint64_t expected;
};

// The reset test reuses this list and needs its fields to move their members off the default. A
// new entry therefore needs a text that is not empty, or a number that is not 0 once the high bits
// are dropped: 0x100 would not do for a member that keeps 8 bits.
std::vector<FieldCase> EveryFieldPath()
{
    using D = tb::TOverlayInfoDecoder;
    using P = OverlayInfoPath;
    // One bit more than a 32-bit member holds, so 0xFFFFFFFF must remain. In the same way 0x1FF
    // leaves 0xFF and 0x10E leaves 14 where 8 bits are kept.
    const uint64_t big = 0x1FFFFFFFFull; // 33 bits
    return {
        {Varint(P::Layer, 1, 77), [](const D& d) { return d.m_info.m_id; }, nullptr, 77},
        {Text(P::Layer, 2, "Name"), nullptr, [](const D& d) { return Str(d.m_info.m_name); }, 0},
        {Text(P::Layer, 3, "$name"), nullptr, [](const D& d) { return Str(d.m_info.m_translName); }, 0},
        {Varint(P::Layer, 4, 9), [](const D& d) { return d.m_layerIconId; }, nullptr, 9},
        {Varint(P::Layer, 5, 0x1FF), [](const D& d) { return d.m_info.m_layerSetting5; }, nullptr, 0xFF},
        {Varint(P::Layer, 6, 70000), [](const D& d) { return d.m_info.m_priority; }, nullptr, 4464},
        {Varint(P::Layer, 7, 3), [](const D& d) { return d.m_info.m_layerSetting7; }, nullptr, 3},
        {Varint(P::Layer, 9, 4), [](const D& d) { return d.m_info.m_layerSetting9; }, nullptr, 4},
        {Text(P::Layer, 11, "(c) us"), nullptr, [](const D& d) { return Str(d.m_info.m_attribution); }, 0},
        {Varint(P::Cache, 1, big), [](const D& d) { return d.m_info.m_creationTimestamp; }, nullptr, 0xFFFFFFFF},
        {Varint(P::Cache, 2, 12), [](const D& d) { return d.m_info.m_cacheSetting2; }, nullptr, 12},
        {Varint(P::Cache, 3, 13), [](const D& d) { return d.m_info.m_cacheSetting3; }, nullptr, 13},
        {Varint(P::Tile, 1, 1), [](const D& d) { return d.m_info.m_tilesGrid; }, nullptr, 1},
        {Varint(P::Tile, 2, 5), [](const D& d) { return d.m_info.m_minTilesLvl; }, nullptr, 5},
        {Varint(P::Tile, 3, 0x10E), [](const D& d) { return d.m_info.m_maxTilesLvl; }, nullptr, 14},
        {Varint(P::Tile, 4, 6), [](const D& d) { return d.m_info.m_tileSetting4; }, nullptr, 6},
        {Text(P::Preview, 1, "https://p/{id}"), nullptr, [](const D& d) { return Str(d.m_info.m_previewUrl); }, 0},
        {Text(P::Preview, 3, "t3"), nullptr, [](const D& d) { return Str(d.m_info.m_previewText3); }, 0},
        {Text(P::Preview, 4, "t4"), nullptr, [](const D& d) { return Str(d.m_info.m_previewText4); }, 0},
        {Text(P::Preview, 5, "t5"), nullptr, [](const D& d) { return Str(d.m_info.m_previewText5); }, 0},
        {Text(P::Transl, 1, "$"), nullptr, [](const D& d) { return Str(d.m_translPlaceholder); }, 0},
        {Varint(P::Icons, 1, 2), [](const D& d) { return d.m_info.m_iconsType; }, nullptr, 2},
        {Varint(P::Icons, 3, 0x103), [](const D& d) { return d.m_info.m_iconSetting3; }, nullptr, 3},
        {Varint(P::Icons, 4, 4), [](const D& d) { return d.m_info.m_iconSetting4; }, nullptr, 4},
        {Varint(P::Icons, 5, big), [](const D& d) { return d.m_info.m_iconSetting5; }, nullptr, 0xFFFFFFFF},
        {Varint(P::Icons, 6, 66), [](const D& d) { return d.m_info.m_iconSetting6; }, nullptr, 66},
    };
}

// Every path of the field table, one field a body.
TEST_F(OverlayInfoDecoderTest, EveryFieldPathReachesItsMember)
{
    for (const FieldCase& c : EveryFieldPath()) {
        SCOPED_TRACE("path " + std::to_string(int(c.field.path)) + " field " + std::to_string(c.field.field));
        OverlayInfoBody body;
        body.fields.push_back(c.field);
        // A fresh decoder for each field, so that no value left by an earlier path can stand in
        // for one that did not arrive.
        tb::TOverlayInfoDecoder decoder;
        ASSERT_TRUE(Decode(decoder, WriteOverlayInfoBody(body)));
        if (c.number) {
            EXPECT_EQ(c.number(decoder), c.expected);
        } else {
            EXPECT_EQ(c.text(decoder), c.field.text);
        }
        if (!(c.field.path == OverlayInfoPath::Layer && c.field.field == 4)) {
            EXPECT_EQ(decoder.m_layerIconId, 0u) << "only layer field 4 sets the icon id";
        }
    }
}

TEST_F(OverlayInfoDecoderTest, ExtraInfoAppendsInStreamOrderAndASecondBodyOverwritesWhatItCarries)
{
    OverlayInfoBody first;
    first.fields = {Varint(OverlayInfoPath::Layer, 1, 5), Text(OverlayInfoPath::Layer, 2, "Stops"),
                    Varint(OverlayInfoPath::Tile, 3, 14)};
    // The lists after the name hold the signed, unsigned, real and text values, in that order. 0.5
    // and -2.25 are exact in binary, so the real values can be compared with EXPECT_EQ. The third
    // record has a name and no values, and must still be counted.
    ExtraInfoRecord poi{"covered_poi_categories", {-3, 7}, {}, {}, {}};
    ExtraInfoRecord countries{"covered_countries", {}, {1, 300}, {0.5, -2.25}, {"DEU", "FR"}};
    first.extraInfo = {poi, countries, ExtraInfoRecord{"third", {}, {}, {}, {}}};

    tb::TOverlayInfoDecoder decoder;
    ASSERT_TRUE(Decode(decoder, WriteOverlayInfoBody(first)));
    const auto& extra = decoder.m_info.m_extraInfo;
    ASSERT_EQ(extra.size(), 3u);
    EXPECT_EQ(Str(extra[0].m_name), "covered_poi_categories");
    ASSERT_EQ(extra[0].m_signedValues.size(), 2u);
    EXPECT_EQ(extra[0].m_signedValues[0], -3);
    EXPECT_EQ(extra[0].m_signedValues[1], 7);
    ASSERT_EQ(extra[1].m_unsignedValues.size(), 2u);
    EXPECT_EQ(extra[1].m_unsignedValues[1], 300u);
    ASSERT_EQ(extra[1].m_realValues.size(), 2u);
    EXPECT_EQ(extra[1].m_realValues[1], -2.25);
    ASSERT_EQ(extra[1].m_textValues.size(), 2u);
    EXPECT_EQ(Str(extra[1].m_textValues[0]), "DEU");
    EXPECT_EQ(Str(extra[1].m_textValues[1]), "FR");
    EXPECT_EQ(Str(extra[2].m_name), "third");

    // The copy brings the three extra info records along, while the plain fields shrink to the
    // layer id. Appending then gives 3 + 3 = 6 records, with index 3 the first one of the second
    // body.
    OverlayInfoBody second = first;
    second.fields = {Varint(OverlayInfoPath::Layer, 1, 6)};
    ASSERT_TRUE(Decode(decoder, WriteOverlayInfoBody(second)));
    EXPECT_EQ(decoder.m_info.m_id, 6u);
    EXPECT_EQ(Str(decoder.m_info.m_name), "Stops") << "a field the body lacks keeps its value";
    EXPECT_EQ(decoder.m_info.m_maxTilesLvl, 14);
    ASSERT_EQ(decoder.m_info.m_extraInfo.size(), 6u);
    EXPECT_EQ(Str(decoder.m_info.m_extraInfo[3].m_name), "covered_poi_categories");
}

// A failed decode is not rolled back: fields read before the error stay stored, so a caller that
// gets false may hold a partly filled decoder.
TEST_F(OverlayInfoDecoderTest, BodiesThatDoNotDecodeFailLoggedKeepingWhatCameBefore)
{
    OverlayInfoBody good;
    good.hasVersion = true;
    good.version = 2.0f;
    good.fields = {Varint(OverlayInfoPath::Layer, 1, 42)};
    const std::string whole = WriteOverlayInfoBody(good);
    // Layer field 2 (a text) given as a varint, after the good fields.
    OverlayInfoBody mismatch = good;
    mismatch.fields.push_back(Varint(OverlayInfoPath::Layer, 2, 1));
    // The second case drops just the closing 04, so the version and the id have both been read
    // when the error is met. The last case gives field 1 the tag 08, a varint, where the version
    // needs 0D.
    const std::string cases[] = {
        WriteOverlayInfoBody(mismatch),
        whole.substr(0, whole.size() - 1), // ends inside the record
        Bytes({0x0D, 0x00, 0x00, 0x00, 0x40, 0x04}), // no start key
        Bytes({0x03, 0x08, 0x01, 0x04}),             // the version as a varint
    };
    for (const std::string& bytes : cases) {
        qortest::ScopedCaptureLog log;
        tb::TOverlayInfoDecoder decoder;
        EXPECT_FALSE(Decode(decoder, bytes));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, pz::Log::eError);
        // The log ends each line itself: the format's final newline does not reach the line.
        EXPECT_EQ(qortest::LoggedMessage(log.lines()[0]),
                  "<tb::TOverlayInfoDecoder::DecodeSection> could not decode pbf info settings section.")
            << log.lines()[0].text;
        // Addresses tell the cases apart, which works because the loop variable is a reference
        // into the array; with a copy neither comparison would hold. The other two bodies have no
        // version in a form that decodes, so no kept values are checked for them.
        if (&bytes == &cases[0] || &bytes == &cases[1]) {
            EXPECT_EQ(decoder.m_version, 2.0f);
            EXPECT_EQ(decoder.m_info.m_id, 42u);
        }
    }
}

// The overloads let one table read members of different types: integers widen to uint64_t, while
// texts and binary content have their own forms.
std::string Shown(uint64_t v) { return std::to_string(v); }
std::string Shown(const pz::StringA& s) { return "\"" + Str(s) + "\""; }
// Shows the size and not the content, so two blobs of equal length look the same. That is enough
// to tell the 3 bytes of the reset test from an empty blob.
std::string Shown(const pz::BinMem& m) { return std::to_string(m.GetSize()) + " bytes"; }

// Every member Reset clears, shown as text, so that a record can be set beside a fresh one.
std::vector<std::pair<const char*, std::function<std::string(const tb::TOverlayInfo&)>>> ClearedMembers()
{
// Pairs the member's name, made a string by #m, with a function that reads it from a given record.
// The list is kept by hand, so a member left out of it is not checked by the reset test.
#define QOR_MEMBER(m) {#m, [](const tb::TOverlayInfo& info) { return Shown(info.m); }}
    return {
        QOR_MEMBER(m_id), QOR_MEMBER(m_name), QOR_MEMBER(m_resolvedName),
        QOR_MEMBER(m_translName), QOR_MEMBER(m_iconsType), QOR_MEMBER(m_layerIconContent),
        QOR_MEMBER(m_layerSetting7), QOR_MEMBER(m_iconSetting3), QOR_MEMBER(m_iconSetting4),
        QOR_MEMBER(m_priority), QOR_MEMBER(m_tileSetting4), QOR_MEMBER(m_minTilesLvl),
        QOR_MEMBER(m_maxTilesLvl), QOR_MEMBER(m_iconSetting5), QOR_MEMBER(m_iconSetting6),
        QOR_MEMBER(m_layerSetting5), QOR_MEMBER(m_layerSetting9), QOR_MEMBER(m_tilesGrid),
        QOR_MEMBER(m_attribution), QOR_MEMBER(m_creationTimestamp), QOR_MEMBER(m_cacheSetting2),
        QOR_MEMBER(m_cacheSetting3), QOR_MEMBER(m_previewUrl), QOR_MEMBER(m_previewText3),
        QOR_MEMBER(m_previewText4), QOR_MEMBER(m_previewText5),
    };
#undef QOR_MEMBER
}

// Fills a record, proves that the listed members differ from a fresh one, resets it, then checks
// that those members are back at their defaults and that the rest kept their values.
TEST_F(OverlayInfoDecoderTest, ResetClearsEveryMemberButBoxKeyOffsetsIconIdsAndExtraInfo)
{
    OverlayInfoBody body;
    for (const FieldCase& c : EveryFieldPath())
        body.fields.push_back(c.field);
    body.extraInfo = {ExtraInfoRecord{"x", {1}, {}, {}, {}}};
    tb::TOverlayInfoDecoder decoder;
    ASSERT_TRUE(Decode(decoder, WriteOverlayInfoBody(body)));
    tb::TOverlayInfo& info = decoder.m_info;
    // The members the decoder computes from other chunks.
    info.m_resolvedName = "R";
    info.m_layerIconContent.Write("png", 3);
    // From here on the members are ones Reset must keep. Each gets its own number, so a cleared or
    // swapped value would show.
    info.m_box[0] = 1;
    info.m_box[3] = 4;
    info.m_labelKeyOffsets.push_back(11);
    info.m_iconIds.push_back(12);

    const tb::TOverlayInfo fresh;
    const auto members = ClearedMembers();
    // This has to run before Reset: a member already at its default would pass the check
    // afterwards even if Reset did not touch it.
    for (const auto& member : members)
        ASSERT_NE(member.second(info), member.second(fresh)) << member.first << ": the body leaves it unset";
    info.Reset();
    for (const auto& member : members)
        EXPECT_EQ(member.second(info), member.second(fresh)) << member.first;
    // The box, the key offsets, the icon ids and the extra info outlive Reset. As decoding appends
    // extra info, a body decoded after Reset adds its records to the ones already there.
    EXPECT_EQ(info.m_box[0], 1);
    EXPECT_EQ(info.m_box[3], 4);
    ASSERT_EQ(info.m_labelKeyOffsets.size(), 1u);
    EXPECT_EQ(info.m_labelKeyOffsets[0], 11u);
    ASSERT_EQ(info.m_iconIds.size(), 1u);
    EXPECT_EQ(info.m_iconIds[0], 12u);
    ASSERT_EQ(info.m_extraInfo.size(), 1u);
    EXPECT_EQ(Str(info.m_extraInfo[0].m_name), "x");
}

} // namespace OverlayInfoDecoder_test
} // namespace
