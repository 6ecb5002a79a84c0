#include <API/Sdk.h>
#include <API/Shared.h>
#include <API/StdString.h>
#include <API/String.h>

namespace qor {

ISdk* SDKPtr = nullptr;

void IShared::Release()
{
    // Compare-and-swap so that two last releases cannot both take the count through 0.
    int32_t count = m_refCount.load(std::memory_order_relaxed);
    do {
        if (count <= 0)
            return;
    } while (!m_refCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    if (count != 1)
        return;
    switch (getPointerManagement()) {
    case 0:
        if (ISdk* sdk = SDKPtr)
            sdk->Release(this);
        break;
    case 1:
        delete this;
        break;
    default:
        break;
    }
}

IString* StandaloneObjects<IString>::MakeEmpty()
{
    return new StdString();
}

IString* StandaloneObjects<IString>::MakeCopy(const IString& source)
{
    return new StdString(source.GetData(), source.GetLength());
}

namespace {
// The SDK's string from the text (the default when it makes none), or a standalone one.
template <class C> IString* ApiSharedMakeString(const C* text, int length, IString* (*orDefault)(IString*))
{
    if (SDKPtr)
        return orDefault(ApiFactory<IString>(nullptr, text, length));
    return new StdString(text, length);
}
} // namespace

String::String(const char16_t* text, int length) : ApiObject(ApiSharedMakeString(text, length, &OrDefault), AdoptTag{})
{
}

String::String(const char* text, int length) : ApiObject(ApiSharedMakeString(text, length, &OrDefault), AdoptTag{})
{
}

String& String::assign(const char* text, int length)
{
    if (IString* own = get())
        RecordResult(own->Assign(text, length));
    return *this;
}

} // namespace qor
