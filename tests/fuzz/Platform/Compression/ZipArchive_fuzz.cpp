// A zip archive from outside (KMZ downloads, content packages): walked from a memory stream with
// a collector, every entry extracted to a buffer, and the whole archive extracted to a folder,
// which nothing may leave. The archive is read through minizip file functions over the input
// itself: minizip reads a real file byte by byte through system calls, which would make the
// target a hundred times slower without reaching any other code of ours.
#include <Platform/Compression/Zip.h>
#include <Platform/IO/MemStream.h>
#include "support/FuzzPlatform.h"

#include <minizip/unzip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace pz;

namespace {

// More data than this is a decompression bomb the target stops rather than a fault.
constexpr uint64 kEnough = 64u << 20;

// The input as a read-only minizip file.
struct MemoryFile {
    const uint8_t* data;
    uLong size;
    uLong pos = 0;

    static voidpf ZCALLBACK Open(voidpf opaque, const char*, int) { return opaque; }
    static uLong ZCALLBACK Read(voidpf, voidpf h, void* buf, uLong n)
    {
        MemoryFile* f = static_cast<MemoryFile*>(h);
        const uLong left = f->size - f->pos;
        if (n > left)
            n = left;
        std::memcpy(buf, f->data + f->pos, n);
        f->pos += n;
        return n;
    }
    static uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong) { return 0; }
    static long ZCALLBACK Tell(voidpf, voidpf h) { return static_cast<long>(static_cast<MemoryFile*>(h)->pos); }
    static long ZCALLBACK Seek(voidpf, voidpf h, uLong offset, int origin)
    {
        MemoryFile* f = static_cast<MemoryFile*>(h);
        const uLong base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : f->size;
        if (offset > f->size || base > f->size - offset)
            return -1;
        f->pos = base + offset;
        return 0;
    }
    static int ZCALLBACK Close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK Error(voidpf, voidpf) { return 0; }

    zlib_filefunc_def Functions()
    {
        pos = 0;
        return zlib_filefunc_def{&Open, &Read, &Write, &Tell, &Seek, &Close, &Error, this};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path scratch = qorfuzz::ScratchPath("out");
    static const std::u16string wout = qorfuzz::ToU16(scratch.string());

    BinMem stream(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    uint64 total = 0;
    Zip::Unzip(stream, Zip::TUnzipCollector([&total](const void*, unsigned long n, Zip::TUnzipStage stage) {
                   if (stage == Zip::UnzipStageData)
                       total += n;
                   return total <= kEnough;
               }));

    MemoryFile file{data, static_cast<uLong>(size)};
    zlib_filefunc_def functions = file.Functions();
    Zip zip;
    if (!zip.OpenUnZip(&functions, nullptr, 0))
        return 0;
    zip.GetFileCount();
    unsigned entries = 0;
    for (bool more = zip.GotoFirstFile(nullptr); more && entries < 64; more = zip.GotoNextFile(nullptr), ++entries) {
        Zip::UZ_FileInfo info;
        if (!zip.GetFileInfo(info))
            break;
        mbuffer<uint8> buffer;
        if (zip.UnzipFileToBuffer(buffer, kEnough) && !info.isFolder && buffer.size() != info.uncompressedSize)
            std::abort();
    }
    zip.GotoFirstFile(u"doc.kml");
    mbuffer<uint8> named;
    zip.UnzipToBuffer(named, u"doc.kml", kEnough);
    zip.UnzipTo(wout.c_str(), (size & 1) != 0);
    zip.CloseUnZip();
    // Extraction stays inside its folder: the scratch folder holds nothing else.
    for (const auto& e : std::filesystem::directory_iterator(scratch.parent_path()))
        if (e.path() != scratch)
            std::abort();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
