// Location index heads from outside bytes: the first byte picks the version (its value % 3 + 1)
// and, with bit 7, 64-bit offsets; the rest is the region file from its section 4. A read must
// stay inside the bytes and leave every part array inside its bounds.
#include <DBReader/LocationHeaders.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> file(data + 1, data + size);
    pz::BinMem stream(file.empty() ? nullptr : file.data(), (unsigned long)file.size(), false);
    const uint32 version = (data[0] & 0x7F) % 3 + 1;
    const bool offsets64 = (data[0] & 0x80) != 0;
    DBReader::TLocHeadMgr heads;
    pz::list<uint16> countries;
    countries.push_back(3);
    if (!heads.LoadHead(stream, 0, version, offsets64, pz::Envelope<int>(), countries)) {
        if (heads.GetCount() != 0)
            std::abort();
        return 0;
    }
    const DBReader::TLocationHead* head = heads.GetHead(0);
    if (!head || heads.GetHead(1) || head->m_PartCount > DBReader::kLocMaxParts || head->m_Countries.size() != 1)
        std::abort();
    volatile uint64 sum = 0;
    for (uint32 type = 0; type < 32; ++type) {
        uint64 start = 0;
        if (DBReader::GetLocationDataStart(*head, type, start))
            sum = sum + start;
    }
    return 0;
}
