#include <EventSource/DataStorage/BinaryLogWriter.h>

#include <EventSource/DataStorage/BinaryLogReader.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/KeyValue/KeyValEncoder.h>
#include <Platform/Math/Math.h>

#include <algorithm>
#include <cstring>

namespace esm {
namespace datastorage {

namespace {

// An index entry a minute: a ten-hour trip holds a few kilobytes of it.
constexpr int kIndexGranularity = 4096;

constexpr long kWriterTrailerSize = 8;
constexpr long kWriterLengthSize = 8;
// Written as the single-precision 1.4 widened, as every reader of the format expects.
constexpr float kWriterLogVersion = 1.4f;

// a - b > limit without overflowing on times from the far ends of the range.
bool WriterExceedsBy(long a, long b, long limit)
{
    return static_cast<__int128>(a) - static_cast<__int128>(b) > static_cast<__int128>(limit);
}

pz::Variant WriterIntList(const pz::vector<uint64>& values)
{
    pz::Variant::TList list;
    for (uint64 v : values)
        list.push_back(pz::Variant(static_cast<int64>(v)));
    return pz::Variant(std::move(list));
}

// A list that only grows, written as the encoder writes one: the key, the list's tag, the element
// count, the elements. With a cache (its elements and their count), only the elements added since
// the last call are encoded; a list shorter than the cache starts it over.
template <class Element>
void EncodeGrowingList(const char* key, size_t size, Element&& element, pz::BinMem* cache, size_t* cached, pz::KeyValEncoder& encoder,
                       pz::BinMem& stream)
{
    pz::BinMem scratch;
    pz::BinMem* elements = cache ? cache : &scratch;
    size_t from = cache ? *cached : 0;
    if (from > size) {
        elements->SetSize(0);
        from = 0;
    }
    pz::KeyValEncoder elementEncoder(*elements);
    for (size_t i = from; i < size; ++i)
        elementEncoder.Encode(element(i));
    if (cache)
        *cached = size;

    encoder.Encode(pz::StringA(key));
    unsigned char head[11];
    unsigned n = 0;
    head[n++] = static_cast<unsigned char>(pz::Variant::vtList);
    for (uint64 count = size;; count >>= 7) {
        head[n++] = static_cast<unsigned char>((count & 0x7F) | (count >= 0x80 ? 0x80 : 0));
        if (count < 0x80)
            break;
    }
    stream.Write(head, n);
    stream.Write(elements->GetBuffer(), static_cast<unsigned long>(elements->GetSize()));
}

void WriterWarn(const char* function, const char* text)
{
    pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "E").LogA("<%s><%s> %s", "EventSource", function, text);
}

pz::StringW WriterJoined(const pz::StringW& folder, const pz::StringW& name)
{
    pz::StringW path(folder);
    pz::Files::MakePath(path, name.GetString());
    return path;
}

} // namespace

void BinaryInitConfiguration::SetMandatoryParameters(const pz::StringW& path, const TDataTypes& dataTypes, bool hasVideo)
{
    m_path = path;
    m_dataTypes = dataTypes;
    m_hasVideo = hasVideo;
}

// The metadata part of a long trip runs to hundreds of kilobytes: its buffers grow in large steps.
BinaryLogWriter::BinaryLogWriter()
    : m_encodedRoute(kMetadataGranularity), m_encodedTimestamps(kIndexGranularity), m_encodedOffsets(kIndexGranularity),
      m_metadataBytes(kMetadataGranularity)
{
}

BinaryLogWriter::~BinaryLogWriter()
{
    m_sensorsFile.Close();
}

long BinaryLogWriter::NowUtcMs() const
{
    pz::Time now;
    now.SetUniversalTime();
    return now.GetLongTimeStamp();
}

void BinaryLogWriter::LocalNow(pz::Time::PDateTime& out) const
{
    pz::Time now;
    now.SetLocalTime();
    now.GetDateTime(out);
}

TMetadata BinaryLogWriter::GetMetadata() const
{
    pz::ThreadSyncLock guard(m_lock);
    return m_metadata;
}

bool BinaryLogWriter::Init(const BinaryInitConfiguration& config)
{
    if (!config.IsValid())
        return false;
    m_config = config;
    {
        pz::ThreadSyncLock guard(m_lock);
        m_metadata.m_storageType = static_cast<EStorageType>(m_config.m_storageType);
        m_metadata.m_dataSourceDescription = pz::StringA(m_config.m_dataSourceDescription);
        m_metadata.m_deviceModel = pz::StringA(m_config.m_deviceModel);
        for (const auto& type : m_config.m_dataTypes)
            m_metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(static_cast<int32>(type.first), type.second));
    }

