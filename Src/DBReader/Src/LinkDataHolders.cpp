#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <utility>

namespace DBReader {

TLinkAllDataEx::TLinkAllDataEx(CDBReader* reader)
{
    Set(reader);
}

TLinkAllDataEx::TLinkAllDataEx(pz::shared_ptr<CDBReader> reader)
{
    Set(std::move(reader));
}

TLinkAllDataEx::~TLinkAllDataEx()
{
    Release();
}

TLinkAllDataEx::TLinkAllDataEx(TLinkAllDataEx&& other) noexcept
    : TLinkAllData(std::move(other)), m_pReader(std::move(other.m_pReader))
{
    other.m_pPoints = nullptr;
    other.m_nNumPoints = 0;
    other.m_pReader.reset();
}

TLinkAllDataEx& TLinkAllDataEx::operator=(TLinkAllDataEx&& other) noexcept
{
    if (this != &other) {
        Release();
        TLinkAllData::operator=(std::move(other));
        m_pReader = std::move(other.m_pReader);
        other.m_pPoints = nullptr;
        other.m_nNumPoints = 0;
        other.m_pReader.reset();
    }
    return *this;
}

bool TLinkAllDataEx::Set(CDBReader* reader)
{
    // A reader that no owner holds any more gives an empty pointer: nothing changes.
    return Set(reader ? reader->shared_from_this() : pz::shared_ptr<CDBReader>());
}

bool TLinkAllDataEx::Set(pz::shared_ptr<CDBReader> reader)
{
    if (!reader)
        return true;
    // The array belongs to the pool it came from: given back there before the holder moves on,
    // not into the new reader's pool, and not left to dangle when the first reader goes.
    if (reader.get() != m_pReader.get()) {
        Release();
        m_pReader = std::move(reader);
    }
    if (!m_pPoints) {
        const CMapBaseValues* values = m_pReader->MapBaseValues();
        if (!values)
            return false;
        m_pPoints = static_cast<pz::Vec2<int>*>(
            m_pReader->GetBuffSystem().AllocBuffer(uint64(sizeof(pz::Vec2<int>)) * values->LINK_MAX_SHAPE_POINTS).m_pData);
    }
    return m_pPoints != nullptr;
}

void TLinkAllDataEx::Release()
{
    if (m_pReader && m_pPoints)
        m_pReader->GetBuffSystem().Free(m_pPoints);
    m_pPoints = nullptr;
    m_nNumPoints = 0;
    m_pReader.reset();
}

} // namespace DBReader
