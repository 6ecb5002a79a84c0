// Landmarks into route waypoints and back: the nine address fields, the description, the icon
// the icon service deduces or the role's, the entrance before the coordinates, the name, and on
// the way back the map's country code, the icon database's icon, the position, the formatted
// name and the one-unit area, over a map and country data written by the writers.
#include "support/AddressFormatCountries.h"
#include "support/CountryMapTestSupport.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/LandmarkTextStrings.h"
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/SDK/SDKInternal.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Routing/WaypointsList.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace LandmarkWaypointConversion_test {

using qorImpl::CCoordinates;
using qorImpl::CLandmark;
using qorImpl::CLandmarkFormat;
using qorImpl::CString;
using Field = qor::EAddressField;

std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, -1); }
// The length is passed along, so the text is converted by its stated size.
std::string Text(const pz::StringW& text) { return CString(text.GetPtr(), int(text.GetLength())).ConvertToString(0, -1); }

// The fields a waypoint keeps.
const Field kNine[] = {qor::AF_Country,    qor::AF_State,      qor::AF_County,       qor::AF_City,    qor::AF_Settlement,
                       qor::AF_PostalCode, qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_District};

// Icons of the uids it is given, and nothing else.
struct KnownIcons {
    // The service gets this object as its source of icons, so the set decides which uids it can
    // make.
    std::set<unsigned> uids;
    qor::IIcon* operator()(unsigned uid, bool checkOnly) const
    {
        if (!uids.count(uid))
            return nullptr;
        // With checkOnly the answer is just a non-null marker. It points at no icon and must not
        // be dereferenced or deleted. Otherwise a new icon is allocated, which nothing here keeps
        // hold of.
        return checkOnly ? reinterpret_cast<qor::IIcon*>(1) : new icon::IconImpl(uid);
    }
};

// Engine units of a position in degrees.
pz::Vec2<int> Units(double latitude, double longitude)
{
    // A degree is 3,200,000 units, with longitude in x and latitude in y: latitude 50.25 and
    // longitude 8.5 become x 27,200,000 and y 160,800,000.
    return qorTranslations::qor2pz(CCoordinates(latitude, longitude, 0.0));
}

// Holds the registry, the landmark texts and the icon service that the conversions run with. Tests
// replace the icon service through UseIcons and add a map with CountryAt when they need a country.
class WaypointConversion : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        // The registry has to exist first, because the texts are built on it and the icon service
        // is lent to it.
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pTexts = std::make_unique<qortest::ScopedLandmarkTexts>(*m_pRegistry);
        UseIcons({4242, 6035});
    }
    void TearDown() override
    {
        // Teardown runs backwards: the icon service is withdrawn while the registry still exists,
        // then the texts go, then the registry they were built on.
        UseIcons({});
        m_pTexts.reset();
        m_pRegistry.reset();
        FakeSdkTest::TearDown();
    }
    // An icon service that knows these uids; none for an empty set.
    void UseIcons(const std::set<unsigned>& uids)
    {
        // The registry lets go of the old service before it is destroyed, so it is not left with a
        // dangling pointer.
        m_pRegistry->Lend(m_pRegistry->m_pIconService, static_cast<icon::Service*>(nullptr));
        m_pIcons.reset();
        if (uids.empty())
            return;
        m_pIcons = std::make_unique<icon::Service>(KnownIcons{uids});
        m_pRegistry->Lend(m_pRegistry->m_pIconService, m_pIcons.get());
    }
    // A map whose tile at the point belongs to iso.
    static std::unique_ptr<qortest::ScopedCountryMap> CountryAt(const pz::Vec2<int>& point, const char* iso)
    {
        // The tile number is not known in advance, so a first map is built just to ask which tile
        // holds the point. The inner braces end that map before the real one is created.
        uint32 tile = 0;
        {
            qortest::ScopedCountryMap probe({{iso, 0, 0, {}}});
            // A map that could not be built gives null, which is why callers test the pointer
            // before calling IsValid.
            if (!probe.IsValid())
                return nullptr;
            tile = probe.TileAt(point);
        }
        // The single unit is keyed by the tile found above, so points on that tile belong to iso,
        // while a point on another tile gets no country.
        return std::make_unique<qortest::ScopedCountryMap>(std::vector<mapwriter::TCountryDesc>{{iso, 0, 0, {}}},
                                                           std::vector<std::vector<uint32_t>>{{1}},
                                                           std::vector<mapwriter::TIsoUnitDesc>{{qortest::TileUnitKey(tile), 0}});
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    std::unique_ptr<qortest::ScopedLandmarkTexts> m_pTexts;
    std::unique_ptr<icon::Service> m_pIcons;
};

