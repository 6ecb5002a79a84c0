#pragma once
// The reason codes of interruption events: a sensor's (esm::EInterruptionReason) and the one a
// data source hands its listeners (esm::datasource::EDataInterruptionReason). The sensors name
// their values; data sources only pass them on (DataSource::Convert).
#include <Platform/Types.h>

namespace esm {

enum EInterruptionReason : int32 {};

namespace datasource {

enum EDataInterruptionReason : int32 {};

} // namespace datasource
} // namespace esm
