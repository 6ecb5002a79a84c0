// The readings of an address run: localities, house numbers and crossings from the single queue
// with their filters and limit, and the country list, over a map of the map writer with four
// countries and a countries resource of the resource writer.
#include "Search/SearchResultsFillFixture.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/LocationIndexTestSupport.h"

#include <DBTools/CountryData.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using qortest::FillTest;

// The stage runs against real location data here: the engine's tools come from a LocationIndexMap,
// while queue entries, hash ids and records still come from the base fixture's fakes.
// CountriesTest derives from this class and reuses the same map.
class LocalitiesTest : public FillTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the engine and the query info written to
        // below belong to it.
        FillTest::SetUp();
        m_Map.reset(new qortest::LocationIndexMap);
        // Zones 1 to 3 valid; XXX (no capabilities) is not. DEU has sub-records: its fifth value.
        mapwriter::TCountrySubRecord sub{};
        // The third value of each entry comes back as the admin code in the country list: AUT 1,
        // DEU 2, FRA 3. That is also why a current country of 2 in the tests below means DEU.
        m_Map->SetCountries({{"AUT", 1, 1, {}}, {"DEU", 3, 2, {sub}}, {"FRA", 1, 3, {}}, {"XXX", 0, 0, {}}}, {0, 1, 2, 3});
        ASSERT_TRUE(m_Map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16));
        ASSERT_TRUE(m_Map->Put({}));
        // The names stand in the order of the country entries above, so "Austria" pairs with AUT
        // and "Nowhere" with the invalid XXX. A reordering of one list needs the same reordering
        // of the other.
        m_Map->Language().m_CountryNames = {u"Austria", u"Germany", u"France", u"Nowhere"};
        m_pEngine->m_pTools = &m_Map->Tools();
        Mode(2);
        m_pInfo->m_input.m_detailLevels = 0x4;
    }
    void TearDown() override
    {
        // The engine holds a plain pointer into m_Map, so it is cleared before the map is
        // destroyed and before the base fixture takes the engine down.
        m_pEngine->m_pTools = nullptr;
        m_Map.reset();
        FillTest::TearDown();
    }
    // Queue entry `index` of queue 0 whose hash lookup gives id, and the records of id.
    Candidate Entry(uint32 index, uint64 id, const std::vector<Rec>& recs)
    {
        // The id is stored under queue 0 and the index, so a second Entry with the same index
        // replaces the id of the first. Tests that loop rely on this to reuse index 0.
        m_pMaps->m_ids[{0, index}] = id;
        Records(id, recs);
        Candidate c = C(index);
        return c;
    }
    bool Localities() { return m_pResults->FillLocalities(m_pOut.get(), false); }
    // Compares whole step texts, so "MergeRecords(50)" is found only with exactly that argument.
    // Steps pile up in m_Trail until a test clears it.
    bool Has(const std::string& step) const
    {
        return std::find(m_Trail.begin(), m_Trail.end(), step) != m_Trail.end();
    }

    std::unique_ptr<qortest::LocationIndexMap> m_Map;
};

