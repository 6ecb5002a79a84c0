/*
 * Reads a binary recording: a metadata block, the sensor records behind it and an 8-byte trailer
 * holding the metadata's offset, with other content possibly in front. Init opens the file,
 * decodes the metadata and takes the position right after it as the start of the records, so these
 * steps must run in that order. GetNextData then walks the records through Bytes, a read-ahead
 * window, and goes by m_position, not by the file's own position. Seek, GetSensorData and
 * GetUserData set m_position and call GetNextData. Record offsets count from m_sensorsStart.
 */
#include <EventSource/DataStorage/BinaryLogReader.h>

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DataTypesFactory.h>
#include <Platform/KeyValue/KeyValDecoder.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace esm {
namespace datastorage {

namespace {

constexpr long kTrailerSize = 8;
constexpr long kLengthSize = 8;
// Records are read ahead this far.
constexpr uint64 kWindowSize = 64 * 1024;

// The value under key; an absent key is added as the integer 0 and read as that, so the map
// holds every key looked up.
const pz::Variant& Field(TMetadataMap& map, const char* key)
{
    const pz::StringA name(key);
    TMetadataMap::iterator it = map.find(name);
    if (it != map.end())
        return it->second;
    pz::Variant& added = map[name];
    added = pz::Variant(0);
    return added;
}

// The keys the fields are read from, in the order they are read.
enum TFieldKey : unsigned {
    // An enumerator is the index of its text in kFieldKeys, so both lists must change together and
    // in the same order. kFieldKeyCount stays last, as it sizes the arrays.
    kLogVersion, kDeviceModel, kStorage, kStartTimestamp, kEndTimestamp, kStartPosition, kEndPosition,
    kDataSourceDescription, kUploaded, kProtected, kFirstRecordedTimestampMillis, kHorizontalFov, kVerticalFov,
    kFrameWidth, kFrameHeight, kFrameRate, kFocalHorizontal, kFocalVertical, kFocalMinimum, kPhysicalSensorWidth,
    kPhysicalSensorHeight, kMinExposure, kMaxExposure, kMinIso, kMaxIso, kExposureTargetOffset, kDataTypes,
    kDataTypesDescriptions, kSensorTimestamps, kSensorOffsets, kUserDataOffsets, kRoute, kSoundMarks,
    kUserMetadataKeys, kFieldKeyCount,
};
constexpr const char* kFieldKeys[kFieldKeyCount] = {
    "LOG_VERSION", "DEVICE_MODEL", "STORAGE", "START_TIMESTAMP", "END_TIMESTAMP", "START_POSITION", "END_POSITION",
    "DATA_SOURCE_DESCRIPTION", "UPLOADED", "PROTECTED", "FIRST_RECORDED_TIMESTAMP_MILLIS", "HORIZONTAL_FOV",
    "VERTICAL_FOV", "FRAME_WIDTH", "FRAME_HEIGHT", "FRAME_RATE", "FOCAL_HORIZONTAL", "FOCAL_VERTICAL", "FOCAL_MINIMUM",
    "PHYSICAL_SENSOR_WIDTH", "PHYSICAL_SENSOR_HEIGHT", "MIN_EXPOSURE", "MAX_EXPOSURE", "MIN_ISO", "MAX_ISO",
    "EXPOSURE_TARGET_OFFSET", "DATA_TYPES", "DATA_TYPES_DESCRIPTIONS", "SENSOR_TIMESTAMPS", "SENSOR_OFFSETS",
    "USER_DATA_OFFSETS", "ROUTE", "SOUND_MARKS", "USER_METADATA_KEYS",
};

struct TFieldKeyLengths {
    std::size_t m_lengths[kFieldKeyCount];
    constexpr TFieldKeyLengths() : m_lengths()
    {
        for (unsigned k = 0; k < kFieldKeyCount; ++k)
            m_lengths[k] = std::char_traits<char>::length(kFieldKeys[k]);
    }
    constexpr std::size_t operator[](unsigned k) const { return m_lengths[k]; }
};
constexpr TFieldKeyLengths kFieldKeyLengths;

// The entries of the fields' keys, noted as they are decoded, so that reading a field costs no
// search of the map and no key string built for one.
class TFieldEntries {
public:
    // The empty parentheses set the pointers to null, which means not seen yet. Once set they
    // point into the map, so the map must outlive this object and keep its entries in place while
    // others are added.
    explicit TFieldEntries(TMetadataMap& map) : m_map(map), m_entries() {}
    // Keeps the entry when its key is one of the fields'.
    void Note(const TMetadataMap::iterator& entry)
    {
        const pz::StringA& name = entry->first;
        const std::size_t length = name.GetLength();
        for (unsigned k = 0; k < kFieldKeyCount; ++k) {
            // MIN_ISO and MAX_ISO are both 7 long, so the bytes decide between them; a key of
            // another length is passed over without comparing text.
            if (kFieldKeyLengths[k] == length && std::memcmp(kFieldKeys[k], name.GetString(), length) == 0) {
                m_entries[k] = &entry->second;
                return;
            }
        }
    }
    // The value under the key, which is added as the integer 0 when absent, as Field does.
    const pz::Variant& operator[](TFieldKey key) { return m_entries[key] ? *m_entries[key] : Field(m_map, kFieldKeys[key]); }

private:
    TMetadataMap& m_map;
    const pz::Variant* m_entries[kFieldKeyCount];
};

// A value that is not a two-number vector gives (0, 0). That includes an absent key, which is read
// as the integer 0.
TCoord DoublePair(const pz::Variant& value)
{
    if (value.GetType() != pz::Variant::vtVec2)
        return TCoord(0.0, 0.0);
    const double* xy = value.GetDoubles();
    return TCoord(xy[0], xy[1]);
}

// int64 offset, double longitude, double latitude from the blob's start; what is missing stays 0.
TSoundMark SoundMarkOf(const pz::BinMem* blob)
{
    TSoundMark mark;
    if (!blob || !blob->GetBuffer())
        return mark;
    const unsigned char* bytes = blob->GetBuffer();
    const long size = blob->GetSize();
    // A 20-byte blob yields the offset and the longitude but no latitude. memcpy is used since the
    // bytes need not be aligned for the target types.
    if (size >= 8)
        std::memcpy(&mark.m_offset, bytes, 8);
    if (size >= 16)
        std::memcpy(&mark.m_longitude, bytes + 8, 8);
    if (size >= 24)
        std::memcpy(&mark.m_latitude, bytes + 16, 8);
    return mark;
}

// n bytes at the stream's position, which then moves past them. A positional read of exactly
// those bytes: the trailer and the metadata block are read once each, where the stream's
// read-ahead would fill its window from the end of the file and ask once more past it.
bool ReadHere(pz::BinFile& file, void* dst, unsigned long n)
{
    const long at = file.Tell();
    return at >= 0 && file.ReadAt(static_cast<unsigned long>(at), dst, n) == n &&
           file.Seek(at + static_cast<long>(n), pz::Stream::eSeekStart);
}

bool SameKey(const pz::StringA& a, const pz::StringA& b)
{
    return a.GetLength() == b.GetLength() && std::memcmp(a.GetString(), b.GetString(), a.GetLength()) == 0;
}

void TakeCameraInformation(datatypes::IData& record, const TCameraInformation& camera)
{
    datatypes::ICameraFrame* frame = dynamic_cast<datatypes::ICameraFrame*>(&record);
    if (!frame)
        return;
    // The configuration is fetched, changed and set back as a whole, so fields not assigned here
    // keep the values the record had.
    datatypes::ICameraFrame::TCameraConfiguration configuration = frame->GetCameraConfiguration();
    configuration.horizontalFieldOfView = camera.m_horizontalFov;
    configuration.verticalFieldOfView = camera.m_verticalFov;
    configuration.frameWidth = camera.m_frameWidth;
    configuration.frameHeight = camera.m_frameHeight;
    configuration.frameRate = camera.m_frameRate;
    configuration.horizontalFocalLength = camera.m_focalHorizontal;
    configuration.verticalFocalLength = camera.m_focalVertical;
    configuration.minimumFocalLength = camera.m_focalMinimum;
    configuration.physicalSensorWidth = camera.m_physicalSensorWidth;
    configuration.physicalSensorHeight = camera.m_physicalSensorHeight;
    configuration.minimumExposure = camera.m_minExposure;
    configuration.maximumExposure = camera.m_maxExposure;
    configuration.minimumISO = camera.m_minIso;
    configuration.maximumISO = camera.m_maxIso;
    configuration.exposureTargetOffset = camera.m_exposureTargetOffset;
    frame->SetCameraConfiguration(configuration);
}

} // namespace

bool BinaryLogReaderUtils::OpenFile(const pz::StringW& path, pz::BinFile& file)
{
    // A missing file fails the open itself: asking for its length first would cost two more
    // look-ups of the path.
    return !path.IsEmpty() && file.Open(path.GetString(), pz::BinFile::eRead);
}

bool BinaryLogReaderUtils::SeekToMedataOffset(pz::BinFile& file, uint64& offset)
{
    if (!file.Seek(-kTrailerSize, pz::Stream::eSeekEnd) || !ReadHere(file, &offset, sizeof offset))
        return false;
    // The length field and the trailer must both lie in the file.
    const long size = file.GetSize();
    // The size is tested first so that the subtraction cannot go negative and wrap. In a file of
    // 1000 bytes the largest offset accepted is 984: the length field takes bytes 984 to 991 and
    // the trailer 992 to 999.
    if (size < kLengthSize + kTrailerSize || offset > static_cast<uint64>(size - kLengthSize - kTrailerSize))
        return false;
    return file.Seek(static_cast<long>(offset), pz::Stream::eSeekStart);
}

// Expects the file at the length field and leaves it at the first byte behind the block, which
// InitSensorsData takes as the start of the records.
bool BinaryLogReaderUtils::ReadMetadataStream(pz::BinFile& file, pz::BinMem& out)
{
    uint64 length = 0;
    if (!ReadHere(file, &length, sizeof length))
        return false;
    const long left = file.GetSize() - file.Tell();
    // Checked against what is left in the file before memory is sized, so a damaged length cannot
    // ask for a huge buffer.
    if (left < 0 || length > static_cast<uint64>(left))
        return false;
    if (!out.SetSize(static_cast<long>(length)))
        return false;
    if (length && !ReadHere(file, out.GetBuffer(), static_cast<unsigned long>(length)))
        return false;
    return out.SeekStart();
}

bool BinaryLogReaderUtils::ReadSensorsStream(pz::BinFile& file, pz::BinMem& out)
{
    const long start = file.Tell();
    const long end = file.GetSize() - kTrailerSize;
    if (start < 0 || end < start)
        return false;
    if (!out.SetSize(end - start))
        return false;
    if (end > start && file.Read(out.GetBuffer(), static_cast<unsigned long>(end - start)) != static_cast<unsigned long>(end - start))
        return false;
    return out.SeekStart();
}

// Decodes the pairs into the map first and fills the fields from it afterwards, so the order of
// keys in the block does not matter. Lists are appended to, so metadata should come in empty.
// Returns false when a required list is missing or two parallel lists differ in length; fields
// filled before that stay filled.
bool BinaryLogReaderUtils::DecodeMetadata(pz::BinMem& in, TMetadata& metadata)
{
    TMetadataMap& map = metadata.m_metadataMap;
    in.SeekStart();
    pz::KeyValDecoder decoder(in);
    TFieldEntries field(map);
    for (;;) {
        // As Decode, with the entry moved into the map rather than copied from the decoder's.
        pz::StringA key;
        pz::Variant value;
        // The loop has no other exit: the end of the block and a pair that cannot be decoded are
        // treated alike, and the pairs read so far are kept.
        if (!decoder._DecodeKey(key) || !decoder._DecodeValue(value))
            break;
        const pz::pair<TMetadataMap::iterator, bool> entry = map.emplace_unique(key, std::move(key), std::move(value));
        if (!entry.first._M_node)
            continue;
        // A key written again keeps its last value.
        if (!entry.second)
            entry.first->second = std::move(value);
        field.Note(entry.first);
    }

    // From here on, looking up an absent key adds it to the map as 0, so a scalar field missing
    // from the block does not make decoding fail.
    metadata.m_logVersion = field[kLogVersion].get<float>();
    metadata.m_deviceModel = field[kDeviceModel].get<pz::StringA>();
    metadata.m_storageType = static_cast<EStorageType>(field[kStorage].get<int>());
    metadata.m_startTimestamp = field[kStartTimestamp].get<long>();
    metadata.m_endTimestamp = field[kEndTimestamp].get<long>();
    metadata.m_startPosition = DoublePair(field[kStartPosition]);
    metadata.m_endPosition = DoublePair(field[kEndPosition]);
    metadata.m_dataSourceDescription = field[kDataSourceDescription].get<pz::StringA>();
    metadata.m_uploaded = field[kUploaded].get<bool>();
    metadata.m_protected = field[kProtected].get<bool>();
    TCameraInformation& camera = metadata.m_cameraInformation;
    camera.m_firstRecordedTimestamp = field[kFirstRecordedTimestampMillis].get<long>();
    camera.m_horizontalFov = field[kHorizontalFov].get<float>();
    camera.m_verticalFov = field[kVerticalFov].get<float>();
    camera.m_frameWidth = field[kFrameWidth].get<int>();
    camera.m_frameHeight = field[kFrameHeight].get<int>();
    camera.m_frameRate = field[kFrameRate].get<float>();
    camera.m_focalHorizontal = field[kFocalHorizontal].get<float>();
    camera.m_focalVertical = field[kFocalVertical].get<float>();
    camera.m_focalMinimum = field[kFocalMinimum].get<float>();
    camera.m_physicalSensorWidth = field[kPhysicalSensorWidth].get<float>();
    camera.m_physicalSensorHeight = field[kPhysicalSensorHeight].get<float>();
    camera.m_minExposure = field[kMinExposure].get<double>();
    camera.m_maxExposure = field[kMaxExposure].get<double>();
    camera.m_minIso = field[kMinIso].get<double>();
    camera.m_maxIso = field[kMaxIso].get<double>();
    camera.m_exposureTargetOffset = field[kExposureTargetOffset].get<double>();

    // Types and descriptions are parallel lists: entry i of one belongs to entry i of the other,
    // so unequal lengths are refused rather than paired in part.
    const pz::Variant::TList* types = field[kDataTypes].GetList();
    const pz::Variant::TList* descriptions = field[kDataTypesDescriptions].GetList();
    if (!types || !descriptions || types->size() != descriptions->size())
        return false;
    // Each vector is sized once for what its list holds.
    metadata.m_dataTypes.reserve(metadata.m_dataTypes.size() + types->size());
    for (size_t i = 0; i < types->size(); ++i)
        metadata.m_dataTypes.push_back(TMetadata::TDataTypeEntry((*types)[i].get<int>(),
                                                                 pz::StringW((*descriptions)[i].get<pz::StringA>())));

    const pz::Variant::TList* timestamps = field[kSensorTimestamps].GetList();
    const pz::Variant::TList* offsets = field[kSensorOffsets].GetList();
    if (!timestamps || !offsets || timestamps->size() != offsets->size())
        return false;
    metadata.m_sensorOffsets.reserve(metadata.m_sensorOffsets.size() + timestamps->size());
    for (size_t i = 0; i < timestamps->size(); ++i)
        metadata.AddSensorOffset((*timestamps)[i].get<long>(), (*offsets)[i].get<unsigned long>());

    if (const pz::Variant::TList* userData = field[kUserDataOffsets].GetList()) {
        metadata.m_userDataOffsets.reserve(metadata.m_userDataOffsets.size() + userData->size());
        for (const pz::Variant& offset : *userData)
            metadata.m_userDataOffsets.push_back(offset.get<unsigned long>());
    }

    const pz::Variant::TList* route = field[kRoute].GetList();
    // The route key must hold a list, though it may be empty; a point of the wrong type is kept as
    // (0, 0).
    if (!route)
        return false;
    metadata.m_route.reserve(metadata.m_route.size() + route->size());
    for (const pz::Variant& point : *route)
        metadata.m_route.push_back(DoublePair(point));

    if (const pz::Variant::TList* marks = field[kSoundMarks].GetList()) {
        for (const pz::Variant& mark : *marks) {
            // Only blobs carry a mark.
            if (mark.GetType() == pz::Variant::vtBlob)
                metadata.m_soundMarks.push_back(SoundMarkOf(mark.GetBlob()));
        }
    }

    // The list names further entries of the same map. Names that are absent or whose value is not
    // a blob are skipped, and find is used instead of Field so that looking does not add them.
    if (const pz::Variant::TList* keys = field[kUserMetadataKeys].GetList()) {
        for (const pz::Variant& key : *keys) {
            const pz::StringA name = key.get<pz::StringA>();
            TMetadataMap::const_iterator it = map.find(name);
            if (it == map.end() || it->second.GetType() != pz::Variant::vtBlob)
                continue;
            const pz::BinMem* blob = it->second.GetBlob();
            metadata.m_userMetadata[name] = blob ? *blob : pz::BinMem();
        }
    }
    return true;
}

bool BinaryLogReaderUtils::IsValidMetadataFile(const pz::StringW& path)
{
    pz::BinFile file;
    if (!OpenFile(path, file) || !file.SeekStart())
        return false;
    pz::BinMem block;
    if (!ReadMetadataStream(file, block))
        return false;
    TMetadata metadata;
    return DecodeMetadata(block, metadata);
}

// Returns where the key's pair begins in the file and the position just past its end, or (-1, -1)
// when a step fails or the key is absent. A key written twice is reported at its first place,
// while DecodeMetadata keeps the last value.
pz::pair<int64, int64> BinaryLogReaderUtils::GetOffsetOfKey(pz::StringA key, const pz::StringW& path)
{
    const pz::pair<int64, int64> none(-1, -1);
    pz::BinFile file;
    uint64 metadataOffset = 0;
    pz::BinMem block;
    if (!OpenFile(path, file) || !SeekToMedataOffset(file, metadataOffset) || !ReadMetadataStream(file, block))
        return none;
    pz::KeyValDecoder decoder(block);
    long start = 0;
    bool found = false;
    while (!found && decoder.Decode([&](const pz::StringA& entryKey, const pz::Variant&) { found = SameKey(entryKey, key); })) {
        // After a pair that is not the wanted one, the stream stands where the next pair begins,
        // so start is already right when the match comes.
        if (!found)
            start = block.Tell();
    }
    if (!found)
        return none;
    // Positions in block count from behind the length field: with the metadata at 500 the base is
    // 508, and a pair at 40 to 60 in the block gives (548, 568).
    const int64 base = static_cast<int64>(metadataOffset) + kLengthSize;
    return pz::pair<int64, int64>(base + start, base + block.Tell());
}

BinaryLogReader::BinaryLogReader() : m_sensorsStart(0), m_sensorsEnd(0), m_position(0), m_windowStart(0), m_windowLength(0) {}

BinaryLogReader::~BinaryLogReader()
{
    m_file.Close();
}

bool BinaryLogReader::Init(const pz::StringW& path, bool seekToMetadata)
{
    if (!BinaryLogReaderUtils::OpenFile(path, m_file))
        return false;
    // Read only, and nothing else writes a finished recording: a seek back may keep the window.
    m_file.SetFixedContent(true);
    // InitSensorsData relies on the file position InitMetadata leaves. On failure the positions
    // return to 0, so the reader acts as if it had no records.
    if (!InitMetadata(seekToMetadata) || !InitSensorsData()) {
        m_file.Close();
        m_sensorsStart = m_sensorsEnd = m_position = 0;
        return false;
    }
    // The open file's length: the content is fixed, so this asks the file system nothing more.
    m_metadata.m_logSize = static_cast<uint64>(m_file.GetSize());
    return true;
}

bool BinaryLogReader::InitMetadata(bool seekToMetadata)
{
    // Cleared first because DecodeMetadata appends to the lists, and a second Init would otherwise
    // mix two files.
    m_metadata = TMetadata();
    uint64 offset = 0;
    if (seekToMetadata ? !BinaryLogReaderUtils::SeekToMedataOffset(m_file, offset) : !m_file.SeekStart())
        return false;
    pz::BinMem block;
    if (!BinaryLogReaderUtils::ReadMetadataStream(m_file, block))
        return false;
    return BinaryLogReaderUtils::DecodeMetadata(block, m_metadata);
}

bool BinaryLogReader::InitSensorsData()
{
    const long start = m_file.Tell();
    const long size = m_file.GetSize();
    m_windowStart = m_windowLength = 0;
    if (start < 0 || size < kTrailerSize)
        return false;
    m_sensorsStart = m_position = start;
    // If the metadata reaches into the last 8 bytes, the end lies before the start and there are
    // no records to read.
    m_sensorsEnd = size - kTrailerSize;
    return m_file.Seek(start, pz::Stream::eSeekStart);
}

void BinaryLogReader::SetPosition(int64 position)
{
    m_position = position;
}

void BinaryLogReader::EndOfRecords()
{
    SetPosition(m_sensorsEnd);
}

// Gives n bytes from a file position, or null. The pointer is good until the next call, which may
// refill or resize the window. position must not lie past m_sensorsEnd, or left would wrap to a
// huge value.
const unsigned char* BinaryLogReader::Bytes(int64 position, uint64 n)
{
    // With a window of 65536 bytes from position 1000, a request for 1000 bytes at 66000 needs the
    // window to reach 65000 + 1000 = 66000 bytes, so it is refilled from 66000 on.
    if (position >= m_windowStart && static_cast<uint64>(position - m_windowStart) + n <= static_cast<uint64>(m_windowLength))
        return m_window.data() + (position - m_windowStart);
    // Read ahead from position, up to the end of the records.
    const uint64 left = static_cast<uint64>(m_sensorsEnd - position);
    // A request larger than the window size is read whole, so a long record still comes back in
    // one piece.
    uint64 want = n > kWindowSize ? n : kWindowSize;
    if (want > left)
        want = left;
    if (want < n)
        return nullptr;
    if (m_window.size() < want) {
        m_window.resize(static_cast<size_t>(want));
        if (m_window.size() < want)
            return nullptr;
    }
    const unsigned long got = m_file.ReadAt(static_cast<unsigned long>(position), m_window.data(), static_cast<unsigned long>(want));
    m_windowStart = position;
    m_windowLength = static_cast<int64>(got);
    return got >= n ? m_window.data() : nullptr;
}

// A record is a kind byte and two blocks, both led by their length. Null means that the records
// are over, that the kind byte could not be read (position unchanged), that the kind is unknown
// (position one byte further) or that the record is broken (position at the end).
pz::shared_ptr<datatypes::IData> BinaryLogReader::GetNextData()
{
    if (m_position >= m_sensorsEnd)
        return pz::shared_ptr<datatypes::IData>();
    const unsigned char* kind = Bytes(m_position, 1);
    if (!kind)
        return pz::shared_ptr<datatypes::IData>();
    const datatypes::EDataType type = static_cast<datatypes::EDataType>(*kind);
    pz::shared_ptr<datatypes::IData> record = datatypes::DataTypesFactory::CreateDataPtr(type);
    if (!record) {
        m_position += 1;
        return record;
    }
    // Each block: int64 length, then that many bytes. Neither may reach past the records, and
    // both are checked before anything is read or sized for them.
    const int64 body = m_position + 1;
    const int64 left = m_sensorsEnd - body;
    int64 first = 0;
    int64 second = 0;
    const unsigned char* bytes = nullptr;
    if (left >= 2 * kLengthSize && (bytes = Bytes(body, kLengthSize)) != nullptr) {
        std::memcpy(&first, bytes, kLengthSize);
        // With 100 bytes left, first may be at most 84, as the two length fields take 16. If first
        // is 60, second may be at most 24. Subtracting from left, instead of adding up the
        // lengths, keeps huge values from overflowing.
        if (first >= 0 && first <= left - 2 * kLengthSize &&
            (bytes = Bytes(body + kLengthSize + first, kLengthSize)) != nullptr) {
            std::memcpy(&second, bytes, kLengthSize);
            if (second < 0 || second > left - 2 * kLengthSize - first)
                bytes = nullptr;
        } else {
            bytes = nullptr;
        }
    }
    const uint64 size = bytes ? static_cast<uint64>(2 * kLengthSize + first + second) : 0;
    // Reading the second length may have moved the window, so the whole body is asked for again to
    // have it in one piece.
    if (!bytes || (bytes = Bytes(body, size)) == nullptr ||
        !m_record.Open(const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size), false)) {
        // Without usable lengths the start of the next record is unknown, so the walk ends here
        // until the position is set anew.
        EndOfRecords();
        return pz::shared_ptr<datatypes::IData>();
    }
    record->Deserialize(m_record, m_decoderFactory.GetBaseDataDecoder(), m_decoderFactory.GetInstanceDecoder(type));
    // The camera values come from the metadata and replace what the record itself held in those
    // fields.
    if (type == datatypes::DT_CameraFrame)
        TakeCameraInformation(*record, m_metadata.m_cameraInformation);
    m_position = body + static_cast<int64>(size);
    return record;
}

