#pragma once
// The fields of a landmark's address.

namespace qor {

enum EAddressField : int {
    AF_StreetName = 5,
    AF_StreetNumber = 6,
    AF_PostalCode = 7,
    AF_Settlement = 8,
    AF_City = 9,
    AF_County = 10,
    AF_State = 11,
    AF_Country = 13,
    AF_CountryCode = 14,
};

} // namespace qor
