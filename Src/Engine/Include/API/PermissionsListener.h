#pragma once
// Told when the operating system's permission status changes, by the permissions hub that holds it.
#include <Platform/Alloc/MemMgr.h>

namespace qor {

class IPermissionsListener : public pzAlloc {
public:
    virtual ~IPermissionsListener() = default;
    virtual void onPermissionsStatusChanged() = 0;
};

} // namespace qor
