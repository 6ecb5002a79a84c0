#pragma once
// Services over the record kinds: the kinds' descriptions and the empty record of a kind.
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/DataTypes/IData.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datatypes {

class DataTypesFactory {
public:
    // "Unknown", "Notification", "Position" ... "Pressure" for -1 to 16; empty for every other
    // value, the kinds 17 to 19 included.
    static pz::StringA GetDescription(EDataType kind);
    // A new empty record of the kind's class for kinds 1 to 16 and 18, in one allocation with its
    // control block, so GetPtr reaches it; empty for every other value and when memory is short.
    static pz::shared_ptr<IData> CreateDataPtr(EDataType kind);
};

} // namespace datatypes
} // namespace esm
