#pragma once
// Stand-in for the search service until it lands here: made on demand and owned by the SDK, it
// searches nothing yet. Its owner replaces the body in this file.
#include <API/SearchService.h>

namespace qorImpl {

class CSearchService : public qor::ISearchService, public qor::IGuidedAddressSearchService {
public:
    CSearchService() = default;
    ~CSearchService() override = default;
};

} // namespace qorImpl
