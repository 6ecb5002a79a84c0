#pragma once
// The SDK's projection service as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

namespace qor {

class IProjection;

class IProjectionService : public ISdkOwner {
public:
    virtual ~IProjectionService() = default;
    // Converts from into to, reporting through listener on the API thread: 0 once the request
    // is under way (or, for a three-word address, done), a negative API result when it could
    // not be started or stopped half-way.
    virtual int Convert(const IProjection& from, IProjection& to, Listener<IProgressListener> listener) = 0;
};

} // namespace qor
