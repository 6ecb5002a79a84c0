// The label placer's neutral bodies until the label issues land. Out of the unity batches, so that
// a test program may define these members itself (tests/support/FakeLabeller.cpp).
#include <Sphere/Labels/NCLabeller.h>

// Nothing places the collected components yet: without this the list would grow every frame.
void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) { m_collected.clear(); }

void NCLabeller::EraseComponentLabels(IGraphicComponent*) {}

bool NCLabeller::IsCollectingLabelsNeeded() { return false; }

void NCLabeller::SetCollectingLabelsState(bool) {}

void NCLabeller::Init(renderer::IRenderer*, renderer::IFontRenderer*, pz::Envelope<int>&, int, int) {}

void NCLabeller::ResetLabelsHeight(unsigned long) {}
