// The position tracker fed by a data source: which records it takes, how it places, colours and
// turns its arrow and accuracy circle, its compass smoothing and the map orientation it offers.
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <API/Compass.h>
#include <API/Position.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>

#include "support/PlatformFixture.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace PositionTrackerData_test {

using Tracker = qorImpl::CPositionTrackerSceneObject;
using Vec4 = pz::Vec4<double>;

// A node that keeps what it is told.
class FakeNode : public ISceneNode {
public:
    bool SetPosition(const pz::Vec3<double>& p) override { return m_position = p, true; }
    bool SetPositionAsLongLat(const pz::Vec2<double>& lonLat, float altitude, int) override
    {
        // Longitude goes first here, while FakePosition takes the latitude first: a record at
        // latitude 10 and longitude 20 is expected back as (20, 10).
        m_lonLat = lonLat;
        m_altitude = altitude;
        return true;
    }
    const pz::Vec3<double>& GetPosition() const override { return m_position; }
    bool SetOrientation(const pz::Quat<double>& q) override { return m_orientation = q, true; }
    // The orientation a heading would give: the heading in the w slot, enough to tell it apart.
    pz::Quat<double> GetOrientation(const double& heading) override { return pz::Quat<double>(0, 0, 0, heading); }
    const pz::Quat<double>& GetOrientation() const override { return m_orientation; }
    void SetScale(double) override {}
    double GetScale() const override { return 1.0; }
    void SetColor(const Vec4& c) override { m_colour = c; }
    void Hide(bool hidden) override { m_hidden = hidden; }
    bool IsHidden() const override { return m_hidden; }
    void SetCustomData(void*) override {}
    void* GetCustomData() const override { return nullptr; }

    pz::Vec3<double> m_position{0, 0, 0};
    // Starting at 99 lets a test tell a node that was told (0, 0) and altitude -1 from one that
    // was never placed.
    pz::Vec2<double> m_lonLat{99, 99};
    float m_altitude = 99;
    pz::Quat<double> m_orientation{0, 0, 0, 1};
    Vec4 m_colour{0, 0, 0, 0};
    bool m_hidden = false;
};

class FakePosition : public qor::sense::IPosition {
public:
    FakePosition(double lat, double lon, int fix, double course = 0, double accuracy = 0)
        : m_lat(lat), m_lon(lon), m_fix(fix), m_course(course), m_accuracy(accuracy)
    {
    }
    qor::sense::EDataType getType() const override { return m_type; }
    double getLatitude() const override { return m_lat; }
    double getLongitude() const override { return m_lon; }
    bool hasAltitude() const override { return m_hasAltitude; }
    double getAltitude() const override { return m_alt; }
    int getFixQuality() const override { return m_fix; }
    double getCourse() const override { return m_course; }
    double getHorizontalAccuracy() const override { return m_accuracy; }

    // The tracker accepts a record by this kind. A test changes it to show that a position object
    // reporting another kind is ignored.
    qor::sense::EDataType m_type = qor::sense::ImprovedPosition;
    double m_lat, m_lon;
    int m_fix;
    double m_course, m_accuracy;
    bool m_hasAltitude = false;
    double m_alt = 0;
};

class FakeCompass : public qor::sense::ICompass {
public:
    explicit FakeCompass(double heading) : m_heading(heading) {}
    qor::sense::EDataType getType() const override { return qor::sense::Compass; }
    double getHeading() const override { return m_heading; }
    double m_heading;
};

// Journals "add <kind>" and "remove"; answers compassResult to a compass registration.
class FakeSource : public qor::sense::IDataSource {
public:
    int addListener(qor::Listener<qor::sense::IDataSourceListener>, qor::sense::EDataType type,
                    const qor::List<qor::Parameter>&, bool) override
    {
        m_journal.push_back("add " + std::to_string(int(type)));
        // Only a compass registration can be made to fail, with a value such as -4. Other kinds
        // are answered with 0, so the position registration stands.
        return type == qor::sense::Compass ? m_compassResult : 0;
    }
    void removeListener(qor::Listener<qor::sense::IDataSourceListener>) override
    {
        m_journal.push_back("remove");
    }
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType type) const override
    {
        // A last known position is handed out under Position only, whatever kind the stored record
        // itself reports. A null m_latest makes a source that has no position yet.
        return type == qor::sense::Position ? m_latest : nullptr;
    }
    std::vector<std::string> m_journal;
    std::shared_ptr<qor::sense::IData> m_latest;
    int m_compassResult = 0;
};

