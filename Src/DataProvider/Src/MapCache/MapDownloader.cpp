#include "MapDownloader.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Listener.h>

#include <initializer_list>

namespace dp {
namespace cache {

namespace mapdownloader_detail {

constexpr uint32 kMapService = 1;
constexpr uint32 kLevel12Bit = 0x80000000u;
// The reader takes a record's header from its first 128 bytes.
constexpr uint32 kLongestHeader = 128;

CDataProviderController::IDataLocation* Location()
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    return controller ? controller->GetDataLocation() : nullptr;
}

uint32 VarIntBytes(uint32 v)
{
    uint32 n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// A packed field of varints: key, byte count, the varints.
bool PutPacked(pz::BinMem& out, uint8 key, const pz::set<uint32>& values)
{
    if (values.empty())
        return true;
    uint32 bytes = 0;
    for (uint32 v : values)
        bytes += VarIntBytes(v);
    if (!out.Write(key) || !pz::WriteVarInt_Unsigned(out, bytes))
        return false;
    for (uint32 v : values)
        if (!pz::WriteVarInt_Unsigned(out, v))
            return false;
    return true;
}

} // namespace mapdownloader_detail

using namespace mapdownloader_detail;

CMapDownloader::CMapDownloader(pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                               pz::shared_ptr<IListener> listener)
    : m_transfer(std::move(transfer)), m_listener(std::move(listener))
{
}

CMapDownloader::~CMapDownloader()
{
    // The parts of a bulk download that never got a reply: the storage is told, as on a failed
    // reply, or they would stay pending in the map cache and block its own requests for ever.
    if (m_listener && !(m_tiles.empty() && m_buildingTiles.empty())) {
        const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
        CancelParts(reader.get(), m_tiles, m_buildingTiles, m_listener.get(), pz::eHttpCancelled);
        if (reader)
            reader->AddTileDataFinished();
    }
    m_listener.reset();
    m_tiles.clear();
    m_buildingTiles.clear();
    m_transfer.reset();
}

bool CMapDownloader::EncodeRequest(uint32 mapVersion, const pz::set<uint32>& tiles, const pz::set<uint32>& buildings,
                                   pz::BinMem& out)
{
    return out.Write(uint8(0x03)) && out.Write(uint8(0x08)) && pz::WriteVarInt_Unsigned(out, mapVersion) &&
           PutPacked(out, 0x12, tiles) && PutPacked(out, 0x1A, buildings) && out.Write(uint8(0x04));
}

pz::set<uint32> CMapDownloader::BuildingTiles(const pz::set<uint32>& tiles)
{
    pz::set<uint32> buildings;
    for (uint32 tile : tiles)
        if (tile & kLevel12Bit)
            buildings.insert(tile);
    return buildings;
}

void CMapDownloader::TakeParts(pz::set<uint32> tiles, pz::set<uint32> buildings,
                               pz::AtomicIntOps<pz::AtomicInt32>* partCounter)
{
    if (partCounter)
        partCounter->Add(int32(tiles.size() + buildings.size()));
    m_tiles = std::move(tiles);
    m_buildingTiles = std::move(buildings);
}

void CMapDownloader::Hold(pz::set<uint32> tiles, pz::AtomicIntOps<pz::AtomicInt32>* partCounter)
{
    pz::set<uint32> buildings = BuildingTiles(tiles);
    TakeParts(std::move(tiles), std::move(buildings), partCounter);
}

bool CMapDownloader::Request(pz::set<uint32> tiles, pz::AtomicIntOps<pz::AtomicInt32>* partCounter)
{
    pz::set<uint32> buildings = BuildingTiles(tiles);
    // Nothing could be stored without the reader, and the body needs its map version.
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>();
    if (!body || !EncodeRequest(reader->GetMapVer(), tiles, buildings, *body))
        return false;

    CDataProviderController::IDataLocation* location = Location();
    bool registered = false;
    const pz::StringA address = location ? location->GetServiceUrl(kMapService, 0, true, &registered) : pz::StringA();
    if (address.IsEmpty())
        return false;
    const pz::StringA url = pz::StringA::FormatString("%s%s", address.GetPtr(), pz::MAP_TILES_REQ_URL);
    TakeParts(std::move(tiles), std::move(buildings), partCounter);
    ClearReplyState();
    // Read on the transfer thread; the pool's lock publishes it with the request.
    m_sendToken = !registered;

    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    // Once queued, the pool owns (and may already have deleted) this downloader.
    return pool && pool->MakeRequest(url, pz::HTTPConnectionPool::TPostStreamData(body),
                                     pz::SafeHttpEngineObserver(this), kRequestType, reinterpret_cast<size_t>(this),
                                     true, m_transfer.get(), 0);
}

const void* CMapDownloader::RetryKey() { return reinterpret_cast<const void*>(&CMapDownloader::RetryTilesRequest); }

void CMapDownloader::RetryTilesRequest(pz::shared_ptr<pz::unique_ptr<CMapDownloader>> holder)
{
    if (!holder || !*holder)
        return;
    CDataProviderController::IDataLocation* location = Location();
    if (!location || !location->IsOnline(kMapService)) {
        holder->reset();
        return;
    }
    CMapDownloader* downloader = holder->get();
    if (downloader->Request(downloader->m_tiles, nullptr)) {
        holder->release();
        return;
    }
    const pz::procedure<void> retry([holder]() { RetryTilesRequest(holder); });
    pz::EmulTimer::SingleShot(kRetryPeriod, pz::EmulTimer::TSingleShotProc(retry, RetryKey()), nullptr, __FILE__,
                              __LINE__);
}

void CMapDownloader::HttpHeaderReceived(const pz::HttpEngineHeader& header)
{
    // A new response: the pool retries on another host without a completion. The part the failed
    // attempt left open is cancelled and stays outstanding, and nothing else of it carries over.
    if (m_partOpen) {
        const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
        if (reader)
            reader->CancelTileData(m_tileId, m_buildingsPart);
    }
    ClearReplyState();
    m_status = header.GetStatusCode();
}

void CMapDownloader::ClearReplyState()
{
    m_chunkStart = m_inChunk = m_partOpen = m_plainBody = m_cutChunk = false;
    m_status = 0;
}

int32 CMapDownloader::HttpDataReceived(const signed char*, uint32 count)
{
    if (count > 0)
        m_plainBody = true;
    return 0;
}

void CMapDownloader::BeginChunk(uint32 size)
{
    // A chunk that began before the last one ended (a compressed chunk whose stream stopped
    // short): that part is lost, and the reply is broken.
    if (m_inChunk) {
        m_cutChunk = true;
        const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
        AbandonOpenPart(reader.get(), pz::eHttpReadWriteError);
    }
    m_chunkStart = true;
    m_inChunk = true;
    m_chunkSize = size;
}

int32 CMapDownloader::DecodedDataChunk(const signed char* data, uint32* length)
{
    if (*length == 0)
        return 0;
    // The chunks of an error reply are no tiles: stored, they would stand for good data.
    if (ErrorStatus())
        return pz::eHttpReadWriteError;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return pz::eHttpReadWriteError;
    uint8* bytes = reinterpret_cast<uint8*>(const_cast<signed char*>(data));
    uint32 skip = 0;
    if (m_chunkStart) {
        DBReader::TTileData tile = DBReader::TTileData();
        if (*length < 4) {
            *length = 0;
            return 0;
        }
        tile.m_uiID = uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
        if (!reader->ReadTileHeader(tile, bytes, *length, true)) {
            // More bytes cannot mend a header that does not fit where the reader looks for one;
            // waiting would have the engine keep the whole chunk.
            if (*length >= kLongestHeader)
                return pz::eHttpReadWriteError;
            *length = 0;
            return 0;
        }
        using DBReader::eTileSectionBuildings;
        using DBReader::eTileSectionLinks;
        const bool buildings = tile.HasSection(eTileSectionBuildings) && tile.m_SectionSize[eTileSectionBuildings] != 0;
        uint64 size = 0;
        if (buildings) {
            skip = tile.m_SectionOffset[DBReader::eTileSectionNames];
            size = tile.m_SectionSize[eTileSectionBuildings];
        } else {
            size = uint64(tile.m_SectionOffset[eTileSectionLinks]) + tile.m_SectionSize[eTileSectionLinks];
        }
        // A header announcing more than its chunk carries would have the storage reserve bytes
        // that never come.
        if (skip + size > m_chunkSize)
            return pz::eHttpReadWriteError;
        const int32 at = reader->AddTileDataStart(tile.m_uiID, uint32(size), buildings);
        if (at < 0)
            return pz::eHttpReadWriteError;
        m_tileId = tile.m_uiID;
        m_buildingsPart = buildings;
        m_startOffset = m_writeOffset = uint32(at);
        m_partEnd = uint64(uint32(at)) + size;
        m_chunkStart = false;
        m_partOpen = true;
    }
    uint32 count = PartRoom(*length - skip);
    if (count > 0 && !reader->AddTileData(m_tileId, m_writeOffset, bytes + skip, count, m_buildingsPart, -1))
        return pz::eHttpReadWriteError;
    m_writeOffset += count;
    // Bytes behind the part belong to no part: taken, never written.
    if (m_writeOffset < m_partEnd)
        *length = skip + count;
    return 0;
}

uint32 CMapDownloader::PartRoom(uint32 offered) const
{
    // The storage reserved only the part's size: a byte past it would overwrite the next
    // reservation of the zone file.
    const uint64 room = m_partEnd > m_writeOffset ? m_partEnd - m_writeOffset : 0;
    return offered < room ? offered : uint32(room);
}

int32 CMapDownloader::EndChunk(const signed char* data, uint32 length)
{
    m_inChunk = false;
    // Bytes that never held a whole header are a broken part, not a tile without data; an empty
    // chunk carries nothing.
    if (m_chunkStart)
        return length > 0 ? pz::eHttpReadWriteError : 0;
    // A part nobody waits for (a tile not asked for, or carried twice) is still closed or
    // cancelled, but not reported: the listener hears of each requested part once.
    const bool outstanding = (m_buildingsPart ? m_buildingTiles : m_tiles).erase(m_tileId) != 0;
    m_partOpen = false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    uint32 count = PartRoom(length);
    uint8* bytes = reinterpret_cast<uint8*>(const_cast<signed char*>(data));
    if (!reader ||
        !reader->AddTileData(m_tileId, m_writeOffset, bytes, count, m_buildingsPart, int32(m_startOffset))) {
        if (outstanding)
            Report(m_tileId, -1);
        if (reader)
            reader->CancelTileData(m_tileId, m_buildingsPart);
        return pz::eHttpReadWriteError;
    }
    reader->AddTileDataFinished();
    if (outstanding)
        Report(m_tileId, 0);
    return 0;
}

void CMapDownloader::HttpRequestCompleted(int32 result)
{
    // A failed reply is not "no data": an error status, an error page, or a body cut inside a
    // chunk would otherwise store every outstanding tile as empty, never to be fetched again.
    if (result == 0 && (ErrorStatus() || m_plainBody || m_inChunk || m_cutChunk))
        result = pz::eHttpReadWriteError;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    AbandonOpenPart(reader.get(), result);
    m_inChunk = false;
    m_cutChunk = false;
    if (result != 0)
        CancelOutstanding(reader.get(), result);
    else
        StoreMissingEmpty(reader.get());
    if (reader)
        reader->AddTileDataFinished();
    m_tiles.clear();
    m_buildingTiles.clear();
}

void CMapDownloader::AbandonOpenPart(DBReader::CDBReader* reader, int32 result)
{
    if (!m_partOpen)
        return;
    m_partOpen = false;
    // Cancelled once: the storage counts its writers by cancellations. A part no set holds (a
    // tile not asked for, or carried twice) is cancelled all the same, or it would hold its
    // zone's writer forever; it is not reported.
    if (reader)
        reader->CancelTileData(m_tileId, m_buildingsPart);
    if ((m_buildingsPart ? m_buildingTiles : m_tiles).erase(m_tileId))
        Report(m_tileId, result);
}

void CMapDownloader::CancelOutstanding(DBReader::CDBReader* reader, int32 result)
{
    CancelParts(reader, m_tiles, m_buildingTiles, m_listener.get(), result);
}

void CMapDownloader::CancelParts(DBReader::CDBReader* reader, const pz::set<uint32>& tiles,
                                 const pz::set<uint32>& buildings, IListener* listener, int32 result)
{
    for (const pz::set<uint32>* parts : {&tiles, &buildings})
        for (uint32 tile : *parts) {
            if (reader)
                reader->CancelTileData(tile, parts == &buildings);
            if (listener)
                listener->OnTileDownloaded(tile, result);
        }
}

void CMapDownloader::StoreMissingEmpty(DBReader::CDBReader* reader)
{
    // A part the storage did not take is no tile without data: it is cancelled and heard as -1.
    auto storeEmpty = [reader](uint32 tile, bool buildingsPart) {
        const int32 at = reader ? reader->AddTileDataStart(tile, 0, buildingsPart) : -1;
        uint32 none = 0;
        if (at >= 0 && reader->AddTileData(tile, uint32(at), nullptr, none, buildingsPart, at))
            return 0;
        if (reader)
            reader->CancelTileData(tile, buildingsPart);
        return -1;
    };
    for (uint32 tile : m_tiles) {
        const int result = storeEmpty(tile, false);
        Report(tile, result);
        // A level-12 tile's buildings part rides on its empty main record, and fails with it.
        if (result != 0 && m_buildingTiles.erase(tile))
            Report(tile, result);
    }
    // A level-12 tile whose main part is stored empty needs no empty buildings part besides.
    for (uint32 tile : m_buildingTiles)
        Report(tile, m_tiles.count(tile) ? 0 : storeEmpty(tile, true));
}

bool CMapDownloader::ErrorStatus() const { return m_status > 0 && (m_status < 200 || m_status > 299); }

void CMapDownloader::Report(uint32 tileId, int result) const
{
    if (m_listener)
        m_listener->OnTileDownloaded(tileId, result);
}

int32 CMapDownloader::TranslateStatusCodeToError(int32 status) const
{
    return status == 404 ? pz::eHttpNoConnection : 0;
}

pz::StringA CMapDownloader::Authorization() const
{
    // Decided with the address in Request, never asked again on the transfer thread.
    return m_sendToken ? HttpEngineObserver::Authorization() : pz::StringA();
}

} // namespace cache
} // namespace dp
