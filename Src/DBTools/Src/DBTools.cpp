// The map query toolbox: binding to the reader, the tile services and the coil order of tiles.
#include <DBTools/DBTools.h>
#include <DBTools/MapReaderCustomization.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/Math/Geometry2D.h>

#include <climits>

#include "WholeSection.h"

namespace {

// What an unbound toolbox reads with: the reader's own maintenance slot, nothing else.
const DBReader::TReaderCustomization kUnbound = {DBReader::eDBAccessDefault, nullptr, nullptr};

// Gives shared ownership of a reader passed as a plain pointer. The result is empty for null, and
// also when no shared pointer owns the reader.
pz::shared_ptr<DBReader::CDBReader> SharedReader(DBReader::CDBReader* reader)
{
    return reader ? reader->weak_from_this().lock() : pz::shared_ptr<DBReader::CDBReader>();
}

} // namespace

CDBTools::CDBTools() : m_Customization(kUnbound) {}

// The reader goes last, after the index reader and the customization object that work with it.
CDBTools::~CDBTools()
{
    m_pLocIndexReader.reset();
    m_pCustomizationObj.reset();
    m_CollectTiles.clear();
    m_pReader.reset();
}

void CDBTools::InitWGS84()
{
    // The default reference latitude: no query has given one yet.
    m_WGS84Utils.Init(INT_MAX, 0.0);
}

// With a reader, the whole customization record of the slot is taken over. Without one only the
// slot changes; allocator and tile access stay as they were.
void CDBTools::Bind(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TDBAccessSlot slot)
{
    m_pReader = reader;
    if (m_pReader)
        m_Customization = m_pReader->GetCustomRead(slot);
    else
        m_Customization.slot = slot;
}

// Null means only that the allocation failed: a toolbox without a reader is still returned, and
// its queries have to check for that.
pz::shared_ptr<CDBTools> CDBTools::CreateInstance(DBReader::TDBAccessSlot slot, pz::shared_ptr<DBReader::CDBReader> reader)
{
    pz::shared_ptr<CDBTools> tools = pz::make_shared<CDBTools>();
    if (!tools)
        return tools;
    tools->Bind(reader, slot);
    tools->InitWGS84();
    return tools;
}

pz::shared_ptr<CDBTools> CDBTools::CreateInstance(DBReader::TDBAccessSlot slot, DBReader::CDBReader* reader)
{
    return CreateInstance(slot, SharedReader(reader));
}

// Unlike the slot versions, this gives null when there is no reader singleton, because Init then
// fails.
pz::shared_ptr<CDBTools> CDBTools::CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization> customization)
{
    pz::shared_ptr<CDBTools> tools = pz::make_shared<CDBTools>();
    if (tools && !tools->Init(customization))
        tools.reset();
    return tools;
}

bool CDBTools::Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot)
{
    return Init(SharedReader(reader), slot);
}

// The result is true even for a null reader, which unbinds the toolbox, so it does not tell
// whether a reader is present.
bool CDBTools::Init(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TDBAccessSlot slot)
{
    const bool present = reader != nullptr;
    Bind(reader, slot);
    if (present)
        InitWGS84();
    return true;
}

// Binds to the reader singleton and fails without one. A null customization is accepted and leaves
// the current slot, allocator and tile access in place.
bool CDBTools::Init(pz::shared_ptr<DBReader::CMapReaderCustomization> customization)
{
    m_pReader = DBReader::GetDBReaderSingleton();
    if (!m_pReader)
        return false;
    if (!customization)
        return true;
    customization->SetReader(m_pReader);
    m_Customization.slot = customization->GetSlot();
    m_Customization.allocator = nullptr;
    // A plain pointer into the customization object; the shared pointer stored in
    // m_pCustomizationObj below keeps it alive.
    m_Customization.tileAccess = customization.get();
    InitWGS84();
    m_pCustomizationObj = customization;
    return true;
}

// A tile record with zero flags counts as no tile, so callers need to test only for null. The
// found flag is not consulted.
const DBReader::TTileData* CDBTools::GetTile(unsigned int tileId)
{
    if (!m_Customization.tileAccess)
        return nullptr;
    bool found = false;
    const DBReader::TTileData* tile = m_Customization.tileAccess->GetTile(tileId, found, m_Customization.slot);
    return tile && tile->m_Flags != 0 ? tile : nullptr;
}

// The margin grows linearly from 700 at precision 0 to 2200 at 255 and stays there above: 128
// gives 700 + 752 = 1452, the division rounding down.
bool CDBTools::InflateCollectRect(pz::Envelope<int>& rect, int precision)
{
    const int margin = precision > 255 ? 2200 : 700 + int(unsigned(precision) * 1500u / 255u);
    rect.left -= margin;
    rect.top -= margin;
    rect.right += margin;
    rect.bottom += margin;
    return true;
}

// The radius is in pixels, so the square is laid out in pixel space and its two corners are then
// turned back into WGS84, the units of the result.
void CDBTools::SetSearchRect(pz::Vec2<int> position, int radius, bool positionIsWgs, pz::Envelope<int>& rect)
{
    const pz::Vec2<int> centre = positionIsWgs ? m_WGS84Utils.TransformWGS84ToPixel(position) : position;
    const pz::Vec2<int> first = m_WGS84Utils.TransformPixelToWGS84(pz::Vec2<int>(centre.x - radius, centre.y - radius));
    const pz::Vec2<int> second = m_WGS84Utils.TransformPixelToWGS84(pz::Vec2<int>(centre.x + radius, centre.y + radius));
    rect = pz::Envelope<int>(first, second);
}

