#pragma once
// The result set a store keeps per listener: the word search's nearest matches (an engine's
// results once the store runs the engine).
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/Searching/SearchLocationDataset.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

struct TLmkSearchData;
class CLocationEngine;

namespace qorImpl {

class CLandmarkStore::TSearchResult : public ISearchResultSet, public pzAlloc {
public:
    struct TResLmk {
        pz::StringW m_Name;
        pz::StringW m_Description;
        pz::Vec2<int> m_Position;
        int m_nId = -1;
        uint32 m_nDistance = 0;
    };

    // engine: owned; null for a word search.
    TSearchResult(CLandmarkStore* store, const pz::Vec2<int>& reference, uint32 maxMatches,
                  CLocationEngine* engine = nullptr)
        : m_pEngine(engine), m_pStore(store), m_Reference(reference), m_nMax(engine ? 0 : maxMatches)
    {
        m_Matches.reserve(m_nMax);
    }
    ~TSearchResult() override;
    uint32 GetCount() const override;
    void FillItem(uint32 index, CLandmark& landmark, uint32 fields, uint32& distance) const override;

    // Keeps the row when it is among the nearest so far; sorts once the last free place fills.
    bool CollectSearchLmk(const TLmkSearchData& row);
    // Sorts the matches when fewer than the maximum came.
    void Finish();

    const pz::vector<TResLmk>& Matches() const { return m_Matches; }
    CLocationEngine* Engine() const { return m_pEngine; }

private:
    CLocationEngine* m_pEngine;
    CLandmarkStore* m_pStore;
    pz::vector<TResLmk> m_Matches;
    pz::Vec2<int> m_Reference;
    uint32 m_nMax;
};

} // namespace qorImpl
