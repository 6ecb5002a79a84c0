#pragma once
// The engine source of the positions the application feeds in: what the data source hands the
// position service as its data source. So far it only keeps its listeners per record kind; the
// records it offers and delivers come later.
#include <API/DataSource.h>

#include <vector>

namespace Qorvane {

class ExternalDataSource : public qor::sense::IDataSource {
public:
    // 0; the listener is kept for records of type.
    int addListener(qor::Listener<qor::sense::IDataSourceListener> listener, qor::sense::EDataType type,
                    const qor::List<qor::Parameter>& parameters, bool) override;
    // Drops every registration of listener.
    void removeListener(qor::Listener<qor::sense::IDataSourceListener> listener) override;

    // How many registrations of type are kept.
    int listenerCount(qor::sense::EDataType type) const;

private:
    struct Registration {
        qor::Listener<qor::sense::IDataSourceListener> listener;
        qor::sense::EDataType type;
    };
    std::vector<Registration> m_listeners;
};

} // namespace Qorvane
