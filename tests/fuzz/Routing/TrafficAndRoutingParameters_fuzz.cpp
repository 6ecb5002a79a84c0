// The traffic-and-routing parameters resource from outside: the input is the file after its
// signature. Whatever it holds, the load leaves a record every reader can use: a profile for
// every id, criteria sorted by category, steepness pairs by bound, and topics found by name.
#include "support/FuzzPlatform.h"

#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParams.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

bool SortedByCategory(const IRoutingParameters::TClimbCategParams& climb)
{
    uint32 last = 0;
    for (const auto& c : climb.m_criteria) {
        if (c.m_category < last)
            return false;
        last = c.m_category;
    }
    return !climb.m_criteria.empty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = qorfuzz::ScratchPath("traffic");
    static const std::string file = [] {
        std::filesystem::create_directories(folder + "/Data/Res");
        return folder + "/Data/Res/Traffic.proto";
    }();
    std::string bytes = "q47traffic";
    bytes.append(reinterpret_cast<const char*>(data), size);
    if (!qorfuzz::WriteFile(file, bytes.data(), bytes.size()))
        return 0;
    CRoutingParams::SetResourceBasePath(qorfuzz::ToU16(folder).c_str());
    TrafficAndRoutingParams::ReleaseResource();
    pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    if (!store)
        return 0;
    const CRoutingParams& p = *store;
    // A name is found exactly when the resource lists it (it may list any name, "\x01" too).
    bool listed = false;
    for (const auto& topic : p.GetRidesharingTopics()) {
        qorfuzz::Check(p.GetRidesharingTopic(topic.first.GetString()) != nullptr);
        listed = listed || std::strcmp(topic.first.GetString(), "\x01") == 0;
    }
    qorfuzz::Check(listed || !p.GetRidesharingTopic("\x01"));
    // An id the resource left out answers the built-in City profile.
    qorfuzz::Check(p.GetBikeProfileParams(0xFFFFFFF0u).m_rollingResistance.size() == 9);
    qorfuzz::Check(SortedByCategory(p.GetCarParams().m_climb));
    qorfuzz::Check(SortedByCategory(p.GetBikeParams().m_climb));
    qorfuzz::Check(SortedByCategory(p.GetPedestrianParams().m_climb));
    const auto& steps = p.GetSteepnessAvgDistanceIntervals();
    qorfuzz::Check(!steps.empty());
    for (size_t k = 1; k < steps.size(); ++k)
        qorfuzz::Check(steps[k - 1].first <= steps[k].first);
    qorfuzz::Check(!p.GetBikeParams().m_slopes.empty() && !p.GetPedestrianParams().m_slopes.empty());
    store.reset();
    TrafficAndRoutingParams::ReleaseResource();
    return 0;
}
