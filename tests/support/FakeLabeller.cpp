#include "support/FakeLabeller.h"

#include <Sphere/Labels/NCLabeller.h>

#include <string>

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

void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*)
{
    Note("ComputeLevelFactor");
    m_collected.clear();
}

void NCLabeller::EraseComponentLabels(IGraphicComponent*) { Note("EraseComponentLabels"); }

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

void NCLabeller::Init(renderer::IRenderer*, renderer::IFontRenderer*, pz::Envelope<int>& screen, int dpi,
                      int pixelRatio)
{
    Note("Init(" + std::to_string(screen.left) + "," + std::to_string(screen.top) + "," + std::to_string(screen.right) +
         "," + std::to_string(screen.bottom) + "," + std::to_string(dpi) + "," + std::to_string(pixelRatio) + ")");
}

void NCLabeller::ResetLabelsHeight(unsigned long tileId) { Note("ResetLabelsHeight(" + std::to_string(tileId) + ")"); }
