// The conversion of search results into landmarks: the groups of the fields mask, their order and
// what repeated calls leave, the icons by result kind over a map scheme and country data, names
// out of stored texts, crossings and the contour entries.
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/FakeSdkFixture.h"
#include "support/IconDbSamples.h"
#include "support/StubMapScheme.h"
#include <DBTools/CountryData.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Sphere/MapSchemeResource.h>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace SearchModelHelperFill_test {

using qorImpl::CLandmark;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// The extra-info lines but the custom variables' one.
std::vector<std::string> Extras(const CLandmark& l)
{
    std::vector<std::string> out;
    for (int i = 0; i < l.GetExtraInfo().GetCount(); ++i)
        if (Utf8(*l.GetExtraInfo().GetItem(i)).compare(0, 6, "XQ_ESD") != 0)
            out.push_back(Utf8(*l.GetExtraInfo().GetItem(i)));
    return out;
}
// The extra-info lines that begin with key.
std::vector<std::string> Lines(const CLandmark& l, const std::string& key)
{
    std::vector<std::string> out;
    for (const std::string& line : Extras(l))
        if (line.compare(0, key.size(), key) == 0)
            out.push_back(line);
    return out;
}
std::string Field(const CLandmark& l, qor::EAddressField f) { return Utf8(l.GetAddress().GetFieldName(f)); }

// City labels answer with an icon per kind, chain 8 has an icon and chain 9 none, POI labels
// answer with theirs: the icons' uids tell which record the conversion took.
class Scheme : public qortest::StubScheme {
public:
    const mapcustomization::CChainInfo& GetChainInfo(unsigned id) const override
    {
        return id == 8 ? m_Brand : StubScheme::GetChainInfo(id);
    }
    qortest::StubChainInfo m_Brand {true};
};
class SchemeResource : public mapcustomization::CMapSchemeResource {
public:
    const mapcustomization::CScheme& GetDefScheme() const override { return m_Scheme; }
    Scheme m_Scheme;
};

class Fill : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        mapcustomization::CMapSchemeResource::SetCreateCallback(
            []() { return pz::shared_ptr<mapcustomization::CMapSchemeResource>(pz::make_shared<SchemeResource>()); });
        // FRA and USA with flags and reference points.
        resourcewriter::TCountries countries;
        countries.images = {qortest::TinyCountryImage(16, 12, 0xFF0000), qortest::TinyCountryImage(8, 8, 0xFF)};
        resourcewriter::TCountry fra;
        fra.iso3 = "FRA";
        fra.iso2 = "FR";
        fra.flag = 0;
        fra.referencePoint = std::make_pair(2.5f, 46.5f);
        resourcewriter::TCountry usa;
        usa.iso3 = "USA";
        usa.iso2 = "US";
        usa.flag = 1;
        usa.referencePoint = std::make_pair(-98.5f, 39.5f);
        countries.countries = {fra, usa};
        countries.languages = {{"eng", {{"France", {}}, {"United States", {}}}, {}}};
        const std::string path = m_Scratch / "Countries.proto";
        qortest::WriteCountriesFile(path, countries);
        m_pCountries = CCountryDataResource::CreateInstance(
            pz::StringW(path.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_pCountries);
        m_Helper.Initialize();
    }
    void TearDown() override
    {
        // The helper's kept crossing landmark holds platform containers: free it before the platform.
        m_pHelper.reset();
        CCountryDataResource::RemoveCreateCallback();
        m_pCountries.reset();
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        FakeSdkTest::TearDown();
    }
    void Convert(TLocationData& record, CLandmark& landmark, uint32 fields, CSearchModelHelper* helper = nullptr)
    {
        CSearchResults::ItemPOI item;
        item.m_pLocation = &record;
        (helper ? *helper : m_Helper).FillLandmarkFromPOI(item, &landmark, fields);
    }
    static TLocationData Record(const char16_t* name, uint8 kind, uint16 objectType = 0)
    {
        TLocationData r;
        r.m_Name = name;
        r.m_kind = kind;
        r.m_objectType = objectType;
        r.m_Pos = pz::Vec2<int>(32000000, 160000000);
        return r;
    }
    static void SetBox(pz::Envelope<int>& box, int left, int top, int right, int bottom)
    {
        box.left = left, box.top = top, box.right = right, box.bottom = bottom;
    }

    qortest::FileScratch m_Scratch;
    pz::shared_ptr<CCountryDataResource> m_pCountries;
    std::unique_ptr<CSearchModelHelper> m_pHelper{new CSearchModelHelper};
    CSearchModelHelper& m_Helper = *m_pHelper;
};