// Places the position at a record whose time is not before timestamp, scanning from the offset the
// metadata gives. The scan stops at the first such record that comes no closer than the best so
// far, so it counts on times being roughly in order. For 100 and the times 90, 105, 102, 102 it
// skips 90, takes 105, then 102, and stops at the second 102.
bool BinaryLogReader::Seek(int64 timestamp)
{
    const uint64 offset = m_metadata.GetSensorOffset(timestamp);
    if (m_sensorsStart >= m_sensorsEnd || offset >= static_cast<uint64>(m_sensorsEnd - m_sensorsStart)) {
        EndOfRecords();
        return false;
    }
    SetPosition(m_sensorsStart + static_cast<int64>(offset));
    bool found = false;
    uint64 best = 0;
    int64 bestOffset = 0;
    for (;;) {
        const int64 at = m_position;
        pz::shared_ptr<datatypes::IData> record = GetNextData();
        if (!record)
            break;
        const int64 time = record->GetAcquisitionTimestamp();
        if (time < timestamp)
            continue;
        // Unsigned: times from a file may lie at opposite ends of the range.
        const uint64 difference = static_cast<uint64>(time) - static_cast<uint64>(timestamp);
        if (found && difference >= best)
            break;
        found = true;
        best = difference;
        bestOffset = at;
    }
    if (!found)
        return false;
    SetPosition(bestOffset);
    return true;
}

