/*
 * Stores camera frames with their exposure settings, writes and reads them as record fields, and
 * produces rotated copies. The image travels as one length-delimited field, a fixed head followed
 * by the pixels. On reading, map only collects that field's bytes in m_received; end, which must
 * run after the fields are decoded, builds the image from them. Audio frames share the file but
 * write no fields of their own.
 */
#include <EventSource/DataTypes/CameraFrame.h>

#include "ByteRunValue.h"
#include "FrameRotation.h"
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <cstring>

namespace esm {
namespace datatypes {

namespace {

// One byte of pixel format, four each of width and height, eight of pixel count: 1 + 4 + 4 + 8 =
// 17.
constexpr unsigned long kImageHeadSize = 17;

// Shifting makes the stored order independent of the host's: 640 in four bytes is 80 02 00 00 in
// hex. GetLittleEndian undoes it by starting from the highest byte.
void PutLittleEndian(unsigned char* at, uint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}
uint64 GetLittleEndian(const unsigned char* at, int bytes)
{
    uint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// The image of a whole image block, or empty when the block is damaged or its pixels cannot be had.
pz::shared_ptr<IImageData> ImageOfBlock(const unsigned char* block, unsigned long size)
{
    if (size < kImageHeadSize)
        return pz::shared_ptr<IImageData>();
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<EPixelFormat>(block[0]);
    // Going through uint32 drops the upper half, then restores the sign of the 32-bit value.
    metadata.width = static_cast<int32>(static_cast<uint32>(GetLittleEndian(block + 1, 4)));
    metadata.height = static_cast<int32>(static_cast<uint32>(GetLittleEndian(block + 5, 4)));
    // The count comes from the recording: never beyond the bytes the block holds.
    const uint64 count = GetLittleEndian(block + 9, 8);
    // The subtraction cannot wrap because size was checked against the head above. Adding the head
    // to count instead could overflow on a damaged count and pass the test.
    if (count > size - kImageHeadSize)
        return pz::shared_ptr<IImageData>();
    pz::shared_ptr<ISystemBuffer> buffer;
    // A block without pixels is valid: it gives an image with its metadata and an empty buffer.
    if (count == 0) {
        buffer = ISystemBuffer::Produce();
    } else {
        buffer = ISystemBuffer::Produce(static_cast<unsigned long>(count));
        const TBufferView pixels = buffer ? buffer->GetBuffer() : TBufferView();
        if (!pixels.first)
            return pz::shared_ptr<IImageData>();
        std::memcpy(const_cast<void*>(pixels.first), block + kImageHeadSize, static_cast<std::size_t>(count));
    }
    if (!buffer)
        return pz::shared_ptr<IImageData>();
    return IImageData::Produce(metadata, buffer);
}

} // namespace

CameraFrame::CameraFrame() : ICameraFrame(DT_CameraFrame, 0) {}

CameraFrame::CameraFrame(long timestamp, const TCameraConfiguration& configuration, pz::shared_ptr<IImageData> image)
    : ICameraFrame(DT_CameraFrame, timestamp), m_configuration(configuration), m_image(image)
{
}

CameraFrame::~CameraFrame() = default;

void CameraFrame::SetAcquisitionTimestamp(long timestamp)
{
    static_cast<BaseData&>(*m_baseData).SetAcquisitionTimestamp(timestamp);
}

// Without an image, field 3 is left out and only the settings are written.
bool CameraFrame::encode(pz::StructEncoder& encoder)
{
    encoder.encode(1, m_configuration.exposure);
    const bool written = encoder.encode(2, m_configuration.ISO);
    if (!m_image)
        return written;
    const IImageData::Metadata& metadata = m_image->GetMetadata();
    const pz::shared_ptr<ISystemBuffer> buffer = m_image->GetBuffer();
    TBufferView pixels = buffer ? buffer->GetBuffer() : TBufferView(nullptr, 0);
    // A null pointer must not go with a nonzero size: the size is stored in the head and also
    // tells the encoder how many bytes to copy.
    if (!pixels.first)
        pixels.second = 0;
    unsigned char head[kImageHeadSize];
    head[0] = static_cast<unsigned char>(metadata.pixelFormat);
    PutLittleEndian(head + 1, static_cast<uint32>(metadata.width), 4);
    PutLittleEndian(head + 5, static_cast<uint32>(metadata.height), 4);
    PutLittleEndian(head + 9, pixels.second, 8);
    // Straight from the buffer into the encoder's windows.
    TByteRun block;
    // The run only points at head and at the pixels, so both must live until encode returns; the
    // local buffer pointer keeps the pixels alive.
    block.head = head;
    block.headSize = kImageHeadSize;
    block.run = pixels.first;
    block.runSize = pixels.second;
    return encoder.encode(3, block);
}

bool CameraFrame::map(pz::StructDecoder& decoder)
{
    decoder.add(1, m_configuration.exposure);
    decoder.add(2, m_configuration.ISO);
    decoder.add(3, m_received);
    return true;
}

bool CameraFrame::end()
{
    m_received.SeekStart();
    // With no image bytes received, m_image stays as it was. A damaged block replaces it with
    // null.
    if (m_received.GetSize() > 0)
        m_image = ImageOfBlock(m_received.GetBuffer(), static_cast<unsigned long>(m_received.GetSize()));
    return true;
}

// Returns a new frame with the same timestamp and settings, leaving this one unchanged. Null is
// the answer for an angle other than 90 or 180, a missing image, an unsupported pixel format or
// buffers too small for the rotation.
DataPtr CameraFrame::ProduceRotated(int angle) const
{
    if ((angle != 90 && angle != 180) || !m_image)
        return DataPtr();
    const IImageData::Metadata& metadata = m_image->GetMetadata();
    if (metadata.pixelFormat != 7 && metadata.pixelFormat != 8 && metadata.pixelFormat != 9)
        return DataPtr();
    const pz::shared_ptr<ISystemBuffer> source = m_image->GetBuffer();
    if (!source || !source->GetDirectBuffer())
        return DataPtr();
    const TBufferView from = source->GetBuffer();
    // Negative sizes must be refused before the casts below, which would turn them into huge
    // unsigned values.
    if (!from.first || metadata.width < 0 || metadata.height < 0)
        return DataPtr();
    const FrameRotation rotation(angle, static_cast<uint64>(metadata.width), static_cast<uint64>(metadata.height));
    // Width and height come from the recording or the producer: the walk must fit both buffers.
    if (rotation.ReadBytes() > source->GetSize() || rotation.ReadBytes() > from.second)
        return DataPtr();
    // The target is as large as the source, and what the rotation writes is checked against it
    // before Run, since Run gets bare pointers without sizes.
    const pz::shared_ptr<ISystemBuffer> target = ISystemBuffer::Produce(source->GetSize());
    const TBufferView to = target ? target->GetBuffer() : TBufferView();
    if (!to.first || rotation.WrittenBytes() > to.second)
        return DataPtr();
    rotation.Run(static_cast<const unsigned char*>(from.first), static_cast<unsigned char*>(const_cast<void*>(to.first)));
    const pz::shared_ptr<IImageData> image = IImageData::Produce(metadata, target);
    if (!image)
        return DataPtr();
    return pz::make_shared<CameraFrame>(GetAcquisitionTimestamp(), m_configuration, image);
}

AudioFrame::AudioFrame() : IAudioFrame(DT_AudioFrame, 0) {}

AudioFrame::AudioFrame(long timestamp, pz::shared_ptr<IAudioData> audio)
    : IAudioFrame(DT_AudioFrame, timestamp), m_audio(audio)
{
}

AudioFrame::~AudioFrame() = default;

// No samples are written, so a recorded audio frame carries only its base block.
bool AudioFrame::encode(pz::StructEncoder&)
{
    return true;
}

bool AudioFrame::map(pz::StructDecoder&)
{
    return true;
}

void AudioFrame::SetAcquisitionTimestamp(long timestamp)
{
    static_cast<BaseData&>(*m_baseData).SetAcquisitionTimestamp(timestamp);
}

} // namespace datatypes
} // namespace esm
