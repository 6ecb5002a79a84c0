#pragma once
// The engine's landmarks and an SDK that makes them for the lists.
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/LandmarkImpl.h>

namespace qortest {

using EngineLandmark = qorImpl::CLandmark;

class EngineLandmarkSdk : public FakeSdk {
public:
    int Produce(qor::ILandmark*& out) override
    {
        out = new qorImpl::CLandmark();
        return 0;
    }
};

} // namespace qortest
