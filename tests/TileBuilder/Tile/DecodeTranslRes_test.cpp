#include <TileBuilder/Tile/DecodeTranslRes.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace DecodeTranslRes_test {

using payloadwriter::TranslationsBody;
using payloadwriter::WriteTextsBlob;
using payloadwriter::WriteTranslationsBody;

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string Str(const pz::StringA& s) { return std::string(s.GetPtr(), s.GetLength()); }

class DecodeTranslResTest : public qortest::PlatformTest {};

// As the owner does: reset, the requested code, one main decoder to the body's end.
bool Decode(tb::TDecodeTranslRes& res, const std::string& request, const std::string& body)
{
    res.Reset();
    res.SetLanguageIso(pz::StringA(request.c_str()));
    pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(res));
    return decoder && decoder->decode_all(in) == pz::eDone;
}

// One language record per code, each with its code as its only text.
std::string Languages(std::initializer_list<const char*> isos)
{
    TranslationsBody body;
    for (const char* iso : isos)
        body.languages.emplace_back(iso, WriteTextsBlob({iso}));
    return WriteTranslationsBody(body);
}

TEST_F(DecodeTranslResTest, GoldenBodyBothWays)
{
    // Placeholder "$a" index 1; language "eng" with the texts "x", "yz".
    const std::string golden = Bytes({0x03, 0x0A, 0x06, 0x0A, 0x02, '$', 'a', 0x10, 0x01, 0x12, 0x12, 0x0A, 0x03, 'e',
                                      'n', 'g', 0x12, 0x0B, 0x01, 0x00, 0x00, 0x00, 'x', 0x02, 0x00, 0x00, 0x00, 'y',
                                      'z', 0x04});
    TranslationsBody body;
    body.placeholders = {{"$a", 1}};
    body.languages = {{"eng", WriteTextsBlob({"x", "yz"})}};
    EXPECT_EQ(WriteTranslationsBody(body), golden);

    tb::TDecodeTranslRes res;
    ASSERT_TRUE(Decode(res, "eng", golden));
    EXPECT_EQ(Str(res.m_currentIso), "eng");
    EXPECT_TRUE(res.m_isoStreams.empty());
    ASSERT_EQ(res.m_placeholders.size(), 1u);
    EXPECT_EQ(res.m_placeholders[0].m_index, 1u);
    ASSERT_EQ(res.m_translTexts.size(), 2u);
    EXPECT_EQ(Str(res.m_translTexts[0]), "x");
    EXPECT_EQ(Str(res.m_translTexts[1]), "yz");
}

