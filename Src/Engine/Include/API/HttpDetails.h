#pragma once
// The details of the SDK's HTTP requests as the API sees them.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Listener.h>
#include <API/Shared.h>

namespace qor {

// The application's listener of the SDK's requests and responses; the transfer statistics tell
// it, with their own operations.
class IHttpDetailsListener {
public:
    virtual ~IHttpDetailsListener() = default;
};

class IHttpDetails : public ISdkOwner {
public:
    virtual ~IHttpDetails() = default;
    virtual void SetHttpDetailsListener(Listener<IHttpDetailsListener> listener) = 0;
};

} // namespace qor
