/*
 * Checks the request bodies that http::SearchRequest writes and the way the HTTP listeners pass
 * results, chunks and status codes on to a route, a search or an observer. Bodies are compared
 * with golden bytes or read back by a small independent reader: RecordFields strips the frame,
 * Fields splits the rest, and Numbers and Find query the outcome. The reader shares no code with
 * the encoder, so a mistake there cannot cancel itself out here. Listener tests use recording
 * doubles and compare what those noted.
 */
#include "support/PlatformFixture.h"
#include "support/ProgramOutput.h"
#include "support/SDKHttpRecorders.h"
#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace SDKHttp_test {

using Observer = CSDKHttpEngine::TOperationObserver;
using qortest::SDKBytes;
using qortest::SDKCircleArea;
using qortest::SDKFullSearchInput;
using qortest::SDKRecordingSearch;
using qortest::SDKRoute;
using qortest::SDKRouteJournal;
using qortest::SDKSearchBody;

// ---- A struct-codec reader of the test's own --------------------------------------------------

struct Field {
    // The key's two halves: a key byte of 0x18 is number 3 (0x18 >> 3) with wire type 0 (0x18 &
    // 7).
    uint32_t number;
    uint32_t wire;
    // Stays 0 for a length-delimited field, just as bytes stays empty for a varint, so a test must
    // read the member that fits the wire type.
    uint64_t value;    // varints
    std::string bytes; // length-delimited
};

