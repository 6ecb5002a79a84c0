#pragma once
// The map selection's result lists, through which overlay managers append what they find under
// the cursor.
#include <API/List.h>

namespace qor {
class IOverlayItem;
} // namespace qor

class IOverlaySelection {
public:
    virtual ~IOverlaySelection() = default;
    virtual qor::IList<qor::IOverlayItem>& GetOverlayItemList() = 0;
};
