#include <DBReader/OtmDecoder.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/OtmWriter.h>

#include <Platform/IO/MemStream.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/ChunkedBits.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace OtmDecoder_test {

using DBReader::COtmDecoder;
using DBReader::COtmDictionary;
using mapwriter::CBitWriter;
using mapwriter::TOtmContext;
using mapwriter::TOtmDictionaryDesc;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t kEsc = 0xFFFB, kEnd = 0xFFFC;

// The trivial dictionary: N = 1, key 0, h = 2, tree 2, 3, 0xFFFB, 0xFFFC; typed from the format.
const Bytes kTrivial = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,
                        0x02, 0x00, 0x03, 0x00, 0xFB, 0xFF, 0xFC, 0xFF};

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One dictionary as stored, with whatever count, keys and trees the case needs (valid or not).
Bytes RawDictionary(uint32 count, const std::vector<uint32>& keys, const std::vector<TOtmContext>& contexts)
{
    mapwriter::CMapBytes out;
    out.U32(count);
    for (uint32 k : keys)
        out.U32(k);
    for (const TOtmContext& c : contexts) {
        out.U16(c.h);
        for (uint16_t v : c.tree)
            out.U16(v);
    }
    return out.Bytes();
}

// A tree of two symbols (bit 0, bit 1), or of one.
TOtmContext Two(uint16_t zero, uint16_t one) { return TOtmContext{2, {2, 3, zero, one}}; }
TOtmContext One(uint16_t symbol) { return TOtmContext{1, {symbol}}; }

class OtmTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pDecoder.reset();
        qortest::PlatformTest::TearDown();
    }
    // A decoder over the section of the two dictionaries (the second the trivial one by default).
    const COtmDecoder& Load(const TOtmDictionaryDesc& first, const TOtmDictionaryDesc& second = mapwriter::TrivialOtmDictionary())
    {
        m_Section = mapwriter::EncodeOtmSection(first, second);
        pz::BinMem stream(m_Section.data(), long(m_Section.size()), false);
        m_pDecoder.reset(new COtmDecoder());
        EXPECT_TRUE(m_pDecoder->LoadSection(stream, "ReadOtm"));
        return *m_pDecoder;
    }
    // Codes text with the writer and decodes it in both forms; the text decoded by the pointer
    // form, with the bits it took compared to those written.
    std::u16string RoundTrip(const TOtmDictionaryDesc& d, const std::u16string& text, bool dictionaryBit = false, uint32 capacity = 64)
    {
        CBitWriter w;
        EXPECT_TRUE(mapwriter::EncodeOtmText(w, d, dictionaryBit, text));
        Bytes bytes = w.Bytes();
        std::vector<char16_t> out(capacity + 1, u'#');
        char16_t* at = out.data();
        uint32 pos = 0;
        if (!m_pDecoder->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), capacity))
            return u"<failed>";
        EXPECT_EQ(pos, w.BitCount());
        EXPECT_EQ(at, out.data());
        const std::u16string pointer(out.data());

        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        std::vector<char16_t> chunked(capacity + 1, u'#');
        at = chunked.data();
        EXPECT_TRUE(m_pDecoder->DecodeString(accumulator, counter, refill, at, capacity));
        EXPECT_EQ(counter, w.BitCount());
        EXPECT_EQ(std::u16string(chunked.data()), pointer);
        return pointer;
    }
    Bytes m_Section;
    std::unique_ptr<COtmDecoder> m_pDecoder;
};

// Per character bit 0 and 16 raw bits, least significant first; the end is bit 1.
TEST_F(OtmTest, TrivialDictionaryGoldenBytes)
{
    EXPECT_EQ(mapwriter::EncodeOtmSection(mapwriter::TrivialOtmDictionary(), mapwriter::TrivialOtmDictionary()),
              Concat(kTrivial, kTrivial));
    const struct {
        std::u16string text;
        Bytes golden;
    } cases[] = {{u"", {0x02}}, {u"A", {0x04, 0x01, 0x04}}};
    Load(mapwriter::TrivialOtmDictionary());
    for (const auto& c : cases) {
        CBitWriter w;
        ASSERT_TRUE(mapwriter::EncodeOtmText(w, mapwriter::TrivialOtmDictionary(), false, c.text));
        EXPECT_EQ(w.Bytes(), c.golden);
        Bytes bytes = c.golden;
        char16_t out[4] = {u'#', u'#', u'#', u'#'};
        char16_t* at = out;
        uint32 pos = 0;
        ASSERT_TRUE(m_pDecoder->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), 4));
        EXPECT_EQ(std::u16string(out), c.text);
        EXPECT_EQ(pos, w.BitCount());
    }
    EXPECT_EQ(RoundTrip(mapwriter::TrivialOtmDictionary(), u"Straße 7"), u"Straße 7");
}