TEST_F(LocalitiesTest, StageByTheSearchFlags)
{
    struct Case {
        uint16 flags;
        uint8 mode;
        bool cleared; // the hit table
        bool houses;  // the house-number steps
        bool merged;  // the name merge
    };
    // Bit 0x4000 turns on the house-number steps and wins over the others: 0xC000 gives the same
    // result as 0x4000, and 0x4002 skips the name merge that 0x0002 alone would run. Bit 0x8000
    // alone clears the hit table but takes no house steps.
    const Case cases[] = {
        {0x4000, 50, true, true, false}, {0x8000, 82, true, false, false}, {0xC000, 50, true, true, false},
        {0x0000, 18, false, false, false}, {0x0002, 18, false, false, true}, {0x4002, 50, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // All cases share one fixture, so steps and reads of the case before would otherwise be
        // found again here, and the check for exactly one read would fail from the second case on.
        m_Trail.clear();
        m_pMaps->m_reads.clear();
        m_pEngine->m_objectClasses = c.flags;
        ASSERT_TRUE(m_pResults->InitHashTable(64, 64, false));
        // One slot and the count are set by hand, so that a cleared table (both 0) can be told
        // from one left alone (both 1).
        m_pResults->GetHashTable()->m_slots[3] = 1;
        m_pResults->GetHashTable()->m_count = 1;
        Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Ort [;;;;Land;AUT]"}})});
        ASSERT_TRUE(Localities());
        ASSERT_EQ(m_pMaps->m_reads.size(), 1u);
        EXPECT_EQ(m_pMaps->m_reads[0].mode, c.mode);
        EXPECT_EQ(m_pResults->GetHashTable()->m_count, c.cleared ? 0u : 1u);
        EXPECT_EQ(m_pResults->GetHashTable()->m_slots[3], c.cleared ? 0u : 1u);
        EXPECT_EQ(Has("FilterHns_Localities"), c.houses);
        EXPECT_EQ(Has("CalculateHNFootPoints"), c.houses);
        EXPECT_EQ(Has("MergeRecords(50)"), c.merged);
        m_pOut->m_locations.clear();
    }
}

TEST_F(LocalitiesTest, CandidatesFilteredBeforeTheyAreListed)
{
    // Query token "haupt"; current country DEU.
    Tokens({{u"haupt", 0}});
    // Seven candidates go in and three come out. Gapped falls to its mask, the next but one to
    // having no required tokens, Neben to its name, and the Austrian one to its country; positions
    // 1, 5 and 6 remain.
    m_pEngine->m_countryId = 2;
    Candidate gapped = Entry(0, 100, {{u"Gapped [;;;;Land;DEU]"}});
    gapped.m_maskHasGaps = true;
    Candidate required = Entry(1, 101, {{u"Haupt [;;;;Land;DEU]"}});
    required.m_hasRequiredTokens = true;
    required.m_requiredTokenHits = 1;
    Candidate lacking = Entry(2, 102, {{u"Haupt [;;;;Land;DEU]"}}); // no required tokens
    Candidate wrongWord = Entry(3, 103, {{u"Neben [;;;;Land;DEU]"}});
    wrongWord.m_hasRequiredTokens = true;
    wrongWord.m_requiredTokenHits = 1;
    // Name and required tokens would pass; the country AUT against the current DEU is what removes
    // this one.
    Candidate austria = Entry(4, 104, {{u"Haupt [;;;;Land;AUT]"}});
    austria.m_hasRequiredTokens = true;
    Candidate street = Entry(5, 105, {{u"Hauptstr [Mitte;;;;Land;DEU]", 255}});
    street.m_hasRequiredTokens = true;
    // The component "Altstadt" is gone from the expected name, "Haupt [;Graz;;;Land;DEU]", and the
    // partial hit comes back as a fuzzy match of 1.
    Candidate part = Entry(6, 106, {{u"Haupt [Altstadt;Graz;;;Land;DEU]", 8}});
    part.m_hasRequiredTokens = true;
    part.m_partialHit = true;
    Fill(m_pResults->m_pq[0], {gapped, required, lacking, wrongWord, austria, street, part});
    m_pResults->m_hitMaskShapes = 3;
    m_pResults->m_flushFlags = 1;
    ASSERT_TRUE(Localities());
    std::vector<std::u16string> names;
    std::vector<int32> distances;
    for (TLocationData& r : m_pOut->m_locations) {
        names.push_back(r.m_Name.GetString());
        distances.push_back(r.m_distance);
    }
    // Sorted by the address order of the stage afterwards; the queue position is the distance.
    std::vector<std::u16string> want = {u"Haupt [;;;;Land;DEU]", u"Hauptstr [Mitte;;;;Land;DEU]",
                                        u"Haupt [;Graz;;;Land;DEU]"};
    // Both lists are sorted before the comparison, so the check covers which records are listed
    // and does not depend on the order the stage gives them.
    std::vector<std::u16string> sortedNames = names, sortedWant = want;
    std::sort(sortedNames.begin(), sortedNames.end());
    std::sort(sortedWant.begin(), sortedWant.end());
    EXPECT_EQ(sortedNames, sortedWant);
    for (TLocationData& r : m_pOut->m_locations) {
        const std::u16string n = r.m_Name.GetString();
        if (n == want[0]) {
            // Position 0 was filtered out, yet this record keeps distance 1: the number is the
            // place in the queue, not the place in the finished list.
            EXPECT_EQ(r.m_distance, 1);
            EXPECT_EQ(sresult::RecordId(r), 101u); // the hash lookup's id
        } else if (n == want[1]) {
            EXPECT_EQ(r.m_distance, 5);
            EXPECT_EQ(sresult::Rank(r), 50);
        } else {
            EXPECT_EQ(r.m_distance, 6);
            EXPECT_EQ(sresult::FuzzyMatch(r), 1);
        }
    }
    // The gapped candidate is read only when contiguous ones are absent.
    m_pOut->m_locations.clear();
    // With the shapes at 2, the flush flags at 0 and no country 2 set, the same gapped record is
    // listed, although it has no required tokens and its name does not contain "haupt".
    m_pResults->m_hitMaskShapes = 2;
    m_pResults->m_flushFlags = 0;
    m_pEngine->m_countryId = -1;
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Gapped [;;;;Land;DEU]"}})});
    // The flag is set on the queued candidate itself, since the one returned by Entry was a
    // temporary passed straight to Fill.
    m_pResults->m_pq[0][0].m_maskHasGaps = true;
    ASSERT_TRUE(Localities());
    EXPECT_EQ(m_pOut->m_locations.size(), 1u);
}

TEST_F(LocalitiesTest, NoCountryFilterForHouses)
{
    // The street lies in AUT while the current country is DEU: its houses are listed all the same.
    m_pEngine->m_countryId = 2;
    // This flag selects the house-number stage. In CandidatesFilteredBeforeTheyAreListed, with a
    // current country of 2, a record in AUT is dropped; here it has to survive.
    m_pEngine->m_objectClasses = 0x4000;
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Haupt [;;;;Land;AUT]", 255}})});
    m_pResults->AddHn(const_cast<char16_t*>(u"12"), 0, 12, pz::Vec2<int>(0, 0), 0, 0, 0);
    ASSERT_TRUE(Localities());
    // The pending house is used up by the run: it leaves m_houses and shows as the prefix "<12> "
    // on the name of its street.
    EXPECT_TRUE(m_pResults->m_houses.empty());
    ASSERT_EQ(m_pOut->m_locations.size(), 1u);
    EXPECT_EQ(std::u16string(m_pOut->m_locations[0].m_Name.GetString()), u"<12> Haupt [;;;;Land;AUT]");
}

TEST_F(LocalitiesTest, StreetFilterFailureEmptiesThePendingHouses)
{
    m_pEngine->m_objectClasses = 0x4000;
    m_pInfo->m_input.m_detailLevels = 0x10;
    m_pInfo->m_input.m_text.SetString(u"12\rHaupt");
    // The street is called "Neben" while the input asks for "Haupt", so the street filter leaves
    // nothing for house 12 to belong to.
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Neben [;;;;Land;AUT]", 255}})});
    m_pResults->AddHn(const_cast<char16_t*>(u"12"), 0, 12, pz::Vec2<int>(0, 0), 0, 0, 0);
    // An empty outcome is still a success. The pending house must go as well, or it would still be
    // waiting when the next run starts.
    ASSERT_TRUE(Localities());
    EXPECT_TRUE(m_pResults->m_houses.empty());
    EXPECT_TRUE(m_pOut->m_locations.empty());
}

TEST_F(LocalitiesTest, LimitCutsTheListAndSetsTheOverflow)
{
    struct Case {
        uint16 limit;
        uint32 found;
        size_t kept;
        bool overflow;
    };
    // The overflow is set only when something is cut: 8 found with a limit of 8 leaves it false. A
    // limit of 0 does not mean unlimited; it keeps nothing and reports overflow for the 3 found.
    const Case cases[] = {{5, 8, 5, true}, {8, 8, 8, false}, {0, 3, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " of " + std::to_string(c.found));
        m_pOut->m_locations.clear();
        // Reset by hand, because the first case leaves it true and the second expects false.
        m_pResults->m_queueOverflow = false;
        m_pEngine->m_maxResults = c.limit;
        std::vector<Candidate> q;
        for (uint32 i = 0; i < c.found; ++i)
            q.push_back(Entry(i, 100 + i, {{u"Ort" + std::u16string(1, char16_t(u'A' + i)) + u" [;;;;Land;AUT]"}}));
        Fill(m_pResults->m_pq[0], q);
        ASSERT_TRUE(Localities());
        EXPECT_EQ(m_pOut->m_locations.size(), c.kept);
        // The count is taken before the cut: with a limit of 5 it is still 8 while the list holds
        // 5.
        EXPECT_EQ(m_pResults->m_localityCount, c.found);
        EXPECT_EQ(m_pResults->m_queueOverflow, c.overflow);
    }
}

TEST_F(LocalitiesTest, CountryAndStateLevelsAreDecorated)
{
    // Bits 0x1 and 0x2 both ask for the decoration, but only 0x2 sets the state level. So 0x1
    // decorates without it, 0x3 decorates with it, and 0x4 and 0x8 do neither.
    for (uint16 detail : {uint16(0x1), uint16(0x2), uint16(0x3), uint16(0x4), uint16(0x8)}) {
        SCOPED_TRACE(detail);
        m_Trail.clear();
        m_pInfo->m_input.m_detailLevels = detail;
        Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Ort [;;;;Land;AUT]"}})});
        ASSERT_TRUE(Localities());
        EXPECT_EQ(Has("DecorateInfoForAddressSearchResults"), (detail & 0x3) != 0);
        EXPECT_EQ(m_pMaps->m_stateLevel, (detail & 0x2) != 0);
        m_pOut->m_locations.clear();
    }
}

TEST_F(LocalitiesTest, FailuresAndAbort)
{
    // A failed hash lookup or record read ends the reading; what was appended stays.
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"A [;;;;Land;AUT]"}}), C(1)});
    // Candidate 1 was made by C alone, so no id is registered for it and its hash lookup fails
    // after record 100 has been appended.
    EXPECT_FALSE(Localities());
    EXPECT_EQ(m_pOut->m_locations.size(), 1u);
    m_pOut->m_locations.clear();
    // The id is registered and its records are then erased, so the lookup succeeds and the record
    // read is what fails.
    Candidate unread = Entry(1, 555, {});
    m_pMaps->m_records.erase({0, 555});
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"A [;;;;Land;AUT]"}}), unread});
    EXPECT_FALSE(Localities());
    EXPECT_EQ(m_pOut->m_locations.size(), 1u);
    m_pOut->m_locations.clear();

    // An abort after the first record.
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"A [;;;;Land;AUT]"}}), Entry(1, 101, {{u"B [;;;;Land;AUT]"}})});
    // The abort is raised inside the read of record 100. That record is still appended; the abort
    // ends the run before 101 is listed.
    m_pMaps->m_onRead = [this](uint64 id) {
        if (id == 100)
            m_pInfo->Abort();
    };
    EXPECT_FALSE(Localities());
    EXPECT_EQ(m_pEngine->m_error, 11);
    EXPECT_EQ(m_pOut->m_locations.size(), 1u);
}

