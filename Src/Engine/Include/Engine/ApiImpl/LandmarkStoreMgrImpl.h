#pragma once
// Stand-in for the landmark store manager until it lands here: made at start-up and owned by the
// SDK. Its owner replaces the body in this file.
#include <API/LandmarkStoreManager.h>

namespace qorImpl {

class CLandmarkStoreMgr : public qor::ILandmarkStoreManager {
public:
    CLandmarkStoreMgr() = default;
    virtual ~CLandmarkStoreMgr() = default;
    // Prepares the stores; false on failure.
    virtual bool Init() { return true; }
};

} // namespace qorImpl
