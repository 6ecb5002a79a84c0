#pragma once
// The SDK's debug service as the application reaches it (Feature key 20091130).
#include <API/Shared.h>

namespace qor {

class IDebug : public ISdkOwner {
public:
    virtual ~IDebug() = default;
};

} // namespace qor
