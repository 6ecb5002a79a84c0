#include "support/FakeLabeller.h"

#include <Sphere/Labels/NCLabeller.h>

namespace {

qortest::ScopedFakeLabeller* g_pFake = nullptr;

// The installed fake's log, or nothing when none is installed.
void Note(const std::string& call)
{
    if (g_pFake && g_pFake->log)
        g_pFake->log->push_back(call);
}

} // namespace

namespace qortest {

ScopedFakeLabeller::ScopedFakeLabeller() : m_previous(g_pFake) { g_pFake = this; }

ScopedFakeLabeller::~ScopedFakeLabeller() { g_pFake = m_previous; }

ScopedFakeLabeller* ScopedFakeLabeller::Current() { return g_pFake; }

} // namespace qortest

void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) { Note("ComputeLevelFactor"); }

bool NCLabeller::IsCollectingLabelsNeeded()
{
    Note("IsCollectingLabelsNeeded");
    return g_pFake && g_pFake->collectingNeeded;
}

void NCLabeller::SetCollectingLabelsState(bool needed)
{
    Note(std::string("SetCollectingLabelsState(") + (needed ? "1" : "0") + ")");
    if (g_pFake)
        g_pFake->collectingNeeded = needed;
}