TEST_F(LocalitiesTest, NameMergePublishesTheGroupWithoutItsMembers)
{
    // Two streets of one name in one place: the join folds them into one group record and drops
    // both; the dropped ones must not reach the list.
    m_pEngine->m_objectClasses = 0x2;
    // The two streets differ only in the last value of the second record, so name and place give
    // the join no reason to keep them apart.
    Fill(m_pResults->m_pq[0], {Entry(0, 100, {{u"Hauptstr [Mitte;Graz;;;Land;AUT]", 255}}),
                               Entry(1, 101, {{u"Hauptstr [Mitte;Graz;;;Land;AUT]", 255, 0, 0, 50}})});
    ASSERT_TRUE(Localities());
    ASSERT_EQ(m_pOut->m_locations.size(), 1u);
    // Rank 120 marks a record that was merged away, so the one listed entry must be the group and
    // not one of its two members.
    EXPECT_NE(sresult::Rank(m_pOut->m_locations[0]), 120);
}

// ---- the country list ----

class CountriesTest : public LocalitiesTest {
protected:
    void SetUp() override
    {
        // The base set-up creates m_Map, whose language object receives the name source at the end
        // of this function.
        LocalitiesTest::SetUp();
        resourcewriter::TCountries resource = qortest::SampleCountries();
        for (resourcewriter::TCountry& c : resource.countries) {
            // The value is 1/2048, which a float holds exactly, so the product ends in exactly one
            // half and shows the rounding: 1562.5 becomes 1563 and -1562.5 becomes -1563.
            if (c.iso3 == "AUT")
                c.referencePoint = std::make_pair(-0.00048828125f, 0.00048828125f); // x 3.2e6: -1562.5, 1562.5
            if (c.iso3 == "FRA")
                c.referencePoint = std::make_pair(2.5f, 46.0f);
        }
        // One file per process: the cases of this fixture run side by side.
        m_Path = testing::TempDir() + "sres_countries-" + std::to_string(::getpid()) + ".proto";
        qortest::WriteCountriesFile(m_Path, resource);
        m_Countries = CCountryDataResource::CreateInstance(
            pz::StringW(m_Path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_Countries);
        m_Map->Language().m_pCountryNames = &m_Names;
    }
    void TearDown() override
    {
        // Taken down in reverse: the language lets go of m_Names first, the resource is released
        // before its file is removed, and the base comes last because it destroys the map used on
        // this line.
        m_Map->Language().m_pCountryNames = nullptr;
        m_Countries.reset();
        std::remove(m_Path.c_str());
        LocalitiesTest::TearDown();
    }
    // Loads every code but those in m_Refuse; the loaded tokens are the names lowered.
    class Names : public qortest::CountryNameSource {
    public:
        // The call is logged before the refusal is decided, so m_Loads also holds refused codes. A
        // code is refused when it occurs anywhere in m_Refuse.
        bool LoadCountryNameTokens(const char* iso) override
        {
            m_Loads.push_back(iso);
            return m_Refuse.find(iso) == std::string::npos;
        }
        uint32 GetLoadedCountriesCount() const override { return 3; }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "germ" matches "germany", "many" does not.
        bool CheckPartialMatch(uint32 index, const pz::StringW& word) const override
        {
            static const char16_t* kTokens[] = {u"austria", u"germany", u"france"};
            return index < 3 && std::u16string(kTokens[index]).rfind(word.GetString(), 0) == 0;
        }
        // The index order is that of the tokens in CheckPartialMatch; index 1 is "germany" there
        // and DEU here. Beyond the last index the output is left as it was.
        bool GetCountryIsoCode(pz::StringW& out, uint32 index) const override
        {
            static const char16_t* kIso[] = {u"AUT", u"DEU", u"FRA"};
            if (index >= 3)
                return false;
            out = kIso[index];
            return true;
        }
        std::vector<std::string> m_Loads;
        std::string m_Refuse;
    };
    std::vector<std::u16string> ListNames()
    {
        std::vector<std::u16string> out;
        for (TLocationData& r : m_pOut->m_locations)
            out.push_back(r.m_Name.GetString());
        std::sort(out.begin(), out.end());
        return out;
    }

    Names m_Names;
    std::string m_Path;
    pz::shared_ptr<CCountryDataResource> m_Countries;
};

TEST_F(CountriesTest, WithoutTokensEveryValidCountry)
{
    m_pEngine->m_position = pz::Vec2<int>(0, 0);
    ASSERT_TRUE(m_pResults->FillCountries(m_pOut.get(), false));
    EXPECT_EQ(ListNames(), std::vector<std::u16string>({u"Austria [AUT]", u"France [FRA]", u"Germany [DEU]"}));
    // With no query tokens there is nothing to compare, so no name tokens are loaded at all.
    EXPECT_TRUE(m_Names.m_Loads.empty());
    for (TLocationData& r : m_pOut->m_locations) {
        SCOPED_TRACE(pz::StringA(r.m_Name).GetPtr());
        EXPECT_EQ(sresult::Type(r), 101);
        EXPECT_EQ(sresult::SubCategory(r) & 0xFF, 0);
        EXPECT_EQ(int(r.m_streetSide), 0);
        EXPECT_EQ(r.m_distance, int32(CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), r.m_Pos)));
        const std::u16string n = r.m_Name.GetString();
        if (n == u"Austria [AUT]") {
            EXPECT_EQ(r.m_Pos, pz::Vec2<int>(-1563, 1563)); // half away from zero
            EXPECT_EQ(sresult::AdminCode(r), 1u);
            EXPECT_EQ(sresult::Category(r), 0);
        } else if (n == u"Germany [DEU]") {
            // The reference point of DEU is the one from the sample resource: 33,600,000 /
            // 3,200,000 is 10.5 and 164,000,000 / 3,200,000 is 51.25.
            EXPECT_EQ(r.m_Pos, pz::Vec2<int>(33600000, 164000000)); // 10.5, 51.25
            EXPECT_EQ(sresult::AdminCode(r), 2u);
            EXPECT_EQ(sresult::Category(r), 1); // the reader's fifth value is not 0
        } else {
            EXPECT_EQ(r.m_Pos, pz::Vec2<int>(8000000, 147200000));
            EXPECT_EQ(sresult::AdminCode(r), 3u);
        }
    }
}

