// The layer factory's overlay query until the layer framework makes overlay layers: a factory has
// none. A file of its own, out of the unity batches like CLayerFactory.cpp, so that a test program
// may define the member itself.
#include <Sphere/Layers/CLayerFactory.h>

bool CLayerFactory::HasOverlayLayer(unsigned int) const { return false; }
