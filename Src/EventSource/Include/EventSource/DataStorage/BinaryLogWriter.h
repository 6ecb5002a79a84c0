#pragma once
// Writes one recording in the engine's container: while recording, F/temp/N.sensors (the records,
// appended in time-ordered batches) and F/temp/N.meta (the metadata, replaced whole after every
// batch); at the end both are joined into F/N.xq, or appended to the video F/temp/N.mp4 that then
// becomes F/N.mp4. The final file is
//
//   prefix (nothing, or the video) | int64 L | L bytes of key/value entries | records | int64 M
//
// with M the offset of L. BinaryLogReader reads exactly this.
#include <EventSource/DataStorage/Metadata.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/VariantType.h>

namespace esm {
namespace datastorage {

struct BinaryInitConfiguration {
    using TDataTypes = pz::vector<pz::pair<datatypes::EDataType, pz::StringW>>;

    void SetMandatoryParameters(const pz::StringW& path, const TDataTypes& dataTypes, bool hasVideo);
    bool IsValid() const { return !m_path.IsEmpty() && !m_dataTypes.empty(); }

    pz::StringW m_path; // the records folder
    TDataTypes m_dataTypes;
    bool m_hasVideo = false;
    pz::StringW m_logName; // empty: made from the local time at Init
    pz::StringW m_dataSourceDescription;
    pz::StringW m_deviceModel;
    uint32 m_storageType = 1;
    int32 m_minDurationMs = 30000;
    int32 m_routeIntervalMs = 3000;
    int32 m_routeMinDistanceM = 20;
    bool m_keepCameraImages = false;
};

class BinaryLogWriter {
public:
    // Records within this of the newest cached one wait for a later batch.
    static constexpr long kHoldBackMs = 2000;
    // A batch runs when more UTC time than this passed since the last one.
    static constexpr long kBatchIntervalMs = 1000;
    // At most one index entry per this much recording time.
    static constexpr long kIndexIntervalMs = 60000;
    static constexpr unsigned long kSensorsBufferSize = 1048576;
    static constexpr int kMetadataGranularity = 65536;

    BinaryLogWriter();
    virtual ~BinaryLogWriter();
    BinaryLogWriter(const BinaryLogWriter&) = delete;
    BinaryLogWriter& operator=(const BinaryLogWriter&) = delete;

    bool Init(const BinaryInitConfiguration& config);
    // One record; on the log writer's worker thread only.
    void WriteData(pz::shared_ptr<datatypes::IData> record);
    // Writes the cached records older than the newest by more than holdBackMs (all with 0), then
    // the metadata part. A write the disk refuses ends the batch: the sensors part is cut back to
    // its last whole record, the records not written stay cached and one warning is logged.
    void WriteCachedData(long nowMs, long holdBackMs);
    void FlushAll();
    // Replaces F/temp/N.meta by way of N.meta.new, so that a kill at any moment leaves a whole
    // metadata part; false when the new part cannot be written whole (the old one then stays).
    bool WriteMetadata(const TMetadata& metadata);
    void EncodeMetadata(const TMetadata& metadata, pz::BinMem& stream);
    // Rewrites the metadata part of a finished file in place, only with an encoding of the stored
    // length that lies inside the file before its trailer.
    bool UpdateMetadata(const TMetadata& metadata, const pz::StringW& path);
    // Replaces one entry of a finished file in place when the new entry has the stored length.
    static bool UpdateValueForKey(pz::StringA key, const pz::Variant& value, const pz::StringW& path);
    // Appends meta, then sensors and the trailer to target, then deletes meta and sensors. On any
    // failure the target is cut back (or removed when this made it), both parts stay, false.
    static bool CombineFiles(const pz::StringW& target, const pz::StringW& meta, const pz::StringW& sensors);
    bool MeetsSaveConditions() const;
    // Callers' threads, while the worker writes.
    void AppendSoundMark();
    void AddUserMetadata(const pz::StringA& key, const void* data, long size);
    void UpdateMissingCameraInfo(const datatypes::ICameraFrame::TCameraConfiguration& configuration, long timestamp);

    const pz::StringW& GetFinalLogPath() const { return m_finalLogPath; }
    const pz::StringW& GetVideoLogPath() const { return m_videoLogPath; }
    const pz::StringW& GetSensorsPath() const { return m_sensorsPath; }
    const pz::StringW& GetMetaPath() const { return m_metaPath; }
    // A copy taken under the lock.
    TMetadata GetMetadata() const;

protected:
    // The clock: UTC milliseconds since 1970 and the local calendar time (tests replace them).
    virtual long NowUtcMs() const;
    virtual void LocalNow(pz::Time::PDateTime& out) const;

private:
    // Opens a finished file for rewriting and finds its metadata part (offset of the length, and
    // the length) through the trailer; false unless the part lies whole before the trailer.
    static bool OpenMetadataPart(const pz::StringW& path, pz::BinFile& file, uint64& offset, uint64& length);
    // After a refused write: the sensors part cut back to the last of the batch's records that
    // reached the file whole (ends: where each written record ends); how many those are.
    size_t CutBackSensors(long batchStart, const pz::vector<uint64>& ends);

    BinaryInitConfiguration m_config;
    pz::BinFile m_sensorsFile;
    pz::StringW m_finalLogPath;
    pz::StringW m_sensorsPath;
    pz::StringW m_metaPath;
    pz::StringW m_videoLogPath;
    pz::vector<pz::shared_ptr<datatypes::IData>> m_cache;
    pz::shared_ptr<datatypes::IPosition> m_lastPosition;
    TMetadata m_metadata;
    long m_lastFlushTime = 0;
    long m_lastIndexTime = 0;
    long m_lastRouteTime = 0;
    // Guards m_metadata and m_lastPosition between the worker and the callers' threads.
    mutable pz::ThreadSync m_lock;
    // One record's bytes before they go to the sensors part.
    pz::BinMem m_scratch;
    // A list of m_metadata that only grows (route, index): its first m_count elements encoded,
    // so that a batch of a long trip encodes only what it added.
    struct TEncodedList {
        explicit TEncodedList(int granularity) : m_elements(granularity) {}
        pz::BinMem m_elements;
        size_t m_count = 0;
    };
    TEncodedList m_encodedRoute;
    TEncodedList m_encodedTimestamps;
    TEncodedList m_encodedOffsets;
    // The metadata part being written (its length, then the entries), kept for the next batch.
    pz::BinMem m_metadataBytes;
};

} // namespace datastorage
} // namespace esm
