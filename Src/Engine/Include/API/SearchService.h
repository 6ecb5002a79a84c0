#pragma once
// The search service as the API sees it: the SDK's one service, made on first use, answers both
// interfaces and stays the SDK's. Their operations come with search.
#include <API/Shared.h>

namespace qor {

class ISearchService : public ISdkOwner {
public:
    virtual ~ISearchService() = default;
};

class IGuidedAddressSearchService : public ISdkOwner {
public:
    virtual ~IGuidedAddressSearchService() = default;
};

} // namespace qor
