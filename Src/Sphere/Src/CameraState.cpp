// The camera's saved pose: the state blob in the struct codec's wire form, and the raw camera file
// of the scene view's debug commands.
//
//   blob:  03 | 09 x | 11 y | 19 z | 21 qx | 29 qy | 31 qz | 39 qw | 04     (each value 8 bytes LE)
//   raw:   px py pz | right xyz | up xyz | backward xyz                      (12 doubles LE, 96 bytes)
//
// Both files are written through a temporary that replaces them whole, so that a crash mid-save
// leaves the last save. Both come from outside (the application's buffer, a file), so a pose is
// applied only when it is usable: an infinity or a quaternion of no length passes the setters'
// NaN test but makes every matrix of the views NaN, whose screen coordinates are then truncated
// to int.
#include <Sphere/CCamera.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/WholeFileWrite.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace camera_state_detail {

const unsigned long kRawFileBytes = 96;

void KeepStream(pz::Stream*) {}

bool IsFinite(const pz::Vec3<double>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Finite, of a length whose square neither vanishes nor overflows, and giving finite axes (the
// rotation's elements are products of two components, which may still overflow).
bool IsUsableOrientation(const pz::Quat<double>& q)
{
    const double norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(norm > 0.0) || !std::isfinite(norm))
        return false;
    pz::Vec3<double> axes[3];
    q.ToAxes(axes, false);
    return IsFinite(axes[0]) && IsFinite(axes[1]) && IsFinite(axes[2]);
}

void PutDouble(unsigned char* at, double v)
{
    uint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double GetDouble(const unsigned char* at)
{
    uint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= uint64(at[i]) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void PutVec(unsigned char* at, const pz::Vec3<double>& v)
{
    PutDouble(at, v.x);
    PutDouble(at + 8, v.y);
    PutDouble(at + 16, v.z);
}

pz::Vec3<double> GetVec(const unsigned char* at) { return pz::Vec3<double>(GetDouble(at), GetDouble(at + 8), GetDouble(at + 16)); }

// The UTF-16 form of a UTF-8 path; false for a null, empty or unconvertible path.
bool WidePath(const char* path, pz::StringW& wide)
{
    return path && *path && wide.SetString(path) && !wide.IsEmpty();
}

// Opens the file at a UTF-8 path; false for a null, empty or unconvertible path too.
bool OpenUtf8(const char* path, pz::BinFile::POpenModes mode, pz::BinFile& file)
{
    pz::StringW wide;
    return WidePath(path, wide) && file.Open(wide.GetString(), mode, 0, pz::BinFile::eOffsetDefault);
}

} // namespace camera_state_detail

using namespace camera_state_detail;

// The decoder's target: the fields of one blob over their presets, applied to the camera when the
// blob's end byte is read.
struct TCameraDeserializer {
    explicit TCameraDeserializer(Camera& camera) : m_camera(camera) {}

    bool begin(bool& skip)
    {
        skip = false;
        // Every blob starts from the presets: a field one lacks is not taken from the one before.
        m_position = pz::Vec3<double>(0.0, 0.0, 0.0);
        m_orientation = pz::Quat<double>(0.0, 0.0, 0.0, 1.0);
        return true;
    }
    bool map(pz::StructDecoder& decoder)
    {
        return decoder.add<double>(1, m_position.x) && decoder.add<double>(2, m_position.y) &&
               decoder.add<double>(3, m_position.z) && decoder.add<double>(4, m_orientation.x) &&
               decoder.add<double>(5, m_orientation.y) && decoder.add<double>(6, m_orientation.z) &&
               decoder.add<double>(7, m_orientation.w);
    }
    // A refused half stays as it was; the blob itself was whole, so the decode still succeeds.
    bool end()
    {
        if (IsFinite(m_position))
            m_camera.SetPosition(m_position);
        if (IsUsableOrientation(m_orientation))
            m_camera.SetOrientation(m_orientation);
        return true;
    }

    Camera& m_camera;
    pz::Vec3<double> m_position{0.0, 0.0, 0.0};
    pz::Quat<double> m_orientation{0.0, 0.0, 0.0, 1.0};
};

bool Camera::SaveCameraStateToBuf(pz::BinMem& out) const
{
    const pz::Vec3<double>& p = GetPosition();
    const pz::Quat<double>& q = GetOrientation();
    pz::StructEncoder encoder(pz::shared_ptr<pz::Stream>(&out, &KeepStream));
    return encoder.begin() && encoder.encode(1, p.x) && encoder.encode(2, p.y) && encoder.encode(3, p.z) &&
           encoder.encode(4, q.x) && encoder.encode(5, q.y) && encoder.encode(6, q.z) && encoder.encode(7, q.w) &&
           encoder.end();
}

bool Camera::RestoreCameraStateFromBuf(pz::BinMem& in)
{
    TCameraDeserializer target(*this);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    // One blob: what follows it (a padding byte, a file's line break) is not part of it, and the
    // stream stays right after it.
    return decoder && decoder->decode(in) == pz::eDone;
}

bool Camera::SaveCameraStateToDisk(char* path) const
{
    pz::StringW wide;
    if (!WidePath(path, wide))
        return false;
    pz::BinMem blob(-1);
    return SaveCameraStateToBuf(blob) &&
           pz::WriteWholeFile(wide.GetString(), blob.GetBuffer(), size_t(blob.GetSize())) == pz::eWholeFileWritten;
}

bool Camera::RestoreCameraStateFromDisk(char* path)
{
    pz::BinFile file;
    if (!OpenUtf8(path, pz::BinFile::eRead, file))
        return false;
    pz::BinMem blob(-1);
    if (!blob.CopyFrom(file, 0, 0, 0) || !blob.SeekStart())
        return false;
    return RestoreCameraStateFromBuf(blob);
}

bool Camera::SaveCamera(const pz::StringW& path) const
{
    unsigned char bytes[kRawFileBytes];
    PutVec(bytes, m_vPosition);
    for (int i = 0; i < 3; ++i)
        PutVec(bytes + 24 + 24 * i, m_directionAxes[i]);
    return pz::WriteWholeFile(path.GetString(), bytes, kRawFileBytes) == pz::eWholeFileWritten;
}

bool Camera::RestoreCamera(const pz::StringW& path)
{
    pz::BinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead, 0, pz::BinFile::eOffsetDefault))
        return false;
    // Read whole into a buffer first: axes taken straight into the camera from a short or bad
    // file would disagree with its orientation.
    unsigned char bytes[kRawFileBytes];
    if (file.Read(bytes, kRawFileBytes) != kRawFileBytes)
        return false;
    const pz::Vec3<double> position = GetVec(bytes);
    const pz::Vec3<double> axes[3] = {GetVec(bytes + 24), GetVec(bytes + 48), GetVec(bytes + 72)};
    if (!IsFinite(position) || !IsFinite(axes[0]) || !IsFinite(axes[1]) || !IsFinite(axes[2]))
        return false;
    pz::Quat<double> q;
    q.FromAxes(axes, false);
    if (!IsUsableOrientation(q))
        return false;
    SetOrientation(q, false);
    SetPosition(position, false);
    NotifyMoved();
    return true;
}
