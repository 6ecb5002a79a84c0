#pragma once
// A tile access whose tile records put one section past the stored tile, so that reading the
// section fails while the record itself is found.
#include <DBTools/MapReaderCustomization.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>

namespace qortest {

class MovedSectionAccess : public DBReader::CMapReaderCustomization {
public:
    MovedSectionAccess(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TTileSection section)
        : DBReader::CMapReaderCustomization(DBReader::eDBAccessShared, reader), m_Section(section)
    {
    }
    const DBReader::TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
    {
        const DBReader::TTileData* tile = DBReader::CMapReaderCustomization::GetTile(tileId, found, slot);
        if (!tile)
            return tile;
        m_Moved = *tile;
        m_Moved.m_SectionOffset[m_Section] += 1u << 20;
        return &m_Moved;
    }

private:
    DBReader::TTileSection m_Section;
    DBReader::TTileData m_Moved;
};

} // namespace qortest
