#pragma once
// The installed maps as a search dataset: one offline location engine run on the engines' shared
// worker, its results converted into landmarks by index. Made by the offline search object and
// driven from the API thread; the worker writes the results and then sets the end flag, which the
// API thread reads before it reads them.
#include <Engine/Searching/SearchLocationDataset.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Platform/Alloc/MemMgr.h>
#include <Search/LocationEngine.h>

#include <atomic>

class COfflineMapLocationsSearchModel : public ISearchLocationDataset, public ISearchResultSet, public pzAlloc {
public:
    // The engine's error of a search that could not be started (the API's general error).
    static constexpr TAlgErrors kStartFailed = 1;

    // What the engine reports of its run. The end flag orders the results: it is set (release)
    // after the worker's last write to them and read (acquire) before them.
    class Progress : public IProgress {
    public:
        bool Begin() override;
        // Takes p when it is an increase of at least m_step, or reaches m_max. True.
        bool SetPos(int p) override;
        bool End() override;
        bool IsSearchEnded() const { return m_ended.load(std::memory_order_acquire); }

    private:
        std::atomic<bool> m_ended{false};
    };

    // input is the owning search object's request (not owned; it outlives the model).
    explicit COfflineMapLocationsSearchModel(const TSearchInput& input);
    // Aborts and waits for the engine's run before anything goes.
    ~COfflineMapLocationsSearchModel() override;
    COfflineMapLocationsSearchModel(const COfflineMapLocationsSearchModel&) = delete;
    COfflineMapLocationsSearchModel& operator=(const COfflineMapLocationsSearchModel&) = delete;

    // The engine on the SDK's maps with a converter, no search started; false when no engine, no
    // Init or no converter (the search then counts as ended with kStartFailed).
    bool Initialize();

    // ISearchLocationDataset: the three starts alike, the request's kind decides; the listener
    // is not used.
    bool IsHighPriority() const override { return true; }
    ISearchResultSet* SearchResultSet(const ISearchListener* listener) const override;
    void AsyncSearchAround(ISearchListener* listener) override;
    void AsyncSearchInArea(ISearchListener* listener) override;
    void AsyncSearchText(ISearchListener* listener) override;
    // Aborts the run (engine error 11, whatever error says) and waits until its work item is
    // removed from the queue or has finished; the search has then ended.
    void CancelSearch(TAlgErrors error) override;
    bool IsSearchEnded() const override;
    bool IsSearchThreadClosed() const override;
    void GetError(TAlgErrors& error) override;
    // Left as it was without an engine.
    void GetHint(TAlgHints& hint) override;

    // ISearchResultSet
    uint32 GetCount() const override;
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override;

    void FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark, uint32 fields) const;
    // The run's progress in percent, 0 before it has a range.
    int GetPercentPos() const;

protected:
    // Engine, Init and converter; false (and the search ended with kStartFailed) when one fails.
    bool Prepare();
    void Start();
    // Ends a search that never started, so that the run does not wait for it.
    void EndUnstarted();

    const TSearchInput* m_pSearchInput;                   // not owned
    CLocationEngine* m_pLocationEngine = nullptr;         // owned
    CSearchModelHelper* m_pSearchModelHelper = nullptr;   // owned
    Progress m_progress;
    TAlgErrors m_startError = 0; // the error of a search that could not be started
};