TEST_F(Fill, NullLandmarkIsLoggedAndNothingElseHappens)
{
    qortest::ScopedCaptureLog log;
    TLocationData record = Record(u"Main Street [Springfield]", 255);
    CSearchResults::ItemPOI item;
    item.m_pLocation = &record;
    m_Helper.FillLandmarkFromPOI(item, nullptr, 0xFF);
    const std::vector<qortest::LogLine> lines = log.Matching("Failed to fill landmark data!");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><FillLandmarkFromPOI> Failed to fill landmark data!"), std::string::npos)
        << lines[0].text;
}

TEST_F(Fill, RepeatedCallsAppendOrReplaceTheirEntries)
{
    TLocationData record = Record(u"Bakery [Springfield]", 12, 3);
    record.m_distance = 2500;
    record.m_encyclopaediaText = u"first";
    CLandmark landmark;
    Convert(record, landmark, 0x03);
    Convert(record, landmark, 0x03);
    EXPECT_EQ(Lines(landmark, "xq_search_result_dist = ").size(), 2u);
    EXPECT_EQ(Lines(landmark, "xq_search_result_type = ").size(), 2u);
    Convert(record, landmark, 0x10);
    record.m_encyclopaediaText = u"second";
    Convert(record, landmark, 0x10);
    const std::vector<std::string> extras = Extras(landmark);
    ASSERT_EQ(extras.size(), 5u);
    EXPECT_EQ(extras[4], "xq_wiki_info = second") << "replaced where it was written";
}

TEST_F(Fill, GroupsRunInTheirOrderOverAllFlags)
{
    TLocationData record = Record(u"Bakery [Springfield]", 12, 3);
    record.m_distance = 10;
    record.m_streetSide = DBReader::ePRLocStreetSide(1);
    record.m_encyclopaediaText = u"wiki";
    record.m_nativeName = u"native";
    record.m_englishName = u"english";
    record.m_mapVersion = 7;
    record.m_contourIds = {1};
    SetBox(record.m_boundingBox, 32000000, 160000000, 35200000, 156800000);
    record.m_auxBoundingBox = record.m_boundingBox;
    record.m_providerId = 0xFFFE;
    CLandmark landmark;
    Convert(record, landmark, 0xFF);
    EXPECT_EQ(Extras(landmark),
              (std::vector<std::string>{"xq_search_result_dist = 10", "xq_search_result_side = Left side",
                                        "xq_search_result_type = Poi", "xq_wiki_info = wiki",
                                        "xq_wiki_native_name = native", "xq_wiki_eng_name = english",
                                        "xq_map_version = 7", "xq_obj_type = 12",
                                        "xq_display_box = 10.00000 49.00000 11.00000 50.00000", "xq_n_contours = 1",
                                        "xq_contour_IDs = AQAAAAAAAAA="}));
    EXPECT_EQ(landmark.GetProviderId(), 0xFFFE) << "zero-extended";
    EXPECT_EQ(Utf8(landmark.GetName()), "Bakery");
}

TEST_F(Fill, CustomVariablesAndNextAddressDetailLevels)
{
    struct Case {
        uint16 subcategory;
        uint8 kind;
        uint16 objectType;
        uint8 levels;
    } cases[] = {
        {0x0000, 12, 0, 0x44}, {0x0000, 12, 3, 0x02}, {0x0001, 255, 0, 0x44}, {0x0012, 12, 1, 0x08},
        {0x0003, 12, 1, 0x08}, {0x0104, 255, 0, 0x20}, {0x0004, 255, 2, 0x30}, {0x0004, 12, 0, 0x00},
        {0x0005, 255, 0, 0x00}, {0x00FF, 255, 0, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subcategory);
        TLocationData record = Record(u"x", c.kind, c.objectType);
        record.m_subcategory = c.subcategory;
        record.m_mapDataId = 0x1234;
        record.m_mapCode = 0xABCD;
        record.m_importance = 3;
        CLandmark landmark;
        Convert(record, landmark, 0x20);
        EXPECT_EQ(landmark.m_NextAddressDetailLevels, c.levels);
        EXPECT_EQ(landmark.GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0x1234);
        EXPECT_EQ(landmark.GetCustomHexVar(u"XQ_ESD", u"XQ_MC"), 0xABCD);
        EXPECT_EQ(landmark.GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), c.subcategory & 0xFF);
        EXPECT_EQ(landmark.GetResultTag(), 3);
        EXPECT_TRUE(Extras(landmark).empty());
    }
}

