#pragma once
// What a search run asks of each searchable dataset (the installed maps, the online search
// service, the landmark stores, the overlays) and what it reads back from it: a dataset starts a
// search of the request's kind, says when it has ended, can be cancelled and reports an error and
// a hint; its result set counts its results and fills each into a landmark with its distance.
// Both interfaces are used through their virtual tables: the slots keep their order.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Types.h>

namespace qorImpl {
class CLandmark;
}

class ISearchLocationDataset;

// What a dataset talks to during a run: it asks for the request and reports its end.
class ISearchListener {
public:
    // The request the listener asks a dataset to serve; may be null, which a dataset treats as a
    // broken precondition and starts nothing.
    virtual const TSearchInput* GetSearchInput() const = 0;
    virtual void NotifySearchStart(int) {}
    // The dataset has finished its part of the run.
    virtual void NotifySearchFinish(ISearchLocationDataset* dataset) = 0;
    // After the three operations: their slots come first.
    virtual ~ISearchListener() = default;
};

// The results of one dataset, read by index once its search has ended.
class ISearchResultSet {
public:
    virtual uint32 GetCount() const = 0;
    // Fills landmark from result index with the parts fields selects (0xFF all of it, 0x20 the
    // result class, 0x01 the position) and gives the result's distance in metres.
    virtual void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const = 0;
    virtual ~ISearchResultSet() = default;
};

// A dataset the search run drives from the API thread. The defaults are those of a dataset that
// has nothing running: ended, its thread closed, no error and no hint.
class ISearchLocationDataset {
public:
    static constexpr TAlgHints kNoHint = 4096;

    virtual ~ISearchLocationDataset() = default;
    virtual bool IsHighPriority() const { return false; }
    // The dataset's results for the run that listener stands for.
    virtual ISearchResultSet* SearchResultSet(const ISearchListener* listener) const = 0;
    virtual void AsyncSearchAround(ISearchListener* listener) = 0;
    virtual void AsyncSearchInArea(ISearchListener* listener) = 0;
    virtual void AsyncSearchText(ISearchListener* listener) = 0;
    virtual void CancelSearch(TAlgErrors error) { (void)error; }
    virtual bool IsSearchEnded() const { return true; }
    virtual bool IsSearchThreadClosed() const { return true; }
    // Ends the dataset's part in the run; a dataset may delete itself here.
    virtual void DoCleanup(const ISearchListener* listener) { (void)listener; }
    virtual void GetError(TAlgErrors& error) { error = 0; }
    virtual void GetHint(TAlgHints& hint) { hint = kNoHint; }
};
