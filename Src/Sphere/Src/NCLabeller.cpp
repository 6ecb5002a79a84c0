// The label placer's neutral body until the label issues land.
#include <Sphere/Labels/NCLabeller.h>

void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) {}

void NCLabeller::EraseComponentLabels(const pz::shared_ptr<IGraphicComponent>&) {}
