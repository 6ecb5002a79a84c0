// The important object picker over a written map: the sizes of records with node contours and
// street links, and the reference region of the link nearest to the position.
#include <DBReader/LinkDataHolders.h>
#include <DBTools/WGS84Utils.h>
#include <Search/SImportantObjectPicker.h>

#include "../../Src/Search/Src/SResultFields.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/LocationRecordsFixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

namespace pickermap_test {

// Puts the offset in the high 32 bits and the tile in the low 32, so offset 5 in tile 3 gives
// 0x0000000500000003. The cast has to come before the shift, because a 32-bit value cannot be
// shifted by 32.
uint64 Id(uint32 offset, uint32 tile) { return uint64(offset) << 32 | tile; }

// Searched for in the captured log, so these two texts must match the picker's messages letter for
// letter; a change there makes the expected counts of 1 fail.
const char kNoPolyline[] = "<Search><CSImportantObjectPicker::LoadGeometryInfo> Could not read node polyline info.";
const char kNoLink[] = "<Search><CSImportantObjectPicker::LoadGeometryInfo> Could not read node link info.";

class PickerMap : public qortest::LocationRecordsTest {
protected:
    // The one tile used for each id and each link read here; it is defined below the class.
    static const uint32 kTile;

    // Two areas (stored surfaces 700/9 and 50/4) and two links of about 100 m segments.
    void Build()
    {
        // The areas and links are written before Open, and the picker comes last because it is
        // built on the fixture's engine pointer.
        Map(ELocRecordForm::eCompact, 0, true);
        m_Lake = AddArea({{{0, 0}, {100, 0}, {100, 50}, {0, 0}}}, 700, 9);
        m_Pond = AddArea({{{500, 500}, {900, 500}, {900, 520}}}, 50, 4);
        m_Links = m_pMap->SetLinks({Link({{0, 0}, {0, 3200}, {1600, 6400}}), Link({{100, 0}, {100, 9600}})});
        Open();
        m_pPicker.reset(new CSImportantObjectPicker(m_pEngine.get()));
    }
    void TearDown() override
    {
        // The picker was given the engine's raw pointer, so it goes before the base fixture takes
        // its own objects down.
        m_pPicker.reset();
        LocationRecordsTest::TearDown();
    }
    static mapwriter::TDetailedLinkDesc Link(const std::vector<std::pair<int, int>>& points)
    {
        return qortest::PointsLink(points);
    }
    // The summed segment lengths of a link as the reader decodes it.
    int64 LinkLength(uint32 link)
    {
        // Expected lengths come from the decoded points, not from the written ones, so they are
        // measured on the same geometry that a reader of the map gets. The read is checked with
        // EXPECT because ASSERT needs a function returning void; callers assert on the result
        // instead.
        DBReader::TLinkAllDataEx decoded(&m_pMap->Reader());
        EXPECT_GE(m_pMap->Reader().ReadLinkDraw(kTile, link, nullptr, &decoded, 2, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        // A link of n points adds n - 1 distances; with no point or a single one the sum stays 0.
        int64 d = 0;
        for (int32 i = 1; i < decoded.m_nNumPoints; ++i)
            d += CWGS84Utils::GetGlobalDistMWGS84(decoded.m_pPoints[i - 1], decoded.m_pPoints[i]);
        return d;
    }
    // The ids decide what gets loaded: contours for type 1, links for sresult::kTypeStreet. The
    // position is the same for each record.
    static TLocationData Record(uint8 type, uint8 rank, std::vector<uint64> ids)
    {
        TLocationData r;
        sresult::Type(r) = type;
        sresult::Rank(r) = rank;
        r.m_Pos = pz::Vec2<int>(1000, 2000);
        for (uint64 id : ids)
            r.m_contourIds.push_back(id);
        return r;
    }

    // Values handed back by the map writer; they become the offset half of Id.
    uint32 m_Lake = 0, m_Pond = 0;
    std::vector<uint32> m_Links;
    std::unique_ptr<CSImportantObjectPicker> m_pPicker;
};
const uint32 PickerMap::kTile = LocationRecordsMap::NodeTile();

TEST_F(PickerMap, SizesFromNodeContoursAndStreetLinks)
{
    Build();
    const int64 a = LinkLength(m_Links[0]), b = LinkLength(m_Links[1]);
    // Guards the link cases: with lengths of 0 the expected sums would also be met by a picker
    // that reads nothing.
    ASSERT_GT(a, 100);
    ASSERT_GT(b, 100);
    struct Case {
        const char* name;
        uint8 type;
        std::vector<uint64> ids;
        int64 length, area;
        size_t noPolyline, noLink;
    };
    // Contours sum what is stored: 700 + 50 = 750 and 9 + 4 = 13. Links sum what is measured: d
    // for the length and 10 d for the area. An id that cannot be read costs one log line and
    // leaves the others in the sum, and the call still returns true even when nothing was
    // readable.
    const Case cases[] = {
        {"contours add both stored surfaces", 1, {Id(m_Lake, kTile), Id(m_Pond, kTile)}, 750, 13, 0, 0},
        {"an unreadable contour is logged and skipped", 1, {Id(0xFFFFF, kTile), Id(m_Pond, kTile)}, 50, 4, 1, 0},
        {"links add d and 10 d", sresult::kTypeStreet, {Id(m_Links[0], kTile), Id(m_Links[1], kTile)}, a + b,
         10 * (a + b), 0, 0},
        {"an unreadable link is logged and skipped", sresult::kTypeStreet, {Id(0xFFFFFF, kTile), Id(m_Links[1], kTile)}, b,
         10 * b, 0, 1},
        {"nothing readable leaves zero", 1, {Id(0xFFFFF, kTile)}, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rank 8 would give a half size of 4,800 without ids; with ids the map decides.
        TLocationData r = Record(c.type, 8, c.ids);
        // Stale sizes show that the call replaces the old values: adding to them would give 1984
        // instead of 750 in the first case, and the last case must end at 0.
        sresult::ExtentLength(r) = 1234;
        sresult::ExtentArea(r) = 5678;
        // Created inside the loop so that each case counts its own log lines.
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pPicker->LoadGeometryInfo(r));
        EXPECT_EQ(sresult::ExtentLength(r), c.length);
        EXPECT_EQ(sresult::ExtentArea(r), c.area);
        const std::vector<qortest::LogLine> polyline = log.Matching(kNoPolyline), link = log.Matching(kNoLink);
        EXPECT_EQ(polyline.size(), c.noPolyline);
        EXPECT_EQ(link.size(), c.noLink);
        for (const auto* lines : {&polyline, &link})
            for (const qortest::LogLine& l : *lines)
                EXPECT_EQ(l.level, pz::Log::eError);
    }
}

} // namespace pickermap_test

namespace pickermap_test {

// The reference region from the link nearest to the engine's position: a toolbox with a tile
// access finds it, its administrative record gives the texts.
class PickerRefRegion : public PickerMap {
protected:
    void TearDown() override
    {
        // The engine borrows the toolbox's tools, so its pointer is cleared before the toolbox
        // closes. The check covers a test that ended before there was an engine.
        if (m_pEngine)
            m_pEngine->m_pTools = nullptr;
        m_Toolbox.Close();
        PickerMap::TearDown();
    }
    // One link at the engine's position whose administrative record names the given levels
    // (1 to 4; empty: absent).
    void Build(const std::vector<std::u16string>& levels)
    {
        Map(ELocRecordForm::eCompact, 0, true);
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = LocationRecordsMap::kCountryId;
        for (size_t i = 0; i < levels.size() && i < 4; ++i)
            if (!levels[i].empty()) {
                // An empty level is left out altogether instead of being stored as an empty name;
                // its place in the text then stays blank.
                admin.present[i] = true;
                admin.offsets[i] = m_pMap->AddName(levels[i]);
            }
        mapwriter::TDetailedLinkDesc link = qortest::PointsLink({{0, 0}, {0, 3200}});
        // The value from AddAdmin sits above the lowest bit, which stays 0. It must be set before
        // SetLinks, which receives a copy of the description.
        link.countryField = m_pMap->AddAdmin(mapwriter::EncodeAdminRecord(admin)) << 1;
        m_Links = m_pMap->SetLinks({link});
        Open();
        DBReader::TLinkAllDataEx d(&m_pMap->Reader());
        ASSERT_GE(m_pMap->Reader().ReadLinkDraw(kTile, m_Links[0], nullptr, &d, 2, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        // The toolbox takes shared ownership of the reader, which works only while the reader is
        // itself held by a shared pointer; otherwise lock() yields null.
        ASSERT_TRUE(m_Toolbox.Open(m_pMap->Reader().weak_from_this().lock()));
        m_pEngine->m_pTools = m_Toolbox.m_pTools.get();
        // The position is the link's first decoded point, so the link lies at distance zero and is
        // the nearest one.
        m_pEngine->m_position = d.m_pPoints[0];
        // A new picker for each case, so m_localCity cannot carry over from the case before.
        m_pPicker.reset(new CSImportantObjectPicker(m_pEngine.get()));
    }
    qortest::CustomizationToolbox m_Toolbox;
};

TEST_F(PickerRefRegion, AdminTextsOfTheNearestLink)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> levels;
        bool ok;
        std::u16string iso, city;
    };
    // The city text lists the levels from 3 down to 1, then the country; level 4, Ulm, is dropped.
    // A missing level 2 leaves an empty field, hence the two semicolons. With Ulm alone nothing
    // remains for the city, so the call returns false although the ISO text has already been
    // filled.
    const Case cases[] = {
        {"every level", {u"Eins", u"Zwei", u"Drei", u"Ulm"}, true, u";DEU]", u";Drei;Zwei;Eins;Deutschland;DEU]"},
        {"levels 1 and 3", {u"Eins", u"", u"Drei", u"Ulm"}, true, u";DEU]", u";Drei;;Eins;Deutschland;DEU]"},
        {"the city alone: nothing left of it", {u"", u"", u"", u"Ulm"}, false, u";DEU]", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.levels);
        pz::StringW iso;
        // A leftover text proves that the output is replaced, also in the case that returns false.
        iso.SetString(u"stale");
        EXPECT_EQ(m_pPicker->GetRefPositionIso(iso), c.ok);
        EXPECT_EQ(std::u16string(iso.GetString()), c.iso);
        EXPECT_EQ(std::u16string(m_pPicker->m_localCity.GetString()), c.city);
        // Same order as in TearDown, needed here because the next case builds a new map and opens
        // the toolbox again.
        m_pEngine->m_pTools = nullptr;
        m_Toolbox.Close();
    }
}

} // namespace pickermap_test
