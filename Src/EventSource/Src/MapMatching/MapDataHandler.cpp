#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>

#include <Platform/STL/stl_algo.h>

#include "MapDataHandlerInternal.h"
#include "WalkConnections.h"

#include <cmath>

namespace esm {
namespace mm {

namespace {

constexpr double kDegrees = 57.29577951308232;

uint32 TileOf(uint64 linkId) { return uint32(linkId >> 32); }

// Beyond the world's ±576,000,000 units, with room left for a search radius: a position from
// outside (a sensor's garbage, NaN) finds nothing instead of overflowing the conversion.
constexpr double kOutsideTheWorld = 1000000000.0;

int32 EngineUnits(double radians)
{
    // std::round rounds half away from zero.
    const double units = std::round(radians * kDegrees * kEngineUnitsPerDegree);
    if (!(units >= -kOutsideTheWorld && units <= kOutsideTheWorld))
        return int32(units < 0 ? -kOutsideTheWorld : kOutsideTheWorld);
    return int32(units);
}

} // namespace

pz::shared_ptr<TLink> MapDataHandler::EmptyLink() const
{
    // A link request never answers an empty pointer, not even when the heap refuses the new link:
    // links are never changed, so the handler's spare may serve.
    pz::shared_ptr<TLink> link = pz::make_shared<TLink>();
    return link ? link : m_spareLink;
}

// ---- LinksCache ----

LinksCache::TEntry* LinksCache::Find(uint64 id)
{
    return pz::lower_bound(m_links.begin(), m_links.end(), id,
                           [](const TEntry& e, uint64 key) { return e.first < key; });
}

void LinksCache::Forget(uint64 id)
{
    TEntry* at = Find(id);
    if (at != m_links.end() && at->first == id)
        m_links.erase(at);
}

pz::shared_ptr<TLink> LinksCache::GetLink(uint64 linkId)
{
    pz::ThreadSyncLock lock(m_sync);
    TEntry* at = Find(linkId);
    return at != m_links.end() && at->first == linkId ? at->second : pz::shared_ptr<TLink>();
}

void LinksCache::AddLink(pz::shared_ptr<TLink> link)
{
    if (!link)
        return;
    pz::ThreadSyncLock lock(m_sync);
    const uint64 id = link->m_linkId;
    TEntry* at = Find(id);
    if (at == m_links.end() || at->first != id) {
        const size_t before = m_links.size();
        m_links.insert(at, TEntry(id, std::move(link)));
        // A refused heap leaves the link out of both.
        if (m_links.size() != before)
            m_order.push_back(id);
    }
    if (m_links.size() > kMaxLinks && m_order.size() - m_orderHead > kMaxOrder) {
        for (int i = 0; i < kTrimCount && m_orderHead < m_order.size(); ++i)
            Forget(m_order[m_orderHead++]);
        // The forgotten ids' room is taken back once it is the larger part.
        if (m_orderHead * 2 > m_order.size()) {
            m_order.erase(m_order.begin(), m_order.begin() + m_orderHead);
            m_orderHead = 0;
        }
    }
}

void LinksCache::SetCache(const TLinks& links)
{
    pz::ThreadSyncLock lock(m_sync);
    // Both keep their room, so a neighbourhood of the usual size allocates nothing here.
    m_links.clear();
    m_order.clear();
    m_orderHead = 0;
    m_links.reserve(links.size());
    m_order.reserve(links.size());
    for (const auto& entry : links) {
        m_links.push_back(TEntry(entry.first, entry.second));
        m_order.push_back(entry.first);
    }
}

void LinksCache::Reset()
{
    pz::ThreadSyncLock lock(m_sync);
    m_links.clear();
    m_order.clear();
    m_orderHead = 0;
}

LinksCache::TLinks LinksCache::Links()
{
    pz::ThreadSyncLock lock(m_sync);
    TLinks links;
    for (const TEntry& entry : m_links)
        links.insert(links.end(), TLinks::value_type(entry.first, entry.second));
    return links;
}

pz::vector<uint64> LinksCache::Order()
{
    pz::ThreadSyncLock lock(m_sync);
    pz::vector<uint64> order;
    for (size_t i = m_orderHead; i < m_order.size(); ++i)
        order.push_back(m_order[i]);
    return order;
}

// ---- MapDataHandler ----

pz::shared_ptr<MapDataHandler> MapDataHandler::BuildMapDataHandler(pz::shared_ptr<CDBTools> tools)
{
    return pz::make_shared<MapDataHandler>(std::move(tools));
}

MapDataHandler::MapDataHandler(pz::shared_ptr<CDBTools> tools) : m_dbTools(std::move(tools)),
      m_spareLink(pz::make_shared<TLink>()),
      m_spareProfile(pz::make_shared<TProfile>())
{
}

MapDataHandler::~MapDataHandler() = default;

bool MapDataHandler::IsInitialized() const { return bool(m_dbTools); }

uint32_t MapDataHandler::GetMapVersion() const
{
    if (!m_dbTools)
        return 0;
    pz::ThreadSyncLock lock(m_dbSync);
    DBReader::CDBReader* reader = m_dbTools->GetReader();
    return reader ? reader->GetMapVer() : 0;
}

uint16_t MapDataHandler::GetMapProvider() const
{
    if (!m_dbTools)
        return 0;
    pz::ThreadSyncLock lock(m_dbSync);
    DBReader::CDBReader* reader = m_dbTools->GetReader();
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    return values ? values->MAP_PROVIDER : 0;
}

bool MapDataHandler::SetDBTransportMode(datatypes::ETransportMode mode)
{
    pz::ThreadSyncLock lock(m_dbSync);
    bool switched = false;
    if (!m_truckMode && mode == datatypes::ETransportMode_Truck) {
        m_truckMode = true;
        switched = true;
    } else if (m_truckMode && mode == datatypes::ETransportMode_Car) {
        m_truckMode = false;
        switched = true;
    }
    if (m_dbTools)
        m_dbTools->SetRequestedTransportType(m_truckMode ? qor::ERouteTransportMode_Truck : qor::ERouteTransportMode_Car);
    // Links read for the other vehicle may carry the other network's attributes.
    if (switched)
        m_linksCache.Reset();
    return switched;
}

pz::shared_ptr<TLink> MapDataHandler::GetLink(uint64 linkId, bool addToCache)
{
    if (linkId == TLink::kNoLink)
        return EmptyLink();
    pz::shared_ptr<TLink> link = m_linksCache.GetLink(linkId);
    if (link)
        return link;
    link = GetRawLink(linkId);
    if (addToCache && link->m_linkId != TLink::kNoLink)
        m_linksCache.AddLink(link);
    return link;
}

pz::shared_ptr<TLink> MapDataHandler::GetRawLink(uint64 linkId)
{
    if (!m_dbTools)
        return EmptyLink();
    pz::ThreadSyncLock lock(m_dbSync);
    return ReadLink(linkId);
}

pz::shared_ptr<TLink> MapDataHandler::ReadLink(uint64 linkId)
{
    DBReader::CDBReader* reader = m_dbTools->GetReader();
    // The scratch records live for this read only (their buffers come from the reader's pool).
    DBReader::TLinkAllDataEx draw(reader);
    DBReader::TLinkRoutingDataEx route(reader);
    // A routing record marked not available stands for a tile that is not there.
    if (!m_dbTools->GetLinkDrawData(uint32(linkId), &draw, TileOf(linkId), kSingleReadFlags) ||
        !m_dbTools->ReadLinkRouteData(&route, int64(linkId)) || !DBReader::HasRoutingData(route)) {
        MarkMissing(linkId);
        return EmptyLink();
    }
    return ExtractLinkFromDb(linkId, &draw, &route);
}

void MapDataHandler::MarkMissing(uint64 linkId) const { m_missingTiles.insert(TileOf(linkId)); }

void MapDataHandler::GetNearbyLinks(const TLatLon& pos, uint32 radius, TLinks& links, bool)
{
    if (!m_dbTools)
        return;
    const pz::Vec2<int> point = EnginePoint(pos);
    // The links this walk builds: their connections are ordered once the walk is over, taking the
    // shapes of links the walk decoded from those records rather than reading them again.
    TWalkConnections::TBuilt built;
    bool walked = false;
    {
        // One toolbox serves every read of the handler: the walk holds it as a raw read does.
        pz::ThreadSyncLock lock(m_dbSync);
        walked = m_dbTools->GetMMLinksAroundPosition(
            point, radius,
            [&](unsigned long id, const DBReader::TLinkAllDataEx* link, const DBReader::TLinkRoutingData* routing) {
                if (links.find(id) == links.end()) {
                    const pz::shared_ptr<TLink> l = BuildLink(id, link, routing);
                    links.insert(pz::make_pair(uint64(id), l));
                    if (l->m_linkId != TLink::kNoLink)
                        built.push_back(pz::make_pair(uint64(id), l));
                }
                return true;
            });
        // Also after a failed walk: the links it reached were built, and ordering them remembers
        // the tiles of their unreadable neighbours.
        TWalkConnections(*this, built).ArrangeAll();
    }
    if (!walked)
        links.clear();
    m_linksCache.SetCache(links);
}

pz::Vec2<int> MapDataHandler::EnginePoint(const TLatLon& pos)
{
    return pz::Vec2<int>(EngineUnits(pos.m_lon), EngineUnits(pos.m_lat));
}

bool MapDataHandler::HandleMissingTiles()
{
    if (!m_dbTools)
        return false;
    pz::vector<uint32> tiles;
    DBReader::TReaderCustomization customization{DBReader::eDBAccessShared, nullptr, nullptr};
    {
        pz::ThreadSyncLock lock(m_dbSync);
        if (m_missingTiles.empty())
            return true;
        for (uint32 tile : m_missingTiles)
            tiles.push_back(tile);
        m_missingTiles.clear();
        if (DBReader::CDBReader* reader = m_dbTools->GetReader())
            customization = reader->GetCustomRead(DBReader::eDBAccessShared);
    }
    if (pz::shared_ptr<DBReader::CDBReader> singleton = DBReader::GetDBReaderSingleton())
        singleton->CacheTiles(tiles, customization);
    return true;
}

bool MapDataHandler::LinkAllowsTransportMode(uint64 linkId, datatypes::ETransportMode mode)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    if (link->m_linkId == TLink::kNoLink || link->m_allowedModes == 0 || mode == 0)
        return true;
    return (link->m_allowedModes & mode) != 0;
}

bool MapDataHandler::LinkPrefersTransportMode(uint64 linkId, datatypes::ETransportMode mode)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    if (link->m_linkId == TLink::kNoLink)
        return true;
    return (mode == datatypes::ETransportMode_Pedestrian || mode == datatypes::ETransportMode_Bike) &&
           (link->m_preferredModes & mode) != 0;
}

bool MapDataHandler::LinkIsTunnel(uint64 linkId)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    return link->m_linkId != TLink::kNoLink && link->m_isTunnel;
}

bool MapDataHandler::LinkIsRoundabout(uint64 linkId)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    return link->m_linkId != TLink::kNoLink && link->m_isRoundabout;
}

uint8 MapDataHandler::LinkRoadType(uint64 linkId)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    return link->m_linkId == TLink::kNoLink ? 0 : link->m_roadType;
}

bool MapDataHandler::LinkCountryLeftSideDrive(uint64 linkId)
{
    const pz::shared_ptr<TLink> link = GetLink(linkId, true);
    return link->m_linkId != TLink::kNoLink && link->m_driveOnLeft;
}

pz::set<uint32> MapDataHandler::MissingTiles() const
{
    pz::ThreadSyncLock lock(m_dbSync);
    return m_missingTiles;
}

bool MapDataHandler::IsTruckMode() const
{
    pz::ThreadSyncLock lock(m_dbSync);
    return m_truckMode;
}

pz::deque<uint64> MapDataHandler::ElevationOrder() const
{
    pz::ThreadSyncLock lock(m_dbSync);
    return m_elevationOrder;
}

} // namespace mm
} // namespace esm
