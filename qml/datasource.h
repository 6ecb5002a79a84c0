#pragma once
// The QML object "DataSource" (ServicesManager.dataSource): the one source of positions, fed by
// the application. So far it only owns its application-fed engine source and listens to the
// engine; the positions, playback and position-source object come later.
#include <API/DataSource.h>

#include <QObject>

#include <memory>

namespace Qorvane {

class ExternalDataSource;

class DataSource : public QObject, public qor::sense::IDataSourceListener {
    Q_OBJECT
public:
    // Made without parent, into a shared pointer (the engine listens through a weak one).
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    // The application-fed engine source, made with this object and never replaced.
    std::shared_ptr<ExternalDataSource> liveDataSource() const { return m_liveDataSource; }

    // The engine's records for the kinds this object registered for.
    void onNewData(std::shared_ptr<qor::sense::IData> data) override;

private:
    std::shared_ptr<ExternalDataSource> m_liveDataSource;
};

} // namespace Qorvane
