// The label placer's neutral body until the label issues land.
#include <Sphere/Labels/NCLabeller.h>

// Nothing places the collected components yet: without this the list would grow every frame.
void NCLabeller::ComputeLevelFactor(CSphereDataCameraSpecific*) { m_collected.clear(); }

void NCLabeller::EraseComponentLabels(IGraphicComponent*) {}