    const pz::StringW& folder = m_config.m_path;
    if (pz::Files::GetFileLength(folder.GetString()) == -1 && !pz::Files::CreateFolder(folder.GetString()))
        return false;
    const pz::StringW temp = WriterJoined(folder, pz::StringW(u"temp"));
    if (pz::Files::GetFileLength(temp.GetString()) == -1 && !pz::Files::CreateFolder(temp.GetString()))
        return false;

    if (m_config.m_logName.IsEmpty()) {
        pz::Time::PDateTime now;
        LocalNow(now);
        m_config.m_logName = pz::StringW(pz::StringA::FormatString("%04d-%02d-%02d_%02d-%02d-%02d_%03d", now.year, now.month, now.day,
                                                                   now.hour, now.minute, now.second, now.millisecond));
    }
    const pz::StringA tempBase(WriterJoined(temp, m_config.m_logName));
    const pz::StringA finalBase(WriterJoined(folder, m_config.m_logName));
    m_videoLogPath = m_config.m_hasVideo ? pz::StringW(pz::StringA::FormatString("%s.%s", tempBase.GetString(), "mp4")) : pz::StringW();
    m_metaPath = pz::StringW(pz::StringA::FormatString("%s.meta", tempBase.GetString()));
    m_sensorsPath = pz::StringW(pz::StringA::FormatString("%s.sensors", tempBase.GetString()));
    m_finalLogPath = pz::StringW(pz::StringA::FormatString("%s.%s", finalBase.GetString(), m_config.m_hasVideo ? "mp4" : "xq"));

    if (!m_sensorsFile.Open(m_sensorsPath.GetString(), pz::BinFile::eWrite, kSensorsBufferSize))
        return false;
    // A recovery run by another recorder leaves the parts of a recording in progress alone.
    m_sensorsFile.LockFile();
    return WriteMetadata(m_metadata);
}

