#include "StoredRecords.h"

#include "../TilesDownloader/TileRecords.h"

#include <DataProvider/Cache/ProviderInfo.h>
#include <Platform/Serialization/StructDecoder.h>

#include <memory>

namespace dp {
namespace cache {
namespace stored {

bool ReadTileRecord(pz::BinMem& out, bool hashOnly)
{
    const long size = out.GetSize();
    if (size <= 0)
        return false;
    dec::TData record;
    {
        pz::BinMem in(const_cast<unsigned char*>(out.GetBuffer()), static_cast<unsigned long>(size), false);
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
        if (!decoder || decoder->decode_all(in) != pz::eDone)
            return false;
    }
    if (hashOnly) {
        out.SetSize(0);
        out.SeekStart();
        // A record without field 2 leaves the hash zero; its first eight bytes tell.
        bool hasHash = false;
        for (uint32 i = 0; i < 8; ++i)
            hasHash = hasHash || record.m_hash[i] != 0;
        if (hasHash) {
            out.Write(record.m_hash, dec::TData::kHashSize);
            out.SeekStart();
        }
        return true;
    }
    // The decoder walked the whole record, but the payload's place is checked against the bytes
    // all the same: it is what every later read trusts.
    const uint64 offset = record.m_payload.m_offset;
    const uint64 length = record.m_payload.m_size;
    if (offset > uint64(size) || length > uint64(size) - offset)
        return false;
    return out.SetSize(static_cast<long>(offset + length)) && out.Seek(static_cast<long>(offset), pz::Stream::eSeekStart);
}

void ReadInfoRecord(const pz::BinMem& record, uint32& timestamp, bool& hashValidation)
{
    TInfo info;
    if (!DecodeInfo(record.GetBuffer(), static_cast<unsigned long>(record.GetSize()), info)) {
        timestamp = 0;
        return;
    }
    timestamp = info.m_timestamp;
    hashValidation = info.m_hashValidation;
}

} // namespace stored
} // namespace cache
} // namespace dp
