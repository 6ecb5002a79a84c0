// The map example's data program run as the build runs it, its output read back by the engine's
// own readers: the world map's land and outlines where Natural Earth has them, the town's streets
// by their names and its coast and border, the country data, the style and the fonts; and two runs
// give the same bytes.
#include "Platform/IO/FileTestUtil.h"
#include "support/ApiThreadFixture.h"
#include "support/AreaReaderTestSupport.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/FakeLanguageUtils.h"
#include "support/NodeReaderTestSupport.h"
#include <DBReader/DrawArea.h>
#include <DBReader/DrawLink.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <MapWriter/RoutingMapWriter.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/Serialization/DecStat.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/StyleFile.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDemoData_test {

namespace fs = std::filesystem;
using Point = pz::Vec2<int>;

const char* const kShapes = "/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres";
// The program's own classes and levels, written here again: a slip in either side shows.
constexpr uint16 kLandClass = 1, kBorderClass = 2;
constexpr uint32 kWorldLevel = 0, kTownLevel = 12;
constexpr uint32 kTownColumn = 12157, kTownRow = 9107;

// The checkout, which CTest names: the program reads the town's description and the resource file
// template from it, as the build does.
std::string SourceDir()
{
    const char* dir = std::getenv("QOR_SOURCE_DIR");
    return dir ? dir : "";
}

std::string ProgramPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "apps/MapDemoData/qorvane-map-demo-data")
        .string();
}

// Runs the program into root (res, town, data.qrc); its exit code, -1 when it did not run.
int RunProgram(const std::string& root, std::string& output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    const std::string source = SourceDir();
    p.start(QString::fromStdString(ProgramPath()),
            {"--shapes", kShapes, "--iso-codes", "/usr/share/iso-codes/json/iso_3166-1.json", "--town", QString::fromStdString(source + "/apps/MapDemoData/town.json"), "--fonts",
             "/usr/share/fonts/truetype/dejavu", "--resources", QString::fromStdString(root + "/res"), "--town-data",
             QString::fromStdString(root + "/town"), "--qrc", QString::fromStdString(root + "/data.qrc"),
             "--qrc-template", QString::fromStdString(source + "/qml/qorvanedata.qrc")});
    if (!p.waitForFinished(120000))
        return -1;
    output = p.readAll().toStdString();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Every file below root by its path under it.
std::map<std::string, std::string> Files(const std::string& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).generic_string()] = qortest::ReadText(e.path().string());
    return out;
}

bool Inside(const Point* ring, uint32 count, double x, double y)
{
    bool in = false;
    for (uint32 i = 0, j = count - 1; i < count; j = i++)
        if ((ring[i].y > y) != (ring[j].y > y) &&
            x < double(ring[j].x - ring[i].x) * (y - ring[i].y) / double(ring[j].y - ring[i].y) + ring[i].x)
            in = !in;
    return in;
}

