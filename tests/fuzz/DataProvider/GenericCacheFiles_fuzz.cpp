// Outside bytes as the files of a generic tiles cache. Byte 0 picks the input: even, the rest is
// a ".bin" page file opened as an existing cache, then written to, freed and read; odd, the rest
// is a zone tiles record whose entries are then read from a small page file. Every run must end,
// and no page of a write (its chain followed in the file) may land on the header or between pages.
#include "support/FuzzPlatform.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using dp::cache::CGenericTilesCacheImpl;
using dp::cache::TTileAccess;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<CGenericTilesCacheImpl> Make(const std::string& folder)
{
    const std::u16string path = qorfuzz::ToU16(folder);
    return std::make_unique<CGenericTilesCacheImpl>(
        pz::StringW(path.c_str()), pz::StringW(u"cache"),
        dp::cache::TCacheParams(1, 1024, nullptr, nullptr, nullptr, 0, pz::function<void>(), 0));
}

bool OnPage(const CGenericTilesCacheImpl& c, int64 offset)
{
    const uint32 pageSize = c.GetParameters().m_pageSize;
    return offset >= 512 && (offset - 512) % pageSize == 0 && static_cast<uint64>(offset) < c.GetStorageEnd();
}

// Every page of the entry's chain, followed through the links in the file itself, is a page
// below the storage end, and the chain ends after the entry's page count.
void CheckChain(const CGenericTilesCacheImpl& c, const std::string& bin, const TTileAccess& e)
{
    const uint32 pageSize = c.GetParameters().m_pageSize;
    std::ifstream in(bin, std::ios::binary);
    int64 page = e.m_firstPage;
    for (uint32 i = 0, n = CGenericTilesCacheImpl::GetTilePagesCount(e.m_size, pageSize); i < n; ++i) {
        Check(OnPage(c, page));
        in.seekg(static_cast<std::streamoff>(page + pageSize - 8));
        Check(static_cast<bool>(in.read(reinterpret_cast<char*>(&page), sizeof(page))));
    }
    Check(page == -1);
}

void PageFile(const std::string& folder, const uint8_t* data, size_t size)
{
    if (!qorfuzz::WriteFile(folder + "/cache.bin", data, size))
        return;
    auto c = Make(folder);
    if (!c->OpenStorageDb(true))
        return;
    const uint32 pageSize = c->GetParameters().m_pageSize;
    Check((c->GetStorageEnd() - 512) % pageSize == 0);
    pz::BinMem payload;
    for (uint32 i = 0; i < 3 * pageSize; ++i) {
        const unsigned char b = static_cast<unsigned char>(i);
        payload.Write(&b, 1);
    }
    const uint32 sizes[] = {1, pageSize - 20, 2 * pageSize};
    TTileAccess entries[3];
    for (int i = 0; i < 3; ++i) {
        entries[i].m_tileId = static_cast<uint64>(i + 2);
        if (!c->WriteTileToStorage(entries[i], payload, sizes[i]))
            return;
        CheckChain(*c, folder + "/cache.bin", entries[i]);
        Check((c->GetStorageEnd() - 512) % pageSize == 0);
    }
    for (const TTileAccess& e : entries) {
        pz::BinMem out;
        Check(c->ReadTileFromStorage(e, out) && out.GetSize() == static_cast<long>(e.m_size));
        Check(std::memcmp(out.GetBuffer(), payload.GetBuffer(), e.m_size) == 0);
    }
    c->FreeTilePages(entries[1].m_firstPage, 1, nullptr);
    c->WriteStorageToc(true);
}

void Record(const std::string& folder, const uint8_t* data, size_t size)
{
    pz::BinMem record;
    if (size)
        record.Write(data, static_cast<unsigned long>(size));
    std::filesystem::remove(folder + "/cache.bin");
    auto c = Make(folder);
    if (!c->OpenStorageDb(false))
        return;
    pz::BinMem payload;
    payload.Write("0123456789", 10);
    TTileAccess written;
    c->WriteTileToStorage(written, payload, 10);
    dp::cache::TZoneTilesAccess entries;
    c->DecodeTilesBlob(record, entries);
    for (size_t i = 0; i < entries.size() && i < 64; ++i) {
        pz::BinMem out;
        if (c->ReadTileFromStorage(entries[i], out))
            Check(out.GetSize() <= static_cast<long>(entries[i].m_size));
        // Freeing an outside chain must end; it may only list pages of the file.
        const uint32 count = CGenericTilesCacheImpl::GetTilePagesCount(entries[i].m_size, 1024);
        if (count <= 4 && (entries[i].m_firstPage < 0 || OnPage(*c, entries[i].m_firstPage)))
            c->FreeTilePages(entries[i].m_firstPage, count, nullptr);
    }
    TTileAccess next;
    if (c->WriteTileToStorage(next, payload, 10))
        Check(OnPage(*c, next.m_firstPage));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const std::string folder = [] {
        const std::string f = qorfuzz::ScratchPath("generic-cache");
        std::filesystem::create_directories(f);
        return f;
    }();
    if (data[0] % 2 == 0)
        PageFile(folder, data + 1, size - 1);
    else
        Record(folder, data + 1, size - 1);
    return 0;
}
