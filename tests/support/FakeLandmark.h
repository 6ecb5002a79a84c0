#pragma once
// A landmark for the API tests: the engine's own, which the tests subclass to watch or break it.
#include <Engine/ApiImpl/LandmarkImpl.h>

namespace qortest {

class FakeLandmark : public qorImpl::CLandmark {
};

} // namespace qortest
