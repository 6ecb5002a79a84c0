#pragma once
// Where an overlay icon's image comes from: the bytes the overlay info holds for it, shared, with
// the icon's cache key as its uid (source type 10).
#include <Platform/Graphics/Icon.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/BlobData.h>

class COverlayIconBlobDataSource : public pz::IconBlobDataSource {
public:
    static constexpr uint8 kSourceType = 10;

    COverlayIconBlobDataSource(pz::shared_ptr<pz::BlobData> data, uint32 uid) : m_data(data), m_uid(uid) {}

    uint8 DoGetIconBlobDataSourceType() const override { return kSourceType; }
    uint32 DoGetIconBlobDataUid() const override { return m_uid; }
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override { return m_data; }

private:
    pz::shared_ptr<pz::BlobData> m_data;
    uint32 m_uid;
};
