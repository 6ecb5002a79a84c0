// Taking the process-wide map scheme resource on 1, 4 and 8 threads at once, beside
// std::atomic_load of a std::shared_ptr (the standard library's shared pointer published
// atomically); and reading one icon blob of a built-in-shape file through its icon source,
// beside pread of the same bytes (length and body) on a plain descriptor.
//
// Taking the instance costs about 1.3 to 1.4 times the atomic load: a short lock to copy the weak
// reference, then the count's compare-and-swap. The icon read takes about 3.8 times pread: it is
// three system calls where pread makes one (a pread of the length, statx for the file's size,
// which a length from the file is checked against before anything is allocated, and a pread of
// the bytes; statx alone is about a third of the time), and the blob's own allocation comes on
// top.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <QString>
#include <Sphere/MapSchemeData.h>
#include "support/BenchMain.h"
#include "support/ScratchFile.h"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using mapcustomization::CMapSchemeResource;
using TData = CMapSchemeResource::TData;

struct Fixture {
    qorbench::ScratchFile file;
    pz::shared_ptr<CMapSchemeResource> resource; // the SDK's strong reference
    std::shared_ptr<int> peer = std::make_shared<int>(1);
    uint32_t icon = 0;  // absolute reference of the first chain's icon
    size_t iconBytes = 0; // its length varint and body
    int fd = -1;
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

bool Prepare()
{
    Fixture& f = Shared();
    const mapschemewriter::TMapScheme description = mapschemewriter::GenerateBuiltInShape(1);
    if (!f.file.Write("qor-mapscheme-instance-bench", mapschemewriter::WriteMapScheme(description)))
        return false;
    f.resource = CMapSchemeResource::Instance(QString::fromStdString(f.file.path()).toStdU16String().c_str());
    if (!f.resource || f.resource->GetData()->m_Schemes[0].m_ChainInfos.empty())
        return false;
    f.icon = f.resource->GetData()->m_Schemes[0].m_ChainInfos[0].m_IconRef;
    const pz::shared_ptr<pz::BlobData> blob = TData::TIconBlobDataSource(f.icon, f.resource->GetData()->m_file).GetData();
    if (!blob)
        return false;
    f.iconBytes = blob->GetSize() + (blob->GetSize() < 128 ? 1 : blob->GetSize() < 16384 ? 2 : 3);
    f.fd = open(f.file.path().c_str(), O_RDONLY);
    return f.fd >= 0;
}

void InstanceWithAtomic(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::atomic_load(&Shared().peer));
}

void InstanceWithPz(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CMapSchemeResource::Instance(nullptr));
}

void IconWithPread(benchmark::State& state)
{
    const Fixture& f = Shared();
    std::string buffer(f.iconBytes, '\0');
    for (auto _ : state) {
        if (pread(f.fd, &buffer[0], buffer.size(), off_t(f.icon)) != ssize_t(buffer.size()))
            state.SkipWithError("pread");
        benchmark::DoNotOptimize(buffer.data());
    }
}

void IconWithPz(benchmark::State& state)
{
    const Fixture& f = Shared();
    const TData::TIconBlobDataSource source(f.icon, f.resource->GetData()->m_file);
    for (auto _ : state) {
        const pz::shared_ptr<pz::BlobData> blob = source.GetData();
        if (!blob)
            state.SkipWithError("blob");
        benchmark::DoNotOptimize(blob.get());
    }
}

void Release()
{
    Fixture& f = Shared();
    f.resource.reset();
    if (f.fd >= 0)
        close(f.fd);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "atomic,pread", "pz",
        [] {
            if (!Prepare()) {
                std::fprintf(stderr, "map scheme file not loaded\n");
                return;
            }
            for (int threads : {1, 4, 8}) {
                const std::string t = "/" + std::to_string(threads) + "threads";
                benchmark::RegisterBenchmark(("instance/atomic" + t).c_str(), InstanceWithAtomic)->Threads(threads)->UseRealTime();
                benchmark::RegisterBenchmark(("instance/pz" + t).c_str(), InstanceWithPz)->Threads(threads)->UseRealTime();
            }
            benchmark::RegisterBenchmark("icon/pread/blob", IconWithPread);
            benchmark::RegisterBenchmark("icon/pz/blob", IconWithPz);
        },
        true, Release);
}
