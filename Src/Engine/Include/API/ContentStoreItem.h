#pragma once
// One item of the content store (a map, a voice, a style ...) as the API sees it. Items have no
// reference count: one handle owns each, copies go through Assign, and Release frees one.
#include <API/ApiObject.h>
#include <API/List.h>

#include <cstdint>

namespace qor {

class ILanguage;
class IString;

class IContentStoreItem : public ICopyable {
public:
    virtual ~IContentStoreItem() = default;
    virtual int Assign(const IContentStoreItem& other) = 0;
    virtual void Release() = 0;
    // Fully downloaded.
    virtual bool IsCompleted() const = 0;
    virtual const IString& GetName() const = 0;
    virtual const IString& GetFileName() const = 0;
    virtual const ILanguage& GetLanguage() const = 0;
    virtual uint64_t GetId() const = 0;
};

// The engine makes the items: handles and lists reach its factory through this overload.
int ProduceWith(ISdk& sdk, IContentStoreItem*& out);

class ContentStoreItem : public ApiObject<IContentStoreItem, false> {
public:
    using ApiObject<IContentStoreItem, false>::ApiObject;
};

template <> struct ApiHandle<IContentStoreItem> {
    using type = ContentStoreItem;
};

} // namespace qor