TEST_F(DecodeTranslResTest, TheLanguageIsChosenExactThenByThreeCharactersThenEnglish)
{
    struct Case {
        const char* request;
        std::string body;
        const char* chosen; // null: the decode fails
    };
    const Case cases[] = {
        {"deu", Languages({"eng", "deu"}), "deu"},
        {"deu", Languages({"eng", "fra"}), "eng"},
        {"eng-GBR", Languages({"eng", "eng-GBR"}), "eng-GBR"},
        {"eng-GBR", Languages({"deu", "eng"}), "eng"},
        {"deu-AUT", Languages({"eng", "deu"}), "deu"},
        {"en", Languages({"deu", "eng"}), "eng"},
        {"deu", Languages({"deu", "deu"}), "deu"},
        {"deu", Languages({"fra", "ita"}), nullptr},
        {"deu", Languages({}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        tb::TDecodeTranslRes res;
        const bool decoded = Decode(res, c.request, c.body);
        if (!c.chosen) {
            EXPECT_FALSE(decoded);
            continue;
        }
        ASSERT_TRUE(decoded);
        EXPECT_EQ(Str(res.m_currentIso), c.chosen);
        EXPECT_TRUE(res.m_isoStreams.empty());
        ASSERT_EQ(res.m_translTexts.size(), 1u) << "only the chosen language's texts";
        EXPECT_EQ(Str(res.m_translTexts[0]), c.chosen);
    }
}

TEST_F(DecodeTranslResTest, AnEmptyRequestKeepsEveryRecordAndChoosesNone)
{
    TranslationsBody body;
    body.placeholders = {{"$a", 0}};
    body.languages = {{"eng", WriteTextsBlob({"A"})}, {"deu", WriteTextsBlob({"B"})}};
    tb::TDecodeTranslRes res;
    ASSERT_TRUE(Decode(res, "", WriteTranslationsBody(body)));
    EXPECT_TRUE(res.m_currentIso.IsEmpty());
    ASSERT_EQ(res.m_isoStreams.size(), 2u);
    EXPECT_EQ(Str(res.m_isoStreams[1].m_iso), "deu");
    EXPECT_EQ(res.m_isoStreams[1].m_texts.GetSize(), 5);
    EXPECT_TRUE(res.m_translTexts.empty());
    const pz::StringA text("$a");
    EXPECT_EQ(&res.ReplaceTranslHolder(text, pz::StringA("$")), &text);
}

TEST_F(DecodeTranslResTest, APlaceholderIsReplacedOnlyWhenPrefixedNamedAndInRange)
{
    TranslationsBody body;
    body.placeholders = {{"$x", 5}, {"$name", 2}, {"$name", 0}};
    body.languages = {{"eng", WriteTextsBlob({"zero", "one", "two"})}};
    tb::TDecodeTranslRes res;
    ASSERT_TRUE(Decode(res, "eng", WriteTranslationsBody(body)));
    const pz::StringA prefix("$");
    EXPECT_EQ(Str(res.ReplaceTranslHolder(pz::StringA("$name"), prefix)), "two") << "the first record naming it";
    EXPECT_EQ(Str(res.ReplaceTranslHolder(pz::StringA("$name"), pz::StringA())), "two") << "an empty prefix";
    const pz::StringA shifted("a$name");
    EXPECT_EQ(&res.ReplaceTranslHolder(shifted, prefix), &shifted);
    const pz::StringA unprefixed("$name");
    EXPECT_EQ(&res.ReplaceTranslHolder(unprefixed, pz::StringA("#")), &unprefixed);
    const pz::StringA beyond("$x");
    EXPECT_EQ(&res.ReplaceTranslHolder(beyond, prefix), &beyond);
    const pz::StringA unnamed("$other");
    EXPECT_EQ(&res.ReplaceTranslHolder(unnamed, prefix), &unnamed);

    body.languages = {{"eng", WriteTextsBlob({"zero", "one"})}};
    ASSERT_TRUE(Decode(res, "eng", WriteTranslationsBody(body)));
    const pz::StringA two("$name");
    EXPECT_EQ(&res.ReplaceTranslHolder(two, prefix), &two) << "index 2 with two texts";
}

TEST_F(DecodeTranslResTest, AChosenLanguageWithAnEmptyBlobSucceedsWithoutTexts)
{
    // The writer always writes the blob field: an empty blob is a zero-length value (12 00).
    TranslationsBody written;
    written.languages = {{"eng", ""}};
    const std::string zeroLength = WriteTranslationsBody(written);
    EXPECT_EQ(zeroLength, Bytes({0x03, 0x12, 0x07, 0x0A, 0x03, 'e', 'n', 'g', 0x12, 0x00, 0x04}));
    // A record without the blob field at all, typed: 12 05 | 0A 03 "eng".
    const std::string noBlob = Bytes({0x03, 0x12, 0x05, 0x0A, 0x03, 'e', 'n', 'g', 0x04});
    for (const std::string* body : {&zeroLength, &noBlob}) {
        SCOPED_TRACE(body == &noBlob ? "no blob field" : "zero-length blob");
        tb::TDecodeTranslRes res;
        ASSERT_TRUE(Decode(res, "eng", *body));
        EXPECT_EQ(Str(res.m_currentIso), "eng");
        EXPECT_TRUE(res.m_isoStreams.empty());
        EXPECT_TRUE(res.m_translTexts.empty());
        EXPECT_FALSE(res.SetTranslTexts(pz::StringA()));
    }
}

// The texts are counted before they are copied: past 1,000 texts a list grown one text at a time
// would take a new block (and move every text into it) for each 1,000 more.
TEST_F(DecodeTranslResTest, ManyTextsAreSplitIntoAListAllocatedOnce)
{
    const std::vector<std::string> texts(3500, "t");
    tb::TDecodeTranslRes res;
    const std::string blob = WriteTextsBlob(texts);
    res.m_texts.Write(blob.data(), static_cast<unsigned long>(blob.size()));
    qortest::ScopedHeapFaults counted(qortest::ScopedHeapFaults::CountOnly());
    EXPECT_TRUE(res.SetTranslTexts(pz::StringA()));
    EXPECT_EQ(counted.Requests(), texts.size() + 1) << "one block per text and one for the list";
    ASSERT_EQ(res.m_translTexts.size(), texts.size());
    EXPECT_EQ(Str(res.m_translTexts.back()), "t");
}

// A count is checked against the blob's bytes left before the text is made: a crafted count stops
// the split, the texts before it kept. A string holds at most 16 MiB, so only a count below that
// would reach the heap if it sized the text first.
TEST_F(DecodeTranslResTest, ACountBeyondTheBlobStopsTheSplitKeepingTheTextsBefore)
{
    struct Case {
        std::string tail;
        size_t kept;
    };
    const Case cases[] = {
        {Bytes({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'}), 1}, // count 4294967280
        {Bytes({0xF0, 0xFF, 0xFF, 0x00, 'a', 'b'}), 1}, // count 16777200
        {Bytes({0x03, 0x00, 0x00, 0x00, 'a', 'b'}), 1}, // one byte short
        {Bytes({0x01, 0x00}), 1},                       // a count cut short
        {Bytes({0x00, 0x00, 0x00, 0x00}), 2},           // an empty text is a text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        tb::TDecodeTranslRes res;
        res.m_texts.Write((WriteTextsBlob({"first"}) + c.tail).data(), 9 + static_cast<unsigned long>(c.tail.size()));
        // A text sized from the count before the check would ask for far more than the blob holds.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1u << 20));
        EXPECT_TRUE(res.SetTranslTexts(pz::StringA()));
        EXPECT_EQ(faults.Refused(), 0u) << "an allocation sized from the count";
        ASSERT_EQ(res.m_translTexts.size(), c.kept);
        EXPECT_EQ(Str(res.m_translTexts[0]), "first");
    }
}

} // namespace DecodeTranslRes_test
} // namespace
