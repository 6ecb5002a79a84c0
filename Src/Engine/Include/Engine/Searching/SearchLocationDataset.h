#pragma once
// Stand-in for the search services' dataset interfaces until they land here: a searchable
// dataset that the search object drives on the engine's main timer, the listener whose request it
// serves and the result set it answers with. Their owner completes this file.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Types.h>

namespace qorImpl {
class CLandmark;
}

class ISearchListener {
public:
    virtual ~ISearchListener() = default;
    // The request the listener asks a dataset to serve.
    virtual const TSearchInput& GetSearchInput() const = 0;
};

class ISearchResultSet {
public:
    virtual unsigned GetCount() const = 0;
    // Fills landmark from result index; detail 0xFF asks for everything the result holds.
    virtual void FillItem(unsigned index, qorImpl::CLandmark& landmark, unsigned detail, unsigned& distance) const = 0;
    virtual ~ISearchResultSet() = default;
};

class ISearchLocationDataset {
public:
    virtual ~ISearchLocationDataset() = default;
    virtual bool IsHighPriority() const { return false; }
    virtual const ISearchResultSet* SearchResultSet(const ISearchListener* listener) const = 0;
    virtual void AsyncSearchAround(ISearchListener* listener) = 0;
    virtual void AsyncSearchInArea(ISearchListener* listener) = 0;
    virtual void AsyncSearchText(ISearchListener* listener) = 0;
    virtual void CancelSearch(TAlgErrors error) = 0;
    virtual bool IsSearchEnded() const = 0;
    virtual bool IsSearchThreadClosed() const = 0;
    // Ends the dataset's part in the search; the dataset may delete itself.
    virtual void DoCleanup(const ISearchListener* listener) = 0;
    virtual void GetError(TAlgErrors& error) const { error = 0; }
    // 0x1000: the dataset's results join the others' without a hint of their own.
    virtual void GetHint(TAlgHints& hint) const { hint = 0x1000; }
};
