// The SDK's factories of overlay categories, items and item positions and their lists;
// social-report categories are not supported (-4, out left as it was).
#include "SdkFactories.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/MapOverlay/OverlayCategory.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;

int CSdk::Produce(qor::IOverlayCategory*& out) { return Made(out, new COverlayCategory()); }
int CSdk::Produce(qor::ISocialReportsOverlayCategory*&) { return -4; }
int CSdk::Produce(qor::IOverlayItem*& out) { return Made(out, new COverlayItem()); }
int CSdk::Produce(qor::IOverlayItemPosition*& out) { return Made(out, new COverlayItemPosition()); }
int CSdk::Produce(qor::IList<qor::IOverlayCategory>*& out)
{
    return Made(out, new CObjListImpl<qor::IOverlayCategory, COverlayCategory, qor::OverlayCategory>());
}
int CSdk::Produce(qor::IList<qor::ISocialReportsOverlayCategory>*&) { return -4; }
int CSdk::Produce(qor::IList<qor::IOverlayItem>*& out)
{
    return Made(out, new CObjListImpl<qor::IOverlayItem, COverlayItem, qor::OverlayItem>());
}
int CSdk::Produce(qor::IList<qor::IOverlayItemPosition>*& out)
{
    return Made(out, new CObjListImpl<qor::IOverlayItemPosition, COverlayItemPosition, qor::OverlayItemPosition>());
}

} // namespace qorImpl
