/*
 * Creates a content store item for the caller, without using sdk.
 */
#include <Engine/ApiImpl/ContentStoreImpl.h>

#include <new>

int qor::ProduceWith(ISdk& sdk, IContentStoreItem*& out)
{
    (void)sdk;
    out = new qorImpl::CContentStoreItem();
    return out ? 0 : -14;
}
