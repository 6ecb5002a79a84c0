#pragma once
// The QML object "DataSourceRecorder" (ServicesManager.dataSourceRecorder): records what the data
// source delivers. So far it only keeps the data source; the engine recorder and its settings come
// later.
#include <QObject>

#include <memory>

namespace Qorvane {

class DataSource;

class DataSourceRecorder : public QObject {
    Q_OBJECT
public:
    DataSourceRecorder(std::shared_ptr<DataSource> dataSource, QObject* parent);

    DataSource* dataSource() const { return m_dataSource.get(); }

private:
    std::shared_ptr<DataSource> m_dataSource;
};

} // namespace Qorvane
