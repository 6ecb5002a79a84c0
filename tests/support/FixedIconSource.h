#pragma once
// An icon blob source of fixed bytes (none for an empty blob pointer), with the source type and uid
// that make its uuid: for tests, fuzz targets and benchmarks of the icon code.
#include <Platform/Graphics/Icon.h>
#include <Platform/Utils/BlobData.h>

namespace qortest {

class FixedIconSource : public pz::IconBlobDataSource {
public:
    FixedIconSource(uint8 type, uint32 uid, pz::shared_ptr<pz::BlobData> blob) : m_nType(type), m_nUid(uid), m_pBlob(blob)
    {
    }
    uint8 DoGetIconBlobDataSourceType() const override { return m_nType; }
    uint32 DoGetIconBlobDataUid() const override { return m_nUid; }
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override { return m_pBlob; }

private:
    uint8 m_nType;
    uint32 m_nUid;
    pz::shared_ptr<pz::BlobData> m_pBlob;
};

// An icon over a copy of size bytes of a blob type, its source of type 1 and uid 1.
inline pz::Icon FixedBytesIcon(const unsigned char* data, unsigned size, pz::BlobData::TBlobType type)
{
    return pz::Icon(pz::make_shared<FixedIconSource>(1, 1, pz::make_shared<pz::BlobData>(data, size, type, false)));
}

} // namespace qortest
