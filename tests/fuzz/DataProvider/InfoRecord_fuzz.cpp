// Outside bytes as a stored provider info record, through the three readings the online caches
// make of it: the dataset stamp, the custom block and the recommended page size. Every run ends;
// nothing outside the record is read (the record is the fuzzer's own exact buffer); the custom
// block lies inside the record; a page size is 0 or a whole number of storage units up to 1 MiB,
// and only a record with a custom block gives one.
#include "support/FuzzPlatform.h"
#include <DataProvider/Cache/ProviderInfo.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pz::BinMem record(const_cast<uint8_t*>(data), static_cast<unsigned long>(size), false);
    bool hash = false;
    const dp::TDatasetTimestamp stamp = dp::ReadDatasetTimestamp(record, &hash);

    dp::TInfo info;
    const bool read = dp::DecodeInfo(data, static_cast<unsigned long>(size), info);
    Check(stamp == (read ? info.m_timestamp : 0));
    Check(hash == (read && info.m_hashValidation));

    pz::BinMem custom;
    if (size)
        Check(custom.Write(data, static_cast<unsigned long>(size)) == size);
    const bool hasCustom = dp::ReadCustomInfo(custom);
    Check(hasCustom == (read && info.m_custom.m_size != 0));
    if (hasCustom) {
        Check(custom.Tell() == info.m_custom.m_offset);
        Check(custom.GetSize() - custom.Tell() == long(info.m_custom.m_size));
        Check(uint64(custom.GetSize()) <= size);
    } else {
        Check(custom.GetSize() == long(size));
    }

    const uint32 page = dp::GetRecommendedPageSize(record);
    Check(page == 0 || (hasCustom && page % 512 == 0 && page <= 1048576));
    return 0;
}
