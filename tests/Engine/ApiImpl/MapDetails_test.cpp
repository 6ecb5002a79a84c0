// The map details service over a map of the map writer registered as the process-wide reader, the
// country data resource of the resource writer and interface strings of the test's.
#include <DBTools/MapDetails.h>

#include <API/MapDetails.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/CountryData.h>
#include <DBTools/FixedSizeIso.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Icon/IconImpl.h>
#include <Platform/Math/SunPosition.h>

#include "Platform/DateTime/TimeTestUtil.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/CountryMapTestSupport.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace MapDetails_test {

using qorImpl::CCoordinates;
using qorImpl::CMapDetails;
using qorImpl::CString;
using qortest::CStringList;

// Converts by the reported length, so a wrong length changes the result instead of going unseen.
std::string Utf8(const qor::IString& text)
{
    return QString::fromUtf16(text.GetData(), text.GetLength()).toStdString();
}

// Turns a list into plain strings, so that one comparison covers the count, the order and the
// texts.
std::vector<std::string> Texts(const qor::IList<qor::IString>& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(Utf8(*list.GetItem(i)));
    return out;
}

uint32 Pack(const char* code) { return TIso3(code).GetPacked(); }
// A flag's uid holds the packed country code in its low bits and the number 3 from bit 27 up. The
// shift binds tighter than the |, so 3u << 27 is formed first.
unsigned FlagUid(const char* code) { return 3u << 27 | Pack(code); }

// The map's countries: AUT (capabilities 5), DEU, FRA (ids 1..3).
std::vector<mapwriter::TCountryDesc> MapCountries()
{
    // The position gives the id used in the tile patterns: {3, 2} lists FRA and then DEU, while 0
    // is the unknown country.
    return {{"AUT", 5, 3, {}}, {"DEU", 0, 0, {}}, {"FRA", 0, 0, {}}};
}

// Strings of the interface: each id's text is "<id in hex>" unless set.
class ProviderStrings : public qor::ILocalizationManager {
public:
    // Records the question, then returns a pointer into the kept text of that id. The pointer
    // stays good while other ids are asked; asking the same id again assigns the text anew and may
    // move it.
    const char16_t* GetStringById(int id, bool all) override
    {
        asked.push_back({unsigned(id), all});
        std::u16string& kept = m_Kept[unsigned(id)];
        const auto found = texts.find(unsigned(id));
        if (found != texts.end())
            kept = found->second;
        else
            kept = QString::number(unsigned(id), 16).toStdU16String();
        return kept.c_str();
    }
    const qor::IString& GetNativeLanguageName(const qor::ILanguage&) override { return m_Empty; }

    // Set by a test to give an id its own text, even an empty one; ids left out get the hex
    // default.
    std::map<unsigned, std::u16string> texts;
    // Every question in order, with its flag, so that tests can check which strings were asked for
    // and how often.
    std::vector<std::pair<unsigned, bool>> asked;

private:
    // A map keeps its elements in place when others are added, which keeps pointers handed out
    // earlier valid.
    std::map<unsigned, std::u16string> m_Kept;
    CString m_Empty;
};

// Starts with no map, no country resource and no interface strings. A test adds what it needs with
// OpenMap, LoadCountries and UseStrings, so the cases of something missing need no preparation.
class MapDetailsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pSdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
    }
    void TearDown() override
    {
        // Undone in the reverse of the set-up: what the test opened goes first, then the registry,
        // the fake SDK and the platform. Left to the destructors of the members, these objects
        // would outlast the platform's TearDown.
        m_pMap.reset();
        m_pCountries.reset();
        // Called on the class and not on the instance, so it runs whether or not the test loaded
        // the countries.
        CCountryDataResource::RemoveCreateCallback();
        m_pRegistry.reset();
        m_pSdk.reset();
        qortest::PlatformTest::TearDown();
    }
    // The sample countries resource (AUT, DEU, DJI, FRA, GBR, ZZZ) in British English, ZZZ named.
    void LoadCountries()
    {
        resourcewriter::TCountries r = qortest::SampleCountries();
        // ZZZ, the last sample country, gets a name so that the unknown country can be told from a
        // place with no country, whose name is empty.
        r.languages[0].names.back().name = "Unknown country";
        const std::string path = m_Scratch / "Countries.proto";
        qortest::WriteCountriesFile(path, r);
        m_pCountries = CCountryDataResource::CreateInstance(pz::StringW(path.c_str()),
                                                            pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_pCountries);
    }
    // A pattern is a list of country ids; a unit pairs a tile key with the index of its pattern.
    // With both left empty, no tile has a country list.
    void OpenMap(const std::vector<std::vector<uint32_t>>& patterns = {}, const std::vector<mapwriter::TIsoUnitDesc>& units = {})
    {
        m_pMap.reset(new qortest::ScopedCountryMap(MapCountries(), patterns, units));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    // Takes the latitude first, as CCoordinates does, and returns the point in the integer form
    // that TileAt expects.
    static pz::Vec2<int> Point(double latitude, double longitude)
    {
        return qorTranslations::qor2pz(CCoordinates(latitude, longitude, 0));
    }
    // The registry takes ownership, so the returned pointer is good until TearDown resets the
    // registry.
    ProviderStrings* UseStrings()
    {
        auto* strings = new ProviderStrings();
        m_pRegistry->m_pLocalization.reset(strings);
        return strings;
    }

    // Made directly and not through the SDK, whose creation on demand has its own test at the end.
    CMapDetails m_Details;
    qortest::FileScratch m_Scratch;
    // Handles in the lists make their objects through an SDK.
    std::unique_ptr<qortest::ScopedFakeSdk> m_pSdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    pz::shared_ptr<CCountryDataResource> m_pCountries;
    std::unique_ptr<qortest::ScopedCountryMap> m_pMap;
};

