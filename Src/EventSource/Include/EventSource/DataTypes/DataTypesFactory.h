#pragma once
// Services over the record kinds that need no record: the kinds' descriptions.
#include <EventSource/DataTypes/DataType.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datatypes {

class DataTypesFactory {
public:
    // "Unknown", "Notification", "Position" ... "Pressure" for -1 to 16; empty for every other
    // value, the kinds 17 to 19 included.
    static pz::StringA GetDescription(EDataType kind);
};

} // namespace datatypes
} // namespace esm
