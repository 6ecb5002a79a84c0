#pragma once
// The routing parameters message of the online route request: the parameter store's penalties
// and records, the traffic parameters' roadblock penalties and the preferences' vehicle profiles,
// so that the service routes with the tuning the device would.
namespace pz {
class StructEncoder;
}
class IRoutingParameters;
namespace qorImpl {
class CRoutePreferences;
}

// Writes the message's fields into parameters (a child encoder, begun by the caller); false at
// the first failed write.
bool EncodeRequestRoutingParameters(pz::StructEncoder& parameters, const IRoutingParameters& store,
                                    const qorImpl::CRoutePreferences& preferences);
