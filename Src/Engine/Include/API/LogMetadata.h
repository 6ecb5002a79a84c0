#pragma once
// The metadata of one recording (times, positions, route, sound marks, recorded kinds, marks).
#include <API/ApiObject.h>
#include <API/Coordinates.h>
#include <API/DataSource.h>
#include <API/List.h>
#include <API/String.h>

#include <cstdint>
#include <memory>

namespace qor {

// A sound mark of a recording: its time stamp and the position where it was set.
struct SoundMark {
    int64_t timestamp = 0;
    Coordinates position;
};

class ILogMetadata {
public:
    virtual ~ILogMetadata() = default;
    virtual int64_t GetStartTimestampInMillis() const = 0;
    virtual int64_t GetEndTimestampInMillis() const = 0;
    virtual int32_t GetDurationInMillis() const = 0;
    // Set the longitude and the latitude; the altitude stays as it was.
    virtual void GetStartPosition(ICoordinates& position) const = 0;
    virtual void GetEndPosition(ICoordinates& position) const = 0;
    // One item appended per route point: 0, or -14 when the list gives no new item (the points
    // before it stay).
    virtual int GetRoute(IList<ICoordinates>& route) const = 0;
    virtual const IList<SoundMark>& GetSoundMarks() const = 0;
    virtual bool IsDataTypeAvailable(sense::EDataType type) const = 0;
    virtual List<sense::EDataType> GetAvailableDataTypes() const = 0;
    virtual bool IsUploaded() const = 0;
    virtual bool IsProtected() const = 0;
    virtual uint64_t GetLogSize() const = 0;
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
