/*
 * Checks how CCountryDataResource reads a country file, how its shared instance comes and goes,
 * and what its handles answer when they are empty. Many tests build a TCountries in memory, let
 * Load write it to a scratch folder and create the resource from it, then compare the getters with
 * the values written; expected image offsets are worked out from the same TCountries. The current
 * instance, the create callback and the application variant outlive a single fixture, so TearDown
 * undoes them. Assertions raised by the tested code are counted through a captured log, which has
 * to be opened before the call it watches.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>
#include <Platform/IO/BinFile.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/BlobData.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace CountryDataResource_test {

using resourcewriter::TCountries;
using resourcewriter::TCountry;
using resourcewriter::TCountryShield;

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

std::string Text(const pz::StringA& s) { return s.GetString(); }

// Takes ints so that values above 0x7F can stand in braces without a narrowing error where char is
// signed. Zero bytes are kept: Bytes({0x28, 0x00}) has size 2.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out += char(b);
    return out;
}

// The images section's payload length of a written resource.
uint32_t ImagesLength(const TCountries& r) { return resourcewriter::CountryImageOffset(r, uint32_t(r.images.size())); }

// Where the images section's payload starts in the file (it is written last, before the end key).
uint32_t ImagesBase(const TCountries& r) { return uint32_t(resourcewriter::WriteCountries(r).size()) - 1 - ImagesLength(r); }

size_t AssertionCount(const qortest::ScopedCaptureLog& log, const std::string& text)
{
    size_t n = 0;
    // The text is compared whole with what follows the first '|' of a log line, so a "||" inside
    // an asserted expression does no harm. A line with no '|' is compared from its start, because
    // npos + 1 wraps to 0.
    for (const std::string& line : qortest::AssertionLines(log))
        n += line.substr(line.find('|') + 1) == text;
    return n;
}

bool HasAssertion(const qortest::ScopedCaptureLog& log, const std::string& text) { return AssertionCount(log, text) > 0; }

// Holds one resource and the file it came from. The shared slot of CCountryDataResource does not
// own its instance, so m_pResource is what keeps it current: once it is reset, GetInstance answers
// nothing unless another owner or a callback is left.
class CountryDataResourceTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The callback goes first because several tests register lambdas that capture locals by
        // reference, and those locals are gone once the test body has returned. Called later, such
        // a lambda would write to a dead counter.
        CCountryDataResource::RemoveCreateCallback();
        m_pResource.reset();
        pz::TAppVariant::SetAppVariant(m_SavedVariant);
        qortest::PlatformTest::TearDown();
    }
    // Written to the scratch folder and loaded in language.
    pz::shared_ptr<CCountryDataResource> Load(const TCountries& r, const char* language = "eng",
                                              const char* name = "Countries.proto")
    {
        m_Path = m_Scratch / name;
        qortest::WriteCountriesFile(m_Path, r);
        // Passing false asks for a fresh read, so a second Load in one test gives a new object
        // even while the first is live. The fixture lets go of the former instance only in this
        // assignment, after the new load has ended; a failed load leaves m_pResource null.
        m_pResource = CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code(language), false);
        return m_pResource;
    }
    // Dereferences m_pResource without a test, so a caller first has to make sure that the load
    // succeeded, as the ASSERT_TRUE around Load does.
    CCountryData Country(const char* code) const { return m_pResource->GetCountryDataByIso3Code(TIso3(code)); }

    qortest::FileScratch m_Scratch;
    std::string m_Path;
    pz::shared_ptr<CCountryDataResource> m_pResource;
    const uint32 m_SavedVariant = pz::TAppVariant::GetAppVariant();
};

// ---- The file ----

TEST_F(CountryDataResourceTest, GoldenBytesBothWays)
{
    // The file's bytes are spelled out by hand and used both ways: the writer must give them and
    // the reader must take them. In a round trip alone, a mistake made alike on both sides would
    // pass unseen.
    TCountries r;
    r.withImages = false;
    TCountry abw;
    abw.iso3 = "ABW";
    EXPECT_EQ(resourcewriter::WriteCountryRecord(abw, r), Bytes({0x0A, 0x03, 0x41, 0x42, 0x57}));
    TCountry zzz;
    zzz.iso3 = "ZZZ";
    TCountryShield twoLines, prefixDrawn, noPrefix;
    twoLines.allowTwoLines = 1;
    prefixDrawn.usePrefix = 1;
    noPrefix.usePrefix = 0;
    // The flags are written zigzag style, so 1 comes out as 2 and 0 stays 0. A key is the field
    // number times 8 plus the wire type: 0x20 is field 4 as a var-int, 0x28 is field 5.
    EXPECT_EQ(resourcewriter::WriteCountryShield(twoLines, r), Bytes({0x20, 0x02}));
    EXPECT_EQ(resourcewriter::WriteCountryShield(noPrefix, r), Bytes({0x28, 0x00}));
    // In the file the last two carry types 2 and 3, so that each is read back on its own.
    prefixDrawn.type = 2;
    noPrefix.type = 3;
    zzz.shields = {twoLines, prefixDrawn, noPrefix};
    r.countries = {abw, zzz};
    // An empty translations stream deflates to 03 00.
    const std::string golden = "cdrs" + Bytes({0x03, 0x0A, 0x05, 0x0A, 0x03, 0x41, 0x42, 0x57,                   //
                                               0x0A, 0x15, 0x0A, 0x03, 0x5A, 0x5A, 0x5A, 0x4A, 0x02, 0x20, 0x02, //
                                               0x4A, 0x04, 0x08, 0x02, 0x28, 0x02,                               //
                                               0x4A, 0x04, 0x08, 0x03, 0x28, 0x00,                               //
                                               0x12, 0x02, 0x03, 0x00, 0x04});
    // After the four signature bytes, 0x03 opens the group and the final 0x04 closes it. Each
    // outer 0x0A starts a country, followed by its length: 0x15 is 21, made of 5 bytes for the
    // code, 4 for the first shield and 6 for each of the other two. 0x12 starts the two bytes of
    // the translations stream, and no images section follows because withImages is false.
    ASSERT_EQ(resourcewriter::WriteCountries(r), golden);

    m_Path = m_Scratch / "golden.proto";
    std::ofstream(m_Path, std::ios::binary).write(golden.data(), std::streamsize(golden.size()));
    m_pResource = CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code("eng"), false);
    ASSERT_TRUE(m_pResource);
    ASSERT_EQ(m_pResource->GetCountriesCount(), 2u);
    EXPECT_EQ(std::string(Country("ABW").GetIso3Code().GetText()), "ABW");
    const CCountryData::Shield first = Country("ZZZ").GetShield(0);
    ASSERT_TRUE(first.IsValid());
    EXPECT_TRUE(first.AllowTextOnTwoLines());
    EXPECT_FALSE(first.UsePrefix());
    EXPECT_TRUE(Country("ZZZ").GetShield(2).UsePrefix()) << "28 02";
    EXPECT_FALSE(Country("ZZZ").GetShield(3).UsePrefix()) << "28 00";
    EXPECT_FALSE(Country("ZZZ").GetShield(3).AllowTextOnTwoLines());
    // The default shield is the first of type 0.
    EXPECT_TRUE(m_pResource->GetDefaultShield().AllowTextOnTwoLines());
}

TEST_F(CountryDataResourceTest, RecordsReadWithDefaultsVariantsAndAbsoluteOffsets)
{
    TCountries r = qortest::SampleCountries();
    r.countries[2].flag.reset(); // DJI: no field 8
    r.countries[2].leftDrive = 256; // field 10 as 50 80 02: its low byte is 0
    // Taken after the edits above, since image offsets are absolute in the file: dropping a flag
    // and writing a longer var-int both move the start of the images.
    const uint32_t base = ImagesBase(r);
    for (uint32 variant : {0u, 0x12345671u}) {
        SCOPED_TRACE(variant);
        pz::TAppVariant::SetAppVariant(variant);
        ASSERT_TRUE(Load(r));
        ASSERT_EQ(m_pResource->GetCountriesCount(), 6u);
        // Only the low four bits of the variant choose: 0x12345671 & 0xF is 1, which gives DEU the
        // native name "D1" and image 2, while variant 0 gives "Deutschland" and image 0.
        const bool one = (variant & 0xF) == 1;
        const CCountryData deu = Country("DEU");
        EXPECT_EQ(Text(deu.GetNativeName()), one ? "D1" : "Deutschland");
        EXPECT_EQ(deu.GetFlag().GetUuid() & 0xFFFFFFFFu, base + resourcewriter::CountryImageOffset(r, one ? 2 : 0));
        EXPECT_EQ(std::string(deu.GetIso2Code().GetText()), "DE");
        EXPECT_EQ(Text(deu.GetAddressFormat()), "<Street>?<Number>!<Zip Code>~<CITY>!<COUNTRY>");
        EXPECT_EQ(deu.GetReferencePoint().x, 10.5);
        EXPECT_EQ(deu.GetReferencePoint().y, 51.25);
        const pz::rectd bounds = deu.GetBoundingRectangle();
        EXPECT_EQ(std::vector<double>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
                  std::vector<double>({5.5, 47.25, 15.0, 55.0}));
        CCountryData copy = deu;
        ASSERT_EQ(copy.GetWikiLanguages()->size(), 2u);
        EXPECT_EQ(Text((*copy.GetWikiLanguages())[1]), "hsb");
        EXPECT_EQ(Text((*copy.GetOfficialLanguages())[0]), "deu");
        // Field 10 as 0 and as 1.
        EXPECT_FALSE(deu.GetLeftDriveSide());
        EXPECT_TRUE(Country("GBR").GetLeftDriveSide());

        // DJI follows DEU: nothing of DEU's record stays behind.
        const CCountryData dji = Country("DJI");
        EXPECT_EQ(dji.GetFlag().GetUuid() & 0xFFFFFFFFu, base) << "no field 8: the first image";
        EXPECT_EQ(Text(dji.GetAddressFormat()), "");
        EXPECT_EQ(std::string(dji.GetIso2Code().GetText()), "");
        EXPECT_EQ(dji.GetReferencePoint().x, 0.0);
        EXPECT_EQ(dji.GetBoundingRectangle().bottom, 0.0);
        EXPECT_FALSE(dji.GetLeftDriveSide()) << "field 10 as 256";
        EXPECT_FALSE(dji.GetShield(3).IsValid());
        CCountryData djiCopy = dji;
        EXPECT_TRUE(djiCopy.GetWikiLanguages()->empty());
    }
}

TEST_F(CountryDataResourceTest, ShieldsInFileOrderWithTheirValues)
{
    TCountries r = qortest::SampleCountries();
    TCountryShield bare; // only a type, after a shield with a text rectangle
    bare.type = 5;
    r.countries[1].shields.push_back(bare);
    ASSERT_TRUE(Load(r));
    const uint32_t base = ImagesBase(r);
    const CCountryData::Shield autobahn = Country("DEU").GetShield(3);
    ASSERT_TRUE(autobahn.IsValid());
    EXPECT_EQ(autobahn.GetType(), 3u);
    EXPECT_EQ(autobahn.GetRoutePriority(), 1u);
    EXPECT_EQ(autobahn.GetRoadCodeImportance(), 4u);
    EXPECT_EQ(autobahn.GetTextColor(), 0xFF102030u);
    EXPECT_EQ(autobahn.GetSignpostBackgroundColor(), 0xFF0000FFu);
    EXPECT_EQ(autobahn.GetSignpostTextColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(autobahn.UsePrefix()) << "field 5 written as the var-int 2";
    EXPECT_FALSE(autobahn.UseSuffix());
    EXPECT_TRUE(autobahn.AllowTextOnTwoLines());
    const rectf& text = autobahn.GetTextRectangle();
    EXPECT_EQ(std::vector<float>({text.left, text.top, text.right, text.bottom}),
              std::vector<float>({0.25f, 0.125f, 0.75f, 0.875f}));
    EXPECT_EQ(autobahn.GetShield().GetUuid() & 0xFFFFFFFFu, base + resourcewriter::CountryImageOffset(r, 2));
    // DEU is found but has no shield of type 8. This getter then answers an empty handle and does
    // not fall back to the default, unlike GetShieldForCountry.
    EXPECT_FALSE(Country("DEU").GetShield(8).IsValid());
    // Each shield record starts from zero: nothing of the autobahn shield before it stays.
    const CCountryData::Shield next = Country("DEU").GetShield(1);
    ASSERT_TRUE(next.IsValid());
    EXPECT_FALSE(next.UsePrefix());
    EXPECT_FALSE(next.AllowTextOnTwoLines());
    EXPECT_EQ(next.GetSignpostBackgroundColor(), 0u);
    EXPECT_EQ(next.GetSignpostTextColor(), 0u);
    EXPECT_EQ(next.GetRoadCodeImportance(), 0u);
    EXPECT_EQ(next.GetRoutePriority(), 2u);
    const CCountryData::Shield last = Country("DEU").GetShield(5);
    ASSERT_TRUE(last.IsValid());
    const rectf& none = last.GetTextRectangle();
    EXPECT_EQ(std::vector<float>({none.left, none.top, none.right, none.bottom}), std::vector<float>(4, 0.0f));
    EXPECT_EQ(last.GetTextColor(), 0u);
    EXPECT_EQ(last.GetRoutePriority(), 0u);
    // AUT has two shields of type 1: the first in file order answers.
    EXPECT_EQ(Country("AUT").GetShield(1).GetRoutePriority(), 10u);
    EXPECT_EQ(Country("AUT").GetShield(3).GetRoutePriority(), 12u);
    EXPECT_FALSE(Country("GBR").GetShield(0).IsValid());
}

TEST_F(CountryDataResourceTest, BadCodesAreAssertedAndTheRecordsKept)
{
    const std::string kOrder = "m_Countries.empty() || m_Countries.back()->GetIso3Code() < countryData->GetIso3Code()";
    // The wrong length is asserted twice: by the record and by the names pass, which packs the
    // code it left empty. Every record has an alpha-2, so no other "false" is logged.
    const struct {
        const char* name;
        std::vector<const char*> codes;
        size_t lengthAssertions, orderAssertions;
    } rows[] = {
        {"two letters", {"AUT", "AB", "ZZZ"}, 2, 1}, // its empty code follows "AUT"
        {"four letters", {"AUTS", "DEU", "ZZZ"}, 2, 0},
        {"out of order", {"DEU", "AUT", "ZZZ"}, 0, 1},
        {"repeated", {"AUT", "AUT", "ZZZ"}, 0, 1},
    };
    // How the order counts come about: "AB" is read as an empty code, which does not sort after
    // "AUT", so one assertion; "ZZZ" after it is fine. "AUTS" is empty too, but it has no
    // predecessor and "DEU" sorts after it, so none. A repeated "AUT" counts because the order
    // must be strict.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TCountries r = qortest::SampleCountries();
        r.countries.resize(3);
        r.countries[2].iso2 = "DJ";
        for (size_t k = 0; k < 3; ++k)
            r.countries[k].iso3 = row.codes[k];
        for (auto& language : r.languages)
            language.names.resize(3);
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(Load(r));
        EXPECT_EQ(m_pResource->GetCountriesCount(), 3u);
        EXPECT_EQ(AssertionCount(log, "false"), row.lengthAssertions);
        EXPECT_EQ(AssertionCount(log, kOrder), row.orderAssertions);
    }
    // The code of the wrong length stays empty.
    TCountries r = qortest::SampleCountries();
    r.countries[0].iso3 = "AB";
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(Load(r));
    EXPECT_EQ(std::string(m_pResource->GetCountryDataByIndex(0).GetIso3Code().GetText()), "");
}

TEST_F(CountryDataResourceTest, UnreadableFilesLoadNothing)
{
    const std::string good = resourcewriter::WriteCountries(qortest::SampleCountries());
    std::string wrongSignature = good;
    // Index 3 is the last signature byte. Index 4 is the key 0x03 that opens the group; 0x0A in
    // its place is the key of a country record.
    wrongSignature[3] = 'x';
    std::string badStart = good;
    badStart[4] = 0x0A;
    TCountries cut = qortest::SampleCountries();
    cut.languages[1].namesBlock = std::string("Osterreich\0", 11); // no count byte
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"wrong signature", wrongSignature},
        {"first key no start group", badStart},
        {"group not closed", good.substr(0, good.size() - 1)},
        {"three bytes", good.substr(0, 3)},
        {"names block ends early", resourcewriter::WriteCountries(cut)},
    };
    // In the third row the byte cut off is the closing key 0x04, so the records before it are
    // complete and still nothing may be loaded. The fourth row is shorter than the signature
    // itself.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_Scratch / "bad.proto";
        std::ofstream(path, std::ios::binary).write(row.bytes.data(), std::streamsize(row.bytes.size()));
        EXPECT_FALSE(CCountryDataResource::CreateInstance(pz::StringW(path.c_str()), Code("eng"), false));
        EXPECT_FALSE(CCountryDataResource::GetInstance()) << "no current instance";
    }
    // Reuse is asked for, but with no live instance the call has to turn to the file, and there is
    // none.
    EXPECT_FALSE(CCountryDataResource::CreateInstance(pz::StringW((m_Scratch / "none.proto").c_str()), Code("eng"), true));
}

// The installed ISO 3166 list with the pseudo-countries, names from its German catalogue.
TEST_F(CountryDataResourceTest, TheIsoListLoads)
{
    TCountries r;
    std::string error;
    ASSERT_TRUE(resourcewriter::CountriesFromIsoCodes({qortest::TinyCountryImage(4, 3, 0xFF)}, {{"deu", "de"}}, r, error))
        << error;
    ASSERT_EQ(r.countries.size(), 251u);
    std::set<uint32_t> types;
    for (const TCountry& c : r.countries)
        for (const TCountryShield& s : c.shields)
            types.insert(*s.type);
    EXPECT_EQ(types.size(), 10u) << "shield types 0 to 9";
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(Load(r, "deu"));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
    ASSERT_EQ(m_pResource->GetCountriesCount(), 251u);
    EXPECT_EQ(std::string(m_pResource->GetCountryDataByIndex(0).GetIso3Code().GetText()), "ABW");
    EXPECT_EQ(std::string(m_pResource->GetCountryDataByIndex(250).GetIso3Code().GetText()), "ZZZ");
    EXPECT_TRUE(Country("WWW").IsValid());
    // GetName follows the language loaded, GetNativeName the text stored in the record. The ISO
    // list supplies that text in English, so for DEU the two look swapped.
    EXPECT_EQ(Text(Country("DEU").GetName()), "Deutschland");
    EXPECT_EQ(Text(Country("DEU").GetNativeName()), "Germany");
    EXPECT_FALSE(Country("DEF").IsValid());
    EXPECT_TRUE(m_pResource->GetDefaultShield().IsValid());
    EXPECT_EQ(m_pResource->GetDefaultFlag().GetSize().width, 4);
}

// ---- The shared instance ----

TEST_F(CountryDataResourceTest, CreateWithReuseReturnsTheLiveInstance)
{
    ASSERT_TRUE(Load(qortest::SampleCountries()));
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), m_pResource.get());
    // Nothing is read: the file is gone.
    std::remove(m_Path.c_str());
    EXPECT_EQ(CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code("eng"), true).get(),
              m_pResource.get());
    // m_pResource still owns the old object here; a forced read that fails clears the current
    // instance all the same.
    EXPECT_FALSE(CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code("eng"), false));
    EXPECT_FALSE(CCountryDataResource::GetInstance()) << "a failed load leaves no current instance";
}

TEST_F(CountryDataResourceTest, GetInstanceCallsTheCallbackWhenNoneIsLive)
{
    const std::string path = m_Scratch / "Countries.proto";
    qortest::WriteCountriesFile(path, qortest::SampleCountries());
    pz::shared_ptr<CCountryDataResource> held;
    int calls = 0;
    CCountryDataResource::SetCreateCallback([&]() {
        ++calls;
        held = CCountryDataResource::CreateInstance(pz::StringW(path.c_str()), Code("eng"), true);
        return held;
    });
    const pz::shared_ptr<CCountryDataResource> first = CCountryDataResource::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), first.get());
    EXPECT_EQ(calls, 1) << "the live instance answers";
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryName(TIso3("FRA"))), "France");

    // A failed load inside the callback empties it: later calls find nothing.
    CCountryDataResource::SetCreateCallback([&]() {
        ++calls;
        return CCountryDataResource::CreateInstance(pz::StringW((m_Scratch / "none").c_str()), Code("eng"), false);
    });
    // The variables held and first still own the live instance, and GetInstance would go on
    // answering with it. Setting an empty pointer detaches it but leaves the callback in place.
    // The next GetInstance therefore asks the callback, calls goes from 1 to 2, the load fails,
    // and the GetInstance after that has no callback left to ask.
    CCountryDataResource::SetInstance(pz::shared_ptr<CCountryDataResource>());
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 2);
}

TEST_F(CountryDataResourceTest, ReleasingAnOldInstanceKeepsTheNewOne)
{
    ASSERT_TRUE(Load(qortest::SampleCountries()));
    pz::shared_ptr<CCountryDataResource> old = m_pResource;
    ASSERT_TRUE(Load(qortest::SampleCountries(), "eng", "second.proto"));
    ASSERT_NE(old.get(), m_pResource.get());
    int calls = 0;
    CCountryDataResource::SetCreateCallback([&calls]() {
        ++calls;
        return pz::shared_ptr<CCountryDataResource>();
    });
    // This releases the replaced instance. Its end may clear the shared state only if it is itself
    // the current instance; otherwise it would take the new instance and the callback down with
    // it.
    old.reset();
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), m_pResource.get());
    // The callback is still registered: with no current instance, GetInstance asks it.
    CCountryDataResource::SetInstance(pz::shared_ptr<CCountryDataResource>());
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 1);
    // Made current again so that the reset below releases the current instance, the case in which
    // the callback has to go as well. With calls back at 0, a callback still registered would show
    // as 1.
    CCountryDataResource::SetInstance(m_pResource);
    calls = 0;
    m_pResource.reset();
    // The last one going empties both.
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 0);
}

// The owner's callback stores what CreateInstance gives: a failed reload replaces the live
// instance by nothing and empties the callback, though an older instance is still held.
TEST_F(CountryDataResourceTest, AFailedLoadEmptiesTheCallback)
{
    ASSERT_TRUE(Load(qortest::SampleCountries()));
    int calls = 0;
    CCountryDataResource::SetCreateCallback([&calls]() {
        ++calls;
        return pz::shared_ptr<CCountryDataResource>();
    });
    EXPECT_FALSE(CCountryDataResource::CreateInstance(pz::StringW((m_Scratch / "none").c_str()), Code("eng"), false));
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    // This callback would give nothing either, so an empty GetInstance alone proves little. That
    // calls stays at 0 shows the callback was dropped and not merely asked in vain.
    EXPECT_EQ(calls, 0);
}

TEST_F(CountryDataResourceTest, LookupsByCodeAndIndex)
{
    ASSERT_TRUE(Load(qortest::SampleCountries()));
    EXPECT_TRUE(Country("DEU").IsValid());
    EXPECT_FALSE(Country("DEF").IsValid()) << "between DEU and DJI";
    // AAA sorts before the first record and ZZY between GBR and ZZZ, so a search that ends at the
    // nearest record must still compare the code itself.
    EXPECT_FALSE(Country("AAA").IsValid());
    EXPECT_FALSE(Country("ZZY").IsValid());
    EXPECT_EQ(std::string(Country("ZZZ").GetIso3Code().GetText()), "ZZZ");
    EXPECT_EQ(m_pResource->GetDefaultFlag().GetUuid(), Country("ZZZ").GetFlag().GetUuid());
    const char* const order[] = {"AUT", "DEU", "DJI", "FRA", "GBR", "ZZZ"};
    for (size_t k = 0; k < m_pResource->GetCountriesCount(); ++k)
        EXPECT_EQ(std::string(m_pResource->GetCountryDataByIndex(k).GetIso3Code().GetText()), order[k]);
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_pResource->GetCountryDataByIndex(m_pResource->GetCountriesCount()).IsValid());
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_TRUE(HasAssertion(log, "result.get() != nullptr"));
}

TEST_F(CountryDataResourceTest, ShieldForCountryFallsBackToTheDefault)
{
    ASSERT_TRUE(Load(qortest::SampleCountries()));
    const uint64 zzzShield = Country("ZZZ").GetShield(0).GetShield().GetUuid();
    EXPECT_EQ(CCountryDataResource::GetShieldForCountry(TIso3("DEU"), 3).GetRoutePriority(), 1u);
    const struct {
        const char* code;
        int type;
    } fallbacks[] = {{"GBR", 1}, {"DEU", 8}, {"XYZ", 3}};
    // Three ways to miss: GBR has no shield of type 1, DEU has shields but none of type 8, and XYZ
    // is no country of the file. Each has to end at the type 0 shield of ZZZ and not at an empty
    // handle.
    for (const auto& f : fallbacks) {
        const CCountryData::Shield s = CCountryDataResource::GetShieldForCountry(TIso3(f.code), f.type);
        ASSERT_TRUE(s.IsValid()) << f.code;
        EXPECT_EQ(s.GetType(), 0u) << f.code;
        EXPECT_EQ(s.GetShield().GetUuid(), zzzShield) << f.code;
    }
}

TEST_F(CountryDataResourceTest, LoadersOfTheCurrentInstanceAndTheirDefaults)
{
    const TIso3 deu("DEU");
    // No instance is live and no callback is set, so the static loaders have to answer with
    // defaults. The driving side is asked for GBR because its stored value is true: the same call
    // after loading cannot pass on the default.
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryName(deu)), "");
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryAddressFormat(deu)), "");
    EXPECT_EQ(CCountryDataResource::LoadCountryReferencePoint(deu).x, 0.0);
    EXPECT_EQ(CCountryDataResource::LoadCountryBoundingRectangle(deu).right, 0.0);
    EXPECT_FALSE(CCountryDataResource::GetLeftDriveSide(TIso3("GBR")));
    EXPECT_FALSE(CCountryDataResource::GetShieldForCountry(deu, 3).IsValid());

    ASSERT_TRUE(Load(qortest::SampleCountries()));
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryName(deu)), "Germany");
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryAddressFormat(deu)), "<Street>?<Number>!<Zip Code>~<CITY>!<COUNTRY>");
    EXPECT_EQ(CCountryDataResource::LoadCountryReferencePoint(deu).y, 51.25);
    EXPECT_EQ(CCountryDataResource::LoadCountryBoundingRectangle(deu).right, 15.0);
    EXPECT_TRUE(CCountryDataResource::GetLeftDriveSide(TIso3("GBR")));
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryName(TIso3("XYZ"))), "");

    m_pResource.reset();
    EXPECT_EQ(Text(CCountryDataResource::LoadCountryName(deu)), "");
}

TEST_F(CountryDataResourceTest, ObjectWithoutDataAssertsAndAnswersEmpty)
{
    // A default-constructed object has no data behind it. Six calls must give six log lines, and
    // each line must name the check on m_pImpl, so the missing data is noticed at the entry of the
    // call and not somewhere further in.
    CCountryDataResource empty;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(empty.GetCountriesCount(), 0u);
    EXPECT_FALSE(empty.GetCountryDataByIso3Code(TIso3("DEU")).IsValid());
    EXPECT_FALSE(empty.GetCountryDataByIndex(0).IsValid());
    EXPECT_FALSE(empty.GetDefaultShield().IsValid());
    EXPECT_EQ(empty.GetDefaultFlag().GetUuid(), 0u);
    EXPECT_FALSE(empty.SelectLanguage(Code("deu")));
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    EXPECT_EQ(lines.size(), 6u);
    for (const std::string& line : lines)
        EXPECT_NE(line.find("m_pImpl.get() != nullptr"), std::string::npos) << line;
}

// ---- Records ----

TEST_F(CountryDataResourceTest, IsoCodesCompareByPackedCodeAndSortByText)
{
    // The first letter sits in the lowest byte: D, E and U are 0x44, 0x45 and 0x55, packed as
    // 0x554544. The next value has the same three letters with 0x41 in the top byte, and that
    // alone makes it unequal.
    EXPECT_TRUE(TIso3("DEU") == TIso3(0x554544u));
    EXPECT_FALSE(TIso3("DEU") == TIso3(0x41554544u)) << "equality is by the packed code";
    EXPECT_TRUE(TIso3("ABW") < TIso3("ABX"));
    // As numbers AZZ is 0x5A5A41 and BAA is 0x414142, so comparing packed codes would put BAA
    // first. The order check made on loading uses this operator, so files sorted by text depend on
    // it.
    EXPECT_TRUE(TIso3("AZZ") < TIso3("BAA")) << "the first letter counts most, though it packs lowest";
    EXPECT_FALSE(TIso3("BAA") < TIso3("AZZ"));
    EXPECT_FALSE(TIso3("DEU") < TIso3("DEU"));
}

TEST_F(CountryDataResourceTest, IconsReadTheirImagesLazily)
{
    const TCountries r = qortest::SampleCountries();
    ASSERT_TRUE(Load(r));
    const pz::Icon deu = Country("DEU").GetFlag(), fra = Country("FRA").GetFlag();
    // The id has 60 in its top byte and the absolute file offset of the image in its low 32 bits.
    // Records that point at one image therefore share an id, as DEU and FRA do.
    EXPECT_EQ(deu.GetUuid(), uint64(60) << 56 | (ImagesBase(r) + resourcewriter::CountryImageOffset(r, 0)));
    EXPECT_EQ(deu.GetUuid(), fra.GetUuid()) << "a shared image";
    EXPECT_NE(deu.GetUuid(), Country("AUT").GetFlag().GetUuid());
    EXPECT_EQ(deu.GetSize().width, 16);
    EXPECT_EQ(deu.GetSize().height, 12);

    // A copy outlives the resource; the file stays open for its image source.
    const CCountryData aut = Country("AUT");
    // The size of an AUT icon has not been asked for before the resource is released and the file
    // removed, so the widths below have to come through the file that the icons keep open. This
    // relies on a platform where a removed file stays readable while it is open.
    m_pResource.reset();
    std::remove(m_Path.c_str());
    EXPECT_EQ(Text(aut.GetName()), "Austria");
    EXPECT_EQ(Text(aut.GetNativeName()), "Österreich");
    EXPECT_EQ(aut.GetFlag().GetSize().width, 20);
    EXPECT_EQ(aut.GetShield(3).GetShield().GetSize().width, 20);
    EXPECT_EQ(aut.GetShield(1).GetShield().GetSize().width, 20);
}

// An image source over bytes written to a file.
class ImageSourceTest : public CountryDataResourceTest {
protected:
    // Puts the bytes in a file and reads the one entry at offset. The source is a temporary and
    // the file pointer a local, so the blob handed back must stay usable after both are gone.
    pz::shared_ptr<pz::BlobData> Blob(const std::string& bytes, uint32 offset)
    {
        const std::string path = m_Scratch / "images.bin";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        pz::shared_ptr<pz::BinFile> file = pz::make_shared<pz::BinFile>();
        if (!file->Open(pz::StringW(path.c_str()).GetString(), pz::BinFile::eRead))
            return pz::shared_ptr<pz::BlobData>();
        return TCountryResIconBlobDataSource(offset, file).DoIconGetBlobData();
    }
};

TEST_F(ImageSourceTest, EntriesReadWholeOrNotAtAll)
{
    // Offset 1 skips 0x7F, 0x03 is the length and 0x01 lies behind the entry, so a read from the
    // wrong place or past the length would show in the text.
    const pz::shared_ptr<pz::BlobData> blob = Blob(Bytes({0x7F, 0x03, 'a', 'b', 'c', 0x01}), 1);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->GetType(), pz::BlobData::eBlobCVG);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize()), "abc");
    // A length byte with its top bit set goes on in the next one: 0x80 adds 0 and 0x01 adds 1 *
    // 128, together 128.
    EXPECT_EQ(Blob(Bytes({0x80, 0x01}) + std::string(128, 'x'), 0)->GetSize(), 128u) << "two length bytes";

    const struct {
        const char* name;
        std::string bytes;
        uint32 offset;
    } empty[] = {
        {"no image", Bytes({0x01, 'a'}), TCountryResIconBlobDataSource::kNoImage},
        {"offset past the end", Bytes({0x01, 'a'}), 2},
        {"length past the end", Bytes({0x05, 'a', 'b'}), 0},
        {"length of 4 GB", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}), 0},
        {"length of six bytes", Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 'a'}), 0},
        {"length cut", Bytes({0x80}), 0},
    };
    // Each row must give no blob, not a shortened one. For "no image" the file holds a good entry
    // at 0, so the refusal comes from the offset alone. Offset 2 is the first one past a two-byte
    // file. The length 0xFFFFFFFF plus its own five bytes would wrap to 4 in 32 bits and seem to
    // fit a six-byte file. The six-byte length would decode to 0, but a 32-bit var-int has at most
    // five bytes.
    for (const auto& row : empty)
        EXPECT_FALSE(Blob(row.bytes, row.offset)) << row.name;
}

TEST_F(CountryDataResourceTest, EmptyHandlesAssertAndAnswerDefaults)
{
    CCountryData none;
    CCountryData::Shield noShield;
    CountryNameTranslationsTokens noTokens;
    EXPECT_FALSE(none.IsValid());
    const struct {
        const char* name;
        std::function<bool()> call; // true when the answer is the default
        const char* assertion;      // null: nothing logged
    } rows[] = {
        {"GetName", [&] { return none.GetName().IsEmpty(); }, nullptr},
        {"GetNativeName", [&] { return none.GetNativeName().IsEmpty(); }, nullptr},
        {"GetIso3Code", [&] { return none.GetIso3Code().GetPacked() == 0; }, "false"},
        {"GetIso2Code", [&] { return none.GetIso2Code().GetPacked() == 0; }, "false"},
        {"GetAddressFormat", [&] { return none.GetAddressFormat().IsEmpty(); }, "false"},
        {"GetReferencePoint", [&] { return none.GetReferencePoint().x == 0; }, "false"},
        {"GetBoundingRectangle", [&] { return none.GetBoundingRectangle().right == 0; }, "false"},
        {"GetFlag", [&] { return none.GetFlag().GetUuid() == 0; }, "m_CountryDataPtr.get()"},
        {"GetShield", [&] { return !none.GetShield(0).IsValid(); }, "m_CountryDataPtr.get()"},
        {"GetCountryNameTranslationTokens", [&] { return !none.GetCountryNameTranslationTokens().IsValid(); },
         "m_CountryDataPtr.get()"},
        {"GetWikiLanguages", [&] { return none.GetWikiLanguages() == nullptr; }, "m_CountryDataPtr.get()"},
        {"GetOfficialLanguages", [&] { return none.GetOfficialLanguages() == nullptr; }, "m_CountryDataPtr.get()"},
        {"GetLeftDriveSide", [&] { return !none.GetLeftDriveSide(); }, "m_CountryDataPtr"},
        {"Shield::GetType", [&] { return noShield.GetType() == 0; }, "m_ShieldImpl.get()"},
        {"Shield::GetShield", [&] { return noShield.GetShield().GetUuid() == 0; }, "m_ShieldImpl.get()"},
        {"Shield::UsePrefix", [&] { return !noShield.UsePrefix(); }, "m_ShieldImpl.get()"},
        {"Shield::GetTextRectangle", [&] { return noShield.GetTextRectangle().right == 0; }, "m_ShieldImpl.get()"},
        {"Tokens::CheckPartialMatch", [&] { return !noTokens.CheckPartialMatch(pz::StringW(u"a")); },
         "m_pimpl.get() != nullptr"},
        {"Tokens::GetCountryIsoCode", [&] { return noTokens.GetCountryIsoCode().GetPacked() == 0; },
         "m_pimpl.get() != nullptr"},
    };
    // Each call gets a log of its own, so exactly one assertion per call can be required. A getter
    // that asserts and then goes on into another asserting getter would fail here.
    for (const auto& row : rows) {
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(row.call()) << row.name;
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        if (!row.assertion) {
            EXPECT_TRUE(lines.empty()) << row.name;
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << row.name;
        // Apart from the plain "false", the logged text is the checked expression itself, so
        // renaming one of those members also means changing this table.
        EXPECT_EQ(lines[0].substr(lines[0].find('|') + 1), row.assertion) << row.name;
    }
}

} // namespace CountryDataResource_test
} // namespace