class MapDemoData : public qortest::ApiThreadTest {
protected:
    static void SetUpTestSuite()
    {
        if (SourceDir().empty()) {
            s_Output = "QOR_SOURCE_DIR does not name the checkout";
            return;
        }
        s_Dir = std::make_unique<qortest::FileScratch>();
        s_Status = RunProgram(s_Dir->path(), s_Output);
    }
    static void TearDownTestSuite() { s_Dir.reset(); }
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_EQ(s_Status, 0) << s_Output;
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_pReader.reset();
        ApiThreadTest::TearDown();
    }
    static std::string Root() { return s_Dir->path(); }

    // The reader over the written world map, with the town's region as the installed maps.
    void OpenMaps()
    {
        const std::u16string res = qortest::U16(Root() + "/res"), data = qortest::U16(Root() + "/town");
        ASSERT_TRUE(fs::create_directories(Root() + "/town/Zones") || fs::is_directory(Root() + "/town/Zones"));
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, data.c_str(), true));
        m_pReader = pz::make_shared<DBReader::CDBReader>(&m_Language);
        ASSERT_TRUE(m_pReader->Create(qortest::U16(Root() + "/res/Data/Res/WM_1_0.map").c_str(), nullptr));
        ASSERT_TRUE(m_pReader->Open(qortest::U16(Root() + "/town/Zones").c_str()));
    }
    // The tile's areas as the reader decodes them; false when it has no areas section.
    bool LoadAreas(uint32 tileId, qortest::AreaList& areas)
    {
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        bool found = false;
        if (!m_pReader->GetTile(tileId, m_Tile, found, plain) || !found || !m_Tile.HasSection(DBReader::eTileSectionAreas))
            return false;
        const uint32 at = m_Tile.m_SectionOffset[DBReader::eTileSectionAreas];
        std::vector<uint8_t> record(at + m_Tile.m_SectionSize[DBReader::eTileSectionAreas]);
        if (m_pReader->ReadMapData(tileId, 0, record.data(), uint32(record.size()), DBReader::eMapDataWholeTile, plain,
                                   nullptr) != int32(record.size()))
            return false;
        m_Section.assign(record.begin() + at, record.end());
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &m_Arena, nullptr};
        return m_pReader->LoadTileAreas(m_Tile, m_Section.data(), custom, areas);
    }
    std::string NameOf(const DBReader::TDrawArea& a)
    {
        if (!(a.m_uiFlags & DBReader::kAreaFlagHasName))
            return "";
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        const char16_t* text = m_pReader->ReadString(a.m_uiNameID, a.m_uiTileID, false, plain, 0, DBReader::eMapDataStrings);
        return QString::fromStdU16String(text ? std::u16string(text) : std::u16string()).toStdString();
    }
    // The name of the land polygon of the tile at level that holds the point; "" for none, "?"
    // when the tile has no areas.
    std::string LandAt(double lon, double lat, uint32 level)
    {
        const double x = lon * 3200000.0, y = lat * 3200000.0;
        const uint32 id = qttools::CQTOps::m_QTDefs.GetTileId(Point(int(std::lround(x)), int(std::lround(y))), int(level));
        qortest::AreaList areas;
        if (!LoadAreas(id, areas))
            return "?";
        for (const DBReader::TDrawArea& a : areas.m_Polygons)
            if (a.m_uiType == kLandClass && Inside(a.m_pPoints, a.m_uiNumPoints, x, y))
                return NameOf(a);
        return "";
    }

    static std::unique_ptr<qortest::FileScratch> s_Dir;
    static int s_Status;
    static std::string s_Output;
    qortest::FakeIsoLanguageUtils m_Language;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    pz::shared_ptr<CDBTools> m_pTools;
    qortest::NodeArena m_Arena;
    DBReader::TTileData m_Tile = DBReader::TTileData();
    std::vector<uint8_t> m_Section;
};
std::unique_ptr<qortest::FileScratch> MapDemoData::s_Dir;
int MapDemoData::s_Status = -1;
std::string MapDemoData::s_Output;

TEST_F(MapDemoData, TwoRunsWriteTheSameBytes)
{
    qortest::FileScratch again;
    std::string output;
    ASSERT_EQ(RunProgram(again.path(), output), 0) << output;
    const auto first = Files(Root()), second = Files(again.path());
    ASSERT_EQ(first.size(), second.size());
    for (const auto& f : first) {
        const auto other = second.find(f.first);
        ASSERT_NE(other, second.end()) << f.first;
        std::string expected = f.second;
        // The resource file names its files by their absolute paths.
        if (f.first == "data.qrc")
            for (size_t at = 0; (at = expected.find(Root() + "/", at)) != std::string::npos; at += again.path().size())
                expected.replace(at, Root().size(), again.path());
        EXPECT_TRUE(other->second == expected) << f.first;
    }
    // The resource file lists the bundle sorted, after the template's own files.
    const std::string qrc = first.at("data.qrc");
    EXPECT_NE(qrc.find("<qresource prefix=\"/Vorlu\">\n        <file alias=\"qmldir\">"), std::string::npos) << qrc;
    const size_t version = qrc.find("<file alias=\"version.txt\">"), countries = qrc.find("\"Data/Res/Countries.proto\""),
                 map = qrc.find("\"Data/Res/WM_1_0.map\""), style = qrc.find("\"Data/SceneRes/Basic1.style\"");
    ASSERT_NE(version, std::string::npos);
    EXPECT_LT(version, countries);
    EXPECT_LT(countries, map);
    EXPECT_LT(map, style);
    EXPECT_EQ(qrc.find("Town.cmap"), std::string::npos) << "the town's region is the example's, not the bundle's";
}

