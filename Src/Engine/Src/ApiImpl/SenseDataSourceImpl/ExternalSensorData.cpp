// The application's camera frame: the buffer it hands over and the byte count of its frame.
#include <EventSource/ExternalSensorData.h>

namespace {
bool OwnsBuffer(qor::sense::EDirectBufferType type)
{
    return int(type) == 1;
}
} // namespace

uint64_t ExternalCamera::FrameBytes(int32_t width, int32_t height)
{
    // Negative sides would multiply to a positive count of bytes the buffer does not have. Taken
    // unsigned, the largest product (2^31 - 1)^2 times 3 still fits in 64 bits.
    if (width <= 0 || height <= 0)
        return 0;
    return uint64_t(width) * uint64_t(height) * 3 / 2;
}

ExternalCamera::ExternalCamera(int64_t time, const qor::sense::CameraConfiguration& configuration, void* buffer,
                               qor::sense::EDirectBufferType type)
    : m_time(time), m_configuration(configuration),
      m_direct(OwnsBuffer(type) ? static_cast<unsigned char*>(buffer) : nullptr), m_type(type), m_frame(m_direct),
      m_frameSize(OwnsBuffer(type) ? FrameBytes(configuration.frameWidth, configuration.frameHeight) : 0)
{
}

ExternalCamera::~ExternalCamera()
{
    delete[] m_direct;
}
