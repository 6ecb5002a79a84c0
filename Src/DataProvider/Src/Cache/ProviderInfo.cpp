#include <DataProvider/Cache/ProviderInfo.h>

#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>
#include <TileBuilder/Tile/InfoDecoder.h>

#include <memory>

namespace dp {

namespace {

// The largest medium tile size a server may ask for. Every page is written whole, padding
// included, and every tile read reserves whole pages, so a damaged or hostile record above this
// would make each stored tile cost megabytes of disk and memory; real datasets stay far below.
constexpr int64 kMaxMediumTileSize = 1048576;

} // namespace

bool TInfo::begin(bool& skip)
{
    (void)skip;
    m_timestamp = 0;
    m_validity = 0;
    m_datasetTime = 0;
    m_custom.m_offset = -1; // all ones: no block
    m_custom.m_size = 0;
    m_hashValidation = false;
    return true;
}

bool TInfo::map(pz::StructDecoder& decoder)
{
    return decoder.add<unsigned long>(1, m_datasetTime) && decoder.add<unsigned int>(2, m_validity) &&
           decoder.add<pz::StructInfoDecoder>(3, m_custom) && decoder.add<bool>(4, m_hashValidation);
}

bool TInfo::end()
{
    m_timestamp = static_cast<TDatasetTimestamp>(m_datasetTime / 1000);
    return true;
}

bool DecodeInfo(const void* record, unsigned long size, TInfo& info)
{
    if (!record || size == 0)
        return false;
    pz::BinMem in(const_cast<void*>(record), size, false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(info));
    return decoder && decoder->decode_all(in) == pz::eDone;
}

TDatasetTimestamp ReadDatasetTimestamp(const pz::BinMem& record, bool* hashValidation)
{
    TInfo info;
    const bool read = DecodeInfo(record.GetBuffer(), static_cast<unsigned long>(record.GetSize()), info);
    if (hashValidation)
        *hashValidation = read && info.m_hashValidation;
    return read ? info.m_timestamp : 0;
}

bool ReadCustomInfo(pz::BinMem& stream)
{
    TInfo info;
    if (!DecodeInfo(stream.GetBuffer(), static_cast<unsigned long>(stream.GetSize()), info) || !info.HasCustomBlock())
        return false;
    // The codec recorded where the block lies inside the record it has just walked whole.
    const long offset = static_cast<long>(info.m_custom.m_offset);
    return stream.SetSize(offset + long(info.m_custom.m_size)) && stream.Seek(offset, pz::Stream::eSeekStart);
}

uint32 GetRecommendedPageSize(const pz::BinMem& record)
{
    TInfo info;
    if (!DecodeInfo(record.GetBuffer(), static_cast<unsigned long>(record.GetSize()), info) || !info.HasCustomBlock())
        return 0;
    pz::BinMem custom(const_cast<unsigned char*>(record.GetBuffer()) + info.m_custom.m_offset, info.m_custom.m_size,
                      false);
    tb::COverlayInfoDecode overlay;
    if (!overlay.DecodeStorageSettings(custom))
        return 0;
    const int64 medium = overlay.GetMediumTileSize();
    if (medium < 0 || medium >= kMaxMediumTileSize)
        return 0;
    const int64 unit = static_cast<int64>(pz::System::GetStorageUnitSize());
    return static_cast<uint32>(unit * (medium / unit + 1));
}

} // namespace dp
