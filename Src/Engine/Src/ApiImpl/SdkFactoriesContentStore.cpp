// The SDK's factories of the content store's items and the lists of them. Expired-content records
// are not defined yet (null and -45).
#include "SdkFactories.h"

#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IList<qor::IContentStoreItem>*& out)
{
    return sdk_factories::Made(out, new TContentStoreItemList());
}
int CSdk::Produce(qor::IContentStoreItem*& out) { return sdk_factories::Made(out, new CContentStoreItem()); }
int CSdk::Produce(qor::IList<qor::ExpiredContent>*& out) { return Nothing(out); }

} // namespace qorImpl