// Coverage

TEST_F(MapDetailsTest, CoverageOfAPlaceFollowsItsTileLocation)
{
    const CCoordinates where(48.1, 11.5, 0);
    EXPECT_EQ(m_Details.GetMapCoverage(where), 3) << "no reader";
    OpenMap();
    const uint32 tile = m_pMap->TileAt(qorTranslations::qor2pz(where));
    const struct {
        int location;
        int coverage;
    } cases[] = {{0, 1}, {1, 0}, {2, 0}, {3, 2}, {4, 3}};
    // Locations 1 and 2, region and world map data, both give coverage 0. Location 0, the online
    // cache, gives 1, location 3 gives 2, and location 4 gives the same 3 as a missing reader.
    for (const auto& c : cases) {
        m_pMap->SetLocation(tile, DBReader::TDataLocation(c.location));
        EXPECT_EQ(m_Details.GetMapCoverage(where), c.coverage) << c.location;
    }
}

TEST_F(MapDetailsTest, CoverageOfAListAsksEachTileOnceAndStopsAtTheFirstGap)
{
    qorImpl::CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates> places;
    places.AppendItem(CCoordinates(48.1, 11.5, 0));
    EXPECT_EQ(m_Details.GetMapCoverage(places), 3) << "no reader";
    OpenMap();
    // With the map open, a 3 can no longer come from the missing reader, so here it is due to the
    // empty list.
    places.RemoveAll();
    EXPECT_EQ(m_Details.GetMapCoverage(places), 3) << "an empty list";

    // Three places of one tile, region data: one question.
    const uint32 a = m_pMap->TileAt(Point(48.1, 11.5));
    m_pMap->SetLocation(a, DBReader::eLocationRegionMap);
    for (double lon : {11.5, 11.50001, 11.50002})
        places.AppendItem(CCoordinates(48.1, lon, 0));
    // The place farthest from the first must still lie in the same tile, otherwise more than one
    // question would be right.
    ASSERT_EQ(m_pMap->TileAt(Point(48.1, 11.50002)), a);
    // The counter runs on through the whole test, so the questions of one call are taken as a
    // difference.
    const int before = m_pMap->LocationQuestions();
    EXPECT_EQ(m_Details.GetMapCoverage(places), 0);
    EXPECT_EQ(m_pMap->LocationQuestions() - before, 1);

    // Region and world map tiles: offline; an online tile, then a missing one: stops there.
    const uint32 b = m_pMap->TileAt(Point(40.0, -3.7));
    const uint32 c = m_pMap->TileAt(Point(52.5, 13.4));
    const uint32 d = m_pMap->TileAt(Point(45.0, 7.0));
    m_pMap->SetLocation(b, DBReader::eLocationWorldMap);
    m_pMap->SetLocation(c, DBReader::eLocationOnlineCache);
    m_pMap->SetLocation(d, DBReader::eLocationNone);
    places.AppendItem(CCoordinates(40.0, -3.7, 0));
    EXPECT_EQ(m_Details.GetMapCoverage(places), 0) << "locations 1 and 2";
    places.AppendItem(CCoordinates(52.5, 13.4, 0));
    // One online tile among offline ones is enough to raise the answer from 0 to 1.
    EXPECT_EQ(m_Details.GetMapCoverage(places), 1) << "then location 0";
    places.AppendItem(CCoordinates(45.0, 7.0, 0));
    places.AppendItem(CCoordinates(40.0, -3.7, 0));
    const int asked = m_pMap->LocationQuestions();
    EXPECT_EQ(m_Details.GetMapCoverage(places), 2) << "then location 3";
    // The seven places lie in tiles a, a, a, b, c, d, b. One question each for a, b, c and d makes
    // 4.
    EXPECT_EQ(m_pMap->LocationQuestions() - asked, 4) << "the place after the gap is not asked";
}

TEST_F(MapDetailsTest, CoverageOfACountryIsThatOfItsReferencePoint)
{
    LoadCountries();
    OpenMap();
    // DEU's reference point is (10.5 east, 51.25 north).
    m_pMap->SetLocation(m_pMap->TileAt(Point(51.25, 10.5)), DBReader::eLocationRegionMap);
    EXPECT_EQ(m_Details.GetCountryMapCoverage(CString("DEU", 3)), 0);
    // An empty code and a country without a reference point both end in 3, the answer that a
    // missing reader gives too.
    EXPECT_EQ(m_Details.GetCountryMapCoverage(CString("", 0)), 3);
    EXPECT_EQ(m_Details.GetCountryMapCoverage(CString("AUT", 3)), 3) << "no reference point";
}

