// The map texture's neutral bodies until the vector layers land. This file holds nothing else and
// stays out of the unity batches, so that a test program that defines these members itself never
// pulls this object from the library.
#include <Sphere/Layers/CMapTexture.h>

CMapTexture::CMapTexture() = default;

CMapTexture::~CMapTexture() = default;

void CMapTexture::PrepareMapTexture(renderer::IRenderer*, int, int, int) {}

void CMapTexture::SetWorldToScreenFactor(float) {}

void CMapTexture::SetScreenToWorldFactor(float) {}
