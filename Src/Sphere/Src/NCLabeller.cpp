// The label placer's neutral body until the label issues land.
#include <Sphere/Labels/NCLabeller.h>

void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) {}
