/*
 * Creates the application-fed engine source together with the object and ignores the records the
 * engine delivers to it.
 */
#include "datasource.h"

#include "externaldatasource.h"

namespace Qorvane {

DataSource::DataSource(QObject* parent) : QObject(parent), m_liveDataSource(std::make_shared<ExternalDataSource>())
{
}

DataSource::~DataSource() = default;

void DataSource::onNewData(std::shared_ptr<qor::sense::IData>) {}

} // namespace Qorvane
