#pragma once
// Landmarks that carry the engine's side (address, icon, store and landmark ids) beside the API's,
// as the SDK's own landmarks do, and an SDK that makes them for the lists.
#include "support/FakeLandmark.h"
#include "support/FakeSdk.h"
#include <Engine/ApiImpl/LandmarkImpl.h>

namespace qortest {

class EngineLandmark : public FakeLandmark, public qorImpl::CLandmark {
public:
    int Assign(const qor::ILandmark& other) override
    {
        FakeLandmark::Assign(other);
        if (const auto* engine = dynamic_cast<const qorImpl::CLandmark*>(&other))
            SetAddress(engine->GetAddress());
        return 0;
    }
};

class EngineLandmarkSdk : public FakeSdk {
public:
    int Produce(qor::ILandmark*& out) override
    {
        out = new EngineLandmark();
        return 0;
    }
};

} // namespace qortest
