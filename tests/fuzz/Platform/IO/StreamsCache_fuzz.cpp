// A streams-cache file from outside bytes (a damaged or foreign cache on disk): open it with
// the chunk geometry its own index names, walk and read every stream, write a new one over the
// loaded chunk table, close, and open the saved file again. Both id widths read the same file.
#include <Platform/IO/StreamsCache.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace pz;

namespace {

uint32 U32(const uint8_t* p)
{
    uint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The chunk size and count the file's index names, when they are small enough to try; a fixed
// geometry otherwise (such a file loads empty).
void Geometry(const uint8_t* data, size_t size, uint16& count, uint32& chunkSize)
{
    count = 16;
    chunkSize = 64;
    if (size < 12)
        return;
    const uint32 at = U32(data + 8);
    if (at > size || size - at < 10)
        return;
    const uint32 s = U32(data + at + 4);
    uint16 n;
    std::memcpy(&n, data + at + 8, 2);
    if (s >= 1 && s <= 4096 && n >= 1 && n <= 1024) {
        chunkSize = s;
        count = n;
    }
}

template <class TId> void Exercise(const std::u16string& wpath, uint16 count, uint32 chunkSize)
{
    // The user data: a count and that many bytes, as an owner's header would be kept.
    auto load = [](Stream& s) {
        uint32 n = 0;
        char buf[64];
        return s.Read(n) && (n > sizeof buf || s.Read(buf, n) == n);
    };
    auto save = [](Stream& s) { return s.Write(static_cast<uint32>(3)) && s.Write("usr", 3) == 3; };
    CStreamsCache<TId> cache{function<bool, Stream&>(load), function<bool, Stream&>(save)};
    if (!cache.Init(count, chunkSize, StringW(wpath.c_str()), true))
        return;
    byte buf[512];
    uint32 streams = 0;
    for (auto it = cache.GetIterator(); !it.IsEnd() && streams < 256; ++it, ++streams) {
        const TId id = it.GetId();
        if (auto* in = it.GetStream()) {
            // A stream's chain is never longer than the chunk table, whatever its size claims.
            uint64 total = 0;
            for (uint32 got; (got = in->Read(buf, sizeof buf)) > 0;) {
                total += got;
                if (total > static_cast<uint64>(count) * chunkSize)
                    std::abort();
            }
        }
        Time stamp;
        cache.GetSizeAndStamp(id, stamp);
    }
    if (typename CStreamsCache<TId>::CInputStream* in = cache.CreateInputStream(0)) {
        in->Skip(5);
        in->Read(buf, 7);
        in->Release();
    }
    // New data over the loaded chunk table and free list: evicts what it must.
    std::memset(buf, 0x5A, sizeof buf);
    if (typename CStreamsCache<TId>::COutputStream* out = cache.CreateOutputStream(7, Time())) {
        out->Write(buf, static_cast<uint32>(sizeof buf));
        out->Write(buf, chunkSize < sizeof buf ? chunkSize + 1 : static_cast<uint32>(sizeof buf));
        out->Release(true);
    }
    cache.RemoveStream(1);
    cache.Close();
    // What the cache saved opens again.
    if (!cache.Init(count, chunkSize, StringW(wpath.c_str()), true))
        std::abort();
    for (auto it = cache.GetIterator(); !it.IsEnd(); ++it)
        if (auto* in = it.GetStream())
            in->Read(buf, sizeof buf);
    cache.Dismiss();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("input.cache");
    static const std::u16string wpath = qorfuzz::ToU16(path);
    uint16 count;
    uint32 chunkSize;
    Geometry(data, size, count, chunkSize);
    if (!qorfuzz::WriteFile(path, data, size))
        std::abort();
    Exercise<unsigned int>(wpath, count, chunkSize);
    if (!qorfuzz::WriteFile(path, data, size))
        std::abort();
    Exercise<unsigned long>(wpath, count, chunkSize);
    return 0;
}
