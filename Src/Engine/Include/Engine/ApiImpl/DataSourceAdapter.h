#pragma once
// The engine data source in front of an application's own data source: one bridge listener hears
// the application source and every sample it delivers becomes an engine record, published on the
// delivering thread to the engine's listeners (the position provider, fusion, map matching and
// the proxy listener). Each side holds the other by weak reference only, so the application
// source, the adapter and the API data source over it may go in any order.
#include <API/DataSource.h>
#include <API/List.h>
#include <API/Parameter.h>
#include <EventSource/DataSource/DataSource.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

#include <map>
#include <memory>

namespace qorImpl {

class DataSourceAdapter;

// The engine kinds of public kinds, in list order, duplicates kept; kinds without one (9, 12 and
// values outside 0..13) are skipped. A failed growth shows on the vector's flag.
pz::vector<esm::datatypes::EDataType> ConvertToEsmType(const qor::List<qor::sense::EDataType>& kinds);

// Value mappings between the public and the engine data source interfaces.
esm::datasource::EPlayingStatus ToEsmPlayingStatus(qor::sense::EPlayingStatus status);
qor::sense::EPlayingStatus ToQorPlayingStatus(esm::datasource::EPlayingStatus status);
esm::datasource::EDataInterruptionReason ToEsmInterruption(qor::sense::EDataInterruptionReason reason);
qor::sense::EDataInterruptionReason ToQorInterruption(esm::datasource::EDataInterruptionReason reason);
// Public 2 (playback) is the engine's 1; anything else is live (0).
int ToEsmDataSourceType(int publicType);

// Hears the application source for the adapter and does nothing once the adapter is gone.
class ExternalDataSourceListener : public qor::sense::IDataSourceListener,
                                   public std::enable_shared_from_this<ExternalDataSourceListener> {
public:
    explicit ExternalDataSourceListener(pz::weak_ptr<DataSourceAdapter> adapter) : m_adapter(std::move(adapter)) {}

    void onPlayingStatusChanged(qor::sense::EDataType kind, qor::sense::EPlayingStatus status) override;
    void onDataInterruptionEvent(qor::sense::EDataType kind, qor::sense::EDataInterruptionReason reason,
                                 bool flag) override;
    void onNewData(std::shared_ptr<qor::sense::IData> data) override;
    void onNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data) override;
    void onProgressChanged(long progress) override;

private:
    pz::weak_ptr<DataSourceAdapter> m_adapter;
};

class DataSourceAdapter : public virtual esm::datasource::DataSource,
                          public pz::enable_shared_from_this<DataSourceAdapter> {
public:
    using TSource = std::shared_ptr<qor::sense::IDataSource>;

    // Over source, offering the engine kinds of its available kinds; empty for no source or when
    // memory runs out.
    static pz::shared_ptr<DataSourceAdapter> ProduceDataSourceAdapter(TSource source);
    // One public record as an engine record; empty for none and for kinds without an engine form.
    static pz::shared_ptr<esm::datatypes::IData> ProduceDataAdapter(std::shared_ptr<qor::sense::IData> data);
    // The source's clock: acquisition advanced by the wall-clock milliseconds from received to now,
    // the difference taken on the low 32 bits as signed; 0 while there was no sample.
    static int64 Extrapolate(int64 acquisition, int64 received, int64 now);

    // Made by ProduceDataSourceAdapter only, which sets the weak self reference.
    explicit DataSourceAdapter(TSource source);
    ~DataSourceAdapter() override;

    int GetDataSourceType() override;
    esm::datasource::EPlayingStatus GetState() const override;
    pz::StringA GetDataTypeDescription(esm::datatypes::EDataType kind) override;
    int SetPreferences(esm::datatypes::EDataType kind, const esm::datasource::PParameters& parameters) override;
    esm::datasource::PParameters GetPreferences(esm::datatypes::EDataType kind) override;
    // The bridge joins the application source for the kind (its answer unread), then listener the
    // engine registry, whose answer is returned.
    int AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener> listener, esm::datatypes::EDataType kind,
                    const esm::datasource::PParameters& parameters) override;
    // The engine registry's answer; the bridge leaves the kind with the kind's last engine listener.
    int RemoveListener(esm::datasource::IDataSourceListener* listener, esm::datatypes::EDataType kind) override;
    bool StartSource() override;
    bool StopSource() override;
    int64 GetCurrentTimestampInMillis() override;

    // A sample of the application, on the thread that delivered it: the time members follow it,
    // and a record with an engine form is stored and told to the listeners of its kind.
    void PushData(std::shared_ptr<qor::sense::IData> data);
    void PushPlayingStatusChange(qor::sense::EPlayingStatus status);
    void PushDataInterruptionEvent(qor::sense::EDataType kind, qor::sense::EDataInterruptionReason reason, bool flag);
    void PushProgress(long progress);

    const TSource& GetSource() const { return m_source; }

private:
    qor::Listener<qor::sense::IDataSourceListener> BridgeHandle() const;

    // Guards the two time members.
    pz::ThreadSync m_lock;
    int64 m_lastReceiveTime = 0;
    int64 m_lastAcquisitionTimestamp = 0;
    // Orders registrations, so a kind's count and the bridge's registration for it change together.
    pz::ThreadSync m_registrationLock;
    // Successful engine registrations per public kind: the bridge stays on a kind while it has any.
    std::map<int, int> m_registrations;
    std::shared_ptr<ExternalDataSourceListener> m_bridge;
    TSource m_source;
};

} // namespace qorImpl