TEST_F(Fill, PositionEntranceDistanceAndSide)
{
    TLocationData record = Record(u"Bakery [Springfield]", 12);
    record.m_entranceOffset[0] = 3200000;
    record.m_entranceOffset[1] = -3200000;
    record.m_distance = 2500;
    record.m_streetSide = DBReader::ePRLocStreetSide(2);
    CLandmark landmark;
    Convert(record, landmark, 0x01);
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLatitude(), 50.0);
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLongitude(), 10.0);
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetAltitude(), 0.0);
    ASSERT_NE(landmark.GetEntrances(), nullptr);
    ASSERT_EQ(landmark.GetEntrances()->GetCount(), 1);
    EXPECT_EQ(int(landmark.GetEntrances()->GetType(0)), 1);
    EXPECT_NEAR(landmark.GetEntrances()->GetCoordinates(0)->GetLatitude(), 49.0, 1e-6);
    EXPECT_NEAR(landmark.GetEntrances()->GetCoordinates(0)->GetLongitude(), 11.0, 1e-6);
    EXPECT_EQ(Extras(landmark),
              (std::vector<std::string>{"xq_search_result_dist = 2500", "xq_search_result_side = Right side"}));

    // The entrance only for points of interest and subcategories 5 and 255; no distance for the
    // two "none" values; side 0 none, 1 left, anything else right.
    struct Case {
        uint8 kind;
        uint16 subcategory;
        int32 distance;
        int side;
        bool entrance;
        std::vector<std::string> extras;
    } cases[] = {
        {255, 0x0105, -1, 0, true, {}},
        {255, 0x00FF, 2147483647, 1, true, {"xq_search_result_side = Left side"}},
        {255, 0x0004, 0, 7, false, {"xq_search_result_dist = 0", "xq_search_result_side = Right side"}},
        {11, 0, -1, 0, true, {}},
        {8, 0, -1, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 1000 + c.subcategory);
        TLocationData r = Record(u"x", c.kind);
        r.m_subcategory = c.subcategory;
        r.m_entranceOffset[0] = 10;
        r.m_distance = c.distance;
        r.m_streetSide = DBReader::ePRLocStreetSide(c.side);
        CLandmark l;
        Convert(r, l, 0x01);
        EXPECT_EQ(l.GetEntrances() && l.GetEntrances()->GetCount() == 1, c.entrance);
        EXPECT_EQ(Extras(l), c.extras);
    }

    // An entrance past the range of a map position is still the sum.
    TLocationData far = Record(u"Pier [Springfield]", 12);
    far.m_Pos = pz::Vec2<int>(2000000000, 0);
    far.m_entranceOffset[0] = 1000000000;
    CLandmark pier;
    Convert(far, pier, 0x01);
    ASSERT_TRUE(pier.GetEntrances() && pier.GetEntrances()->GetCount() == 1);
    EXPECT_DOUBLE_EQ(pier.GetEntrances()->GetCoordinates(0)->GetLongitude(), 937.5);

    // A country-level area takes its country's reference point; an unknown country keeps the result's.
    TLocationData france = Record(u"France [FRA]", 18, 11);
    CLandmark country;
    Convert(france, country, 0x01);
    EXPECT_NEAR(country.GetCoordinates().GetLatitude(), 46.5, 1e-4);
    EXPECT_NEAR(country.GetCoordinates().GetLongitude(), 2.5, 1e-4);
    TLocationData unknown = Record(u"Nowhere [XYZ]", 18, 11);
    CLandmark kept;
    Convert(unknown, kept, 0x01);
    EXPECT_DOUBLE_EQ(kept.GetCoordinates().GetLatitude(), 50.0);
}

