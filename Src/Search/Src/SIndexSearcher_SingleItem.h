#pragma once
// Finds one known place in the current map: the location record of the given kind of place,
// object kind and category whose name holds all the given tokens, nearest to a reference
// position. The estimate runs once, over the hash indexes of that kind only, for the one
// combination of all tokens; the key ranges are read as entry blocks of the split index.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>

class CSSearchEngine;
struct TLocationData;
namespace sindex {
class TBlockCursor;
}

class CSIndexSearcher_SingleItem : public pzAlloc {
public:
    explicit CSIndexSearcher_SingleItem(CSSearchEngine* engine);
    // The block buffers, then the table's memory.
    ~CSIndexSearcher_SingleItem() = default;
    CSIndexSearcher_SingleItem(const CSIndexSearcher_SingleItem&) = delete;
    CSIndexSearcher_SingleItem& operator=(const CSIndexSearcher_SingleItem&) = delete;

    // Searches the map selection's current map for the nearest record of kind (1..10) with
    // objectKind and category that holds every token; detailed reads it with its geometry ids.
    // indexSelector is not used. True with out set when one was found; false when some token has
    // no key range in the map, the kind has no hash indexes, nothing matches, or a read fails.
    // The engine's main token list is tokens while the records are read, and its own after.
    bool Search(CSKeywordTokens::Tokens& tokens, const pz::Vec2<int>& position, const uint32& indexSelector,
                const uint8& kind, const uint8& objectKind, const uint8& category, const bool& detailed,
                TLocationData& out);
    // Sets m_allMask and m_foundMask and clears the tokens' ranges in the map; whether every token
    // has a range there. False with m_error 11 on a cancel.
    bool ResetTokenLoadedFlags(int32 mapIndex, CSKeywordTokens::Tokens& tokens);
    bool InitEstimationHashTable(CSKeywordTokens::Tokens& tokens);
    // The one combination: the first token's rows united, each later token's intersected; false
    // when a token leaves nothing.
    bool Search_Estimate(int32 mapIndex, CSKeywordTokens::Tokens& tokens);
    bool Search_Estimate_FillTokenMask(int32 mapIndex, CSKeywordTokens::Token& token);
    // One block into the rows of mask, entries of the searched kind only; offset moves past it.
    bool Search_FillTokenMask(CDBTools::TTokenRange& range, uint64& offset, const bool& plain, const bool& cj,
                              const uint64& mask, const bool& withKind10, const bool& far);
    // size bytes of section into m_entryBuffer; null (m_error 12, logged) on failure.
    uint8* FillBuffer(uint32 section, uint64 offset, size_t size);

    CSSearchEngine* m_pEngine;
    uint32 m_kindStart = 0;
    uint32 m_kindEnd = 0;
    uint8 m_kind = 0;
    CSEstimationHashTable m_estimation;
    TSearchInterval* m_savedIntervals = nullptr;
    uint8 m_savedKind = 0;
    uint8* m_tokenLoaded = nullptr;
    pz::mbuffer<uint8> m_buffer;
    uint64 m_allMask = 0;
    uint64 m_foundMask = 0;
    pz::mbuffer<uint8> m_entryBuffer;
    pz::mbuffer<uint8> m_decoderScratch;
    uint8 m_pforUnitBits = 16;
    uint32 m_pforBlockSize = 8;

private:
    // The kind's hash-index range from the map's kind bounds.
    void KindRange(uint8 kind);
    // The token's ranges in the map; null when it has none there.
    pz::vector<CDBTools::TTokenRange>* Ranges(CSKeywordTokens::Token& token, int32 mapIndex) const;
    bool Cancelled() const;
    // Keeps record in out when it is the kind asked for and nearer than what out holds.
    void Consider(TLocationData& record, const pz::Vec2<int>& position, const uint8& objectKind, const uint8& category,
                  TLocationData& out, bool& found) const;
};
