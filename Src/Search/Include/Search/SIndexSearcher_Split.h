#pragma once
// The index searcher of a map with the split index: the main index is divided into sections by
// kind of place, and every key range points at a run of entry blocks that group their locations
// by tile. The estimate and the registration are those of the classic searcher; the token lists
// are decoded lazily, block by block, and key ranges whose per-kind intervals miss the estimate
// are never read.
#include <Platform/Containers/mbuffer.h>
#include <Platform/Types.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>

class CSSearchEngine;
namespace sindex {
class TBlockCursor;
struct TIdSpan;
}

class CSIndexSearcher_Split : public CSIndexSearcher {
public:
    // Section numbers: nine groups of six sub-kinds, then these.
    static constexpr uint32 kHouseNumberSection = 54;
    static constexpr uint32 kOwnSection = 55;
    static constexpr uint32 kPlaceSection = 56;
    // Groups whose tile lies further than this from the request's position are far.
    static constexpr uint32 kFarTiles = 10;

    explicit CSIndexSearcher_Split(CSSearchEngine* engine);
    // The block buffers free themselves before what the base frees.
    ~CSIndexSearcher_Split() = default;

    // Searches the current map; more is always left false (one call per map).
    bool Search(bool& more);
    // Registers the blocks of the map's key ranges and place entries that pass the interval test.
    bool Search(int32 mapId);
    // Registers the block at offset of section for token (a CSKeywordTokens::Token) and moves
    // offset past it; forcedType -1 keeps the section's type. False on a read failure (m_error
    // 12), a broken block, a zero id, a full item array or a cancel.
    bool Search(void* token, bool filtered, uint32 section, uint64& offset, bool plain, bool tagNew, bool mark,
                int forcedType, bool withKind10, bool far);
    // Registers the place block at offset of section 56.
    bool SearchPlaces(uint64 mask, uint64 offset, bool tagNew);
    // size bytes of section into m_entryBuffer; null (m_error 12, logged) on failure.
    uint8* FillBuffer(uint32 section, uint64 offset, size_t size);
    // The blocks' bytes of the map's key ranges and place entries (each place entry's block size
    // stored in its m_entryInfo2); 0 on a cancel (m_error 11).
    uint64 RawIndexSize(int32 mapId);
    // The size prefix at offset of section, 0 when it cannot be read.
    uint64 RawIndexSize(const uint8& section, const uint64& offset);
    // The interval test: some kind's interval meets the estimate's current one.
    bool UseIndexEntry(const CDBTools::TTokenRange& range);
    bool UseIndexEntry(const CSKeywordTokens::PlaceToken& place);

    // ---- The estimate ----
    // Clears the done bytes and intervals of the map's key ranges and place entries.
    bool ResetTokenLoadedFlags(int32 mapId);
    bool InitEstimationHashTable();
    bool Search_Estimate(int32 mapId);
    // Adds to found the masks of the tokens with tokenBit that have key ranges in the map, and
    // of the place entries with tokenBit whose block has bytes.
    bool Search_Estimate_GetFoundTokens(int32 mapId, uint64 tokenBit, uint64& found);
    // Decodes the blocks of every not yet done range of the tokens with tokenBit, and of the place
    // entries with it.
    bool Search_Estimate_FillTokenMask(int32 mapId, uint64 tokenBit);
    // One block into the rows of mask; offset moves past it.
    bool Search_FillTokenMask(CDBTools::TTokenRange& range, uint64& offset, const bool& plain, const bool& cj,
                              const uint64& mask, const bool& withKind10, const bool& far);
    bool SearchPlaces_FillTokenMask(CSKeywordTokens::PlaceToken& place, const uint64& mask, uint64 offset,
                                    uint64& size);

    uint8 m_estimated = 0;
    pz::mbuffer<uint8> m_entryBuffer;
    pz::mbuffer<uint8> m_decoderScratch;
    uint8 m_pforUnitBits = 16;
    uint32 m_pforBlockSize = 8;

private:
    // Decodes one started block into the rows of mask and into intervals (the range's or the
    // place's); group(tileKey) tells whether a group is skipped. False for a broken block, a row
    // or an id the table does not have.
    template <class G>
    bool FillBlock(sindex::TBlockCursor& cursor, bool positions, const uint64& mask, bool withKind10, bool far,
                   pz::Interval<unsigned int>* intervals, G group, sindex::TIdSpan* span = nullptr);
    // Whether the estimate saw the block at offset of section with no id in the valid set; next
    // is then the offset past it.
    bool BlockMissesValidSet(uint32 section, uint64 offset, uint64 limit, uint64& next);
    // Whether id lies in kind 10.
    bool InKind10(uint64 id) const;
    // Reads the block at offset for the decoders: the body cursor started, offset moved past it.
    bool StartBlock(sindex::TBlockCursor& cursor, uint32 section, uint64& offset, uint64 limit, uint64& bodySize);
    bool Compressed() const;

    // The start of the last block of the range being registered: the blocks before it end by it.
    uint64 m_rangeEnd = ~uint64(0);
    // The blocks of key ranges the estimate decoded, with the span of their ids: registration
    // passes over a block whose span holds no valid id without reading it again. Sorted by key
    // once the estimate is done; a block the estimate could not record is read as ever.
    struct TBlockSpan {
        uint64 m_key; // section << 56 | offset
        uint64 m_next;
        uint64 m_low, m_high;
        bool operator<(const TBlockSpan& o) const { return m_key < o.m_key; }
    };
    pz::vector<TBlockSpan> m_blockSpans;
    bool m_spansSorted = false;
    // One bit per word of the estimate's valid set that holds bits, made for a registration
    // pass: a block's span is then tested through the few words that hold any. m_validSummed
    // false: not made (no estimate, or no memory), and the set itself is scanned.
    void SummariseValidSet();
    pz::vector<uint64> m_validSummary;
    bool m_validSummed = false;
};
