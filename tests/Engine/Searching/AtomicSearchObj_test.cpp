/*
 * Exercises the request record TSearchInput on its own, with no search object or dataset behind
 * it. Expected values sit in tables and are compared one by one, so that a failure names its field
 * or case. The tests follow the record from its initial state through failed allocations, copying
 * and packing to the set of category ids, which is kept as a run of 32-bit words with a first and
 * an end index. Ownership of the search area is followed from outside, through a counter that the
 * area raises when it is destroyed.
 */
#include "support/PlatformFixture.h"
#include <Engine/Searching/AtomicSearchObj.h>

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {
namespace AtomicSearchObj_test {

class SearchRequest : public qortest::PlatformTest {};

// Counts its destructions, so that a test sees when the last reference went.
class CountedArea : public TSearchInput::ISearchArea {
public:
    // The area keeps a reference to the counter, so the counter must be declared before each
    // record that holds the area and so outlive it.
    explicit CountedArea(int& gone) : m_gone(gone) {}
    ~CountedArea() override { ++m_gone; }
    uint32 GetType() const override { return 1; }
    bool Encode(pz::StructEncoder&) const override { return true; }
    const pz::Envelope<int>& GetEnvelope() const override { return m_envelope; }

private:
    int& m_gone;
    pz::Envelope<int> m_envelope;
};

// Compares the code byte by byte with a default one that went through the same normalising, so
// each member takes part without being named. The extra check on m_Language makes sure that
// normalising an empty code did not fill in a language.
bool NormalisedEmpty(const pz::TLanguageCode& code)
{
    pz::TLanguageCode expected;
    expected.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return std::memcmp(&code, &expected, sizeof code) == 0 && code.m_Language == 0;
}

TEST_F(SearchRequest, DefaultsDescribeNoRequestYet)
{
    const TSearchInput in;
    // Values of different widths are widened to uint64 so that one table holds them. A negative
    // value goes through int64 on both sides, which gives -1 the same 64-bit pattern in each
    // column.
    const struct {
        const char* field;
        uint64 value, expected;
    } cases[] = {
        {"m_type", in.m_type, 0},
        {"m_textSubKind", in.m_textSubKind, 0},
        {"m_detailLevels", in.m_detailLevels, 3},
        {"m_refPosition.x", uint64(in.m_refPosition.x), 0x7FFFFFFF},
        {"m_refPosition.y", uint64(in.m_refPosition.y), 0x7FFFFFFF},
        {"m_routeStartLink", uint64(int64(in.m_routeStartLink)), uint64(int64(-1))},
        {"m_routeDistance", in.m_routeDistance, 0xFFFFFFFF},
        {"m_routeCorridor", uint64(in.m_routeCorridor), 0x7FFFFFFF},
        {"m_searchRadius", uint64(in.m_searchRadius), 0x7FFFFFFF},
        {"m_filter", in.m_filter, 0xFF},
        {"m_parentIso", in.m_parentIso, 0},
        {"m_parentAdminId", in.m_parentAdminId, 0},
        {"m_parentCountryIso", in.m_parentCountryIso, 0},
        {"m_parentLevel", in.m_parentLevel, 0},
        {"m_parentCountryId", in.m_parentCountryId, 0},
        {"m_parentCountryFlag", in.m_parentCountryFlag, 0},
        {"m_poiCategoryCount", in.m_poiCategoryCount, 0},
        {"m_poiCategoryFirstWord", in.m_poiCategoryFirstWord, 0x7FFFFFFFFFFFFFFFull},
        {"m_poiCategoryEndWord", in.m_poiCategoryEndWord, 0},
        {"m_flags", in.m_flags, 0},
        {"m_maxMatches", in.m_maxMatches, 15},
        {"m_allowFuzzy", in.m_allowFuzzy, 1},
        {"m_estimateHouseNumbers", in.m_estimateHouseNumbers, 1},
        {"m_distanceTestLimit", in.m_distanceTestLimit, 0xFFFFFFFF},
        {"m_searchAddresses", in.m_searchAddresses, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.field;
    EXPECT_TRUE(in.m_text.IsEmpty());
    EXPECT_TRUE(in.m_routeLinks.empty());
    EXPECT_TRUE(in.m_poiCategoryBits.empty());
    EXPECT_TRUE(in.m_landmarkDetails.empty());
    EXPECT_TRUE(NormalisedEmpty(in.m_uiLanguage));
    EXPECT_TRUE(NormalisedEmpty(in.m_mapLanguage));
    EXPECT_EQ(in.m_replyTarget, nullptr);
    EXPECT_EQ(in.m_externalSource, nullptr);
    EXPECT_EQ(in.m_routingEngine, nullptr);
    EXPECT_FALSE(in.m_area);
}

// Without memory each sequence stays empty with its flag set; the record still works.
TEST_F(SearchRequest, SequencesWithoutMemoryStayEmptyAndUsable)
{
    // The faults must be armed before the record is built, because its sequences ask for their
    // first node during construction.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
    TSearchInput in;
    EXPECT_GE(faults.Refused(), 3u) << "each sequence asks for its first node";
    EXPECT_TRUE(in.m_routeLinks.empty() && in.m_routeLinks.is_alloc_failed());
    EXPECT_TRUE(in.m_poiCategoryBits.empty() && in.m_poiCategoryBits.is_alloc_failed());
    EXPECT_TRUE(in.m_landmarkDetails.empty() && in.m_landmarkDetails.is_alloc_failed());
    // A category that could not be stored is reported by the result and left out of the count, so
    // the count keeps matching the bits.
    EXPECT_FALSE(in.AddPoiCategory(3));
    EXPECT_EQ(in.m_poiCategoryCount, 0u);
    // From here on allocations succeed. The same record is used again to show that an earlier
    // failure is not final: the sequences take elements and can be copied afterwards.
    pz::MemMgr::SetFaultPlan(nullptr);
    EXPECT_TRUE(in.AddPoiCategory(3));
    in.m_routeLinks.push_back(TSearchInput::TLink());
    EXPECT_EQ(in.m_routeLinks.size(), 1u);
    const TSearchInput copy(in);
    EXPECT_EQ(copy.m_poiCategoryBits.size(), 1u);
    EXPECT_EQ(copy.m_routeLinks.size(), 1u);
}

TEST_F(SearchRequest, AssignmentCopiesEveryFieldAndSharesTheArea)
{
    // Declared ahead of the records: locals are destroyed in reverse order, so the counter is
    // still there when the last record drops the area.
    int gone = 0;
    TSearchInput from;
    from.m_type = TSearchInput::eInArea;
    from.m_textSubKind = 2;
    from.m_detailLevels = TSearchInput::eDetailStreet;
    from.m_text = pz::StringW(u"Main street");
    from.m_refPosition = pz::Vec2<int>(10, -20);
    from.m_routeStartLink = 4;
    from.m_routeDistance = 900;
    from.m_routeCorridor = 300;
    from.m_searchRadius = 5000;
    from.m_filter = 0x03;
    from.m_parentIso = 1;
    from.m_parentAdminId = 2;
    from.m_parentCountryIso = 3;
    from.m_parentLevel = TSearchInput::eLevelStreet;
    from.m_parentCountryId = 5;
    from.m_parentCountryFlag = 6;
    // Id 40 lies in word 40 / 32 = 1 at bit 40 - 32 = 8. The set therefore holds one word, 1 << 8,
    // with first word 1 and end word 2.
    ASSERT_TRUE(from.AddPoiCategory(40));
    from.m_flags = TSearchInput::eFlagAlways | TSearchInput::eFlagExactMatch;
    from.m_maxMatches = 50;
    from.m_uiLanguage = pz::TLanguageCode::FromISO("en-US");
    from.m_mapLanguage = pz::TLanguageCode::FromISO("de-DE");
    // The test only compares this pointer and the two others like it, so the address of a local
    // int is enough to have a distinct non-null value.
    from.m_replyTarget = reinterpret_cast<CAtomicSearchObj*>(&gone);
    from.m_allowFuzzy = false;
    from.m_estimateHouseNumbers = false;
    from.m_externalSource = reinterpret_cast<IExternalLocation*>(&gone);
    from.m_routingEngine = reinterpret_cast<CRoutingEngine*>(&gone);
    from.m_distanceTestLimit = 77;
    from.m_area = pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<CountedArea>(gone));
    from.m_searchAddresses = true;
    from.m_nHintCategory = 9;
    for (uint32 i = 0; i < 2; ++i) {
        TSearchInput::TLink link;
        link.m_firstValue = i + 1;
        from.m_routeLinks.push_back(link);
    }
    TSearchInput::TLandmarkDetailsInput entry;
    entry.m_name = pz::StringW(u"Cafe");
    entry.m_detailKind = 5;
    from.m_landmarkDetails.push_back(entry);

    // The target starts with more links and landmark entries than the source, 5 against 2 and 3
    // against 1. Assignment must therefore drop the surplus and not just overwrite or append.
    TSearchInput to;
    for (uint32 i = 0; i < 5; ++i)
        to.m_routeLinks.push_back(TSearchInput::TLink());
    for (uint32 i = 0; i < 3; ++i)
        to.m_landmarkDetails.push_back(TSearchInput::TLandmarkDetailsInput());
    // A counter of its own tells the release of the replaced area apart from that of the shared
    // one.
    int goneBefore = 0;
    to.m_area = pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<CountedArea>(goneBefore));
    to = from;

    EXPECT_EQ(goneBefore, 1) << "the old area's only reference went";
    EXPECT_EQ(to.m_area.get(), from.m_area.get()) << "shared, not copied";
    // One reference each for the source and the target; the temporary pointer that created the
    // area is gone.
    EXPECT_EQ(from.m_area.use_count(), 2);
    ASSERT_EQ(to.m_routeLinks.size(), 2u);
    EXPECT_EQ(to.m_routeLinks[0].m_firstValue, 1u);
    EXPECT_EQ(to.m_routeLinks[1].m_firstValue, 2u);
    ASSERT_EQ(to.m_landmarkDetails.size(), 1u);
    EXPECT_EQ(to.m_landmarkDetails[0].m_name.Compare(u"Cafe"), 0);
    EXPECT_EQ(to.m_landmarkDetails[0].m_detailKind, 5u);
    EXPECT_EQ(to.m_text.Compare(u"Main street"), 0);
    ASSERT_EQ(to.m_poiCategoryBits.size(), 1u);
    EXPECT_EQ(to.m_poiCategoryBits[0], 1u << 8);
    const TSearchInput copy(from);
    EXPECT_EQ(from.m_area.use_count(), 3);
    // Assignment and copy construction are separate paths and go through the same table. The cast
    // gives both list elements one pointer type, without which the type of the braced list could
    // not be deduced.
    for (const TSearchInput* in : {static_cast<const TSearchInput*>(&to), &copy}) {
        const struct {
            const char* field;
            uint64 value, expected;
        } cases[] = {
            {"m_type", in->m_type, 10},
            {"m_textSubKind", in->m_textSubKind, 2},
            {"m_detailLevels", in->m_detailLevels, 8},
            {"m_refPosition.x", uint64(in->m_refPosition.x), 10},
            {"m_refPosition.y", uint64(int64(in->m_refPosition.y)), uint64(int64(-20))},
            {"m_routeStartLink", uint64(in->m_routeStartLink), 4},
            {"m_routeDistance", in->m_routeDistance, 900},
            {"m_routeCorridor", uint64(in->m_routeCorridor), 300},
            {"m_searchRadius", uint64(in->m_searchRadius), 5000},
            {"m_filter", in->m_filter, 3},
            {"m_parentIso", in->m_parentIso, 1},
            {"m_parentAdminId", in->m_parentAdminId, 2},
            {"m_parentCountryIso", in->m_parentCountryIso, 3},
            {"m_parentLevel", in->m_parentLevel, 4},
            {"m_parentCountryId", in->m_parentCountryId, 5},
            {"m_parentCountryFlag", in->m_parentCountryFlag, 6},
            {"m_poiCategoryCount", in->m_poiCategoryCount, 1},
            {"m_poiCategoryFirstWord", in->m_poiCategoryFirstWord, 1},
            {"m_poiCategoryEndWord", in->m_poiCategoryEndWord, 2},
            {"m_flags", in->m_flags, 6},
            {"m_maxMatches", in->m_maxMatches, 50},
            {"m_allowFuzzy", in->m_allowFuzzy, 0},
            {"m_estimateHouseNumbers", in->m_estimateHouseNumbers, 0},
            {"m_distanceTestLimit", in->m_distanceTestLimit, 77},
            {"m_searchAddresses", in->m_searchAddresses, 1},
            {"m_nHintCategory", in->m_nHintCategory, 9},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.value, c.expected) << c.field;
        EXPECT_STREQ(in->m_uiLanguage.ToString().GetString(), "eng-USA-Latn-0");
        EXPECT_STREQ(in->m_mapLanguage.ToString().GetString(), "deu-DEU-Latn-0");
        EXPECT_EQ(in->m_replyTarget, from.m_replyTarget);
        EXPECT_EQ(in->m_externalSource, from.m_externalSource);
        EXPECT_EQ(in->m_routingEngine, from.m_routingEngine);
    }

    // Going through a const reference puts the same object on both sides. An assignment that
    // cleared its target before reading the source would lose the links and the text here, and one
    // that mishandled the area would change the count of 3.
    const TSearchInput& self = to;
    to = self; // self-assignment keeps everything
    EXPECT_EQ(to.m_routeLinks.size(), 2u);
    EXPECT_EQ(to.m_text.Compare(u"Main street"), 0);
    EXPECT_EQ(from.m_area.use_count(), 3);
    // Overwriting two of the three holders with empty records takes the count from 3 to 1, so the
    // area must still be alive.
    from = TSearchInput();
    to = TSearchInput();
    EXPECT_EQ(gone, 0) << "the copy still holds the area";
    EXPECT_EQ(copy.m_area.use_count(), 1);
}

TEST_F(SearchRequest, KindsAndLinksPack)
{
    // The sub-kind moves up four bits, 3 becoming 0x30, and eight bits of it are kept: 0xFFF would
    // shift to 0xFFF0 and is cut to 0xFF0.
    EXPECT_EQ(TSearchInput::FreeTextType(3), 0x30u);
    EXPECT_EQ(TSearchInput::FreeTextType(0xFFF), 0xFF0u) << "masked";
    const uint16 details[] = {TSearchInput::eDetailCountry,     TSearchInput::eDetailState,
                              TSearchInput::eDetailCity,        TSearchInput::eDetailStreet,
                              TSearchInput::eDetailHouseNumber, TSearchInput::eDetailCrossing,
                              TSearchInput::eDetailPostalCode};
    // Each detail has a bit of its own, so details can be combined in one mask.
    const uint16 bits[] = {1, 2, 4, 8, 16, 32, 64};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(details[i], bits[i]) << i;
    // Levels are plain consecutive numbers in another order than the detail bits. The postal code
    // is level 3 but the last detail bit, so a level can't be turned into its detail by shifting.
    const uint32 levels[] = {TSearchInput::eLevelCountry,     TSearchInput::eLevelState,  TSearchInput::eLevelCity,
                             TSearchInput::eLevelPostalCode,  TSearchInput::eLevelStreet,
                             TSearchInput::eLevelHouseNumber, TSearchInput::eLevelCrossing};
    for (uint32 i = 0; i < 7; ++i)
        EXPECT_EQ(levels[i], i);
    // The packed value is twice the length plus the flag, in 32 bits: 100 gives 200, or 201 with
    // the flag. The length is widened with its sign, so -1 gives 0xFFFFFFFE and -32768 with the
    // flag gives -65536 + 1, which is 0xFFFF0001.
    const struct {
        int16 length;
        bool flag;
        uint32 packed;
    } links[] = {{0, false, 0}, {0, true, 1}, {100, false, 200}, {100, true, 201},
                 {32767, true, 65535}, {-1, false, 0xFFFFFFFE}, {-32768, true, 0xFFFF0001}};
    for (const auto& c : links)
        EXPECT_EQ(TSearchInput::TLink::PackedValue(c.length, c.flag), c.packed) << c.length << " " << c.flag;
}

TEST_F(SearchRequest, CategorySetGrowsAtBothEnds)
{
    // An id sits in word id / 32 at bit id & 31, and the stored words begin at the first used one.
    // Id 37 is bit 5 of word 1, hence 0x20; id 65 is bit 1 of word 2, stored as a single word with
    // the range 2 to 3.
    const struct {
        const char* name;
        std::vector<uint32> added, into; // into: ids set first
        uint64 first, end, count;
        std::vector<uint32> words;
    } cases[] = {
        {"3 then 37", {3, 37}, {}, 0, 2, 2, {0x8, 0x20}},
        {"37 then 3 inserts at the front", {37, 3}, {}, 0, 2, 2, {0x8, 0x20}},
        {"the same id counts once", {3, 3}, {}, 0, 1, 1, {0x8}},
        {"one word", {65}, {}, 2, 3, 1, {0x2}},
        {"1000 appends zero words up to word 31", {1000}, {3}, 0, 32, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSearchInput in;
        for (uint32 id : c.into)
            ASSERT_TRUE(in.AddPoiCategory(id));
        for (uint32 id : c.added)
            ASSERT_TRUE(in.AddPoiCategory(id));
        EXPECT_EQ(in.m_poiCategoryFirstWord, c.first);
        EXPECT_EQ(in.m_poiCategoryEndWord, c.end);
        EXPECT_EQ(in.m_poiCategoryCount, c.count);
        std::vector<uint32> words(in.m_poiCategoryBits.begin(), in.m_poiCategoryBits.end());
        // An empty list of expected words marks the long case, which is checked by rule. Id 1000
        // falls in word 31 at bit 8, since 31 * 32 = 992; id 3 stays in word 0 and the 30 words
        // between them must be zero.
        if (c.words.empty()) {
            ASSERT_EQ(words.size(), 32u);
            EXPECT_EQ(words[0], 0x8u);
            for (size_t i = 1; i < 31; ++i)
                EXPECT_EQ(words[i], 0u) << i;
            EXPECT_EQ(words[31], 1u << (1000 & 31));
        } else {
            EXPECT_EQ(words, c.words);
        }
    }
}

} // namespace AtomicSearchObj_test
} // namespace
