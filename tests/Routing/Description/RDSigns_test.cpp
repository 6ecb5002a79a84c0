// Signpost and public-transport records: their defaults and resets, the sign's ownership of its
// items, and shared translations that outlive an alert's reset.
#include <Routing/Description/RDPTInformation.h>
#include <Routing/Description/RDSigns.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace RDSigns_test {

using SignRecordsTest = qortest::PlatformTest;

// Counts its destructions, so that a test sees which items a sign deleted.
class CountedSign : public CRDSign {
public:
    // The counter belongs to the test and has to outlive the object, whose destructor writes to
    // it.
    explicit CountedSign(int* deleted) : m_pDeleted(deleted) {}
    // Runs even when the item is deleted through a pointer to its base class, as the override
    // relies on a virtual destructor there.
    ~CountedSign() override { ++*m_pDeleted; }

private:
    int* m_pDeleted;
};

// Called for a fresh record and again after Reset, so both have to give the same state. The icon's
// default is -1, as 0 could not be told from an index.
void ExpectDefaultSigns(const IRDSigns& s)
{
    EXPECT_TRUE(s.GetSigns().empty());
    EXPECT_EQ(s.GetIcon(), -1);
    EXPECT_TRUE(s.GetDescription(false).IsEmpty());
    EXPECT_TRUE(s.GetDescription(true).IsEmpty());
    EXPECT_EQ(s.GetBackgroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetBorderColor(), 0xFF000000u);
    EXPECT_EQ(s.GetTextColor(), 0xFF000000u);
}

TEST_F(SignRecordsTest, SignsOwnTheirItems)
{
    CRDSign item;
    EXPECT_TRUE(item.GetText().IsEmpty() && item.GetTextPhoneme().IsEmpty());
    // Adds up unsigned fields to check them in one go: a single non-zero one would make the sum
    // differ from 0.
    EXPECT_EQ(item.GetType() + item.GetConnectionInfo() + item.GetPictogramType() + item.GetShieldType(), 0u);
    EXPECT_EQ(item.GetRow() + item.GetColumn(), 0);
    EXPECT_FALSE(item.GetHasAmbiguity() || item.GetHasSameShieldLevel());

    // Lives outside the block below, so it can still be read after the sign record has been
    // destroyed.
    int deleted = 0;
    {
        CRDSigns signs;
        ExpectDefaultSigns(signs);
        for (int i = 0; i < 3; ++i)
            signs.m_signs.push_back(new CountedSign(&deleted));
        // Moves every field away from its default first, otherwise the check after Reset would
        // pass without Reset doing anything.
        signs.m_nIcon = 4;
        signs.m_strDescription1 = "A 7";
        signs.m_strDescription2 = "Hamburg";
        signs.m_nBackgroundColor = 0xFF0000FFu;
        signs.m_nBorderColor = signs.m_nTextColor = 0xFFFFFFFFu;
        EXPECT_STREQ(signs.GetDescription(false).GetPtr(), "A 7");
        EXPECT_STREQ(signs.GetDescription(true).GetPtr(), "Hamburg");
        signs.Reset();
        // Reset must delete the three items and not merely empty the list, which would leave the
        // counter at 0.
        EXPECT_EQ(deleted, 3);
        ExpectDefaultSigns(signs);

        // The record stays usable after Reset. These two are left in it on purpose: 3 deleted by
        // Reset plus 2 by the destructor make the 5 expected below.
        signs.m_signs.push_back(new CountedSign(&deleted));
        signs.m_signs.push_back(new CountedSign(&deleted));
    }
    // The destructor deletes what is left.
    EXPECT_EQ(deleted, 5);
}

