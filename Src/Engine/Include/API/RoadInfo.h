#pragma once
// The name and shield of the current or next road, as a navigation instruction shows it.
#include <API/ApiObject.h>
#include <API/List.h>

#include <cstdint>

namespace qor {

class IString;

// The shield a road code is drawn in.
enum class ERoadShieldType : int32_t {
    Invalid = 0,
    County = 1,
    State = 2,
    Federal = 3,
    Interstate = 4,
    RS_4 = 5,
    RS_5 = 6,
    RS_6 = 7,
    RS_7 = 8,
};

class IRoadInfo : public IShared {
public:
    virtual int Assign(const IRoadInfo& other) = 0;
    virtual ERoadShieldType GetShieldType() const = 0;
    virtual const IString& GetRoadName() const = 0;
};

class RoadInfo : public ApiObject<IRoadInfo, true> {
public:
    RoadInfo() = default;
    using ApiObject<IRoadInfo, true>::ApiObject;
};

template <> struct ApiHandle<IRoadInfo> {
    using type = RoadInfo;
};

} // namespace qor
