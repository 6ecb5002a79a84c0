/*
 * Shares ownership of the data source, which therefore lives at least as long as the recorder.
 */
#include "datasourcerecorder.h"

#include "datasource.h"

namespace Qorvane {

DataSourceRecorder::DataSourceRecorder(std::shared_ptr<DataSource> dataSource, QObject* parent)
    : QObject(parent), m_dataSource(std::move(dataSource))
{
}

} // namespace Qorvane
