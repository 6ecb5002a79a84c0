#pragma once
// Stand-in for the route record until it lands here: a data source keeps the route as the latest
// record of kind 17 without looking inside, so only its place among the records is needed. Its
// owner adds the route's operations to this file.
#include <EventSource/DataTypes/IData.h>

namespace esm {
namespace datatypes {

class IRouteObject : public IData, public OfType<DT_RouteObject> {};

} // namespace datatypes
} // namespace esm