// The longest known context of up to two characters; the pair only after its newer character.
TEST_F(OtmTest, ContextSelection)
{
    const uint32 x = u'x', y = u'y';
    TOtmDictionaryDesc pairOnly;
    pairOnly.keys = {0, x << 16 | y};
    pairOnly.contexts = {Two(kEsc, kEnd), Two(kEsc, kEnd)};
    TOtmDictionaryDesc both = pairOnly;
    both.keys = {0, x << 16 | y, y << 16};
    both.contexts.push_back(Two(kEsc, kEnd));
    TOtmDictionaryDesc noContext;
    noContext.keys = {0, x << 16};
    noContext.contexts = {Two(kEsc, kEnd), Two(kEsc, kEnd)};
    const struct {
        const char* name;
        TOtmDictionaryDesc d;
        std::u16string text;
        int position;
        uint32 context;
    } cases[] = {
        {"unknown one-character context falls back to 0 despite the pair", pairOnly, u"xy", 2, 0},
        {"the pair after its known newer character", both, u"xy", 2, 1},
        {"the newer character alone", both, u"zy", 2, 2},
        {"the first character has no pair", both, u"y", 1, 2},
        {"an uncounted newer character leaves its half 0", noContext, u"x\xFFFA", 2, 1},
        {"an uncounted older character", both, u"\xFFFAy", 2, 2},
    };
    for (const auto& c : cases) {
        Load(c.d);
        const COtmDictionary* d = m_pDecoder->GetDictionary(0);
        int position = c.position;
        EXPECT_EQ(d->SelectContext(c.text.c_str(), position), c.context) << c.name;
    }
    uint32 key = 0;
    const char16_t chars[] = {u'a', u'b', 0xFFFA};
    const struct {
        const char16_t* at;
        uint32 count;
        uint32 key;
    } codes[] = {{chars, 0, 0}, {chars, 1, uint32(u'a') << 16}, {chars, 2, uint32(u'a') << 16 | u'b'},
                 {chars + 2, 1, 0}, {chars + 1, 2, uint32(u'b') << 16}};
    for (const auto& c : codes) {
        key = 77;
        COtmDictionary::FormCode(c.at, c.count, key);
        EXPECT_EQ(key, c.key) << c.count;
    }
    Load(both);
    EXPECT_EQ(m_pDecoder->GetDictionary(0)->FindContext(y << 16), &m_pDecoder->GetDictionary(0)->GetKeys()[2]);
    EXPECT_EQ(m_pDecoder->GetDictionary(0)->FindContext(x << 16), nullptr);
}

// Escapes continue in context 0, whose escape reads a raw code unit; a one-symbol tree reads
// no bit; the dictionary bit chooses per text.
TEST_F(OtmTest, SymbolsEscapesAndDictionaries)
{
    // Context 0: 0 -> 'a', 10 -> end, 11 -> escape; after 'a': 0 -> 'b', 1 -> escape; after
    // 'b': only the end, which costs nothing.
    TOtmDictionaryDesc d;
    d.keys = {0, uint32(u'a') << 16, uint32(u'b') << 16};
    d.contexts = {TOtmContext{3, {4, 2, 5, 6, 'a', kEnd, kEsc}}, Two('b', kEsc), One(kEnd)};
    Load(d);
    const struct {
        std::u16string text;
        uint32 bits;
    } cases[] = {
        {u"", 1 + 2},
        {u"ab", 1 + 1 + 1},                  // 'a', 'b', the end in the one-symbol tree
        {u"aa", 1 + 1 + 1 + 1 + 1 + 2},      // escape after 'a', 'a' in context 0, escape, end
        {u"az", 1 + 1 + 1 + 2 + 16 + 2},     // escape, escape in context 0, raw 'z', end in 0
        {u"z", 1 + 2 + 16 + 2},
    };
    for (const auto& c : cases) {
        CBitWriter w;
        ASSERT_TRUE(mapwriter::EncodeOtmText(w, d, false, c.text));
        EXPECT_EQ(w.BitCount(), c.bits) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(RoundTrip(d, c.text), c.text);
    }
    Bytes esc = {0x0E}; // bits 0, 1, 1: 'a', then the escape in the context of 'a' and in context 0
    char16_t symbol = 0;
    uint32 pos = 0;
    const COtmDictionary* first = m_pDecoder->GetDictionary(0);
    EXPECT_TRUE(first->DecodeSymbol(0, esc.data(), pos, 8, symbol));
    EXPECT_EQ(symbol, u'a');
    EXPECT_EQ(pos, 1u);
    EXPECT_FALSE(first->DecodeSymbol(1, esc.data(), pos, 8, symbol));
    EXPECT_EQ(pos, 4u);
    pos = 0;
    EXPECT_TRUE(first->DecodeSymbol(2, esc.data(), pos, 8, symbol));
    EXPECT_EQ(symbol, kEnd);
    EXPECT_EQ(pos, 0u);

    // Two texts one after the other, the first in dictionary 1 (the trivial one).
    CBitWriter w;
    ASSERT_TRUE(mapwriter::EncodeOtmText(w, mapwriter::TrivialOtmDictionary(), true, u"ab"));
    const uint32 firstBits = w.BitCount();
    ASSERT_TRUE(mapwriter::EncodeOtmText(w, d, false, u"ab"));
    Bytes bytes = w.Bytes();
    char16_t out[8];
    char16_t* at = out;
    pos = 0;
    ASSERT_TRUE(m_pDecoder->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), 8));
    EXPECT_EQ(std::u16string(out), u"ab");
    EXPECT_EQ(pos, firstBits);
    ASSERT_TRUE(m_pDecoder->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), 8));
    EXPECT_EQ(std::u16string(out), u"ab");
    EXPECT_EQ(pos, w.BitCount());
}

