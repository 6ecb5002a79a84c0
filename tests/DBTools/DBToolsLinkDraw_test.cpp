#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace DBToolsLinkDraw_test {

using Bytes = std::vector<uint8_t>;

// A drawable link at offset 0 of a tile whose administrative record at 0 is of country 3
// ("AUT"), read through a toolbox of the shared slot.
class LinkDrawDataTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Make(qortest::RouteBaseValues(qortest::TRouteMapOptions{false}));
    }
    void Make(const mapwriter::TBaseValuesDesc& values)
    {
        m_pTools.reset();
        m_pMap.reset(new qortest::StringTileReader(qortest::TestLanguagesSection(), nullptr, nullptr, values));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, &m_pMap->Reader());
        ASSERT_TRUE(m_pTools && m_pTools->GetReader());
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // The tile with one link; withCountry: an administrative section the link refers to (by
    // reference countryField | 1: all ones for none), in the tile adminTile (0: the link's own).
    uint32 Put(bool withCountry, uint32 countryField = 0, uint32 adminTile = 0)
    {
        mapwriter::TDetailedLinkDesc d;
        d.route = qortest::PlainRoute();
        d.route.kind = 2;
        d.route.attrByte = 0x60;
        d.points = {{10, 10}, {20, 12}, {30, 15}};
        d.countryField = countryField;
        m_Record = mapwriter::EncodeDetailedLink(d, nullptr);
        mapwriter::TTileRecordDesc tile;
        tile.id = qortest::StringTileReader::Tile();
        tile.sectionFlags = withCountry && !adminTile ? 0x60 : 0x40;
        if (withCountry) {
            mapwriter::TAdminRecordDesc admin;
            admin.countryId = 3;
            m_pMap->Utils().m_Countries[3] = "AUT";
            mapwriter::TTileRecordDesc holder;
            mapwriter::TTileRecordDesc& target = adminTile ? holder : tile;
            target.sections[5] = mapwriter::EncodeAdminRecord(admin);
            if (adminTile) {
                holder.id = adminTile;
                holder.sectionFlags = 0x20;
                m_pMap->Storage().Put(adminTile, mapwriter::EncodeTileRecord(holder, false));
            }
        }
        const Bytes zLevels = mapwriter::EncodeZLevels({{1, false}});
        tile.recordsOffset = uint8(zLevels.size());
        tile.sections[6] = zLevels;
        tile.sections[6].insert(tile.sections[6].end(), m_Record.begin(), m_Record.end());
        m_pMap->Storage().Put(tile.id, mapwriter::EncodeTileRecord(tile, false));
        return tile.id;
    }

    std::unique_ptr<qortest::StringTileReader> m_pMap;
    pz::shared_ptr<CDBTools> m_pTools;
    Bytes m_Record;
};

TEST_F(LinkDrawDataTest, CountryCodeLoadedOnRequest)
{
    const uint32 tile = Put(true);
    std::unique_ptr<DBReader::TLinkAllData> data(new DBReader::TLinkAllData);
    data->wszCountryISO3 = u"XXX";
    ASSERT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x0002));
    // Without the flag the code is not touched.
    EXPECT_EQ(std::u16string(data->wszCountryISO3.GetString()), u"XXX");
    ASSERT_NE(data->m_uiCountryRef, 0xFFFFFFFFu);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x2002));
    EXPECT_EQ(std::u16string(data->wszCountryISO3.GetString()), u"AUT");
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

// Administrative data stored at level 11: the code comes from the link tile's ancestor of that
// level, the link's own tile holding none.
TEST_F(LinkDrawDataTest, CountryCodeFromTheAdministrativeTile)
{
    mapwriter::TBaseValuesDesc values = qortest::RouteBaseValues(qortest::TRouteMapOptions{false});
    // Level maps are made for the types below the record count: the administrative data (11)
    // needs twelve records.
    for (uint8_t type : {0, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        mapwriter::TDataTypeRecord r;
        r.type = type;
        values.dataTypes.push_back(r);
    }
    values.dataTypes.back().levelMask = 1u << 11;
    Make(values);
    const uint32 ancestor = qttools::TTileIdOps::BuildParentId(qortest::StringTileReader::Tile(), 11);
    ASSERT_EQ(m_pMap->Reader().GetResourceTileId(qortest::StringTileReader::Tile(), DBReader::eMapDataAdmin), ancestor);
    const uint32 tile = Put(true, 0, ancestor);
    std::unique_ptr<DBReader::TLinkAllData> data(new DBReader::TLinkAllData);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x2002));
    EXPECT_EQ(std::u16string(data->wszCountryISO3.GetString()), u"AUT");
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(LinkDrawDataTest, WithoutAreaTheCodeIsEmpty)
{
    const uint32 tile = Put(true, 0xFFFFFFFEu);
    std::unique_ptr<DBReader::TLinkAllData> data(new DBReader::TLinkAllData);
    data->wszCountryISO3 = u"XXX";
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x2002));
    ASSERT_EQ(data->m_uiCountryRef, 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(data->wszCountryISO3.GetString()), u"");
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

// An area record past the administrative data gives no code: asserted, the read still true.
TEST_F(LinkDrawDataTest, ACodeOfAnotherLengthIsAsserted)
{
    const uint32 tile = Put(true, 0x200);
    std::unique_ptr<DBReader::TLinkAllData> data(new DBReader::TLinkAllData);
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x2002));
    EXPECT_EQ(std::u16string(data->wszCountryISO3.GetString()), u"");
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"CDBTools::GetLinkDrawData|pLinkAllData->wszCountryISO3.GetLength() == 3"});
}

TEST_F(LinkDrawDataTest, ResultsOfTheRead)
{
    const uint32 tile = Put(false);
    std::unique_ptr<DBReader::TLinkAllData> data(new DBReader::TLinkAllData);
    EXPECT_TRUE(m_pTools->GetLinkDrawData(0, data.get(), tile, 0x0002));
    // A tile not in the store (the reader answers 0), and an offset past the records (-1).
    EXPECT_FALSE(m_pTools->GetLinkDrawData(0, data.get(), tile + 1, 0x0002));
    EXPECT_FALSE(m_pTools->GetLinkDrawData(uint32(m_Record.size()) + 100, data.get(), tile, 0x0002));
    // Tile id 0 has no level marker: it goes to the reader, which finds no such tile.
    const size_t reads = m_pMap->Storage().Reads().size();
    EXPECT_FALSE(m_pTools->GetLinkDrawData(0, data.get(), 0, 0x0002));
    EXPECT_GT(m_pMap->Storage().Reads().size(), reads);
    // A level-0 tile holds no links: nothing is read.
    const size_t before = m_pMap->Storage().Reads().size();
    EXPECT_FALSE(m_pTools->GetLinkDrawData(0, data.get(), qttools::TTileIdOps::BuildID(1, 1, 0), 0x0002));
    EXPECT_EQ(m_pMap->Storage().Reads().size(), before);
}

} // namespace DBToolsLinkDraw_test
} // namespace
