#pragma once
// A scene update interface that writes down each request by name, with its arguments.
#include <Sphere/ISceneUpdateNotifier.h>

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

} // namespace qortest
