#pragma once
// A listener standing in for a search run in the tests of single datasets: it serves the request
// the test sets (or none) and records the datasets that report their end.
#include <Engine/Searching/SearchLocationDataset.h>

#include <vector>

namespace qortest {

class FakeSearchListener : public ISearchListener {
public:
    const TSearchInput* GetSearchInput() const override { return withoutRequest ? nullptr : &input; }
    void NotifySearchFinish(ISearchLocationDataset* dataset) override { finished.push_back(dataset); }

    TSearchInput input;
    bool withoutRequest = false;
    std::vector<ISearchLocationDataset*> finished;
};

} // namespace qortest
