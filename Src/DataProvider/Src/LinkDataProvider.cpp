/*
 * Fills a link tile from the links section of a tile record and answers hit tests, offset lookups
 * and name requests on it. Process checks the section against the tile's header and passes the
 * tile itself to the reader as the receiver. Room is set by Resize, GetNextLink appends a link
 * into it, and Finished files the latest link under its type, so these calls must keep that order.
 * Names are left out of the load: the first GetNames reads them under the strings lock into the
 * tile's arena, where they live until the tile goes.
 */
#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/LinkDataProvider.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/StringReader.h>
#include <DBReader/TileData.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include "ArenaItems.h"
#include "HitTest.h"
#include "TileItemGeometry.h"

#include <cstring>

namespace dp {

namespace link_detail {

using CLinkTile = CLinkDataProvider::CLinkTile;

using arena_items::ArenaOf;

constexpr uint32 kNoReference = 0xFFFFFFFFu;
// The record of a level-12 tile is read as detailed links unless it carries upper links.
constexpr uint8 kDetailedLevel = 12;
constexpr uint32 kUpperLinksFlag = 0x04;

// Appends the names of text to names: tokens between commas (runs of commas give no empty
// token), each with its leading digit as its kind.
void AppendNames(const wchar* text, CLinkTile& tile, CLinkTile::CLinkData::TNames& names)
{
    // "1Main,,2Side" gives (1, "Main") and (2, "Side"). Only one digit is taken, so "12th" becomes
    // kind 1 with "2th", and a lone "7" becomes kind 7 with an empty name.
    const wchar* at = text;
    while (*at) {
        if (*at == u',') {
            ++at;
            continue;
        }
        const wchar* end = at;
        while (*end && *end != u',')
            ++end;
        int32 kind = 0;
        const wchar* start = at;
        if (*start >= u'0' && *start <= u'9')
            kind = int32(*start++ - u'0');
        const uint32 length = uint32(end - start);
        // The view's capacity: the text and its terminator.
        wchar* chars = static_cast<wchar*>(tile.Alloc((length + 1) * uint32(sizeof(wchar))));
        if (chars) {
            // The copy below brings no terminator, so the wipe supplies it.
            std::memset(chars, 0, (length + 1) * sizeof(wchar));
            std::memcpy(chars, start, length * sizeof(wchar));
            names.emplace_back(kind, chars, length + 1);
        }
        at = end;
    }
}

} // namespace link_detail

using namespace link_detail;

// --- CLinkData ---

CLinkTile::CLinkData::CLinkData(CLinkTile* tile) : m_tile(tile), m_names(ArenaOf(&tile->GetAllocator()))
{
    // The wipe must come first: the three references below mark "none" with all ones, not with
    // zero.
    std::memset(static_cast<void*>(&m_drawLink), 0, sizeof m_drawLink);
    m_drawLink.m_uiNameOffset = kNoReference;
    m_drawLink.m_uiCountryRef = kNoReference;
    m_drawLink.m_uiAddrPointsPos = kNoReference;
}

// An atomic cannot be moved, so the flag is loaded by hand. The relaxed load orders nothing
// between threads: a link may be moved only while no other thread reads its names.
CLinkTile::CLinkData::CLinkData(CLinkData&& other) noexcept
    : m_drawLink(other.m_drawLink), m_tile(other.m_tile), m_names(std::move(other.m_names)),
      m_bNamesRead(other.m_bNamesRead.load(std::memory_order_relaxed))
{
}

uint32 CLinkTile::CLinkData::GetVerticesCount() const
{
    return IsMaster() ? m_drawLink.m_uiNumAllPoints : m_drawLink.m_uiNumPoints;
}

const pz::Vec2<int>* CLinkTile::CLinkData::GetVertices() const
{
    // With both flags set, the full run starts before m_pPoints. With 10 points in all and 4 of
    // the link's own, it starts 6 points earlier, to match the larger count GetVerticesCount gives
    // for a master.
    const uint32 both = DBReader::eDrawLinkMaster | DBReader::eDrawLinkReversedPoints;
    if ((m_drawLink.m_uiFlags & both) != both || !m_drawLink.m_pPoints)
        return m_drawLink.m_pPoints;
    return m_drawLink.m_pPoints - (int(m_drawLink.m_uiNumAllPoints) - int(m_drawLink.m_uiNumPoints));
}

pz::BlockAllocMgr::PAllocator& CLinkTile::CLinkData::GetAllocator() { return m_tile->GetAllocator(); }

const CLinkTile::CLinkData::TNames& CLinkTile::CLinkData::GetNames() const
{
    // Pairs with the release store below: a thread that sees the flag set also sees the finished
    // list and needs no lock.
    if (m_bNamesRead.load(std::memory_order_acquire) || !HasName())
        return m_names;
    // Label collectors and the information tool read names on other threads: the check, the read
    // into the reader's buffer and its copy into the arena are one critical section.
    DBReader::CStringsLockHolder strings = DBReader::GetStringsLocker();
    // Another thread may have filled the list while this one waited for the lock; without this
    // second look the names would be appended twice. The lock already gives the ordering, so
    // relaxed is enough.
    if (m_bNamesRead.load(std::memory_order_relaxed))
        return m_names;
    pz::shared_ptr<DBReader::CDBReader> reader = cache::CMapCache::GetDBReader();
    if (!reader)
        return m_names;
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    const wchar* pszStr = reader->ReadString(m_drawLink.m_uiNameOffset, m_tile->GetStringTileId(), true, custom, 0,
                                             DBReader::eMapDataStrings);
    // The flag stays unset after a failed read, so the next call tries again.
    if (!pszStr) {
        PZ_ASSERT(pszStr != nullptr);
        return m_names;
    }
    AppendNames(pszStr, *m_tile, m_names);
    // A text without a token is read again next time.
    if (!m_names.empty())
        m_bNamesRead.store(true, std::memory_order_release);
    return m_names;
}

// --- CLinkTile ---

CLinkTile::CLinkTile(TTileId id)
    : CPolylineTile(id), m_allocator(false), m_links(ArenaOf(&m_allocator)), m_zLevels(ArenaOf(&m_allocator))
{
}

CLinkTile::~CLinkTile()
{
    // Both arrays live in the arena, and member destructors run only after this body: they must be
    // emptied before their memory is freed.
    m_links.clear();
    m_zLevels.clear();
    m_allocator.Free();
}

bool CLinkTile::IsLayerSelected(pz::Envelope<int> envelope, uint32 type)
{
    const pz::vector<uint32>* positions = GetPositionsVectorOfLinksWithId(int(type));
    if (!positions || positions->empty())
        return false;
    const int tolerance = hit::Width(envelope);
    const pz::Vec2<int> centre = hit::Centre(envelope);
    pz::vector<pz::Vec2<double>> scratch;
    for (uint32 position : *positions) {
        const CPolyline* link = GetItemAt(position, 0);
        if (!hit::Meets(item_geometry::Box(*link), envelope))
            continue;
        // The box test above spares far links the distance computation. The comparison is strict,
        // so a tolerance of 0 selects nothing.
        if (item_geometry::DistanceToPolyline(*link, centre, scratch) < double(tolerance))
            return true;
    }
    return false;
}

const pz::vector<uint32>* CLinkTile::GetPositionsVectorOfLinksWithId(int type) const
{
    // A type without links gives null, not an empty list, and the lookup adds no entry. The
    // positions are indices into m_links.
    auto found = m_linksByType.find(type);
    return found == m_linksByType.end() ? nullptr : &found->second;
}

const DBReader::TDrawLink* CLinkTile::FindLink(uint32 offset) const
{
    // A lower-bound search, which relies on links being appended by ascending m_uiOffset. With
    // offsets 10, 20, 30, asking for 20 stops at the second link; asking for 25 stops at 30, which
    // does not match, and gives null.
    const CLinkData* first = m_links.begin();
    const CLinkData* last = m_links.end();
    while (first < last) {
        const CLinkData* middle = first + (last - first) / 2;
        if (middle->m_drawLink.m_uiOffset < offset)
            first = middle + 1;
        else
            last = middle;
    }
    return first != m_links.end() && first->m_drawLink.m_uiOffset == offset ? &first->m_drawLink : nullptr;
}

bool CLinkTile::Resize(unsigned int count) { return arena_items::Reserve(m_links, count); }

DBReader::TDrawLink* CLinkTile::GetLink(unsigned int)
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawLink* CLinkTile::GetStartLink()
{
    PZ_ASSERT(false);
    return nullptr;
}

DBReader::TDrawLink* CLinkTile::GetNextLink()
{
    // The room is the reader's Resize: a full array never grows here.
    CLinkData* link = arena_items::Append(m_links, this);
    return link ? &link->m_drawLink : nullptr;
}

void CLinkTile::AddZLevel(unsigned char zLevel, unsigned int count)
{
    // The level takes the low 4 bits and the count the 28 above: level 3 with count 5 is stored as
    // 83. A level of 17 is kept as 1.
    m_zLevels.push_back(uint32(count) << 4 | (zLevel & 0xFu));
}

void CLinkTile::ResetZ() { m_zLevels.clear(); }

void CLinkTile::Finished(DBReader::TDrawLink* link)
{
    // The empty check also keeps size() - 1 from wrapping. The position is that of the last
    // appended link, whatever link is passed, so this must run before the next GetNextLink and
    // after the type is set.
    if (!link || m_links.empty())
        return;
    m_linksByType[int(link->m_ucType)].push_back(uint32(m_links.size() - 1));
}

// --- CLinkDataProvider ---

TTilePtr CLinkDataProvider::CreateTile(TTileId id) { return TTilePtr(pz::make_shared<CLinkTile>(id)); }

void CLinkDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CLinkTile* links = dynamic_cast<CLinkTile*>(tile.get());
    if (!links)
        return;
    pz::shared_ptr<DBReader::CDBReader> reader = cache::CMapCache::GetDBReader();
    const cache::CMapCache* mapCache = dynamic_cast<const cache::CMapCache*>(GetCache().get());
    // The header is a record of this thread's small ring in the map cache, not a copy of our own:
    // looking up many other tiles before the last use below would overwrite it.
    const DBReader::TTileData* tileData = mapCache ? mapCache->GetDBTileHeader(tile->m_id) : nullptr;
    if (!tileData) {
        PZ_ASSERT(tileData != nullptr);
        return;
    }
    if (!reader || !reader->MapBaseValues())
        return;
    // Set before the links are loaded, because GetNames later resolves name offsets in this tile,
    // which may differ from the link tile.
    links->SetStringTileId(reader->MapBaseValues()->GetResourceParentTileId(tileData->m_uiID, DBReader::eMapDataStrings));
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, links, nullptr};
    // Level 12 with flags 0 reads the detailed links; level 12 with 0x04 set, or another level,
    // reads the upper links.
    const bool detailed = tileData->m_Level == kDetailedLevel && (tileData->m_Flags & kUpperLinksFlag) == 0;
    const DBReader::TTileSection section = detailed ? DBReader::eTileSectionLinks : DBReader::eTileSectionUpperLinks;
    // The map cache delivers the links section alone: it must be the header's section whole.
    if (!tileData->HasSection(section) || uint64(tileData->m_SectionSize[section]) != uint64(data.GetSize()))
        return;
    const unsigned char* bytes = data.GetBuffer();
    // The result is not used: what the reader delivered before a failure stays in the tile.
    if (detailed)
        reader->LoadTileDetailedLinks(*tileData, bytes, custom, *links);
    else
        reader->LoadTileUpperLinks(*tileData, bytes, custom, *links);
}

} // namespace dp
