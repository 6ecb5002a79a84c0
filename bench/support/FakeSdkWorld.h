#pragma once
// A benchmark's world W under a fake SDK: the SDK is installed before W is made, and its clean-ups
// run once W is gone (hold it in a BenchWorld, which drops it while the platform runs).
#include "support/FakeSdk.h"

namespace qorbench {

template <class W> struct FakeSdkWorld {
    struct TSdk {
        TSdk() { qor::SDKPtr = &sdk; }
        ~TSdk()
        {
            sdk.RunCleanups();
            qor::SDKPtr = nullptr;
        }
        qortest::FakeSdk sdk;
    } installed;
    W world;
};

} // namespace qorbench