// Countries at a place

TEST_F(MapDetailsTest, CountryAtAPlaceComesFromItsTileCountryList)
{
    LoadCountries();
    const pz::Vec2<int> berlin = Point(52.5, 13.4), paris = Point(48.85, 2.35), madrid = Point(40.4, -3.7);
    // Units of level 12 in key order: Madrid's tile comes before Paris's, and Paris's before Berlin's.
    std::vector<std::pair<uint32, uint32>> units;
    {
        // The probe map only supplies tile numbers and keys. It lives in its own block so that it
        // is gone before OpenMap registers the real one.
        qortest::ScopedCountryMap probe(MapCountries());
        ASSERT_TRUE(probe.IsValid());
        units = {{qortest::TileUnitKey(probe.TileAt(paris)), 0}, {qortest::TileUnitKey(probe.TileAt(berlin)), 1}};
        // Madrid's key lies before the first unit, so its lookup has to miss ahead of all records
        // and not pick up the nearest one. The next check makes sure that the units are written in
        // rising order.
        ASSERT_LT(qortest::TileUnitKey(probe.TileAt(madrid)), units[0].first);
        ASSERT_LT(units[0].first, units[1].first);
    }
    // Paris: FRA then DEU; Berlin: the unknown country first, then AUT.
    OpenMap({{3, 2}, {0, 1}}, {{units[0].first, 0}, {units[1].first, 1}});
    // Both start with a text, so that an empty text assigned by a call can be told from no
    // assignment at all.
    CString name("untouched", 9), code("untouched", 9);
    m_Details.GetCountryName(name, qorTranslations::pz2qor(paris));
    m_Details.GetCountryCode(code, qorTranslations::pz2qor(paris));
    // Only the first id of the pattern counts: {3, 2} gives France, although Germany is listed
    // too.
    EXPECT_EQ(Utf8(name), "France");
    EXPECT_EQ(Utf8(code), "FRA");
    m_Details.GetCountryName(name, qorTranslations::pz2qor(berlin));
    m_Details.GetCountryCode(code, qorTranslations::pz2qor(berlin));
    // The same rule holds for id 0: the place gets the record of the unknown country, although the
    // known AUT follows in the list.
    EXPECT_EQ(Utf8(name), "Unknown country");
    EXPECT_EQ(Utf8(code), "ZZZ");
    // A tile without a list: empty texts assigned.
    m_Details.GetCountryName(name, qorTranslations::pz2qor(madrid));
    m_Details.GetCountryCode(code, qorTranslations::pz2qor(madrid));
    EXPECT_EQ(Utf8(name), "");
    EXPECT_EQ(Utf8(code), "");

    // Language codes of every listed country, appended.
    CStringList codes;
    // An item put in beforehand shows that the call appends to the caller's list and does not
    // clear it.
    codes.AppendItem()->Assign("kept", 4);
    m_Details.GetLanguageCodes(codes, qorTranslations::pz2qor(paris));
    EXPECT_EQ(Texts(codes), (std::vector<std::string>{"kept", "de", "hsb"})) << "FRA has none, DEU two";
    m_Details.GetLanguageCodes(codes, qorTranslations::pz2qor(berlin));
    // The second de stays: a code that is already in the list is not merged with the new one.
    EXPECT_EQ(Texts(codes), (std::vector<std::string>{"kept", "de", "hsb", "de"})) << "ZZZ none, AUT one";
}

TEST_F(MapDetailsTest, WithoutReaderOrResourceThePlaceHasNoCountry)
{
    const CCoordinates where(48.85, 2.35, 0);
    CString name("untouched", 9);
    CStringList codes;
    // The query by place reports no result, so without a reader it assigns the empty text. The
    // query by code in the next test leaves the name alone when it fails.
    m_Details.GetCountryName(name, where);
    EXPECT_EQ(Utf8(name), "");
    // A map without the resource: nothing appended.
    OpenMap({{3}}, {{0, 0}});
    m_Details.GetLanguageCodes(codes, where);
    EXPECT_EQ(codes.GetCount(), 0);
}

// Countries by code

