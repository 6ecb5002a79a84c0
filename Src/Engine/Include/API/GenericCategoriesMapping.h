#pragma once
// The SDK's generic POI category mapping as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IGenericCategoriesMapping : public ISdkOwner {
public:
    virtual ~IGenericCategoriesMapping() = default;
};

} // namespace qor
