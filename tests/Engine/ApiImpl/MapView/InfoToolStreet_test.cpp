// The info tool's street under the cursor over link tiles loaded by hand into the map's link
// provider, with names in the string tiles of a map read by the real reader.
#include "support/EngineLandmark.h"
#include "support/FakeSdkServices.h"
#include "support/LinkProviderTestSupport.h"
#include "support/StreetPickSupport.h"
#include <API/LocalizationManager.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <MapWriter/DetailedLinkWriter.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoToolStreet_test {

namespace {

using qortest::HandLink;

// Every text is "text <id>".
class Strings : public qor::ILocalizationManager {
public:
    const char16_t* GetStringById(int id, bool) override
    {
        m_Kept = u"text " + QString::number(id).toStdU16String();
        return m_Kept.c_str();
    }
    const qor::IString& GetNativeLanguageName(const qor::ILanguage&) override { return m_Empty; }

private:
    std::u16string m_Kept;
    qorImpl::CString m_Empty;
};

std::u16string Text(const qor::IString& s) { return std::u16string(s.GetData()); }

const uint32 kDetailed = qttools::TTileIdOps::BuildID(101, 202, 12);
// The tile the cursor lies in, and its eastern neighbour.
const dp::TTileId kHere = 0x80, kEast = 0x81;

class InfoToolStreetTest : public qortest::LinkMapTest {
protected:
    void SetUp() override
    {
        qor::SDKPtr = &m_Sdk;
        LinkMapTest::SetUp();
        if (HasFatalFailure())
            return;
        m_pRegistry.reset(new qortest::ScopedRegistry());
        m_pRegistry->m_pLocalization.reset(new Strings());
        const pz::Envelope<int> tile = dp::ITile(kHere).GetTileEnvelope();
        m_Cursor = pz::Vec2<int>(tile.left + (tile.right - tile.left) / 2, tile.top + (tile.bottom - tile.top) / 2);
        m_Plane.Init(m_Cursor.y, 0.0);
        m_Tap = m_Plane.TransformWGS84ToPixel(m_Cursor);
    }
    void TearDown() override
    {
        m_Tool.reset();
        m_Links.Reset();
        m_pRegistry.reset();
        m_Sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        LinkMapTest::TearDown();
    }
    // The map point at plane offsets (half metres) from the cursor.
    pz::Vec2<int> At(int dx, int dy) const { return m_Plane.TransformPixelToWGS84(m_Tap + pz::Vec2<int>(dx, dy)); }
    // An east-west road through plane offset dy from the cursor, 400 m long.
    HandLink EastWest(int dy, uint32 offset, uint32 name = 0xFFFFFFFFu) const
    {
        return HandLink({At(-400, dy), At(400, dy)}, 0, offset, name);
    }
    HandLink NorthSouth(int dx, uint32 offset, uint32 name = 0xFFFFFFFFu) const
    {
        return HandLink({At(dx, -400), At(dx, 400)}, 0, offset, name);
    }
    uint32 Name(const std::u16string& text) { return m_pMap->AddName(kDetailed, text); }
    // The map's link provider with these tiles, only those of loaded filled and in its table.
    void Provide(const std::map<dp::TTileId, std::vector<HandLink>>& tiles, std::vector<dp::TTileId> loaded = {kHere})
    {
        ASSERT_TRUE(m_Links.Load(m_Cache, tiles, loaded, qortest::LinkProviderMap::StringTile(kDetailed)));
    }
    // The link of offset in the loaded tile, for the reader's fields the hand filling leaves.
    DBReader::TDrawLink* Link(uint32 offset)
    {
        for (const dp::TTilePtr& tile : m_Links.Tiles()) {
            auto* links = static_cast<dp::CLinkDataProvider::CLinkTile*>(tile.get());
            for (uint32 i = 0; i < links->GetItemsCount(0); ++i) {
                auto* link = static_cast<dp::CLinkDataProvider::CLinkTile::CLinkData*>(links->GetItemAt(i, 0));
                if (link->GetDrawLink().m_uiOffset == offset)
                    return &link->GetDrawLink();
            }
        }
        return nullptr;
    }
    // metresPerPixel sets the zoom: the 5 mm pick (20 pixels each way) spans that many metres per
    // pixel on the map.
    bool Select(int metresPerPixel = 0)
    {
        m_Tool.reset(new qorImpl::CInfoTool(nullptr));
        return m_Tool->SelectNearestMapLink(qortest::StreetPick(m_Plane, m_Cursor, metresPerPixel));
    }
    const qorImpl::CLandmark* Street() const
    {
        const auto& streets = m_Tool->GetStreetSelection();
        return streets.GetCount() == 1 ? dynamic_cast<const qorImpl::CLandmark*>(streets.GetItem(0)) : nullptr;
    }
    std::string StreetName() const
    {
        const auto& streets = m_Tool->GetStreetSelection();
        return streets.GetCount() == 1 ? streets.GetItem(0)->GetName().ConvertToString(0, -1) : "none";
    }
    // The street's point in plane offsets from the cursor.
    pz::Vec2<int> StreetPoint() const
    {
        const qorImpl::CCoordinates c(m_Tool->GetStreetSelection().GetItem(0)->GetCoordinates());
        return m_Plane.TransformWGS84ToPixel(c.ToVec2i()) - m_Tap;
    }

