// A file bundle from outside bytes: open it, then every member by index and by its stored name,
// read each through all the member stream's read forms, copy it out, suspend and reopen.
#include <Platform/IO/FileBundle.h>
#include <Platform/IO/MemStream.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pz;

namespace {

void ReadMember(Stream& m, int64 size)
{
    if (m.GetSize() != size || m.Tell() != 0)
        std::abort();
    char buf[256];
    int64 total = 0;
    for (unsigned long got; (got = m.Read(buf, sizeof buf)) > 0;)
        total += static_cast<int64>(got);
    if (total != size)
        std::abort();
    m.Seek(3, Stream::eSeekEnd);
    m.Seek(-5, Stream::eSeekCurrent);
    m.SeekStart();
    StringA a;
    StringW w;
    int32 i32;
    int64 i64;
    double d;
    m.Read(a);
    m.Read(w);
    m.Read(i32);
    m.Read(i64);
    m.Read(d);
    BinMem copy;
    if (m.CopyTo(copy, 0, 0, 0) && copy.GetSize() != size)
        std::abort();
    m.CopyTo(copy, static_cast<unsigned long>(size / 2), 0, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = qorfuzz::ScratchPath("input.bnd");
    static const std::u16string wpath = qorfuzz::ToU16(path);
    if (!qorfuzz::WriteFile(path, data, size))
        std::abort();
    FileBundle bundle;
    if (!bundle.OpenBundle(wpath.c_str()))
        return 0;
    // A bundle may name 65,535 members; the first ones show every path the others would take.
    const uint32 count = bundle.GetFilesCount() < 64 ? bundle.GetFilesCount() : 64;
    for (uint32 i = 0; i <= count; ++i) {
        const int64 size = bundle.GetFileSize(i);
        const StringA name = bundle.GetFileName(i);
        std::unique_ptr<Stream> byIndex(bundle.OpenFile(i));
        if (byIndex)
            ReadMember(*byIndex, size);
        std::unique_ptr<Stream> byName(bundle.OpenFile(name.GetString()));
        if (byName)
            ReadMember(*byName, byName->GetSize());
    }
    if (Stream* whole = bundle.GetBundleStream())
        whole->Seek(64, Stream::eSeekStart);
    std::unique_ptr<Stream> kept(bundle.OpenFile(0u));
    bundle.Suspend();
    std::unique_ptr<Stream> reopened(bundle.OpenFile(0u));
    char byte;
    if (kept)
        kept->Read(&byte, 1);
    bundle.CloseBundle();
    if (reopened)
        reopened->Read(&byte, 1);
    return 0;
}
