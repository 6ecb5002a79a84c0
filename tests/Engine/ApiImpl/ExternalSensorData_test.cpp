#include "support/VtableSlot.h"
#include <API/MockPosition.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {
namespace ExternalSensorData_test {

namespace sense = qor::sense;

TEST(ExternalPosition, AnswersItsTenValuesAndTheFixedOnes)
{
    const auto position = std::make_shared<ExternalPosition>(1700000000123, 48.1, 11.5, 520.0, 270.0, 13.9, 0.5, 4.0,
                                                             6.0, 2.0);
    const std::vector<double> values = {position->getLatitude(),           position->getLongitude(),
                                        position->getAltitude(),           position->getCourse(),
                                        position->getSpeed(),              position->getSpeedAccuracy(),
                                        position->getHorizontalAccuracy(), position->getVerticalAccuracy(),
                                        position->getCourseAccuracy()};
    EXPECT_EQ(values, (std::vector<double>{48.1, 11.5, 520.0, 270.0, 13.9, 0.5, 4.0, 6.0, 2.0}));
    EXPECT_EQ(position->getAcquisitionTimestamp(), 1700000000123);
    EXPECT_EQ(position->getSatelliteTime(), 1700000000123);
    EXPECT_EQ(position->getProvider(), 0);
    EXPECT_EQ(position->getFixQuality(), 3);
    EXPECT_EQ(int(position->getType()), 8);
    const std::shared_ptr<sense::IData> record = position;
    EXPECT_EQ(record->shared_from_this(), record);
}

TEST(ExternalPosition, PresenceFlagsAndAccuraciesThatCountFromZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double accuracy;
        bool present;
    } cases[] = {{-1.0, false}, {nan, false}, {-0.5, false}, {0.0, true}, {3.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accuracy);
        // Each accuracy in turn holds the case's value, the others a present one.
        for (int which = 0; which < 4; ++which) {
            double a[4] = {1.0, 1.0, 1.0, 1.0};
            a[which] = c.accuracy;
            const ExternalPosition position(0, nan, nan, nan, nan, nan, a[0], a[1], a[2], a[3]);
            const bool flags[4] = {position.hasSpeedAccuracy(), position.hasHorizontalAccuracy(),
                                   position.hasVerticalAccuracy(), position.hasCourseAccuracy()};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(flags[i], i == which ? c.present : true) << which << " " << i;
            EXPECT_TRUE(position.hasCoordinates() && position.hasAltitude() && position.hasCourse() &&
                        position.hasSpeed());
        }
    }
}

TEST(ExternalPosition, PositionOperationsInTheirSlotOrder)
{
    using P = sense::IPosition;
    using qortest::SlotOf;
    const std::size_t slots[] = {
        SlotOf(&P::getType),          SlotOf(&P::getAcquisitionTimestamp), SlotOf(&P::getSatelliteTime),
        SlotOf(&P::getProvider),      SlotOf(&P::getLatitude),             SlotOf(&P::getLongitude),
        SlotOf(&P::getAltitude),      SlotOf(&P::getSpeed),                SlotOf(&P::getSpeedAccuracy),
        SlotOf(&P::getCourse),        SlotOf(&P::getCourseAccuracy),       SlotOf(&P::getHorizontalAccuracy),
        SlotOf(&P::getVerticalAccuracy), SlotOf(&P::getFixQuality),        SlotOf(&P::hasCoordinates),
        SlotOf(&P::hasAltitude),      SlotOf(&P::hasSpeed),                SlotOf(&P::hasSpeedAccuracy),
        SlotOf(&P::hasCourse),        SlotOf(&P::hasCourseAccuracy),       SlotOf(&P::hasHorizontalAccuracy),
        SlotOf(&P::hasVerticalAccuracy),
    };
    // The destructor's two slots come first.
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << i;
}

TEST(ExternalMotionRecords, AccelerationRotationRateAndCompassKeepTheirValues)
{
    const ExternalAcceleration acceleration(5, 0.1, -0.2, 9.81, sense::EUnitOfMeasurement(1));
    EXPECT_EQ(int(acceleration.getType()), 0);
    EXPECT_EQ(acceleration.getAcquisitionTimestamp(), 5);
    EXPECT_EQ((std::vector<double>{acceleration.getX(), acceleration.getY(), acceleration.getZ()}),
              (std::vector<double>{0.1, -0.2, 9.81}));
    EXPECT_EQ(int(acceleration.getUnit()), 1);
    EXPECT_EQ(int(ExternalAcceleration(5, 0, 0, 0, sense::EUnitOfMeasurement(0)).getUnit()), 0);

    const ExternalRotationRate rate(6, 0.5, 0.25, -1.5);
    EXPECT_EQ(int(rate.getType()), 10);
    EXPECT_EQ(rate.getAcquisitionTimestamp(), 6);
    EXPECT_EQ((std::vector<double>{rate.getX(), rate.getY(), rate.getZ()}), (std::vector<double>{0.5, 0.25, -1.5}));

    for (const int accuracy : {0, 1, 2, 3}) {
        const ExternalCompass compass(7, 123.5, accuracy);
        EXPECT_EQ(int(compass.getType()), 5);
        EXPECT_EQ(compass.getAcquisitionTimestamp(), 7);
        EXPECT_EQ(compass.getHeading(), 123.5);
        EXPECT_EQ(int(compass.getAccuracy()), accuracy);
    }
}

