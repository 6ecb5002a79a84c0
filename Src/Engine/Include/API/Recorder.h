#pragma once
// The recorder of trips: it listens to a data source for the kinds of its configuration and writes
// their samples into recordings of a records folder, cut by duration and kept within a disk budget.
#include <API/ApiObject.h>
#include <API/DataBuffer.h>
#include <API/DataSource.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/String.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace qor {
namespace sense {

// The video frame size of a recording.
struct EResolution {
    enum Enum : int32_t {
        None = 0,
        Res640x480 = 1,
        Res1280x720 = 2,
        Res1920x1080 = 3,
        Res2560x1440 = 4,
        Res3840x2160 = 5,
        Res7680x4320 = 6,
    };
    // Width in the low 32 bits, height in the high 32 bits; 0 for None and values outside the list.
    static uint64_t getSize(Enum resolution);
};

} // namespace sense

// What a recorder records and how it keeps its folder. Shared with the application: the recorder
// reads a field when it uses it.
struct RecorderConfiguration {
    std::shared_ptr<sense::IDataSource> dataSource;
    String folder;
    String deviceModel;
    List<sense::EDataType> dataTypes;
    // Seconds of one record; 0: never cut by time. Also the time the disk budget is reckoned for.
    uint64_t chunkDurationSeconds = 0;
    // The shortest record worth keeping.
    uint64_t minDurationSeconds = 30;
    sense::EResolution::Enum resolution = sense::EResolution::None;
    // After a cut by time the next record starts by itself.
    bool continuousRecording = true;
    bool recordAudio = false;
    bool cameraOption = false;
    // Bytes the folder's unprotected files may take; 0: no cap.
    int64_t maxDiskSpaceUsage = 0;
    // Seconds of the newest records clean-up always keeps; 0: clean-up is off.
    uint64_t keepMinSeconds = 0;
    // Clean-up deletes every unprotected record older than the kept ones, not only what the budget needs.
    bool deleteOlderThanKeepMin = false;
    // Asked for user metadata each time a record is closed.
    std::function<void(std::map<String, DataBuffer>&)> userMetadataProvider;
};

enum class ERecorderStatus : int32_t {
    Stopped = 0,
    Stopping = 1,
    Starting = 2,
    Recording = 3,
    // The current record is closing and the next one starts once it is saved.
    Restarting = 4,
};

// Operations in their slot order. Results: 0, or a negative API error code (-38: the status
// forbids the operation; -9: no room on the disk for one record).
class IRecorder {
public:
    virtual ~IRecorder() = default;
    // Only with recordAudio.
    virtual void StartAudioRecording() = 0;
    virtual void StopAudioRecording() = 0;
    virtual bool IsAudioRecording() = 0;
    virtual int StartRecording() = 0;
    // Always 0.
    virtual int StopRecording() = 0;
    // While recording the record is closed and the next one starts under the new configuration.
    virtual int SetConfiguration(std::shared_ptr<RecorderConfiguration> configuration) = 0;
    virtual std::shared_ptr<RecorderConfiguration> GetConfiguration() const = 0;
    // -5 when the listener is already there.
    virtual int AddListener(Listener<IProgressListener> listener) = 0;
    // -11 when the listener is not there.
    virtual int RemoveListener(Listener<IProgressListener> listener) = 0;
    virtual ERecorderStatus GetStatus() = 0;
    // The UTC time stamp (milliseconds) the data was recorded with; 0 when not recording.
    virtual int64_t AddUserData(unsigned long identifier, const IDataBuffer& data) = 0;
    // Recorded only while recording.
    virtual void AddUserMetadata(const IString& key, const IDataBuffer& value) = 0;
    virtual void Release() = 0;
    // Bytes a second of recording takes on disk under the configuration in force.
    virtual int64_t DiskSpaceUsedPerSecond() const = 0;
};

class Recorder : public ApiObject<IRecorder, false>, public std::enable_shared_from_this<Recorder> {
public:
    // A recorder of config; empty without an SDK or when none was made.
    static std::shared_ptr<Recorder> produce(std::shared_ptr<RecorderConfiguration> config);

    Recorder(IRecorder* adopted, AdoptTag tag) : ApiObject<IRecorder, false>(adopted, tag) {}
};

} // namespace qor
