#pragma once
// The common part of the engine's data sources: the playing status moved through one transition
// table, the weak listener registry per kind with its notifications, and the latest record of
// each kind, optionally transformed on every read by a per-kind modifier.
//
// Locks: the listener lock is taken before the data lock, never after it; the state lock is never
// held with another one. All are recursive, so a listener may call back into the source (read
// the record from OnNewData) on the notifying thread.
#include <EventSource/DataSource/IDataSource.h>
#include <Platform/STL/map.h>
#include <Platform/Threads/ThreadSync.h>

namespace esm {
namespace datasource {

// Listeners ordered by identity: each object once.
struct PListenerOrder {
    bool operator()(const pz::shared_ptr<IDataSourceListener>& a, const pz::shared_ptr<IDataSourceListener>& b) const
    {
        return a.get() < b.get();
    }
};
using PListenerSet = pz::set<pz::shared_ptr<IDataSourceListener>, PListenerOrder>;

class DataSource : public virtual IDataSource {
public:
    enum EOperation : int32 {
        Start = 0,
        Stop = 1,
        Step = 2,
        BeginSeek = 3,
        EndSeek = 4,
        BeginFetch = 5,
        EndFetch = 6,
        Pause = 7,
        Resume = 8,
    };
    // Slots of the per-kind tables: kinds 0..20.
    static constexpr int kKindSlots = 21;

    // available: the kinds the source produces; the route (17) is added when missing.
    explicit DataSource(const pz::vector<datatypes::EDataType>& available);
    ~DataSource() override;

    EPlayingStatus GetState() const override;
    bool IsDataTypeAvailable(datatypes::EDataType kind) const override;
    const pz::vector<datatypes::EDataType>& GetAvailableDataTypes() const override { return m_AvailableTypes; }
    pz::shared_ptr<datatypes::IData> GetLatestData(datatypes::EDataType kind) const override;
    int AddListener(pz::weak_ptr<IDataSourceListener> listener, datatypes::EDataType kind,
                    const PParameters& parameters) override;
    int RemoveListener(IDataSourceListener* listener, datatypes::EDataType kind) override;
    PListenerMap ExportAllListeners() override;
    PListeners ExportListeners(datatypes::EDataType kind) override;
    void ImportListeners(const PListeners& listeners, datatypes::EDataType kind, const PParameters& parameters) override;
    void SetRoute(pz::shared_ptr<datatypes::IRouteObject> route) override;
    void SetDataModifiers(datatypes::EDataType kind, PDataModifier modifier) override;
    bool IsDataModifier(datatypes::EDataType kind) const override;

    // The data-source reason of a sensor's interruption reason (0 for unknown values).
    static EDataInterruptionReason Convert(EInterruptionReason reason);

protected:
    // One step of the transition table; false (nothing changed) when refused.
    bool DoTransition(EOperation operation);
    // The status the last accepted change left (EndSeek returns to it).
    EPlayingStatus GetPreviousState() const;
    // Stores the record as the latest of its kind; an empty or out-of-range one is dropped.
    void UpdateData(pz::shared_ptr<datatypes::IData> record);

    // Each notification but the progress walks a snapshot, without the listener lock.
    void NotifyNewData(datatypes::EDataType kind);
    void NotifyDataInterruptionEvent(datatypes::EDataType kind, EDataInterruptionReason reason, bool flag);
    // Once to each distinct listener.
    void NotifyPlayingStatusChanged(EPlayingStatus status);
    // Under the listener lock, once per registration: kinds ascending, then registration order.
    void NotifyNewProgress(long offset);

    // The live listeners of kind, in registration order.
    pz::vector<pz::shared_ptr<IDataSourceListener>> GetDataTypeListeners(datatypes::EDataType kind);
    int GetNumberOfListenerForDataType(datatypes::EDataType kind);
    PListenerSet GetListenersSet();
    // The registry's lock, for a derived source that walks the registry while it attaches to it.
    pz::ThreadSync& GetListenerLock() { return m_ListenerSync; }

private:
    // The table slot of kind, or -1: the low 8 bits taken as signed.
    static int SlotOf(datatypes::EDataType kind);

    pz::vector<datatypes::EDataType> m_AvailableTypes;
    mutable pz::ThreadSync m_StateSync;
    EPlayingStatus m_Status = Stopped;
    EPlayingStatus m_PreviousStatus = Stopped;
    PListenerMap m_Listeners;
    pz::ThreadSync m_ListenerSync;
    mutable pz::ThreadSync m_DataSync;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_LatestData;
    pz::vector<PDataModifier> m_DataModifiers;
};

} // namespace datasource
} // namespace esm
