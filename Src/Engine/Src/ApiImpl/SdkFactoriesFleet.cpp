// The SDK's factories of the fleet optimisation records and their lists. The fleet optimisation
// client is not built yet: nothing is made (null and -45) until it lands here.
#include "SdkFactories.h"

#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

// Leaving the code argument out selects Nothing's default of -45. That keeps these refusals
// distinct from the -14 that Made answers when an allocation fails, so a caller can tell an absent
// record from a lack of memory.
int CSdk::Produce(qor::vrp::ICustomer*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IDepot*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IOrder*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IOptimizationOrder*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IRouteOrder*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IVehicle*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::ITerritory*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IVehicleConstraints*& out) { return Nothing(out); }
// The one record here with no list factory beside it; the other single records each have one
// below.
int CSdk::Produce(qor::vrp::IConfigurationParameters*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IDeparture*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IDestination*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IOptimization*& out) { return Nothing(out); }
int CSdk::Produce(qor::vrp::IRoute*& out) { return Nothing(out); }
// A list is refused even though an empty one would need no client: out is null, so asking it for a
// size before checking the result would dereference null.
int CSdk::Produce(qor::IList<qor::vrp::ICustomer>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IDepot>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IOrder>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IOptimizationOrder>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IRouteOrder>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IVehicle>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::ITerritory>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IVehicleConstraints>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IOptimization>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IRoute>*& out) { return Nothing(out); }
// OrderPair, CustomData, FuelPricePair, FuelPrices and CustomerOrder have only list factories
// here, with no overload making a single one, so these lists are the only way this group of
// factories mentions them.
int CSdk::Produce(qor::IList<qor::vrp::OrderPair>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::CustomData>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IDeparture>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::IDestination>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::FuelPricePair>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::FuelPrices>*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::vrp::CustomerOrder>*& out) { return Nothing(out); }

} // namespace qorImpl
