// The label placer's neutral bodies until the label issues land. Out of the unity batches, so that
// a test program may define these members itself (tests/support/FakeLabeller.cpp).
#include <Sphere/Labels/NCLabeller.h>

void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) {}

bool NCLabeller::IsCollectingLabelsNeeded() { return false; }

void NCLabeller::SetCollectingLabelsState(bool) {}
