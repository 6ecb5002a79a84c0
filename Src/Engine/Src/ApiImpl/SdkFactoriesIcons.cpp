// The SDK's factories of icons and of the instruction images' geometry, road and signpost items.
// Icons decoded from bytes or a file are handed out in an icon container; the
// signpost details are not built yet (null and -45).
#include "SdkFactories.h"

#include <API/DataBuffer.h>
#include <API/Image.h>
#include <API/String.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Icon/IconContainer.h>
#include <Icon/StreamIconImpl.h>

namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::IAbstractGeometryItem*& out) { return Made(out, new CAbstractGeometryItem()); }
int CSdk::Produce(qor::IAbstractGeometry*& out) { return Made(out, new CAbstractGeometry()); }
int CSdk::Produce(qor::ITurnDetails*& out) { return Made(out, new CTurnDetails()); }
int CSdk::Produce(qor::IRoadInfo*& out) { return Made(out, new TRoadInfo()); }
int CSdk::Produce(qor::ISignpostItem*& out) { return Made(out, new CSignpostItem()); }
int CSdk::Produce(qor::ISignpostDetails*& out) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::ISignpostItem>*& out)
{
    return Made(out, new CObjListImpl<qor::ISignpostItem, CSignpostItem, qor::SignpostItem>());
}
int CSdk::Produce(qor::IList<qor::IAbstractGeometryItem>*& out) { return Made(out, new TAbstractGeometryItems()); }
int CSdk::Produce(qor::IList<qor::IRoadInfo>*& out)
{
    return Made(out, new CObjListImpl<qor::IRoadInfo, TRoadInfo, qor::RoadInfo>());
}

int CSdk::Produce(qor::IIcon*& out) { return Made(out, new icon::CIconContainer()); }

namespace sdk_factories_icons {
// A stream icon the producer made goes out in a new container; a producer's error leaves out as
// it was.
int Contained(qor::IIcon*& out, int result, qor::IIcon* icon)
{
    if (result != 0)
        return result;
    icon::CIconContainer* container = new icon::CIconContainer(icon);
    if (!container) {
        if (icon)
            icon->Release();
        return Nothing(out, -14);
    }
    out = container;
    return 0;
}
} // namespace sdk_factories_icons

int CSdk::Produce(qor::IIcon*& out, const qor::IDataBuffer& data, int format)
{
    qor::IIcon* icon = nullptr;
    const int result = icon::StreamIconImpl::Produce(icon, static_cast<qor::EImageFileFormat>(format),
                                                     static_cast<const unsigned char*>(data.GetBytes()),
                                                     static_cast<unsigned>(data.GetSize()));
    return sdk_factories_icons::Contained(out, result, icon);
}
int CSdk::Produce(qor::IIcon*& out, const qor::IString& path)
{
    qor::IIcon* icon = nullptr;
    const int result = icon::StreamIconImpl::Produce(icon, path.GetData());
    return sdk_factories_icons::Contained(out, result, icon);
}

int CSdk::Produce(qor::IList<qor::IIcon>*& out)
{
    return Made(out, new CObjListImpl<qor::IIcon, icon::CIconContainer, qor::Image>());
}

} // namespace qorImpl
