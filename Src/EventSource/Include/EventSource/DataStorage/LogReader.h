#pragma once
// Playback of the engine's own recordings ("xq", or a video container with a recording
// appended): the records come back in file order, consecutive records of one acquisition
// timestamp forming one data set. With a video decoder in place the decoded pictures are merged
// in as camera frames; the system has no decoder, so its readers play the sensor records alone.
#include <EventSource/DataStorage/BinaryLogReader.h>
#include <EventSource/DataStorage/ILogReader.h>
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/MediaDecoder.h>

namespace esm {
namespace datastorage {

class LogReader : public ILogReader {
public:
    // context is kept and not used.
    explicit LogReader(void* context);
    ~LogReader() override;

    // False when the recording cannot be read, and for a video container whose recording holds
    // camera frames.
    bool Init(const pz::StringW& path) override;
    TMetadata* GetMetadata() override { return &m_metadata; }
    // offsetMs from GetStartTimestampInMillis(). A failed seek keeps the waiting record.
    bool Seek(int64 offsetMs) override;
    // Empty at the end, and when the next record cannot be read or is of an unknown kind.
    pz::shared_ptr<DataSet> ReadNextDataSet() override;
    uint64 GetUserDataCount() const override;
    pz::shared_ptr<datatypes::IUserData> GetUserData(uint64 index) override;
    pz::StringW GetPath() const override { return m_path; }

    // The next picture of the video decoder as a camera frame with the last recorded frame's
    // configuration; empty without decoder, template or picture.
    pz::shared_ptr<datatypes::CameraFrame> DecodeNextVideoFrame();
    // There is no video decoder to set up: false, nothing done.
    bool InitializeVideoDecoder(const pz::StringW& path);

protected:
    pz::shared_ptr<DataSet> ReadSensorDataSet();
    pz::shared_ptr<DataSet> ReadVideoDataSet();

    TMetadata m_metadata;
    pz::shared_ptr<decoder::IVideoDecoder> m_videoDecoder;
    pz::shared_ptr<decoder::IAudioDecoder> m_audioDecoder;
    void* m_context;
    BinaryLogReader m_binaryReader;
    pz::shared_ptr<datatypes::IData> m_nextRecord;
    pz::shared_ptr<datatypes::CameraFrame> m_nextVideoFrame;
    pz::shared_ptr<datatypes::CameraFrame> m_cameraTemplate;
    pz::StringW m_path;
};

} // namespace datastorage
} // namespace esm