class TestTracker : public Tracker {
public:
    // The tracker's inherited pointers own the nodes. m_arrow and m_circle only borrow them to
    // reach the fake's fields, so they must not be used once the tracker is reset.
    TestTracker()
    {
        pz::shared_ptr<FakeNode> arrow = pz::make_shared<FakeNode>();
        pz::shared_ptr<FakeNode> circle = pz::make_shared<FakeNode>();
        m_arrow = arrow.get();
        m_circle = circle.get();
        m_pObject = arrow;
        m_pAccuracyObject = circle;
    }
    FakeNode* m_arrow;
    FakeNode* m_circle;
};

bool Same(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    // Exact comparison by component, so q and -q count as different although they are the same
    // rotation. Computed turns go through TurnedDegrees with a tolerance instead.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// For a quarter turn y is about -0.7071 and w about 0.7071: atan2 gives 45 degrees and doubling
// gives 90. Results reach from -360 to 360, so one heading can come out as two values a full turn
// apart.
double TurnedDegrees(const pz::Quat<double>& q)
{
    // A turn about (0, -1, 0): y = -sin(a / 2), w = cos(a / 2).
    return 2.0 * std::atan2(-q.y, q.w) * 180.0 / 3.14159265358979323846;
}

// The nodes live on the platform heap: they go before the platform does.
class PositionTrackerData : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        tracker = std::make_shared<TestTracker>();
        // The tracker is switched visible before any record arrives, so an arrow still hidden in a
        // test is hidden for want of a record, not by this switch.
        tracker->SetVisibility(true);
        tracker->SetDataSource(source);
    }
    void TearDown() override
    {
        tracker.reset();
        qortest::PlatformTest::TearDown();
    }
    // The sender is the fixture's source even after a test has moved the tracker to another one.
    // Records of a later source need a direct onNewData call.
    void Feed(std::shared_ptr<qor::sense::IData> data) { tracker->onNewData(source, std::move(data)); }

    std::shared_ptr<TestTracker> tracker;
    std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
};

TEST_F(PositionTrackerData, ASourceWithAPositionPlacesTheTrackerButHidesItAndResetsTheAccuracy)
{
    // The accuracy is rounded to a whole number, 12.6 to 13. It has to be non-zero here so that
    // the 0 after the change of source shows a reset.
    Feed(std::make_shared<FakePosition>(1, 2, 1, 0, 12.6));
    ASSERT_EQ(tracker->GetPositionAccuracy(), 13);
    auto next = std::make_shared<FakeSource>();
    // Only the coordinates of the stored position are used: its accuracy of 40 is not taken over,
    // and it does not make the nodes visible.
    next->m_latest = std::make_shared<FakePosition>(48.5, 11.25, 1, 0, 40);
    tracker->SetDataSource(next);
    EXPECT_EQ(source->m_journal.back(), "remove");
    EXPECT_EQ(next->m_journal, std::vector<std::string>{"add 9"});
    EXPECT_DOUBLE_EQ(tracker->GetCoordinates().GetLatitude(), 48.5);
    EXPECT_DOUBLE_EQ(tracker->GetCoordinates().GetLongitude(), 11.25);
    EXPECT_EQ(tracker->GetPositionAccuracy(), 0);
    EXPECT_TRUE(tracker->m_arrow->m_hidden);
    EXPECT_TRUE(tracker->m_circle->m_hidden);
    Feed(std::make_shared<FakePosition>(1, 2, 1)); // the old source's record
    EXPECT_TRUE(tracker->m_arrow->m_hidden);
}

TEST_F(PositionTrackerData, ASourceWithoutAPositionOrNoSourceLeavesTheNoPositionValue)
{
    Feed(std::make_shared<FakePosition>(1, 2, 1));
    auto next = std::make_shared<FakeSource>();
    tracker->SetDataSource(next);
    EXPECT_FALSE(tracker->HasCoordinates());
    // Without a position the node is still told a place, (0, 0) at altitude -1, and does not stay
    // at the earlier (2, 1).
    EXPECT_EQ(tracker->m_arrow->m_lonLat, pz::Vec2<double>(0, 0));
    EXPECT_EQ(tracker->m_arrow->m_altitude, -1.0f);
    tracker->onNewData(next, std::make_shared<FakePosition>(1, 2, 1));
    ASSERT_TRUE(tracker->HasCoordinates());
    tracker->SetDataSource(nullptr);
    EXPECT_FALSE(tracker->HasCoordinates());
    EXPECT_TRUE(tracker->GetDataSource().expired());
}

