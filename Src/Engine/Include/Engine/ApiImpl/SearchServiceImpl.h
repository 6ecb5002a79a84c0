#pragma once
// Stand-in for the search service until it lands here: made on demand and owned by the SDK, it
// searches nothing yet. Its owner replaces the body in this file. Its transfer statistics (those
// of the online search service) count the online search requests.
#include <API/SearchService.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>

namespace qorImpl {

class CSearchService : public qor::ISearchService,
                       public qor::IGuidedAddressSearchService,
                       public TOffboardDataTransferStatistics {
public:
    static constexpr unsigned int kSearchServiceGroup = 6; // the online search service

    CSearchService() : TOffboardDataTransferStatistics(kSearchServiceGroup) {}
    ~CSearchService() override = default;
};

} // namespace qorImpl
