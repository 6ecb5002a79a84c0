#pragma once
// The search object over the online search service: the atomic search object with the online map
// dataset, the route links of an along-route request and a watch on the service.
//
// The reply's pieces arrive on the HTTP transfer thread (NewSearchOnlineData, OnlineSearchError)
// while the API thread polls the run: one mutex guards what both touch (the last error, the
// started flag and the dataset's decoded results). A cancel waits for the transfer's last
// callback, so it always runs without that mutex. The API thread may enter it again from the
// listener's completion (a cancel by listener), hence recursive.
#include <Engine/Searching/AtomicSearchObj.h>

#include <mutex>

class COnlineMapLocationsSearchModel;

class CAtomicOnlineSearchObj : public CAtomicSearchObj {
public:
    CAtomicOnlineSearchObj() = default;
    // Closes the reply entry points, cancels a pending request, then the dataset goes.
    ~CAtomicOnlineSearchObj() override;

    int GetLocationsCount() const override;
    // Transfer thread: a piece of the reply to the dataset; null data ends it. False once the
    // object is closing or without a dataset.
    bool NewSearchOnlineData(const unsigned char* data, unsigned int size) override;
    // Transfer thread: the transfer failed with result; the dataset's search ends.
    void OnlineSearchError(int result) override;
    bool IsOnline() const override { return true; }

    void CancelSearch() override;
    void Update() override;
    bool HasFinished() const override;
    void Finished() override;
    // Aborts the run with engine error 16 when the online search service is gone, unless it
    // reports -38.
    void DoCustomUpdate() override;
    // The base record, and for an along-route request the route's links from the start link
    // towards the route's start; false without a route or outside it.
    bool ConstructSearchParam(TSearchInput::TPoiSearchType type, TSearchInput::TSearchFilter filter, int detailMask,
                              const qor::IString& text, const pz::Vec2<int>& position,
                              const qor::IGeographicArea* area) override;
    // The online map dataset, when the filter asks for map results; false on a second one or
    // when it cannot be initialised.
    bool RegisterSearchablesAsNeeded() override;

    const COnlineMapLocationsSearchModel* GetMapDataset() const { return m_pOnlineMapLocationsSearchModel; }

protected:
    // The dataset of a request (tests give their own); null when it cannot be had.
    virtual COnlineMapLocationsSearchModel* ProduceMapDataset();

private:
    // Ends the pending request and waits for its last callback; never under m_Mutex.
    void CancelPendingRequest();

    COnlineMapLocationsSearchModel* m_pOnlineMapLocationsSearchModel = nullptr; // owned
    mutable std::recursive_mutex m_Mutex;
    bool m_bClosing = false; // under m_Mutex: the entry points refuse everything
};