// Collects seven bits per byte, lowest group first, until a byte without the top bit: AC 02 gives
// 0x2C + (2 << 7) = 300. Returns false when the input ends early or ten bytes all carry the
// continuation bit. By then at has already moved, so callers give up instead of resuming.
bool ReadVarint(const std::string& s, size_t& at, uint64_t& out)
{
    out = 0;
    for (int shift = 0; at < s.size() && shift < 64; shift += 7) {
        const uint8_t b = static_cast<uint8_t>(s[at++]);
        out |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The fields of a record body (without group keys); empty on malformed bytes.
std::vector<Field> Fields(const std::string& body)
{
    std::vector<Field> out;
    size_t at = 0;
    while (at < body.size()) {
        uint64_t key = 0;
        if (!ReadVarint(body, at, key))
            return {};
        // The key's low three bits are the wire type and the rest the number, so the two-byte key
        // E8 01 = 232 is number 29 with wire type 0.
        Field f{static_cast<uint32_t>(key >> 3), static_cast<uint32_t>(key & 7), 0, {}};
        if (f.wire == 0) {
            if (!ReadVarint(body, at, f.value))
                return {};
        } else if (f.wire == 2) {
            uint64_t n = 0;
            // Compares n with the bytes that remain rather than testing at + n, which could wrap
            // for a huge length and let a malformed record through.
            if (!ReadVarint(body, at, n) || n > body.size() - at)
                return {};
            f.bytes = body.substr(at, n);
            at += n;
        } else {
            // Only varints and length-delimited fields are understood; any other wire type makes
            // the whole body count as malformed, so an unexpected field shows up as an empty list.
            return {};
        }
        out.push_back(f);
    }
    return out;
}

// A top-level record's fields; empty unless it is framed by the group keys 03 and 04.
std::vector<Field> RecordFields(const std::string& record)
{
    // The size test comes first because front and back need a non-empty string, and because a lone
    // byte cannot be both frame ends. A record holding nothing but the frame also yields an empty
    // list.
    if (record.size() < 2 || record.front() != '\x03' || record.back() != '\x04')
        return {};
    return Fields(record.substr(1, record.size() - 2));
}

// Keeps the written order and repeats, so one comparison checks order, duplicates and absent
// fields together.
std::vector<uint32_t> Numbers(const std::vector<Field>& fields)
{
    std::vector<uint32_t> out;
    for (const Field& f : fields)
        out.push_back(f.number);
    return out;
}

// Returns the first match only, as a pointer into the caller's vector. The vector must outlive the
// pointer; calling it on a temporary works only within that one expression.
const Field* Find(const std::vector<Field>& fields, uint32_t number)
{
    for (const Field& f : fields)
        if (f.number == number)
            return &f;
    return nullptr;
}

std::string ValueBlock(const TSearchInput& input)
{
    // Encodes the block by itself, without the key and length that precede it when it travels as
    // field 25 of a search body.
    pz::BinMem out(0);
    http::SearchRequest::EncodeValueBlock(input, out);
    return SDKBytes(out);
}

// ---- Fixtures -----------------------------------------------------------------------------

// The listeners and bodies alone, on the platform's heap.
class SDKHttpListeners : public qortest::PlatformTest {};
class SDKHttpBodies : public qortest::PlatformTest {};


// Each result gets a new journal and listener, so comparing with a one-element list also proves
// that the route is finished exactly once. Results -24, -31 and -42 share error 16, while -6, -15
// and -1 end as 8.
TEST_F(SDKHttpListeners, RouteErrorOfEachCompletion)
{
    const struct {
        int32 result;
        int error;
    } cases[] = {{0, 0}, {-3, 5}, {-24, 16}, {-31, 16}, {-42, 16}, {-38, 18}, {-6, 8}, {-15, 8}, {-1, 8}};
    for (const auto& c : cases) {
        auto journal = std::make_shared<SDKRouteJournal>();
        http::RoutingListener listener(SDKRoute(journal));
        listener.HttpRequestCompleted(c.result);
        EXPECT_EQ(journal->Finishes(), std::vector<int>{c.error}) << c.result;
    }
}

// A chunk the route takes gives 0, one it refuses -6 (the pool then fails the transfer).
TEST_F(SDKHttpListeners, RouteChunkResults)
{
    auto journal = std::make_shared<SDKRouteJournal>();
    // With this limit the route accepts "ab" and refuses "cd"; the journal must then hold only the
    // accepted bytes.
    journal->m_nRejectFrom = 2;
    http::RoutingListener listener(SDKRoute(journal));
    EXPECT_EQ(listener.HttpDataReceived(reinterpret_cast<const signed char*>("ab"), 2), 0);
    EXPECT_EQ(listener.HttpDataReceived(reinterpret_cast<const signed char*>("cd"), 2), -6);
    EXPECT_EQ(journal->m_Bytes, "ab");
}

// All three listeners must agree on one table: 404 becomes -24, 400 and 500 become -15, and the
// other statuses listed give 0, including 502, 403 and 429. A 0 means the status itself raises no
// error.
TEST_F(SDKHttpListeners, StatusTranslationOfEveryListener)
{
    http::RoutingListener route{pz::shared_ptr<CRouteSys>()};
    http::SearchListener search(nullptr);
    http::NodeDetailsListener details{Observer(), pz::shared_ptr<qorImpl::CLandmark>()};
    const pz::HttpEngineObserver* listeners[] = {&route, &search, &details};
    const struct {
        int32 status;
        int32 result;
    } cases[] = {{404, -24}, {400, -15}, {500, -15}, {502, 0}, {200, 0}, {403, 0}, {429, 0}};
    for (const pz::HttpEngineObserver* listener : listeners)
        for (const auto& c : cases)
            EXPECT_EQ(listener->TranslateStatusCodeToError(c.status), c.result) << c.status;
    // Here the listeners differ: after the same -24 the route and search listeners permit a retry
    // and the details listener does not.
    EXPECT_TRUE(route.AllowRetry("h", -24));
    EXPECT_TRUE(search.AllowRetry("h", -24));
    EXPECT_FALSE(details.AllowRetry("h", -24));
}

// Compares the complete sequence of field numbers, so a field that is added, dropped or moved
// fails even when its value is right. Field order is part of what is fixed here: it is not
// ascending, as the tail 17, 25, 19 shows.
TEST_F(SDKHttpBodies, SearchFieldsByType)
{
    const std::vector<uint32_t> tail{17, 25, 19, 20, 21, 22, 26, 30};
    const struct {
        uint32 type;
        // Type 2 lists 8 twice because each route link is a field of its own, and type 0x0A puts
        // its area fields 27 and 28 ahead of the text.
        std::vector<uint32_t> middle; // between fields 2 to 5 and the common tail
    } cases[] = {
        {0x30, {6, 7, 29}},
        {0x101, {6, 7, 29}},
        {0x02, {6, 7, 8, 8}},
        {0x16, {6, 7, 11, 12, 13, 15, 16}},
        {0x07, {6, 7, 11, 12, 13, 15, 16}},
        {0x0A, {27, 28, 6, 7, 29}},
    };
    for (const auto& c : cases) {
        TSearchInput input = SDKFullSearchInput(c.type);
        input.m_searchAddresses = 1;
        const std::vector<Field> fields = RecordFields(SDKSearchBody(input, 0x99));
        std::vector<uint32_t> expected{2, 3, 4, 5};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Numbers(fields), expected) << c.type;
        ASSERT_NE(Find(fields, 3), nullptr);
        // Only the low byte of the type is sent, so 0x101 travels as 1 although the layout was
        // chosen for the full input.
        EXPECT_EQ(Find(fields, 3)->value, c.type & 0xFF);
        EXPECT_EQ(Find(fields, 2)->value, 0x99u);
        EXPECT_EQ(Find(fields, 7)->value, 0xABu) << "low byte of the filter";
        EXPECT_EQ(Find(fields, 20)->bytes, input.m_uiLanguage.ToString().GetString());
        EXPECT_EQ(Find(fields, 21)->bytes, input.m_mapLanguage.ToString().GetString());
        // Present only for the address types 0x16 and 0x07. Its value 0x123 arrives whole, unlike
        // the filter, which is cut to eight bits.
        if (const Field* subKind = Find(fields, 11)) {
            EXPECT_EQ(subKind->value, 0x123u);
            // Number 14 is skipped between the context values, and the check at the end of the
            // loop body confirms that no type sends it.
            const uint32_t context[] = {12, 13, 15, 16};
            for (uint32 i = 0; i < 4; ++i) {
                ASSERT_NE(Find(fields, context[i]), nullptr);
                EXPECT_EQ(Find(fields, context[i])->value, 40u + i) << "address context " << i;
            }
        }
        if (const Field* addresses = Find(fields, 29)) {
            EXPECT_EQ(addresses->value, 1u);
        }
        // The area's bytes are a nested body without group keys: 08 07 is field 1 with 7 and 10 09
        // is field 2 with 9.
        if (const Field* area = Find(fields, 28)) {
            EXPECT_EQ(Find(fields, 27)->value, 1u);
            EXPECT_EQ(area->bytes, std::string("\x08\x07\x10\x09", 4)) << "the area's own encoding";
        }
        EXPECT_EQ(Find(fields, 14), nullptr);
    }
}

// An area whose own encoding is empty.
class EmptyArea : public TSearchInput::ISearchArea {
public:
    uint32 GetType() const override { return 3; }
    // Reports success without writing anything, which separates an empty encoding from a failed
    // one.
    bool Encode(pz::StructEncoder&) const override { return true; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }
    pz::Envelope<int> m_envelope;
};

// A search in an area sends the area type only when there is an area, and the area's record only
// when its encoding holds bytes.
TEST_F(SDKHttpBodies, AreaFieldsFollowTheArea)
{
    // What follows the area fields is the same in all three cases, so only 27 and 28 may vary with
    // the area.
    const std::vector<uint32_t> rest{6, 7, 29, 17, 25, 19, 20, 21, 22, 26, 30};
    const struct {
        pz::shared_ptr<TSearchInput::ISearchArea> area;
        std::vector<uint32_t> fields; // after 2 to 5
    } cases[] = {
        {pz::shared_ptr<TSearchInput::ISearchArea>(), {}},
        {pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<EmptyArea>()), {27}},
        {pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<SDKCircleArea>()), {27, 28}},
    };
    for (const auto& c : cases) {
        TSearchInput input = SDKFullSearchInput(0x0A);
        input.m_area = c.area;
        std::vector<uint32_t> expected{2, 3, 4, 5};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        expected.insert(expected.end(), rest.begin(), rest.end());
        const std::vector<Field> fields = RecordFields(SDKSearchBody(input, 1));
        EXPECT_EQ(Numbers(fields), expected) << c.fields.size();
        const Field* type = Find(fields, 27);
        // Without an area there is no field 27 to compare; the number list above has already
        // checked its absence. For EmptyArea the value must be 3, sent even though field 28 is
        // left out.
        if (type && c.area) {
            EXPECT_EQ(type->value, c.area->GetType());
        }
    }
}

