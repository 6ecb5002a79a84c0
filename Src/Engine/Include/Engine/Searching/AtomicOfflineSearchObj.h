#pragma once
// The search object over the installed maps: the atomic search object with the offline map
// dataset, progress reports from the dataset's run, and an abort when the maps change under it.
#include <DBReader/UpdateListener.h>
#include <Engine/Searching/AtomicSearchObj.h>

#include <atomic>

class COfflineMapLocationsSearchModel;

class CAtomicOfflineSearchObj : public CAtomicSearchObj, public DBReader::IUpdateListener {
public:
    // Joins the map reader's update listeners at their front.
    CAtomicOfflineSearchObj();
    // The dataset goes first, then the update listener leaves the reader.
    ~CAtomicOfflineSearchObj() override;

    int GetLocationsCount() const override;
    // An offline search takes no online reply.
    bool NewSearchOnlineData(const unsigned char* data, unsigned int size) override;
    void OnlineSearchError(int result) override;
    bool IsOnline() const override { return false; }
    // Aborts on a map change reported since the last tick, then the base step.
    void Update() override;
    // Progress of the dataset's run to a live listener.
    void DoCustomUpdate() override;
    bool ConstructSearchParam(TSearchInput::TPoiSearchType type, TSearchInput::TSearchFilter filter, int detailMask,
                              const qor::IString& text, const pz::Vec2<int>& position,
                              const qor::IGeographicArea* area) override;
    // The offline map dataset, when the filter asks for map results; false on a second one.
    bool RegisterSearchablesAsNeeded() override;

    // Called on the map reader's thread: only recorded, the run is aborted (engine error 5) at
    // the next tick on the API thread.
    void MapUpdated(DBReader::IUpdateListener::TUpdType kind) override;

    int GetLastProgress() const { return m_LastProgress; }
    int GetProgressStep() const { return m_ProgressStep; }
    const COfflineMapLocationsSearchModel* GetMapDataset() const { return m_pOfflineMapLocationsSearchModel; }

protected:
    // The dataset of a request (tests give their own); null when it cannot be had.
    virtual COfflineMapLocationsSearchModel* ProduceMapDataset();

private:
    int32 m_LastProgress = -1;
    int32 m_ProgressStep = -1;
    COfflineMapLocationsSearchModel* m_pOfflineMapLocationsSearchModel = nullptr; // owned
    std::atomic<bool> m_bMapsUpdated{false};
};