TEST_F(Fill, IconLandmarkIdAndResultTypeByKind)
{
    // The built-in icons the conversion names are in the engine's icon database.
    const std::string db = m_Scratch / "icons.db";
    ASSERT_TRUE(qortest::WriteStandInIconDb(db));
    icon::Service icons;
    ASSERT_EQ(icons.Open(std::filesystem::path(db).u16string().c_str(), false, true), 0);
    const uint32 poiLabel = uint32(icon::CProtofileIcon(pz::Icon(), 1, 3, 0).GetUid());
    struct Case {
        const char16_t* name;
        uint8 kind;
        uint16 objectType;
        uint16 iconId;
        uint32 uid;
        const char* type; // null: no entry
    } cases[] = {
        {u"Main Street [Springfield]", 255, 1, 0, 6102, "Link"},
        {u"Main Street [Springfield]", 255, 2, 0, 6008, "Link"},
        {u"Main Street [Springfield]", 255, 9, 0, 6103, "Link"},
        {u"Springfield [Illinois]", 0, 4, 0, uint32(icon::CProtofileIcon(pz::Icon(), 2, 0, 0).GetUid()), "City"},
        {u"Springfield [Illinois]", 7, 4, 0, uint32(icon::CProtofileIcon(pz::Icon(), 2, 7, 0).GetUid()), "City"},
        {u"Brand [Springfield]", 11, 3, 8, uint32(icon::CProtofileIcon(pz::Icon(), 4, 8, 0).GetUid()), "Poi major"},
        {u"Bakery [Springfield]", 12, 3, 9, poiLabel, "Poi"},
        {u"France [FRA]", 101, 11, 0, uint32(icon::CProtofileIcon(pz::Icon(), pz::StringA("FRA")).GetUid()), "Country"},
        {u"Illinois IL[USA]", 100, 12, 0, uint32(icon::CProtofileIcon(pz::Icon(), pz::StringA("USA")).GetUid()), "State"},
        {u"Atlantis [ATL]", 18, 11, 0, 6029, "Admin"},
        {u"12345 [Springfield]", 8, 0, 0, 6108, "Zip"},
        {u"First Street", 102, 0, 0, 6008, "Crossing"},
        {u"Second Street", 103, 0, 0, 6008, "Crossing"},
        {u"Other", 50, 5, 0, 6008, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind) * 100 + c.objectType);
        TLocationData record = Record(c.name, c.kind, c.objectType);
        record.m_iconId = c.iconId;
        CLandmark landmark;
        Convert(record, landmark, 0x02);
        EXPECT_EQ(landmark.m_nLandmarkId, int(c.objectType));
        EXPECT_EQ(uint32(landmark.GetIcon().GetUid()), c.uid);
        if (c.uid < 0x10000) {
            EXPECT_EQ(icons.HasIcon(int(c.uid)), 0);
            EXPECT_TRUE(landmark.GetIcon().IsValid());
        }
        EXPECT_EQ(Extras(landmark), c.type ? std::vector<std::string>{std::string("xq_search_result_type = ") + c.type}
                                           : std::vector<std::string>{});
    }

    // A street by a converter that was never initialised gets none of the three.
    CSearchModelHelper fresh;
    TLocationData street = Record(u"Main Street [Springfield]", 255, 2);
    CLandmark landmark;
    const int id = landmark.m_nLandmarkId;
    const int uid = landmark.GetIcon().GetUid();
    Convert(street, landmark, 0x02, &fresh);
    EXPECT_EQ(landmark.m_nLandmarkId, id);
    EXPECT_EQ(landmark.GetIcon().GetUid(), uid);
    EXPECT_TRUE(Extras(landmark).empty());
}

