#pragma once
// Records the test describes, read through the fake maps into the result side of a run, with a
// hook that records every step of the readings by name and fails or aborts the one asked for.
#include "Search/SearchResultsQueuesFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <DBTools/WGS84Utils.h>
#include <Search/LocationEngine.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

class FillTest : public qortest::QueuesTest {
protected:
    void SetUp() override
    {
        QueuesTest::SetUp();
        m_pMaps->m_capabilities.clear();
        m_pEngine->m_position = pz::Vec2<int>(0, 0);
        m_pEngine->m_maxResults = 15;
        m_pList.reset(new pz::deque<TLocationData>);
        m_pOut.reset(new CSearchResults);
        // Every category selected unless a test narrows the set.
        for (uint32 c = 0; c < 64; ++c)
            m_pInfo->m_input.AddPoiCategory(c);
        CSSearchResults::Hooks() = [this](CSSearchResults& results, const char* op, bool neutral) {
            m_Trail.push_back(op);
            if (m_OnStep)
                m_OnStep(results, op);
            return m_Fail == op ? false : neutral;
        };
    }
    void TearDown() override
    {
        CSSearchResults::Hooks() = nullptr;
        m_pResults->m_resultRefs.clear();
        m_pList.reset();
        m_pOut.reset();
        QueuesTest::TearDown();
    }
    struct Rec {
        std::u16string name = u"Name [A;;;;Land;DEU]";
        uint8 type = 1;
        uint16 category = 0;
        uint8 h0 = 0; // tokens the reader matched on a house number
        int32 y = 0;  // latitude in units, the longitude 0
        uint8 streetNameMatch = 0;
    };
    static TLocationData Make(const Rec& r)
    {
        TLocationData d;
        d.m_Name.SetString(r.name.c_str());
        sresult::Type(d) = r.type;
        sresult::Category(d) = r.category;
        sresult::HitCount(d) = r.h0;
        sresult::StreetNameMatch(d) = r.streetNameMatch;
        d.m_Pos = pz::Vec2<int>(0, r.y);
        return d;
    }
    // Record id of the candidate, its records on map 0.
    void Records(uint64 id, const std::vector<Rec>& recs)
    {
        std::vector<TLocationData>& out = m_pMaps->m_records[{0, id}];
        out.clear();
        for (const Rec& r : recs)
            out.push_back(Make(r));
    }
    static Candidate C(uint64 id, uint8 hits = 1, uint8 exact = 1, uint32 distance = 0, uint32 bonus = 0)
    {
        Candidate c = Cand(hits, exact, distance, bonus);
        c.m_recordId = id;
        return c;
    }
    bool ReadPlain() { return m_pResults->FillLocations_ReadItems_FromPqList(*m_pList, m_pResults->m_pq); }
    std::vector<uint64> ReadIds() const
    {
        std::vector<uint64> out;
        for (const qortest::FakeSearchMaps::TRead& r : m_pMaps->m_reads)
            out.push_back(r.id);
        return out;
    }
    std::vector<std::u16string> Names(const pz::deque<TLocationData>& list) const
    {
        std::vector<std::u16string> out;
        for (const TLocationData& r : list)
            out.push_back(r.m_Name.GetString());
        return out;
    }
    // The latitude in units whose distance from the origin truncates to metres.
    static int32 AtMetres(uint32 metres)
    {
        int32 lo = 0, hi = 8000000;
        while (lo < hi) {
            const int32 mid = lo + (hi - lo) / 2;
            if (CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, mid)) < metres)
                lo = mid + 1;
            else
                hi = mid;
        }
        EXPECT_EQ(CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, lo)), metres);
        return lo;
    }

    std::unique_ptr<pz::deque<TLocationData>> m_pList;
    std::unique_ptr<CSearchResults> m_pOut;
    std::vector<std::string> m_Trail;
    std::string m_Fail;
    std::function<void(CSSearchResults&, const std::string&)> m_OnStep;
};

} // namespace qortest
