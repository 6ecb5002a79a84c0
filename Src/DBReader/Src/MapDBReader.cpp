#include <DBReader/MapDBReader.h>

#include <DBReader/AreasDecoder.h>
#include <DBReader/Countries.h>
#include <DBReader/DBStorage.h>
#include <DBReader/Huffman.h>
#include <DBReader/LanePatterns.h>
#include <DBReader/LinksDecoder.h>
#include <DBReader/LocationHeaders.h>
#include <DBReader/StringReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/UnifiedTiles.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/Storage/Header/QTMapHeader.h>

#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>

#include <atomic>

namespace DBReader {

namespace {

pz::weak_ptr<CDBReader> g_pReaderSingleton;

// The key of the reader whose thread last wrote the flag, and the flag: a thread asking another
// reader than the one it last read through gets false. Keys count from 1 and are never reused, so
// a reader made where an ended one lived does not inherit its flag.
struct TTileFound {
    uint64 reader;
    bool found;
};
thread_local TTileFound t_TileFound = {0, false};
std::atomic<uint64> g_uLastTileFoundKey{0};

} // namespace

CDBReader::CDBReader(ILanguageUtils* languageUtils)
    : m_pLanguageUtils(languageUtils), m_uTileFoundKey(g_uLastTileFoundKey.fetch_add(1, std::memory_order_relaxed) + 1)
{
}

CDBReader::~CDBReader()
{
    Destroy();
    // Only the registered reader's own end empties the reference (its strong count is 0 by now,
    // so nothing locks): a second reader that goes leaves the engine's reader registered.
    if (!g_pReaderSingleton.lock())
        g_pReaderSingleton.reset();
}

bool CDBReader::Create(const char16_t* worldMapPath, IDBStorageListener* listener)
{
    CQTMapHeader header;
    if (!m_BuffSystem.IsValid() && !m_BuffSystem.Create(0, 65536, 16384, true, true))
        return false;
    if (!m_pStorage) {
        m_pStorage = IDBStorage::Produce(listener);
        if (!m_pStorage)
            return false;
    }
    if (!RegisterWMHeaderSection(header))
        return false;
    Drop(m_pAreasDecoder);
    Drop(m_pLinksDecoder);
    Drop(m_pBuildingsPointsDecoder);
    Drop(m_pBuildingsIndexesDecoder);
    Drop(m_pMapBaseValues);
    m_bHeaderAllocFailed = false;

    const bool read = header.Initialize(worldMapPath);
    if (read && m_pMapBaseValues) {
        if (!m_pLocHeadMgr)
            m_pLocHeadMgr = new TLocHeadMgr();
        return m_pLocHeadMgr != nullptr;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Corrupted world map header file: %s", "DBReader", PZ_FUNC_NAME, worldMapPath);
    // Only a file whose bytes break the format is deleted (to be fetched again): a sound file
    // that met a transient failure (open, read, memory) stays.
    const bool broken = read ? !m_pMapBaseValues : header.IsFormatError() && !m_bHeaderAllocFailed;
    if (broken)
        pz::Files::DeleteFile(worldMapPath);
    return false;
}

bool CDBReader::Open(const char16_t* storagePath)
{
    // The manager's region indexes belong to the map list that this open reloads, also when a
    // later step fails.
    DropUFMgr();
    // Each step that fails leaves what the earlier ones loaded.
    if (!m_pStorage || !m_pMapBaseValues || !m_pStorage->Open(storagePath, m_pMapBaseValues))
        return false;
    // A query meanwhile may have built a manager over the old list: builds hold the storage lock,
    // which the reload takes, so such a manager is in place by now.
    DropUFMgr();
    CInstalledMapsList* maps = m_pStorage->GetMapList();
    if (!maps)
        return false;
    const CMapBaseValues& values = *m_pMapBaseValues;
    const uint32 version = values.CheckExtendedMapCapability(EMC_SplitIndexData)       ? 3
                           : values.CheckExtendedMapCapability(EMC_SearchDevelopments) ? 2
                                                                                       : 1;
    // The heads copy the regions' country lists, which the refresh fills.
    if (m_pCountryMgr && !m_pCountryMgr->Refresh(*maps))
        return false;
    if (!m_pLocHeadMgr || !m_pLocHeadMgr->Load(*maps, version, values.CheckExtendedMapCapability(EMC_64BitSearchOffsets)))
        return false;
    if (!ResizeFileCaches(50, 10, true, {eDBAccessDefault, nullptr, nullptr}))
        return false;
    return true;
}

void CDBReader::Close()
{
    if (m_pStorage) {
        m_pStorage->Release();
        m_pStorage = nullptr;
    }
}

void CDBReader::Destroy()
{
    // The storage is forgotten once given back: a second Destroy (the destructor's, after a
    // caller's) must not release it again.
    Close();
    Drop(m_pStringReader);
    DropUFMgr();
    Drop(m_pCountryMgr);
    Drop(m_pMapBaseValues);
    Drop(m_pTileISOMgr);
    Drop(m_pDataProviderExc);
    Drop(m_pLanePatterns);
    ReleaseStringReaderBuffs();
    Drop(m_pAreasDecoder);
    Drop(m_pLinksDecoder);
    Drop(m_pBuildingsPointsDecoder);
    Drop(m_pBuildingsIndexesDecoder);
    Drop(m_pLocHeadMgr);
    Drop(m_pLocationHuffman);
}

uint32 CDBReader::GetMapVer()
{
    return m_pMapBaseValues ? m_pMapBaseValues->MAP_VERSION : 0;
}

TReaderCustomization CDBReader::GetCustomRead(TDBAccessSlot slot)
{
    return {slot, nullptr, nullptr};
}

bool CDBReader::CacheTiles(const pz::vector<uint32>& tileIds, const TReaderCustomization& customization)
{
    return customization.tileAccess ? customization.tileAccess->RequestTiles(tileIds, customization.slot) : false;
}

bool CDBReader::ResizeFileCaches(uint32 mainChunks, uint32 auxChunks, bool enable, const TReaderCustomization& customization)
{
    if (!m_pStorage)
        return false;
    // The tile access's header cache and the chunk caches change together, under the lock.
    CStorageSync sync(this);
    if (customization.tileAccess && !customization.tileAccess->InitTileAccess(enable, customization.slot))
        return false;
    return m_pStorage->ResizeFileCaches(mainChunks, auxChunks);
}

void CDBReader::RegisterUpdateListener(IUpdateListener* listener, bool atFront)
{
    for (IUpdateListener* known : m_UpdateListeners)
        if (known == listener)
            return;
    if (atFront)
        m_UpdateListeners.push_front(listener);
    else
        m_UpdateListeners.push_back(listener);
}

void CDBReader::UnregisterUpdateListener(IUpdateListener* listener)
{
    for (auto it = m_UpdateListeners.begin(); it != m_UpdateListeners.end(); ++it) {
        if (*it == listener) {
            m_UpdateListeners.erase(it);
            return;
        }
    }
}

void CDBReader::NotifyMapUpdate(IUpdateListener::TUpdType kind)
{
    // The successor is taken before each call, so that a listener may remove itself; the count
    // bounds the walk when listeners are added during it.
    size_t called = 0;
    auto it = m_UpdateListeners.begin();
    while (it != m_UpdateListeners.end() && called < m_UpdateListeners.size()) {
        auto next = it;
        ++next;
        (*it)->MapUpdated(kind);
        ++called;
        it = next;
    }
}

void CDBReader::GetConLinks(uint8 code, uint8& first, uint8& second)
{
    static const uint8 kPairs[8][2] = {{2, 2}, {2, 1}, {1, 2}, {1, 1}, {2, 3}, {3, 2}, {2, 0}, {0, 2}};
    if (code < 8) {
        first = kPairs[code][0];
        second = kPairs[code][1];
        return;
    }
    first = second = 0;
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Connection scheme is not valid %d", "DBReader", PZ_FUNC_NAME, int(code));
}

uint32 CDBReader::GetResourceTileId(uint32 tileId, TMapDataTypes type)
{
    const pz::map<uint32, uint32>* levels = m_pMapBaseValues ? m_pMapBaseValues->GetLevelMap(type) : nullptr;
    return levels ? CMapBaseValues::StorageTileId(tileId, *levels) : tileId;
}

uint16 CDBReader::GetLanePattern(uint32 id, char*& bytes)
{
    return m_pLanePatterns ? m_pLanePatterns->GetLanePattern(id, bytes) : 0;
}

uint16 CDBReader::GetLaneFigPattern(uint32 id, uint16*& values)
{
    return m_pLanePatterns ? m_pLanePatterns->GetLaneFigPattern(id, values) : 0;
}

uint16 CDBReader::GetLaneConPattern(uint32 id, uint16*& values)
{
    return m_pLanePatterns ? m_pLanePatterns->GetLaneConPattern(id, values) : 0;
}

bool CDBReader::IsTileFound() const
{
    return t_TileFound.reader == m_uTileFoundKey && t_TileFound.found;
}

void CDBReader::SetTileFound(bool found)
{
    t_TileFound = {m_uTileFoundKey, found};
}

void RegisterDBReaderSingleton(pz::shared_ptr<CDBReader> reader)
{
    g_pReaderSingleton = reader;
}

pz::shared_ptr<CDBReader> GetDBReaderSingleton()
{
    return g_pReaderSingleton.lock();
}

IUpdateListener::IUpdateListener(bool registerNow, bool atFront)
{
    if (!registerNow)
        return;
    if (pz::shared_ptr<CDBReader> reader = GetDBReaderSingleton())
        reader->RegisterUpdateListener(this, atFront);
}

IUpdateListener::~IUpdateListener()
{
    if (pz::shared_ptr<CDBReader> reader = GetDBReaderSingleton())
        reader->UnregisterUpdateListener(this);
}

TBufferPtr::TBufferPtr(CDBReader* reader) : m_pPool(reader ? &reader->GetBuffSystem() : nullptr) {}

TBufferPtr::TBufferPtr(pz::shared_ptr<CDBReader> reader) : TBufferPtr(reader.get()) {}

bool TBufferPtr::Allocate(size_t byteCount)
{
    if (!m_pPool)
        return false;
    if (void* grown = m_pPool->Realloc(m_pBuffer, byteCount))
        m_pBuffer = grown;
    return m_pBuffer != nullptr;
}

void TBufferPtr::Release()
{
    if (m_pBuffer && m_pPool)
        m_pPool->Free(m_pBuffer);
    m_pBuffer = nullptr;
}

void CStorageSync::Pause()
{
    if (m_bHeld) {
        m_pStorage->UnlockStorage();
        m_bHeld = false;
    }
}

void CStorageSync::Resume()
{
    if (!m_bHeld && m_pStorage) {
        m_pStorage->LockStorage();
        m_bHeld = true;
    }
}

} // namespace DBReader