// A text that would outgrow the caller's room fails; so do bits that end before the text and a
// refill that answers false.
TEST_F(OtmTest, DecodingStopsAtTheRoomAndTheBits)
{
    Load(mapwriter::TrivialOtmDictionary());
    EXPECT_EQ(RoundTrip(mapwriter::TrivialOtmDictionary(), u"abc", false, 4), u"abc");
    EXPECT_EQ(RoundTrip(mapwriter::TrivialOtmDictionary(), u"abc", false, 3), u"<failed>");
    EXPECT_EQ(RoundTrip(mapwriter::TrivialOtmDictionary(), u"", false, 1), u"");

    CBitWriter w;
    ASSERT_TRUE(mapwriter::EncodeOtmText(w, mapwriter::TrivialOtmDictionary(), false, u"abc"));
    Bytes bytes = w.Bytes();
    char16_t out[8];
    char16_t* at = out;
    uint32 pos = 0;
    EXPECT_FALSE(m_pDecoder->DecodeString(bytes.data(), at, pos, w.BitCount() - 1, 8));
    EXPECT_LE(pos, w.BitCount() - 1);
    bytes.resize(3);
    qortest::ChunkSource source(bytes);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = source.Refill(accumulator);
    uint32 counter = 0;
    EXPECT_FALSE(m_pDecoder->DecodeString(accumulator, counter, refill, at, 8));
    EXPECT_EQ(source.Calls(), 2);
}

// The section's end checks log their line under the section reader's name and report "false".
TEST_F(OtmTest, SectionMustEndAfterTheSecondDictionary)
{
    const Bytes good = Concat(kTrivial, kTrivial);
    Bytes longer = good;
    longer.push_back(0);
    Bytes shorter = good;
    shorter.pop_back();
    const struct {
        const char* name;
        Bytes bytes;
        const char* error;
    } cases[] = {{"one byte too many", longer, "Loading OTM dictionary: Inconsistent data recognized"},
                 {"one byte short", shorter, "Loading OTM dictionary: there are too few or too much nodes created"},
                 {"one dictionary", kTrivial, "Loading OTM dictionary: there are too few or too much nodes created"}};
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        pz::BinMem stream(bytes.data(), long(bytes.size()), false);
        COtmDecoder decoder;
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(decoder.LoadSection(stream, "ReadOtm")) << c.name;
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{c.error}) << c.name;
        // Both the line and the assertion carry the section reader's name.
        std::vector<std::string> lines;
        for (const qortest::LogLine& line : log.lines())
            if (line.text.find("<DBReader><") != std::string::npos)
                lines.push_back(line.text.substr(line.text.find("<DBReader><")));
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind(std::string("<DBReader><ReadOtm> ") + c.error, 0), 0u) << lines[0];
        EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"ReadOtm|false"}) << c.name;
    }
    Bytes bytes = good;
    pz::BinMem stream(bytes.data(), long(bytes.size()), false);
    COtmDecoder decoder;
    EXPECT_TRUE(decoder.LoadSection(stream, "ReadOtm"));
    EXPECT_EQ(decoder.GetDictionary(1)->GetContexts().size(), 1u);
}