// The same distance in metres can span different numbers of map units along x and y. The larger
// one is used both ways, so 1500 and 1000 give a half side of 1500 and neither direction falls
// short.
void CDBTools::GetTilesNear(pz::Vec2<int> const& position, unsigned int meters, TTilesList& tiles)
{
    if (!m_pReader)
        return;
    const unsigned int x = m_WGS84Utils.TransformMeterToWGS84(position, meters, true);
    const unsigned int y = m_WGS84Utils.TransformMeterToWGS84(position, meters, false);
    const int r = int(x > y ? x : y);
    const pz::Envelope<int> square(position, r, r);
    m_pReader->CollectTilesInEnvelope(square, tiles, m_Customization, false, 12);
}

// Returns 0 for data read, 1 for no reader or a failed read and 2 when nothing was read. A read
// shorter than size also gives 0; ReadWholeSection is the one that demands every byte.
unsigned int CDBTools::ReadMapData(unsigned char* buffer, unsigned long offset, unsigned int size,
                                   DBReader::TMapDataTypes type, unsigned int tileId)
{
    if (!m_pReader)
        return 1;
    const int32 read = m_pReader->ReadMapData(tileId, DBReader::TOffset(offset), buffer, size, type, m_Customization, nullptr);
    if (read == -1)
        return 1;
    return read == 0 ? 2 : 0;
}

namespace dbtools {

bool ReadWholeSection(CDBTools& tools, uint8* buffer, unsigned long offset, uint32 size, DBReader::TMapDataTypes type,
                      uint32 tileId)
{
    const pz::shared_ptr<DBReader::CDBReader>& reader = tools.GetReaderPtr();
    if (!reader)
        return false;
    const int32 read = reader->ReadMapData(tileId, DBReader::TOffset(offset), buffer, size, type, tools.GetCustomization(),
                                           nullptr);
    // The sign is tested before the cast, which would turn -1 into 4294967295. A size of zero
    // counts as a failure too.
    return read > 0 && uint32(read) == size;
}

} // namespace dbtools

namespace {

typedef pz::pair<unsigned int, unsigned long> TCoilEntry;

// Moves the entry at k below its larger child while that child is strictly farther; the first
// child wins a tie between the two.
void SiftDown(TCoilEntry* entries, size_t k, size_t n)
{
    for (;;) {
        // The children of k are at 2k + 1 and 2k + 2; when the first lies beyond n, k is a leaf
        // and the entry has settled.
        const size_t first = 2 * k + 1;
        if (first >= n)
            return;
        size_t child = first;
        if (first + 1 < n && entries[first + 1].second > entries[first].second)
            child = first + 1;
        if (!(entries[child].second > entries[k].second))
            return;
        const TCoilEntry held = entries[k];
        entries[k] = entries[child];
        entries[child] = held;
        k = child;
    }
}

} // namespace

// Appends the tiles with their squared distance from the position and heap-sorts the list, nearest
// first. Entries already in the list are sorted along with the new ones, so their second values
// must be squared distances as well. Equal distances come out in no promised order.
bool SortTilesInCoil(pz::Vec2<int> const& position, CDBTools::TTilesList const& tiles,
                     pz::vector<pz::pair<unsigned int, unsigned long>>& ordered, DBReader::CMapBaseValues const* baseValues)
{
    if (tiles.empty())
        return true;
    const size_t wanted = ordered.size() + tiles.size();
    // Room for everything is reserved up front: if it cannot be had, the call fails before any
    // entry is added.
    if (ordered.capacity() < wanted) {
        ordered.reserve(wanted);
        if (ordered.capacity() < wanted)
            return false;
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        pz::Envelope<int> e;
        if (baseValues)
            baseValues->GetTileEnvelope(tiles[i], e);
        // 32-bit sums as the grid has them: wrapped, not widened.
        const pz::Vec2<int> centre(int32(uint32(e.left) + uint32(e.right)) / 2, int32(uint32(e.top) + uint32(e.bottom)) / 2);
        ordered.push_back(TCoilEntry(tiles[i], (unsigned long)pz::Geometry2D<int>::SquareDistance(centre, position)));
    }
    const size_t n = ordered.size();
    if (n < 2)
        return true;
    TCoilEntry* entries = &ordered[0];
    // Builds the heap from the last parent up to the root, so both subtrees are in order before
    // their parent is sifted. For n = 5 that is k = 1, then 0.
    for (size_t k = n / 2; k-- > 0;)
        SiftDown(entries, k, n);
    // The farthest entry left is swapped to the end and the shortened heap repaired. Distances 4,
    // 9, 1 become the heap 9, 4, 1, then 4, 1 with 9 in place, and finally 1, 4, 9.
    for (size_t end = n - 1; end > 0; --end) {
        const TCoilEntry held = entries[0];
        entries[0] = entries[end];
        entries[end] = held;
        SiftDown(entries, 0, end);
    }
    return true;
}
