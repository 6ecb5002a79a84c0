#pragma once
// The map selection's result lists, through which overlay managers, the traffic manager and
// landmark stores append what they find under the cursor.
#include <API/Landmark.h>
#include <API/List.h>
#include <API/OverlayItem.h>
#include <API/TrafficEvent.h>

class IOverlaySelection {
public:
    virtual ~IOverlaySelection() = default;
    virtual qor::IList<qor::IOverlayItem>& GetOverlayItemList() = 0;
    virtual qor::IList<qor::ITrafficEvent>& GetTrafficList() = 0;
    virtual qor::IList<qor::ILandmark>& GetLmkList() = 0;
};
