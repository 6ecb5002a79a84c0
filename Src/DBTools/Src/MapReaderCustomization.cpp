#include <DBTools/MapReaderCustomization.h>

#include <utility>

namespace DBReader {

CMapReaderCustomization::CMapReaderCustomization(TDBAccessSlot slot, pz::shared_ptr<CDBReader> reader)
    : m_pReader(reader), m_Slot(slot)
{
}

bool CMapReaderCustomization::Init(uint32 capacity)
{
    // Resizing frees the chunks the two remembered headers point into.
    m_pLastTile = nullptr;
    m_pPrevTile = nullptr;
    return m_TilesCache.resize(capacity == 0 ? kDefaultCapacity : capacity, true, kLoadFactor, false);
}

const TTileData* CMapReaderCustomization::GetTile(uint32 tileId, bool& found, TDBAccessSlot)
{
    found = true;
    // A hit on the last two leaves the use order alone: they are its two most recent entries.
    if (m_pLastTile && m_pLastTile->m_uiID == tileId)
        return m_pLastTile;
    if (m_pPrevTile && m_pPrevTile->m_uiID == tileId)
        return m_pPrevTile;
    TTilesCache::iterator entry = nullptr;
    if (!m_TilesCache.cache(int(tileId), entry, true)) {
        if (!entry) {
            found = false;
            return nullptr;
        }
        // A cache of one or two headers recycles a remembered one.
        if (&entry->m_Value == m_pLastTile)
            m_pLastTile = nullptr;
        if (&entry->m_Value == m_pPrevTile)
            m_pPrevTile = nullptr;
        if (!ReadTile(entry->m_Value, tileId)) {
            m_TilesCache.erase(entry);
            found = false;
            return nullptr;
        }
    }
    m_pPrevTile = m_pLastTile;
    m_pLastTile = &entry->m_Value;
    return m_pLastTile;
}

bool CMapReaderCustomization::ReadTile(TTileData& tile, uint32 tileId)
{
    const pz::shared_ptr<CDBReader> reader = m_pReader.lock();
    if (!reader)
        return false;
    bool found = false;
    return reader->GetTile(tileId, tile, found, reader->GetCustomRead(m_Slot)) == &tile && found;
}

} // namespace DBReader
