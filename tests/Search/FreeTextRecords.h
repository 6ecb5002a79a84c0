#pragma once
// Result records of a free-text run set by hand (popularity, rank, type, category, names,
// distances and match fields), with the reference list over them, on the queues fixture's engine.
#include "Search/SearchResultsQueuesFixture.h"

#include "../../Src/Search/Src/SResultFields.h"

#include <climits>
#include <memory>
#include <string>

namespace qortest {

class FreeTextTest : public QueuesTest {
protected:
    struct Rec {
        std::u16string name = u"Name [A;;;;Land;DEU]";
        uint8 rank = 6;
        uint8 type = 1;
        uint16 category = 0;
        int32 distance = 1000;
        uint32 popularity = 0;
        uint8 hits = 1;
        uint8 priority = 0;
        double importance = 0.0;
    };
    void SetUp() override
    {
        QueuesTest::SetUp();
        m_pRecords.reset(new pz::deque<TLocationData>);
    }
    // The records go before the platform's heap shuts down.
    void TearDown() override
    {
        m_pResults->m_resultRefs.clear();
        m_pRecords.reset();
        QueuesTest::TearDown();
    }
    pz::deque<TLocationData>& Recs() { return *m_pRecords; }
    // Appends a record and its reference; the fields of r, the rest from the defaults.
    TLocationData& Add(const Rec& r)
    {
        Recs().push_back(TLocationData());
        TLocationData& d = Recs().back();
        d.m_Name.SetString(r.name.c_str());
        sresult::Rank(d) = r.rank;
        sresult::Type(d) = r.type;
        sresult::Category(d) = r.category;
        d.m_distance = r.distance;
        sresult::Popularity(d) = r.popularity;
        sresult::HitCount(d) = r.hits;
        sresult::ExactHitCount(d) = r.hits;
        sresult::PriorityFlags(d) = r.priority;
        sresult::Importance(d) = r.importance;
        d.m_Pos = pz::Vec2<int>(0, 0);
        return d;
    }
    // The reference list over every record, in the order added. Called after the last Add: the
    // deque's iterators are taken once all records are in.
    void Refs()
    {
        m_pResults->m_resultRefs.clear();
        for (auto it = Recs().begin(); it != Recs().end(); ++it)
            m_pResults->m_resultRefs.push_back(it);
    }
    // The names in list order.
    std::vector<std::u16string> Order()
    {
        std::vector<std::u16string> out;
        for (auto& it : m_pResults->m_resultRefs)
            out.push_back(it->m_Name.GetString());
        return out;
    }
    // Every query token linked to an auxiliary category token: a category search.
    void CategoryQuery()
    {
        CSKeywordTokens::Token aux;
        aux.m_kind = CSKeywordTokens::kKindPoiCategory;
        aux.m_nextAux = CSKeywordTokens::kNoAux;
        m_pTokens->m_auxTokens.push_back(aux);
        for (auto& t : m_pTokens->m_tokens)
            t.m_nextAux = 0;
    }

    std::unique_ptr<pz::deque<TLocationData>> m_pRecords;
};

} // namespace qortest
