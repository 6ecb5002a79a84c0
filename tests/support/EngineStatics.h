#pragma once
// The engine's process-wide state on the platform heap, let go before each test's platform stops
// as the SDK's release lets it go before the core stops: the render parameters are made on first
// use by whatever asks (a map view made current, an online check, a transit manager's end), and
// without that release they outlive the platform, where its leak report counts them (488 bytes).
// Any file of a program that includes this registers the release for all of the program's tests.
#include "support/PlatformFixture.h"
#include <Engine/SDK/DataProviderCustomization.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

namespace qortest {

inline const bool kEngineStaticsReleasedBeforePlatformStops =
    (ReleaseBeforeEachPlatformStop(&sdk_internal::CDataProviderCustomization::Release), true);
// The routing parameters, loaded by the first store a map view or an alarm search asks for.
inline const bool kRoutingParamsReleasedBeforePlatformStops =
    (ReleaseBeforeEachPlatformStop(&TrafficAndRoutingParams::ReleaseResource), true);

} // namespace qortest
