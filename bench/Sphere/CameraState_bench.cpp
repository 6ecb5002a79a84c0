// The camera state blob beside libprotobuf's coded streams writing and reading the same seven
// fixed64 fields between the same start and end bytes (65 bytes; checked equal before timing).
// save: ours SaveCameraStateToBuf into a warm memory stream, the peer a CodedOutputStream over an
// array. restore: the blobs of two poses in turn into one camera; ours RestoreCameraStateFromBuf,
// the peer a CodedInputStream reading the tags and values and then the same checks and the same
// two camera setters, so that both sides apply the pose alike. The camera clock advances 1 ms per
// iteration, as for a camera restored once per millisecond (its 3 s history then holds about
// 3000 samples).
#include "support/BenchMain.h"
#include "support/SteppedCameraClock.h"
#include <Platform/IO/MemStream.h>
#include <Sphere/CCamera.h>
#include <benchmark/benchmark.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using google::protobuf::io::ArrayInputStream;
using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

constexpr int kBlobBytes = 65;

struct Pose {
    pz::Vec3<double> position;
    pz::Quat<double> orientation;
};

const Pose& PoseOf(int i)
{
    static const Pose poses[2] = {{{1.2, -0.7, 0.9}, {0.1, 0.2, 0.3, 0.927}}, {{0.4, 1.1, -0.2}, {-0.5, 0.5, 0.1, 0.7}}};
    return poses[i & 1];
}

void Place(Camera& camera, const Pose& pose)
{
    camera.SetPosition(pose.position, false);
    camera.SetOrientation(pose.orientation, false);
}

uint64 Bits(double v)
{
    uint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The peer's blob: the start byte, tag and little-endian value of fields 1 to 7, the end byte.
int WriteProtobuf(const Pose& pose, uint8_t* out)
{
    ArrayOutputStream array(out, kBlobBytes);
    CodedOutputStream coded(&array);
    const double v[7] = {pose.position.x,    pose.position.y,    pose.position.z,   pose.orientation.x,
                         pose.orientation.y, pose.orientation.z, pose.orientation.w};
    coded.WriteTag(3);
    for (int f = 1; f <= 7; ++f) {
        coded.WriteTag(uint32_t(f << 3 | 1));
        coded.WriteLittleEndian64(Bits(v[f - 1]));
    }
    coded.WriteTag(4);
    return int(coded.ByteCount());
}

bool Finite(const pz::Vec3<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Decodes one blob with the peer and applies it as the camera does: presets, the two halves
// checked, then the setters with notice. False when the blob is not whole.
bool RestoreProtobuf(const uint8_t* blob, int size, Camera& camera)
{
    CodedInputStream coded(blob, size);
    if (coded.ReadTag() != 3)
        return false;
    double v[7] = {0, 0, 0, 0, 0, 0, 1};
    for (;;) {
        const uint32_t tag = coded.ReadTag();
        if (tag == 4)
            break;
        uint64 bits;
        if ((tag & 7) != 1 || !coded.ReadLittleEndian64(&bits))
            return false;
        const uint32_t field = tag >> 3;
        if (field >= 1 && field <= 7)
            std::memcpy(&v[field - 1], &bits, sizeof bits);
    }
    const pz::Vec3<double> p(v[0], v[1], v[2]);
    const pz::Quat<double> q(v[3], v[4], v[5], v[6]);
    if (Finite(p))
        camera.SetPosition(p);
    const double norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (norm > 0 && std::isfinite(norm))
        camera.SetOrientation(q);
    return true;
}

std::string OurBlob(const Pose& pose)
{
    Camera camera;
    Place(camera, pose);
    pz::BinMem out(-1);
    camera.SaveCameraStateToBuf(out);
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
}

void BenchSaveProtobuf(benchmark::State& state)
{
    uint8_t out[kBlobBytes];
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteProtobuf(PoseOf(i++), out));
        benchmark::ClobberMemory();
    }
}

void BenchSavePz(benchmark::State& state)
{
    Camera cameras[2];
    Place(cameras[0], PoseOf(0));
    Place(cameras[1], PoseOf(1));
    pz::BinMem out(-1);
    int i = 0;
    for (auto _ : state) {
        out.SeekStart();
        benchmark::DoNotOptimize(cameras[i++ & 1].SaveCameraStateToBuf(out));
        benchmark::ClobberMemory();
    }
}

void BenchRestoreProtobuf(benchmark::State& state)
{
    qorbench::SteppedCameraClock clock;
    uint8_t blobs[2][kBlobBytes];
    WriteProtobuf(PoseOf(0), blobs[0]);
    WriteProtobuf(PoseOf(1), blobs[1]);
    Camera camera;
    int i = 0;
    for (auto _ : state) {
        clock.Advance();
        benchmark::DoNotOptimize(RestoreProtobuf(blobs[i++ & 1], kBlobBytes, camera));
    }
}

void BenchRestorePz(benchmark::State& state)
{
    qorbench::SteppedCameraClock clock;
    std::string bytes[2] = {OurBlob(PoseOf(0)), OurBlob(PoseOf(1))};
    pz::BinMem blobs[2] = {pz::BinMem(&bytes[0][0], kBlobBytes, false), pz::BinMem(&bytes[1][0], kBlobBytes, false)};
    Camera camera;
    int i = 0;
    for (auto _ : state) {
        clock.Advance();
        pz::BinMem& blob = blobs[i++ & 1];
        blob.SeekStart();
        benchmark::DoNotOptimize(camera.RestoreCameraStateFromBuf(blob));
    }
}

// Both sides must write the same bytes and read back the same pose, or the timing compares
// different work.
bool SameWork()
{
    for (int i = 0; i < 2; ++i) {
        uint8_t peer[kBlobBytes];
        const std::string ours = OurBlob(PoseOf(i));
        if (WriteProtobuf(PoseOf(i), peer) != kBlobBytes || ours.size() != size_t(kBlobBytes) ||
            std::memcmp(ours.data(), peer, kBlobBytes) != 0)
            return false;
        Camera a, b;
        pz::BinMem in(const_cast<char*>(ours.data()), kBlobBytes, false);
        if (!a.RestoreCameraStateFromBuf(in) || !RestoreProtobuf(peer, kBlobBytes, b))
            return false;
        if (std::memcmp(&a.GetPosition(), &b.GetPosition(), sizeof(pz::Vec3<double>)) != 0 ||
            std::memcmp(&a.GetOrientation(), &b.GetOrientation(), sizeof(pz::Quat<double>)) != 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "pz", [] {
        if (!SameWork()) {
            std::fprintf(stderr, "the protobuf blob or pose differs from the camera's\n");
            std::exit(1);
        }
        benchmark::RegisterBenchmark("camera_state/protobuf/save", BenchSaveProtobuf);
        benchmark::RegisterBenchmark("camera_state/pz/save", BenchSavePz);
        benchmark::RegisterBenchmark("camera_state/protobuf/restore", BenchRestoreProtobuf);
        benchmark::RegisterBenchmark("camera_state/pz/restore", BenchRestorePz);
    }, true);
}
