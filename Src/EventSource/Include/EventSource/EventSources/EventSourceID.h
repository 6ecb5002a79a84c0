#pragma once
// The catalogue ids of event sources, 0 to 21. The catalogue that names them comes with the event
// source manager; the graph itself only carries the id.
#include <Platform/Types.h>

namespace esm {
namespace eventsource {

enum EEventSourceID : int32 {};

} // namespace eventsource
} // namespace esm