// --- landmark to waypoint ---

TEST_F(WaypointConversion, LandmarkTextsPositionAndName)
{
    CLandmark landmark;
    // Each field holds its own number as text, such as "f3" for field 3, so two fields swapped by
    // the conversion would show.
    for (int f = 0; f < qor::AF_FieldCount; ++f)
        landmark.GetAddress().SetFieldName(CString(("f" + std::to_string(f)).c_str(), -1), Field(f));
    // The landmark has no district while the waypoint below starts with "stale". The conversion
    // has to overwrite with the empty text, not skip it.
    landmark.GetAddress().SetFieldName(CString(), qor::AF_District);
    landmark.SetDescription(CString(u"Best coffee", -1));
    landmark.SetName(CString(u"Cafe", -1));
    landmark.SetCoordinates(CCoordinates(50.25, 8.5, 120.0));

    TWayPoint waypoint;
    waypoint.SetAddressField(qor::AF_District, pz::StringW("stale"));
    EXPECT_EQ(CLandmarkFormat::ConvertLandmarkToWaypoint(waypoint, landmark, 0), 1);
    for (const Field f : kNine)
        EXPECT_EQ(Text(waypoint.GetAddressField(f)), f == qor::AF_District ? "" : "f" + std::to_string(f)) << f;
    EXPECT_EQ(Text(waypoint.m_description), "Best coffee");
    EXPECT_EQ(Text(waypoint.GetName()), "Cafe");
    EXPECT_EQ(waypoint.GetCoordinate(), Units(50.25, 8.5));

    // The first entrance, when there is one, stands for the place; an empty name keeps the
    // waypoint's.
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> entrances;
        bool entranceObject;
        pz::Vec2<int> at;
    };
    // The second entrance of the last case lies elsewhere, at 51.0 and 9.0, so taking the last one
    // or an average would fail.
    const Case cases[] = {
        {"no entrance object", {}, false, Units(50.25, 8.5)},
        {"an empty entrance object", {}, true, Units(50.25, 8.5)},
        {"two entrances", {{50.5, 8.75}, {51.0, 9.0}}, true, Units(50.5, 8.75)},
    };
    for (const Case& c : cases) {
        CLandmark place;
        place.SetCoordinates(CCoordinates(50.25, 8.5, 0.0));
        if (c.entranceObject)
            for (const auto& e : c.entrances)
                place.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(1),
                                                               CCoordinates(e.first, e.second, 0.0));
        if (c.entranceObject && c.entrances.empty()) {
            // This call does more than check: asking for access is how the case gets its entrance
            // object, with no location in it. The conversion then has to fall back to the
            // landmark's coordinates.
            ASSERT_NE(place.GetEntrancesAccess(), nullptr);
        }
        TWayPoint to;
        // The place has no name, so the waypoint has to keep this one.
        to.SetName(pz::StringW("Old"));
        EXPECT_EQ(CLandmarkFormat::ConvertLandmarkToWaypoint(to, place, 2), 1) << c.what;
        EXPECT_EQ(to.GetCoordinate(), c.at) << c.what;
        EXPECT_EQ(Text(to.GetName()), "Old") << c.what;
    }
}

