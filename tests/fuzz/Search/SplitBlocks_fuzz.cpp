// The split index's entry blocks from any bytes. Byte 0: bit 0 bit-compressed main data, bit 1
// Chinese/Japanese tokens (blocks with positions), bit 2 partial tokens, bits 3 to 6 the kind the
// single item searches; byte 1: the section of the blocks (mod 56); byte 2: the range's end offset
// (the start of its last block); the rest is the section, also used as the place section 56. The
// bytes go into a split region of 64 hash indexes and run the split searcher's registration
// without an estimate, its lazily filled estimate and filtered registration with a place entry,
// and the single-item searcher's kind filter. Every road ends, reads nothing past its section
// and keeps items inside the table and bits inside the estimate.
#include "support/FuzzPlatform.h"
#include "support/LocationIndexTestSupport.h"

#include <Engine/Searching/SearchDecoder.h>
#include <Search/SIndexSearcher_Split.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "../../../Src/Search/Src/SIndexSearcher_SingleItem.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

constexpr uint32 kHashSize = 64;

// One map for the process, never destroyed at exit (its storage scope would otherwise be undone
// after the reader's own statics are gone).
qortest::LocationIndexMap* Map()
{
    static qortest::LocationIndexMap* map = nullptr;
    if (!map) {
        map = new qortest::LocationIndexMap;
        if (!map->Create(qortest::ELocMapKind::eSplit, {}, 16)) {
            delete map;
            map = nullptr;
        }
    }
    return map;
}

void CheckTable(CSSearchHashTable& table)
{
    Check(table.m_count <= table.m_capacity);
    for (uint32 i = 0; i < table.m_count; ++i)
        Check(table.m_entries[i].m_recordIndex < table.m_slotCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool compressed = data[0] & 1, cj = data[0] & 2, partial = data[0] & 4;
    const uint8 kind = uint8((data[0] >> 3) & 15);
    const uint32 section = data[1] % 56;
    const uint64 end = data[2];
    const std::vector<uint8_t> blocks(data + 3, data + size);

    qortest::LocationIndexMap* map = Map();
    if (!map)
        return 0;
    mapwriter::TLocIndexDesc index;
    index.version = 3;
    index.offsets64 = true;
    index.sections.assign(57, std::vector<uint8_t>{0});
    index.sections[section] = blocks;
    index.sections[56] = blocks;
    index.hash.assign(kHashSize, 0);
    index.wideHash = true;
    const uint32 bounds[9] = {8, 16, 24, 32, 36, 40, 48, 56, 60};
    std::memcpy(index.kindBounds, bounds, sizeof(bounds));
    index.mainCompressed = compressed ? 1 : 0;
    qortest::LocationIndexMap::TRegion region;
    region.location = mapwriter::EncodeLocIndex(index);
    if (!map->PutRegions({region}))
        return 0;

    TLocationSearchInfo info;
    CSSearchEngine engine(&map->Tools(), &info, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    Check(maps.CollectFiles(pz::Vec2<int>(15, 25)) && maps.Load(0));
    CSKeywordTokens tokens(&engine);
    CSSearchResults results(&engine);
    engine.m_pMaps = &maps;
    engine.m_pTokens = &tokens;
    engine.m_pSearchResults = &results;

    // Two tokens over the blocks, the second also with a place entry over section 56.
    CSKeywordTokens::TokenRange rows[2];
    CDBTools::TTokenRange range;
    range.m_Table = section;
    range.m_Start = 0;
    range.m_End = end;
    for (uint32 t = 0; t < 2; ++t) {
        rows[t].m_ranges.push_back(range);
        CSKeywordTokens::Token token;
        token.m_text.SetString(u"w");
        token.m_mask = uint64(1) << t;
        token.m_kind = cj ? CSKeywordTokens::kKindCJ : CSKeywordTokens::kKindWord;
        token.m_cjPos = uint8(t + 1);
        token.m_bPartial = partial ? 1 : 0;
        token.m_nextAux = CSKeywordTokens::kNoAux;
        token.m_ranges = &rows[t];
        tokens.m_tokens.push_back(token);
    }
    Check(tokens.PreparePlaceInfoContainers(1));
    CSKeywordTokens::PlaceToken place;
    place.m_mask = 2;
    place.m_placeId = 1;
    place.m_entryInfo = 0;
    tokens.m_placeInfo[0].push_back(place);

    // One token: registration without an estimate, the place block's size read.
    {
        CSKeywordTokens::Token second = tokens.m_tokens.back();
        tokens.m_tokens.pop_back();
        CSIndexSearcher_Split searcher(&engine);
        bool more = true;
        const bool searched = searcher.Search(more);
        Check(!more && searcher.m_estimated == 0);
        Check(searched || engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12); // 1: a record the flush could not read
        if (searched)
            CheckTable((*results.GetHashTable()));
        tokens.m_tokens.push_back(second);
    }
    // Two tokens: the lazily filled estimate, then registration filtered by it.
    {
        engine.m_error = 0;
        CSIndexSearcher_Split searcher(&engine);
        bool more = true;
        const bool searched = searcher.Search(more);
        Check(searcher.m_estimated == 1);
        Check(searched || engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12); // 1: a record the flush could not read
        if (searched) {
            CheckTable((*results.GetHashTable()));
            const CSEstimationHashTable& e = searcher.m_estimation;
            for (uint32 t = 0; t < e.m_tokenCount; ++t)
                for (uint32 k = 0; k < CSEstimationHashTable::kSlots; ++k) {
                    const TSearchInterval& i = e.m_tokenIntervals[t][k];
                    Check(i.low == 0xFFFFFFFFu || (i.low <= i.high && i.high < e.m_hashSize));
                }
        }
    }
    // The single item: only entries of its kind, offset by the kind's start.
    {
        engine.m_error = 0;
        CSKeywordTokens::Tokens own;
        for (CSKeywordTokens::Token t : tokens.m_tokens)
            own.push_back(t);
        CSIndexSearcher_SingleItem searcher(&engine);
        TLocationData out;
        searcher.Search(own, pz::Vec2<int>(15, 25), 0, kind, 7, 1, true, out);
        Check(own.size() == 2 && tokens.m_tokens.size() == 2);
        if (searcher.m_estimation.m_tokenIntervals && kind < CSEstimationHashTable::kSlots) {
            const CSEstimationHashTable& e = searcher.m_estimation;
            for (uint32 t = 0; t < e.m_tokenCount; ++t) {
                const TSearchInterval& i = e.m_tokenIntervals[t][kind];
                Check(i.low == 0xFFFFFFFFu || (i.low <= i.high && i.high < e.m_hashSize));
            }
        }
    }
    return 0;
}