TEST_F(PositionTrackerData, RecordsOfAnotherSourceEmptyOnesAndOtherKindsAreIgnored)
{
    auto other = std::make_shared<FakeSource>();
    auto otherKind = std::make_shared<FakePosition>(1, 2, 1);
    // The object is still an IPosition with usable coordinates, so nothing but the reported kind
    // can make the tracker turn it down.
    otherKind->m_type = qor::sense::EDataType(3);
    struct Case {
        const char* name;
        std::shared_ptr<qor::sense::IDataSource> from;
        std::shared_ptr<qor::sense::IData> data;
    } cases[] = {
        {"another source", other, std::make_shared<FakePosition>(1, 2, 1)},
        {"no source", nullptr, std::make_shared<FakePosition>(1, 2, 1)},
        {"empty record", source, nullptr},
        {"another kind", source, otherKind},
    };
    // The cases share one tracker, which works because each must leave it untouched. A record
    // wrongly taken would make the later cases fail as well.
    for (const Case& c : cases) {
        tracker->onNewData(c.from, c.data);
        EXPECT_FALSE(tracker->HasCoordinates()) << c.name;
        EXPECT_TRUE(tracker->m_arrow->m_hidden) << c.name;
    }
}

TEST_F(PositionTrackerData, TheFixQualityColoursTheArrowAndDecidesOnTheCircle)
{
    // Fix quality 0 greys the arrow but keeps it shown. The circle is hidden, yet it is still
    // placed with the record's coordinates and altitude.
    auto withAltitude = std::make_shared<FakePosition>(10, 20, 0);
    withAltitude->m_hasAltitude = true;
    withAltitude->m_alt = 300;
    Feed(withAltitude);
    EXPECT_EQ(tracker->m_arrow->m_colour, Vec4(0.5, 0.5, 0.5, 1));
    EXPECT_FALSE(tracker->m_arrow->m_hidden);
    EXPECT_TRUE(tracker->m_circle->m_hidden);
    EXPECT_EQ(tracker->m_circle->m_lonLat, pz::Vec2<double>(20, 10));
    EXPECT_EQ(tracker->m_circle->m_altitude, 300.0f);

    Feed(std::make_shared<FakePosition>(10, 20, 1));
    EXPECT_EQ(tracker->m_arrow->m_colour, Vec4(0, 1, 0, 1));
    EXPECT_FALSE(tracker->m_circle->m_hidden);
    // A record without an altitude sends -1 to the node; the 300 of the record before is not kept.
    EXPECT_EQ(tracker->m_circle->m_altitude, -1.0f);

    tracker->SetNeutralColour(true);
    Feed(std::make_shared<FakePosition>(10, 20, 1));
    EXPECT_EQ(tracker->m_arrow->m_colour, Vec4(1, 1, 1, 1));

    // Not visible: a fix after a lost one leaves the circle hidden.
    Feed(std::make_shared<FakePosition>(10, 20, 0));
    tracker->SetVisibility(false);
    EXPECT_TRUE(tracker->m_arrow->m_hidden);
    Feed(std::make_shared<FakePosition>(10, 20, 1));
    EXPECT_TRUE(tracker->m_circle->m_hidden);
    EXPECT_TRUE(tracker->m_arrow->m_hidden);
    // The circle appears at once, without a new record, because the last record had fix quality 1
    // even though it came while the tracker was not visible.
    tracker->SetVisibility(true);
    EXPECT_FALSE(tracker->m_circle->m_hidden);
}

TEST_F(PositionTrackerData, TheRotationModeDecidesWhatTurnsTheArrow)
{
    Feed(std::make_shared<FakePosition>(1, 2, 1, 90));
    EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 90, 1e-9);
    EXPECT_NEAR(TurnedDegrees(tracker->m_circle->m_orientation), 90, 1e-9);

    tracker->SetMapOrientation(qor::EFollowPositionMapRotationFixed, 30.0, true);
    // Three different courses must all end at 30: in fixed mode with the follow flag set, the
    // map's angle overrules the course.
    for (double course : {0.0, 120.0, 250.0}) {
        Feed(std::make_shared<FakePosition>(1, 2, 1, course));
        EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 30, 1e-9) << course;
    }
    EXPECT_EQ(tracker->GetMapOrientation().w, 30.0); // the node's orientation for the fixed angle

    // Fixed angle without following the map rotation: the course turns it.
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationFixed, 30.0, false);
    Feed(std::make_shared<FakePosition>(1, 2, 1, 45));
    EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 45, 1e-9);

    // Mode 0: no smoother, compass records change nothing; the map follows the arrow.
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationPositionHeading, 0.0, true);
    // The arrow still stands at 45 from the last position, so a heading of 200 that got through
    // would show.
    Feed(std::make_shared<FakeCompass>(200));
    EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 45, 1e-9);
    EXPECT_EQ(tracker->GetCompassAngle(), 0.0);
    EXPECT_NEAR(TurnedDegrees(tracker->GetMapOrientation()), 45, 1e-9);
    EXPECT_TRUE(Same(tracker->GetMapOrientation(), tracker->m_arrow->m_orientation));

    // A mode value of 7 gives the identity rotation, not the arrow's 45 degrees.
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationMode(7), 0.0, false);
    EXPECT_TRUE(Same(tracker->GetMapOrientation(), pz::Quat<double>(0, 0, 0, 1)));
}

