#include <DataProvider/ElevationDataProvider.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

namespace dp {

namespace {

// Level parameters, three rows indexed by tile level 0..17: A, the precision P and B.
class CElvBase {
public:
    static constexpr uint32 kLevels = 18;
    static const unsigned char ELV_PARAM_TABLE[54];
    static uint32 Precision(uint32 level) { return ELV_PARAM_TABLE[kLevels + level]; }
    static uint32 RiceK(uint32 level)
    {
        const int k = int(ELV_PARAM_TABLE[2 * kLevels + level]) - int(ELV_PARAM_TABLE[level]) + int(Precision(level));
        return k > 0 ? uint32(k) : 0u;
    }
};

const unsigned char CElvBase::ELV_PARAM_TABLE[54] = {
    3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, // A
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 2, // P
    8, 8, 8, 8, 8, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0, // B
};

// Samples are metres plus this offset, so that sea-floor heights stay positive.
constexpr int32 kHeightOffset = 432;
constexpr uint32 kHeaderSize = 16;
constexpr uint32 kBlockSize = 32;
constexpr int32 kGridDivision = 64;
constexpr int32 kGridSide = kGridDivision + 1;

// The container of one online tile: id, the 32-byte block (absent when its first 8 bytes are
// zero) and where the payload lies in the decoded bytes.
namespace dec {
struct TData {
    uint64 m_id = 0;
    pz::StructInfoDecoder m_payload;
    pz::StructInfoDecoder m_block;