void BinaryLogWriter::WriteData(pz::shared_ptr<datatypes::IData> record)
{
    if (!record)
        return;
    const long nowMs = NowUtcMs();
    record->SetRecordedTimestamp(nowMs);
    const long t = record->GetAcquisitionTimestamp();
    {
        pz::ThreadSyncLock guard(m_lock);
        if (m_metadata.m_startTimestamp == 0 || m_metadata.m_startTimestamp > t)
            m_metadata.m_startTimestamp = t;
        m_metadata.m_endTimestamp = t;

        if (record->GetType() == datatypes::DT_Position) {
            m_lastPosition = record->CastPtr<datatypes::IPosition>();
            if (m_lastPosition) {
                const double lon = m_lastPosition->GetLongitude();
                const double lat = m_lastPosition->GetLatitude();
                if (m_metadata.m_startPosition.first == 0.0 && m_metadata.m_startPosition.second == 0.0) {
                    m_metadata.m_startPosition = TCoord(lon, lat);
                    m_metadata.m_route.push_back(TCoord(lon, lat));
                    m_lastRouteTime = t;
                } else if (WriterExceedsBy(t, m_lastRouteTime, m_config.m_routeIntervalMs)) {
                    m_lastRouteTime = t;
                    double distance = 0;
                    const TCoord* last = m_metadata.m_route.empty() ? nullptr : &m_metadata.m_route.back();
                    if (last)
                        pz::Math<double>::GetDistWGS84(last->second, last->first, lat, lon, distance);
                    if (!last || distance > m_config.m_routeMinDistanceM)
                        m_metadata.m_route.push_back(TCoord(lon, lat));
                }
                m_metadata.m_endPosition = TCoord(lon, lat);
            }
        }
    }

    if (record->GetType() == datatypes::DT_CameraFrame) {
        if (pz::shared_ptr<datatypes::ICameraFrame> frame = record->CastPtr<datatypes::ICameraFrame>()) {
            const datatypes::ICameraFrame::TCameraConfiguration configuration = frame->GetCameraConfiguration();
            if (!m_config.m_keepCameraImages) {
                pz::shared_ptr<datatypes::CameraFrame> bare = pz::make_shared<datatypes::CameraFrame>();
                if (bare) {
                    bare->SetAcquisitionTimestamp(t);
                    bare->SetRecordedTimestamp(nowMs);
                    bare->SetCameraConfiguration(configuration);
                    record = bare;
                }
            }
            UpdateMissingCameraInfo(configuration, t);
        }
    }

    m_cache.push_back(record);
    if (WriterExceedsBy(nowMs, m_lastFlushTime, kBatchIntervalMs))
        WriteCachedData(nowMs, kHoldBackMs);
}

void BinaryLogWriter::WriteCachedData(long nowMs, long holdBackMs)
{
    if (m_cache.empty())
        return;
    std::sort(m_cache.begin(), m_cache.end(), [](const pz::shared_ptr<datatypes::IData>& a, const pz::shared_ptr<datatypes::IData>& b) {
        return a->GetAcquisitionTimestamp() < b->GetAcquisitionTimestamp();
    });
    const long newest = m_cache.back()->GetAcquisitionTimestamp();

    // Every record of the batch reaches the file before an index entry names it.
    const long batchStart = m_sensorsFile.Tell();
    pz::vector<uint64> offsets;
    pz::vector<uint64> ends;
    size_t written = 0;
    bool failed = false;
    for (; written < m_cache.size(); ++written) {
        datatypes::IData& record = *m_cache[written];
        const long t = record.GetAcquisitionTimestamp();
        if (holdBackMs != 0 && static_cast<__int128>(t) + holdBackMs >= newest)
            break;
        const long offset = m_sensorsFile.Tell();
        m_scratch.SetSize(0);
        m_scratch.Write(static_cast<unsigned char>(record.GetType()));
        record.Serialize(m_scratch);
        const unsigned long size = static_cast<unsigned long>(m_scratch.GetSize());
        if (m_sensorsFile.Write(m_scratch.GetBuffer(), size) != size) {
            failed = true;
            break;
        }
        offsets.push_back(static_cast<uint64>(offset));
        ends.push_back(static_cast<uint64>(offset) + size);
    }
    if (failed || !m_sensorsFile.Flush()) {
        written = CutBackSensors(batchStart, ends);
        WriterWarn(PZ_FUNC_NAME, "Writing the sensors part failed; the records not written stay cached.");
    }

    m_lastFlushTime = nowMs;
    {
        pz::ThreadSyncLock guard(m_lock);
        for (size_t i = 0; i < written; ++i) {
            const datatypes::IData& record = *m_cache[i];
            const long t = record.GetAcquisitionTimestamp();
            if (record.GetType() == datatypes::DT_UserData)
                m_metadata.m_userDataOffsets.push_back(offsets[i]);
            if (WriterExceedsBy(t, m_lastIndexTime, kIndexIntervalMs)) {
                m_metadata.AddSensorOffset(t, offsets[i]);
                m_lastIndexTime = t;
            }
        }
    }
    WriteMetadata(m_metadata);
    if (written)
        m_cache.erase(m_cache.begin(), m_cache.begin() + written);
}

