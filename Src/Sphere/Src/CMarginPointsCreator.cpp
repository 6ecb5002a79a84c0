// The margin-points creator's neutral bodies until the vector layers land. This file holds nothing
// else and stays out of the unity batches, so that a test program that defines these members
// itself never pulls this object from the library.
#include <Sphere/Layers/CMarginPointsCreator.h>

CMarginPointsCreator::CMarginPointsCreator() = default;

CMarginPointsCreator::~CMarginPointsCreator() = default;

void CMarginPointsCreator::SetCosArcMedian(float) {}