TEST_F(PositionTrackerData, CompassModeSmoothsHeadingsAndTurnsTheArrowWhenItFollowsTheMap)
{
    // Changing the mode registers for compass records on the source already set, so mode and
    // source may be given in either order.
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationCompass, 0.0, true);
    EXPECT_EQ(source->m_journal.back(), "add 5");
    Feed(std::make_shared<FakePosition>(1, 2, 1, 90));
    EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 0, 1e-9); // left to the compass

    // The first heading has no earlier one to be smoothed with, so it comes out as 350.
    Feed(std::make_shared<FakeCompass>(350));
    EXPECT_NEAR(tracker->GetCompassAngle(), 350, 1e-6);
    Feed(std::make_shared<FakeCompass>(10));
    // Smoothed across north, between the two and short of the newest.
    const double angle = tracker->GetCompassAngle();
    // Smoothing has to take the short way over north: a plain average of 350 and 10 would be 180,
    // which fails both halves of this check.
    EXPECT_TRUE(angle > 350 || angle < 10) << angle;
    EXPECT_NE(angle, 10.0);
    // The two angles may lie a whole turn apart, such as -5 against 355; the remainder by 360
    // brings that difference to 0.
    EXPECT_NEAR(std::remainder(TurnedDegrees(tracker->m_arrow->m_orientation) - angle, 360.0), 0, 1e-6);

    // Not following the map rotation: the map turns by the heading, the arrow by the course.
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationCompass, 0.0, false);
    EXPECT_EQ(tracker->GetMapOrientation().w, tracker->GetCompassAngle());
    Feed(std::make_shared<FakePosition>(1, 2, 1, 90));
    EXPECT_NEAR(TurnedDegrees(tracker->m_arrow->m_orientation), 90, 1e-9);

    // A later source is registered for compass records too; leaving the mode drops the smoother
    // while the positions keep coming.
    auto next = std::make_shared<FakeSource>();
    tracker->SetDataSource(next);
    EXPECT_EQ(next->m_journal, (std::vector<std::string>{"add 9", "add 5"}));
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationPositionHeading, 0.0, false);
    EXPECT_EQ(tracker->GetCompassAngle(), 0.0);
    // Removing a listener names no record kind, so leaving compass mode takes it off altogether,
    // and the position registration has to be made again.
    EXPECT_EQ(next->m_journal, (std::vector<std::string>{"add 9", "add 5", "remove", "add 9"}));
}

TEST_F(PositionTrackerData, AFailedCompassRegistrationLeavesNoSmoother)
{
    // The failure must be set before the mode changes, because that call makes the compass
    // registration.
    source->m_compassResult = -4;
    tracker->SetMapOrientation(qor::EFollowPositionMapRotationCompass, 0.0, true);
    Feed(std::make_shared<FakeCompass>(120));
    EXPECT_EQ(tracker->GetCompassAngle(), 0.0);
    // The mode stays as requested although the registration failed; just the smoothing is missing,
    // which reads as angle 0.
    EXPECT_EQ(tracker->GetMapRotationMode(), qor::EFollowPositionMapRotationCompass);
}

TEST_F(PositionTrackerData, TheApplicationCannotPlaceTheTracker)
{
    EXPECT_EQ(tracker->SetCoordinates(qorImpl::CCoordinates(1, 2, 0)), -7);
    EXPECT_EQ(tracker->SetOrientation(std::make_tuple(0.0, 0.0, 0.0, 1.0)), -7);
    EXPECT_FALSE(tracker->HasCoordinates());
}

TEST_F(PositionTrackerData, TheScalesFollowTheAccuracyAndTheScaleFactor)
{
    // The expected circle scale is 35 / 2229850, about 1.57e-5. It comes out although both pointer
    // arguments are null.
    Feed(std::make_shared<FakePosition>(1, 2, 1, 0, 35));
    EXPECT_DOUBLE_EQ(tracker->GetAccuracyCircleAutoScale(nullptr, nullptr, {}), 35 / (6371000.0 * 0.35));
    // Without a camera a pixel counts -1 metre.
    ASSERT_EQ(tracker->SetScaleFactor(2.0), 0);
    // The product is about -1.86e-5: the sign comes from the -1 metre, and the scale factor of 2
    // doubles the size.
    EXPECT_DOUBLE_EQ(tracker->GetArrowAutoScale(nullptr, nullptr, {}), -1.0 * 9.3e-6 * 2.0);
}

} // namespace PositionTrackerData_test
} // namespace
