#pragma once
// Stand-in for the search service until it lands here: made on demand and owned by the SDK, it
// searches nothing yet. Its owner replaces the body in this file.

namespace qorImpl {

class CSearchService {
public:
    CSearchService() = default;
    virtual ~CSearchService() = default;
};

} // namespace qorImpl
