#pragma once
// A scene update interface that writes down each request by name, with its arguments, and the
// real state of one view over it.
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/SphereViewState.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

struct RecordingNotifier : ISceneUpdateNotifier {
    std::vector<std::string> calls;
    void SetUpdateScene() override { calls.push_back("SetUpdateScene"); }
    void SetUpdateDataSet(unsigned long a, unsigned long b) override
    {
        calls.push_back("SetUpdateDataSet(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    void SetUpdateDataProvider() override { calls.push_back("SetUpdateDataProvider"); }
};

// The state of one view without a globe, with a layer factory (the fake one where the program
// links support/FakeLayerFactory.cpp), telling its scene requests to notifier. Made by Make once
// the platform is up, dropped by Drop before it goes.
struct RecordedViewState {
    RecordingNotifier notifier;
    std::unique_ptr<CSphereDataCameraSpecific> state;
    void Make()
    {
        state.reset(new CSphereDataCameraSpecific(&notifier, nullptr, nullptr));
        state->GetLayerFactory() = pz::make_shared<CLayerFactory>();
    }
    void Drop() { state.reset(); }
};

} // namespace qortest
