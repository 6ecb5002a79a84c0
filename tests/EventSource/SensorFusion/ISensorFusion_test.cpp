// What the fusion tells before it exists: whether it can work on a set of kinds, its description
// and the kinds it will produce.
#include <EventSource/SensorFusion/ISensorFusion.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace ISensorFusion_test {

using esm::sf::ISensorFusion;

// Builds the kind list from plain numbers by casting them one after another, so the order and any
// repeats of the arguments reach the fusion unchanged.
ISensorFusion::PKinds Kinds(std::initializer_list<int> kinds)
{
    ISensorFusion::PKinds list;
    for (int kind : kinds)
        list.push_back(static_cast<esm::datatypes::EDataType>(kind));
    return list;
}

class ISensorFusionTest : public qortest::PlatformTest {};

TEST_F(ISensorFusionTest, InputKindsDecideWhatTheFusionCanDoAndProduces)
{
    using Produced = std::vector<std::pair<int, std::string>>;
    struct Case {
        ISensorFusion::PKinds available;
        bool canInit;
        Produced produced;
    };
    // Kinds 13 and 3 are not enough to start, while 2 alone is. Kind 13 beside 1 adds the entry
    // for 15. In the last case the kinds come as 3, 2, 1, yet the entries of 1 come first, then
    // those of 2, then the one of 3; the entries for 4 and 5 appear twice because repeats are not
    // merged.
    const Case cases[] = {
        {Kinds({}), false, {}},
        {Kinds({13, 3}), false, {}},
        {Kinds({1, 13}),
         true,
         {{1, "SFPosition"}, {4, "SFVehicleAcceleration"}, {5, "SFVehicleRotationRate"}, {15, "SFHudRotation"}}},
        {Kinds({2}), true, {{4, "SFVehicleAcceleration"}, {14, "SFMountInformation"}, {8, "SFOrientation"}, {7, "SFAttitude"}}},
        {Kinds({3, 2, 1}),
         true,
         {{1, "SFPosition"},
          {4, "SFVehicleAcceleration"},
          {5, "SFVehicleRotationRate"},
          {4, "SFVehicleAcceleration"},
          {14, "SFMountInformation"},
          {8, "SFOrientation"},
          {7, "SFAttitude"},
          {5, "SFVehicleRotationRate"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ISensorFusion::CanInitSF(c.available), c.canInit);
        Produced produced;
        for (const auto& entry : ISensorFusion::ComputeProducedDataTypesWithDescription(c.available))
            produced.emplace_back(entry.first, entry.second.GetString());
        // Comparing whole vectors makes order and repeats part of the check, and demands an empty
        // list where the fusion cannot start.
        EXPECT_EQ(produced, c.produced);
    }
    EXPECT_STREQ(ISensorFusion::GetDescription().GetString(), "SF 1.0");
}

} // namespace ISensorFusion_test
} // namespace
