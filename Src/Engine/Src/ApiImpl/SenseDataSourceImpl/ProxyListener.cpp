/*
 * Relays engine events to the listeners registered with a SenseDataSource. Attach and Detach
 * connect the proxy to the engine: mount information goes through the fusion event source, other
 * kinds through the data source. Each callback translates the engine's kind or value to its public
 * form, locks the weak reference to the SenseDataSource and then calls the registered wrappers.
 * Once that source is gone, the callbacks do nothing.
 */
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/ProxyListener.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/EventSources/IEventSource.h>

namespace qorImpl {

using qor::sense::EDataType;
namespace ds = esm::datasource;
namespace dt = esm::datatypes;

namespace {

// The public kind of an engine kind that the API hears of; false for one without a public form.
bool HeardKind(dt::EDataType kind, EDataType& out)
{
    // The range test runs first, so a kind outside 1 to 14 is never looked up. The caller may read
    // out only when the result is true.
    return int(kind) >= 1 && int(kind) <= 14 && qor2esm::QorKindOf(kind, out);
}

} // namespace

void ProxyListener::OnNewData(ds::IDataSource* source, dt::EDataType kind)
{
    EDataType publicKind;
    if (!HeardKind(kind, publicKind) || !source)
        return;
    // The locked pointer keeps the source alive until the method returns, even if its last outside
    // owner lets go meanwhile.
    const std::shared_ptr<SenseDataSource> served = m_source.lock();
    if (!served)
        return;
    // One adapter is built per event and passed on for all listeners of the kind. A record without
    // a public form ends the event here.
    std::shared_ptr<qor::sense::IData> record = qor2esm::BuildDataAdapter(source->GetLatestData(kind));
    if (!record)
        return;
    served->NotifyListeners(&SenseDataSourceListener::OnNewData, publicKind,
                            std::weak_ptr<qor::sense::IDataSource>(served), std::move(record));
}

void ProxyListener::OnNewOutputData(esm::eventsource::IEventSource* source, dt::EDataType kind)
{
    // The fusion source may report other kinds too; they are dropped here, so this path delivers
    // nothing but mount information.
    if (kind != dt::DT_MountInformation || !source)
        return;
    const std::shared_ptr<SenseDataSource> served = m_source.lock();
    if (!served)
        return;
    std::shared_ptr<qor::sense::IData> record = qor2esm::BuildDataAdapter(source->GetData(dt::DT_MountInformation, 0));
    if (!record)
        return;
    served->NotifyListeners(&SenseDataSourceListener::OnNewData, qor::sense::MountInformation,
                            std::weak_ptr<qor::sense::IDataSource>(served), std::move(record));
}

void ProxyListener::OnDataInterruptionEvent(dt::EDataType kind, ds::EDataInterruptionReason reason, bool flag)
{
    EDataType publicKind;
    if (!HeardKind(kind, publicKind))
        return;
    const std::shared_ptr<SenseDataSource> served = m_source.lock();
    if (!served)
        return;
    const qor::sense::EDataInterruptionReason mapped = ToQorInterruption(reason);
    // The kind's list is unchanging: taken under the lock, called outside it.
    if (const auto wrappers = served->Snapshot(publicKind))
        for (const SenseDataSourceListener& wrapper : *wrappers)
            wrapper.OnDataInterruptionEvent(publicKind, mapped, flag);
}

void ProxyListener::OnPlayingStatusChanged(ds::EPlayingStatus status)
{
    const qor::sense::EPlayingStatus mapped = ToQorPlayingStatus(status);
    const std::shared_ptr<SenseDataSource> served = m_source.lock();
    if (!served)
        return;
    // Status has no kind of its own, so it goes to every registration, each with the kind it was
    // registered for.
    served->ForEachRegistration(
        [mapped](EDataType kind, const SenseDataSourceListener& wrapper) { wrapper.OnPlayingStatusChanged(kind, mapped); });
}

void ProxyListener::OnProgressChanged(long progress)
{
    const std::shared_ptr<SenseDataSource> served = m_source.lock();
    if (!served)
        return;
    served->ForEachRegistration(
        [progress](EDataType, const SenseDataSourceListener& wrapper) { wrapper.OnProgressChanged(progress); });
}

// The engine's AddListener answers nonzero on failure, which becomes -5 here, the same code as for
// an absent provider, proxy or source. Success gives 0.
int ProxyListener::Attach(const pz::shared_ptr<esm::newdp::IPositionProvider>& provider,
                          const pz::shared_ptr<ProxyListener>& proxy, EDataType kind,
                          const qor::List<qor::Parameter>& parameters)
{
    const dt::EDataType engineKind = qor2esm::EsmKindOf(kind);
    if (!provider || !proxy)
        return -5;
    if (engineKind == dt::DT_MountInformation) {
        const pz::shared_ptr<esm::eventsource::IEventSource> fusion = provider->GetSFEventSource();
        if (!fusion)
            return -5;
        return fusion->AddListener(pz::weak_ptr<esm::eventsource::IEventSourceListener>(proxy)) ? -5 : 0;
    }
    const pz::shared_ptr<ds::IDataSource> engine = provider->GetDataSource();
    if (!engine)
        return -5;
    return engine->AddListener(pz::weak_ptr<ds::IDataSourceListener>(proxy), engineKind, parameters) ? -5 : 0;
}

// Must choose the same source as Attach for a given kind. The failure codes differ by branch: -5
// for mount information, -11 for the other kinds.
int ProxyListener::Detach(const pz::shared_ptr<esm::newdp::IPositionProvider>& provider,
                          const pz::shared_ptr<ProxyListener>& proxy, EDataType kind)
{
    const dt::EDataType engineKind = qor2esm::EsmKindOf(kind);
    if (engineKind == dt::DT_MountInformation) {
        const pz::shared_ptr<esm::eventsource::IEventSource> fusion =
            provider ? provider->GetSFEventSource() : pz::shared_ptr<esm::eventsource::IEventSource>();
        if (!fusion || !proxy)
            return -5;
        // The proxy has two listener bases, whose addresses can differ within the object. The cast
        // picks the one this source knows; the data source below needs the other.
        return fusion->RemoveListener(static_cast<esm::eventsource::IEventSourceListener*>(proxy.get())) ? -5 : 0;
    }
    const pz::shared_ptr<ds::IDataSource> engine =
        provider ? provider->GetDataSource() : pz::shared_ptr<ds::IDataSource>();
    if (!engine || !proxy)
        return -11;
    return engine->RemoveListener(static_cast<ds::IDataSourceListener*>(proxy.get()), engineKind) ? -11 : 0;
}

} // namespace qorImpl
