#pragma once
// The metadata of one recording (times, positions, route, recorded kinds, marks). Only what the
// handle conveniences call is declared here; the other operations join with the positioning and
// recorder API, in their slot order.
#include <API/ApiObject.h>
#include <API/String.h>

#include <memory>

namespace qor {

class ILogMetadata {
public:
    virtual ~ILogMetadata() = default;
    virtual void Release() = 0;
};

class LogMetadata : public ApiObject<ILogMetadata, false> {
public:
    // The metadata of the recording at logPath; empty for an empty path, without an SDK or when
    // none was made.
    static std::shared_ptr<LogMetadata> produce(const String& logPath);

    LogMetadata(ILogMetadata* adopted, AdoptTag tag) : ApiObject<ILogMetadata, false>(adopted, tag) {}
};

} // namespace qor
