#pragma once
// An offline search run over a map of the map writer: a region with countries AUT, DEU and FRA
// (AUT and DEU onboard), its request record and output list, and a script for the run's
// components: each call is recorded ("Op(map,type[,fuzzy])"), the named ops fail, and a test may
// answer any call itself.
#include "support/CaptureLog.h"
#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchResults.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {

inline uint32_t PackedIso(const char* iso)
{
    return uint32_t(uint8_t(iso[0])) | uint32_t(uint8_t(iso[1])) << 8 | uint32_t(uint8_t(iso[2])) << 16;
}

class SearchRunTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pInfo.reset(new TLocationSearchInfo);
        // The runs start at the origin with fuzzy matches off; a test that wants them sets them.
        m_pInfo->m_input.m_refPosition = pz::Vec2<int>(0, 0);
        m_pInfo->m_input.m_allowFuzzy = false;
        m_pOut.reset(new CSearchResults);
        InstallMap(ELocMapKind::eKeyLengths);
        CSearchComponentHooks::Hook() = [this](CSSearchEngine& engine, TSearchComponentCall& call, bool& result) {
            std::string entry = std::string(call.m_op) + "(" + std::to_string(call.m_map) + "," +
                                std::to_string(call.m_type) + (call.m_fuzzy ? ",f" : "") + ")";
            m_Trail.push_back(entry);
            // The runs' maps hold no entry lists, where the index searcher answers false (no key
            // range); these runs take its answer as "nothing found".
            if (std::string(call.m_op) == "Search")
                result = true;
            if (m_Fail.count(call.m_op))
                result = false;
            // The first pass's object types are asked before its maps are searched.
            if (m_QueueAfterFirstPass && std::string(call.m_op) == "ProcessObjectType" && call.m_type == 0 &&
                engine.m_pSearchResults && engine.m_pSearchResults->AreQueuesEmpty())
                engine.m_pSearchResults->m_pq[0].push_back(Candidate());
            if (m_Answer)
                m_Answer(engine, call, result);
        };
        CSSearchResults::Hooks() = [this](CSSearchResults& results, const char* op, bool neutral) {
            m_Trail.push_back(op);
            // The placeholder candidate only kept the retry away: the readings find nothing to read.
            const std::string o = op;
            if (o == "FillLocations" || o == "FillLocalities")
                for (uint32 q = 0; q < CSSearchResults::kQueues; ++q) {
                    results.m_pq[q].clear();
                    results.m_pqPartial[q].clear();
                }
            bool result = m_Fail.count(op) ? false : neutral;
            if (m_ResultsAnswer)
                m_ResultsAnswer(results, op, result);
            return result;
        };
    }
    void TearDown() override
    {
        CSearchComponentHooks::Hook() = nullptr;
        CSSearchResults::Hooks() = nullptr;
        m_Engine.reset();
        m_pOut.reset();
        m_pInfo.reset();
        m_Map.reset();
        PlatformTest::TearDown();
    }
    // The region anew; onboard lists the positions of the countries it holds.
    void InstallMap(ELocMapKind kind, const std::vector<uint16_t>& onboard = {0, 1})
    {
        m_Map.reset();
        m_Map.reset(new LocationIndexMap);
        m_Map->SetCountries({{"AUT", 1, 1, {}}, {"DEU", 3, 2, {}}, {"FRA", 1, 3, {}}}, onboard);
        ASSERT_TRUE(m_Map->Create(kind, {}, 16));
        ASSERT_TRUE(m_Map->Put({}));
    }
    // A free-text request for text (max 15 results, fuzzy off) and an engine over it.
    CSSearchEngine& FreeText(const char16_t* text, uint32 filter = 0x1)
    {
        m_pInfo->m_input.m_type = 0;
        m_pInfo->m_input.m_text.SetString(text);
        m_pInfo->m_input.m_filter = filter;
        m_pInfo->m_input.m_maxMatches = 15;
        return Engine();
    }
    // A guided address request: parent id, place id, scenario field and address flags.
    CSSearchEngine& Address(const char16_t* text, uint32 parent, uint32 place = 0, uint32 scenario = 0,
                            uint16 flags = 0x02)
    {
        m_pInfo->m_input.m_type = 7;
        m_pInfo->m_input.m_text.SetString(text);
        m_pInfo->m_input.m_maxMatches = 15;
        m_pInfo->m_input.m_parentCountryId = parent;
        m_pInfo->m_input.m_parentAdminId = place;
        m_pInfo->m_input.m_parentLevel = scenario;
        m_pInfo->m_input.m_detailLevels = flags;
        return Engine();
    }
    CSSearchEngine& Engine()
    {
        m_Engine.reset(new CSSearchEngine(&m_Map->Tools(), m_pInfo.get(), m_pOut.get(), &m_Progress));
        return *m_Engine;
    }
    // The selected map count that CollectFiles hands out, and the more flag of FillFixedRanges.
    void SelectMaps(uint32 count)
    {
        m_Answer = [count](CSSearchEngine&, TSearchComponentCall& call, bool&) {
            if (std::string(call.m_op) == "CollectFiles")
                call.m_value = count;
        };
    }
    size_t Count(const std::string& entry) const
    {
        size_t n = 0;
        for (const std::string& e : m_Trail)
            n += e == entry;
        return n;
    }
    // Index of the first trail entry, or -1.
    int Index(const std::string& entry) const
    {
        for (size_t i = 0; i < m_Trail.size(); ++i)
            if (m_Trail[i] == entry)
                return int(i);
        return -1;
    }
    bool Logged(const ScopedCaptureLog& log, const std::string& text) const { return !log.Matching(text).empty(); }

    std::unique_ptr<LocationIndexMap> m_Map;
    // Made and freed while the platform runs: their containers live on its heap.
    std::unique_ptr<TLocationSearchInfo> m_pInfo;
    std::unique_ptr<CSearchResults> m_pOut;
    CLocationsProgress m_Progress;
    std::unique_ptr<CSSearchEngine> m_Engine;
    std::vector<std::string> m_Trail;
    std::set<std::string> m_Fail;
    CSearchComponentHooks::THook m_Answer;
    // A candidate in the first queue during the first keyword pass, so that no retry follows.
    bool m_QueueAfterFirstPass = false;
    std::function<void(CSSearchResults&, const char*, bool&)> m_ResultsAnswer;
};

} // namespace qortest
