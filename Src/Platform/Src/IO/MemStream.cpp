#include <Platform/IO/MemStream.h>
#include <Platform/Utils/Platform.h>
#include <cstring>

namespace pz {

BinMem::BinMem(int granularity) : m_nGranularity(granularity > 0 ? static_cast<unsigned long>(granularity) : 1024) {}

BinMem::BinMem(void* buffer, unsigned long size, bool empty)
    : m_pMem(static_cast<unsigned char*>(buffer)), m_nCapacity(size), m_nSize(empty ? 0 : size), m_bOwned(false)
{
}

BinMem::~BinMem()
{
    if (m_bOwned)
        HeapFree(m_pMem);
}

bool BinMem::Grow(unsigned long need)
{
    if (need <= m_nCapacity)
        return true;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!m_bOwned || !data)
        return false;
    unsigned long cap = (need + m_nGranularity - 1) / m_nGranularity * m_nGranularity;
    void* grown = data->m_pMemMgr->Realloc(m_pMem, cap);
    if (!grown)
        return false;
    m_pMem = static_cast<unsigned char*>(grown);
    m_nCapacity = cap;
    return true;
}

unsigned long BinMem::Write(const void* data, unsigned long n)
{
    if (!Grow(m_nPos + n))
        n = m_nCapacity > m_nPos ? m_nCapacity - m_nPos : 0;
    if (n)
        std::memcpy(m_pMem + m_nPos, data, n);
    m_nPos += n;
    if (m_nPos > m_nSize)
        m_nSize = m_nPos;
    return n;
}

unsigned long BinMem::Read(void* data, unsigned long n)
{
    if (m_nPos + n > m_nSize)
        n = m_nSize - m_nPos;
    if (n)
        std::memcpy(data, m_pMem + m_nPos, n);
    m_nPos += n;
    return n;
}

} // namespace pz
