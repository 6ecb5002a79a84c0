#pragma once
// The engine data modifier behind setMockData: every position read from the engine source takes
// the mock's coordinates, altitude, course, speed and fix quality where the mock has them.
#include <API/Position.h>
#include <EventSource/DataSource/IDataSource.h>
#include <EventSource/DataTypes/Position.h>

#include <memory>

namespace qorImpl {

// record overwritten from mock, as a new record: the source's stored one stays as it came. Time
// stamps, accuracies and provider are the record's. A record that is not a position passes as it is.
pz::shared_ptr<esm::datatypes::IData> MockedPosition(const qor::sense::IPosition& mock,
                                                      const pz::shared_ptr<esm::datatypes::IData>& record);

// The modifier of engine kind 1 holding mock for as long as it is installed.
esm::datasource::PDataModifier MockPositionModifier(std::shared_ptr<const qor::sense::IPosition> mock);

} // namespace qorImpl
