/*
 * Encodes one administrative record: the country id and, with levels, a byte of level bits and
 * count before the name offsets.
 */
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/MapBytes.h>

namespace mapwriter {

std::vector<uint8_t> EncodeAdminRecord(const TAdminRecordDesc& record)
{
    CMapBytes out;
    out.VarUInt(record.countryId);
    uint32_t levels[4], k = 0, bits = 0;
    for (int n = 4; n >= 1; --n)
        if (record.present[n - 1]) {
            levels[k++] = uint32_t(n);
            bits |= 1u << (3 + n);
        }
    if (k == 0 && !record.levelByte && record.countOverride < 0)
        return out.Bytes();
    const uint32_t count = record.countOverride >= 0 ? uint32_t(record.countOverride) & 7 : k;
    out.U8(bits | count);
    // The deepest level's offset goes first, the others follow in ascending order: levels 1, 3 and
    // 4 go out as 4, 1, 3.
    for (uint32_t i = 0; i < k; ++i)
        out.VarUInt(record.offsets[levels[i == 0 ? 0 : k - i] - 1]);
    return out.Bytes();
}

} // namespace mapwriter
