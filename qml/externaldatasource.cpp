/*
 * Keeps a flat list of listener and record type pairs: adding appends, removing filters by
 * listener identity and counting filters by type.
 */
#include "externaldatasource.h"

#include <algorithm>

namespace Qorvane {

int ExternalDataSource::addListener(qor::Listener<qor::sense::IDataSourceListener> listener,
                                    qor::sense::EDataType type, const qor::List<qor::Parameter>&, bool)
{
    // Nothing is merged: a listener added twice for one type makes listenerCount return 2 for it.
    m_listeners.push_back({std::move(listener), type});
    return 0;
}

void ExternalDataSource::removeListener(qor::Listener<qor::sense::IDataSourceListener> listener)
{
    // The uid identifies the listener, so another handle with the same uid also removes its
    // entries, for all types at once.
    const void* uid = listener.getUid();
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [uid](const Registration& r) { return r.listener.getUid() == uid; }),
                      m_listeners.end());
}

int ExternalDataSource::listenerCount(qor::sense::EDataType type) const
{
    return static_cast<int>(std::count_if(m_listeners.begin(), m_listeners.end(),
                                          [type](const Registration& r) { return r.type == type; }));
}

} // namespace Qorvane