// EncodeSearch has to refuse these types instead of writing a partial layout. Type 9 is among
// them, although EncodeCountryAndState writes that same value as its field 3.
TEST_F(SDKHttpBodies, TypesWithoutLayoutAreNotEncoded)
{
    for (uint32 type : {3u, 4u, 5u, 8u, 9u, 11u, 12u, 13u, 14u, 15u, 0x25u}) {
        // Starts as true so that the check passes only if the helper really reports a failure.
        bool encoded = true;
        SDKSearchBody(SDKFullSearchInput(type), 1, &encoded);
        EXPECT_FALSE(encoded) << type;
    }
}

// Golden bytes of a text search with empty texts left out; protoc reads the same fields.
TEST_F(SDKHttpBodies, SearchGoldenBytes)
{
    TSearchInput input;
    // The values are picked to exercise the encoding: 0x1FF must lose its ninth bit, -1 must
    // become a five-byte varint, and 300 needs two bytes. The category members are left alone, so
    // field 25 shows their defaults.
    input.m_type = 0x21;
    input.m_refPosition = pz::Vec2<int>(100, -1);
    input.m_text = pz::StringW(u"ab");
    input.m_filter = 0x1FF;
    input.m_searchAddresses = 1;
    input.m_routeCorridor = 300;
    input.m_maxMatches = 20;
    input.m_allowFuzzy = true;
    input.m_estimateHouseNumbers = false;
    input.m_flags = 3;
    input.m_uiLanguage = pz::TLanguageCode(); // no language: left out
    input.m_mapLanguage = pz::TLanguageCode();
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end. "ab" is a separate literal since a and b are hex digits and would otherwise be
    // absorbed by the \x02 escape.
    const std::string golden("\x03"
                             "\x10\xB4\x24"
                             "\x18\x21"
                             "\x20\x64"
                             "\x28\xFF\xFF\xFF\xFF\x0F"
                             "\x32\x02" "ab"
                             "\x38\xFF\x01"
                             "\xE8\x01\x01"
                             "\x88\x01\xAC\x02"
                             "\xCA\x01\x0B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x00"
                             "\x98\x01\x03"
                             "\xB0\x01\x14"
                             "\xD0\x01\x01"
                             "\xF0\x01\x00"
                             "\x04",
                             55);
    const std::string body = SDKSearchBody(input, 0x1234);
    EXPECT_EQ(body, golden);
    const std::vector<Field> fields = RecordFields(golden);
    EXPECT_EQ(Find(fields, 5)->value, 0xFFFFFFFFu) << "a negative coordinate is its 32-bit pattern";
    EXPECT_EQ(Find(fields, 6)->bytes, "ab");
    // The frame bytes are cut off first: their keys carry field number 0, which protobuf does not
    // allow.
    const std::string decoded = qortest::ProgramOutput("protoc --decode_raw", golden.substr(1, golden.size() - 2));
    // Empty output is taken to mean that the tool is absent. The skip comes after the byte
    // comparison, so the golden bytes are checked on every machine.
    if (decoded.empty())
        GTEST_SKIP() << "protoc (protobuf-compiler) is not installed";
    EXPECT_EQ(decoded, "2: 4660\n3: 33\n4: 100\n5: 4294967295\n6: \"ab\"\n7: 255\n29: 1\n17: 300\n"
                       "25: \"\\377\\377\\377\\377\\377\\377\\377\\377\\177\\000\\000\"\n19: 3\n22: 20\n26: 1\n30: 0\n");
}

