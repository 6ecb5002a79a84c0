#pragma once
// Stand-in for the landmark store manager until landmarks land here: it holds no store. Its
// owner replaces the bodies in this file.

namespace qorImpl {

class CLandmarkStoreMgr {
public:
    virtual ~CLandmarkStoreMgr() = default;
    // Prepares the stores; false on failure.
    virtual bool Init() { return true; }
};

} // namespace qorImpl