TEST(ExternalCamera, FrameBytesCountOnlyPositiveSidesWithoutOverflow)
{
    const struct {
        int32_t width, height;
        uint64_t bytes;
    } cases[] = {
        {3, 3, 13},
        {0, 5, 0},
        {5, 0, 0},
        {-3, -3, 0},
        {-3, 3, 0},
        {3, -3, 0},
        {1920, 1080, 3110400},
        // (2^31 - 1)^2 * 3 / 2, beyond the signed 64-bit range once tripled.
        {2147483647, 2147483647, 6917529021198630913ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(ExternalCamera::FrameBytes(c.width, c.height), c.bytes);
        sense::CameraConfiguration configuration;
        configuration.frameWidth = c.width;
        configuration.frameHeight = c.height;
        const ExternalCamera camera(1, configuration, new unsigned char[16], sense::EDirectBufferType(1));
        EXPECT_EQ(camera.getBuffer().second, c.bytes);
    }
}

TEST(ExternalCamera, OwnsADirectBufferOfTypeOneAndCopiesItsConfiguration)
{
    sense::CameraConfiguration configuration;
    configuration.horizontalFieldOfView = 62.5;
    configuration.frameWidth = 3;
    configuration.frameHeight = 3;
    configuration.pixelFormat = qor::EImagePixelFormat(7);
    configuration.frameRate = 30.0;
    configuration.physicalSensorHeight = 4.5f;
    configuration.maximumIso = 3200.0;
    unsigned char* buffer = new unsigned char[13];
    auto camera = std::make_shared<ExternalCamera>(42, configuration, buffer, sense::EDirectBufferType(1));
    configuration.frameWidth = 99;

    EXPECT_EQ(int(camera->getType()), 4);
    EXPECT_EQ(camera->getAcquisitionTimestamp(), 42);
    const sense::CameraConfiguration* copy = camera->getCameraConfiguration();
    ASSERT_NE(copy, &configuration);
    EXPECT_EQ(copy, camera->getCameraConfiguration()) << "the stored copy each time";
    EXPECT_EQ(copy->horizontalFieldOfView, 62.5);
    EXPECT_EQ(copy->frameWidth, 3);
    EXPECT_EQ(copy->frameHeight, 3);
    EXPECT_EQ(int(copy->pixelFormat), 7);
    EXPECT_EQ(copy->frameRate, 30.0);
    EXPECT_EQ(copy->physicalSensorHeight, 4.5f);
    EXPECT_EQ(copy->maximumIso, 3200.0);
    EXPECT_EQ(camera->getBuffer(), (std::pair<const void*, unsigned long>{buffer, 13}));
    EXPECT_EQ(camera->getDirectBuffer(), buffer);
    EXPECT_EQ(int(camera->getDirectBufferType()), 1);
    EXPECT_EQ(camera->begin(), buffer);
    EXPECT_EQ(camera->size(), (qor::SizeType<int>{0, 0}));
    EXPECT_EQ(camera->alignment(), 1);
    EXPECT_EQ(camera->viewport(), (qor::RectType<int>{0, 0, 0, 0}));
    // The buffer goes with the frame (delete[]; the address sanitizer sees a mismatch or a leak).
    camera.reset();
}

TEST(ExternalCamera, OtherBufferTypesNeitherKeepNorReleaseThePointer)
{
    sense::CameraConfiguration configuration;
    configuration.frameWidth = 3;
    configuration.frameHeight = 3;
    std::vector<unsigned char> application(13);
    {
        const ExternalCamera camera(1, configuration, application.data(), sense::EDirectBufferType(0));
        EXPECT_EQ(camera.getBuffer(), (std::pair<const void*, unsigned long>{nullptr, 0}));
        EXPECT_EQ(camera.getDirectBuffer(), nullptr);
        EXPECT_EQ(int(camera.getDirectBufferType()), 0);
        EXPECT_EQ(const_cast<ExternalCamera&>(camera).begin(), nullptr);
    }
    // Still the application's (a release would have been a bad free of vector storage).
    application[12] = 1;
}

TEST(MockPosition, LargestDoubleMarksAValueAsMissing)
{
    const double none = std::numeric_limits<double>::max();
    const struct {
        double latitude, longitude, altitude, speed, course;
        bool coordinates, hasAltitude, hasSpeed, hasCourse;
    } cases[] = {
        {none, 11.5, 500, 10, 90, false, true, true, true},
        {none, none, 500, 10, 90, false, true, true, true},
        {48.1, none, none, 10, 90, false, false, true, true},
        {48.1, 11.5, 500, none, none, true, true, false, false},
        {48.1, 11.5, 500, 10, 90, true, true, true, true},
    };
    for (const auto& c : cases) {
        const sense::MockPosition position(c.latitude, c.longitude, c.altitude, c.speed, c.course, 2);
        EXPECT_EQ(position.hasCoordinates(), c.coordinates);
        EXPECT_EQ(position.hasAltitude(), c.hasAltitude);
        EXPECT_EQ(position.hasSpeed(), c.hasSpeed);
        EXPECT_EQ(position.hasCourse(), c.hasCourse);
        EXPECT_EQ((std::vector<double>{position.getLatitude(), position.getLongitude(), position.getAltitude(),
                                       position.getSpeed(), position.getCourse()}),
                  (std::vector<double>{c.latitude, c.longitude, c.altitude, c.speed, c.course}));
        EXPECT_EQ(position.getFixQuality(), 2);
        EXPECT_EQ(position.getProvider(), 2);
        EXPECT_EQ(position.getAcquisitionTimestamp(), 0);
        EXPECT_EQ(position.getSatelliteTime(), 0);
        EXPECT_EQ((std::vector<double>{position.getSpeedAccuracy(), position.getCourseAccuracy(),
                                       position.getHorizontalAccuracy(), position.getVerticalAccuracy()}),
                  (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
        EXPECT_FALSE(position.hasHorizontalAccuracy());
        EXPECT_EQ(int(position.getType()), 8);
    }
}

} // namespace ExternalSensorData_test
} // namespace