// Golden bodies of an address search (the four context values) and of a search in a circle (the
// area fields, then what a text search writes), each read back field by field.
TEST_F(SDKHttpBodies, AddressAndAreaGoldenBytes)
{
    TSearchInput address;
    address.m_type = 0x16;
    // Wider than a byte on purpose: field 11 must carry it in full as A3 02 (0x23 + 0x100),
    // whereas the filter 0x1AB below shrinks to AB 01, which is 0xAB.
    address.m_detailLevels = 0x123;
    address.m_text = pz::StringW(u"q");
    address.m_refPosition = pz::Vec2<int>(5, 6);
    address.m_filter = 0x1AB;
    // Four consecutive numbers make a swap visible: they must land in fields 12, 13, 15 and 16 in
    // this order.
    address.m_parentAdminId = 40;
    address.m_parentCountryIso = 41;
    address.m_parentLevel = 42;
    address.m_parentCountryId = 43;
    address.m_flags = 3;
    address.m_uiLanguage = pz::TLanguageCode();
    address.m_mapLanguage = pz::TLanguageCode();
    address.m_poiCategoryFirstWord = 1;
    address.m_poiCategoryCount = 2;
    address.m_routeCorridor = 7;
    address.m_maxMatches = 9;
    address.m_allowFuzzy = true;
    address.m_estimateHouseNumbers = true;
    TSearchInput area;
    area.m_type = 0x0A;
    area.m_text = pz::StringW(u"q");
    area.m_refPosition = pz::Vec2<int>(5, 6);
    area.m_filter = 3;
    area.m_searchAddresses = true;
    // Zeros are sent, not left out: fields 17, 22, 26 and 30 each appear with a 00 value in the
    // area's golden body.
    area.m_routeCorridor = 0;
    area.m_flags = 3;
    area.m_maxMatches = 0;
    area.m_allowFuzzy = false;
    area.m_estimateHouseNumbers = false;
    area.m_uiLanguage = pz::TLanguageCode();
    area.m_mapLanguage = pz::TLanguageCode();
    area.m_area = pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<SDKCircleArea>());
    const struct {
        // A reference, so address and area must stay alive as long as the table; both are locals
        // declared before it.
        const TSearchInput& input;
        uint32 mapVersion;
        std::string golden;
        // Pairs of field number and expected varint, looked up in the golden bytes themselves.
        // This guards against a mistyped golden string as well as a changed encoder.
        std::vector<std::pair<uint32_t, uint64_t>> values;
    } cases[] = {
        {address, 0x99,
         std::string("\x03"
                     "\x10\x99\x01" "\x18\x16" "\x20\x05" "\x28\x06" "\x32\x01" "q" "\x38\xAB\x01"
                     "\x58\xA3\x02" "\x60\x28" "\x68\x29" "\x78\x2A" "\x80\x01\x2B"
                     "\x88\x01\x07" "\xCA\x01\x03\x01\x00\x02" "\x98\x01\x03" "\xB0\x01\x09" "\xD0\x01\x01"
                     "\xF0\x01\x01"
                     "\x04",
                     50),
         {{2, 0x99}, {3, 0x16}, {7, 0xAB}, {11, 0x123}, {12, 40}, {13, 41}, {15, 42}, {16, 43}, {17, 7}, {22, 9}}},
        {area, 1,
         std::string("\x03"
                     "\x10\x01" "\x18\x0A" "\x20\x05" "\x28\x06" "\xD8\x01\x01" "\xE2\x01\x04\x08\x07\x10\x09"
                     "\x32\x01" "q" "\x38\x03" "\xE8\x01\x01"
                     "\x88\x01\x00" "\xCA\x01\x0B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x00" "\x98\x01\x03"
                     "\xB0\x01\x00" "\xD0\x01\x00" "\xF0\x01\x00"
                     "\x04",
                     57),
         {{2, 1}, {3, 10}, {27, 1}, {7, 3}, {29, 1}, {19, 3}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SDKSearchBody(c.input, c.mapVersion), c.golden) << c.input.m_type;
        const std::vector<Field> fields = RecordFields(c.golden);
        for (const auto& v : c.values) {
            ASSERT_NE(Find(fields, v.first), nullptr) << v.first;
            EXPECT_EQ(Find(fields, v.first)->value, v.second) << "field " << v.first;
        }
        EXPECT_EQ(Find(fields, 6)->bytes, "q");
    }
    EXPECT_EQ(Find(RecordFields(cases[1].golden), 28)->bytes, std::string("\x08\x07\x10\x09", 4));
}