// Land where the outlines have it, named after its country, in the world map's tiles that the
// area layer falls back on at every zoom; the sea has none.
TEST_F(MapDemoData, WorldTilesHoldTheLandOfTheOutlines)
{
    OpenMaps();
    const struct {
        double lon, lat;
        const char* land;
    } cases[] = {{2.0, 45.0, "France"},   {-3.7, 40.4, "Spain"},  {10.0, 51.0, "Germany"}, {-40.0, 30.0, ""},
                 {-3.0, 46.0, ""},        {-60.0, -15.0, "Brazil"}, {135.0, -25.0, "Australia"}, {0.0, -60.0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(LandAt(c.lon, c.lat, kWorldLevel), c.land) << c.lon << ", " << c.lat;
    // Outlines: in the tile of western Europe, polylines pass the point where the French-Spanish
    // border meets the Atlantic.
    qortest::AreaList areas;
    ASSERT_TRUE(LoadAreas(qttools::CQTOps::m_QTDefs.GetTileId(Point(int(-1.9 * 3200000), int(43.42 * 3200000)), 0), areas));
    bool passes = false;
    for (const DBReader::TDrawArea& a : areas.m_Polylines) {
        EXPECT_EQ(a.m_uiType, kBorderClass);
        for (uint32 i = 0; i < a.m_uiNumPoints; ++i)
            passes = passes || (std::abs(a.m_pPoints[i].x / 3200000.0 + 1.90) < 0.02 &&
                                std::abs(a.m_pPoints[i].y / 3200000.0 - 43.42) < 0.02);
    }
    EXPECT_TRUE(passes);
    // The area layer reads a deeper tile's nearest ancestor with areas: no deeper world tile has any.
    EXPECT_EQ(LandAt(2.0, 45.0, 5), "?");
}

// The town's streets read back by their names (the description's link ids), drawn where the
// description puts them; its tiles hold the coast and border at street level.
TEST_F(MapDemoData, TownStreetsAndItsCoastAndBorder)
{
    OpenMaps();
    const std::string town = qortest::ReadText(SourceDir() + "/apps/MapDemoData/town.json");
    mapwriter::TRoutingTree described;
    std::string error;
    ASSERT_TRUE(mapwriter::BuildRoutingTree(town, described, error)) << error;
    ASSERT_EQ(described.linkIds.size(), 24u);
    // Each street's two points as the description gives them: from the tile's left and northern edges.
    std::map<std::string, std::vector<Point>> drawn;
    pz::Envelope<int> tile;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(kTownColumn, kTownRow, kTownLevel, tile);
    const QJsonObject region = QJsonDocument::fromJson(QByteArray::fromStdString(town))
                                   .object()["routing"].toObject()["regions"].toArray()[0].toObject();
    for (const QJsonValue& link : region["tiles"].toArray()[0].toObject()["links"].toArray())
        for (const QJsonValue& p : link.toObject()["points"].toArray())
            drawn[link.toObject()["name"].toString().toStdString()].push_back(
                Point(tile.left + p.toArray()[0].toInt(), tile.bottom - p.toArray()[1].toInt()));
    m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_pReader);
    ASSERT_TRUE(m_pTools);
    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    std::unique_ptr<DBReader::TLinkRoutingData> record(new DBReader::TLinkRoutingData);
    std::unique_ptr<DBReader::TLinkAllData> draw(new DBReader::TLinkAllData);
    std::vector<Point> points(1024);
    draw->m_pPoints = points.data();
    for (const auto& street : described.linkIds) {
        SCOPED_TRACE(street.first);
        EXPECT_EQ(uint32(street.second >> 32), qttools::TTileIdOps::BuildID(kTownColumn, kTownRow, kTownLevel));
        ASSERT_TRUE(m_pTools->ReadLinkRouteData(record.get(), int64(street.second)));
        EXPECT_EQ(record->ullLinkId, street.second);
        ASSERT_TRUE(m_pTools->GetLinkDrawData(uint32(street.second), draw.get(), uint32(street.second >> 32), 0x0002));
        EXPECT_EQ(std::vector<Point>(points.begin(), points.begin() + draw->m_nNumPoints), drawn[street.first]);
        // Its label, the street's name that the street label layer shows: the link's name less
        // its segment number.
        ASSERT_NE(draw->m_uiNameOffset, 0xFFFFFFFFu);
        const char16_t* label = m_pReader->ReadString(draw->m_uiNameOffset, uint32(street.second >> 32), false, plain, 0,
                                                      DBReader::eMapDataStrings);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(QString::fromStdU16String(label).toStdString() + " " + street.first.back(), street.first);
    }
    // The road layer's read: the tile's whole links section, record after record, gives every
    // street with its points.
    const uint32 townTile = qttools::TTileIdOps::BuildID(kTownColumn, kTownRow, kTownLevel);
    bool found = false;
    ASSERT_TRUE(m_pReader->GetTile(townTile, m_Tile, found, plain));
    ASSERT_TRUE(found && m_Tile.HasSection(DBReader::eTileSectionLinks));
    const uint32 at = m_Tile.m_SectionOffset[DBReader::eTileSectionLinks];
    std::vector<uint8_t> whole(at + m_Tile.m_SectionSize[DBReader::eTileSectionLinks]);
    ASSERT_EQ(m_pReader->ReadMapData(townTile, 0, whole.data(), uint32(whole.size()), DBReader::eMapDataWholeTile, plain,
                                     nullptr),
              int32(whole.size()));
    std::vector<uint8_t> section(whole.begin() + at, whole.end());
    qortest::VectorLinksProvider links;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &m_Arena, nullptr};
    ASSERT_TRUE(m_pReader->LoadTileDetailedLinks(m_Tile, section.data(), custom, links));
    std::map<std::string, std::vector<Point>> sequential;
    for (const DBReader::TDrawLink& l : links.m_Links)
        for (const auto& street : described.linkIds)
            if (uint32(street.second) == l.m_uiOffset)
                sequential[street.first].assign(l.m_pPoints, l.m_pPoints + l.m_uiNumPoints);
    EXPECT_EQ(sequential, drawn);

    // The street tile: the town's centre in France, Spain across the border south-west of it, the
    // sea beyond the coast north-west; the open sea's tile north-west of the town has an areas block
    // of its own with no land, so the coarse world's coast does not show there.
    EXPECT_EQ(LandAt(-1.8903, 43.4238, kTownLevel), "France");
    EXPECT_EQ(LandAt(-1.8995, 43.4180, kTownLevel), "Spain");
    EXPECT_EQ(LandAt(-1.8990, 43.4310, kTownLevel), "");
    EXPECT_EQ(LandAt(-1.9070, 43.4400, kTownLevel), "");
    qortest::AreaList streetTile;
    ASSERT_TRUE(LoadAreas(qttools::TTileIdOps::BuildID(kTownColumn, kTownRow, kTownLevel), streetTile));
    EXPECT_FALSE(streetTile.m_Polylines.empty());
    for (const DBReader::TDrawArea& a : streetTile.m_Polylines)
        EXPECT_EQ(a.m_uiType, kBorderClass);
}