TEST_F(MapDetailsTest, CountryByCodeChecksTheCodeAndTheRecord)
{
    LoadCountries();
    CString name("untouched", 9);
    {
        qortest::ScopedCaptureLog log;
        // A code of the wrong length gives -15, while a well-formed code without a record, such as
        // XYZ below, gives -11.
        EXPECT_EQ(m_Details.GetCountryName(name, CString("DE", 2)), -15);
        EXPECT_TRUE(qortest::AssertionLines(log).empty()) << "refused before the code is made";
    }
    EXPECT_EQ(m_Details.GetCountryName(name, CString("XYZ", 3)), -11);
    EXPECT_EQ(Utf8(name), "untouched");
    EXPECT_EQ(m_Details.GetCountryName(name, CString("DEU", 3)), 0);
    EXPECT_EQ(Utf8(name), "Germany");

    icon::CProtofileIcon flag;
    EXPECT_EQ(m_Details.GetCountryFlag(flag, CString("DEU", 3)), 0);
    EXPECT_EQ(unsigned(flag.GetUid()), FlagUid("DEU"));
    EXPECT_TRUE(flag.IsValid());
    icon::CProtofileIcon unknown;
    // Unlike the name, the flag is written even when the country is not found. After -11 the icon
    // holds a valid default flag, so a caller must not take that result to mean that the output is
    // unchanged.
    EXPECT_EQ(m_Details.GetCountryFlag(unknown, CString("XYZ", 3)), -11);
    EXPECT_EQ(unsigned(unknown.GetUid()), FlagUid("XYZ"));
    EXPECT_TRUE(unknown.IsValid()) << "the default flag comes with the not-found result";
    // The uid and the picture differ in origin: the uid is built from the code that was asked for,
    // XYZ, while the picture is the default shared by unknown countries.
    EXPECT_EQ(unknown.GetIcon().GetUuid(), m_pCountries->GetDefaultFlag().GetUuid());
    EXPECT_NE(flag.GetIcon().GetUuid(), unknown.GetIcon().GetUuid());
}

TEST_F(MapDetailsTest, BoundingRectangleNeedsAnExtentOnBothAxes)
{
    LoadCountries();
    // Kept as the reference for the refused calls, which must not write to the rectangle even in
    // part.
    const qorImpl::CRectangleGeographicArea untouched(1, 2, 3, 4);
    qorImpl::CRectangleGeographicArea rect(untouched);
    EXPECT_EQ(m_Details.GetCountryBoundingRectangle(rect, CString("XYZ", 3)), -11);
    EXPECT_TRUE(rect.Equals(untouched));
    EXPECT_EQ(m_Details.GetCountryBoundingRectangle(rect, CString("AUT", 3)), -11) << "no rectangle";
    EXPECT_TRUE(rect.Equals(untouched));
    // DEU: west 5.5, south 47.25, east 15, north 55.
    ASSERT_EQ(m_Details.GetCountryBoundingRectangle(rect, CString("DEU", 3)), 0);
    // The constructor takes south, north, west, east, so DEU's values appear here in another order
    // than in the resource.
    EXPECT_TRUE(rect.Equals(qorImpl::CRectangleGeographicArea(47.25, 55.0, 5.5, 15.0)));
    CCoordinates corner;
    rect.GetTopLeft(corner);
    // Read through the accessor as well: the top left corner is north and west, 55 and 5.5, which
    // would catch two edges swapped in the same way on both sides of the comparison above.
    EXPECT_DOUBLE_EQ(corner.GetLatitude(), 55.0);
    EXPECT_DOUBLE_EQ(corner.GetLongitude(), 5.5);
}

TEST_F(MapDetailsTest, CountryCapabilitiesComeFromTheMapsCountryTable)
{
    int capabilities = 99;
    // Without a reader the result is -45 and the output stays as it was. With a map open the
    // output is written even when the result is -11.
    EXPECT_EQ(m_Details.GetCountryMapCapabilities(capabilities, CString("AUT", 3)), -45);
    EXPECT_EQ(capabilities, 99);
    OpenMap();
    EXPECT_EQ(m_Details.GetCountryMapCapabilities(capabilities, CString("AUT", 3)), 0);
    // The 5 is the value given to AUT in MapCountries.
    EXPECT_EQ(capabilities, 5);
    EXPECT_EQ(m_Details.GetCountryMapCapabilities(capabilities, CString("DEU", 3)), -11) << "no capabilities";
    EXPECT_EQ(capabilities, 0);
    // Set again so that the 0 below is known to come from this call and not from the one for DEU.
    capabilities = 99;
    EXPECT_EQ(m_Details.GetCountryMapCapabilities(capabilities, CString("ITA", 3)), -11) << "unknown";
    EXPECT_EQ(capabilities, 0);
}

// Countries by index

