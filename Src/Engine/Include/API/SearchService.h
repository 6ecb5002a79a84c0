#pragma once
// The search service as the API sees it: the SDK's one service, made on first use, answers both
// interfaces and stays the SDK's. Their operations come with search.
#include <API/Shared.h>

namespace qor {

// The levels of an address, as the guided address search descends them.
enum EAddressDetailLevel : int {
    EAddressDetailLevel_NoDetail = 0,
    EAddressDetailLevel_Country = 1,
    EAddressDetailLevel_State = 2,
    EAddressDetailLevel_County = 3,
    EAddressDetailLevel_District = 4,
    EAddressDetailLevel_City = 5,
    EAddressDetailLevel_Settlement = 6,
    EAddressDetailLevel_PostalCode = 7,
    EAddressDetailLevel_Street = 8,
    EAddressDetailLevel_StreetSection = 9,
    EAddressDetailLevel_StreetLane = 10,
    EAddressDetailLevel_StreetAlley = 11,
    EAddressDetailLevel_HouseNumber = 12,
    EAddressDetailLevel_Crossing = 13,
};

class ISearchService : public ISdkOwner {
public:
    virtual ~ISearchService() = default;
};

class IGuidedAddressSearchService : public ISdkOwner {
public:
    virtual ~IGuidedAddressSearchService() = default;
};

} // namespace qor
