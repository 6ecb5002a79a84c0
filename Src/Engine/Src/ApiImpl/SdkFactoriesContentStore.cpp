// The SDK's factories of the content store's items and the lists of them, and of the lists of
// expired content.
#include "SdkFactories.h"

#include <API/ExpiredContent.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

int CSdk::Produce(qor::IList<qor::IContentStoreItem>*& out)
{
    return sdk_factories::Made(out, new TContentStoreItemList());
}
int CSdk::Produce(qor::IContentStoreItem*& out) { return sdk_factories::Made(out, new CContentStoreItem()); }
int CSdk::Produce(qor::IList<qor::ExpiredContent>*& out)
{
    return sdk_factories::Made(out, new CListImpl<qor::ExpiredContent, qor::ExpiredContent>());
}

} // namespace qorImpl
