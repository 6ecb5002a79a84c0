#pragma once
// The recordings of one folder. Only what the handle conveniences call is declared here; the
// folder's other operations join with the positioning and recorder API, in their slot order.
#include <API/ApiObject.h>
#include <API/String.h>

#include <cstdint>

namespace qor {

class IRecordsFolder {
public:
    virtual ~IRecordsFolder() = default;
    virtual void Release() = 0;
    virtual uint64_t GetLogDurationInSeconds(const IString& path) const = 0;
};

class RecorderBookmarks : public ApiObject<IRecordsFolder, false> {
public:
    using ApiObject<IRecordsFolder, false>::ApiObject;
    // The duration of the recording at logPath; 0 when the handle holds no folder.
    virtual uint64_t getLogDurationInSeconds(const String& logPath) const;
};

} // namespace qor