TEST_F(SignRecordsTest, RideDefaultsAndReset)
{
    CRDPTInformation ride;
    // Shared by the fresh and the reset ride. Several defaults are not zero, such as transit type
    // 10, realtime status 2 and the white line colour, so a Reset that simply cleared the memory
    // would fail here.
    const auto expectDefaults = [](const CRDPTInformation& r) {
        EXPECT_EQ(r.GetTransitType(), 10);
        EXPECT_EQ(r.GetRealtimeStatus(), 2);
        EXPECT_EQ(r.GetArrivalDelayInSeconds(), 0);
        EXPECT_EQ(r.GetDepartureDelayInSeconds(), 0);
        EXPECT_EQ(r.GetLineBlockID(), 0);
        EXPECT_EQ(r.GetLineColor(), 0xFFFFFFFFu);
        EXPECT_EQ(r.GetLineTextColor(), 0xFF000000u);
        EXPECT_EQ(r.GetArrivalTime().GetTime(), 0);
        EXPECT_EQ(r.GetDepartureTime().GetTime(), 0);
        EXPECT_FALSE(r.GetHasWheelchairSupport() || r.GetHasBicycleSupport() || r.GetStayOnSameTransit());
        EXPECT_TRUE(r.GetAlerts().empty());
        // Walks over addresses, since an initializer list of strings would copy them.
        for (const pz::StringA* text : {&r.GetName(), &r.GetShortName(), &r.GetPlatformCode(), &r.GetAgencyName(),
                                        &r.GetAgencyPhone(), &r.GetAgencyUrl(), &r.GetAgencyFareUrl(),
                                        &r.GetRouteUrl(), &r.GetLineFrom(), &r.GetLineTowards()})
            EXPECT_TRUE(text->IsEmpty());
    };
    expectDefaults(ride);

    // Gives all ten strings a value, so that one forgotten by Reset is caught by the same list in
    // expectDefaults.
    for (pz::StringA* text : {&ride.m_strName, &ride.m_strShortName, &ride.m_strPlatformCode, &ride.m_strAgencyName,
                              &ride.m_strAgencyPhone, &ride.m_strAgencyUrl, &ride.m_strAgencyFareUrl,
                              &ride.m_strRouteUrl, &ride.m_strLineFrom, &ride.m_strLineTowards})
        *text = "x";
    ride.m_arrivalTime = ride.m_departureTime = pz::Time(int64(1767225600000000));
    // Delays stay unsigned here: whoever reads them as signed widens them.
    ride.m_nArrivalDelayS = 65476;
    ride.m_nDepartureDelayS = 60;
    EXPECT_EQ(ride.GetArrivalDelayInSeconds(), 65476);
    // 65476 is 65536 - 60, so the same 16 bits read as signed mean one minute early.
    EXPECT_EQ(int16(ride.GetArrivalDelayInSeconds()), -60);
    ride.m_bHasWheelchairSupport = ride.m_bHasBicycleSupport = ride.m_bStayOnSameTransit = true;
    ride.m_nTransitType = IRDPTInformation::eTransitTram;
    ride.m_nRealtimeStatus = IRDPTInformation::eRealtimeOnTime;
    ride.m_nLineBlockID = 17;
    ride.m_nLineColor = 0xFF00FF00u;
    ride.m_nLineTextColor = 0xFFFFFFFFu;
    // An alert in the list lets the final check see that Reset empties it too.
    ride.m_alerts.push_back(pz::make_shared<CRDPTAlert>());
    ride.Reset();
    expectDefaults(ride);
}

TEST_F(SignRecordsTest, RideAnswersForItsStopItself)
{
    // The ride is no stop record: the stop's five fields are its own.
    CRDPTInformation ride;
    ride.m_strName = "S1";
    ride.m_strPlatformCode = "3";
    ride.m_arrivalTime = pz::Time(int64(5));
    ride.m_departureTime = pz::Time(int64(7));
    ride.m_bHasWheelchairSupport = true;
    // Looks at the ride through the stop interface, which has to return the values set on the ride
    // itself.
    const IRDPTInformationBase& stop = ride;
    EXPECT_STREQ(stop.GetName().GetPtr(), "S1");
    EXPECT_STREQ(stop.GetPlatformCode().GetPtr(), "3");
    EXPECT_EQ(stop.GetArrivalTime().GetTime(), 5);
    EXPECT_EQ(stop.GetDepartureTime().GetTime(), 7);
    EXPECT_TRUE(stop.GetHasWheelchairSupport());
    // Null because the ride implements the interface without deriving from the concrete stop
    // record. Code that gets a stop must not cast it to that class.
    EXPECT_EQ(dynamic_cast<const CRDPTInformationBase*>(&stop), nullptr);

    CRDPTInformationBase base;
    base.m_strName = "Hbf";
    base.m_strPlatformCode = "12";
    // The departure time is left alone, so the sum of both times further down tests the reset of
    // the arrival.
    base.m_arrivalTime = pz::Time(int64(9));
    base.m_bHasWheelchairSupport = true;
    base.Reset();
    EXPECT_TRUE(base.GetName().IsEmpty() && base.GetPlatformCode().IsEmpty());
    EXPECT_EQ(base.GetArrivalTime().GetTime() + base.GetDepartureTime().GetTime(), 0);
    EXPECT_FALSE(base.GetHasWheelchairSupport());
}

TEST_F(SignRecordsTest, AlertResetReleasesOnlyItsShares)
{
    // Held by this test and by two of the alert's lists, which makes the use count of 3 below. The
    // URL translation has no owner but the alert.
    pz::shared_ptr<IRDPTTranslation> kept = pz::make_shared<CRDPTTranslation>(pz::StringA("Umleitung"), pz::StringA("de"));
    CRDPTAlert alert;
    alert.m_urlTranslations.push_back(pz::make_shared<CRDPTTranslation>(pz::StringA("https://x"), pz::StringA("en")));
    alert.m_headerTextTranslations.push_back(kept);
    alert.m_descriptionTextTranslations.push_back(kept);
    EXPECT_EQ(kept.use_count(), 3);
    alert.Reset();
    EXPECT_TRUE(alert.GetUrlTranslations().empty());
    EXPECT_TRUE(alert.GetHeaderTextTranslations().empty());
    EXPECT_TRUE(alert.GetDescriptionTextTranslations().empty());
    // Back to the test's own share. Reset lets go of the pointers and does not reset the
    // translations behind them, so text and language are still there.
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_STREQ(kept->GetText().GetPtr(), "Umleitung");
    EXPECT_STREQ(kept->GetLanguage().GetPtr(), "de");

    // Resetting a translation itself, in contrast, clears its text and language.
    CRDPTTranslation translation(pz::StringA("a"), pz::StringA("b"));
    translation.Reset();
    EXPECT_TRUE(translation.GetText().IsEmpty() && translation.GetLanguage().IsEmpty());
}

} // namespace RDSigns_test
} // namespace
