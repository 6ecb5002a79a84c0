// Stand-in for the road link buffer builder: until it lands a road component builds no buffers,
// so its tile draws nothing.
#include "LinksComponent.h"

void CVBOLinks::CreateBuffers() {}
