#pragma once
// The label collector of bubble layers; with a tracking record it only gathers the components.
#include <Sphere/Labels/PendingLabelCollector.h>

class CBubbleLabelCollector : public CPendingLabelCollector {};
