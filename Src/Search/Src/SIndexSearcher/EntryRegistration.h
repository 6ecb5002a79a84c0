#pragma once
// The registration of one index entry in the candidate table, shared by the classic and the split
// index searchers: the two differ in which lists set which masks, not in what a mask does.
#include <Search/SIndexSearcher.h>
#include <Search/SSearchResults.h>

inline int CSIndexSearcher::RegisterEntry(CSSearchHashTable& table, CSKeywordTokens::Token& token, const TEntryRules& r,
                                          uint64 id, uint8 position, uint32 secondWord)
{
    bool skip = r.m_skipped || id > r.m_limit;
    if (!skip && r.m_valid)
        skip = !(r.m_valid[(id - 1) >> 6] >> ((id - 1) & 63) & 1u);
    if (skip)
        return 0;
    const uint32 s = uint32(id - 1);
    if (r.m_houseNumber)
        m_pEngine->m_pSearchResults->RegisterHNToken(token.m_mask, token.m_text);
    if (table.m_withSlotMasks && !PositionStep(table, s, token.m_cjPos, position))
        return 0;
    const uint32 before = table.m_count;
    CSSearchHashTable::Item* item = FindOrAdd(table, s);
    if (!item)
        return -1;
    if (table.m_count != before)
        item->m_tileId = secondWord;
    const uint32 m = r.m_mask;
    if (r.m_houseNumber) {
        item->m_hnHits |= m;
    } else if (r.m_type4) {
        item->m_extraHits |= m;
        item->m_flags |= 0x08;
    } else {
        if (r.m_tagNew && (m & ~(item->m_primaryHits | item->m_allHits)))
            item->m_flags |= r.m_full ? 0x01 : 0x02;
        if (r.m_full) {
            item->m_primaryHits |= m;
            if (r.m_mark)
                item->m_requiredHits |= m;
        } else {
            item->m_allHits |= m;
        }
    }
    if (r.m_rankFlag)
        item->m_flags |= 0x04;
    if (r.m_type8)
        item->m_containedHits |= m;
    return 1;
}