// The country labels' data: every coded country with its name and a label point inside its box.
TEST_F(MapDemoData, CountryDataNamesTheCountriesWithTheirLabelPoints)
{
    const pz::shared_ptr<CCountryDataResource> countries = CCountryDataResource::CreateInstance(
        pz::StringW(qortest::U16(Root() + "/res/Data/Res/Countries.proto").c_str()),
        pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
    ASSERT_TRUE(countries);
    // 177 outlines, of which a few carry no code ("-99") or one the ISO list does not know.
    EXPECT_GT(countries->GetCountriesCount(), 160u);
    EXPECT_LE(countries->GetCountriesCount(), 177u);
    bool france = false;
    for (size_t i = 0; i < countries->GetCountriesCount(); ++i) {
        const CCountryData c = countries->GetCountryDataByIndex(i);
        ASSERT_TRUE(c.IsValid());
        const pz::vec2d p = c.GetReferencePoint();
        const pz::rectd box = c.GetBoundingRectangle();
        EXPECT_FALSE(c.GetName().IsEmpty()) << i;
        EXPECT_TRUE(p.x >= box.left && p.x <= box.right) << c.GetName().GetString();
        if (std::string(c.GetIso3Code().GetText()) == "FRA") {
            france = true;
            EXPECT_STREQ(c.GetName().GetString(), "France");
            EXPECT_STREQ(c.GetIso2Code().GetText(), "FR");
            // The mainland's box, not the overseas department's.
            EXPECT_NEAR(p.x, 2.5, 2.0);
            EXPECT_NEAR(p.y, 46.5, 2.0);
        }
    }
    EXPECT_TRUE(france);
    CCountryDataResource::SetInstance(pz::shared_ptr<CCountryDataResource>());
}

// The style as the engine's style loader reads it: one layer of each kind the example draws, in
// drawing order, with the paint the layers take at a street zoom (colours 0xAABBGGRR), and the
// template of the main car route, which the layer factory keeps apart (value 67 = 1) for the
// route to make its layer from by the type word.
TEST_F(MapDemoData, TheStyleLoadsWithItsLayersAndTheirPaint)
{
    pz::BuffBinFile file;
    ASSERT_TRUE(CStyleFile::OpenFile(qortest::U16(Root() + "/res/Data/SceneRes/Basic1.style").c_str(), true, file));
    CStyleFile::SeekToStruct(file);
    pz::shared_ptr<CStyleContainer> holder;
    ASSERT_EQ(CStyleFile::Decode(&file, holder, "test"), pz::eDone);
    IStyleContainer* layers = holder ? holder->GetStyleAtId(0) : nullptr;
    for (long key : {5L, 1L, 8L})
        layers = layers ? layers->GetStyleAtId(key) : nullptr;
    ASSERT_NE(layers, nullptr);
    const struct {
        const char16_t* source;
        const char16_t* type;
        long typeId; // value 54: the area class or link draw type, -1 none
    } expected[] = {{u"", u"background", -1}, {u"map", u"polygon", 1}, {u"map", u"polyline", 2},
                    {u"map", u"line", 6},     {u"map", u"street", 6},   {u"map", u"country", -1},
                    {u"", u"route_car_primary", -1}};
    ASSERT_EQ(layers->GetStyleContainers().size(), std::size(expected));
    size_t i = 0;
    for (const auto& entry : layers->GetStyleContainers()) {
        IStyleContainer* layer = entry.second.get();
        SCOPED_TRACE(i);
        pz::StringW source, type;
        layer->GetStringValue(39, source);
        layer->GetStringValue(40, type);
        EXPECT_EQ(std::u16string(source.GetString()), expected[i].source);
        EXPECT_EQ(std::u16string(type.GetString()), expected[i].type);
        unsigned int typeId = 0;
        EXPECT_EQ(layer->GetUInt32Value(54, typeId), expected[i].typeId >= 0);
        if (expected[i].typeId >= 0) {
            EXPECT_EQ(long(typeId), expected[i].typeId);
        }
        ++i;
    }
    auto layer = [&](size_t k) {
        auto it = layers->GetStyleContainers().begin();
        std::advance(it, k);
        return it->second.get();
    };
    TPolygonProperties sea, land;
    EXPECT_TRUE(CLayerUtils::GetPolygonProperties(layer(0), sea, 16));
    EXPECT_EQ(sea.m_fillColor, 0xFFD8B070u);
    EXPECT_TRUE(CLayerUtils::GetPolygonProperties(layer(1), land, 16));
    EXPECT_EQ(land.m_fillColor, 0xFF9CD6BEu);
    EXPECT_EQ(land.m_fillOpacity, 255.0);
    // Borders, as wide as the ground they cover, narrow from the world's tiles to the street's.
    TLineProperties border, worldBorder, road;
    EXPECT_TRUE(CLayerUtils::GetLineProperties(layer(2), border, 16));
    EXPECT_TRUE(CLayerUtils::GetLineProperties(layer(2), worldBorder, 0));
    EXPECT_EQ(border.m_color, 0xFF6A3AB8u);
    EXPECT_GT(border.m_width, 0.0);
    EXPECT_GT(worldBorder.m_width, border.m_width * 100);
    EXPECT_TRUE(CLayerUtils::GetLineProperties(layer(3), road, 16));
    EXPECT_EQ(road.m_color, 0xFF40C8F8u);
    EXPECT_EQ(road.m_borderColor, 0xFF2A5A80u);
    EXPECT_GT(road.m_width, 0.0);
    for (size_t k : {4u, 5u}) {
        TSymbolProperties text;
        CLayerUtils::GetSymbolProperties(text, layer(k), 16, 96);
        EXPECT_EQ(text.m_textColor, 0xFF202020u) << k;
        EXPECT_EQ(text.m_textOutlineColor, 0xFFFFFFFFu) << k;
        EXPECT_GE(text.m_textSize, 10.0) << k;
    }
    unsigned int custom = 0;
    EXPECT_TRUE(layer(6)->GetUInt32Value(67, custom));
    EXPECT_EQ(custom, 1u);
    TLineProperties route;
    EXPECT_TRUE(CLayerUtils::GetLineProperties(layer(6), route, 16));
    EXPECT_EQ(route.m_color, 0xFFE05030u);
    EXPECT_EQ(route.m_borderColor, 0xFF602010u);
    EXPECT_GT(route.m_width, 0.0);
}

// The text renderer's font files: the range cache and the faces under their slot names load, and
// the regular face measures Latin text.
TEST_F(MapDemoData, FontsLoadUnderTheirSlotNames)
{
    const std::string folder = Root() + "/res/Data/Res/Renderer/";
    pz::BinFile cache;
    ASSERT_TRUE(cache.Open(qortest::U16(folder + "Fonts2.chf").c_str(), pz::BinFile::eRead));
    pz::FontRenderer fonts;
    ASSERT_TRUE(fonts.LoadFont(cache, qortest::U16(folder + "Font.sys").c_str(), 1, 1.0f));
    ASSERT_TRUE(fonts.SetFont(fonts.m_pCurFont, 16, pz::FontRenderer::fsRegular));
    EXPECT_GE(fonts.CharToIndex('R', pz::FontRenderer::fsRegular), 0);
    EXPECT_GT(fonts.GetTextWidthFT_(u"Rue du Port", -1, 1000, nullptr, nullptr, nullptr, nullptr), 40);
}

} // namespace MapDemoData_test
} // namespace
