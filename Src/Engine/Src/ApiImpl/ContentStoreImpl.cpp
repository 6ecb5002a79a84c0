#include <Engine/ApiImpl/ContentStoreImpl.h>

int qor::ProduceWith(ISdk& sdk, IContentStoreItem*& out)
{
    (void)sdk;
    out = new qorImpl::CContentStoreItem();
    return out ? 0 : -14;
}
