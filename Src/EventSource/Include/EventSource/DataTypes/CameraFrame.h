#pragma once
// A camera frame (kind 12): one image of the device camera with the camera's configuration at
// that moment; and an audio frame (kind 19), which carries a sample by reference and has no
// binary content. Only the frame's own exposure and ISO, and its image, are in the kind block;
// the rest of the configuration goes to the recording's camera metadata.
//
//   camera:  03 | 09 exposure (double) | 11 ISO (double) | 1A count image block (with an image) | 04
//   image block (little-endian):  format (u8) | width (u32) | height (u32) | N (u64) | N pixel bytes
//   audio:   03 | 04
#include <EventSource/DataTypes/AbstractData.h>
#include <EventSource/DataTypes/ImageData.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <Platform/IO/MemStream.h>

namespace esm {
namespace datatypes {

using DataPtr = pz::shared_ptr<IData>;

class ICameraFrame : public AbstractData, public OfType<DT_CameraFrame> {
public:
    struct TCameraConfiguration {
        double horizontalFieldOfView = 0;
        double verticalFieldOfView = 0;
        int32 frameWidth = 0;
        int32 frameHeight = 0;
        double frameRate = 0;
        EOrientationType orientation = OT_Unknown;
        float horizontalFocalLength = 0;
        float verticalFocalLength = 0;
        float minimumFocalLength = 0;
        float physicalSensorWidth = 0;
        float physicalSensorHeight = 0;
        double minimumExposure = 0;
        double maximumExposure = 0;
        double minimumISO = 0;
        double maximumISO = 0;
        double exposureTargetOffset = 0;
        // Of this frame.
        double exposure = 0;
        double ISO = 0;
    };

    virtual const TCameraConfiguration& GetCameraConfiguration() const = 0;
    virtual void SetCameraConfiguration(const TCameraConfiguration& configuration) = 0;
    virtual pz::shared_ptr<IImageData> GetImage() const = 0;
    // A new frame with the image turned clockwise by 90 or 180 degrees; empty when it cannot be made.
    virtual DataPtr ProduceRotated(int angle) const = 0;

protected:
    using AbstractData::AbstractData;
};

class CameraFrame : public ICameraFrame {
public:
    CameraFrame();
    // The configuration copied, the image shared.
    CameraFrame(long timestamp, const TCameraConfiguration& configuration, pz::shared_ptr<IImageData> image);
    ~CameraFrame() override;

    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;
    // Makes the image of the received bytes, which stay in the frame. A damaged image block
    // leaves the frame without image.
    bool end() override;

    const TCameraConfiguration& GetCameraConfiguration() const override { return m_configuration; }
    void SetCameraConfiguration(const TCameraConfiguration& configuration) override { m_configuration = configuration; }
    pz::shared_ptr<IImageData> GetImage() const override { return m_image; }
    // Formats 7, 8 and 9 only. Width and height stay as they are for the quarter turn, in the
    // metadata and in the configuration.
    DataPtr ProduceRotated(int angle) const override;

    void SetImage(pz::shared_ptr<IImageData> image) { m_image = image; }
    void SetAcquisitionTimestamp(long timestamp);

    // Frames are never equal, not even to themselves.
    bool operator==(const CameraFrame&) const { return false; }

private:
    TCameraConfiguration m_configuration;
    pz::shared_ptr<IImageData> m_image;
    pz::BinMem m_received;
};

// Declared for the frames that carry it; no implementation exists.
class IAudioData {
public:
    virtual ~IAudioData() = default;
};

class IAudioFrame : public AbstractData, public OfType<DT_AudioFrame> {
public:
    virtual pz::shared_ptr<IAudioData> GetAudio() const = 0;
    virtual void SetAudio(pz::shared_ptr<IAudioData> audio) = 0;

protected:
    using AbstractData::AbstractData;
};

class AudioFrame : public IAudioFrame {
public:
    AudioFrame();
    AudioFrame(long timestamp, pz::shared_ptr<IAudioData> audio);
    ~AudioFrame() override;

    // Nothing to write or read.
    bool encode(pz::StructEncoder& encoder) override;
    bool map(pz::StructDecoder& decoder) override;

    pz::shared_ptr<IAudioData> GetAudio() const override { return m_audio; }
    void SetAudio(pz::shared_ptr<IAudioData> audio) override { m_audio = audio; }
    void SetAcquisitionTimestamp(long timestamp);

    bool operator==(const AudioFrame&) const { return false; }

private:
    pz::shared_ptr<IAudioData> m_audio;
};

} // namespace datatypes
} // namespace esm
