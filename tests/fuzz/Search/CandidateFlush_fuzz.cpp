// A map's hit table from any bytes through the flush into the candidate queues and the trim.
//   byte 0: bit 0 address search, 1 hashed index, 2 tile ids (capability 8), 3 keep unmatched,
//           4 postal codes only, 5 a flagged query token, 6 a "."-token
//   byte 1: the request's maximum (the bound of queues 1, 2 and 4)
//   byte 2: level, byte 3: required-token flags, byte 4: filter mode, byte 5: level limit
//   then B1 to B9 (uint32 each, little-endian), then hit entries of kEntryBytes each: record
//   index, tile id, the eight masks, covered tokens (bit 0 the hash lookup fails, bit 1 the
//   position read fails), flags and the four counts.
// Two flushes of the same table (the second at the level of byte 2 of the entry bytes' end) and
// the trim must end, keep every bounded queue that reached its bound sorted best-first, leave the
// table empty and cut queue 2 to the maximum.
#include "support/FakeSearchMaps.h"
#include "support/FuzzPlatform.h"

#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using qorfuzz::Check;

namespace {

constexpr size_t kHead = 6 + 9 * 4;
constexpr size_t kEntryBytes = 4 + 4 + 8 * 4 + 4 + 1 + 4;
constexpr uint32 kMaxEntries = 512;

uint32 Word(const uint8_t* p)
{
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

void CheckQueues(const CSSearchResults& r, uint32 offered)
{
    for (const CSSearchResults::PQueue* queues : {r.m_pq, r.m_pqPartial})
        for (uint32 q = 0; q < CSSearchResults::kQueues; ++q) {
            const CSSearchResults::PQueue& pq = queues[q];
            Check(pq.size() <= offered);
            const uint32 bound = r.m_pqCapacity[q];
            const bool kinds = r.m_pqCount == 1;
            if (q == CSSearchResults::kLastQueue || bound == 0 || pq.size() < bound)
                continue;
            for (size_t i = 0; i + 1 < pq.size(); ++i)
                Check(kinds ? !CSSearchResults::KindBefore(pq[i + 1], pq[i])
                            : CSSearchResults::RanksBefore(pq[i], pq[i + 1]));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHead)
        return 0;
    const uint8_t mode = data[0];
    TLocationSearchInfo info;
    info.m_input.m_maxMatches = data[1];
    info.m_input.m_detailLevels = (mode & 0x10) ? 0x40 : 0;
    CSSearchEngine engine(nullptr, &info, nullptr, nullptr);
    engine.m_searchKind = (mode & 1) ? 2 : 1;
    engine.m_objectClasses = (mode & 8) ? 0x40 : 0;
    engine.m_position = pz::Vec2<int>(int(Word(data + 6)) >> 4, int(Word(data + 10)) >> 5);
    CSKeywordTokens tokens(&engine);
    for (uint32 i = 0; i < 4; ++i) {
        CSKeywordTokens::Token t;
        t.m_text.SetString(i == 1 && (mode & 0x40) ? u".x" : u"word");
        t.m_mask = 1ull << i;
        t.m_kind = i == 3 && (mode & 0x20) ? CSKeywordTokens::kKindCJ : 0;
        tokens.m_tokens.push_back(t);
    }
    tokens.m_matchedTokens = data[5];
    engine.m_pTokens = &tokens;
    qortest::FakeSearchMaps maps(&engine);
    std::array<uint32, CSSearchMaps::kKindBounds> bounds;
    for (uint32 i = 0; i < bounds.size(); ++i)
        bounds[i] = Word(data + 6 + 4 * i);
    maps.SetKindBounds(bounds);
    if (mode & 4)
        maps.m_capabilities = {8};
    maps.m_envelope = pz::Envelope<int>(int(bounds[0] >> 4), int(bounds[1] >> 5), int(bounds[2] >> 4),
                                        int(bounds[3] >> 5), true);
    engine.m_pMaps = &maps;
    std::unique_ptr<CSSearchResults> results(new CSSearchResults(&engine));
    engine.m_pSearchResults = results.get();
    results->Init();

    const uint32 n = uint32(std::min<size_t>((size - kHead) / kEntryBytes, kMaxEntries));
    if (!results->InitHashTable(64, n, false))
        return 0;
    CSSearchHashTable& table = *results->GetHashTable();
    // The unhashed index's translation: entry i to the record index of entry n - 1 - i.
    std::vector<uint32> translation(n);
    for (uint32 i = 0; i < n; ++i) {
        const uint8_t* p = data + kHead + size_t(i) * kEntryBytes;
        CSSearchHashTable::Item& e = table.m_entries[i];
        e.m_recordIndex = Word(p);
        e.m_tileId = Word(p + 4);
        uint32* masks[] = {&e.m_primaryHits, &e.m_requiredHits, &e.m_allHits,    &e.m_secondaryHits,
                           &e.m_placeHits,   &e.m_containedHits, &e.m_hnHits, &e.m_extraHits};
        for (uint32 m = 0; m < 8; ++m)
            *masks[m] = Word(p + 8 + 4 * m);
        e.m_coveredTokens = Word(p + 40);
        e.m_flags = p[44];
        e.m_primaryHitCount = p[45];
        e.m_allHitCount = p[46];
        e.m_hnHitCount = p[47];
        e.m_extraHitCount = p[48];
        table.m_slots[e.m_recordIndex % 64] = i + 1;
        if (!(e.m_coveredTokens & 1))
            maps.m_ids[{0, e.m_recordIndex}] = uint64(e.m_recordIndex) * 3;
        if (!(e.m_coveredTokens & 2)) {
            const pz::Vec2<int> at(int(e.m_tileId) >> 4, int(e.m_tileId * 2654435761u) >> 5);
            maps.m_positions[{0, e.m_recordIndex}] = at;
            maps.m_positions[{0, uint64(e.m_recordIndex) * 3}] = at;
        }
        translation[n - 1 - i] = e.m_recordIndex;
    }
    table.m_count = n;
    table.m_filterMode = data[4];
    CSEstimationHashTable estimation;
    estimation.m_slotIds = translation.data();
    estimation.m_hashSize = n;
    const std::vector<CSSearchHashTable::Item> entries(table.m_entries, table.m_entries + n);

    const bool hashed = (mode & 2) != 0;
    results->FlushCandidates(hashed, 0, data[2], data[3], estimation);
    CheckQueues(*results, n);
    Check(table.m_count == 0);
    for (uint32 s = 0; s < table.m_slotCount; ++s)
        Check(table.m_slots[s] == 0);

    // The same hits again, as a later map of the same level would give them.
    if (n)
        std::memcpy(table.m_entries, entries.data(), entries.size() * sizeof(CSSearchHashTable::Item));
    table.m_count = n;
    results->FlushCandidates(hashed, 0, data[2], data[3], estimation);
    CheckQueues(*results, 2 * n);
    Check(table.m_count == 0);

    if (results->TrimPQs() && results->m_pqCount == CSSearchResults::kQueues) {
        Check(results->m_pq[2].size() <= info.m_input.m_maxMatches);
        Check(results->m_pqPartial[2].size() <= info.m_input.m_maxMatches);
    }
    results->CanAddCandidates();
    results->CanRetrySearch();
    return 0;
}
