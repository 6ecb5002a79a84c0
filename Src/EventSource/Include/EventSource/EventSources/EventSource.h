#pragma once
// The common part of every event source: the metadata, the weak listener registry with its
// snapshot fan-out, the latest record of each kind 0..20, the update-period test and the
// forwarding of the data source's notifications to the listeners.
//
// Locks: m_dataLock before m_listenersLock, never the other way; both recursive, so a listener
// may read the source's records on the notifying thread. No lock is held while a listener runs,
// except m_dataLock where a derived source notifies under it.
#include <EventSource/DataSource/IDataSourceListener.h>
#include <EventSource/EventSources/IEventSource.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Threads/ThreadSync.h>

namespace esm {
namespace eventsource {

class EventSource : public virtual IEventSource,
                    public pz::enable_shared_from_this<EventSource>,
                    public datasource::IDataSourceListener {
public:
    using PProducedDataTypes = pz::vector<pz::pair<datatypes::EDataType, pz::StringA>>;

    // Slots of the latest-record table: kinds 0..20.
    static constexpr int kKindSlots = 21;
    // The lookups count entries in a signed byte.
    static constexpr int kMaxProducedDataTypes = 127;

    class EventSourceMetadata : public IEventSourceMetadata {
    public:
        EventSourceMetadata(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource,
                            int statusUpdateFrequency);

        EEventSourceID GetEventSourceId() const override { return m_eventSourceId; }
        pz::shared_ptr<datasource::IDataSource> GetInputDataSource() const override { return m_inputDataSource; }
        // The data source without a new reference: it is set at construction and never changes.
        const pz::shared_ptr<datasource::IDataSource>& InputDataSource() const { return m_inputDataSource; }
        pz::StringA GetEventSourceDescription() const override { return m_description; }
        pz::StringA GetOutputDataTypeDescription(datatypes::EDataType kind) const override;
        bool HasOutputDataType(datatypes::EDataType kind) const override;
        pz::vector<datatypes::EDataType> GetOutputDataTypes() const override;

        int GetStatusUpdateFrequency() const { return m_statusUpdateFrequency; }
        // Position of the first entry of kind, or -1.
        int GetDataTypeIndex(datatypes::EDataType kind) const;
        // Keeps a copy of the first kMaxProducedDataTypes entries.
        void SetProducedDataTypesWithDescription(const PProducedDataTypes& produced);
        void SetDescription(const pz::StringA& description) { m_description = description; }

    private:
        EEventSourceID m_eventSourceId;
        pz::shared_ptr<datasource::IDataSource> m_inputDataSource;
        PProducedDataTypes m_producedDataTypes;
        pz::StringA m_description;
        int32 m_statusUpdateFrequency;
    };

    EventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource, int statusUpdateFrequency);
    ~EventSource() override;

    // From the data source, forwarded unfiltered to every live listener.
    void OnPlayingStatusChanged(datasource::EPlayingStatus status) override;
    void OnDataInterruptionEvent(datatypes::EDataType kind, datasource::EDataInterruptionReason reason,
                                 bool flag) override;
    void OnNewData(datasource::IDataSource* source, datatypes::EDataType kind) override = 0;
    // Listeners get the low 32 bits.
    void OnProgressChanged(long progress) override;

    int AddListener(pz::weak_ptr<IEventSourceListener> listener) override;
    int RemoveListener(IEventSourceListener* listener) override;
    const IEventSourceMetadata* GetMetadata() const override { return &m_metadata; }
    // 0: the source cannot work; otherwise ready (2 for the sources of the graph).
    virtual int Init() = 0;
    // One tick of the manager.
    virtual void UpdateState() = 0;
    // Empty for a kind outside 0..20 or never taken in; the time is not used here.
    pz::shared_ptr<datatypes::IData> GetData(datatypes::EDataType kind, int64 timestamp) const override;
    // Whether the period has passed since the last update (or the clock went back).
    virtual bool NeedsUpdate(int64 now);

    pz::shared_ptr<datasource::IDataSource> GetDataSource() const { return m_metadata.GetInputDataSource(); }
    // Strong references to the live listeners in registration order; dead entries are dropped.
    pz::vector<pz::shared_ptr<IEventSourceListener>> GetListeners();
    // Tells every live listener of the snapshot that output of kind is new.
    void NotifyNewData(datatypes::EDataType kind);
    // NotifyNewData for each kind in order. Each announcement walks the registry under
    // m_listenersLock as NotifyNewData does, but keeps the strong references of the previous one
    // while the registry has not changed since, instead of taking them again.
    void NotifyNewDataInOrder(const pz::vector<datatypes::EDataType>& kinds);

    // Whether kind has a slot in the latest-record table.
    static bool IsSlotKind(datatypes::EDataType kind) { return kind >= 0 && kind < kKindSlots; }

protected:
    // Calls call(listener) on each live listener of a snapshot, outside m_listenersLock.
    template <class F> void ForEachListener(F call);

    pz::vector<pz::weak_ptr<IEventSourceListener>> m_listeners;
    pz::ThreadSync m_listenersLock;
    // Counts the changes of m_listeners (under m_listenersLock): an unchanged count means the
    // same entries in the same order.
    uint64 m_listenersChanges = 0;
    int64 m_lastUpdateTime = 0;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_latestData;
    mutable pz::ThreadSync m_dataLock;
    EventSourceMetadata m_metadata;
};

} // namespace eventsource
} // namespace esm
