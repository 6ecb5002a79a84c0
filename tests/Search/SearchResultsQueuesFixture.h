#pragma once
// A search run's result side over maps that the test describes (qortest::FakeSearchMaps). Hit
// entries are written into the table by hand, as the index searchers would leave them.
#include <Search/SIndexSearcher.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include "support/FakeSearchMaps.h"
#include "support/PlatformFixture.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qortest {

class QueuesTest : public PlatformTest {
protected:
    // Kind ends 10, 20, ... 80 and kind 10 from 90.
    static constexpr std::array<uint32, 9> kBounds = {10, 20, 30, 40, 50, 60, 70, 80, 90};

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pInfo.reset(new TLocationSearchInfo);
        m_pEngine.reset(new CSSearchEngine(nullptr, m_pInfo.get(), nullptr, nullptr));
        m_pTokens.reset(new CSKeywordTokens(m_pEngine.get()));
        m_pEngine->m_pTokens = m_pTokens.get();
        m_pMaps.reset(new FakeSearchMaps(m_pEngine.get()));
        m_pMaps->SetKindBounds(kBounds);
        m_pMaps->m_capabilities = {8}; // distances from tiles: no record reads
        m_pEngine->m_pMaps = m_pMaps.get();
        m_pResults.reset(new CSSearchResults(m_pEngine.get()));
        m_pEngine->m_pSearchResults = m_pResults.get();
        Mode(1);
    }
    void TearDown() override
    {
        m_pResults.reset();
        m_pMaps.reset();
        m_pTokens.reset();
        m_pEngine.reset();
        m_pInfo.reset();
        PlatformTest::TearDown();
    }
    // The search mode (1 free text, 2 address) and the request's maximum, then Init.
    void Mode(uint8 mode, uint16 maxMatches = 15)
    {
        m_pEngine->m_searchKind = mode;
        m_pInfo->m_input.m_maxMatches = maxMatches;
        ASSERT_TRUE(m_pResults->Init());
    }
    // Query tokens whose bit is their position; kind bits as the keyword set gives them.
    void Tokens(const std::vector<std::pair<std::u16string, uint16>>& tokens, uint8 levelLimit = 30)
    {
        m_pTokens->m_tokens.clear();
        for (size_t i = 0; i < tokens.size(); ++i) {
            CSKeywordTokens::Token t;
            t.m_text.SetString(tokens[i].first.c_str());
            t.m_kind = tokens[i].second;
            t.m_mask = 1ull << i;
            m_pTokens->m_tokens.push_back(t);
        }
        m_pTokens->m_matchedTokens = levelLimit;
    }
    CSSearchHashTable& Table() { return *m_pResults->GetHashTable(); }
    // A main-index hit on record index `index` with its masks after the searchers' filtering.
    static CSSearchHashTable::Item Hit(uint32 index, uint32 primary, uint32 all = 0, uint8 flags = 4)
    {
        CSSearchHashTable::Item e{};
        e.m_recordIndex = index;
        e.m_primaryHits = primary;
        e.m_allHits = all ? all : primary;
        e.m_flags = flags;
        Count(e);
        return e;
    }
    static void Count(CSSearchHashTable::Item& e)
    {
        e.m_primaryHitCount = uint8(__builtin_popcount(e.m_primaryHits));
        e.m_allHitCount = uint8(__builtin_popcount(e.m_allHits));
        e.m_hnHitCount = uint8(__builtin_popcount(e.m_hnHits));
        e.m_extraHitCount = uint8(__builtin_popcount(e.m_extraHits));
    }
    // A fresh table for the current map holding entries, flushed at level.
    bool Flush(const std::vector<CSSearchHashTable::Item>& entries, uint32 level = 1, uint8 flags = 0,
               bool hashedIndex = true, uint8 filterMode = 1)
    {
        EXPECT_TRUE(m_pResults->InitHashTable(64, 64, false));
        for (const CSSearchHashTable::Item& e : entries) {
            Table().m_entries[Table().m_count++] = e;
            Table().m_slots[e.m_recordIndex % 64] = Table().m_count;
        }
        Table().m_filterMode = filterMode;
        return m_pResults->FlushCandidates(hashedIndex, 12345, level, flags, m_estimation);
    }
    // Every candidate of the twelve queues as (array, queue, candidate); array 1 partial.
    struct TQueued {
        int array;
        uint32 queue;
        Candidate c;
    };
    std::vector<TQueued> Queued() const
    {
        std::vector<TQueued> out;
        for (int a = 0; a < 2; ++a)
            for (uint32 q = 0; q < CSSearchResults::kQueues; ++q)
                for (const Candidate& c : (a ? m_pResults->m_pqPartial : m_pResults->m_pq)[q])
                    out.push_back({a, q, c});
        return out;
    }
    static Candidate Cand(uint8 hit, uint8 exact, uint32 distance, uint32 bonus = 0, bool partial = false,
                          uint8 classRank = 0, bool inexact = false)
    {
        Candidate c;
        c.m_hitCount = hit;
        c.m_exactHitCount = exact;
        c.m_distance = distance;
        c.m_distanceBonus = bonus;
        c.m_partialHit = partial;
        c.m_classRank = classRank;
        c.m_inexactHit = inexact;
        return c;
    }
    static void Fill(CSSearchResults::PQueue& q, const std::vector<Candidate>& candidates)
    {
        q.clear();
        for (const Candidate& c : candidates)
            q.push_back(c);
    }
    static std::vector<uint32> Distances(const CSSearchResults::PQueue& q)
    {
        std::vector<uint32> out;
        for (const Candidate& c : q)
            out.push_back(c.m_distance);
        return out;
    }

    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSSearchEngine> m_pEngine;
    std::unique_ptr<CSKeywordTokens> m_pTokens;
    std::unique_ptr<FakeSearchMaps> m_pMaps;
    std::unique_ptr<CSSearchResults> m_pResults;
    CSEstimationHashTable m_estimation;
};

} // namespace qortest
