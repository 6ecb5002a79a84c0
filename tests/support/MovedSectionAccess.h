#pragma once
// A tile access whose tile records put one section past the stored tile, so that reading the
// section fails while the record itself is found: in every tile, or in one.
#include <DBTools/MapReaderCustomization.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>

namespace qortest {

class MovedSectionAccess : public DBReader::CMapReaderCustomization {
public:
    static constexpr uint32 kEveryTile = 0xFFFFFFFFu;

    MovedSectionAccess(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TTileSection section,
                       uint32 onlyTile = kEveryTile)
        : DBReader::CMapReaderCustomization(DBReader::eDBAccessShared, reader), m_Section(section), m_OnlyTile(onlyTile)
    {
    }
    const DBReader::TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        const DBReader::TTileData* tile = DBReader::CMapReaderCustomization::GetTile(tileId, found, slot);
        if (!tile || (m_OnlyTile != kEveryTile && tileId != m_OnlyTile))
            return tile;
        m_Moved = *tile;
        m_Moved.m_SectionOffset[m_Section] += 1u << 20;
        return &m_Moved;
    }

private:
    DBReader::TTileSection m_Section;
    uint32 m_OnlyTile;
    DBReader::TTileData m_Moved;
};

} // namespace qortest
