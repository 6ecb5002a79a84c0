/*
 * Checks the store locator replies from both ends of the wire: the payload writers must produce
 * fixed golden bytes, and the reply classes must decode both hand-written and written payloads. A
 * test builds a reply, in several cases around a list that the test itself owns, runs Decode on a
 * byte string and then looks at the reply's members and at that list. The hand-written payloads
 * cover unknown fields, fields out of order and wrong wire types. A location's name and position
 * sit in its marker, which MarkerOf fetches.
 */
#include "support/CaptureLog.h"
#include "support/FakeSdkFixture.h"
#include <Engine/ApiImpl/StoreLocatorReplies.h>
#include <Platform/IO/MemStream.h>

#include <PayloadWriter/StoreLocatorReplyWriter.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace StoreLocatorReplies_test {

using qortest::FakeMarker;
using namespace payloadwriter;

class StoreLocatorRepliesTest : public qortest::FakeSdkTest {};

// The decoder is created for the reply and fills it in place, so callers look at reply once eDone
// has come back. A null decoder is reported as a test failure and becomes eFailed, which keeps it
// from being dereferenced.
template <class Reply> pz::DecStat Decode(Reply& reply, const std::string& bytes)
{
    // The size is passed along because a payload may hold zero bytes, as the doubles of the areas
    // reply do.
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    std::unique_ptr<pz::StructDecoder> dec(pz::StructDecoder::create(reply));
    EXPECT_TRUE(dec);
    return dec ? dec->decode_all(in) : pz::eFailed;
}

// Building a std::string from a null pointer is undefined, so null becomes an empty string. An
// unset text and an empty one therefore look alike in these tests.
std::string Str(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }

// The downcast holds only while the markers behind the locations are made by the fake SDK. Without
// a marker the test is marked as failed but goes on with an empty one, so the caller never follows
// a null pointer.
const FakeMarker& MarkerOf(const qor::StoreLocation& l)
{
    // Static because a reference to it is returned and has to stay valid after the call.
    static const FakeMarker none;
    const FakeMarker* m = static_cast<const FakeMarker*>(l.getConst());
    EXPECT_NE(m, nullptr);
    return m ? *m : none;
}

// A null text or name marks that field as absent, while value and number are marked present even
// when they are 0. Query(nullptr, 9, "N", 0) thus has a value, a name and a number but no text.
StoreQueryRecord Query(const char* text, uint64_t value, const char* name, int32_t number)
{
    StoreQueryRecord r;
    r.hasText = text != nullptr;
    r.text = text ? text : "";
    r.hasValue = true;
    r.value = value;
    r.hasName = name != nullptr;
    r.name = name ? name : "";
    r.hasNumber = true;
    r.number = number;
    return r;
}

