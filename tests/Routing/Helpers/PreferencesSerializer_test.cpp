// The public-transport settings record of the online route request, byte for byte.
#include "support/NeutralRoutePreferences.h"
#include "support/PlatformFixture.h"
#include <Platform/IO/MemStream.h>
#include <Routing/RoutingEngine.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
namespace PreferencesSerializer_test {

// Preferences whose transit getters return plain public fields, so a test sets just the values it
// cares about. Everything else comes from the neutral base.
class TransitPreferences : public qortest::NeutralRoutePreferences {
public:
    qor::EPTAlgorithmType GetAlgorithmType() const override { return algorithm; }
    qor::EPTSortingStrategy GetSortingStrategy() const override { return sorting; }
    bool GetUseWheelchair() const override { return wheelchair; }
    bool GetUseBikes() const override { return bikes; }
    unsigned int GetMinimumTransferTimeInMinutes() const override { return minTransfer; }
    unsigned int GetMaximumTransferTimeInMinutes() const override { return maxTransfer; }
    unsigned int GetMaximumWalkDistance() const override { return maxWalk; }
    int GetRouteTypePreferences() const override { return kinds; }
    const qor::IList<int>& GetRouteGroupIdsEarlierLater() const override { return groupIds; }

    qor::EPTAlgorithmType algorithm = qor::EPTAlgorithmType_Departure;
    qor::EPTSortingStrategy sorting = qor::EPTSortingStrategy_BestTime;
    bool wheelchair = false;
    bool bikes = false;
    unsigned minTransfer = 0, maxTransfer = 0, maxWalk = 0;
    int kinds = 0;
    qorImpl::CListImpl<int, int> groupIds;
};

// Writes two digits per byte, so byte n of the record starts at character 2n of the text; the last
// test relies on this.
std::string Hex(const pz::BinMem& stream)
{
    std::string out;
    char two[3];
    for (long i = 0; i < stream.GetSize(); ++i) {
        std::snprintf(two, sizeof two, "%02x", stream.GetBuffer()[i]);
        out += two;
    }
    return out;
}

using PreferencesSerializer = qortest::PlatformTest;

TEST_F(PreferencesSerializer, TransitSettingsRecord)
{
    TransitPreferences p;
    p.algorithm = qor::EPTAlgorithmType_Arrival;
    p.sorting = qor::EPTSortingStrategy_LeastTransfers;
    p.wheelchair = true;
    p.bikes = true;
    p.minTransfer = 2;
    // Chosen to need more than one byte, which makes the byte order visible: 300 is 0x12c and is
    // written low byte first as 2c010000.
    p.maxTransfer = 300;
    p.maxWalk = 5000;
    p.kinds = 1 | 8;
    for (int id : {7, -1, 0x01020304})
        p.groupIds.AppendItem(id);
    pz::BinMem stream;
    ASSERT_TRUE(CRoutingEngine::CPreferencesSerializer::SavePTSettings(p, stream));
    // 33 fixed bytes and 12 for three ids.
    EXPECT_EQ(Hex(stream), "1d00000000000000"   // arrival 1 | least transfers 2 << 1 | wheelchair 8 | bikes 16
                           "ffffffffffffffff"   // departure slot: the request's time
                           "02000000" "2c010000" "88130000"
                           "09000000"           // bus and tram
                           "03"
                           "07000000" "ffffffff" "04030201");

    // Sorting keeps two bits; no ids is the count alone.
    TransitPreferences plain;
    // 5 is binary 101; its low two bits give 1, which shifted left by one makes the 02 expected
    // below. Unmasked, 5 << 1 is 10 and would also set bit 8, the wheelchair flag.
    plain.sorting = qor::EPTSortingStrategy(5);
    pz::BinMem empty;
    ASSERT_TRUE(CRoutingEngine::CPreferencesSerializer::SavePTSettings(plain, empty));
    EXPECT_EQ(Hex(empty), "0200000000000000" "ffffffffffffffff" "00000000" "00000000" "00000000" "00000000" "00");
}

TEST_F(PreferencesSerializer, MoreThan255GroupIdsKeepTheRecordReadable)
{
    TransitPreferences p;
    for (int id = 0; id < 300; ++id)
        p.groupIds.AppendItem(id);
    pz::BinMem stream;
    ASSERT_TRUE(CRoutingEngine::CPreferencesSerializer::SavePTSettings(p, stream));
    // A count of 300 in one byte would read as 44 and leave 256 ids as garbage behind the record.
    ASSERT_EQ(stream.GetSize(), 33 + 255 * 4);
    // The count byte follows two 8-byte fields and four 4-byte ones, which puts it at offset 32.
    EXPECT_EQ(stream.GetBuffer()[32], 255);
    // The ids run from 0, so the last of the 255 kept is 254, or 0xfe. The list is therefore cut
    // at its tail, and the count matches the ids that follow it.
    EXPECT_EQ(Hex(stream).substr(2 * (33 + 254 * 4)), "fe000000");
}

} // namespace PreferencesSerializer_test
} // namespace