TEST_F(MapDetailsTest, CountriesByIndexFollowTheResourcesCodeOrder)
{
    CString name("untouched", 9), code("untouched", 9);
    icon::CProtofileIcon flag;
    CStringList codes;
    // With a count of 0 even index 0 is out of range, hence the -12 of the calls below.
    EXPECT_EQ(m_Details.GetCountryDataCount(), 0) << "no resource";
    EXPECT_EQ(m_Details.GetCountryData(0, name, flag, code), -12);
    EXPECT_EQ(m_Details.GetCountryName(0u, name), -12);
    EXPECT_EQ(m_Details.GetLanguageCodes(0u, codes), -12);
    LoadCountries();
    ASSERT_EQ(m_Details.GetCountryDataCount(), 6);
    // These are the values just outside the range 0 to 5. Cast to unsigned, -1 becomes 4294967295,
    // so the unsigned overloads have to refuse it by their upper bound.
    for (int bad : {-1, 6}) {
        EXPECT_EQ(m_Details.GetCountryData(bad, name, flag, code), -12) << bad;
        EXPECT_EQ(m_Details.GetCountryName(unsigned(bad), name), -12) << bad;
        EXPECT_EQ(m_Details.GetCountryIcon(unsigned(bad), flag), -12) << bad;
        EXPECT_EQ(m_Details.GetCountryCode(unsigned(bad), code), -12) << bad;
        EXPECT_EQ(m_Details.GetLanguageCodes(unsigned(bad), codes), -12) << bad;
    }
    EXPECT_EQ(Utf8(name), "untouched");
    EXPECT_EQ(Utf8(code), "untouched");

    // The code order is AUT, DEU, DJI, FRA, GBR, ZZZ, so index 1 is Germany, 3 France and 4 GBR.
    ASSERT_EQ(m_Details.GetCountryData(1, name, flag, code), 0);
    EXPECT_EQ(Utf8(name), "Germany");
    EXPECT_EQ(Utf8(code), "DEU");
    EXPECT_EQ(unsigned(flag.GetUid()), FlagUid("DEU"));
    EXPECT_TRUE(flag.IsValid());
    EXPECT_EQ(m_Details.GetCountryName(3u, name), 0);
    EXPECT_EQ(Utf8(name), "France");
    EXPECT_EQ(m_Details.GetCountryCode(4u, code), 0);
    EXPECT_EQ(Utf8(code), "GBR");
    EXPECT_EQ(m_Details.GetCountryIcon(0u, flag), 0);
    EXPECT_EQ(unsigned(flag.GetUid()), FlagUid("AUT"));
    codes.AppendItem()->Assign("kept", 4);
    EXPECT_EQ(m_Details.GetLanguageCodes(1u, codes), 0);
    // The same list went through the refused calls above, so the exact comparison also shows that
    // they appended nothing.
    EXPECT_EQ(Texts(codes), (std::vector<std::string>{"kept", "de", "hsb"}));
}

// Providers

TEST_F(MapDetailsTest, ProviderNamesAndTheSentenceComeFromTheInterfaceStrings)
{
    ProviderStrings* strings = UseStrings();
    strings->texts[0xa3b24370] = u"BRESKAVO";
    strings->texts[0xa24fe6ae] = u"\u00A9 2023 %s. All rights reserved.";
    CString text("untouched", 9);
    // Provider ids run from 0 to 14, so these two lie just outside on either side.
    for (int bad : {15, -1}) {
        EXPECT_EQ(m_Details.GetProviderName(text, qor::EMapProviderId(bad)), -11) << bad;
        EXPECT_EQ(m_Details.GetProviderSentence(text, qor::EMapProviderId(bad)), -11) << bad;
    }
    EXPECT_EQ(Utf8(text), "untouched");
    // A bad id has to be refused before the interface strings are asked.
    EXPECT_TRUE(strings->asked.empty());

    // The name's string id of each provider, by id.
    const unsigned nameIds[] = {0xa3b24370, 0xcc233676, 0xa4111e08, 0x1dc81828, 0xb843d4c4,
                                0xcc233bc2, 0xe9a1c00c, 0xe26b2813, 0x4e0f9c08, 0xd4e0295a,
                                0x905e9ccc, 0x1dca0791, 0x117a1730, 0x26c1489f, 0x6c2cc421};
    for (int id = 0; id < 15; ++id) {
        // Cleared in each round, so that the comparison below sees the questions of this one call:
        // a single question with the flag set.
        strings->asked.clear();
        EXPECT_EQ(m_Details.GetProviderName(text, qor::EMapProviderId(id)), 0);
        EXPECT_EQ(strings->asked, (std::vector<std::pair<unsigned, bool>>{{nameIds[id], true}})) << id;
    }
    EXPECT_EQ(m_Details.GetProviderName(text, qor::EMPI_Breskavo), 0);
    EXPECT_EQ(Utf8(text), "BRESKAVO");
    strings->asked.clear();
    EXPECT_EQ(m_Details.GetProviderSentence(text, qor::EMPI_Breskavo), 0);
    EXPECT_EQ(Utf8(text), "\u00A9 2023 BRESKAVO. All rights reserved.");
    // Counts the questions for one id that had the flag set; the same id asked without it would
    // not count. Counting leaves open whether the notice or the name is asked for first.
    const auto asked = [strings](unsigned stringId) {
        return std::count(strings->asked.begin(), strings->asked.end(), std::make_pair(stringId, true));
    };
    EXPECT_EQ(asked(0xa24fe6ae), 1) << "the notice, untranslated ones allowed";
    EXPECT_EQ(asked(0xa3b24370), 1) << "the name";
}