size_t BinaryLogWriter::CutBackSensors(long batchStart, const pz::vector<uint64>& ends)
{
    // The stream keeps the bytes the file refused and will not move until they are out: the
    // file is reopened and cut to its last whole record.
    m_sensorsFile.Close();
    const int64 onDisk = pz::Files::GetFileLength(m_sensorsPath.GetString());
    size_t whole = 0;
    while (whole < ends.size() && onDisk >= 0 && ends[whole] <= static_cast<uint64>(onDisk))
        ++whole;
    const long cut = whole ? static_cast<long>(ends[whole - 1]) : batchStart;
    if (m_sensorsFile.Open(m_sensorsPath.GetString(), pz::BinFile::eReadWrite, kSensorsBufferSize)) {
        m_sensorsFile.LockFile();
        if (!m_sensorsFile.SetSize(cut) || !m_sensorsFile.Flush())
            whole = 0;
    }
    return whole;
}

void BinaryLogWriter::EncodeMetadata(const TMetadata& metadata, pz::BinMem& stream)
{
    pz::ThreadSyncLock guard(m_lock);
    pz::KeyValEncoder encoder(stream);
    const TCameraInformation& camera = metadata.m_cameraInformation;

    pz::Variant::TList kinds;
    pz::Variant::TList descriptions;
    for (const TMetadata::TDataTypeEntry& type : metadata.m_dataTypes) {
        kinds.push_back(pz::Variant(static_cast<int64>(type.first)));
        // A kind listed twice carries the description of its first listing both times.
        const pz::StringW* description = &type.second;
        for (const TMetadata::TDataTypeEntry& earlier : metadata.m_dataTypes) {
            if (earlier.first == type.first) {
                description = &earlier.second;
                break;
            }
        }
        descriptions.push_back(pz::Variant(pz::StringA(*description)));
    }
    // The recording's own index and route grow with the trip: their encoded elements are kept.
    const bool own = &metadata == &m_metadata;
    const auto& index = metadata.m_sensorOffsets;
    const auto& route = metadata.m_route;
    pz::Variant::TList marks;
    for (const TSoundMark& mark : metadata.m_soundMarks) {
        pz::BinMem blob;
        const long offset = mark.m_offset;
        blob.Write(offset);
        blob.Write(mark.m_longitude);
        blob.Write(mark.m_latitude);
        marks.push_back(pz::Variant(std::move(blob)));
    }

    encoder.Encode(pz::StringA("LOG_VERSION"), pz::Variant(static_cast<double>(kWriterLogVersion)));
    encoder.Encode(pz::StringA("DEVICE_MODEL"), pz::Variant(metadata.m_deviceModel));
    encoder.Encode(pz::StringA("STORAGE"), pz::Variant(static_cast<int64>(metadata.m_storageType)));
    encoder.Encode(pz::StringA("START_TIMESTAMP"), pz::Variant(static_cast<int64>(metadata.m_startTimestamp)));
    encoder.Encode(pz::StringA("END_TIMESTAMP"), pz::Variant(static_cast<int64>(metadata.m_endTimestamp)));
    encoder.Encode(pz::StringA("START_POSITION"), pz::Variant(metadata.m_startPosition.first, metadata.m_startPosition.second));
    encoder.Encode(pz::StringA("END_POSITION"), pz::Variant(metadata.m_endPosition.first, metadata.m_endPosition.second));
    encoder.Encode(pz::StringA("DATA_SOURCE_DESCRIPTION"), pz::Variant(metadata.m_dataSourceDescription));
    encoder.Encode(pz::StringA("DATA_TYPES"), pz::Variant(std::move(kinds)));
    encoder.Encode(pz::StringA("DATA_TYPES_DESCRIPTIONS"), pz::Variant(std::move(descriptions)));
    EncodeGrowingList(
        "SENSOR_TIMESTAMPS", index.size(), [&](size_t i) { return pz::Variant(static_cast<int64>(index[i].first)); },
        own ? &m_encodedTimestamps.m_elements : nullptr, &m_encodedTimestamps.m_count, encoder, stream);
    EncodeGrowingList(
        "SENSOR_OFFSETS", index.size(), [&](size_t i) { return pz::Variant(static_cast<int64>(index[i].second)); },
        own ? &m_encodedOffsets.m_elements : nullptr, &m_encodedOffsets.m_count, encoder, stream);
    encoder.Encode(pz::StringA("UPLOADED"), pz::Variant(metadata.m_uploaded));
    encoder.Encode(pz::StringA("PROTECTED"), pz::Variant(metadata.m_protected));
    encoder.Encode(pz::StringA("USER_DATA_OFFSETS"), WriterIntList(metadata.m_userDataOffsets));
    EncodeGrowingList(
        "ROUTE", route.size(), [&](size_t i) { return pz::Variant(route[i].first, route[i].second); },
        own ? &m_encodedRoute.m_elements : nullptr, &m_encodedRoute.m_count, encoder, stream);
    encoder.Encode(pz::StringA("SOUND_MARKS"), pz::Variant(std::move(marks)));
    encoder.Encode(pz::StringA("FIRST_RECORDED_TIMESTAMP_MILLIS"), pz::Variant(static_cast<int64>(camera.m_firstRecordedTimestamp)));
    encoder.Encode(pz::StringA("HORIZONTAL_FOV"), pz::Variant(static_cast<double>(camera.m_horizontalFov)));
    encoder.Encode(pz::StringA("VERTICAL_FOV"), pz::Variant(static_cast<double>(camera.m_verticalFov)));
    encoder.Encode(pz::StringA("FRAME_WIDTH"), pz::Variant(static_cast<int64>(camera.m_frameWidth)));
    encoder.Encode(pz::StringA("FRAME_HEIGHT"), pz::Variant(static_cast<int64>(camera.m_frameHeight)));
    encoder.Encode(pz::StringA("FRAME_RATE"), pz::Variant(static_cast<double>(camera.m_frameRate)));
    encoder.Encode(pz::StringA("FOCAL_HORIZONTAL"), pz::Variant(static_cast<double>(camera.m_focalHorizontal)));
    encoder.Encode(pz::StringA("FOCAL_VERTICAL"), pz::Variant(static_cast<double>(camera.m_focalVertical)));
    encoder.Encode(pz::StringA("FOCAL_MINIMUM"), pz::Variant(static_cast<double>(camera.m_focalMinimum)));
    encoder.Encode(pz::StringA("PHYSICAL_SENSOR_WIDTH"), pz::Variant(static_cast<double>(camera.m_physicalSensorWidth)));
    encoder.Encode(pz::StringA("PHYSICAL_SENSOR_HEIGHT"), pz::Variant(static_cast<double>(camera.m_physicalSensorHeight)));
    encoder.Encode(pz::StringA("MIN_EXPOSURE"), pz::Variant(camera.m_minExposure));
    encoder.Encode(pz::StringA("MAX_EXPOSURE"), pz::Variant(camera.m_maxExposure));
    encoder.Encode(pz::StringA("MIN_ISO"), pz::Variant(camera.m_minIso));
    encoder.Encode(pz::StringA("MAX_ISO"), pz::Variant(camera.m_maxIso));
    encoder.Encode(pz::StringA("EXPOSURE_TARGET_OFFSET"), pz::Variant(camera.m_exposureTargetOffset));
    pz::Variant::TList keys;
    for (const auto& entry : metadata.m_userMetadata) {
        encoder.Encode(entry.first, pz::Variant(entry.second));
        keys.push_back(pz::Variant(entry.first));
    }
    encoder.Encode(pz::StringA("USER_METADATA_KEYS"), pz::Variant(std::move(keys)));
}

