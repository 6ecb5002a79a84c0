// Outside bytes as an existing generic tiles cache: a u16 length, that many bytes of one zone's
// tiles record (stored as the row of its first tile's zone), then pages of the ".bin" file. The
// outside pages follow a header and 1,100 generated filler pages with their zone rows, so that a
// trim leaves more than its floor of 1,024 pages. The cache is opened and every tile of the record
// is tested, read, restamped, relocated, replaced and deleted, then checked and trimmed. Every run
// must end; a tile read back right after its replacement is exactly what was written, and the
// cache reopens.
#include "support/FuzzPlatform.h"
#include "support/GenericCacheFiller.h"
#include <DataProvider/GenericTilesCache/GenericTilesCache.h>
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/SQL/SQLStatement.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using dp::cache::CGenericTilesCache;
using dp::cache::CGenericTilesCacheImpl;

namespace {

constexpr unsigned kMaxTiles = 16;

dp::cache::TCacheParams Params()
{
    dp::cache::TCacheParams p = CGenericTilesCache::DefaultParams();
    p.m_version = 1;
    p.m_pageSize = 1024;
    p.m_zonesCacheSize = 4;
    return p;
}

std::string ReadAll(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (!f)
        return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// The ".toc" and ".bin" of the filler cache, made once: the bin is its header and filler pages.
struct TFiller {
    std::string m_toc;
    std::string m_bin;
};

const TFiller& Filler()
{
    static const TFiller filler = [] {
        TFiller f;
        const std::string folder = qorfuzz::ScratchPath("generic-cache-access-filler");
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder + "/cache.toc");
        std::filesystem::remove(folder + "/cache.bin");
        const std::u16string path = qorfuzz::ToU16(folder);
        {
            CGenericTilesCacheImpl c(pz::StringW(path.c_str()), pz::StringW(u"cache"), Params());
            qorfuzz::Check(c.OpenTocDb(false) && c.OpenStorageDb(false) && qorfuzz::WriteGenericCacheFiller(c, Params()) &&
                           c.WriteStorageToc(false));
        }
        f.m_toc = ReadAll(folder + "/cache.toc");
        f.m_bin = ReadAll(folder + "/cache.bin");
        qorfuzz::Check(!f.m_toc.empty() &&
                       f.m_bin.size() == CGenericTilesCacheImpl::kHeaderSize + qorfuzz::kGenericCacheFillerPages * 1024ull);
        return f;
    }();
    return filler;
}

// A cache of the filler whose ".toc" also holds the record as the zone's row; false when it
// cannot be made.
bool MakeToc(const std::string& folder, unsigned long zoneId, const uint8_t* record, size_t size)
{
    std::filesystem::remove(folder + "/cache.bin");
    if (!qorfuzz::WriteFile(folder + "/cache.toc", Filler().m_toc.data(), Filler().m_toc.size()))
        return false;
    pz::shared_ptr<pz::SQLDatabase> db = pz::SQLDatabase::GetDB(qorfuzz::ToU16(folder + "/cache.toc").c_str());
    pz::shared_ptr<pz::SQLStatement> insert =
        db ? db->CreateStatement("INSERT OR REPLACE INTO Zones VALUES(?, 0, 0, ?)") : nullptr;
    pz::BinMem blob;
    if (size)
        blob.Write(record, static_cast<unsigned long>(size));
    return insert && insert->Execute(zoneId, blob);
}

pz::BinMem Payload(uint32 size, unsigned char seed)
{
    pz::BinMem m;
    for (uint32 i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(seed + i * 5);
        m.Write(&b, 1);
    }
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 2)
        return 0;
    size_t recordSize = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
    if (recordSize > size - 2)
        recordSize = size - 2;
    const uint8_t* record = data + 2;
    const uint8_t* bin = record + recordSize;
    const size_t binSize = size - 2 - recordSize;

    std::vector<uint64> tiles;
    for (size_t at = 0; at + 8 <= recordSize && tiles.size() < kMaxTiles; at += 32) {
        uint64 id = 0;
        std::memcpy(&id, record + at, 8);
        tiles.push_back(id);
    }
    const std::string folder = qorfuzz::ScratchPath("generic-cache-access");
    std::filesystem::create_directories(folder);
    const std::u16string path = qorfuzz::ToU16(folder);
    const dp::cache::TCacheParams params = Params();
    dp::cache::CQTreeZones zones;
    zones.Setup(params);
    const unsigned long zoneId = tiles.empty() ? 1 : zones.ZoneOf(tiles[0]);
    if (!MakeToc(folder, zoneId, record, recordSize))
        return 0;
    std::string file = Filler().m_bin;
    file.append(reinterpret_cast<const char*>(bin), binSize);
    if (!qorfuzz::WriteFile(folder + "/cache.bin", file.data(), file.size()))
        return 0;

    CGenericTilesCache c;
    if (!c.OpenCache(pz::StringW(path.c_str()), pz::StringW(u"cache"), params))
        return 0;
    unsigned char seed = 1;
    for (uint64 tile : tiles) {
        uint32 tileSize = 0, stamp = 0;
        uint64 root = 0;
        pz::BinMem out;
        c.IsTileCached(tile, tileSize, stamp);
        c.IsTileZoneCached(tile, root, stamp);
        c.GetCachedTile(tile, out, stamp);
        c.UpdateCachedTileStamp(tile, 5);
        int64 watch = 0;
        c.GetImpl()->RelCachedTile(tile, watch);
        const uint32 n = 700u * seed;
        const pz::BinMem payload = Payload(n, seed++);
        if (c.AddCachedTile(tile, payload, n, 9)) {
            pz::BinMem back;
            qorfuzz::Check(c.GetCachedTile(tile, back, stamp) && stamp == 9);
            qorfuzz::Check(back.GetSize() == static_cast<long>(n) && std::memcmp(back.GetBuffer(), payload.GetBuffer(), n) == 0);
        }
        if (seed % 2)
            c.DelCachedTile(tile);
    }
    // The maintenance over the same bytes: the check judges them; the trim of 5 % leaves just over
    // 1,024 pages, so it selects the earliest accessed filler tiles, deletes them and relocates
    // from the end, reading the outside pages' trailers first. Both must end, and the trim leaves
    // the file at its end.
    c.IntegrityCheck();
    for (int call = 0; call < 4 && c.IsOpen(); ++call)
        c.TrimStorage(0.05, 0, true, true);
    if (c.IsOpen())
        qorfuzz::Check(static_cast<uint64>(std::filesystem::file_size(folder + "/cache.bin")) == c.GetStorageDiskSize());
    c.CloseCache();
    qorfuzz::Check(c.OpenCache(pz::StringW(path.c_str()), pz::StringW(u"cache"), params));
    return 0;
}