// Empty texts drop their whole field rather than sending a zero length: 6, 20 and 21 are missing,
// while the other fields keep their order.
TEST_F(SDKHttpBodies, EmptyQueryAndLanguagesAreLeftOut)
{
    TSearchInput input = SDKFullSearchInput(0);
    input.m_text = pz::StringW();
    input.m_uiLanguage = pz::TLanguageCode();
    input.m_mapLanguage = pz::TLanguageCode();
    const std::vector<Field> fields = RecordFields(SDKSearchBody(input, 1));
    EXPECT_EQ(Numbers(fields), (std::vector<uint32_t>{2, 3, 4, 5, 7, 29, 17, 25, 19, 22, 26, 30}));
}

// The window never reaches past the value list: its length counts the entries written.
TEST_F(SDKHttpBodies, ValueBlock)
{
    // The block is start, length, third value, then the entries, all as varints. For start 2 and
    // end 5 the length is 3, and the entries are 10, 11 and 300 (AC 02): they come from the front
    // of the list, not from index 2, and 13 is dropped. Window 0 to 5 over two values gives length
    // 2. An end at or before the start gives length 0, and no entries follow.
    const struct {
        int64 start, end, third;
        std::vector<unsigned int> values;
        std::string bytes;
    } cases[] = {
        {INT64_MAX, 0, 0, {}, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x00", 11)},
        {INT64_MAX, 0, 5, {1, 2}, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x05", 11)},
        {2, 5, 9, {10, 11, 300, 13}, std::string("\x02\x03\x09\x0A\x0B\xAC\x02", 7)},
        {0, 5, 1, {7, 8}, std::string("\x00\x02\x01\x07\x08", 5)},
        {0, 3, 0, {}, std::string("\x00\x00\x00", 3)},
        {5, 5, 0, {1}, std::string("\x05\x00\x00", 3)},
        {6, 5, 0, {1}, std::string("\x06\x00\x00", 3)},
    };
    for (const auto& c : cases) {
        TSearchInput input;
        input.m_poiCategoryFirstWord = c.start;
        input.m_poiCategoryEndWord = c.end;
        input.m_poiCategoryCount = c.third;
        for (unsigned int v : c.values)
            input.m_poiCategoryBits.push_back(v);
        EXPECT_EQ(ValueBlock(input), c.bytes) << c.start << ".." << c.end;
    }
}

// Only the body takes heap memory: the value block, the languages and the query's UTF-8 form are
// written without allocations of their own, and the links share one nested record's memory.
TEST_F(SDKHttpBodies, SearchBodyAllocatesOnlyTheBody)
{
    // Types 0 and 0x16 need one heap request for the body; type 2 needs a second for the record
    // that its links reuse.
    const struct {
        uint32 type;
        uint64 requests;
    } cases[] = {{0, 1}, {0x16, 1}, {2, 2}};
    for (const auto& c : cases) {
        // Input and body are built before counting starts, so their own allocations are not
        // included.
        const TSearchInput input = SDKFullSearchInput(c.type);
        const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
        uint64 requests = 0;
        {
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            ASSERT_TRUE(http::SearchRequest::EncodeSearch(input, 1, body));
            // The count is read inside the scope, which closes before the expectation runs, so
            // that any allocation made by the test framework stays out of it.
            requests = counting.Requests();
        }
        EXPECT_EQ(requests, c.requests) << "type " << c.type;
    }
}

// Texts and value lists too long for the stack go through the heap with the same bytes.
TEST_F(SDKHttpBodies, LongTextsAndListsKeepTheirBytes)
{
    // The texts cover UTF-8 lengths of 2, 3 and 4 bytes per character. U+1F600 is a surrogate pair
    // in UTF-16 and must come out as one four-byte sequence, also when it sits at the end of a
    // long text. The longest text is 85 * 3 = 255 bytes.
    const struct {
        std::u16string text;
        std::string utf8;
        unsigned int values;
    } cases[] = {
        {u"\u00E9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80", 13},
        {std::u16string(100, u'x') + u"\U0001F600", std::string(100, 'x') + "\xF0\x9F\x98\x80", 14},
        {std::u16string(85, u'\u20AC'), [] {
             std::string s;
             for (int i = 0; i < 85; ++i)
                 s += "\xE2\x82\xAC";
             return s;
         }(), 200},
    };
    for (const auto& c : cases) {
        TSearchInput input;
        input.m_text = pz::StringW(c.text.c_str());
        input.m_poiCategoryFirstWord = 0;
        input.m_poiCategoryEndWord = c.values;
        std::string block;
        // A separate varint writer, so the expected block does not depend on the encoder under
        // test. For 200 it appends C8 (72 with the top bit set) and then 01.
        const auto varint = [&block](uint64_t v) {
            for (; v >= 0x80; v >>= 7)
                block += static_cast<char>((v & 0x7F) | 0x80);
            block += static_cast<char>(v);
        };
        // The header in block order: start 0, length, and the third value, which the input leaves
        // at its default of 0. The length equals the list size because the window covers the list
        // exactly.
        varint(0);
        varint(c.values);
        varint(0);
        for (unsigned int v = 0; v < c.values; ++v) {
            input.m_poiCategoryBits.push_back(v);
            varint(v);
        }
        const std::vector<Field> fields = RecordFields(SDKSearchBody(input, 1));
        ASSERT_NE(Find(fields, 6), nullptr);
        EXPECT_EQ(Find(fields, 6)->bytes, c.utf8) << c.utf8.size();
        ASSERT_NE(Find(fields, 25), nullptr);
        EXPECT_EQ(Find(fields, 25)->bytes, block) << c.values;
    }
}

// Each link is written against the one before it, the first against zero. Fields 2 and 3 appear
// only when they change, fields 1 and 4 appear even when unchanged, and the coordinate differences
// 5 to 8 are sent even when they are 0.
TEST_F(SDKHttpBodies, RouteLinksSendChanges)
{
    TSearchInput input;
    input.m_type = 2;
    TSearchInput::TLink first{1, 2, 3, pz::Vec2<int>(10, -20), pz::Vec2<int>(30, -40), 5};
    TSearchInput::TLink same = first;
    // Only the first value changes, so the second record must lack fields 2 and 3 and carry four
    // zero differences.
    same.m_firstValue = 6;
    TSearchInput::TLink wrapped = same;
    wrapped.m_secondValue = 4;
    wrapped.m_firstPoint.x = INT32_MIN; // from 10: the difference wraps
    wrapped.m_firstPoint.y = INT32_MAX;
    for (const TSearchInput::TLink& link : {first, same, wrapped})
        input.m_routeLinks.push_back(link);
    std::vector<std::string> links;
    for (const Field& f : RecordFields(SDKSearchBody(input, 1)))
        if (f.number == 8)
            links.push_back(f.bytes);
    ASSERT_EQ(links.size(), 3u);
    // Differences are zigzag coded, with y before x: -20 becomes 39 (27), 10 becomes 20 (14), -40
    // becomes 79 (4F) and 30 becomes 60 (3C).
    EXPECT_EQ(links[0], std::string("\x08\x01\x10\x02\x18\x03\x20\x05\x28\x27\x30\x14\x38\x4F\x40\x3C", 16));
    EXPECT_EQ(links[1], std::string("\x08\x06\x20\x05\x28\x00\x30\x00\x38\x00\x40\x00", 12));
    // y: INT32_MAX - (-20) wraps to -2147483629, x: INT32_MIN - 10 wraps to 2147483638.
    const std::vector<Field> third = Fields(links[2]);
    // Field 2 is back because the second value went from 2 to 4; field 3 stays out as it never
    // changed.
    EXPECT_EQ(Numbers(third), (std::vector<uint32_t>{1, 2, 4, 5, 6, 7, 8}));
    // Zigzag maps a negative -n to 2n - 1 and a positive n to 2n, so -2147483629 gives 4294967257
    // and 2147483638 gives 4294967276. Both still fit in 32 bits.
    EXPECT_EQ(Find(third, 5)->value, 4294967257u);
    EXPECT_EQ(Find(third, 6)->value, 4294967276u);
}

TEST_F(SDKHttpBodies, CountryAndStateGoldenBytes)
{
    // With the flag false field 11 is 2, with it true it is 1, so the field is sent either way.
    // Field 3 is the fixed value 9, and the coordinate -2 travels as its 32-bit pattern FE FF FF
    // FF 0F instead of the zigzag form used for links.
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    ASSERT_TRUE(http::SearchRequest::EncodeCountryAndState(7, pz::StringW(u"Ohio"), pz::Vec2<int>(1, -2), false,
                                                           pz::TLanguageCode(), pz::TLanguageCode(), out));
    EXPECT_EQ(SDKBytes(*out), std::string("\x03\x10\x07\x18\x09\x20\x01\x28\xFE\xFF\xFF\xFF\x0F\x32\x04"
                                       "Ohio\x58\x02\x04",
                                       22));
    const pz::TLanguageCode ui = pz::TLanguageCode::FromISO("fr-FR");
    const pz::TLanguageCode map = pz::TLanguageCode::FromISO("it-IT");
    const pz::shared_ptr<pz::BinMem> flagged = pz::make_shared<pz::BinMem>(0);
    // The reverse of the first call: the empty text drops field 6, and the two real languages add
    // 20 and 21.
    ASSERT_TRUE(http::SearchRequest::EncodeCountryAndState(7, pz::StringW(), pz::Vec2<int>(1, 2), true, ui, map,
                                                           flagged));
    const std::vector<Field> fields = RecordFields(SDKBytes(*flagged));
    EXPECT_EQ(Numbers(fields), (std::vector<uint32_t>{2, 3, 4, 5, 11, 20, 21}));
    EXPECT_EQ(Find(fields, 11)->value, 1u);
    EXPECT_EQ(Find(fields, 20)->bytes, ui.ToString().GetString());
    EXPECT_EQ(Find(fields, 21)->bytes, map.ToString().GetString());
}

// A completion with 0 ends the search and an error is passed on with its code, but -3 calls
// neither: the journal then stops after the data.
TEST_F(SDKHttpListeners, SearchListenerCalls)
{
    const struct {
        int32 result;
        std::vector<std::string> journal;
    } cases[] = {{0, {"data:x", "end"}}, {-3, {"data:x"}}, {-15, {"data:x", "error:-15"}}, {-24, {"data:x", "error:-24"}}};
    for (const auto& c : cases) {
        SDKRecordingSearch search;
        http::SearchListener listener(&search);
        EXPECT_EQ(listener.HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), 0);
        listener.HttpRequestCompleted(c.result);
        EXPECT_EQ(search.Journal(), c.journal) << c.result;
    }
    SDKRecordingSearch rejecting;
    // A search that refuses a chunk gives -6, the same result as a refusing route.
    rejecting.m_bReject = true;
    EXPECT_EQ(http::SearchListener(&rejecting).HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), -6);
    // Without a search object the bytes are taken and nothing is called.
    http::SearchListener none(nullptr);
    EXPECT_EQ(none.HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), 0);
    none.HttpRequestCompleted(0);
    none.HttpRequestCompleted(-15);
}

} // namespace SDKHttp_test
} // namespace