bool BinaryLogWriter::WriteMetadata(const TMetadata& metadata)
{
    // The length goes in front of the entries once they are encoded: the part is one write.
    pz::BinMem& encoded = m_metadataBytes;
    encoded.SetSize(0);
    const long placeholder = 0;
    encoded.Write(placeholder);
    EncodeMetadata(metadata, encoded);
    const long length = encoded.GetSize() - static_cast<long>(sizeof placeholder);
    std::memcpy(encoded.GetBuffer(), &length, sizeof length);
    // Written beside the part and renamed over it: the part is whole at every moment.
    const pz::StringW fresh = pz::StringW(pz::StringA::FormatString("%s.new", pz::StringA(m_metaPath).GetString()));
    pz::BinFile file;
    if (!file.Open(fresh.GetString(), pz::BinFile::eWrite))
        return false;
    const unsigned long size = static_cast<unsigned long>(encoded.GetSize());
    const bool written = file.Write(encoded.GetBuffer(), size) == size && file.Flush();
    file.Close();
    if (!written || !pz::Files::MoveFile(fresh.GetString(), m_metaPath.GetString(), true)) {
        pz::Files::DeleteFile(fresh.GetString());
        return false;
    }
    return true;
}

void BinaryLogWriter::FlushAll()
{
    {
        pz::ThreadSyncLock guard(m_lock);
        if (!m_metadata.m_userDataOffsets.empty())
            m_metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry(datatypes::DT_UserData, pz::StringW(u"UserData")));
        m_metadata.m_route.push_back(m_metadata.m_endPosition);
    }
    // A batch with nothing cached writes nothing: the metadata part must still take the end of
    // the route, the user data kind and what callers added since the last batch.
    if (m_cache.empty())
        WriteMetadata(m_metadata);
    else
        WriteCachedData(NowUtcMs(), 0);
    m_sensorsFile.Close();
    if (MeetsSaveConditions()) {
        if (!m_config.m_hasVideo) {
            CombineFiles(m_finalLogPath, m_metaPath, m_sensorsPath);
        } else if (CombineFiles(m_videoLogPath, m_metaPath, m_sensorsPath)) {
            pz::Files::MoveFile(m_videoLogPath.GetString(), m_finalLogPath.GetString(), true);
        }
    } else {
        pz::Files::DeleteFile(m_videoLogPath.GetString());
        pz::Files::DeleteFile(m_metaPath.GetString());
        pz::Files::DeleteFile(m_sensorsPath.GetString());
    }
}

