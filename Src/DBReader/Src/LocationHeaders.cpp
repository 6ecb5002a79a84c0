#include <DBReader/LocationHeaders.h>

#include <DBReader/Storage/Client/ListInstalledMaps.h>

#include <cstring>

namespace DBReader {

namespace {

constexpr uint32 kV1HeadLength = 52;
// A version-2 head stores the first nine parts only; later ones count in the sizes.
constexpr uint32 kV2StoredParts = 9;

// The fields of a version-2 or version-3 head after block 7's parts: block 5 size and value, the
// block 8 size as a u32, the tail value and 9 tail values.
constexpr uint32 kTailFieldBytes = 4 + 4 + 4 + 4 + 9 * 4;

// The bytes a version-2 or version-3 head holds, where block 1 starts: the part count, n parts of
// bytesPerPart, the tail fields (the block 8 size 4 bytes wider with 64-bit offsets) and the
// bytes that end the head.
uint64 HeadLength(uint32 parts, uint32 bytesPerPart, uint32 endBytes, bool offsets64)
{
    return 4 + uint64(parts) * bytesPerPart + kTailFieldBytes + (offsets64 ? 4 : 0) + endBytes;
}

// Part i starts where part i - 1 ends; entries from `from` up to limit continue that with size 0.
template <class Block> void CompleteParts(Block& block, uint32 from, uint32 limit)
{
    for (uint32 i = from; i < limit; ++i) {
        block.m_PartOffsets[i] = i == 0 ? 0 : uint32(block.m_PartOffsets[i - 1] + block.m_PartSizes[i - 1]);
        block.m_PartSizes[i] = 0;
    }
}

// A block of one part of the given size starting at start.
template <class Block, class Size> void SinglePart(Block& block, uint64 start, Size size)
{
    block.m_Start = decltype(block.m_Start)(start);
    block.m_Size = size;
    block.m_PartOffsets[0] = 0;
    block.m_PartSizes[0] = size;
    CompleteParts(block, 1, kLocMaxParts);
}

// Reads a parted block of n parts at the running start h: parts below limit are stored, all count
// in the block size and in h.
template <class Block, class Size>
bool ReadParted(pz::Stream& stream, Block& block, uint32 n, uint32 limit, uint64& h)
{
    block.m_Start = decltype(block.m_Start)(h);
    block.m_Size = 0;
    uint64 offset = 0;
    for (uint32 i = 0; i < n; ++i) {
        Size size = 0;
        if (!stream.Read(size))
            return false;
        if (i < limit) {
            block.m_PartOffsets[i] = uint32(offset);
            block.m_PartSizes[i] = size;
        }
        offset += size;
        block.m_Size += size;
        h += size;
    }
    CompleteParts(block, n < limit ? n : limit, limit);
    return true;
}

// An empty block at start whose parts all begin at 0.
template <class Block> void EmptyBlock(Block& block, uint64 start, uint32 limit)
{
    block.m_Start = decltype(block.m_Start)(start);
    block.m_Size = 0;
    CompleteParts(block, 0, limit);
}

bool ReadValues(pz::Stream& stream, uint32* values, uint32 n, uint32 limit)
{
    for (uint32 i = 0; i < n; ++i) {
        uint32 value = 0;
        if (!stream.Read(value))
            return false;
        if (i < limit)
            values[i] = value;
    }
    return true;
}

bool ReadBlock8Size(pz::Stream& stream, bool offsets64, uint64& size)
{
    if (offsets64)
        return stream.Read(size);
    uint32 narrow = 0;
    if (!stream.Read(narrow))
        return false;
    size = narrow;
    return true;
}

// The fields after block 7's parts, common to versions 2 and 3; then blocks 5 and 8 are placed at
// the running start in that order.
bool ReadTail(pz::Stream& stream, TLocationHead& head, bool offsets64, uint64& h)
{
    if (!stream.Read(head.m_Block5Size) || !stream.Read(head.m_Block5Value) ||
        !ReadBlock8Size(stream, offsets64, head.m_Block8Size) || !stream.Read(head.m_TailValue) ||
        !ReadValues(stream, head.m_TailValues, 9, 9))
        return false;
    head.m_Block5Start = uint32(h);
    h += head.m_Block5Size;
    head.m_Block8Start = h;
    head.m_Block8End = uint32(head.m_Block8Start + head.m_Block8Size);
    return true;
}

} // namespace

void TLocationHead::MoveFrom(TLocationHead& other)
{
    m_Index = other.m_Index;
    m_PartCount = other.m_PartCount;
    m_Block1 = other.m_Block1;
    m_Block2 = other.m_Block2;
    m_Block3 = other.m_Block3;
    m_Block4 = other.m_Block4;
    std::memcpy(m_PartValues, other.m_PartValues, sizeof(m_PartValues));
    m_Block5Start = other.m_Block5Start;
    m_Block5Size = other.m_Block5Size;
    m_Block5Value = other.m_Block5Value;
    m_Block6 = other.m_Block6;
    m_Block7 = other.m_Block7;
    m_Block8Start = other.m_Block8Start;
    m_Block8Size = other.m_Block8Size;
    m_Block8End = other.m_Block8End;
    m_TailValue = other.m_TailValue;
    std::memcpy(m_TailValues, other.m_TailValues, sizeof(m_TailValues));
    m_Envelope = other.m_Envelope;
    m_Countries.swap(other.m_Countries);
    m_TailByte1 = other.m_TailByte1;
    m_TailByte2 = other.m_TailByte2;
}

bool ReadLocOffsets_1(pz::Stream& stream, TLocationHead& head)
{
    //   0: u32 A (block 6)  4: u64 B (block 7)  12: u32 C (block 8)  16: u32 tail  20: 8 x u32
    uint32 a = 0, c = 0;
    uint64 b = 0;
    if (!stream.Read(a) || !stream.Read(b) || !stream.Read(c) || !stream.Read(head.m_TailValue) ||
        !ReadValues(stream, head.m_TailValues, 8, 8))
        return false;
    head.m_PartCount = 1;
    EmptyBlock(head.m_Block1, kV1HeadLength, kLocMaxParts);
    EmptyBlock(head.m_Block2, 0, kLocMaxParts);
    EmptyBlock(head.m_Block3, kV1HeadLength, kLocMaxParts);
    EmptyBlock(head.m_Block4, kV1HeadLength, kLocMaxParts);
    head.m_Block5Start = kV1HeadLength;
    head.m_Block5Size = 0;
    SinglePart(head.m_Block6, kV1HeadLength, a);
    SinglePart(head.m_Block7, uint64(kV1HeadLength) + a, b);
    head.m_Block8Start = uint64(kV1HeadLength) + a + b;
    head.m_Block8Size = c;
    head.m_Block8End = uint32(head.m_Block8Start + c);
    return true;
}

bool ReadLocOffsets_2(pz::Stream& stream, TLocationHead& head, bool offsets64)
{
    //   u32 n; n x u32 block 1; n x u32 block 2; n x u32 values; n x u32 block 6; n x u64 block 7;
    //   u32 block 5 size; u32 block 5 value; block 8 size; u32 tail; 9 x u32
    //   blocks on disk: 1, 2, 6, 7, 5, 8
    uint32 n = 0;
    if (!stream.Read(n) || n > kLocMaxParts)
        return false;
    head.m_PartCount = n;
    uint64 h = HeadLength(n, 24, 0, offsets64);
    EmptyBlock(head.m_Block3, h, kV2StoredParts);
    EmptyBlock(head.m_Block4, h, kV2StoredParts);
    return ReadParted<TLocBlock, uint32>(stream, head.m_Block1, n, kV2StoredParts, h) &&
           ReadParted<TLocBlock, uint32>(stream, head.m_Block2, n, kV2StoredParts, h) &&
           ReadValues(stream, head.m_PartValues, n, kV2StoredParts) &&
           ReadParted<TLocBlock, uint32>(stream, head.m_Block6, n, kV2StoredParts, h) &&
           ReadParted<TLocBlock64, uint64>(stream, head.m_Block7, n, kV2StoredParts, h) &&
           ReadTail(stream, head, offsets64, h);
}

bool ReadLocOffsets_3(pz::Stream& stream, TLocationHead& head, bool offsets64)
{
    //   u32 n; n x u32 for each of blocks 1, 2, 3, 4; n x u32 values; n x u32 block 6; n x u64
    //   block 7; the fields of version 2 after it; u8; u8
    //   blocks on disk: 1, 2, 3, 4, 6, 7, 5, 8
    uint32 n = 0;
    if (!stream.Read(n) || n > kLocMaxParts)
        return false;
    head.m_PartCount = n;
    // The two tail bytes end the head.
    uint64 h = HeadLength(n, 32, 2, offsets64);
    uint8 tail1 = 0, tail2 = 0;
    if (!ReadParted<TLocBlock, uint32>(stream, head.m_Block1, n, kLocMaxParts, h) ||
        !ReadParted<TLocBlock, uint32>(stream, head.m_Block2, n, kLocMaxParts, h) ||
        !ReadParted<TLocBlock, uint32>(stream, head.m_Block3, n, kLocMaxParts, h) ||
        !ReadParted<TLocBlock, uint32>(stream, head.m_Block4, n, kLocMaxParts, h) ||
        !ReadValues(stream, head.m_PartValues, n, kLocMaxParts) ||
        !ReadParted<TLocBlock, uint32>(stream, head.m_Block6, n, kLocMaxParts, h) ||
        !ReadParted<TLocBlock64, uint64>(stream, head.m_Block7, n, kLocMaxParts, h) ||
        !ReadTail(stream, head, offsets64, h) || !stream.Read(tail1) || !stream.Read(tail2))
        return false;
    head.m_TailByte1 = tail1;
    head.m_TailByte2 = tail2;
    return true;
}

bool GetLocationDataStart(const TLocationHead& head, uint32 type, uint64& start)
{
    switch (type) {
    case 6:
        start = head.m_Block8Start;
        return true;
    case 7:
        start = head.m_Block6.m_Start;
        return true;
    case 8:
        start = head.m_Block7.m_Start;
        return true;
    case 16: // the data that follows block 8
        start = head.m_Block8End;
        return true;
    case 17:
        start = head.m_Block1.m_Start;
        return true;
    case 18:
        start = head.m_Block2.m_Start;
        return true;
    case 19:
        start = head.m_Block3.m_Start;
        return true;
    case 20:
        start = head.m_Block4.m_Start;
        return true;
    case 21:
        start = head.m_Block5Start;
        return true;
    default:
        return false;
    }
}

bool TLocHeadMgr::Load(CInstalledMapsList& maps, uint32 version, bool offsets64)
{
    m_Heads.clear();
    if (version < 1 || version > 3)
        return false;
    for (uint32 i = 0; i < maps.GetRegionCount(); ++i) {
        CInstalledMapsList::TRegion* region = maps.GetRegion(i);
        if (!LoadHead(region->m_File, region->m_LocOffset, version, offsets64, region->m_Envelope, region->m_Countries))
            return false;
    }
    return true;
}

bool TLocHeadMgr::LoadHead(pz::Stream& file, uint32 locOffset, uint32 version, bool offsets64,
                           const pz::Envelope<int>& envelope, const pz::list<uint16>& countries)
{
    const size_t index = m_Heads.size();
    m_Heads.push_back();
    if (m_Heads.size() != index + 1)
        return false;
    TLocationHead& head = m_Heads.back();
    head.m_Index = uint32(index);
    // An offset past the file is a failed seek (a memory stream would grow to reach it).
    bool read = long(locOffset) <= file.GetSize() && file.Seek(long(locOffset), pz::Stream::eSeekStart);
    if (read) {
        switch (version) {
        case 1:
            read = ReadLocOffsets_1(file, head);
            break;
        case 2:
            read = ReadLocOffsets_2(file, head, offsets64);
            break;
        case 3:
            read = ReadLocOffsets_3(file, head, offsets64);
            break;
        default:
            read = false;
            break;
        }
    }
    head.m_Envelope = envelope;
    for (uint16 position : countries)
        read = read && head.m_Countries.push_back(position);
    if (!read)
        m_Heads.pop_back();
    return read;
}

} // namespace DBReader
