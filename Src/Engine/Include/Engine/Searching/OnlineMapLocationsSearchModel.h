#pragma once
// The online search service as a search dataset: the request is sent by the SDK's HTTP engine,
// the online search object hands each piece of the reply to NewOnlineData, and an engine used only
// as their store decodes them; its results are converted into landmarks by index. All calls come
// from the API thread, but the end flag is read by the search object's poll while a reply may be
// ended on the transfer thread, hence atomic.
#include <Engine/Searching/SearchLocationDataset.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Platform/Alloc/MemMgr.h>
#include <Search/LocationEngine.h>

#include <atomic>

class CAtomicOnlineSearchObj;

class COnlineMapLocationsSearchModel : public ISearchLocationDataset, public ISearchResultSet, public pzAlloc {
public:
    // The engine's error of a request that was not sent.
    static constexpr TAlgErrors kNotSent = 17;
    // What GetError answers without an engine.
    static constexpr TAlgErrors kNoEngine = 5;

    // owner's address names the online request; neither is owned.
    COnlineMapLocationsSearchModel(CAtomicOnlineSearchObj* owner, const TSearchInput& input);
    ~COnlineMapLocationsSearchModel() override;
    COnlineMapLocationsSearchModel(const COnlineMapLocationsSearchModel&) = delete;
    COnlineMapLocationsSearchModel& operator=(const COnlineMapLocationsSearchModel&) = delete;

    // The store engine on the database reader and the converter; false when called twice or
    // when the engine cannot be had (the owner then destroys the model).
    bool Initialize();
    // One piece of the reply; null data ends it. False when a piece cannot be decoded.
    bool NewOnlineData(const uint8* data, uint32 size);
    // Ends the search with error without cancelling the pending request.
    void CancelWithError(TAlgErrors error);

    // ISearchLocationDataset: the three starts alike send the request; the listener is not used.
    bool IsHighPriority() const override { return true; }
    ISearchResultSet* SearchResultSet(const ISearchListener* listener) const override;
    void AsyncSearchAround(ISearchListener* listener) override;
    void AsyncSearchInArea(ISearchListener* listener) override;
    void AsyncSearchText(ISearchListener* listener) override;
    // Cancels the owner's pending request and ends the search with error.
    void CancelSearch(TAlgErrors error) override;
    bool IsSearchEnded() const override { return m_bSearchEnded.load(std::memory_order_acquire); }
    bool IsSearchThreadClosed() const override { return true; }
    void GetError(TAlgErrors& error) override;
    void GetHint(TAlgHints& hint) override;

    // ISearchResultSet
    uint32 GetCount() const override;
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override;

    void FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 fields) const;

protected:
    void Send();
    void MarkEnded(bool ended) { m_bSearchEnded.store(ended, std::memory_order_release); }

    const TSearchInput* m_pSearchInput;                 // not owned
    CLocationEngine* m_pLocationStorage = nullptr;      // owned
    CAtomicOnlineSearchObj* m_pSearchObj;               // not owned
    CSearchModelHelper* m_pSearchModelHelper = nullptr; // owned
    std::atomic<bool> m_bSearchEnded{false};
};
