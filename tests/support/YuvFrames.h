#pragma once
// YUV 4:2:0 frames for the canvas frame renderer: semi-planar bytes (luma rows, then chroma pairs
// of the half-size plane, no padding), an application bitmap and a camera frame over them, and
// the colour of a pixel as the video shader computes it.
#include <API/SenseCamera.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qortest {

// width x height luma bytes followed by (width / 2) x (height / 2) pairs.
struct YuvFrame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    YuvFrame(int w, int h) : width(w), height(h), bytes(LumaBytes() + ChromaBytes()) {}
    std::size_t LumaBytes() const { return std::size_t(width) * std::size_t(height); }
    std::size_t ChromaBytes() const { return std::size_t(width / 2) * std::size_t(height / 2) * 2; }
    const unsigned char* Luma() const { return bytes.data(); }
    const unsigned char* Chroma() const { return bytes.data() + LumaBytes(); }
    unsigned char& Y(int x, int y) { return bytes[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Byte 0 or 1 of the pair of chroma cell (cx, cy).
    unsigned char& C(int cx, int cy, int byte)
    {
        return bytes[LumaBytes() + (std::size_t(cy) * std::size_t(width / 2) + std::size_t(cx)) * 2
            + std::size_t(byte)];
    }
};

// A frame whose every byte differs from its neighbours': luma a diagonal ramp, the two chroma
// bytes ramps of their own across and down.
inline YuvFrame GradientFrame(int width, int height)
{
    YuvFrame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.Y(x, y) = static_cast<unsigned char>(16 + (x * 219 / std::max(1, width - 1) + y * 3) % 220);
    for (int cy = 0; cy < height / 2; ++cy)
        for (int cx = 0; cx < width / 2; ++cx) {
            frame.C(cx, cy, 0) = static_cast<unsigned char>(32 + cx * 192 / std::max(1, width / 2 - 1));
            frame.C(cx, cy, 1) = static_cast<unsigned char>(224 - cy * 192 / std::max(1, height / 2 - 1));
        }
    return frame;
}

// The shader's colour of luma y and chroma bytes cb, cr (each 0..1): Y expanded from video
// range, chroma centred, the fixed matrix applied as GLSL's vector-times-matrix does, i.e. each
// output channel the dot product of (Y, Cb, Cr) with a column of mat3(...) written column first.
inline void VideoShaderRgb(double y, double cb, double cr, double rgb[3])
{
    const double Y = 1.1643 * (y - 0.0625), U = cb - 0.5, V = cr - 0.5;
    // mat3(1, 0, 1.2802,  1, -0.214821, -0.380589,  1, 2.127982, 0): three columns.
    const double columns[3][3] = {{1, 0, 1.2802}, {1, -0.214821, -0.380589}, {1, 2.127982, 0}};
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::min(1.0, std::max(0.0, Y * columns[i][0] + U * columns[i][1] + V * columns[i][2]));
}

// An application bitmap over borrowed bytes; encoding() answers the pixel format.
class YuvBitmap : public qor::IBitmap {
public:
    YuvBitmap(const unsigned char* data, int width, int height, int format)
        : m_data(data), m_width(width), m_height(height), m_format(format)
    {
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_format); }
    qor::RectType<int> viewport() const override { return {}; }
    void* begin() override { return const_cast<unsigned char*>(m_data); }
    void end() override { ++ended; }
    qor::SizeType<int> size() const override { return {m_width, m_height}; }
    int alignment() const override { return 1; }

    int ended = 0;

private:
    const unsigned char* m_data;
    int m_width, m_height, m_format;
};

// A camera frame over borrowed bytes.
class YuvCamera : public qor::sense::ICamera {
public:
    YuvCamera(const void* data, int width, int height, int format, int orientation, int bufferType = 1)
        : m_data(data), m_bufferType(bufferType)
    {
        m_configuration.frameWidth = width;
        m_configuration.frameHeight = height;
        m_configuration.pixelFormat = qor::EImagePixelFormat(format);
        m_configuration.orientation = qor::sense::IOrientation::EOrientationType(orientation);
    }
    const qor::sense::CameraConfiguration* getCameraConfiguration() const override { return &m_configuration; }
    const void* getDirectBuffer() const override { return m_data; }
    qor::sense::EDirectBufferType getDirectBufferType() const override
    {
        return qor::sense::EDirectBufferType(m_bufferType);
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(int(m_configuration.pixelFormat)); }
    qor::RectType<int> viewport() const override { return {}; }
    void* begin() override { return const_cast<void*>(m_data); }
    void end() override {}
    qor::SizeType<int> size() const override { return {m_configuration.frameWidth, m_configuration.frameHeight}; }
    int alignment() const override { return 1; }

private:
    qor::sense::CameraConfiguration m_configuration;
    const void* m_data;
    int m_bufferType;
};

} // namespace qortest
