#pragma once
// The engine-side listener of one API data source: it hears an engine data source and the fusion
// event source and hands what they tell to the source's listener wrappers. It holds that source
// only weakly, so that the engine may outlive it; the engine holds it weakly through either base.
#include <API/DataSource.h>
#include <API/List.h>
#include <API/Parameter.h>
#include <EventSource/DataSource/IDataSourceListener.h>
#include <EventSource/EventSources/IEventSourceListener.h>
#include <EventSource/PositionProviders/IPositionProvider.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>
#include <utility>

namespace qorImpl {

class SenseDataSource;

class ProxyListener : public esm::datasource::IDataSourceListener, public esm::eventsource::IEventSourceListener {
public:
    explicit ProxyListener(std::weak_ptr<SenseDataSource> source) : m_source(std::move(source)) {}
    // The source served; empty once it is gone.
    std::shared_ptr<SenseDataSource> GetSource() const { return m_source.lock(); }

    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus status) override;
    void OnDataInterruptionEvent(esm::datatypes::EDataType kind, esm::datasource::EDataInterruptionReason reason,
                                 bool flag) override;
    void OnNewData(esm::datasource::IDataSource* source, esm::datatypes::EDataType kind) override;
    void OnProgressChanged(long progress) override;

    // Only mount information (engine 14) is heard from an event source.
    void OnNewOutputData(esm::eventsource::IEventSource* source, esm::datatypes::EDataType kind) override;
    void OnInputDataSourcePlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnOutputDataTypeInterruption(esm::datatypes::EDataType, esm::datasource::EDataInterruptionReason,
                                      bool) override
    {
    }
    void OnOutputDataProgressChanged(int) override {}

    // The registration of proxy for a public kind behind provider: mount information with the
    // fusion event source, any other kind (also one without an engine form, as -1) with the data
    // source. 0, or -5 when refused.
    static int Attach(const pz::shared_ptr<esm::newdp::IPositionProvider>& provider,
                      const pz::shared_ptr<ProxyListener>& proxy, qor::sense::EDataType kind,
                      const qor::List<qor::Parameter>& parameters);
    // Its withdrawal: 0, -5 refused by the event source, -11 by the data source.
    static int Detach(const pz::shared_ptr<esm::newdp::IPositionProvider>& provider,
                      const pz::shared_ptr<ProxyListener>& proxy, qor::sense::EDataType kind);

private:
    std::weak_ptr<SenseDataSource> m_source;
};

} // namespace qorImpl