    bool begin(bool& skip)
    {
        (void)skip;
        m_id = 0;
        m_payload.m_offset = -1;
        m_payload.m_size = 0;
        m_block.m_offset = -1;
        m_block.m_size = 0;
        return true;
    }
    bool map(pz::StructDecoder& decoder)
    {
        return decoder.add<unsigned long>(1, m_id) && decoder.add<pz::StructInfoDecoder>(2, m_block) &&
               decoder.add<pz::StructInfoDecoder>(3, m_payload);
    }
    bool end() { return true; }
};
} // namespace dec

// An unsigned LEB128 var-int at p, at most 10 bytes; false when the bytes end first.
bool ReadVarInt(const unsigned char*& p, const unsigned char* end, uint64& value)
{
    value = 0;
    for (uint32 shift = 0; shift < 70 && p < end; shift += 7) {
        const unsigned char byte = *p++;
        value |= uint64(byte & 0x7F) << (shift < 64 ? shift : 63);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

bool ReadZigZag(const unsigned char*& p, const unsigned char* end, int64& value)
{
    uint64 v = 0;
    if (!ReadVarInt(p, end, v))
        return false;
    value = int64(v >> 1) ^ -int64(v & 1);
    return true;
}

void PutVarInt(unsigned char*& out, uint64 value)
{
    while (value >= 0x80) {
        *out++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<unsigned char>(value);
}

void PutZigZag(unsigned char*& out, int64 value) { PutVarInt(out, (uint64(value) << 1) ^ uint64(value >> 63)); }

// The three header varints of a payload; N outside 1..4096 is refused.
struct THeader {
    int64 n = 0;
    int64 minimum = 0;
    int64 maximum = 0;
};

bool ReadHeader(const unsigned char*& p, const unsigned char* end, THeader& header)
{
    return ReadZigZag(p, end, header.n) && ReadZigZag(p, end, header.minimum) && ReadZigZag(p, end, header.maximum) &&
           header.n >= 1 && header.n <= CElevationDataProvider::kMaxResolution;
}

// The residual bit stream read from a 64-bit window straight over the payload's bytes, low bit
// first. The window is topped up a word at a time while 8 bytes remain and byte by byte near the
// end, only ever with real bytes, so that a code cut short fails exactly where a bit-by-bit read
// would. Bits of the window above m_avail are either 0 or the stream's next bits.
class CResidualReader {
public:
    CResidualReader(const unsigned char* p, const unsigned char* end) : m_cur(p), m_end(end) {}

    // r0: base-128 groups of 8 bits. The stream starts on a byte boundary, so the groups are bytes.
    bool ReadFirst(int32& value)
    {
        uint32 z = 0;
        unsigned int groups = 0;
        for (;;) {
            if (m_cur == m_end)
                return false;
            const pz::VarIntStep step = pz::VarIntAddGroup(z, *m_cur++, groups);
            if (step == pz::eVarIntTooLong)
                return false;
            if (step == pz::eVarIntLast)
                break;
        }
        value = pz::ZigZagDecode<int32>(z);
        return true;
    }

    // One Golomb-Rice code of parameter k: q one-bits, a zero-bit, k remainder bits low first;
    // value = q * 2^k + m, wrapping in 32 bits. False when the bytes end inside the code.
    bool ReadRice(uint32 k, uint32& value)
    {
        uint32 q = 0;
        for (;;) {
            const uint64 zeros = ~m_acc;
            const uint32 run = zeros ? uint32(__builtin_ctzll(zeros)) : 64u;
            if (run < m_avail) {
                q += run;
                // Two shifts: run + 1 may be 64.
                m_acc = (m_acc >> run) >> 1;
                m_avail -= run + 1;
                break;
            }
            q += m_avail;
            m_acc = 0;
            m_avail = 0;
            if (!Refill())
                return false;
        }
        if (m_avail < k) {
            Refill();
            if (m_avail < k)
                return false;
        }
        const uint32 m = uint32(m_acc) & ((1u << k) - 1u);
        m_acc >>= k;
        m_avail -= k;
        value = (q << k) + m;
        return true;
    }

private:
    // Called with fewer than 8 bits in the window; false when no byte is left.
    bool Refill()
    {
        if (m_end - m_cur >= 8) {
            uint64 word = 0;
            std::memcpy(&word, m_cur, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            m_acc |= word << m_avail;
            m_cur += (63 - m_avail) >> 3;
            m_avail |= 56;
            return true;
        }
        if (m_cur == m_end)
            return false;
        while (m_avail <= 56 && m_cur < m_end) {
            m_acc |= uint64(*m_cur++) << m_avail;
            m_avail += 8;
        }
        return true;
    }

    const unsigned char* m_cur;
    const unsigned char* m_end;
    uint64 m_acc = 0;
    uint32 m_avail = 0;
};

CElevationDataProvider::TElevationTilePtr AsElevation(const TTilePtr& tile)
{
    return CElevationDataProvider::TElevationTilePtr(tile, dynamic_cast<CElevationDataProvider::CElevationTile*>(tile.get()));
}

uint32 LevelOf(TTileId id) { return qttools::TTileIdOps64::GetLevel64(id); }

void RepackFailure(uint32 code, const char* function)
{
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, int(code), __FILE__, nullptr);
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DataProvider")
        .LogA("<%s><%s> Error re-packing elevation tile data: %u", "DataProvider", function, code);
}

} // namespace

CElevationDataProvider::CElevationDataProvider() : m_boxes(5000, true, 0.5f), m_levelZeroTiles(10, true, 0.5f) {}

pz::pair<pz::BinMem, bool> CElevationDataProvider::RepackTileData(const pz::BinMem& data) const
{
    using TResult = pz::pair<pz::BinMem, bool>;
    if (data.GetSize() <= 0)
        return TResult(pz::BinMem(), true);
    const char* function = PZ_FUNC_NAME;
    const unsigned char* bytes = data.GetBuffer();
    const uint64 size = uint64(data.GetSize());

    dec::TData record;
    int status = pz::eFailed;
    {
        pz::BinMem in(const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size), false);
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
        if (!decoder) {
            RepackFailure(2, function);
            return TResult(pz::BinMem(), false);
        }
        status = decoder->decode_all(in);
    }
    const pz::StructInfoDecoder& field3 = record.m_payload;
    const uint32 level = LevelOf(record.m_id);
    if (status == pz::eNeedMore || field3.m_offset < 0 || field3.m_size == 0 ||
        uint64(field3.m_offset) + field3.m_size > size || level >= CElvBase::kLevels) {
        RepackFailure(1, function);
        return TResult(pz::BinMem(), false);
    }
    unsigned char block[kBlockSize] = {};
    const pz::StructInfoDecoder& field2 = record.m_block;
    if (field2.m_offset >= 0 && field2.m_size == kBlockSize && uint64(field2.m_offset) + kBlockSize <= size)
        std::memcpy(block, bytes + field2.m_offset, kBlockSize);
    static const unsigned char kZeros[8] = {};
    const bool hasBlock = std::memcmp(block, kZeros, sizeof kZeros) != 0;

    const unsigned char* p = bytes + field3.m_offset;
    const unsigned char* end = p + field3.m_size;
    THeader header;
    const uint32 k = CElvBase::RiceK(level);
    if (!ReadHeader(p, end, header)) {
        RepackFailure(1, function);
        return TResult(pz::BinMem(), false);
    }
    const uint64 count = uint64(header.n) * uint64(header.n);
    // r0 takes at least one byte and every Rice code k + 1 bits: more residuals than that are a lie.
    const uint64 bitsLeft = uint64(end - p) * 8;
    if (bitsLeft < 8 || (count - 1) * (k + 1) > bitsLeft - 8) {
        RepackFailure(1, function);
        return TResult(pz::BinMem(), false);
    }

    // One working block: the 32-bit residuals, then the output (at least 16384 bytes).
    const uint64 outputSize = kHeaderSize + 2 * count;
    const uint64 outputRoom = outputSize < 16384 ? 16384 : outputSize;
    std::unique_ptr<uint32[]> work(new (std::nothrow) uint32[count + (outputRoom + 3) / 4]);
    if (!work) {
        RepackFailure(2, function);
        return TResult(pz::BinMem(), false);
    }
    uint32* residuals = work.get();
    unsigned char* output = reinterpret_cast<unsigned char*>(work.get() + count);

    std::memset(output, 0, kHeaderSize);
    unsigned char* out = output;
    PutZigZag(out, header.n);
    PutZigZag(out, header.minimum);
    PutZigZag(out, header.maximum);

    {
        CResidualReader bits(p, end);
        int32 r0 = 0;
        if (!bits.ReadFirst(r0)) {
            RepackFailure(3, function);
            return TResult(pz::BinMem(), false);
        }
        residuals[0] = uint32(r0);
        for (uint64 i = 1; i < count; ++i) {
            uint32 v = 0;
            if (!bits.ReadRice(k, v)) {
                RepackFailure(3, function);
                return TResult(pz::BinMem(), false);
            }
            residuals[i] = (v >> 1) ^ (0u - (v & 1u));
        }
    }

    // The wrapping predictor, in 16-bit arithmetic (the encoder wraps as well), over the residuals
    // in place: each sample needs only its own residual and samples before it.
    const uint64 n = uint64(header.n);
    const uint32 p2 = CElvBase::Precision(level);
    uint32* s = residuals;
    s[0] = uint16(s[0] + (uint32(kHeightOffset) << p2));
    if (n >= 2) {
        s[1] = uint16(s[0] + s[1]);
        s[n] = uint16(s[0] + s[n]);
    }
    for (uint64 x = 2; x < n; ++x)
        s[x] = uint16(2 * s[x - 1] - s[x - 2] + s[x]);
    for (uint64 y = 2; y < n; ++y)
        s[y * n] = uint16(2 * s[(y - 1) * n] - s[(y - 2) * n] + s[y * n]);
    for (uint64 y = 1; y < n; ++y) {
        uint32* row = s + y * n;
        const uint32* up = row - n;
        for (uint64 x = 1; x < n; ++x)
            row[x] = uint16(row[x - 1] + up[x] - up[x - 1] + row[x]);
    }
    unsigned char* samples = output + kHeaderSize;
    for (uint64 i = 0; i < count; ++i) {
        samples[2 * i] = static_cast<unsigned char>(s[i]);
        samples[2 * i + 1] = static_cast<unsigned char>(s[i] >> 8);
    }

    pz::shared_ptr<pz::BinMem> result = pz::make_shared<pz::BinMem>(0);
    bool ok = static_cast<bool>(result);
    if (ok) {
        pz::StructEncoder encoder(result);
        const pz::BinMem payload(output, static_cast<unsigned long>(outputSize), false);
        ok = encoder.begin() && encoder.encode(1, static_cast<unsigned long>(record.m_id));
        if (ok && hasBlock) {
            const pz::BinMem blockStream(block, kBlockSize, false);
            ok = encoder.encode(2, blockStream);
        }
        ok = ok && encoder.encode(3, payload) && encoder.end();
    }
    if (!ok) {
        RepackFailure(2, function);
        return TResult(pz::BinMem(), false);
    }
    result->SeekStart();
    return TResult(std::move(*result), true);
}

void CElevationDataProvider::Process(TTilePtr tile, const pz::BinMem& data) const
{
    CElevationTile* elevation = dynamic_cast<CElevationTile*>(tile.get());
    if (!elevation)
        return;
    const uint32 level = LevelOf(tile->m_id);
    const int32 p = level < CElvBase::kLevels ? int32(CElvBase::Precision(level)) : 0;
    const unsigned char* begin = data.GetBuffer();
    const unsigned char* end = begin + (data.GetSize() > 0 ? data.GetSize() : 0);
    const unsigned char* cursor = begin;
    THeader header;
    // A damaged entry: N outside 1..4096 would size arrays from any bytes.
    if (!begin || !ReadHeader(cursor, end, header))
        return;
    const int32 n = int32(header.n);
    const uint64 count = uint64(header.n) * uint64(header.n);
    pz::shared_ptr<short[]> samples = pz::make_shared<short[]>(count);
    pz::shared_ptr<int[]> grid = pz::make_shared<int[]>(kGridSide * kGridSide);
    if (!samples || !grid)
        return;
    const uint64 stored = end - begin > long(kHeaderSize) ? uint64(end - begin) - kHeaderSize : 0;
    const uint64 have = stored / 2 < count ? stored / 2 : count;
    const unsigned char* q = begin + kHeaderSize;
    for (uint64 i = 0; i < have; ++i)
        samples[i] = short(uint16(q[2 * i] | (q[2 * i + 1] << 8)));

    elevation->m_dataResolution = n;
    elevation->m_minElevation = int32(uint32(header.minimum) * 32u);
    elevation->m_maxElevation = int32(uint32(header.maximum) * 32u);
    elevation->m_dataPrecision = p;

    const int32 step = int32((int64(n - 1) * 65536) / kGridDivision);
    const int32 round = (1 << p) >> 1;
    auto h = [&](int32 row, int32 col) { return (int32(samples[uint64(row) * uint64(n) + uint64(col)]) + round) >> p; };
    for (int32 j = 0; j < kGridSide; ++j) {
        const int32 Y = j * step;
        const int32 i = Y >> 16;
        const int32 fy = Y & 0xFFFF;
        const int32 i2 = i < n - 2 ? i + 1 : i;
        for (int32 c = 0; c < kGridSide; ++c) {
            const int32 X = c * step;
            const int32 u = X >> 16;
            const int32 fx = X & 0xFFFF;
            const int32 u2 = u < n - 2 ? u + 1 : u;
            const int32 v1 = ((65536 - fy) * h(i, u) + fy * h(i2, u) + 32768) >> 16;
            const int32 v2 = ((65536 - fy) * h(i, u2) + fy * h(i2, u2) + 32768) >> 16;
            grid[j * kGridSide + c] = (((65536 - fx) * v1 + fx * v2 + 1024) >> 11) - kHeightOffset * 32;
        }
    }
    elevation->m_elevationData = samples;
    elevation->m_elevationGrid = grid;
    elevation->m_gridDivision = kGridDivision;
}

TTilePtr CElevationDataProvider::CreateTile(TTileId id) { return pz::make_shared<CElevationTile>(id); }

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::CreateAndSyncLoadTile(TTileId id)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        auto it = m_levelZeroTiles.get(id, true);
        if (it != m_levelZeroTiles.end() && it->m_Value)
            return it->m_Value;
    }
    TElevationTilePtr tile = AsElevation(CreateTile(id));
    if (!tile)
        return tile;
    bool processed = false;
    SyncLoadTile(tile, [&processed](TTilePtr, bool done) { processed = done; });
    // A damaged entry leaves the tile as created, without a grid: neither answer nor keep it.
    if (!processed || !tile->m_elevationGrid)
        return TElevationTilePtr();
    if (LevelOf(id) == 0) {
        pz::ThreadSyncLock lock(m_sync);
        decltype(m_levelZeroTiles)::iterator it = nullptr;
        m_levelZeroTiles.cache(id, it, true);
        if (it)
            it->m_Value = tile;
    }
    return tile;
}

const TTilePtr* CElevationDataProvider::FindBestLoaded(const CTableReader& table, TTileId id, int minLevel,
                                                       CElevationTile*& tile) const
{
    const uint32 lowest = minLevel < 0 ? 1u : uint32(minLevel);
    const uint32 top = LevelOf(id);
    for (uint32 level = top; level != qttools::TTileIdOps::InvalidLevel; --level) {
        if (level < lowest && level != top)
            break;
        // Only a published tile: a worker may still be filling one the render thread has just put
        // in the table. A load that met a damaged entry leaves its tile as created, without a
        // grid: a coarser tile with heights serves better. The ancestor's id is built only for a
        // level the table may hold.
        const TTilePtr* held = nullptr;
        if (table.MayHoldLevel(level))
            held = table.Find(level == top ? id : qttools::TTileIdOps64::BuildParentId64(id, level));
        if (held) {
            ITile* found = held->get();
            // Every tile of this provider is one; the exact type test spares the cast's walk.
            tile = typeid(*found) == typeid(CElevationTile) ? static_cast<CElevationTile*>(found)
                                                            : dynamic_cast<CElevationTile*>(found);
            if (tile && tile->m_elevationGrid)
                return held;
        }
        if (level == 0)
            break;
    }
    tile = nullptr;
    return nullptr;
}

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::LoadLevelZeroOf(TTileId id)
{
    return CreateAndSyncLoadTile(qttools::TTileIdOps64::BuildParentId64(id, 0));
}

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::GetBestCachedParent(TTileId id, int minLevel)
{
    TElevationTilePtr found;
    ReadBestCachedParent(id, minLevel, [&found](const TTilePtr& held, CElevationTile& tile) {
        found = TElevationTilePtr(held, &tile);
    });
    return found;
}

CElevationDataProvider::TElevationTilePtr CElevationDataProvider::GetBestCachedParentAABox(TTileId id)
{
    const uint32 top = LevelOf(id);
    if (!GetCache() || top == 0 || top == qttools::TTileIdOps::InvalidLevel)
        return TElevationTilePtr();
    {
        // Only a loaded tile knows its range: one a damaged entry left without a grid still holds
        // the created heights, and its id's stored header or a coarser tile answers instead. The
        // walk of the point queries, down to level 1.
        CTableReader table(*this);
        CElevationTile* tile = nullptr;
        if (const TTilePtr* held = FindBestLoaded(table, id, 1, tile))
            return TElevationTilePtr(*held, tile);
    }
    TTileId current = id;
    for (uint32 level = top; level >= 1; --level) {
        TTileBox box;
        bool found = false;
        {
            pz::ThreadSyncLock lock(m_sync);
            auto it = m_boxes.get(current, true);
            if (it != m_boxes.end()) {
                box = it->m_Value;
                found = true;
            }
        }
        if (!found) {
            pz::BinMem stream(-1);
            if (GetCache()->GetTile(MakeCacheTileId(current), GetParamId(), stream, false)) {
                const unsigned char* p = stream.GetBuffer() + stream.Tell();
                const unsigned char* end = stream.GetBuffer() + stream.GetSize();
                int64 n = 0, minimum = 0, maximum = 0;
                if (ReadZigZag(p, end, n) && ReadZigZag(p, end, minimum) && ReadZigZag(p, end, maximum)) {
                    box.m_min = int32(uint32(minimum) * 32u);
                    box.m_max = int32(uint32(maximum) * 32u);
                    found = true;
                    pz::ThreadSyncLock lock(m_sync);
                    decltype(m_boxes)::iterator it = nullptr;
                    m_boxes.cache(current, it, true);
                    if (it)
                        it->m_Value = box;
                }
            }
        }
        if (found) {
            TElevationTilePtr light = pz::make_shared<CElevationTile>(current);
            if (light) {
                light->m_minElevation = box.m_min;
                light->m_maxElevation = box.m_max;
            }
            return light;
        }
        current = qttools::TTileIdOps64::BuildParentId64(current, level - 1);
    }
    return CreateAndSyncLoadTile(qttools::TTileIdOps64::BuildParentId64(id, 0));
}

} // namespace dp