bool BinaryLogWriter::MeetsSaveConditions() const
{
    pz::ThreadSyncLock guard(m_lock);
    const TCameraInformation& camera = m_metadata.m_cameraInformation;
    const long start = std::max<long>(m_metadata.m_startTimestamp, camera.m_firstRecordedTimestamp);
    if (static_cast<__int128>(m_metadata.m_endTimestamp) - start < static_cast<__int128>(m_config.m_minDurationMs) - 100) {
        WriterWarn(PZ_FUNC_NAME, "Log too short!");
        return false;
    }
    if (m_metadata.m_dataTypes.empty()) {
        WriterWarn(PZ_FUNC_NAME, "No data types available!");
        return false;
    }
    for (const TMetadata::TDataTypeEntry& type : m_metadata.m_dataTypes) {
        if (type.first == datatypes::DT_Position && (!m_metadata.HasStartPosition() || !m_metadata.HasEndPosition())) {
            WriterWarn(PZ_FUNC_NAME, "No start or end positions!");
            return false;
        }
        if (type.first == datatypes::DT_CameraFrame && (camera.m_frameWidth == 0 || camera.m_frameHeight == 0)) {
            WriterWarn(PZ_FUNC_NAME, "No camera information!");
            return false;
        }
    }
    return true;
}

