#pragma once
// Stand-in for the search service and the search objects until search lands here: nothing is
// searched and no static data is kept. Its owner replaces the bodies in this file.

class IAtomicSearchObj {
public:
    // Frees the static data of the search objects.
    static void ReleaseStaticData() {}
};

namespace qorImpl {

class CSearchService {
public:
    virtual ~CSearchService() = default;
};

} // namespace qorImpl