    qortest::EngineLandmarkSdk m_Sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    pz::Vec2<int> m_Cursor, m_Tap;
    CWGS84Utils m_Plane;
    qortest::LoadedHandLinks m_Links;
    std::unique_ptr<qorImpl::CInfoTool> m_Tool;
};

} // namespace

// Plane units are half metres; the distance is rounded twice, so 29.5 m already counts as 30.
TEST_F(InfoToolStreetTest, AStreetReachesTwentyNineMetres)
{
    const uint32 name = Name(u"Main Street");
    const struct {
        int halfMetres;
        bool found;
    } cases[] = {{0, true}, {-20, true}, {58, true}, {-58, true}, {59, false}, {60, false}, {-60, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.halfMetres);
        Provide({{kHere, {EastWest(c.halfMetres, 10, name)}}});
        EXPECT_EQ(Select(), c.found);
        ASSERT_EQ(m_Tool->GetStreetSelection().GetCount(), c.found ? 1 : 0);
        if (!c.found)
            continue;
        EXPECT_EQ(StreetName(), "Main Street");
        const pz::Vec2<int> point = StreetPoint();
        EXPECT_NEAR(point.x, 0, 1);
        EXPECT_NEAR(point.y, c.halfMetres, 1);
        const qorImpl::CLandmark* street = Street();
        ASSERT_NE(street, nullptr);
        EXPECT_EQ(Text(street->GetAddress().GetFieldName(qor::AF_StreetName)), u"Main Street");
        EXPECT_EQ(street->GetLandmarkStoreId(), qorImpl::CLandmarkStoreMgr::kAddressStoreId);
        EXPECT_EQ(street->GetLandmarkId(), 0);
    }
    // Nothing loaded at all.
    m_Links.Reset();
    EXPECT_FALSE(Select());
}

// The nearest link is unnamed: a named one whose nearest point lies within about 20 degrees of
// the line from the cursor through the unnamed link's point, and within the reach, replaces it.
TEST_F(InfoToolStreetTest, ANamedStreetInLineBeyondAnUnnamedRoadReplacesIt)
{
    const uint32 ring = Name(u"Ring Road");
    const struct {
        const char* what;
        std::vector<HandLink> links;
        int metresPerPixel;
        std::string street;
        pz::Vec2<int> point;
    } cases[] = {
        {"straight on beyond", {EastWest(10, 1), EastWest(30, 2, ring)}, 0, "Ring Road", {0, 30}},
        // Only the nearest point of each link counts: that of a road to the side is off the line.
        {"to the side", {EastWest(10, 1), NorthSouth(24, 2, ring)}, 0, "text 1967168301", {0, 10}},
        // The 15 m reach when zoomed in (met exactly above); when zoomed out, the pick's diagonal
        // on the map (56 m) over root two.
        {"beyond the least reach", {EastWest(10, 1), EastWest(32, 2, ring)}, 0, "text 1967168301", {0, 10}},
        {"within the zoomed-out reach", {EastWest(10, 1), EastWest(50, 2, ring)}, 1, "Ring Road", {0, 50}},
        // Still only links within 30 m of the cursor are looked at.
        {"beyond the query", {EastWest(10, 1), EastWest(64, 2, ring)}, 1, "text 1967168301", {0, 10}},
        // On the cursor's side of the unnamed road, in line too.
        {"behind the cursor", {EastWest(10, 1), EastWest(-12, 2, ring)}, 0, "Ring Road", {0, -12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Provide({{kHere, c.links}});
        ASSERT_TRUE(Select(c.metresPerPixel));
        EXPECT_EQ(StreetName(), c.street);
        const pz::Vec2<int> point = StreetPoint();
        EXPECT_NEAR(point.x, c.point.x, 1);
        EXPECT_NEAR(point.y, c.point.y, 1);
    }
}

// On the unnamed link itself there is no line to continue: the link is reported, under the
// localized name of a street without one, and its address has no street name.
TEST_F(InfoToolStreetTest, ACursorOnAnUnnamedLinkReportsIt)
{
    const uint32 ring = Name(u"Ring Road");
    Provide({{kHere, {EastWest(0, 1), EastWest(20, 2, ring)}}});
    ASSERT_TRUE(Select());
    EXPECT_EQ(StreetName(), "text 1967168301");
    ASSERT_NE(Street(), nullptr);
    EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_StreetName)), u"");

    // Without the SDK's strings the name stays empty.
    m_pRegistry->m_pLocalization.reset();
    ASSERT_TRUE(Select());
    EXPECT_EQ(StreetName(), "");
}