bool BinaryLogWriter::CombineFiles(const pz::StringW& target, const pz::StringW& meta, const pz::StringW& sensors)
{
    // The parts are opened first: without them the target is not touched.
    pz::BinFile metaFile;
    pz::BinFile sensorsFile;
    if (!metaFile.Open(meta.GetString(), pz::BinFile::eRead) || !sensorsFile.Open(sensors.GetString(), pz::BinFile::eRead))
        return false;
    const bool existed = pz::Files::GetFileLength(target.GetString()) != -1;
    pz::BinFile targetFile;
    if (!targetFile.Open(target.GetString(), pz::BinFile::eAppend) || !targetFile.SeekEnd())
        return false;
    const long former = targetFile.Tell();
    const long metaSize = metaFile.GetSize();
    const long sensorsSize = sensorsFile.GetSize();
    bool ok = former >= 0 && metaSize >= 0 && sensorsSize >= 0;
    ok = ok && (metaSize == 0 || targetFile.CopyFrom(metaFile, 0, static_cast<unsigned long>(former), static_cast<unsigned long>(metaSize)));
    ok = ok && (sensorsSize == 0 || targetFile.CopyFrom(sensorsFile, 0, static_cast<unsigned long>(former + metaSize),
                                                        static_cast<unsigned long>(sensorsSize)));
    ok = ok && targetFile.SeekEnd() && targetFile.Tell() == former + metaSize + sensorsSize && targetFile.Write(former) && targetFile.Flush();
    metaFile.Close();
    sensorsFile.Close();
    if (!ok) {
        // A cut file would read as a recording without its end: the target goes back to what it was.
        // Reopened to cut: the stream keeps the bytes the file refused.
        targetFile.Close();
        if (existed) {
            pz::BinFile cut;
            if (cut.Open(target.GetString(), pz::BinFile::eReadWrite))
                cut.SetSize(former);
        } else {
            pz::Files::DeleteFile(target.GetString());
        }
        return false;
    }
    targetFile.Close();
    if (!pz::Files::DeleteFile(meta.GetString()))
        return false;
    return pz::Files::DeleteFile(sensors.GetString());
}

bool BinaryLogWriter::UpdateMetadata(const TMetadata& metadata, const pz::StringW& path)
{
    pz::BinMem encoded;
    EncodeMetadata(metadata, encoded);
    pz::BinFile file;
    uint64 offset = 0;
    uint64 length = 0;
    if (!OpenMetadataPart(path, file, offset, length))
        return false;
    if (length != static_cast<uint64>(encoded.GetSize())) {
        pz::LogHelper(pz::Log::eFatal, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Attempting to update metadata part of the log with one bigger or smaller. Not supported currupts the log.",
                  "EventSource", PZ_FUNC_NAME);
        return false;
    }
    const long encodedLength = encoded.GetSize();
    return file.Seek(static_cast<long>(offset), pz::Stream::eSeekStart) && file.Write(encodedLength) &&
           file.Write(encoded.GetBuffer(), static_cast<unsigned long>(encodedLength)) == static_cast<unsigned long>(encodedLength) &&
           file.Flush();
}

bool BinaryLogWriter::UpdateValueForKey(pz::StringA key, const pz::Variant& value, const pz::StringW& path)
{
    const pz::pair<int64, int64> range = BinaryLogReaderUtils::GetOffsetOfKey(key, path);
    if (range.first == -1 || range.second == -1)
        return false;
    // The entry is encoded first: one of another length would damage the entries after it.
    pz::BinMem entry;
    if (!pz::KeyValEncoder(entry).Encode(key, value) || entry.GetSize() != range.second - range.first)
        return false;
    pz::BinFile file;
    uint64 offset = 0;
    uint64 length = 0;
    if (!OpenMetadataPart(path, file, offset, length) || range.first < static_cast<int64>(offset + kWriterLengthSize) ||
        range.second > static_cast<int64>(offset + kWriterLengthSize + length) ||
        !file.Seek(static_cast<long>(range.first), pz::Stream::eSeekStart))
        return false;
    const unsigned long size = static_cast<unsigned long>(entry.GetSize());
    return file.Write(entry.GetBuffer(), size) == size && file.Flush() && file.Tell() == range.second;
}

