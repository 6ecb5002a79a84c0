#include <EventSource/DataStorage/LogReader.h>

#include <Platform/IO/FileUtils.h>

#include <cstdint>

namespace esm {
namespace datastorage {

namespace {

// a + b, held at the ends of the range: times and offsets come from files and callers.
int64 Sum(int64 a, int64 b)
{
    int64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// later - earlier for later > earlier, held at the top of the range.
int64 Later(int64 later, int64 earlier)
{
    int64 difference = 0;
    return __builtin_sub_overflow(later, earlier, &difference) ? INT64_MAX : difference;
}

bool IsVideoContainer(const pz::StringW& path)
{
    const pz::StringW type(pz::Files::GetFileType(path.GetString()));
    return type.Compare(u"mp4") == 0 || type.Compare(u"mov") == 0 || type.Compare(u"avi") == 0;
}

datatypes::EOrientationType OrientationOfRotation(int32 degrees)
{
    switch (degrees) {
    case 0:
    case -360:
        return datatypes::OT_QuarterTurn;
    case 90:
    case -270:
        return datatypes::OT_NoRotation;
    case 180:
    case -180:
        return datatypes::OT_ThreeQuarterTurn;
    case 270:
    case -90:
        return datatypes::OT_HalfTurn;
    default:
        return datatypes::OT_Unknown;
    }
}

pz::shared_ptr<datatypes::CameraFrame> AsCameraFrame(const pz::shared_ptr<datatypes::IData>& record)
{
    if (!record || record->GetType() != datatypes::DT_CameraFrame)
        return pz::shared_ptr<datatypes::CameraFrame>();
    datatypes::CameraFrame* frame = dynamic_cast<datatypes::CameraFrame*>(record.get());
    return frame ? pz::shared_ptr<datatypes::CameraFrame>(record, frame) : pz::shared_ptr<datatypes::CameraFrame>();
}

} // namespace

LogReader::LogReader(void* context) : m_context(context) {}

LogReader::~LogReader() = default;

bool LogReader::Init(const pz::StringW& path)
{
    m_path = path;
    if (!m_binaryReader.Init(path, true))
        return false;
    m_metadata = *m_binaryReader.GetMetadata();
    // The video of a container is not decoded: only a recording without camera frames plays.
    if (IsVideoContainer(path))
        return m_metadata.m_cameraInformation.m_firstRecordedTimestamp <= 0;
    return true;
}

bool LogReader::Seek(int64 offsetMs)
{
    const int64 start = m_metadata.GetStartTimestampInMillis();
    if (!m_binaryReader.Seek(Sum(start, offsetMs)))
        return false;
    m_nextRecord.reset();
    if (!m_videoDecoder)
        return true;
    m_cameraTemplate.reset();
    m_nextVideoFrame.reset();
    // The video starts with the first camera frame; a recording that starts later is that much
    // further into it.
    const int64 firstCamera = m_metadata.m_cameraInformation.m_firstRecordedTimestamp;
    const int64 videoOffset = m_metadata.m_startTimestamp > firstCamera
                                  ? Sum(offsetMs, Later(m_metadata.m_startTimestamp, firstCamera))
                                  : offsetMs;
    if (m_audioDecoder)
        m_audioDecoder->SeekTo(videoOffset);
    return m_videoDecoder->SeekTo(videoOffset);
}

pz::shared_ptr<DataSet> LogReader::ReadNextDataSet()
{
    return m_videoDecoder ? ReadVideoDataSet() : ReadSensorDataSet();
}

pz::shared_ptr<DataSet> LogReader::ReadSensorDataSet()
{
    if (!m_nextRecord) {
        if (!m_binaryReader.HasNext())
            return pz::shared_ptr<DataSet>();
        m_nextRecord = m_binaryReader.GetNextData();
        if (!m_nextRecord)
            return pz::shared_ptr<DataSet>();
    }
    pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
    if (!set)
        return set;
    set->m_timestamp = m_nextRecord->GetAcquisitionTimestamp();
    do {
        set->m_data.push_back(m_nextRecord);
        m_nextRecord = m_binaryReader.GetNextData();
    } while (m_nextRecord && m_nextRecord->GetAcquisitionTimestamp() == set->m_timestamp);
    return set;
}

pz::shared_ptr<DataSet> LogReader::ReadVideoDataSet()
{
    // Playback starts at the first camera-frame record, whose configuration the pictures take.
    while (!m_cameraTemplate) {
        pz::shared_ptr<datatypes::IData> record = m_nextRecord ? m_nextRecord : m_binaryReader.GetNextData();
        m_nextRecord.reset();
        if (!record)
            return pz::shared_ptr<DataSet>();
        m_cameraTemplate = AsCameraFrame(record);
        if (m_cameraTemplate) {
            m_nextVideoFrame = DecodeNextVideoFrame();
            m_nextRecord = m_binaryReader.GetNextData();
        }
    }
    // Ends with whichever stream ends first.
    if (!m_nextRecord || !m_nextVideoFrame)
        return pz::shared_ptr<DataSet>();
    pz::shared_ptr<DataSet> set = pz::make_shared<DataSet>();
    if (!set)
        return set;
    const int64 frameTime = m_nextVideoFrame->GetAcquisitionTimestamp();
    const int64 recordTime = m_nextRecord->GetAcquisitionTimestamp();
    set->m_timestamp = frameTime < recordTime ? frameTime : recordTime;
    if (frameTime == set->m_timestamp) {
        set->m_data.push_back(m_nextVideoFrame);
        m_nextVideoFrame = DecodeNextVideoFrame();
    }
    while (m_nextRecord && m_nextRecord->GetAcquisitionTimestamp() == set->m_timestamp) {
        // Recorded frames only carry the configuration of the pictures that follow.
        if (pz::shared_ptr<datatypes::CameraFrame> frame = AsCameraFrame(m_nextRecord))
            m_cameraTemplate = frame;
        else
            set->m_data.push_back(m_nextRecord);
        m_nextRecord = m_binaryReader.GetNextData();
    }
    return set;
}

uint64 LogReader::GetUserDataCount() const
{
    return m_binaryReader.GetMetadata()->m_userDataOffsets.size();
}

pz::shared_ptr<datatypes::IUserData> LogReader::GetUserData(uint64 index)
{
    if (index >= GetUserDataCount())
        return pz::shared_ptr<datatypes::IUserData>();
    return m_binaryReader.GetUserData(m_binaryReader.GetMetadata()->m_userDataOffsets[index]);
}

pz::shared_ptr<datatypes::CameraFrame> LogReader::DecodeNextVideoFrame()
{
    if (!m_cameraTemplate || !m_videoDecoder)
        return pz::shared_ptr<datatypes::CameraFrame>();
    pz::shared_ptr<datatypes::IImageData> image = m_videoDecoder->GetNextImage();
    if (!image)
        return pz::shared_ptr<datatypes::CameraFrame>();
    int32 width = 0;
    int32 height = 0;
    int32 rotation = 0;
    m_videoDecoder->GetFrameFormat(width, height, rotation);
    const int64 timestamp = Sum(m_metadata.m_cameraInformation.m_firstRecordedTimestamp, m_videoDecoder->GetOffsetInMillis());
    datatypes::ICameraFrame::TCameraConfiguration configuration = m_cameraTemplate->GetCameraConfiguration();
    configuration.frameWidth = width;
    configuration.frameHeight = height;
    configuration.orientation = OrientationOfRotation(rotation);
    pz::shared_ptr<datatypes::CameraFrame> frame = pz::make_shared<datatypes::CameraFrame>();
    if (!frame)
        return frame;
    frame->SetImage(image);
    frame->SetAcquisitionTimestamp(timestamp);
    frame->SetRecordedTimestamp(timestamp);
    frame->SetCameraConfiguration(configuration);
    return frame;
}

bool LogReader::InitializeVideoDecoder(const pz::StringW&)
{
    return false;
}

} // namespace datastorage
} // namespace esm