TEST_F(WaypointConversion, IconDeducedOrByRole)
{
    struct Case {
        bool service;
        int icon; // -1: none
        int role;
        unsigned expected;
    };
    // An icon the service knows wins whatever the role is, as the first two rows show with roles 0
    // and 7. The other rows spell out the fallback: role 0 gives 6036, 1 and 2 give 6035, 3 gives
    // 6034, and others, here 7 and -1, give 6008.
    const Case cases[] = {
        {true, 4242, 0, 4242}, {true, 4242, 7, 4242},
        // An icon the service cannot make again, no icon, or no service: the role's.
        {true, 999, 0, 6036},  {true, 999, 1, 6035},  {true, 999, 2, 6035}, {true, 999, 3, 6034},
        {true, 999, 7, 6008},  {true, 999, -1, 6008}, {true, -1, 3, 6034},  {false, 4242, 0, 6036},
    };
    for (const Case& c : cases) {
        // The service is replaced for each case. It knows 4242 alone, so 999 stands for an icon it
        // cannot make, and the empty set removes the service altogether.
        UseIcons(c.service ? std::set<unsigned>{4242} : std::set<unsigned>{});
        CLandmark landmark;
        if (c.icon >= 0)
            landmark.SetIcon(icon::IconImpl(unsigned(c.icon)));
        TWayPoint waypoint;
        EXPECT_EQ(CLandmarkFormat::ConvertLandmarkToWaypoint(waypoint, landmark, c.role), 1);
        EXPECT_EQ(waypoint.GetIcon(), c.expected) << c.icon << " role " << c.role << " service " << c.service;
    }
}

// --- waypoint to landmark ---

TEST_F(WaypointConversion, WaypointBecomesALandmark)
{
    qortest::ScopedAddressFormats countries;
    // The formatted name and the country code depend on this list, so a machine without it skips
    // the test.
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    // Whole degrees, so the doubles below can be compared exactly: 320,000,000 / 3,200,000 is
    // longitude 100 and 160,000,000 / 3,200,000 is latitude 50. The tile there is assigned to DEU
    // whatever the real geography is.
    const pz::Vec2<int> at(320000000, 160000000);
    const auto map = CountryAt(at, "DEU");
    ASSERT_TRUE(map && map->IsValid());

    TWayPoint waypoint;
    waypoint.SetCoordinate(at);
    waypoint.SetIcon(6035);
    waypoint.SetName(pz::StringW("Harbour"));
    for (const Field f : kNine)
        waypoint.SetAddressField(f, pz::StringW(("w" + std::to_string(f)).c_str()));
    // These two replace what the loop has just set, so they must come after it. An empty street
    // name and a plain city name shape the formatted name expected further down.
    waypoint.SetAddressField(qor::AF_StreetName, pz::StringW());
    waypoint.SetAddressField(qor::AF_City, pz::StringW("Town"));
    waypoint.m_description = pz::StringW("Quay side");

    // What the conversion leaves alone.
    CLandmark landmark;
    landmark.m_nLandmarkId = 42;
    landmark.m_nLandmarkStoreId = 0x08000007;
    landmark.SetExtraIcon(icon::IconImpl(8));
    landmark.GetContactInfo().AddField(qor::EContactInfoFieldType(0), u"123", u"Phone");
    landmark.GetEntrancesAccess()->AddEntranceLocation(qor::EEntranceLocationType(2), CCoordinates(1.5, 2.5, 0.0));
    landmark.GetExtraInfo().AppendItem(CString(u"first", -1));
    // Unlike the values set before it, this one is expected to disappear: the field is not among
    // the nine, and the address is built anew instead of merged.
    landmark.GetAddress().SetFieldName(CString(u"Old", -1), qor::AF_Extension);

    CLandmarkFormat::ConvertWaypointToLandmark(landmark, waypoint, false);
    for (const Field f : kNine)
        if (f != qor::AF_StreetName && f != qor::AF_City) {
            EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(f)), "w" + std::to_string(f)) << f;
        }
    EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_CountryCode)), "DEU");
    EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_Extension)), "") << "a new address";
    EXPECT_EQ(Utf8(landmark.GetDescription()), "Quay side");
    EXPECT_EQ(landmark.GetIcon().GetUid(), 6035);
    EXPECT_EQ(landmark.GetCoordinates().GetLatitude(), 50.0);
    EXPECT_EQ(landmark.GetCoordinates().GetLongitude(), 100.0);
    EXPECT_EQ(landmark.GetCoordinates().GetAltitude(), 0.0);
    EXPECT_EQ(landmark.GetPosition(), at);
    // The "w8" is the text the loop gave the field numbered 8. The empty street name adds neither
    // text nor a stray separator.
    EXPECT_EQ(Utf8(landmark.GetName()), "Harbour, w8, Town") << "the waypoint name of the new address";

    const qor::IGeographicArea* area = landmark.GetGeographicArea();
    ASSERT_NE(area, nullptr);
    // The type has to be confirmed before the static_cast below, which checks nothing by itself.
    ASSERT_EQ(area->Type(), qor::EGAT_Rectangle);
    const auto& rectangle = static_cast<const qor::IRectangleGeographicArea&>(*area);
    CCoordinates topLeft, bottomRight;
    rectangle.GetTopLeft(topLeft);
    rectangle.GetBottomRight(bottomRight);
    // The waypoint is the bottom left corner of the area: x runs from 320,000,000 to 320,000,001
    // and y from 160,000,000 to 160,000,001.
    EXPECT_EQ(topLeft.ToVec2i(), pz::Vec2<int>(at.x, at.y + 1));
    EXPECT_EQ(bottomRight.ToVec2i(), pz::Vec2<int>(at.x + 1, at.y));

    EXPECT_EQ(landmark.GetLandmarkId(), 42);
    EXPECT_EQ(landmark.GetLandmarkStoreId(), 0x08000007);
    EXPECT_EQ(landmark.GetExtraIcon().GetUid(), 8);
    EXPECT_EQ(landmark.GetContactInfo().GetFieldsCount(), 1);
    ASSERT_NE(landmark.GetEntrances(), nullptr);
    EXPECT_EQ(landmark.GetEntrances()->GetCount(), 1);
    EXPECT_EQ(landmark.GetExtraInfo().GetCount(), 1);

    // Off the country's tile no code; an icon id the database does not know keeps the icon.
    waypoint.SetCoordinate(Units(-30.0, -60.0));
    // The fixture's service knows 4242 and 6035 but not 777. The landmark is the one converted
    // before, so it still has 6035, whereas its old "DEU" has to be cleared.
    waypoint.SetIcon(777);
    CLandmarkFormat::ConvertWaypointToLandmark(landmark, waypoint, false);
    EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_CountryCode)), "");
    EXPECT_EQ(landmark.GetIcon().GetUid(), 6035);
}

