// The layer factory's overlay query. A file of its own, out of the unity batches like
// CLayerFactory.cpp, so that a test program may define the member itself.
#include <Sphere/Layers/CLayerFactory.h>

bool CLayerFactory::HasOverlayLayer(unsigned int param) const { return m_overlayLayers.count(param) != 0; }
