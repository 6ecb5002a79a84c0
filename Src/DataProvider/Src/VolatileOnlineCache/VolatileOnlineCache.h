#pragma once
// The online cache that keeps its tiles, and the provider info record as stream 1, as streams of
// one streams-cache file "prv<provider>_prm<param>.vdb" of the online cache folder. Its ids carry
// a tile grid id in the low word and a stamp in the high word. No trimming: the file claims no
// place in the storage clean-up.
#include "../OnlineCache/OnlineCache.h"

#include <Platform/IO/StreamsCache.h>
#include <Platform/STL/unique_ptr.h>
#include <QTreeTools/QTreeZonesDef.h>

namespace dp {
namespace cache {

class CVolatileOnlineCache : public COnlineCache, public TOnlineCacheMaker<TVolatileCacheRequest> {
public:
    // The streams cache keeps at most this many chunks.
    static constexpr uint16 kMaxChunks = 0xFFFE;
    // The largest chunk whose kMaxChunks chunks, behind the 12-byte file header, stay inside the
    // streams cache's 4 GiB file.
    static constexpr uint32 kMaxChunkSize = uint32((0xFFFFFFFFull - 12) / kMaxChunks);

    // The zone bands of the generic tiles cache; only the bands are used, ids are climbed with the
    // cache's parent function.
    class CQTreeZones : public qttools::CQTreeZonesDef<unsigned long>, public pzAlloc {
    public:
        CQTreeZones();
        // Not to be called: each asserts and gives 0.
        unsigned long BuildID(uint32 column, uint32 row, uint32 level) const override;
        void UnbuildID(unsigned long id, uint32& column, uint32& row, uint32& level) const override;
        uint32 GetLevel(unsigned long id) const override;
        // The zone level of a tile level.
        uint32 ZoneLevel(uint32 level) const;
    };

    // The cache of the pair, made by the create callback when one is set; empty when the file
    // cannot be opened.
    static pz::shared_ptr<ICache> Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                          TGetStampedLevelFn level, TGetParentFn parent);

    CVolatileOnlineCache(uint32 providerId, uint32 paramId, uint32 version, TGetStampedLevelFn level,
                         TGetParentFn parent);
    ~CVolatileOnlineCache() override;

    // Opens the file with chunks of pageSize bytes, then the rest of the initialisation.
    bool Init(uint32 pageSize);
    pz::StringW GetPath() const;

    // The user header of the file: the cache version, u32.
    bool SaveHeader(pz::Stream& stream);
    // True only when the version was read and is the cache's.
    bool LoadHeader(pz::Stream& stream);
    // The whole stream into out with its time stamp; false when missing, empty or short.
    bool LoadStream(uint64 key, pz::BinMem& out, pz::Time& time) const;
    // Committed only when every byte was written.
    bool SaveStream(uint64 key, const pz::BinMem& data, const pz::Time& time);

    // ---- storage ----
    bool IsTileCached(TTileId id, uint32& stamp, uint32* size) const override;
    bool IsTileZoneCached(TTileId id, uint64& zoneId, uint32& zoneStamp) const override;
    bool IsTileExpected(TTileId id) const override;
    bool SaveTile(TTileId id, uint32 stamp, const pz::BinMem& data) override;
    bool UpdateTileStamp(TTileId id, uint32 stamp) override;
    bool GetTile(TTileId id, uint32 paramId, pz::BinMem& out, bool hashOnly) const override;
    // The first dataset takes the record's chunk size: the file is made anew with it. A size the
    // streams cache cannot hold counts as none.
    bool SaveInfo(const pz::BinMem& record) override;
    void GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const override;
    bool GetCustomInfo(pz::BinMem& out) const override;
    pz::pair<uint64, uint64> TrimCache(const char16_t* path, double fraction, uint32 budgetMs) override;
    pz::StringW GetCacheFileType() const override;
    int64 GetCacheFileSize(const char16_t* path) const override;

    // The chunk size the file is open with, 0 when closed.
    uint32 GetChunkSize() const;

private:
    // Opens the file (under the lock) with chunks of chunkSize.
    bool OpenStreams(uint32 chunkSize);
    // A new zone definition and the base part's initialisation.
    bool CompleteInit();

    mutable pz::ThreadSync m_Sync; // recursive; around every call into the streams cache
    mutable pz::CStreamsCache<unsigned long> m_Streams;
    pz::unique_ptr<CQTreeZones> m_Zones;
    const uint32 m_Version;
    const TGetStampedLevelFn m_GetLevel;
    const TGetParentFn m_GetParent;
};

} // namespace cache
} // namespace dp