TEST_F(InfoToolStreetTest, TwoNamesAreJoinedInTheirOrder)
{
    const uint32 both = Name(u"High Street,,B 12");
    Provide({{kHere, {EastWest(10, 1, both)}}});
    ASSERT_TRUE(Select());
    EXPECT_EQ(StreetName(), "High Street, B 12");
    ASSERT_NE(Street(), nullptr);
    EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_StreetName)), u"High Street, B 12");
}

// A road 5 m east of the cursor, across the tile border, is found only once its tile is loaded.
TEST_F(InfoToolStreetTest, TilesNotLoadedAreNeverSearched)
{
    const pz::Envelope<int> east = dp::ITile(kEast).GetTileEnvelope();
    m_Cursor = pz::Vec2<int>(east.left - 40, m_Cursor.y);
    m_Plane.Init(m_Cursor.y, 0.0);
    m_Tap = m_Plane.TransformWGS84ToPixel(m_Cursor);
    const uint32 name = Name(u"Border Road");
    const HandLink road = NorthSouth(10, 1, name);
    ASSERT_GE(road.vertices[0].x, east.left);
    Provide({{kHere, {}}, {kEast, {road}}}, {kHere});
    EXPECT_FALSE(Select());
    Provide({{kHere, {}}, {kEast, {road}}}, {kHere, kEast});
    EXPECT_TRUE(Select());
    EXPECT_EQ(StreetName(), "Border Road");
}

// A link's own area reference gives the administrative part of its address, read from the
// strings' tile of the link's tile; without one, and with no map object near, only the street.
TEST_F(InfoToolStreetTest, TheAddressTakesTheLinksAreas)
{
    auto* countries = static_cast<qortest::FakeMapLanguageUtils*>(m_pMap->Reader().GetLanguageUtils());
    countries->m_Countries[1] = "AUT";
    countries->m_CountryNames[1] = u"Austria";
    const uint32 name = Name(u"Main Street");
    for (bool own : {true, false}) {
        SCOPED_TRACE(own);
        Provide({{kHere, {EastWest(10, 1, name)}}});
        DBReader::TDrawLink* link = Link(1);
        ASSERT_NE(link, nullptr);
        link->m_uiCountryRef = own ? mapwriter::AdminCountryRef(1) : 0xFFFFFFFFu;
        link->m_uiTileID = kDetailed;
        ASSERT_TRUE(Select());
        ASSERT_NE(Street(), nullptr);
        EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_Country)), own ? u"Austria" : u"");
        EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_CountryCode)), own ? u"AUT" : u"");
        EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_StreetName)), u"Main Street");
    }
}

// A link of the view without its own area reference borrows that of the nearest map object
// under the cursor, here the map's own record of a road there.
TEST_F(InfoToolStreetTest, ALinkWithoutAreasTakesThoseOfTheNearestMapObject)
{
    auto* countries = static_cast<qortest::FakeMapLanguageUtils*>(m_pMap->Reader().GetLanguageUtils());
    countries->m_Countries[11] = "AUT";
    countries->m_CountryNames[11] = u"Austria";
    pz::Envelope<int> tile;
    m_pMap->Reader().MapBaseValues()->GetTileEnvelope(kDetailed, tile);
    m_Cursor = pz::Vec2<int>(tile.left + (tile.right - tile.left) / 2, tile.top + (tile.bottom - tile.top) / 2);
    m_Plane.Init(m_Cursor.y, 0.0);
    m_Tap = m_Plane.TransformWGS84ToPixel(m_Cursor);
    const int32_t x = m_Cursor.x - tile.left, y = tile.bottom - m_Cursor.y;
    mapwriter::TDetailedLinkDesc road = qortest::LinkRecordDesc({{x - 2000, y}, {x + 2000, y}});
    // The string tile's administrative record, of country 11.
    road.countryField = 0;
    ASSERT_TRUE(m_pMap->Serve(m_Cache, qortest::LinkProviderMap::DetailedRecord(
                                           kDetailed, {{1, false}}, {mapwriter::EncodeDetailedLink(road, m_pMap->Params())})));
    const uint32 name = Name(u"Main Street");
    const dp::TTileId here = qortest::ProviderTileId(kDetailed);
    for (bool mapObject : {true, false}) {
        SCOPED_TRACE(mapObject);
        // Without the map's record nothing lends its areas.
        if (!mapObject) {
            ASSERT_TRUE(m_pMap->Serve(m_Cache, qortest::LinkProviderMap::DetailedRecord(kDetailed, {}, {})));
        }
        Provide({{here, {EastWest(10, 1, name)}}}, {here});
        DBReader::TDrawLink* link = Link(1);
        ASSERT_NE(link, nullptr);
        link->m_uiCountryRef = 0xFFFFFFFFu;
        link->m_uiTileID = kDetailed;
        ASSERT_TRUE(Select());
        ASSERT_NE(Street(), nullptr);
        EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_Country)), mapObject ? u"Austria" : u"");
        EXPECT_EQ(Text(Street()->GetAddress().GetFieldName(qor::AF_StreetName)), u"Main Street");
    }
}

} // namespace InfoToolStreet_test
} // namespace
