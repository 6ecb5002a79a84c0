#pragma once
// The fields of a landmark's address and the address interface: nineteen texts, one per field.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/Shared.h>

namespace qor {

class IString;
template <class T> class IList;

enum EAddressField : int {
    AF_Extension = 0,
    AF_BuildingFloor = 1,
    AF_BuildingName = 2,
    AF_BuildingRoom = 3,
    AF_BuildingZone = 4,
    AF_StreetName = 5,
    AF_StreetNumber = 6,
    AF_PostalCode = 7,
    AF_Settlement = 8,
    AF_City = 9,
    AF_County = 10,
    AF_State = 11,
    AF_StateCode = 12,
    AF_Country = 13,
    AF_CountryCode = 14,
    AF_District = 15,
    AF_Crossing1 = 16,
    AF_Crossing2 = 17,
    AF_SegmentName = 18,
};

// The number of address fields: ids 0 to AF_FieldCount - 1.
constexpr int AF_FieldCount = 19;

// The order of the virtual operations is part of the interface: keep it.
class IAddressInfo : public IShared {
public:
    // Copies fields 0 to 18 of other, in ascending order.
    virtual void Assign(const IAddressInfo& other) = 0;
    // Fields 0 to 17 equal unit by unit; the segment name takes no part.
    virtual bool Equals(const IAddressInfo& other) const = 0;
    // The field's text; any id outside 0 to 18 gives the one spare text.
    virtual const IString& GetFieldName(EAddressField field) const = 0;
    // An id outside 0 to 18 changes nothing.
    virtual void SetFieldName(const IString& value, EAddressField field) = 0;
    // The address in one line: the first list leaves fields out, the second names those shown.
    virtual void Format(IString& result, const IList<int>* excludedFields, const IList<int>* includedFields) const = 0;
};

class AddressInfo : public ApiObject<IAddressInfo, true> {
public:
    AddressInfo() = default;
    using ApiObject<IAddressInfo, true>::ApiObject;
};

template <> struct ApiHandle<IAddressInfo> {
    using type = AddressInfo;
};

} // namespace qor