// Trees without symbols or with links outside them, and counts beyond the bytes, are refused
// before anything is reserved for them.
TEST_F(OtmTest, LoadRefusesTreesItCannotWalk)
{
    auto dictionary = RawDictionary;
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no symbols", dictionary(1, {0}, {TOtmContext{0, {}}})},
        {"link past the tree", dictionary(1, {0}, {TOtmContext{2, {2, 4, kEsc, kEnd}}})},
        {"link into the middle of a pair", dictionary(1, {0}, {TOtmContext{3, {1, 6, 5, 6, 'a', kEnd, kEsc}}})},
        {"contexts beyond the bytes", dictionary(0x40000000, {0}, {})},
        {"symbols beyond the bytes", dictionary(1, {0}, {TOtmContext{0xFFFF, {0, 0}}})},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        pz::BinMem stream(bytes.data(), long(bytes.size()), false);
        COtmDictionary d;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(64 * 1024));
        EXPECT_FALSE(d.LoadFromHeader(stream)) << c.name;
        EXPECT_EQ(faults.Refused(), 0u) << c.name;
    }
}

// A refused context is not kept: the good ones before it stay usable, and the walk never meets
// the bad one (ASan sees any read of its tree).
TEST_F(OtmTest, RefusedContextIsNotKept)
{
    const TOtmContext good = Two(u'a', kEnd);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no symbols", RawDictionary(2, {0, 1}, {good, TOtmContext{0, {}}})},
        {"link past the tree", RawDictionary(2, {0, 1}, {good, TOtmContext{2, {2, 4, kEsc, kEnd}}})},
        {"tree cut short", RawDictionary(2, {0, 1}, {good, TOtmContext{2, {2, 3, kEsc}}})},
        {"symbol count cut off", RawDictionary(2, {0, 1}, {good})},
    };
    for (const auto& c : cases) {
        Bytes bytes = c.bytes;
        pz::BinMem stream(bytes.data(), long(bytes.size()), false);
        COtmDictionary d;
        EXPECT_FALSE(d.LoadFromHeader(stream)) << c.name;
        ASSERT_EQ(d.GetContexts().size(), 1u) << c.name;
        const uint8 ones[2] = {0xFF, 0xFF};
        char16_t symbol = 0;
        uint32 pos = 0;
        EXPECT_FALSE(d.DecodeSymbol(1, ones, pos, 16, symbol)) << c.name;
        pos = 0;
        EXPECT_TRUE(d.DecodeSymbol(0, ones, pos, 16, symbol)) << c.name;
        EXPECT_EQ(symbol, kEnd) << c.name;
        EXPECT_EQ(pos, 1u) << c.name;
    }
}

// A model built from texts codes them back through every kind of context.
TEST_F(OtmTest, BuiltDictionariesRoundTrip)
{
    const std::vector<std::u16string> names = {u"Hauptstraße", u"Hauptplatz", u"Bahnhofstraße", u"Am Bahnhof",
                                               u"Rue de la Paix", u"Rue du Port"};
    const TOtmDictionaryDesc model = mapwriter::BuildOtmDictionary(names, true, 2);
    ASSERT_GT(model.keys.size(), 3u);
    Load(model, model);
    for (const std::u16string& n : names) {
        EXPECT_EQ(RoundTrip(model, n), n);
        EXPECT_EQ(RoundTrip(model, n, true), n);
    }
    EXPECT_EQ(RoundTrip(model, u"Zürich Hbf"), u"Zürich Hbf");
}

