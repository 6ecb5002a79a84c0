// The index searcher's entry lists from any bytes. Byte 0: bit 0 plain lists, bit 1 CJ tokens,
// bit 2 position words kept, bits 3 to 5 the index type; byte 1: end of kind 6; bytes 2 and 3: the
// lengths of a new-format list and an old-format list; the rest after them is a place list. The
// new list and the place list go into a region of 64 hash indexes (sections 2 and 5) and run the
// estimate and registration of Search(more); the new list is registered unfiltered into a table
// smaller than its ids; the old list runs the estimate's decoder and registration over an own
// hash of 64 slots. Every road ends, reads nothing past its list and keeps items inside the
// table.
#include "support/FuzzPlatform.h"
#include "support/LocationIndexTestSupport.h"

#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <cstdint>
#include <cstring>
#include <memory>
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
        if (!map->Create(qortest::ELocMapKind::eKeyLengths, {}, 16)) {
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

// The list alone in an allocation of its own size, so that a read past it is seen.
std::unique_ptr<uint8_t[]> Alone(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool plain = data[0] & 1, cj = data[0] & 2, positions = data[0] & 4;
    const uint32 type = (data[0] >> 3) & 7;
    const uint32 end6 = data[1];
    const size_t newSize = data[2] < size - 4 ? data[2] : size - 4;
    const size_t oldSize = data[3] < size - 4 - newSize ? data[3] : size - 4 - newSize;
    const uint8_t* newList = data + 4;
    const uint8_t* oldList = newList + newSize;
    const uint8_t* placeList = oldList + oldSize;
    const size_t placeSize = size - 4 - newSize - oldSize;

    qortest::LocationIndexMap* map = Map();
    if (!map)
        return 0;
    mapwriter::TLocIndexDesc index;
    index.version = 2;
    index.sections.assign(6, std::vector<uint8_t>{0});
    index.sections[2].assign(newList, newList + newSize);
    index.sections[5].assign(placeList, placeList + placeSize);
    index.sections[2].push_back(0); // a section is never empty
    index.sections[5].push_back(0);
    index.hash.assign(kHashSize, 0);
    const uint32 bounds[9] = {1, 1, 1, 1, 1, 1, end6, end6, 0};
    std::memcpy(index.kindBounds, bounds, sizeof(bounds));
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

    // Two tokens over the new list, and a place entry of the second over the place list.
    CSKeywordTokens::TokenRange rows[2];
    CDBTools::TTokenRange range;
    range.m_Table = 2;
    range.m_Start = 0;
    range.m_End = newSize;
    range.m_InternalKey = plain ? 1 : 0;
    for (uint32 t = 0; t < 2; ++t) {
        rows[t].m_ranges.push_back(range);
        CSKeywordTokens::Token token;
        token.m_text.SetString(u"w");
        token.m_mask = uint64(1) << t;
        token.m_kind = cj ? CSKeywordTokens::kKindCJ : CSKeywordTokens::kKindWord;
        token.m_cjPos = uint8(t + 1);
        token.m_nextAux = CSKeywordTokens::kNoAux;
        token.m_ranges = &rows[t];
        tokens.m_tokens.push_back(token);
    }
    Check(tokens.PreparePlaceInfoContainers(1));
    CSKeywordTokens::PlaceToken place;
    place.m_mask = 2;
    place.m_placeId = 1;
    place.m_entryInfo = 0;
    place.m_entryInfo2 = placeSize;
    tokens.m_placeInfo[0].push_back(place);

    {
        CSIndexSearcher searcher(&engine);
        bool more = true;
        const bool searched = searcher.Search(more);
        Check(!more);
        // 1: the flush could not read a record's position.
        Check(searched || engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12);
        // The flush empties the table; the entries it was given are still the first of the array.
        const CSSearchHashTable& t = *results.GetHashTable();
        Check(t.m_count == 0);
        Check(searcher.m_candidateCount <= t.m_capacity);
        for (uint32 i = 0; i < searcher.m_candidateCount; ++i)
            Check(t.m_entries[i].m_recordIndex < t.m_slotCount);
    }

    // Unfiltered, into a table smaller than the list's ids.
    {
        Check(results.InitHashTable(16, 8, positions));
        CSIndexSearcher searcher(&engine);
        std::unique_ptr<uint8_t[]> bytes = Alone(newList, newSize);
        searcher.Search(&tokens.m_tokens[0], bytes.get(), false, type, 0, newSize, plain, true, true, -1);
        searcher.Search(&tokens.m_tokens[1], bytes.get(), false, type, 0, newSize, plain, true, false, 3);
        CheckTable((*results.GetHashTable()));
        Check(searcher.Search_FilterMissingHits());
        pz::vector<CSKeywordTokens::PlaceToken> places;
        Check(searcher.ExtractPlaceInfo(8, places));
        for (const CSKeywordTokens::PlaceToken& p : places)
            Check(p.m_placeId >= 1 && p.m_placeId <= 8);
    }

    // The old form over an own hash of 64 slots.
    {
        CSIndexSearcher searcher(&engine);
        Check(searcher.InitEstimationHashTable());
        std::vector<uint32> ownSlots(kHashSize, 0);
        searcher.m_estimation.m_ownHash = 1;
        searcher.m_estimation.m_slotIds = ownSlots.data();
        std::unique_ptr<uint8_t[]> bytes = Alone(oldList, oldSize);
        uint32 low = 0xFFFFFFFFu, high = 0;
        Check(searcher.Search_Old_FillTokenMask(bytes.get(), oldSize, plain, cj, 0, low, high));
        Check(searcher.m_estimation.m_usedSlots <= kHashSize);
        Check(low == 0xFFFFFFFFu || (low <= high && high < kHashSize));
        std::memset(searcher.m_estimation.m_valid, 0xFF, 8 * searcher.m_estimation.m_words);
        searcher.m_estimation.m_validWords.m_tracked = false;
        Check(results.InitHashTable(kHashSize, kHashSize, positions));
        Check(searcher.Search_Old(&tokens.m_tokens[1], bytes.get(), 0, oldSize, plain));
        CheckTable((*results.GetHashTable()));
    }
    return 0;
}