TEST_F(CountriesTest, ByNameOrByCode)
{
    struct Case {
        const char* name;
        std::u16string token;
        bool codeMode;
        std::vector<std::u16string> listed;
    };
    // The mode decides what a token is held against. "france" is a name and finds nothing as a
    // code, while "germ" is enough as the start of a name. Finding nothing still returns true.
    const Case cases[] = {
        {"name", u"germ", false, {u"Germany [DEU]"}},
        {"name, nothing", u"spain", false, {}},
        {"code", u"fra", true, {u"France [FRA]"}},
        {"code, a name", u"france", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pOut->m_locations.clear();
        m_Names.m_Loads.clear();
        Tokens({{c.token, 0}});
        ASSERT_TRUE(m_pResults->FillCountries(m_pOut.get(), c.codeMode));
        EXPECT_EQ(ListNames(), c.listed);
        // Name matching loads the tokens of the three valid countries, even when no name matches
        // in the end; code matching loads none.
        EXPECT_EQ(m_Names.m_Loads.size(), c.codeMode ? 0u : 3u);
    }
}

TEST_F(CountriesTest, NameTokensThatCannotBeLoaded)
{
    Tokens({{u"austria", 0}});
    // AUT has been listed when the load for DEU fails. The function then stops with error 10, so
    // France does not appear either.
    m_Names.m_Refuse = "DEU";
    EXPECT_FALSE(m_pResults->FillCountries(m_pOut.get(), false));
    EXPECT_EQ(m_pEngine->m_error, 10);
    EXPECT_EQ(ListNames(), std::vector<std::u16string>({u"Austria [AUT]"})); // appended before
}

TEST_F(CountriesTest, ListThatCannotGrow)
{
    // The list grows by blocks: some count of records before makes an append allocate.
    bool refused = false;
    // Each round starts with one more record already in the list, until a round is reached in
    // which an append needs a new block and is refused.
    for (uint32 before = 0; before < 64 && !refused; ++before) {
        m_pOut->m_locations.clear();
        for (uint32 i = 0; i < before; ++i)
            m_pOut->m_locations.push_back(TLocationData());
        m_pEngine->m_error = 0;
        bool filled = false;
        {
            // Refusals are limited to requests of at least 1024 bytes and to this inner scope, so
            // the checks after it can allocate again.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1024));
            filled = m_pResults->FillCountries(m_pOut.get(), false);
        }
        if (filled)
            continue;
        refused = true;
        EXPECT_EQ(m_pEngine->m_error, 13);
        EXPECT_FALSE(m_pOut->m_locations.is_alloc_failed()) << "the failure flag is cleared";
    }
    // Without this check the test would pass having tested nothing, if no append in the 64 rounds
    // had needed memory.
    EXPECT_TRUE(refused);
}

} // namespace
