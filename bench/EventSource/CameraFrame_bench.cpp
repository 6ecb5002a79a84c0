// Camera frames of 1280 x 720 in the semi-planar 4:2:0 layout (1.38 MB): the half and the quarter
// turn of ProduceRotated against libyuv's NV12ToI420Rotate (kRotate180, kRotate90), which walks
// the same planes (its chroma goes to two planes, ours stays in pairs; both results are checked
// equal before timing); and a frame written into a warm stream and read back into a reused
// empty frame with one decoder pair, as recording and playback do at 30 frames per second, beside
// a plain copy of the frame's bytes as the floor. MB/s of frame bytes; frames per second; the
// platform heap's peak of one decode over what was in use before it.
#include "support/BenchMain.h"

#include <EventSource/DataTypes/CameraFrame.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorRecordDecoders.h"

#include <benchmark/benchmark.h>
#include <libyuv/rotate.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace esm::datatypes;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr unsigned long kLuma = static_cast<unsigned long>(kWidth) * kHeight;
constexpr unsigned long kFrameBytes = kLuma * 3 / 2;

pz::shared_ptr<CameraFrame>* g_frame = nullptr;

void MakeFrame()
{
    pz::shared_ptr<ISystemBuffer> buffer = ISystemBuffer::Produce(kFrameBytes);
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(buffer->GetBuffer().first));
    unsigned state = 12345;
    for (unsigned long i = 0; i < kFrameBytes; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<unsigned char>(state >> 16);
    }
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
    metadata.width = kWidth;
    metadata.height = kHeight;
    ICameraFrame::TCameraConfiguration configuration;
    configuration.frameWidth = kWidth;
    configuration.frameHeight = kHeight;
    configuration.exposure = 0.01;
    configuration.ISO = 100;
    g_frame = new pz::shared_ptr<CameraFrame>(
        pz::make_shared<CameraFrame>(1, configuration, IImageData::Produce(metadata, buffer)));
}

void DropFrame()
{
    delete g_frame;
    g_frame = nullptr;
}

const unsigned char* Pixels(const ICameraFrame& frame)
{
    return static_cast<const unsigned char*>(frame.GetImage()->GetBuffer()->GetBuffer().first);
}

struct TPeerPlanes {
    std::vector<unsigned char> y = std::vector<unsigned char>(kLuma);
    std::vector<unsigned char> u = std::vector<unsigned char>(kLuma / 4);
    std::vector<unsigned char> v = std::vector<unsigned char>(kLuma / 4);

    int Rotate(const unsigned char* src, int angle)
    {
        // The quarter turn's planes are kHeight wide.
        const int stride = angle == 90 ? kHeight : kWidth;
        return libyuv::NV12ToI420Rotate(src, kWidth, src + kLuma, kWidth, y.data(), stride, u.data(), stride / 2,
                                        v.data(), stride / 2, kWidth, kHeight,
                                        angle == 90 ? libyuv::kRotate90 : libyuv::kRotate180);
    }
};

bool SameTurns()
{
    const unsigned char* src = Pixels(**g_frame);
    for (int angle : {90, 180}) {
        TPeerPlanes peer;
        const DataPtr rotated = (*g_frame)->ProduceRotated(angle);
        if (peer.Rotate(src, angle) != 0 || !rotated) {
            std::fprintf(stderr, "turn %d failed\n", angle);
            return false;
        }
        const unsigned char* ours = Pixels(*rotated->CastPtr<ICameraFrame>());
        bool same = std::memcmp(ours, peer.y.data(), kLuma) == 0;
        for (unsigned long i = 0; same && i < kLuma / 4; ++i)
            same = ours[kLuma + 2 * i] == peer.u[i] && ours[kLuma + 2 * i + 1] == peer.v[i];
        if (!same) {
            std::fprintf(stderr, "turn %d: the planes differ from the peer's\n", angle);
            return false;
        }
    }
    return true;
}

void Throughput(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFrameBytes));
    state.SetItemsProcessed(state.iterations());
}

void RegisterTurn(const char* name, int angle)
{
    benchmark::RegisterBenchmark((std::string(name) + "/libyuv").c_str(), [angle](benchmark::State& state) {
        TPeerPlanes peer;
        const unsigned char* src = Pixels(**g_frame);
        for (auto _ : state)
            benchmark::DoNotOptimize(peer.Rotate(src, angle));
        Throughput(state);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/pz").c_str(), [angle](benchmark::State& state) {
        for (auto _ : state) {
            DataPtr rotated = (*g_frame)->ProduceRotated(angle);
            benchmark::DoNotOptimize(rotated.get());
        }
        Throughput(state);
    })->Unit(benchmark::kMillisecond);
}

// One run of op measured apart: the platform heap's peak over what it held before.
template <class F> double PeakOf(F op)
{
    pz::MemMgr& heap = *pz::MemMgr::Instance();
    const long before = heap.GetCurrentAllocSize();
    heap.ResetMaxLocalAllocSize();
    op();
    return static_cast<double>(heap.GetMaxLocalAllocSize() - before);
}

void Peak(benchmark::State& state, double peak)
{
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_frames"] = peak / kFrameBytes;
}

// The floor of writing and of reading a frame: one copy of its bytes.
void CopyFrame(benchmark::State& state)
{
    std::vector<unsigned char> out(kFrameBytes);
    const unsigned char* src = Pixels(**g_frame);
    for (auto _ : state) {
        std::memcpy(out.data(), src, kFrameBytes);
        benchmark::DoNotOptimize(out.data());
    }
    Throughput(state);
}

void RegisterRecording()
{
    benchmark::RegisterBenchmark("encode/memcpy", CopyFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("encode/pz", [](benchmark::State& state) {
        const double peak = PeakOf([] {
            pz::BinMem once;
            (*g_frame)->Serialize(once);
        });
        pz::BinMem out;
        for (auto _ : state) {
            out.SeekStart();
            (*g_frame)->Serialize(out);
            benchmark::DoNotOptimize(out.GetBuffer());
        }
        Throughput(state);
        Peak(state, peak);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/memcpy", CopyFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("decode/pz", [](benchmark::State& state) {
        pz::BinMem recorded;
        (*g_frame)->Serialize(recorded);
        qortest::RecordDecoders<CameraFrame> decoders;
        CameraFrame read;
        const double peak = PeakOf([&] {
            recorded.SeekStart();
            CameraFrame once;
            once.Deserialize(recorded, decoders.base, decoders.kind);
        });
        for (auto _ : state) {
            recorded.SeekStart();
            read.Deserialize(recorded, decoders.base, decoders.kind);
            benchmark::DoNotOptimize(read.GetImage().get());
        }
        Throughput(state);
        Peak(state, peak);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "libyuv,floor:memcpy", "pz",
        [] {
            MakeFrame();
            if (!SameTurns())
                std::exit(1);
            RegisterTurn("rotate90", 90);
            RegisterTurn("rotate180", 180);
            RegisterRecording();
        },
        false, DropFrame);
}