TEST_F(StoreLocatorRepliesTest, GoldenWireBytesOfEachReply)
{
    // A record runs from 03 to 04, and a key byte is the field number times 8 plus the wire type:
    // 2A is field 5 with bytes, 30 is field 6 with a varint. The signed number is zigzag coded, so
    // -1 becomes 01. 300 takes two varint bytes, AC 02, because 0x2C + 2 * 128 is 300.
    const struct {
        const char* what;
        // The golden literals are split before letters such as a, c and d, because a hex escape
        // swallows the hex digits that follow it: \x01a would be a single character.
        std::string written, golden;
    } cases[] = {
        {"creation", WriteStoreCreationReply("ok"), std::string("\x03\x0A\x02ok\x04", 6)},
        {"query", WriteStoreQueryReply({Query("a", 1, "N", -1)}),
         std::string("\x03\x0A\x01" "a\x10\x01\x2A\x01N\x30\x01\x04", 12)},
        {"areas", WriteStoreAreasReply({true, "t", {StoreLocationElement{42, false, 0, 0, false, "", false, 0, false, ""}}, true, 300}),
         std::string("\x03\x0A\x01t\x12\x02\x08\x2A\x18\xAC\x02\x04", 12)},
        {"configuration", WriteStoreConfigurationReply({true, "c", {{"deu", true, 300}, {"en", false, 0}}}),
         std::string("\x03\x0A\x01" "c\x12\x08\x0A\x03" "deu\x10\xAC\x02\x12\x04\x0A\x02" "en\x04", 21)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, c.golden) << c.what;
}

TEST_F(StoreLocatorRepliesTest, CreationKeepsItsText)
{
    // The key 10 announces field 2 and 07 is its value. Both must be consumed, or 07 would be
    // taken for the next key and the text after it would be lost.
    qorImpl::CStoreCreationReply reply;
    // Field 1, with an unknown varint field 2 passed over.
    ASSERT_EQ(Decode(reply, std::string("\x03\x10\x07\x0A\x05store\x04", 11)), pz::eDone);
    EXPECT_EQ(Str(reply.m_Text), "store");
    qorImpl::CStoreCreationReply written;
    ASSERT_EQ(Decode(written, WriteStoreCreationReply("created 42")), pz::eDone);
    EXPECT_EQ(Str(written.m_Text), "created 42");
}

TEST_F(StoreLocatorRepliesTest, QueryFillsTheLocationsInOrderAndNamesTheirMarkers)
{
    // Hand-written: {1 "x", 2 2^63 + 5, 6 -3, 5 "Mitte"} then {5 "Ost", 1 "y"} (no 2, no 6).
    const std::string golden("\x03\x0A\x01x\x10\x85\x80\x80\x80\x80\x80\x80\x80\x80\x01\x30\x05\x2A\x05Mitte\x04"
                             "\x03\x2A\x03Ost\x0A\x01y\x04",
                             35);
    // The largest unsigned value must come back as the identifier -1, since the 64 bits are kept
    // and only read as signed. The smallest int32 is spelled as a difference because 2147483648
    // does not fit an int.
    const std::string written = WriteStoreQueryReply({Query("first", 7, "Alpha", 3), Query(nullptr, 0xFFFFFFFFFFFFFFFFu, "Beta", -2147483647 - 1),
                                                      Query("third", 9, nullptr, 0)});
    const struct {
        const char* what;
        std::string bytes;
        size_t records;
        std::vector<int64_t> ids;
        std::vector<int32_t> numbers;
        std::vector<std::string> names;
        // The reply has a single text for its records, and the last record that carries one
        // decides it: "y" replaces "x", and "third" replaces "first" although the record between
        // them has no text.
        const char* text;
    } cases[] = {
        {"golden", golden, 2, {int64_t(0x8000000000000005u), 0, 0}, {-3, 0, 0}, {"Mitte", "Ost", ""}, "y"},
        {"written", written, 3, {7, -1, 9}, {3, -2147483647 - 1, 0}, {"Alpha", "Beta", ""}, "third"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Three locations are requested but the golden payload has two records, so the third keeps
        // the identifier 0, the number 0 and an empty name. It must still have a marker, or
        // MarkerOf fails the test.
        qorImpl::TStoreLocations locations(3);
        qorImpl::CStoreQueryReply reply(locations);
        ASSERT_EQ(Decode(reply, c.bytes), pz::eDone);
        EXPECT_EQ(reply.m_Index, c.records);
        EXPECT_EQ(reply.m_Ignored, 0u);
        EXPECT_EQ(Str(reply.m_Text), c.text);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(locations[i].identifier, c.ids[i]);
            EXPECT_EQ(locations[i].number, c.numbers[i]);
            EXPECT_EQ(MarkerOf(locations[i]).m_Name, c.names[i]);
            EXPECT_TRUE(MarkerOf(locations[i]).m_Points.empty());
        }
    }
}

TEST_F(StoreLocatorRepliesTest, QueryRecordsBeyondTheRequestAreIgnoredAndLogged)
{
    std::vector<StoreQueryRecord> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(Query("t", uint64_t(10 + i), ("n" + std::to_string(i)).c_str(), i));
    // Five records meet three locations. The list must keep its size, so the records with the
    // values 13 and 14 find no place and are counted in m_Ignored instead.
    qorImpl::TStoreLocations locations(3);
    qorImpl::CStoreQueryReply reply(locations);
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(Decode(reply, WriteStoreQueryReply(records)), pz::eDone);
    ASSERT_EQ(locations.size(), 3u);
    // The index stops at the number of locations and does not go on counting the ignored records.
    EXPECT_EQ(reply.m_Index, 3u);
    EXPECT_EQ(reply.m_Ignored, 2u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(locations[i].identifier, int64_t(10 + i));
        EXPECT_EQ(MarkerOf(locations[i]).m_Name, "n" + std::to_string(i));
    }
    // Two records were dropped, yet one warning is expected. The lines are fetched before the
    // second reply is decoded, so its log output does not count here.
    const std::vector<qortest::LogLine> lines = log.Matching("<CStoreQueryReply>");
    ASSERT_EQ(lines.size(), 1u) << "one line per reply";
    EXPECT_EQ(lines[0].level, pz::Log::eWarning);

    // A request without locations takes nothing.
    qorImpl::TStoreLocations none;
    qorImpl::CStoreQueryReply empty(none);
    // With an empty list the first record is already beyond the end, so the five records are
    // ignored and nothing is written to the list.
    ASSERT_EQ(Decode(empty, WriteStoreQueryReply(records)), pz::eDone);
    EXPECT_EQ(empty.m_Ignored, 5u);
    EXPECT_TRUE(none.empty());
}

TEST_F(StoreLocatorRepliesTest, AreasDecodeTheirLocationsByTheLocationRecord)
{
    // Hand-written: {1 "a", 2 {1 42, 2 13.5, 3 52.25, 4 "S"}, 3 5, 2 {1 21}, 2 {1 2^64-1}}. The store
    // id is a plain unsigned varint, as the details query reads it: 08 2A is 42, 08 15 is 21.
    const std::string golden("\x03\x0A\x01" "a"
                             "\x12\x17\x08\x2A\x11\x00\x00\x00\x00\x00\x00\x2B\x40\x19\x00\x00\x00\x00\x00\x20\x4A\x40\x22\x01S"
                             "\x18\x05\x12\x02\x08\x15\x12\x0B\x08\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x04",
                             49);
    // The value uses the full unsigned 64-bit range, so a decoder that went through a signed or
    // 32-bit type would show up.
    StoreAreasReply areas{true, "areas", {}, true, 0xFFFFFFFFFFFFFFFFu};
    // Of the two coordinates the second, 51.5, is the one expected back as latitude. The golden
    // bytes agree: field 3, with the key 19, holds 52.25.
    StoreLocationElement full{9000000000, true, -0.125, 51.5, true, "Soho", true, -4, true, "late"};
    areas.locations = {full, StoreLocationElement{0x8000000000000003u, false, 0, 0, false, "", false, 0, false, ""}};
    const struct {
        const char* what;
        std::string bytes;
        const char* text;
        uint64 value;
        std::vector<int64_t> ids;
        std::vector<std::string> names;
        std::vector<double> latitudes;
    } cases[] = {
        {"golden", golden, "a", 5, {42, 21, -1}, {"S", "", ""}, {52.25, 0, 0}},
        {"written", WriteStoreAreasReply(areas), "areas", 0xFFFFFFFFFFFFFFFFu, {9000000000, int64_t(0x8000000000000003u)}, {"Soho", ""}, {51.5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorImpl::CStoreAreasReply reply;
        ASSERT_EQ(Decode(reply, c.bytes), pz::eDone);
        EXPECT_EQ(Str(reply.m_Text), c.text);
        EXPECT_EQ(reply.m_Value, c.value);
        // Unlike the query reply, this one owns its list and sizes it by the elements received.
        // The assertion stops the test before the loop could index past the end.
        ASSERT_EQ(reply.m_Locations.size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(reply.m_Locations[i].identifier, c.ids[i]);
            const FakeMarker& m = MarkerOf(reply.m_Locations[i]);
            EXPECT_EQ(m.m_Name, c.names[i]);
            // An areas location has exactly one point even if the element had no coordinates, in
            // which case the latitude is 0. Markers of a query reply have no points.
            ASSERT_EQ(m.m_Points.size(), 1u);
            EXPECT_EQ(m.m_Points[0].latitude, c.latitudes[i]);
        }
    }
}

TEST_F(StoreLocatorRepliesTest, ConfigurationAppendsItsLanguages)
{
    // Hand-written: {2 {1 "fra", 2 2^64-1}, 1 "cfg", 2 {}, 2 {9 1, 2 5, 1 "it"}}: an element without
    // fields is an empty text and 0; the number may come before the text.
    const std::string golden("\x03\x12\x10\x0A\x03" "fra\x10\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01"
                             "\x0A\x03" "cfg\x12\x00\x12\x08\x48\x01\x10\x05\x0A\x02it\x04",
                             37);
    const struct {
        const char* what;
        std::string bytes;
        const char* text;
        std::vector<std::string> languages;
        std::vector<uint64_t> numbers;
    } cases[] = {
        {"golden", golden, "cfg", {"fra", "", "it"}, {0xFFFFFFFFFFFFFFFFu, 0, 5}},
        {"written", WriteStoreConfigurationReply({true, "conf", {{"deu", true, 1}, {"eng-USA", false, 0}}}), "conf",
         {"deu", "eng-USA"}, {1, 0}},
        {"no languages", WriteStoreConfigurationReply({false, "", {}}), "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The request's list keeps what it held.
        qorImpl::TStoreLanguages languages(1);
        // The list starts with one entry to show that decoding appends. The received languages
        // therefore begin at index 1.
        languages[0].text.assign("kept");
        languages[0].number = 42;
        qorImpl::CStoreConfigurationReply reply(languages);
        ASSERT_EQ(Decode(reply, c.bytes), pz::eDone);
        EXPECT_EQ(Str(reply.m_Text), c.text);
        // With no languages in the reply the size stays 1. A wrong size ends the test here, before
        // the entries are indexed.
        ASSERT_EQ(languages.size(), c.languages.size() + 1);
        EXPECT_EQ(languages[0].text->ConvertToString(0, -1), "kept");
        EXPECT_EQ(languages[0].number, 42u);
        for (size_t i = 0; i < c.languages.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(languages[i + 1].text->ConvertToString(0, -1), c.languages[i]);
            EXPECT_EQ(languages[i + 1].number, c.numbers[i]);
        }
    }
}

TEST_F(StoreLocatorRepliesTest, BrokenRepliesFail)
{
    // The payload ends with the end marker 04 of its only record, so dropping the last byte leaves
    // that record open.
    const std::string query = WriteStoreQueryReply({Query("a", 1, "N", 1)});
    // The last two payloads use known field numbers with the wrong wire type: 08 is field 1 as a
    // varint, 12 is field 2 as bytes. That must fail, whereas an unknown field number is passed
    // over.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut", query.substr(0, query.size() - 1)},
        {"text as varint", std::string("\x03\x08\x01\x04", 4)},
        {"value as bytes", std::string("\x03\x12\x01x\x04", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qorImpl::TStoreLocations locations(2);
        qorImpl::CStoreQueryReply reply(locations);
        // Only the absence of success is required; which error comes back is left open.
        EXPECT_NE(Decode(reply, c.bytes), pz::eDone);
    }
}

} // namespace StoreLocatorReplies_test
} // namespace
