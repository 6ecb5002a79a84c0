// The matching view of one map link from its drawable and routing records.
#include <EventSource/MapMatching/MapDataHandler.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "MapDataHandlerInternal.h"

#include <algorithm>

namespace esm {
namespace mm {

namespace {

// Drawable record flags.
constexpr uint32 kRoundabout = 0x1, kOneWayAlong = 0x800, kOneWayAgainst = 0x1000, kTunnel = 0x4000;
// Routing record access flags.
constexpr uint32 kNoPedestrians = 0x08, kPrefersPedestrians = 0x10, kNoBicycles = 0x20, kPrefersBicycles = 0x40,
                 kNoTrucks = 0x80, kNoCars = 0x200;
// The speed of a draw type beyond the table.
constexpr float kFallbackSpeed = 1.388f;

// The division by 3.6 turns km/h into m/s, so a record value of 90 yields 25. The values 0 and 255
// carry no limit and fall through to the default of the draw type.
float SpeedLimit(uint8 speed, uint8 drawType)
{
    if (speed >= 1 && speed <= 254)
        return float(speed) / 3.6f;
    // The bound is the table's size in bytes, which equals its number of entries only while an
    // entry is one byte wide; a wider element type would let the index run past the end.
    if (drawType < sizeof(DBReader::kSpeedLimitForDrawType))
        return float(DBReader::kSpeedLimitForDrawType[drawType]) / 3.6f;
    return kFallbackSpeed;
}

// Joins the two words of a connection into one link id, tile in the high half: tile 0x12 with
// offset 5 gives 0x0000001200000005. With tile 0xFFFFFFFF the offset is used alone, and an offset
// of -1 then yields all bits set.
uint64 ConnectionId(const DBReader::TLinkConnectedLinks& c)
{
    // The low word is signed: a negative one with no tile word is no link (all bits set).
    uint64 id = uint64(int64(int32(c.unOffset)));
    if (c.unTileId != 0xFFFFFFFFu)
        id |= uint64(c.unTileId) << 32;
    return id;
}

// The lanes of one direction from the reader's lane and figure patterns.
void Lanes(DBReader::CDBReader* reader, uint16 pattern, uint16 figures, uint16& count, pz::vector<uint8>& types,
           pz::vector<uint16>& marks, pz::vector<uint16>& arrows)
{
    if (!reader)
        return;
    char* bytes = nullptr;
    // The count is kept even when no pattern bytes come back, so it may be larger than the types
    // and marks lists, which then stay empty.
    count = reader->GetLanePattern(pattern, bytes);
    for (uint16 i = 0; i < count && bytes; ++i) {
        // The stored byte is one higher than the packed value: 0x23 becomes 0x22, hence type 2 and
        // mark 2. A stored 0 wraps to 0xFF and gives 15 for both.
        const uint8 b = uint8(uint8(bytes[i]) - 1);
        types.push_back(uint8(b & 0x0F));
        marks.push_back(uint16(b >> 4));
    }
    uint16* words = nullptr;
    const uint16 figureCount = reader->GetLaneFigPattern(figures, words);
    // A word without the 0x4000 bit is written as zero instead of being skipped, which keeps each
    // arrow at the index it has in the pattern.
    for (uint16 i = 0; i < figureCount && words; ++i)
        arrows.push_back((words[i] & 0x4000) ? words[i] : uint16(0));
}

} // namespace

// The path of a single read: build the link, then order its connections at once. ReadLink calls it
// with m_dbSync held, and both steps may lock m_dbSync again, so that lock has to be re-entrant.
pz::shared_ptr<TLink> MapDataHandler::ExtractLinkFromDb(uint64 linkId, const DBReader::TLinkAllDataEx* link,
                                                        const DBReader::TLinkRoutingData* routing)
{
    const pz::shared_ptr<TLink> built = BuildLink(linkId, link, routing);
    // A failed build may hand back the handler's shared spare link, which must not be altered, so
    // only a link with a real id is arranged.
    if (built->m_linkId != TLink::kNoLink)
        ArrangeConnections(*built, nullptr);
    return built;
}

// Gives the link a way to ask for its neighbours' shapes. A shape comes from `shapes` if the
// caller passed a set that has it, otherwise from GetLinkGeometry, which tries the cache before
// the database.
void MapDataHandler::ArrangeConnections(TLink& link, const TLinks* shapes)
{
    link.ArrangeDBConnectedLinks([this, shapes](unsigned long id, pz::vector<TLatLon>& points) {
        if (shapes) {
            const auto known = shapes->find(uint64(id));
            if (known != shapes->end()) {
                points = known->second->m_points;
                return;
            }
        }
        GetLinkGeometry(uint64(id), points);
    });
}

// Converts both records into a link without reading any neighbour, so the connections are still in
// record order when it returns; a caller that needs them ordered runs ArrangeConnections
// afterwards. Null records, a record without points and a refused allocation all answer an empty
// link.
pz::shared_ptr<TLink> MapDataHandler::BuildLink(uint64 linkId, const DBReader::TLinkAllDataEx* link,
                                                const DBReader::TLinkRoutingData* routing)
{
    if (!link || !routing || link->m_nNumPoints <= 0 || !link->m_pPoints)
        return EmptyLink();
    pz::shared_ptr<TLink> built = pz::make_shared<TLink>();
    if (!built)
        return EmptyLink();
    TLink& l = *built;
    l.m_linkId = linkId;
    l.m_roadType = link->m_ucDrawType;
    const uint32 flags = link->m_uiComposedAttr;
    // The decoded record carries no drive side and no reference words: right-hand traffic, both
    // words zero.
    l.m_driveOnLeft = false;
    l.m_refsEmpty = true;
    l.m_isRoundabout = (flags & kRoundabout) != 0;
    l.m_isTunnel = (flags & kTunnel) != 0;
    l.m_countryId = link->m_unCountryId;

    const uint32 access = routing->unAttributes;
    uint8 allowed = 0;
    // These access bits forbid, so a clear bit allows: access 0x88 bars trucks and pedestrians and
    // leaves car and bicycle.
    if (!(access & kNoCars))
        allowed |= datatypes::ETransportMode_Car;
    if (!(access & kNoTrucks))
        allowed |= datatypes::ETransportMode_Truck;
    if (!(access & kNoBicycles))
        allowed |= datatypes::ETransportMode_Bike;
    if (!(access & kNoPedestrians))
        allowed |= datatypes::ETransportMode_Pedestrian;
    l.m_allowedModes = allowed;
    uint8 preferred = 0;
    // The preference bits grant instead, and they are not checked against the bans above.
    if (access & kPrefersBicycles)
        preferred |= datatypes::ETransportMode_Bike;
    if (access & kPrefersPedestrians)
        preferred |= datatypes::ETransportMode_Pedestrian;
    l.m_preferredModes = preferred;
    // 1 means travel in the order of the points, 2 against it, 0 both ways; if both flags are set,
    // 1 wins. The intersection check relies on these numbers.
    l.m_oneWay = (flags & kOneWayAlong) ? 1 : (flags & kOneWayAgainst) ? 2 : 0;
    l.m_speedLimitFwd = SpeedLimit(link->m_ucSpeed0, link->m_ucDrawType);
    l.m_speedLimitBwd = SpeedLimit(link->m_ucSpeed1, link->m_ucDrawType);

    l.m_points.reserve(size_t(link->m_nNumPoints));
    // y is the latitude and x the longitude; 160,000,000 units become 50 degrees. The points stay
    // in degrees, so the queries call toRad() on an end point before comparing or measuring with
    // it.
    for (int32 i = 0; i < link->m_nNumPoints; ++i)
        l.m_points.push_back(TLatLon(double(link->m_pPoints[i].y) / kEngineUnitsPerDegree,
                                     double(link->m_pPoints[i].x) / kEngineUnitsPerDegree));
    const uint32 starts = routing->nbConnStartCount;
    // The record lists the start connections first and the end connections after them: with 3 and
    // 2, indices 0 to 2 are start and 3 to 4 end. The cap keeps the loop inside the array.
    const uint32 total = std::min<uint32>(starts + routing->nbConnEndCount, DBReader::kLinkMaxConnections);
    l.m_startLinks.reserve(std::min(starts, total));
    // The inner minimum keeps this unsigned subtraction from wrapping to a huge reservation when
    // the start count alone exceeds the cap.
    l.m_endLinks.reserve(total - std::min(starts, total));
    for (uint32 i = 0; i < total; ++i)
        (i < starts ? l.m_startLinks : l.m_endLinks).push_back(ConnectionId(routing->arrConnections[i]));

    const uint16* lanes = link->m_arrLanePatterns;
    // Slots 0 and 2 are the lanes and figures of the forward direction, 1 and 3 those of the
    // backward one. With all four zero, neither the lock nor the reader is needed.
    if (lanes[0] || lanes[1] || lanes[2] || lanes[3]) {
        // The lane patterns are the toolbox reader's: read as any other database access.
        pz::ThreadSyncLock lock(m_dbSync);
        DBReader::CDBReader* reader = m_dbTools ? m_dbTools->GetReader() : nullptr;
        Lanes(reader, link->m_arrLanePatterns[0], link->m_arrLanePatterns[2], l.m_laneCountFwd, l.m_laneTypesFwd,
              l.m_laneMarksFwd, l.m_laneArrowsFwd);
        Lanes(reader, link->m_arrLanePatterns[1], link->m_arrLanePatterns[3], l.m_laneCountBwd, l.m_laneTypesBwd,
              l.m_laneMarksBwd, l.m_laneArrowsBwd);
    }
    return built;
}

// ---- Shapes and elevation ----

void MapDataHandler::GetLinkGeometry(uint64 linkId, pz::vector<TLatLon>& points)
{
    if (linkId == TLink::kNoLink)
        return;
    // A cached shape replaces what `points` holds, while the database path below appends to it, so
    // callers should pass an empty vector.
    if (const pz::shared_ptr<TLink> cached = m_linksCache.GetLink(linkId)) {
        points = cached->m_points;
        return;
    }
    if (!m_dbTools)
        return;
    pz::ThreadSyncLock lock(m_dbSync);
    DBReader::TLinkAllDataEx draw(m_dbTools->GetReader());
    if (!m_dbTools->GetLinkDrawData(uint32(linkId), &draw, uint32(linkId >> 32), kSingleReadFlags)) {
        // The tile is remembered for HandleMissingTiles, and `points` is left as it came in.
        MarkMissing(linkId);
        return;
    }
    for (int32 i = 0; i < draw.m_nNumPoints && draw.m_pPoints; ++i)
        points.push_back(TLatLon(double(draw.m_pPoints[i].y) / kEngineUnitsPerDegree,
                                 double(draw.m_pPoints[i].x) / kEngineUnitsPerDegree));
}

// Appends the samples of the routing record. True only says that the record was readable: it may
// hold no samples, so callers test the size themselves.
bool MapDataHandler::ReadElevation(uint64 linkId, pz::vector<float>& samples) const
{
    if (!m_dbTools)
        return false;
    pz::ThreadSyncLock lock(m_dbSync);
    DBReader::TLinkRoutingDataEx route(m_dbTools->GetReader());
    if (!m_dbTools->ReadLinkRouteData(&route, int64(linkId)) || !DBReader::HasRoutingData(route))
        return false;
    for (uint16 i = 0; i < route.unElvSampleCount && route.pElvSamples; ++i)
        samples.push_back(route.pElvSamples[i]);
    return true;
}

bool MapDataHandler::GetLinkElevation(uint64 linkId, pz::vector<float>& samples) { return ReadElevation(linkId, samples); }

// Interpolates between evenly spaced samples, with `percent` running from 0 at the first to 100 at
// the last. `elevation` is written only when the answer is true.
bool MapDataHandler::GetElevationOnLink(uint64 linkId, float percent, float& elevation)
{
    // Not a number would pass both end tests and become an index.
    if (percent != percent)
        return false;
    pz::vector<float> s;
    {
        // The lock spans lookup, read and insertion; otherwise two threads could both miss the
        // same link and enter its id twice in the order list.
        pz::ThreadSyncLock lock(m_dbSync);
        const auto hit = m_elevationCache.find(linkId);
        if (hit != m_elevationCache.end()) {
            s = hit->second;
        } else {
            // A failed read is not cached, so a later call tries the database again.
            if (!ReadElevation(linkId, s) || s.size() < 2)
                return false;
            m_elevationCache[linkId] = s;
            m_elevationOrder.push_back(linkId);
            // The link read longest ago goes first; a hit does not move a link back in the queue.
            // Map and queue must lose the same id together.
            while (m_elevationOrder.size() > kElevationCacheLinks) {
                m_elevationCache.erase(m_elevationOrder.front());
                m_elevationOrder.erase(m_elevationOrder.begin());
            }
        }
    }
    const size_t n = s.size();
    if (n < 2)
        return false;
    // The end tests also clamp percentages below 0 or above 100, which would otherwise index
    // outside the samples.
    if (percent < 1e-5f) {
        elevation = s[0];
    } else if (percent > 99.99999f) {
        elevation = s[n - 1];
    } else {
        // With 5 samples and 30 percent, pos is 4 * 30 / 100 = 1.2 and i is 1, so the result is
        // 0.2 * s[2] + 0.8 * s[1].
        const float pos = float(n - 1) * percent / 100.0f;
        const uint16 i = uint16(pos);
        elevation = (pos - float(i)) * s[i + 1] + ((1.0f - pos) + float(i)) * s[i];
    }
    return true;
}

pz::shared_ptr<MapDataHandler::TProfile> MapDataHandler::GetElevationProfile(unsigned long linkId) const
{
    pz::shared_ptr<TProfile> profile = pz::make_shared<TProfile>();
    // Without memory for even an empty profile, the handler's spare (kept empty).
    if (!profile)
        return m_spareProfile;
    pz::vector<float> s;
    if (!ReadElevation(uint64(linkId), s) || s.size() < 2)
        return profile;
    // Spreads the samples evenly over 0 to 100 percent: 5 samples give a step of 25 and the
    // positions 0, 25, 50, 75 and 100. Fewer than two samples never get here, which keeps the
    // divisor above zero.
    const double step = 100.0 / double(s.size() - 1);
    for (size_t i = 0; i < s.size(); ++i)
        profile->push_back(pz::make_pair(float(step * double(i)), s[i]));
    return profile;
}

} // namespace mm
} // namespace esm
