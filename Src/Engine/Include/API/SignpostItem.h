#pragma once
// One entry of a signpost: a destination, road code, exit number or pictogram with its place on
// the sign. The signpost image reads the type (1, 3, 7 destinations; 2 road code; 4 exit number;
// 5 not drawn; 6 pictogram; others plain text).
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/RoadInfo.h>

#include <cstdint>

namespace qor {

class IString;

class ISignpostItem : public IShared {
public:
    virtual int Assign(const ISignpostItem& other) = 0;
    virtual int32_t GetType() const = 0;
    virtual const IString& GetText() const = 0;
    // The text's pronunciation for speech.
    virtual const IString& GetPhoneme() const = 0;
    // Row of the sign and place in the row, both counted from 1.
    virtual uint8_t GetRow() const = 0;
    virtual uint8_t GetColumn() const = 0;
    virtual bool HasAmbiguity() const = 0;
    virtual bool HasSameShieldLevel() const = 0;
    virtual int32_t GetConnectionInfo() const = 0;
    virtual int32_t GetPictogramType() const = 0;
    virtual ERoadShieldType GetShieldType() const = 0;
};

class SignpostItem : public ApiObject<ISignpostItem, true> {
public:
    SignpostItem() = default;
    using ApiObject<ISignpostItem, true>::ApiObject;
};

template <> struct ApiHandle<ISignpostItem> {
    using type = SignpostItem;
};

} // namespace qor
