#pragma once
// One tile of a map with names holding straight named (or unnamed) streets around a position,
// each of a true bearing and at a side distance from it, with a toolbox over the map: what the
// parallel-street name query and its callers read.
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>

#include "support/CustomizationToolbox.h"
#include "support/LinkRouteTestSupport.h"
#include "support/StringReaderTestSupport.h"
#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

class ParallelStreetsMap {
public:
    struct TStreet {
        std::u16string name; // empty: unnamed
        uint8 drawType = 3;
        double bearing = 0, side = 0;
        bool inArea = true; // else the reference of no administrative area
    };
    ~ParallelStreetsMap() { Close(); }
    // Writes the streets into a fresh map and opens the toolbox over it. atEdge: the position 100
    // map units inside the tile's east edge, so that the search reaches into the tile beyond,
    // which the map does not hold.
    void Put(const std::vector<TStreet>& streets, bool atEdge = false)
    {
        m_pMap.reset(new StringTileReader(TestLanguagesSection(), nullptr, nullptr,
                                          RouteBaseValues(TRouteMapOptions{false})));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pReader = m_pMap->Reader().weak_from_this().lock();
        const uint32 tile = StringTileReader::Tile();
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(tile, e);
        m_Position = pz::Vec2<int>(atEdge ? e.right - 100 : (e.left + e.right) / 2, (e.top + e.bottom) / 2);
        const CWGS84Utils plane = LocalPlaneAt(m_Position.y);
        std::vector<uint8_t> names, links = mapwriter::EncodeZLevels({{uint32_t(streets.size()), false}});
        const uint8_t recordsOffset = uint8_t(links.size());
        for (const TStreet& st : streets) {
            mapwriter::TDetailedLinkDesc d;
            d.route.longHeader = true;
            d.route.kind = 3;
            d.route.classByte = st.drawType;
            d.route.cost.speed = 50;
            if (!st.name.empty()) {
                d.route.attrByte = 0x20;
                d.nameField = uint32_t(names.size()) << 1;
                const std::vector<uint8_t> text = mapwriter::StringRecordBytes(
                    mapwriter::TrivialOtmDictionary(), TestRecord({{eEngZZZ, 0}}, {st.name}));
                names.insert(names.end(), text.begin(), text.end());
            }
            // The administrative record at 0.
            d.countryField = st.inArea ? 0 : 0xFFFFFFFE;
            const pz::Vec2<int> near = PlaneTowards(plane, m_Position, st.bearing + 90, st.side);
            for (const pz::Vec2<int>& p : {PlaneTowards(plane, near, st.bearing + 180, 60), near,
                                           PlaneTowards(plane, near, st.bearing, 60)})
                d.points.emplace_back(p.x - e.left, e.bottom - p.y);
            const std::vector<uint8_t> record = mapwriter::EncodeDetailedLink(d, nullptr);
            links.insert(links.end(), record.begin(), record.end());
        }
        mapwriter::TTileRecordDesc record;
        record.id = tile;
        record.sectionFlags = 0x61;
        record.sections[0] = names;
        mapwriter::TAdminRecordDesc admin;
        admin.countryId = 3;
        record.sections[5] = mapwriter::EncodeAdminRecord(admin);
        m_pMap->Utils().m_Countries[3] = "AUT";
        m_pMap->Utils().m_CountryNames[3] = u"Austria";
        record.recordsOffset = recordsOffset;
        record.sections[6] = links;
        m_Record = mapwriter::EncodeTileRecord(record, false);
        m_pMap->Storage().Put(tile, m_Record);
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
    }
    // Frees the toolbox and the map; before the platform goes down.
    void Close()
    {
        m_Toolbox.Close();
        m_pReader.reset();
        m_pMap.reset();
    }

    std::unique_ptr<StringTileReader> m_pMap;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    CustomizationToolbox m_Toolbox;
    pz::Vec2<int> m_Position;
    std::vector<uint8_t> m_Record; // the tile's record as stored
};

} // namespace qortest
