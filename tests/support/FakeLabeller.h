#pragma once
// The label placer as a test program sees it when it builds support/FakeLabeller.cpp: that file
// defines every member of NCLabeller, so the linker takes these in place of the sphere library's
// neutral ones (the library keeps them in an object of their own for this). The collection request
// lives in the installed ScopedFakeLabeller and is the same for every labeller; each call is
// written down by name. Single-threaded: install it while no other thread uses a labeller.
#include <string>
#include <vector>

class NCLabeller;

namespace qortest {

class ScopedFakeLabeller {
public:
    ScopedFakeLabeller();
    ~ScopedFakeLabeller();
    ScopedFakeLabeller(const ScopedFakeLabeller&) = delete;
    ScopedFakeLabeller& operator=(const ScopedFakeLabeller&) = delete;

    // What IsCollectingLabelsNeeded answers; SetCollectingLabelsState writes it.
    bool collectingNeeded = false;
    // Every call in order: "ComputeLevelFactor", "IsCollectingLabelsNeeded",
    // "SetCollectingLabelsState(0)", ... A test may write its own lines between them.
    std::vector<std::string> calls;
    // Where the calls are written: calls unless a test points it at a log shared with other fakes.
    std::vector<std::string>* log = &calls;

    // The installed one; null when none is.
    static ScopedFakeLabeller* Current();

private:
    ScopedFakeLabeller* m_previous;
};

} // namespace qortest