TEST_F(MapDetailsTest, WithoutInterfaceStringsProviderTextsFail)
{
    // Makes sure that the -1 results below are due to the missing strings.
    ASSERT_EQ(qorImpl::SDK::GetLocalization(), nullptr);
    const struct {
        int id;
        int result;
    } cases[] = {{0, -1}, {14, -1}, {15, -11}};
    // The id is checked before the strings: 15 gives -11 even though there are none, while the
    // valid 0 and 14 get as far as the missing strings and give -1.
    for (const auto& c : cases) {
        CString text("untouched", 9);
        EXPECT_EQ(m_Details.GetProviderName(text, qor::EMapProviderId(c.id)), c.result) << c.id;
        EXPECT_EQ(m_Details.GetProviderSentence(text, qor::EMapProviderId(c.id)), c.result) << c.id;
        EXPECT_EQ(Utf8(text), "untouched") << c.id;
    }
}

TEST_F(MapDetailsTest, ASentenceIsFormattedOnlyWhenItTakesTheOneNameItIsGiven)
{
    ProviderStrings* strings = UseStrings();
    strings->texts[0xa3b24370] = u"BRESKAVO";
    // The sentence's format is itself an interface string, so it may ask for arguments that are
    // not passed. One %s or none is accepted, and %% stands for a plain percent sign: 100%% %s
    // becomes 100% BRESKAVO. The other formats here give -1 and leave the output alone.
    const struct {
        std::u16string format;
        int result;
        const char* text;
    } cases[] = {
        {u"%s %s", -1, "untouched"},  // a second argument that was never passed
        {u"%d%s", -1, "untouched"},
        {u"%ls", -1, "untouched"},
        {u"%n%s", -1, "untouched"},
        {u"100%", -1, "untouched"},   // a '%' that ends the text
        {u"", -1, "untouched"},       // nothing formatted
        {u"Map data", 0, "Map data"}, // no name asked for
        {u"100%% %s", 0, "100% BRESKAVO"},
    };
    for (const auto& c : cases) {
        strings->texts[0xa24fe6ae] = c.format;
        // A fresh text in each round, so that a sentence from an earlier case cannot pass for the
        // result of this one.
        CString text("untouched", 9);
        EXPECT_EQ(m_Details.GetProviderSentence(text, qor::EMPI_Breskavo), c.result) << QString::fromStdU16String(c.format).toStdString();
        EXPECT_EQ(Utf8(text), c.text) << QString::fromStdU16String(c.format).toStdString();
    }
    // An empty name makes an empty sentence: the format fails.
    strings->texts[0xa24fe6ae] = u"%s";
    strings->texts[0xa3b24370] = u"";
    CString text("untouched", 9);
    // The format is valid here, but the finished sentence has no characters, which is refused just
    // as the empty format is above.
    EXPECT_EQ(m_Details.GetProviderSentence(text, qor::EMPI_Breskavo), -1);
    EXPECT_EQ(Utf8(text), "untouched");
}

TEST_F(MapDetailsTest, OnlyTwoProvidersHaveLogosAndNoneListsItsIds)
{
    const struct {
        qor::EMapProviderId id;
        int result;
        // The uid expected after the call. The icon starts with 7, so a 7 marks a call that did
        // not replace it.
        unsigned uid;
    } cases[] = {{qor::EMPI_Breskavo, -11, 7}, {qor::EMPI_Navteq, 0, 30000}, {qor::EMPI_TomTom, 0, 30001}, {qor::EMPI_NavInfo, -11, 7}};
    for (const auto& c : cases) {
        icon::IconImpl logo(7);
        EXPECT_EQ(m_Details.GetProviderLogo(logo, c.id), c.result) << c.id;
        EXPECT_EQ(unsigned(logo.GetUid()), c.uid) << c.id;
        EXPECT_EQ(logo.GetType(), 0) << c.id;
    }
    qortest::CIntList ids;
    ids.AppendItem(3);
    EXPECT_EQ(m_Details.GetMapProviderIds(ids), -4);
    // The item put in beforehand is still the only one, so the refused call neither appended nor
    // cleared.
    EXPECT_EQ(ids.GetCount(), 1);
}

// Map facts

TEST_F(MapDetailsTest, ExtendedCapabilitiesSetOneBitEach)
{
    EXPECT_EQ(m_Details.GetMapExtendedCapabilities(), 0) << "no reader";
    OpenMap();
    // A reference into the open reader, so the values written below are what the service sees on
    // its next call.
    DBReader::CMapBaseValues& values = *m_pMap->Reader().MapBaseValues();
    auto expected = [&values]() {
        int bits = 0;
        // Capability k belongs in bit k - 1: number 1 in bit 0 and number 12 in bit 11, so all
        // twelve together make 0xFFF.
        for (uint32 k = 1; k <= 12; ++k)
            if (values.CheckExtendedMapCapability(DBReader::TExtendedMapCapabilities(k)))
                bits |= 1 << (k - 1);
        return bits;
    };
    const struct {
        uint32 version;
        uint16 provider;
    } cases[] = {{187u << 16 | 7u, 2}, {0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 1}, {0xFFFFFFFFu, 2}, {0xFFFFFFFFu, 12}, {0, 0}};
    // Collects the bits over all cases. The expected value asks the same base values as the
    // service, so a capability that no case switches on would pass unnoticed without the final
    // check.
    int seen = 0;
    for (const auto& c : cases) {
        values.MAP_VERSION = c.version;
        values.MAP_PROVIDER = c.provider;
        EXPECT_EQ(m_Details.GetMapExtendedCapabilities(), expected()) << c.version << " " << c.provider;
        seen |= m_Details.GetMapExtendedCapabilities();
    }
    EXPECT_EQ(seen, 0xFFF) << "every capability shows in its own bit, none above";
}