// Reads from the first record on and appends to out, which is not cleared; the position stays
// where reading ended.
bool BinaryLogReader::GetSensorData(pz::vector<pz::shared_ptr<datatypes::IData>>& out)
{
    SetPosition(m_sensorsStart);
    while (HasNext()) {
        const int64 at = m_position;
        pz::shared_ptr<datatypes::IData> record = GetNextData();
        // Null with a changed position is an unknown kind or the end, and HasNext decides whether
        // to go on. With the position unchanged, the loop would never finish.
        if (record)
            out.push_back(record);
        else if (m_position == at)
            break;
    }
    return true;
}

// offset counts from the start of the records. The former position is restored even if the read
// fails, so this can be called in the middle of a walk.
pz::shared_ptr<datatypes::IUserData> BinaryLogReader::GetUserData(uint64 offset)
{
    const int64 saved = m_position;
    pz::shared_ptr<datatypes::IData> record;
    if (m_sensorsStart < m_sensorsEnd && offset < static_cast<uint64>(m_sensorsEnd - m_sensorsStart)) {
        SetPosition(m_sensorsStart + static_cast<int64>(offset));
        record = GetNextData();
    }
    SetPosition(saved);
    return record ? record->CastPtr<datatypes::IUserData>() : pz::shared_ptr<datatypes::IUserData>();
}

} // namespace datastorage
} // namespace esm
