// The writer's administrative records, country table and the languages their names are read
// with, as the map reader gives them back.
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/MapReader.h>
#include <MapWriter/RoutingMapWriter.h>

#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"
#include "support/SampleCountriesScope.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

#include <string>
#include <vector>

namespace {
namespace AdminSections_test {

using Bytes = std::vector<uint8_t>;

const DBReader::TReaderCustomization kShared = {DBReader::eDBAccessShared, nullptr, nullptr};

// One detailed tile (column 4000, row 2000) of the records and links given, and a country table
// of AUT and DEU unless another section 2 is given.
std::string AdminJson(const std::string& admin, const std::string& links,
                      const std::string& countries = R"({"id": 2, "countries": ["AUT", "DEU"]})")
{
    return R"({"worldMap": "WM_7.map", "sections": [{"id": 0, "baseValues": {"versionLow": 7, "versionHigh": 0,
        "provider": 2, "linkMaxPoints": 500, "linkMaxShapePoints": 8, "addrMatchA": 65545, "addrMatchB": 65555,
        "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3, "dataTypes": [{"type": 2, "params": [[0, 10]]}]}},
        )" + countries + R"(, {"id": 10, "hex": "00"}],
      "routing": {"levelShift": 2, "zoneLevel": 6, "regions": [{"file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "tiles": [{"column": 4000, "row": 2000, "admin": [)" +
           admin + R"(], "links": [)" + links + "]}]}]}}";
}

// Levels 2, 3 and 4 named in that order, so their names lie at 0, s and 2s; "edge" has levels 2
// and 4, level 4 repeating centre's level 2; "none" has the country alone.
const char* const kRecords = R"({"name": "centre", "country": 1, "levels": [null, "B", "C", "D"]},
    {"name": "edge", "country": 2, "levels": [null, "E", null, "B"]}, {"name": "none", "country": 1})";
constexpr uint32 kCentreRef = 1, kEdgeRef = 1 | 5 << 1, kNoneRef = 1 | 9 << 1;

// Rewrites a world map file without the sections of the ids given.
bool DropSections(const std::u16string& path, const std::vector<int>& ids)
{
    QFile file(QString::fromStdU16String(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray in = file.readAll();
    file.close();
    QByteArray out;
    for (int at = 0; at + 5 <= in.size();) {
        const int id = uint8(in.at(at));
        const uint32 length = uint32(uint8(in.at(at + 1))) | uint32(uint8(in.at(at + 2))) << 8 |
                              uint32(uint8(in.at(at + 3))) << 16 | uint32(uint8(in.at(at + 4))) << 24;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            out += in.mid(at, 5 + int(length));
        at += 5 + int(length);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size();
}

class AdminSectionsTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_map.Close();
        m_reader.reset();
        qortest::PlatformTest::TearDown();
    }
    // The description written and opened by a map reader (its own language utilities).
    bool Open(const std::string& json)
    {
        if (!m_map.WriteJson(json))
            return false;
        m_reader = pz::make_shared<DBReader::CMapReader>();
        const std::u16string world = m_map.WorldMapPath(), zones = m_map.ZoneFolder();
        if (!m_reader->Init(world.c_str(), zones.c_str(), nullptr))
            return false;
        m_map.Adopt(m_reader);
        return true;
    }
    uint32 Tile() const { return mapwriter::RoutingTileId(4000, 2000, 12); }
    Bytes Section() const
    {
        Bytes bytes(256);
        const int32 n = m_reader->ReadMapData(Tile(), 0, bytes.data(), uint32(bytes.size()), DBReader::eMapDataAdmin,
                                              kShared, nullptr);
        bytes.resize(n > 0 ? size_t(n) : 0);
        return bytes;
    }
    std::u16string Text(uint32 ref, uint16 flags, uint16* country = nullptr)
    {
        pz::StringW text;
        uint16 id = 0;
        if (!m_reader->LoadAdminArea(Tile(), ref, text, id, flags, nullptr, nullptr, kShared))
            return u"(failed)";
        if (country)
            *country = id;
        return text.GetString();
    }

    qortest::RoutingMapTree m_map;
    pz::shared_ptr<DBReader::CMapReader> m_reader;
};

TEST_F(AdminSectionsTest, RecordsInTheRotatedOrderReadBackByLevel)
{
    ASSERT_TRUE(Open(AdminJson(kRecords, R"({"name": "a", "admin": "centre"})"))) << m_map.Error();
    const Bytes section = Section();
    ASSERT_GE(section.size(), 5u);
    // Levels 4, 3, 2 of country 1: the level byte 0xE3, then level 4's offset, level 2's, level 3's.
    const uint8 s = section[4];
    ASSERT_GT(s, 0);
    ASSERT_LT(2 * s, 0x80);
    const Bytes centre = {0x01, 0xE3, uint8(2 * s), 0x00, s};
    // Levels 4 and 2 of country 2, level 4 on the stored "B" (offset 0), then "E" after "D".
    const Bytes edge = {0x02, 0xA2, 0x00, uint8(3 * s)};
    Bytes expected = centre;
    expected.insert(expected.end(), edge.begin(), edge.end());
    expected.push_back(0x01);
    EXPECT_EQ(section, expected);

    struct Case {
        uint32 ref;
        uint16 flags;
        const char16_t* text;
        uint16 country;
    } const cases[] = {
        {kCentreRef, 0x00DE, u"[D;C;B;;]", 1},
        {kEdgeRef, 0x00DE, u"[B;;E;;]", 2},
        {kEdgeRef, 0x01DE, u"[B;E;]", 2},
        {kNoneRef, 0x0020, u"AUT", 1},
    };
    for (const Case& c : cases) {
        uint16 country = 0;
        EXPECT_EQ(Text(c.ref, c.flags, &country), c.text) << c.ref << " " << c.flags;
        EXPECT_EQ(country, c.country) << c.ref;
        EXPECT_EQ(m_reader->ReadCountryId(c.ref, Tile(), kShared), c.country) << c.ref;
    }
}

TEST_F(AdminSectionsTest, CountryTableGivesIdsCodesAndNames)
{
    ASSERT_TRUE(Open(AdminJson(kRecords, R"({"name": "a", "admin": "edge"})"))) << m_map.Error();
    EXPECT_EQ(m_reader->GetCountryCount(), 2u);
    EXPECT_STREQ(m_reader->GetCountryISOTextById(1), "AUT");
    EXPECT_STREQ(m_reader->GetCountryISOTextById(2), "DEU");
    EXPECT_EQ(m_reader->GetCountryIdByISOText("DEU"), 2u);

    // The link's administrative part is the record it names, read with the country's name.
    // Without a country data resource the country has no name, and a text with it none at all.
    EXPECT_EQ(Text(kEdgeRef, 0x00FF), u"(failed)");
    qortest::ScopedSampleCountries countries;
    ASSERT_TRUE(countries.Loaded());
    pz::StringW name;
    ASSERT_TRUE(m_reader->GetCountryName(name, 2));
    const std::u16string deu = name.GetString();
    ASSERT_TRUE(m_reader->GetCountryName(name, 1));
    const std::u16string aut = name.GetString();
    EXPECT_EQ(Text(kEdgeRef, 0x00FF), u"[B;;E;;" + deu + u";DEU]");
    EXPECT_EQ(Text(kEdgeRef, 0x01FF), u"[B;E;" + deu + u";DEU]");
    EXPECT_EQ(Text(kNoneRef, 0x00C1), u"[;;;;" + aut + u";]");
    DBReader::TLinkAllDataEx draw(m_reader);
    const uint64 id = m_map.Id("a");
    ASSERT_GT(m_reader->ReadLinkDraw(uint32(id >> 32), uint32(id), nullptr, &draw, 0x1423, nullptr,
                                     m_reader->GetCustomRead(DBReader::eDBAccessShared), 0),
              0);
    EXPECT_EQ(draw.m_uiCountryRef, kEdgeRef);
    EXPECT_EQ(draw.m_unCountryId, 2u);
    EXPECT_EQ(std::u16string(draw.m_strAdminName.GetString()), u"[B;E;" + deu + u";]");
}

TEST_F(AdminSectionsTest, LinksWithoutAnAreaAndMapsWithoutRecords)
{
    // No records: no section 5, no languages needed; a link without admin has no area.
    ASSERT_TRUE(Open(AdminJson("", R"({"name": "a"})"))) << m_map.Error();
    EXPECT_TRUE(Section().empty());
    DBReader::TLinkAllDataEx draw(m_reader);
    const uint64 id = m_map.Id("a");
    ASSERT_GT(m_reader->ReadLinkDraw(uint32(id >> 32), uint32(id), nullptr, &draw, 0x1423, nullptr,
                                     m_reader->GetCustomRead(DBReader::eDBAccessShared), 0),
              0);
    EXPECT_EQ(draw.m_uiCountryRef, 0xFFFFFFFFu);
    EXPECT_TRUE(draw.m_strAdminName.IsEmpty());
}

TEST_F(AdminSectionsTest, DescriptionsTheFormatCannotHoldAreRefused)
{
    struct Case {
        const char* name;
        std::string json;
        const char* reason;
    } const cases[] = {
        {"five levels", AdminJson(R"({"name": "r", "country": 1, "levels": ["a", "b", "c", "d", "e"]})", ""),
         "more than four levels"},
        {"no country", AdminJson(R"({"name": "r", "levels": ["a"]})", ""), "country is an id"},
        {"country too large", AdminJson(R"({"name": "r", "country": 65536})", ""), "country is an id"},
        {"a number for a name", AdminJson(R"({"name": "r", "country": 1, "levels": [7]})", ""), "a text or null"},
        {"twice", AdminJson(R"({"name": "r", "country": 1}, {"name": "r", "country": 2})", ""), "listed twice"},
        {"unknown record", AdminJson(R"({"name": "r", "country": 1})", R"({"name": "a", "admin": "s"})"),
         "admin names a record"},
        {"with an adminPart", AdminJson(R"({"name": "r", "country": 1})", R"({"name": "a", "admin": "r", "adminPart": 3})"),
         "admin names a record"},
        {"two-letter country", AdminJson("", "", R"({"id": 2, "countries": ["AT"]})"), "three-letter ISO code"},
        {"table elsewhere", AdminJson("", "", R"({"id": 3, "countries": ["AUT"]})"), "goes in section 2"},
    };
    for (const Case& c : cases) {
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(c.json, tree, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// The names of links and administrative levels are read with the languages and dictionary
// sections the writer adds for them. A world map without those sections (outside input) opens;
// its names read as empty texts and nothing else breaks.
TEST_F(AdminSectionsTest, NamesReadWithTheLanguagesSectionAndEmptyWithout)
{
    const std::string json = AdminJson(R"({"name": "r", "country": 1, "levels": ["S", null, "C"]})",
                                       R"({"name": "a", "label": "Main Street", "admin": "r",
                                           "signs": [{"from": "a", "text": "Wien", "spoken": "vi:n"}]})");
    for (bool languages : {true, false}) {
        ASSERT_TRUE(m_map.WriteJson(json)) << m_map.Error();
        if (!languages) {
            ASSERT_TRUE(DropSections(m_map.WorldMapPath(), {1, 3}));
        }
        m_reader = pz::make_shared<DBReader::CMapReader>();
        const std::u16string world = m_map.WorldMapPath(), zones = m_map.ZoneFolder();
        ASSERT_TRUE(m_reader->Init(world.c_str(), zones.c_str(), nullptr)) << languages;
        DBReader::TLinkAllDataEx draw(m_reader);
        const uint64 id = m_map.Id("a");
        // Names, signs with their spoken forms, the road words, lanes; the administrative area alone.
        ASSERT_GT(m_reader->ReadLinkDraw(uint32(id >> 32), uint32(id), nullptr, &draw, 0x141D, nullptr, kShared, 0), 0)
            << languages;
        ASSERT_EQ(draw.m_vecNames.size(), languages ? 1u : 0u);
        if (languages) {
            EXPECT_EQ(std::u16string(draw.m_vecNames[0].m_strName.GetString()), u"Main Street");
        }
        ASSERT_EQ(draw.m_ucSignsCount, 1u);
        EXPECT_EQ(std::u16string(draw.m_arrSigns[0].m_strText.GetString()), languages ? u"Wien" : u"");
        EXPECT_EQ(Text(kCentreRef, 0x00DE), languages ? u"[;C;;S;]" : u"[;;;;]") << languages;
        m_reader.reset();
    }
}

} // namespace AdminSections_test
} // namespace