bool BinaryLogWriter::OpenMetadataPart(const pz::StringW& path, pz::BinFile& file, uint64& offset, uint64& length)
{
    if (path.IsEmpty() || pz::Files::GetFileLength(path.GetString()) == -1 || !file.Open(path.GetString(), pz::BinFile::eReadWrite))
        return false;
    const long size = file.GetSize();
    if (size < kWriterLengthSize + kWriterTrailerSize || !file.Seek(-kWriterTrailerSize, pz::Stream::eSeekEnd) || !file.Read(offset))
        return false;
    // The part must lie whole before the trailer: a damaged trailer must not send a write over the
    // trailer or past the end.
    const uint64 room = static_cast<uint64>(size - kWriterLengthSize - kWriterTrailerSize);
    return offset <= room && file.Seek(static_cast<long>(offset), pz::Stream::eSeekStart) && file.Read(length) &&
           length <= room - offset;
}

void BinaryLogWriter::AppendSoundMark()
{
    pz::ThreadSyncLock guard(m_lock);
    if (!m_lastPosition)
        return;
    const long start = std::max<long>(m_metadata.m_startTimestamp, m_metadata.m_cameraInformation.m_firstRecordedTimestamp);
    TSoundMark mark;
    mark.m_offset = static_cast<long>(static_cast<uint64>(m_lastPosition->GetAcquisitionTimestamp()) - static_cast<uint64>(start));
    mark.m_longitude = m_lastPosition->GetLongitude();
    mark.m_latitude = m_lastPosition->GetLatitude();
    m_metadata.m_soundMarks.push_back(mark);
}

void BinaryLogWriter::AddUserMetadata(const pz::StringA& key, const void* data, long size)
{
    if (!data)
        return;
    pz::ThreadSyncLock guard(m_lock);
    if (m_metadata.m_userMetadata.find(key) != m_metadata.m_userMetadata.end())
        return;
    pz::BinMem bytes;
    if (size > 0)
        bytes.Write(data, static_cast<unsigned long>(size));
    m_metadata.m_userMetadata[key] = bytes;
}

void BinaryLogWriter::UpdateMissingCameraInfo(const datatypes::ICameraFrame::TCameraConfiguration& configuration, long timestamp)
{
    pz::ThreadSyncLock guard(m_lock);
    TCameraInformation& camera = m_metadata.m_cameraInformation;
    auto fill = [](auto& value, auto from) {
        if (value == 0)
            value = static_cast<std::remove_reference_t<decltype(value)>>(from);
    };
    fill(camera.m_firstRecordedTimestamp, timestamp);
    fill(camera.m_horizontalFov, configuration.horizontalFieldOfView);
    fill(camera.m_verticalFov, configuration.verticalFieldOfView);
    fill(camera.m_frameWidth, configuration.frameWidth);
    fill(camera.m_frameHeight, configuration.frameHeight);
    fill(camera.m_frameRate, configuration.frameRate);
    fill(camera.m_focalHorizontal, configuration.horizontalFocalLength);
    fill(camera.m_focalVertical, configuration.verticalFocalLength);
    fill(camera.m_focalMinimum, configuration.minimumFocalLength);
    fill(camera.m_physicalSensorWidth, configuration.physicalSensorWidth);
    fill(camera.m_physicalSensorHeight, configuration.physicalSensorHeight);
    fill(camera.m_minExposure, configuration.minimumExposure);
    fill(camera.m_maxExposure, configuration.maximumExposure);
    fill(camera.m_minIso, configuration.minimumISO);
    fill(camera.m_maxIso, configuration.maximumISO);
    fill(camera.m_exposureTargetOffset, configuration.exposureTargetOffset);
}

} // namespace datastorage
} // namespace esm