TEST_F(MapDetailsTest, VersionAndReleaseComeFromTheMapManager)
{
    // This constructor counts a thousand times finer than AsInt, which gives milliseconds: 5000
    // in, 5 out. FromLongTimeStamp, used further down, takes milliseconds.
    qorImpl::CTime released(pz::Time(int64(5000)));
    CString text("untouched", 9);
    EXPECT_EQ(m_Details.GetMapVer(), 0) << "no map manager";
    m_Details.GetMapReleaseInfo(released, text);
    EXPECT_EQ(released.AsInt(), 5);
    // Without a map manager neither output is written, so both still hold what they had before the
    // call.
    EXPECT_EQ(Utf8(text), "untouched");

    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    // The release time is the map-wide word after the maximum shape points, unsigned: a time
    // past 2038 is kept too.
    const struct {
        // The second value, 4000000000, is above 2147483647 and would turn negative in a signed
        // 32-bit integer. Times 1000 neither value fits in 32 bits, so the conversion has to be
        // made in 64.
        uint32_t seconds;
        int64 milliseconds;
        const char* text;
    } cases[] = {{1600000000u, 1600000000000, "2020-09-13T12:26:40Z"}, {4000000000u, 4000000000000, "2096-10-02T07:06:40Z"}};
    for (const auto& c : cases) {
        mapwriter::TBaseValuesDesc values = qortest::PlainBaseValues();
        values.mapDwordA = c.seconds;
        mapwriter::CWorldMapWriter map;
        map.Section(0, mapwriter::EncodeBaseValues(values));
        const std::u16string path = folder.Write("WM_1.map", map.Bytes());
        m_pRegistry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
        // The qualified name calls the base reader's Create directly, so an override in
        // CWorldMapDB would not come into play.
        ASSERT_TRUE(m_pRegistry->m_pWorldMap && m_pRegistry->m_pWorldMap->DBReader::CDBReader::Create(path.c_str(), nullptr));
        EXPECT_EQ(m_Details.GetMapVer(), int(187u << 16 | 7u));
        m_Details.GetMapReleaseInfo(released, text);
        EXPECT_EQ(released.AsInt(), c.milliseconds) << c.text;
        EXPECT_EQ(Utf8(text), c.text);
        // Lets go of the map before the next round writes WM_1.map again at the same path.
        m_pRegistry->m_pWorldMap.reset();
    }
}

// Sun

TEST_F(MapDetailsTest, SunTimesAreTheHelpersForTheDayOfTheTime)
{
    const CCoordinates munich(48.14, 11.58, 520);
    // The helper takes the longitude first, CCoordinates the latitude, so the same place is
    // written in two orders.
    const pz::Vec3<double> place(11.58, 48.14, 520);
    pz::Time day;
    day.FromLongTimeStamp(1592733600000); // 2020-06-21 10:00 UTC
    const qorImpl::CTime when(day);
    qorImpl::CTime sunrise, sunset;
    ASSERT_EQ(m_Details.GetSunriseAndSunset(sunrise, sunset, munich, &when), 0);
    pz::Time rise, set;
    ASSERT_TRUE(pz::SunPositionHelper::GetSunriseAndSunset(rise, set, place, day, 0));
    EXPECT_EQ(sunrise.AsInt(), rise.GetLongTimeStamp());
    EXPECT_EQ(sunset.AsInt(), set.GetLongTimeStamp());
    // About 03:15 and 19:15 UTC that day.
    EXPECT_NEAR(double(sunrise.AsInt() - 1592697600000) / 3600000, 3.2, 0.2);
    // The number subtracted is 00:00 UTC of that day, 10 hours before the given time, so the
    // quotient is the hour. 19.3 with a margin of 0.2 allows 19:06 to 19:30. Unlike the equalities
    // above, these bounds do not come from the helper.
    EXPECT_NEAR(double(sunset.AsInt() - 1592697600000) / 3600000, 19.3, 0.2);

    // Night by the given instant: 10:00 is day, 23:00 night.
    EXPECT_FALSE(m_Details.IsNight(munich, &when));
    // This is 23 hours after that day's 00:00 UTC.
    qorImpl::CTime late(pz::Time().FromLongTimeStamp(1592780400000));
    EXPECT_TRUE(m_Details.IsNight(munich, &late));

    // A place the helper refuses: -1, outputs kept.
    const qorImpl::CTime kept(pz::Time(int64(7000)));
    sunrise.Assign(kept);
    // A latitude of 95 lies beyond the pole, so there is no such place.
    EXPECT_EQ(m_Details.GetSunriseAndSunset(sunrise, sunset, CCoordinates(95, 0, 0), &when), -1);
    EXPECT_EQ(sunrise.AsInt(), 7);
}

