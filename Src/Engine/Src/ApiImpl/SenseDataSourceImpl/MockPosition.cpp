/*
 * Overlays an application's mock position on engine position records. The modifier holds the mock
 * and passes each record to MockedPosition, which builds a new record and leaves the one it was
 * given unchanged.
 */
#include <Engine/ApiImpl/SenseDataSourceImpl/MockPosition.h>

namespace qorImpl {

namespace dt = esm::datatypes;

pz::shared_ptr<dt::IData> MockedPosition(const qor::sense::IPosition& mock, const pz::shared_ptr<dt::IData>& record)
{
    // A null record or one of another type goes through untouched.
    dt::IPosition* const position = record ? dynamic_cast<dt::IPosition*>(record.get()) : nullptr;
    if (!position)
        return record;
    const bool coordinates = mock.hasCoordinates();
    const int quality = mock.getFixQuality();
    dt::EFixQuality fix = position->GetFixQuality();
    // -1 keeps the record's own fix; 0 to 3 are taken as they are, and other values, such as 7,
    // become FQ_Quality3.
    if (quality != -1)
        fix = quality >= 0 && quality <= 3 ? dt::EFixQuality(quality) : dt::FQ_Quality3;
    pz::shared_ptr<dt::Position> mocked = pz::make_shared<dt::Position>(
        position->GetAcquisitionTimestamp(), position->GetSatelliteTime(), position->GetProvider(),
        coordinates ? mock.getLatitude() : position->GetLatitude(),
        coordinates ? mock.getLongitude() : position->GetLongitude(),
        mock.hasAltitude() ? mock.getAltitude() : position->GetAltitude(),
        mock.hasCourse() ? mock.getCourse() : position->GetCourse(),
        mock.hasSpeed() ? mock.getSpeed() : position->GetSpeed(), position->GetHorizontalAccuracy(),
        position->GetVerticalAccuracy(), position->GetSpeedAccuracy(), position->GetCourseAccuracy(), fix);
    if (!mocked)
        return record;
    // These two are not constructor arguments, so they are carried over separately.
    mocked->SetRecordedTimestamp(position->GetRecordedTimestamp());
    mocked->SetMapMatchPosition(position->GetMapMatchPosition());
    return mocked;
}

esm::datasource::PDataModifier MockPositionModifier(std::shared_ptr<const qor::sense::IPosition> mock)
{
    if (!mock)
        return esm::datasource::PDataModifier();
    // Capturing the shared pointer keeps the mock alive as long as the modifier; its getters are
    // read afresh for each record.
    return esm::datasource::PDataModifier(
        [mock](pz::shared_ptr<dt::IData> record) { return MockedPosition(*mock, record); });
}

} // namespace qorImpl