// Codes longer than one table step continue bit by bit, and a limit anywhere inside a text
// fails it as the bit walk would: every cut of every text, with the bits past the cut present.
TEST_F(OtmTest, LongCodesAndCutsInsideATable)
{
    // Weights halving per symbol give codes of 1 to 17 bits in context 0; after 'a' a two-symbol
    // tree, so that texts switch contexts.
    std::vector<std::pair<uint16_t, uint64_t>> weights;
    for (uint16_t i = 0; i < 16; ++i)
        weights.push_back({uint16_t(u'a' + i), uint64_t(1) << (20 - i)});
    weights.push_back({kEnd, 2});
    weights.push_back({kEsc, 1});
    TOtmDictionaryDesc d;
    d.keys = {0, uint32(u'a') << 16};
    d.contexts = {mapwriter::OtmContextFor(weights), Two(u'b', kEsc)};
    Load(d, d);
    const COtmDictionary* first = m_pDecoder->GetDictionary(0);
    ASSERT_EQ(first->GetContexts()[0].tableBits, COtmDictionary::kMaxTableBits);
    for (const std::u16string text : {u"", u"p", u"ab", u"aop", u"pppa", u"aéz", u"mnop"}) {
        EXPECT_EQ(RoundTrip(d, text), text);
        CBitWriter w;
        ASSERT_TRUE(mapwriter::EncodeOtmText(w, d, false, text));
        Bytes bytes = w.Bytes();
        // The dictionary bit is the first; the dictionary's own decode starts after it.
        for (uint32 cut = 1; cut < w.BitCount(); ++cut) {
            char16_t out[16];
            char16_t* at = out;
            uint32 pos = 1;
            EXPECT_FALSE(first->DecodeString(bytes.data(), at, pos, cut, 16))
                << std::string(text.begin(), text.end()) << " cut at " << cut;
            EXPECT_LE(pos, cut);
        }
    }
    // A link back to the root: zeros repeat it past any table step until a one ends the walk.
    TOtmDictionaryDesc loop;
    loop.keys = {0};
    loop.contexts = {TOtmContext{2, {0, 2, kEnd, u'x'}}};
    Load(loop);
    const Bytes zeros = {0x00, 0x00, 0x10}; // bit 20 is the first one
    char16_t out[4] = {u'#'};
    char16_t* at = out;
    uint32 pos = 0;
    ASSERT_TRUE(m_pDecoder->GetDictionary(0)->DecodeString(zeros.data(), at, pos, 24, 4));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(pos, 21u);
    pos = 0;
    EXPECT_FALSE(m_pDecoder->GetDictionary(0)->DecodeString(zeros.data(), at, pos, 20, 4));
}

// Raw units read with their escape from one window of bits: wherever the escape's code sits in
// the root tree (a lone zero, a one, two bits, deep inside a table step), and next to a coded
// character that shares all but its last bit, long texts of raw and coded characters decode as
// coded with bits to spare after them, within their room only, and every cut fails inside the
// limit.
TEST_F(OtmTest, RawUnitsAfterEscapesAnywhereInTheRootTree)
{
    std::vector<std::pair<uint16_t, uint64_t>> deep = {{kEnd, 1000}, {u'g', 3}, {kEsc, 3}};
    for (uint16_t i = 0; i < 6; ++i)
        deep.push_back({uint16_t(u'a' + i), uint64_t(1) << (8 - i)});
    const struct {
        const char* name;
        TOtmContext root;
    } cases[] = {
        {"escape 0 beside 'a' and the end", TOtmContext{3, {4, 2, 5, 6, kEsc, 'a', kEnd}}},
        {"escape 1 beside the end", Two(kEnd, kEsc)},
        {"escape 11 beside 'a'", TOtmContext{3, {4, 2, 5, 6, kEnd, 'a', kEsc}}},
        {"escape deep beside 'g'", mapwriter::OtmContextFor(deep)},
    };
    const std::u16string texts[] = {u"Zürich Hbf 12", u"aaZaaZaagga", u"ZZZZZZZZZZZZZZZZ", u"gabcdefÿg\u4e2dg", u"a"};
    for (const auto& c : cases) {
        TOtmDictionaryDesc d;
        d.keys = {0};
        d.contexts = {c.root};
        Load(d);
        const COtmDictionary* first = m_pDecoder->GetDictionary(0);
        for (const std::u16string& text : texts) {
            const std::string label = std::string(c.name) + " / " + std::string(text.begin(), text.end());
            CBitWriter w;
            if (!mapwriter::EncodeOtmText(w, d, false, text))
                continue; // a character the tree has neither code nor escape for
            EXPECT_EQ(RoundTrip(d, text), text) << label;
            EXPECT_EQ(RoundTrip(d, text, false, uint32(text.size())), u"<failed>") << label;
            // Bytes past the text, so that every character's window is a whole one.
            Bytes bytes = w.Bytes();
            bytes.resize(bytes.size() + 8, 0xFF);
            char16_t out[32];
            char16_t* at = out;
            uint32 pos = 1;
            ASSERT_TRUE(first->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), 32)) << label;
            EXPECT_EQ(std::u16string(out), text) << label;
            EXPECT_EQ(pos, w.BitCount()) << label;
            // The room counts the terminator, within whole windows too.
            pos = 1;
            EXPECT_TRUE(first->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), uint32(text.size() + 1)));
            pos = 1;
            EXPECT_FALSE(first->DecodeString(bytes.data(), at, pos, uint32(bytes.size() * 8), uint32(text.size()))) << label;
            for (uint32 cut = 1; cut < w.BitCount(); ++cut) {
                at = out;
                pos = 1;
                EXPECT_FALSE(first->DecodeString(bytes.data(), at, pos, cut, 32)) << label << " cut at " << cut;
                EXPECT_LE(pos, cut) << label;
            }
        }
    }
}

} // namespace OtmDecoder_test
} // namespace