TEST_F(MapDetailsTest, WithoutATimeTheLocalDateAndTheUniversalInstantAreUsed)
{
    // On the equator a day and a night last about 12 h each, so instants 12 h or more apart
    // mostly disagree on whether it is night.
    const CCoordinates where(0.0, 30.0, 0);
    const pz::Vec3<double> place(30.0, 0.0, 0);
    using Day = std::tuple<int, int, int>;
    // Reduces a time to its date, since the sunrise is asked for a day and only a change of date
    // matters.
    auto dayOf = [](const pz::Time& time) {
        pz::Time::PDateTime dt;
        time.GetDateTime(dt);
        return Day(dt.year, dt.month, dt.day);
    };
    auto riseOn = [&place](const pz::Time& day) {
        pz::Time rise, set;
        EXPECT_TRUE(pz::SunPositionHelper::GetSunriseAndSunset(rise, set, place, day, 0));
        return rise.GetLongTimeStamp();
    };
    // The clocks are read around each call, so that a change of the day in between is seen. At
    // any hour, at least one of the two zones puts the local date on another day than UTC's.
    int distinguished = 0;
    // In such a zone string the offset is what has to be added to local time to get UTC, so the
    // first zone is 14 hours ahead and the second 12 behind. At 09:00 UTC the first is at 23:00 on
    // the same date, but the second is at 21:00 the day before. From 10:00 UTC on, the first is
    // already on the next date.
    for (const char* zone : {"<+14>-14", "<-12>+12"}) {
        qortest::ScopedTimeZone tz(zone);
        pz::Time localBefore, utcBefore, localAfter, utcAfter;
        localBefore.SetLocalTime();
        utcBefore.SetUniversalTime();
        qorImpl::CTime sunrise, sunset;
        ASSERT_EQ(m_Details.GetSunriseAndSunset(sunrise, sunset, where, nullptr), 0) << zone;
        localAfter.SetLocalTime();
        utcAfter.SetUniversalTime();
        const int64 rise = sunrise.AsInt();
        // Either reading may be the right one, since local midnight can pass during the call.
        EXPECT_TRUE(rise == riseOn(localBefore) || rise == riseOn(localAfter)) << zone << " " << rise;
        // Only when the local and the UTC date differ both before and after the call does the
        // sunrise show which of them was used.
        if (dayOf(localBefore) != dayOf(utcBefore) && dayOf(localAfter) != dayOf(utcAfter)) {
            ++distinguished;
            EXPECT_NE(rise, riseOn(utcBefore)) << zone << ": the UTC date was used";
            EXPECT_NE(rise, riseOn(utcAfter)) << zone << ": the UTC date was used";
        }

        localBefore.SetLocalTime();
        utcBefore.SetUniversalTime();
        // Without a time, the night question takes the present instant in UTC, whereas the sunrise
        // above takes the local date.
        const bool night = m_Details.IsNight(where, nullptr);
        localAfter.SetLocalTime();
        utcAfter.SetUniversalTime();
        const bool atUtc = pz::SunPositionHelper::IsNight(place, utcBefore);
        const bool atLocal = pz::SunPositionHelper::IsNight(place, localBefore);
        // Judged only when both clocks give the same answer before and after the call, since a
        // sunrise or sunset in between would leave the expected value open.
        if (atUtc == pz::SunPositionHelper::IsNight(place, utcAfter) &&
            atLocal == pz::SunPositionHelper::IsNight(place, localAfter)) {
            EXPECT_EQ(night, atUtc) << zone;
            // When both clocks agree, the answer cannot show which one was used, so there is
            // nothing more to check.
            if (atLocal != atUtc) {
                EXPECT_NE(night, atLocal) << zone << ": the local time was used";
            }
        }
    }
    // Makes sure that the date check ran for at least one zone and was not skipped in both.
    EXPECT_GE(distinguished, 1);
}

// The SDK's instance

TEST_F(MapDetailsTest, TheSdkMakesItFromThePlatformHeapOnDemand)
{
    m_pRegistry->m_pMapDetails.reset();
    {
        // While this object lives, the creation fails and the SDK answers with null. Its block
        // ends before the next request, which is then able to succeed.
        qortest::ScopedHeapFaults faults(pz::MemMgr::PFaultPlan{});
        EXPECT_EQ(qorImpl::SDK::GetMapDetails(), nullptr);
    }
    // A failed creation must leave the registry empty, so that the next request tries again.
    EXPECT_EQ(m_pRegistry->m_pMapDetails.get(), nullptr);
    qorImpl::CMapDetails* made = qorImpl::SDK::GetMapDetails();
    ASSERT_NE(made, nullptr);
    // The second request has to return the instance already made and not another one.
    EXPECT_EQ(qorImpl::SDK::GetMapDetails(), made);
}

} // namespace MapDetails_test
} // namespace