TEST_F(WaypointConversion, RoundTripKeepsTheAddressAndTakesTheMapsCountry)
{
    qortest::ScopedAddressFormats countries;
    if (!countries.Loaded())
        GTEST_SKIP() << "no ISO 3166 list (iso-codes)";
    CLandmark landmark;
    for (const Field f : kNine)
        landmark.GetAddress().SetFieldName(CString(("a" + std::to_string(f)).c_str(), -1), f);
    // This contradicts the map on purpose. The code is not one of the nine fields a waypoint
    // keeps, so the way back has to take it from the tile.
    landmark.GetAddress().SetFieldName(CString(u"FRA", -1), qor::AF_CountryCode);
    landmark.SetDescription(CString(u"By the sea", -1));
    landmark.SetName(CString(u"Beach", -1));
    landmark.SetCoordinates(CCoordinates(54.25, 10.5, 0.0));
    const auto map = CountryAt(landmark.GetPosition(), "DEU");
    ASSERT_TRUE(map && map->IsValid());

    TWayPoint waypoint;
    ASSERT_EQ(CLandmarkFormat::ConvertLandmarkToWaypoint(waypoint, landmark, 3), 1);
    // A fresh landmark, so whatever is found in it came from the waypoint or the map.
    CLandmark back;
    CLandmarkFormat::ConvertWaypointToLandmark(back, waypoint, false);
    for (const Field f : kNine)
        EXPECT_EQ(Utf8(back.GetAddress().GetFieldName(f)), "a" + std::to_string(f)) << f;
    EXPECT_EQ(Utf8(back.GetAddress().GetFieldName(qor::AF_CountryCode)), "DEU");
    EXPECT_EQ(Utf8(back.GetDescription()), "By the sea");
    // Both coordinates are whole numbers of units, 33,600,000 and 173,600,000, so nothing is lost
    // to rounding. The name is not compared, because the way back formats it together with the
    // address.
    EXPECT_EQ(back.GetPosition(), landmark.GetPosition());
}

} // namespace LandmarkWaypointConversion_test
} // namespace
