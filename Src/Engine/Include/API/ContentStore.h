#pragma once
// The SDK's content store as the API sees it.
// The SDK owns it for its whole life; the operations join with their subsystem, in slot order.
#include <API/Shared.h>

namespace qor {

class IContentStoreItem;
template <class T> class IList;

class IContentStore : public ISdkOwner {
public:
    virtual ~IContentStore() = default;
    // Appends the items of type (4: voices) whose download has started, complete or partial: 0.
    virtual int GetLocalContentList(int type, IList<IContentStoreItem>& out) = 0;
};

} // namespace qor
