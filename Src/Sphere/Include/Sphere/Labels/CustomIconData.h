#pragma once
// CustomIconData: the bytes of an icon that a layer's style embeds, given to the icon code as a
// blob data source. The stream holds a kind byte (2 PNG, 5 vector graphics, 1 JPEG), then the image.
#include <Platform/Graphics/Icon.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Platform/Utils/BlobData.h>

namespace pz {
class Stream;
}

class CustomIconData : public pz::IconBlobDataSource {
public:
    // Reads the whole stream; an unknown kind byte is logged and leaves the blob's type unset.
    CustomIconData(pz::shared_ptr<pz::Stream> stream, uint32 uid);

    uint8 DoGetIconBlobDataSourceType() const override { return 30; }
    uint32 DoGetIconBlobDataUid() const override { return m_dataUid; }
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override { return m_blob; }

    uint32 m_dataUid;
    pz::shared_ptr<pz::BlobData> m_blob;
};