TEST_F(Fill, NamesOutOfTheStoredText)
{
    struct Case {
        const char16_t* text;
        uint8 kind;
        const char* name;
        qor::EAddressField field1, field2;
        const char *value1, *value2;
    } cases[] = {
        {u"Main Street [Springfield; Illinois]", 255, "Main Street", qor::AF_State, qor::AF_StateCode, "", ""},
        {u" [Springfield]\rBakery", 12, "Bakery", qor::AF_State, qor::AF_StateCode, "", ""},
        {u" [Springfield]", 12, "", qor::AF_State, qor::AF_StateCode, "", ""},
        {u"France [FRA]", 101, "France", qor::AF_CountryCode, qor::AF_State, "FRA", ""},
        {u"Illinois IL[USA]", 100, "Illinois", qor::AF_State, qor::AF_StateCode, "Illinois", "IL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(pz::StringA(pz::StringW(c.text)).GetPtr());
        TLocationData record = Record(c.text, c.kind);
        CLandmark landmark;
        Convert(record, landmark, 0x10);
        EXPECT_EQ(Utf8(landmark.GetName()), c.name);
        EXPECT_EQ(Field(landmark, c.field1), c.value1);
        EXPECT_EQ(Field(landmark, c.field2), c.value2);
        EXPECT_TRUE(Extras(landmark).empty()) << "empty encyclopaedia strings write nothing";
    }
}

TEST_F(Fill, WithoutAnAreaTheTokenizersTextNamesTheResult)
{
    // A point of interest whose free text is its last line: without the address group the
    // description the tokenizer makes of the text is the name.
    TLocationData record = Record(u"Bakery\r\r\rFresh bread", 12);
    CLandmark landmark;
    Convert(record, landmark, 0x10);
    qorImpl::CString expected(u"Bakery\r\r\rFresh bread", -1);
    CSearchModelHelper::SetDescriptionAsNameIfAvailable(expected, 3);
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(Utf8(landmark.GetName()), Utf8(expected));
    EXPECT_TRUE(Utf8(landmark.GetDescription()).empty());
}

TEST_F(Fill, CrossingKeepsTheFirstStreetUntilTheSecond)
{
    TLocationData first = Record(u"First Street [Springfield]", 102);
    TLocationData second = Record(u"Second Street [Springfield]", 103);
    second.m_Pos = pz::Vec2<int>(16000000, 64000000);
    CLandmark landmark;
    Convert(first, landmark, 0x0D);
    EXPECT_EQ(Field(landmark, qor::AF_StreetName), "First Street");
    EXPECT_DOUBLE_EQ(landmark.GetCoordinates().GetLatitude(), qorImpl::CCoordinates().GetLatitude()) << "the first street waits without coordinates";
    CLandmark crossing;
    Convert(second, crossing, 0x0D);
    EXPECT_EQ(Field(crossing, qor::AF_StreetName), "First Street");
    EXPECT_EQ(Field(crossing, qor::AF_Crossing1), "Second Street");
    EXPECT_DOUBLE_EQ(crossing.GetCoordinates().GetLatitude(), 20.0);
    EXPECT_DOUBLE_EQ(crossing.GetCoordinates().GetLongitude(), 5.0);
}

TEST_F(Fill, ContourEntries)
{
    // Under a C locale with a decimal comma when one is installed: boxes keep their ".".
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* comma : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_NUMERIC, comma))
            break;
    struct Case {
        const char* name;
        std::vector<uint64> ids;
        bool auxDiffers, auxFlat;
        std::vector<std::string> extras;
    } cases[] = {
        {"none", {}, true, false, {}},
        {"one, equal boxes", {1}, false, false,
         {"xq_map_version = 4", "xq_obj_type = 255", "xq_display_box = 10.00000 49.00000 11.00000 50.00000",
          "xq_n_contours = 1", "xq_contour_IDs = AQAAAAAAAAA="}},
        {"two, other box", {0x0102030405060708ull, 0xFFFFFFFFFFFFFFFFull}, true, false,
         {"xq_map_version = 4", "xq_obj_type = 255", "xq_display_box = 10.00000 49.00000 11.00000 50.00000",
          "xq_display_box_relevant = 10.00000 49.00000 10.50000 49.50000", "xq_n_contours = 2",
          "xq_contour_IDs = CAcGBQQDAgH//////////w=="}},
        {"flat other box", {2}, true, true,
         {"xq_map_version = 4", "xq_obj_type = 255", "xq_display_box = 10.00000 49.00000 11.00000 50.00000",
          "xq_n_contours = 1", "xq_contour_IDs = AgAAAAAAAAA="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLocationData record = Record(u"x", 255);
        record.m_mapVersion = 4;
        record.m_contourIds.assign(c.ids.begin(), c.ids.end());
        SetBox(record.m_boundingBox, 32000000, 160000000, 35200000, 156800000);
        record.m_auxBoundingBox = record.m_boundingBox;
        if (c.auxDiffers) {
            record.m_auxBoundingBox.right = 33600000;
            record.m_auxBoundingBox.top = 158400000;
        }
        if (c.auxFlat)
            record.m_auxBoundingBox.top = record.m_auxBoundingBox.bottom;
        CLandmark landmark;
        Convert(record, landmark, 0x08);
        std::vector<std::string> contours;
        for (const std::string& line : Extras(landmark))
            if (line.compare(0, 3, "xq_") == 0)
                contours.push_back(line);
        EXPECT_EQ(contours, c.extras);
    }
    std::setlocale(LC_NUMERIC, old.c_str());
}

} // namespace SearchModelHelperFill_test
} // namespace
