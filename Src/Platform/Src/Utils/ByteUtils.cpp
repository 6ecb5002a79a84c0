#include <Platform/Utils/ByteUtils.h>
#include <Platform/Utils/System.h>
#include <cstdint>

namespace pz {
namespace byte_utils_detail {

// limit 0: no bound (the integer ends the reading).
template <class T> int ReadLeb128(const void* data, uint32 limit, T& value)
{
    constexpr unsigned kWidth = sizeof(T) * 8;
    const uint8* p = static_cast<const uint8*>(data);
    value = 0;
    unsigned shift = 0;
    for (uint32 n = 0;; shift += 7) {
        if (limit && n == limit)
            return 0;
        uint8 b = p[n++];
        value |= static_cast<T>(static_cast<T>(b & 0x7F) << (shift % kWidth));
        if (!(b & 0x80))
            return static_cast<int>(n);
    }
}

} // namespace byte_utils_detail

void XorBuff(uint8* out, const uint8* a, const uint8* b, uint32 n)
{
    for (uint32 i = 0; i < n; ++i)
        out[i] = static_cast<uint8>(a[i] ^ b[i]);
}

void pzMemSwap(void* data, size_t len, size_t step)
{
    if (step < 2)
        return;
    uint8* p = static_cast<uint8*>(data);
    for (size_t at = 0; at + step <= len; at += step)
        for (size_t i = 0, j = step - 1; i < j; ++i, --j) {
            uint8 t = p[at + i];
            p[at + i] = p[at + j];
            p[at + j] = t;
        }
}

void pzMemSwapBuff(void* p1, void* p2, size_t nSize)
{
    // As integers: the order of unrelated pointers is not defined.
    uintptr_t a = reinterpret_cast<uintptr_t>(p1), b = reinterpret_cast<uintptr_t>(p2);
    if (!((a <= b || a >= b + nSize) && (b <= a || b >= a + nSize)))
        System::Assert(false, "( p1 <= p2 || p1 >= p2 + nSize ) && ( p2 <= p1 || p2 >= p1 + nSize )",
                       ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), "Src/Platform/Src/Alloc/MemMgrP",
                       __LINE__);
    uint8* x = static_cast<uint8*>(p1);
    uint8* y = static_cast<uint8*>(p2);
    for (size_t i = 0; i < nSize; ++i) {
        uint8 t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

int ReadMemByteArr(const void* data, uint32& value) { return byte_utils_detail::ReadLeb128(data, 0, value); }
int ReadMemByteArr(const void* data, uint64& value) { return byte_utils_detail::ReadLeb128(data, 0, value); }

int ReadMemByteArr(const void* data, uint32 len, uint32& value)
{
    value = 0;
    return len ? byte_utils_detail::ReadLeb128(data, len, value) : 0;
}

int ReadMemByteArr(const void* data, uint32 len, uint64& value)
{
    value = 0;
    return len ? byte_utils_detail::ReadLeb128(data, len, value) : 0;
}

} // namespace pz
