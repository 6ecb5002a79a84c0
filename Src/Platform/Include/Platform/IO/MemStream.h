#pragma once
// Seam: stands for the foundation's memory stream until the stream family is built: contiguous
// bytes, either owned and growable or a caller's fixed buffer, with little-endian typed writes.
#include <Platform/Alloc/MemMgr.h>

namespace pz {

class BinMem : public pzAlloc {
public:
    // Owned and growable by granularity bytes (-1 or 0: 1,024).
    explicit BinMem(int granularity = -1);
    // Over a caller's fixed buffer; its content is empty when the flag is set, else the whole buffer.
    BinMem(void* buffer, unsigned long size, bool empty);
    BinMem(const BinMem&) = delete;
    BinMem& operator=(const BinMem&) = delete;
    virtual ~BinMem();

    unsigned long Write(const void* data, unsigned long n);
    unsigned long Read(void* data, unsigned long n);
    template <class T> bool WriteT(const T& v) { return Write(&v, sizeof v) == sizeof v; }
    template <class T> bool ReadT(T& v) { return Read(&v, sizeof v) == sizeof v; }
    bool Write(int v) { return WriteT(v); }
    bool Write(unsigned int v) { return WriteT(v); }
    bool Write(short v) { return WriteT(v); }
    bool Write(unsigned short v) { return WriteT(v); }
    bool Write(long v) { return WriteT(v); }
    bool Write(unsigned char v) { return WriteT(v); }

    long GetSize() const { return static_cast<long>(m_nSize); }
    long Tell() const { return static_cast<long>(m_nPos); }
    bool SeekStart() { m_nPos = 0; return true; }
    const unsigned char* GetBuffer() const { return m_pMem; }

private:
    bool Grow(unsigned long need);

    unsigned char* m_pMem = nullptr;
    unsigned long m_nCapacity = 0;
    unsigned long m_nSize = 0;
    unsigned long m_nPos = 0;
    unsigned long m_nGranularity = 1024;
    bool m_bOwned = true;
};

} // namespace pz
